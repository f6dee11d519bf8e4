"""What a program shows, read through the desktop's accessibility service
(AT-SPI) on the test's session bus: the items of an open pop-up menu.

GTK programs publish their widgets there by themselves. The reading runs in
a child Python with the display's environment (its session bus), since the
accessibility library binds to the bus of the process that loads it.

    python3 accessibility.py PID   prints the open menu's items as JSON
"""
import json
import os
import subprocess
import sys
import time

SEPARATOR = "-"


def open_menu_items(display, pid, timeout=10.0):
    """The labels of the items of the menu `pid` shows now ("-" for a
    separator), top to bottom; [] when it shows none within timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = subprocess.run([sys.executable, os.path.abspath(__file__), str(pid)], env=display.tool_env(),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        items = json.loads(result.stdout or "[]") if result.returncode == 0 else []
        if items or time.monotonic() >= deadline:
            return items
        time.sleep(0.2)


def _read(pid):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    def showing(node):
        return node.get_state_set().contains(Atspi.StateType.SHOWING)

    def menus(node, depth=0):
        if node is None or depth > 12:
            return
        if node.get_role() == Atspi.Role.MENU and showing(node):
            parent = node.get_parent()
            if parent is None or parent.get_role() != Atspi.Role.MENU_ITEM:  # not a submenu
                yield node
        for index in range(node.get_child_count()):
            yield from menus(node.get_child_at_index(index), depth + 1)

    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None or app.get_process_id() != pid:
            continue
        for menu in menus(app):
            items = []
            for child in range(menu.get_child_count()):
                item = menu.get_child_at_index(child)
                if not showing(item):
                    continue
                items.append(SEPARATOR if item.get_role() == Atspi.Role.SEPARATOR else item.get_name())
            if items:
                return items
    return []


if __name__ == "__main__":
    print(json.dumps(_read(int(sys.argv[1]))))
