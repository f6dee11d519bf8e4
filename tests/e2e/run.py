#!/usr/bin/python3
"""Runs end-to-end test modules inside a private world.

    tests/e2e/run.py test_harness [test_window.WindowTest.test_close ...]

Re-executes itself once inside new namespaces (see harness/world.py), starts
the shared servers and display, then runs the named tests with unittest.
Test modules may list extra host names in a module-level E2E_HOSTS.
"""
import argparse
import importlib
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness import session, world  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tests", nargs="+", help="test modules, classes or methods (dotted)")
    parser.add_argument("-q", "--quiet", action="store_true")
    options = parser.parse_args()
    if not world.inside():
        return world.enter([os.path.abspath(__file__)] + sys.argv[1:])

    hosts = []
    for name in options.tests:
        module = importlib.import_module(name.split(".")[0])
        hosts += getattr(module, "E2E_HOSTS", [])
    suite = unittest.defaultTestLoader.loadTestsFromNames(options.tests)
    current = session.start(hosts)
    try:
        result = unittest.TextTestRunner(verbosity=1 if options.quiet else 2).run(suite)
    except KeyboardInterrupt as stop:
        sys.stderr.write("\nend-to-end session stopped (%s)\n" % stop)
        return 130
    finally:
        current.close()
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
