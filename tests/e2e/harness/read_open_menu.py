"""Prints, as JSON, the labels of the items of the pop-up menu that the
program with the given process id shows now, top to bottom ("-" for a
separator; [] when it shows none), read through the accessibility bus of
this process's environment (AT_SPI_BUS_ADDRESS).

    python3 read_open_menu.py PID
"""
import json
import sys

SEPARATOR = "-"


def read(pid):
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
    print(json.dumps(read(int(sys.argv[1]))))
