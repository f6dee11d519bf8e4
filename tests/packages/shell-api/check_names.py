#!/usr/bin/env python3
"""The typed package declares exactly the commands a page can be granted:
every built-in of the default sets and the six commands of the shell, each
with a doc comment of its own right above it (what an editor shows).
Usage: check_names.py PACKAGE_DIR PERMISSIONS_DIR"""
import json
import pathlib
import re
import sys

DECLARED = re.compile(r"^\s+'?([a-z_]+(?:\.[a-z_]+)?)'?\s*:\s*(?:\{ args:|WindowQuery<)", re.M)


def declared(package):
    """The declared command names, and those without a doc comment."""
    names, undocumented = [], []
    for path in sorted(pathlib.Path(package).glob("*.d.ts")):
        text = path.read_text(encoding="utf-8")
        for match in DECLARED.finditer(text):
            names.append(match.group(1))
            before = text[:match.start()].rstrip()
            if not before.endswith("*/"):
                undocumented.append(match.group(1))
    return names, undocumented


def grantable(permissions):
    base = pathlib.Path(permissions)
    sets = json.loads((base / "core-defaults.json").read_text(encoding="utf-8"))["sets"]
    names = {name for s in sets for name in s["commands"]}
    own = json.loads((base / "shell.json").read_text(encoding="utf-8"))["permissions"]
    names |= {name for p in own for name in p["allow"] + p["deny"]}
    return names


def main():
    names, undocumented = declared(sys.argv[1])
    tables = grantable(sys.argv[2])
    twice = sorted({n for n in names if names.count(n) > 1})
    missing = sorted(tables - set(names))
    extra = sorted(set(names) - tables)
    groups = (("declared twice", twice), ("not declared", missing), ("declared but not grantable", extra),
              ("no doc comment", undocumented))
    for label, group in groups:
        if group:
            print(label + ": " + ", ".join(group))
    if any(group for _, group in groups):
        return 1
    print("%d commands declared, each with its doc comment, as in the permission tables" % len(names))
    return 0


if __name__ == "__main__":
    sys.exit(main())
