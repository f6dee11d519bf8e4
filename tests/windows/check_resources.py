#!/usr/bin/env python3
"""Reads the compiled resources of kivro_videoedit.exe back and checks them
field by field against what the executable must carry.

    check_resources.py RES_FILE ICON_FILE MANIFEST_FILE VERSION

VERSION is the project version (three numbers) the build filled in.
"""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import res_reader  # noqa: E402

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ENGLISH_US = 1033

RES_FILE, ICON_FILE, MANIFEST_FILE, VERSION = sys.argv[1:5] if len(sys.argv) >= 5 else (None,) * 4
# The fixed part holds the version as two 32-bit words: major.minor, patch.0.
MAJOR, MINOR, PATCH = (int(n) for n in VERSION.split(".")) if VERSION else (0, 0, 0)
VERSION_MS, VERSION_LS = (MAJOR << 16) | MINOR, PATCH << 16

EXPECTED_STRINGS = [
    ("CompanyName", "Kivro"),
    ("FileDescription", "Kivro-videoedit"),
    ("FileVersion", VERSION),
    ("LegalCopyright", "© ۲۰۲۶ کیورو. همه حقوق محفوظ است. / © 2026 Kivro. All rights reserved."),
    ("ProductName", "Kivro-videoedit"),
    ("ProductVersion", VERSION),
]
ICON_SIZES = [32, 16, 24, 48, 64, 256]



def read(path):
    with open(path, "rb") as f:
        return f.read()


class CompiledResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.resources = res_reader.read_resources(read(RES_FILE))

    def of_type(self, kind):
        return [r for r in self.resources if r.type == kind]

    def only(self, kind):
        found = self.of_type(kind)
        self.assertEqual(len(found), 1, "resources of type %d" % kind)
        return found[0]

    def test_every_resource_is_english_us_and_nothing_unexpected(self):
        self.assertTrue(self.resources)
        for r in self.resources:
            self.assertEqual(r.language, ENGLISH_US, (r.type, r.name))
        self.assertEqual({r.type for r in self.resources}, {RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST})

    def version_root(self):
        res = self.only(RT_VERSION)
        self.assertEqual(res.name, 1)
        root, end = res_reader.read_version_node(res.data)
        self.assertEqual(end, len(res.data))
        self.assertEqual(root.key, "VS_VERSION_INFO")
        return root

    def test_version_block_fixed_part(self):
        root = self.version_root()
        self.assertEqual(root.value_type, 0)
        self.assertEqual(len(root.value), 52)
        info = res_reader.fixed_file_info(root.value)
        expected = {
            "signature": 0xFEEF04BD, "struct_version": 0x00010000,
            "file_version_ms": VERSION_MS, "file_version_ls": VERSION_LS,
            "product_version_ms": VERSION_MS, "product_version_ls": VERSION_LS,
            "flags_mask": 0x3F, "flags": 0, "os": 0x40004, "type": 1, "subtype": 0,
            "date_ms": 0, "date_ls": 0,
        }
        self.assertEqual(info, expected)

    def test_version_block_strings_and_translation(self):
        root = self.version_root()
        self.assertEqual([c.key for c in root.children], ["StringFileInfo", "VarFileInfo"])
        string_info, var_info = root.children
        self.assertEqual([t.key for t in string_info.children], ["000004b0"])
        table = string_info.children[0]
        self.assertEqual([(s.key, s.value) for s in table.children], EXPECTED_STRINGS)
        for s in table.children:
            self.assertEqual(s.value_type, 1, s.key)
            # Exactly one terminating NUL, no stray characters after the text.
            self.assertEqual(s.raw_text, s.value + "\0", s.key)
        self.assertEqual([v.key for v in var_info.children], ["Translation"])
        translation = var_info.children[0]
        self.assertEqual(translation.value_type, 0)
        self.assertEqual(struct.unpack("<HH", translation.value), (0x0000, 0x04B0))

    def test_icon_group_lists_the_six_png_images_of_the_icon_file(self):
        groups = self.of_type(RT_GROUP_ICON)
        self.assertEqual([g.name for g in groups], [32512])
        entries = res_reader.read_group_icon(groups[0].data)
        self.assertEqual([e.width for e in entries], ICON_SIZES)
        self.assertEqual([e.height for e in entries], ICON_SIZES)
        icons = {r.name: r for r in self.of_type(RT_ICON)}
        self.assertEqual(len(icons), len(ICON_SIZES))
        ico_images = res_reader.read_ico_images(read(ICON_FILE))
        self.assertEqual([size for size, _ in ico_images], ICON_SIZES)
        for entry, (size, png) in zip(entries, ico_images):
            with self.subTest(size=size):
                self.assertEqual((entry.colours, entry.planes, entry.bit_count), (0, 1, 32))
                image = icons[entry.icon_id].data
                self.assertEqual(entry.bytes_in_res, len(image))
                self.assertEqual(image, png)
                self.assertTrue(image.startswith(b"\x89PNG\r\n\x1a\n"))

    def test_manifest_is_resource_1_with_the_exact_file_bytes(self):
        manifest = self.only(RT_MANIFEST)
        self.assertEqual(manifest.name, 1)
        self.assertEqual(manifest.data, read(MANIFEST_FILE))
        text = manifest.data.decode("utf-8")
        self.assertIn('name="Microsoft.Windows.Common-Controls"', text)
        self.assertIn('version="6.0.0.0"', text)
        self.assertIn('publicKeyToken="6595b64144ccf1df"', text)
        # Nothing beyond the one dependency.
        self.assertEqual(text.count("<assemblyIdentity"), 1)
        for absent in ("requestedExecutionLevel", "dpiAware", "compatibility", "trustInfo"):
            self.assertNotIn(absent, text)


if __name__ == "__main__":
    if RES_FILE is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1], verbosity=2)
