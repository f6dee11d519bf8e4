"""Closing the shell's window asks the page first: with a beforeunload
handler the engine's question appears, "stay" keeps the window and the
process, "leave" ends it with status 0. Without a handler the close tests of
test_window.py hold."""
import os
import time
import unittest
import urllib.parse

from harness import session
from harness.display import wait_for, wait_until

PANEL = os.environ.get("KIVRO_E2E_PANEL_URL", "https://panel.kivro.io/app/videoedit?standalone=1")
E2E_HOSTS = [urllib.parse.urlsplit(PANEL).hostname or "panel.kivro.io"]
GUARDED = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<body style='margin:0'><textarea id=edit style='width:600px;height:300px'></textarea>
<script>
addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = ''; report('asked', null); });
addEventListener('load', function () { report('panel', null); });
</script>"""
WHITE = (255, 255, 255)


class CloseTest(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = self.shell_for_https_panel(PANEL)

    def test_beforeunload_question_stay_then_leave(self):
        self.server.add_page(PANEL, GUARDED)
        program = self.launch(self.binary)
        window = program.window()
        self.server.wait_for_report("panel")
        # The engine asks only pages the user has touched.
        self.display.click(window, 100, 100)
        self.display.run("xdotool", "type", "unsaved edit")

        # The engine draws its question in the middle of the view, "Stay on
        # Page" on the left and "Leave Page" on the right of its foot; the
        # window is maximized first, perhaps after the page's load.
        self.assertTrue(wait_until(lambda: self.display.is_maximized(window), timeout=20))
        width, height = self.display.inner_size(window)
        stay, leave = (width // 2 - 80, height // 2 + 58), (width // 2 + 77, height // 2 + 58)

        # The page's own white shows where the buttons will be until the
        # question is drawn over it, and again once it has gone.
        page = lambda: self.display.pixel(window, *stay) == WHITE
        self.assertTrue(wait_until(page, timeout=20), self.display.pixel(window, *stay))

        self.display.close(window)
        self.server.wait_for_report("asked")
        self.assertTrue(wait_until(lambda: not page(), timeout=20), "the question was never drawn")
        self.display.screenshot(self.session.artifact("close-question.png"))
        self.display.click(window, *stay)
        self.assertTrue(wait_until(page, timeout=20), "the question stayed after its answer")
        time.sleep(1)  # room for an end, which must not come
        self.assertTrue(program.running())
        self.assertEqual(self.display.windows(pid=program.pid), [window])

        self.display.close(window)
        self.server.wait_for_report("asked", count=2)
        self.assertTrue(wait_until(lambda: not page(), timeout=20), "the question was never drawn again")
        self.display.click(window, *leave)
        self.assertEqual(program.wait(timeout=20), 0, program.stderr)


if __name__ == "__main__":
    unittest.main()
