#!/usr/bin/python3
"""Looks the desktop entry's icon up through the GTK icon theme, the way a
desktop shell does, in a root that has the package installed.

    find_icon.py ROOT
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

root = sys.argv[1]
entry = os.path.join(root, "usr/share/applications/io.kivro.desktop.videoedit.desktop")
keys = GLib.KeyFile()
keys.load_from_file(entry, GLib.KeyFileFlags.NONE)
name = keys.get_string("Desktop Entry", "Icon")

theme = Gtk.IconTheme.new()
# The package's own icons first, then the system's (for hicolor's index.theme).
theme.set_search_path([os.path.join(root, "usr/share/icons"), "/usr/share/icons"])
failures = 0
for size in (16, 24, 32, 48, 64, 128, 256):
    info = theme.lookup_icon(name, size, 0)
    path = info.get_filename() if info else None
    ok = path is not None and path.startswith(os.path.join(root, "usr/share/icons/hicolor/"))
    if ok:
        info.load_icon()  # the file must also decode
    print("%s at %d px: %s" % (name, size, path))
    failures += not ok
sys.exit(1 if failures else 0)
