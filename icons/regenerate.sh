#!/bin/sh
# Renders every raster icon from icon.svg. Output is byte-reproducible:
# rasters.py rewrites each PNG so that only its pixels determine its bytes.
#   icons/regenerate.sh [OUTPUT_DIR]   (default: the folder of this script)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here}
svg="$here/icon.svg"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$out"

render() { # size file
  rsvg-convert --width "$1" --height "$1" --format png --output "$tmp/raw.png" "$svg"
  python3 "$here/rasters.py" canon "$tmp/raw.png" "$2"
}

render 32 "$out/32x32.png"
render 128 "$out/128x128.png"
render 256 "$out/128x128@2x.png"
render 512 "$out/icon.png"

# The icon file: the 32-pixel image first, then the rest in this fixed order.
set --
for size in 32 16 24 48 64 256; do
  render "$size" "$tmp/ico-$size.png"
  set -- "$@" "$tmp/ico-$size.png"
done
python3 "$here/rasters.py" ico "$out/icon.ico" "$@"
