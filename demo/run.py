#!/usr/bin/python3
"""Opens the shell on the demo panel, served the way the end-to-end tests
serve pages: https://panel.kivro.io from a local server with a test
certificate authority, inside private namespaces.

    demo/run.py SHELL_BINARY [--screenshot PATH] [--seconds N]

On a desktop the window stays until you close it. With no display (or with
--screenshot) it runs on a virtual display, writes a screenshot once the panel
has loaded, prints its path and closes the shell.
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import display, server, world  # noqa: E402
from harness.app import App  # noqa: E402

PANEL = "https://panel.kivro.io/app/videoedit"
ASSETS = {
    "demo.css": "text/css",
    "demo.js": "text/javascript",
}


def serve_demo(test_server):
    with open(os.path.join(HERE, "panel", "index.html"), "rb") as page:
        test_server.add_page(PANEL, page.read())
    for name, content_type in ASSETS.items():
        with open(os.path.join(HERE, "panel", name), "rb") as asset:
            test_server.add_page(PANEL + "/" + name, asset.read(), content_type=content_type)


class DesktopDisplay:
    """The user's own display, for a demo on a desktop."""

    def __init__(self):
        self.env = {name: os.environ[name] for name in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY")
                    if name in os.environ}

    def shutdown(self):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("shell")
    parser.add_argument("--screenshot", help="run headless and write a screenshot here")
    parser.add_argument("--seconds", type=float, default=4.0, help="headless: wait this long after load")
    options = parser.parse_args()
    headless = bool(options.screenshot) or not os.environ.get("DISPLAY")
    if not world.inside():
        return world.enter([os.path.abspath(__file__)] + sys.argv[1:])

    if not headless:
        # Keep the desktop's X socket directory visible in the private world.
        bind = world._bind
        world._bind = lambda source, target: None if target == world.X11_SOCKET_DIR else bind(source, target)
    here = world.World()
    test_server = server.TestServer(here.ca.server_cert, here.ca.server_key)
    serve_demo(test_server)
    screen = display.Display(here.path("display")) if headless else DesktopDisplay()
    try:
        program = App(screen, here.dir, os.path.abspath(options.shell),
                      env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")}).start()
        if not headless:
            print("the shell is open on the demo panel; close its window to end the demo")
            return program.process.wait()
        window = program.window()
        time.sleep(options.seconds)
        path = os.path.abspath(options.screenshot or "kivro-demo.png")
        screen.screenshot(path)
        screen.close(window)
        status = program.wait(timeout=20)
        print("screenshot of the shell on the demo panel: %s" % path)
        print("the shell exited with status %d" % status)
        return 0 if status == 0 else 1
    finally:
        screen.shutdown()
        test_server.close()
        here.close()


if __name__ == "__main__":
    sys.exit(main())
