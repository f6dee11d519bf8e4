#!/bin/sh
# Runs inside an X server: starts the installed program the way a desktop
# does, from the Exec line of its desktop entry, waits for its window, then
# looks its icon up in the icon theme.
#   launch_and_look.sh ROOT FIND_ICON_PY
set -eu
root=$1
find_icon=$2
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
title_of() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
found=
tries=0
while [ -z "$found" ]; do
  kill -0 "$app_pid" 2>/dev/null || { cat "$root/app.log"; fail "the program exited early"; }
  [ "$tries" -lt 120 ] || { cat "$root/app.log"; fail "no window of class $wm_class titled تدوینگر appeared"; }
  for window in $(xwininfo -root -tree | awk -v class="(\"$wm_class\" " 'index($0, class) { print $1 }'); do
    if [ "$(title_of "$window")" = "تدوینگر" ]; then found=$window; fi
  done
  tries=$((tries + 1))
  [ -n "$found" ] || sleep 0.5
done
echo "window $found: class $wm_class, title $(title_of "$found")"

# hicolor's index.theme comes with the system's GTK (hicolor-icon-theme).
gtk-update-icon-cache --force --ignore-theme-index "$root/usr/share/icons/hicolor"
/usr/bin/python3 "$find_icon" "$root"
