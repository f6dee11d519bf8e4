#!/usr/bin/python3
"""Opens the shell on the demo panel, served the way the end-to-end tests
serve pages: https://panel.kivro.io from a local server with a test
certificate authority, inside private namespaces.

    demo/run.py SHELL_BINARY [--screenshot PATH] [--seconds N] [--timeout N]

On a desktop the window stays until you close it. With no display (or with
--screenshot) it runs on a virtual display, writes a screenshot once the panel
has loaded and is on the screen, prints its path and closes the shell. A panel
that does not load in time ends the demo with an error.
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from harness import display, server, world  # noqa: E402
from harness.app import App  # noqa: E402
from harness.display import wait_for  # noqa: E402

PANEL = "https://panel.kivro.io/app/videoedit"
ASSETS = {
    "demo.css": "text/css",
    "demo.js": "text/javascript",
}
LOADED = "demo-panel-loaded"
# Served with the demo's page only, not part of the panel: once the page's
# load event has fired and the next frame has been drawn, the page tells the
# demo's server (report() comes from the server's /__harness.js).
READY_SCRIPT = b"""<script src="/__harness.js"></script>
<script>
addEventListener('load', function () {
  requestAnimationFrame(function () {
    requestAnimationFrame(function () { report('%s', {title: document.title}); });
  });
});
</script>
""" % LOADED.encode()
# Colours of demo.css that the panel's first frame puts in two corners of the
# window: the header's at the top left, the page's at the bottom right.
HEADER_COLOUR = (0x20, 0x24, 0x2c)
PAGE_COLOUR = (0xf3, 0xf1, 0xee)


def serve_demo(test_server):
    with open(os.path.join(HERE, "panel", "index.html"), "rb") as page:
        test_server.add_page(PANEL, page.read().replace(b"</body>", READY_SCRIPT + b"</body>", 1))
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


class DemoFailed(Exception):
    pass


def wait_until_shown(program, test_server, screen, window, timeout):
    """Returns once the panel's load event has fired and its first frame
    fills the window; raises DemoFailed with what went wrong otherwise."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            test_server.wait_for_report(LOADED, timeout=0.25)
            break
        except TimeoutError:
            pass
        if not program.running():
            raise DemoFailed("the shell ended with status %s before the panel loaded; its stderr:\n%s"
                             % (program.process.returncode, program.stderr))
        if time.monotonic() >= deadline:
            asked = [r.path for r in test_server.requests_to(host="panel.kivro.io")]
            raise DemoFailed("the panel did not load within %.0f s (pages asked for: %s; TLS errors: %s); "
                             "the shell's stderr:\n%s"
                             % (timeout, asked or "none", test_server.tls_errors or "none", program.stderr))

    # The window opens small and is maximized by the window manager; the
    # screenshot waits for the maximized window with the page in it.
    def shown():
        width, height = screen.inner_size(window)
        return (screen.is_maximized(window),
                screen.pixel(window, 4, 4), screen.pixel(window, width - 4, height - 4))

    expected = (True, HEADER_COLOUR, PAGE_COLOUR)
    seen = wait_for(shown, expected, timeout=max(deadline - time.monotonic(), 5.0))
    if seen != expected:
        raise DemoFailed("the panel loaded but its page never filled the window (maximized, corner colours: "
                         "%s; expected %s)" % (seen, expected))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("shell")
    parser.add_argument("--screenshot", help="run headless and write a screenshot here")
    parser.add_argument("--seconds", type=float, default=0.0,
                        help="headless: wait this much longer once the panel is on the screen")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="headless: give up when the panel has not loaded after this many seconds")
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
        window = program.window(timeout=options.timeout)
        wait_until_shown(program, test_server, screen, window, options.timeout)
        time.sleep(options.seconds)
        path = os.path.abspath(options.screenshot or "kivro-demo.png")
        screen.screenshot(path)
        screen.close(window)
        status = program.wait(timeout=20)
        print("screenshot of the shell on the demo panel: %s" % path)
        print("the shell exited with status %d" % status)
        return 0 if status == 0 else 1
    except (DemoFailed, RuntimeError, TimeoutError) as failure:
        print("demo failed: %s" % failure, file=sys.stderr)
        return 1
    finally:
        screen.shutdown()
        test_server.close()
        here.close()


if __name__ == "__main__":
    sys.exit(main())
