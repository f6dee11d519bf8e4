#!/usr/bin/env python3
"""Checks a window's _NET_WM_ICON against the default window icon: one
32 by 32 image with exactly the pixels of the given PNG.

    check_window_icon.py XPROP_OUTPUT ICON_PNG RASTERS_DIR

XPROP_OUTPUT is `xprop -f _NET_WM_ICON 32c '$0+' _NET_WM_ICON`: width,
height, then one ARGB cardinal per pixel, repeated for every image.
"""
import re
import sys

sys.path.insert(0, sys.argv[3])
import rasters  # noqa: E402

with open(sys.argv[1]) as f:
    # "_NET_WM_ICON(CARDINAL)32, 32, 0, ..." (the '$0+' format prints no " = ")
    numbers = [int(n) for n in re.findall(r"\d+", f.read().split(")", 1)[-1])]
with open(sys.argv[2], "rb") as f:
    width, height, rows = rasters.decode_rgba(f.read())
expected = []
for row in rows:
    for x in range(width):
        r, g, b, a = row[4 * x:4 * x + 4]
        expected.append(a << 24 | r << 16 | g << 8 | b)

images, pos = [], 0
while pos + 2 <= len(numbers):
    w, h = numbers[pos], numbers[pos + 1]
    images.append((w, h, numbers[pos + 2:pos + 2 + w * h]))
    pos += 2 + w * h
print("window icon images: %s" % ", ".join("%dx%d" % (w, h) for w, h, _ in images))
matches = [(w, h) for w, h, px in images if (w, h) == (width, height) and px == expected]
sys.exit(0 if matches else "no %dx%d window icon with the default icon's pixels" % (width, height))
