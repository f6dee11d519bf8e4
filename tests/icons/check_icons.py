#!/usr/bin/env python3
"""The committed icon rasters: the icon file's layout, and that every raster
is exactly what icons/regenerate.sh makes from icons/icon.svg.

    check_icons.py ICONS_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ICONS = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
sys.path.insert(0, ICONS or ".")
import rasters  # noqa: E402

RASTERS = {"32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256, "icon.png": 512}
ICO_SIZES = [32, 16, 24, 48, 64, 256]
SKIP = 77  # ctest's SKIP_RETURN_CODE when the renderer is missing


def read(path):
    with open(path, "rb") as f:
        return f.read()


class IconFile(unittest.TestCase):
    def test_holds_six_png_images_of_32_bits_in_the_fixed_order(self):
        data = read(os.path.join(ICONS, "icon.ico"))
        reserved, kind, count = struct.unpack_from("<HHH", data)
        self.assertEqual((reserved, kind, count), (0, 1, 6))
        end = 6 + 16 * count
        for i, size in enumerate(ICO_SIZES):
            with self.subTest(size=size):
                w, h, colours, res, planes, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
                self.assertEqual((w or 256, h or 256), (size, size))
                self.assertEqual((colours, res, planes, bits), (0, 0, 1, 32))
                self.assertEqual(offset, end, "images are stored back to back in directory order")
                png = data[offset:offset + length]
                self.assertEqual(len(png), length)
                width, height, rows = rasters.decode_rgba(png)  # raises unless 8-bit RGBA
                self.assertEqual((width, height), (size, size))
                end = offset + length
        self.assertEqual(end, len(data))

    def test_first_image_is_the_32_pixel_raster(self):
        data = read(os.path.join(ICONS, "icon.ico"))
        length, offset = struct.unpack_from("<II", data, 6 + 8)
        self.assertEqual(data[offset:offset + length], read(os.path.join(ICONS, "32x32.png")))

    def test_pngs_have_the_named_sizes_and_no_metadata_chunks(self):
        for name, size in RASTERS.items():
            with self.subTest(name=name):
                data = read(os.path.join(ICONS, name))
                self.assertEqual([k for k, _ in rasters.read_chunks(data)], [b"IHDR", b"IDAT", b"IEND"])
                self.assertEqual(rasters.decode_rgba(data)[:2], (size, size))


class Regeneration(unittest.TestCase):
    def test_committed_rasters_match_the_svg(self):
        out = tempfile.mkdtemp()
        try:
            subprocess.run([os.path.join(ICONS, "regenerate.sh"), out], check=True)
            for name in list(RASTERS) + ["icon.ico"]:
                with self.subTest(name=name):
                    self.assertEqual(read(os.path.join(out, name)), read(os.path.join(ICONS, name)),
                                     "%s is stale: run icons/regenerate.sh and commit the result" % name)
        finally:
            shutil.rmtree(out)


if __name__ == "__main__":
    if ICONS is None:
        sys.exit(__doc__)
    if shutil.which("rsvg-convert") is None:
        print("rsvg-convert (librsvg2-bin) is not installed")
        sys.exit(SKIP)
    unittest.main(argv=sys.argv[:1], verbosity=2)
