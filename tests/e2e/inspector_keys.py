"""The keys that open the engine's inspector in a build for panel
developers, and how a test sees that it opened: docked, it takes room from
the page (the page's height shrinks); undocked, it is a window of its own."""
import time

from harness.display import wait_until

KEYS = ("F12", "ctrl+shift+i", "ctrl+shift+I", "ctrl+shift+c", "ctrl+shift+j")
# Reports the page's height at load and at every resize.
HEIGHT_SCRIPT = ("<script>addEventListener('load', function () { report('height', innerHeight); });"
                 "addEventListener('resize', function () { report('height', innerHeight); });</script>")


def opened(test, program, window, key, timeout):
    """Presses key in window; whether the inspector showed within timeout."""
    height = test.server.reports("height")[-1]["data"]
    test.display.key(window, key)
    return bool(wait_until(lambda: test.server.reports("height")[-1]["data"] < height
                           or len(test.display.windows(pid=program.pid)) > 1, timeout=timeout))
