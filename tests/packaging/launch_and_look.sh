#!/bin/sh
# Runs inside an X server: starts the installed program the way a desktop
# does, from the Exec line of its desktop entry, waits for its window, checks
# the window's title and icon, then looks the entry's icon up in the theme.
#   launch_and_look.sh ROOT RASTERS_DIR
set -eu
root=$1
rasters_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
entry="$root/usr/share/applications/io.kivro.desktop.videoedit.desktop"
fail() { echo "FAIL: $*" >&2; exit 1; }

exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -1)
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry" | head -1)
# Field codes (%f, %U, ...) expand to nothing when no files are passed.
command=$(echo "$exec_line" | sed 's/ *%[fFuUdDnNickvm]//g')
echo "Exec line: $exec_line"

PATH="$root/usr/bin:$PATH" XDG_DATA_DIRS="$root/usr/share:/usr/share" \
  sh -c "exec $command" >"$root/app.log" 2>&1 &
app_pid=$!
trap 'kill "$app_pid" 2>/dev/null || true' EXIT INT TERM

# The program's windows carry the class named by StartupWMClass; one of
# them, the main window, carries the title.
# The main window's title: 8 characters, a zero-width non-joiner (U+200C) in the middle.
expected_title=$(printf 'تدوین\342\200\214گر')
title_of() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
found=
tries=0
while [ -z "$found" ]; do
  kill -0 "$app_pid" 2>/dev/null || { cat "$root/app.log"; fail "the program exited early"; }
  [ "$tries" -lt 120 ] || { cat "$root/app.log"; fail "no window of class $wm_class titled $expected_title appeared"; }
  for window in $(xwininfo -root -tree | awk -v class="(\"$wm_class\" " 'index($0, class) { print $1 }'); do
    if [ "$(title_of "$window")" = "$expected_title" ]; then found=$window; fi
  done
  tries=$((tries + 1))
  [ -n "$found" ] || sleep 0.5
done
echo "window $found: class $wm_class, title $(title_of "$found")"

# The engine's web process has loaded the extension from the package's own
# folder, where the installed program looked for it.
extension="$root/usr/lib/kivro-videoedit/web-extensions/webshell-extension.so"
loaded=
tries=0
while [ -z "$loaded" ]; do
  [ "$tries" -lt 60 ] || { cat "$root/app.log"; fail "no web process of the program loaded $extension"; }
  for child in $(pgrep -P "$app_pid"); do
    if grep -qF "$extension" "/proc/$child/maps" 2>/dev/null; then loaded=$child; fi
  done
  tries=$((tries + 1))
  [ -n "$loaded" ] || sleep 0.5
done
echo "web process $loaded loaded $extension"

# Windows that set no icon of their own show the default icon: the 32-pixel
# image of the icon file, which the package also installs as hicolor 32x32.
xprop -id "$found" -f _NET_WM_ICON 32c '$0+' _NET_WM_ICON >"$root/wm_icon.txt"
python3 "$here/check_window_icon.py" "$root/wm_icon.txt" \
  "$root/usr/share/icons/hicolor/32x32/apps/io.kivro.desktop.videoedit.png" "$rasters_dir"

# hicolor's index.theme comes with the system's GTK (hicolor-icon-theme).
gtk-update-icon-cache --force --ignore-theme-index "$root/usr/share/icons/hicolor"
/usr/bin/python3 "$here/find_icon.py" "$root"
