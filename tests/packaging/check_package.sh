#!/bin/sh
# Builds the Debian package and checks it as users get it: control fields,
# contents, lintian, an install into an empty root, the program started from
# its desktop entry under Xvfb, and its icon found through the icon theme.
#   check_package.sh BUILD_DIR VERSION DEB_VERSION
# VERSION: the project version; DEB_VERSION: the package's, which adds the
# Debian release it is built on (1.1.0~deb12).
set -eu

build=$(cd "$1" && pwd)
version=$2
deb_version=$3
arch=$(dpkg --print-architecture)
here=$(cd "$(dirname "$0")" && pwd)
name=kivro-videoedit
app_id=io.kivro.desktop.videoedit
work=$(mktemp -d)
app_pid=
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "cpack"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb="$work/out/${name}_${deb_version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb"

step "control fields"
dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = "$name" ] || fail "Package"
[ "$(field Version)" = "$deb_version" ] || fail "Version"
# One package per release: the version names the release it was built on.
. /etc/os-release
if [ "$ID" = debian ]; then
  [ "$deb_version" = "$version~deb${VERSION_ID%%.*}" ] || fail "version $deb_version does not name Debian $VERSION_ID"
fi
[ "$(field Architecture)" = "$arch" ] || fail "Architecture"
[ "$(field Recommends)" = "speech-dispatcher, gstreamer1.0-pulseaudio, gstreamer1.0-gl, hunspell-en-us, myspell-fa" ] || fail "Recommends"
[ "$(dpkg-deb --field "$deb" Description | head -1)" = "Kivro desktop standalone — videoedit" ] || fail "Description"
depends=$(field Depends)
# Every library the binary and its installer-check module link must come
# from a package named in Depends.
dpkg-deb -x "$deb" "$work/x"
owner_of() { # the package that installed the library file $1
  for candidate in "$1" "$(readlink -f "$1")" "${1#/usr}" "/usr$1"; do
    owner=$(dpkg-query -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && { echo "$owner"; return; }
  done
}
for object in usr/bin/kivro_videoedit "usr/lib/$name/modules/installer-check.so"; do
  needed=$(objdump -p "$work/x/$object" | awk '$1 == "NEEDED" { print $2 }')
  [ -n "$needed" ] || fail "$object links no libraries"
  for soname in $needed; do
    path=$(ldd "$work/x/$object" | awk -v so="$soname" '$1 == so && $3 ~ /^\// { print $3; exit }')
    [ -n "$path" ] || fail "$soname does not resolve on this system"
    pkg=$(owner_of "$path")
    [ -n "$pkg" ] || fail "no installed package provides $path"
    echo "$depends" | tr ',' '\n' | grep -q "^ *$pkg\( \|$\)" || fail "Depends lacks $pkg (for $soname of $object)"
    echo "  $object: $soname -> $pkg"
  done
done
echo "$depends" | grep -q 'libwebkit2gtk-4.1-0' || fail "Depends lacks the WebKitGTK runtime"
echo "$depends" | tr ',' '\n' | grep -q '^ *xdg-utils\( \|$\)' || fail "Depends lacks xdg-utils (xdg-open opens a package update)"
for plugins in gstreamer1.0-libav gstreamer1.0-plugins-bad; do  # H.264, AAC, HEVC, AV1; parsers for MSE and WebCodecs
  echo "$depends" | tr ',' '\n' | grep -q "^ *$plugins\( \|$\)" || fail "Depends lacks $plugins"
done

step "contents"
dpkg-deb --contents "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/contents"
cat "$work/contents"
for path in \
  /usr/bin/kivro_videoedit \
  /usr/lib/$name/web-extensions/webshell-extension.so \
  /usr/lib/$name/modules/installer-check.so \
  /usr/share/applications/$app_id.desktop \
  /usr/share/metainfo/$app_id.metainfo.xml \
  /usr/share/icons/hicolor/32x32/apps/$app_id.png \
  /usr/share/icons/hicolor/128x128/apps/$app_id.png \
  /usr/share/icons/hicolor/256x256/apps/$app_id.png \
  /usr/share/icons/hicolor/scalable/apps/$app_id.svg \
  /usr/share/doc/$name/copyright \
  /usr/share/doc/$name/changelog.gz \
  /usr/share/man/man1/kivro_videoedit.1.gz; do
  grep -qx "$path" "$work/contents" || fail "missing $path"
done
# The release notes name the version being packaged.
zcat "$work/x/usr/share/doc/$name/changelog.gz" | head -1 | grep -q "^$name ($version) " || fail "changelog is not at $version"
grep -q "<release version=\"$version\"" "$work/x/usr/share/metainfo/$app_id.metainfo.xml" || fail "metainfo has no release $version"
zcat "$work/x/usr/share/man/man1/kivro_videoedit.1.gz" | grep -q "^\.TH .*\"$name $version\"" || fail "manual page is not at $version"
# Debian's machine-readable copyright format, covering every file shipped.
/usr/bin/python3 "$here/check_copyright.py" "$work/x/usr/share/doc/$name/copyright" "$work/contents" || fail "copyright file"
desktop-file-validate "$work/x/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$work/x/usr/share/metainfo/$app_id.metainfo.xml"

step "hardening"
# Read-only relocations, bound at start (lintian checks the same), PIE for
# the program, stack protection and checked libc calls: in the program and
# in both modules, however the build was configured. Control-flow
# protection is not asked for: the toolchain's start files carry no IBT/SHSTK
# note on Debian 12 or 13, so no program linked there has it (the system's
# own /usr/bin/ls included).
# Branch protection is an arm64 feature; Debian 13's hardening-check asks
# for it on every architecture.
nobranch=
if [ "$arch" != arm64 ] && hardening-check --help | grep -q -- --nobranchprotection; then
  nobranch=--nobranchprotection
fi
for object in usr/bin/kivro_videoedit "usr/lib/$name/modules/installer-check.so" \
              "usr/lib/$name/web-extensions/webshell-extension.so"; do
  readelf -lW "$work/x/$object" | grep -q GNU_RELRO || fail "$object: no RELRO segment"
  readelf -dW "$work/x/$object" | grep -q 'BIND_NOW' || fail "$object: not linked with -z now"
  case $object in
    *.so) nofortify=--nofortify ;;
    *) nofortify= ;;
  esac
  # The modules make no libc call whose buffer size the compiler knows, and
  # hardening-check sees fortification only in such calls: for them the
  # compile commands below show it.
  hardening-check --nocfprotection $nofortify $nobranch "$work/x/$object" || fail "$object: hardening-check"
done
# Every C and C++ compile of an optimized build fortifies libc calls and
# protects the stack.
python3 - "$build/compile_commands.json" <<'PY' || fail "a compile without hardening flags"
import json, re, sys
bad = []
for entry in json.load(open(sys.argv[1])):
    command = entry.get("command") or " ".join(entry.get("arguments", []))
    levels = re.findall(r"(?:^| )-O(\S*)", command)
    if not levels or levels[-1] == "0":
        continue
    if "-D_FORTIFY_SOURCE=" not in command or "-fstack-protector-strong" not in command:
        bad.append(entry["file"])
for f in bad:
    print("  not hardened:", f)
sys.exit(1 if bad else 0)
PY

step "lintian"
lintian --display-info "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
! grep -q '^[EW]: ' "$work/lintian.log" || fail "lintian reports errors or warnings"

step "dependencies resolve from an empty Debian system"
# apt's own resolver, started from an empty package state against this
# system's configured archive: everything Depends names must be installable.
: >"$work/empty-status"
apt-get --simulate -o Dir::State::status="$work/empty-status" -o Debug::NoLocking=1 \
  install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install the package"; }
grep -q "^Inst $name " "$work/apt.log" || { cat "$work/apt.log"; fail "apt would not install $name"; }
grep -E 'newly installed' "$work/apt.log"

step "install into an empty root"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
# The root holds no libraries; the program runs on this system's below.
dpkg --root="$root" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
dpkg --root="$root" -s "$name" | grep -qx 'Status: install ok installed' || fail "not installed"
# The installed root and the package contents agree file for file.
dpkg --root="$root" -L "$name" | sort >"$work/listed"
(cd "$root" && find usr -type f | sed 's|^|/|' | sort) >"$work/found"
comm -13 "$work/listed" "$work/found" | grep . && fail "files in the root that dpkg does not list"

step "start from the desktop entry under Xvfb"
xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" \
  sh "$here/launch_and_look.sh" "$root" "$here/../../icons"
echo "package checks passed"
