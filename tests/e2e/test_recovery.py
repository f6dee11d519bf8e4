"""Recovery from failures in the shell's window: the shell's own failure page
(Persian and English) when the panel cannot be loaded, retries by itself
until the panel is back, no way past a certificate for another name, no
retries of another program's scheme, a page whose web process was killed or
ran out of memory loading again by itself (and the failure page with a
Reload button when it ends again soon after), reload with F5 and ctrl+R,
zoom remembered across restarts, and the developer tools closed to every key
in the shipped build."""
import os
import signal
import time
import unittest
import urllib.parse

import inspector_keys
from harness import app, ca, session
from harness.display import wait_for, wait_until

PANEL = os.environ.get("KIVRO_E2E_PANEL_URL", "https://panel.kivro.io/app/videoedit?standalone=1")
E2E_HOSTS = [urllib.parse.urlsplit(PANEL).hostname or "panel.kivro.io"]
# The failure page's background, which no test page uses.
FAILURE_BACKGROUND = (0xF4, 0xF5, 0xF7)
PANEL_PAGE = ("<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>"
              "<body style='background:#fff'><h1>panel</h1>"
              "<script>addEventListener('load', function () { report('panel', location.href); });</script>")


class RecoveryCase(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        if urllib.parse.urlsplit(PANEL)[:2] != ("https", "panel.kivro.io") or urllib.parse.urlsplit(PANEL).port:
            self.skipTest("these cases serve the default panel address")
        self.addCleanup(self.serve_normally)

    def serve_normally(self):
        self.server.stop(443)
        self.server.listen(443, tls=True)

    def start(self):
        self.program = self.launch(self.binary)
        self.window = self.program.window()
        return self.window

    def shows_failure_page(self):
        return self.display.pixel(self.window, 5, 5) == FAILURE_BACKGROUND

    def assert_failure_page(self, name):
        self.assertTrue(wait_until(self.shows_failure_page, timeout=20),
                        "no failure page; pixel %s" % (self.display.pixel(self.window, 5, 5),))
        self.display.screenshot(self.session.artifact(name), self.window)


class FailurePageTest(RecoveryCase):
    def test_server_down_at_start_then_the_panel_loads_by_itself(self):
        self.server.stop(443)
        self.start()
        self.assert_failure_page("recovery-server-down.png")
        self.server.listen(443, tls=True)
        self.server.add_page(PANEL, PANEL_PAGE)
        started = time.monotonic()
        self.assertEqual(self.server.wait_for_report("panel", timeout=20)["data"], PANEL)
        # Retries come 1, 2, 4, 8 s apart: the panel is back within one of them.
        self.assertLess(time.monotonic() - started, 16)
        self.assertTrue(wait_until(lambda: not self.shows_failure_page()))

    def test_503_from_the_panel_host_shows_the_page_until_the_panel_answers(self):
        self.server.add_page(PANEL, "<h1>busy</h1>", status=503)
        self.start()
        self.assert_failure_page("recovery-503.png")
        self.server.add_page(PANEL, PANEL_PAGE)
        self.assertEqual(self.server.wait_for_report("panel", timeout=20)["data"], PANEL)

    def test_certificate_for_another_name_shows_the_page_with_no_way_past(self):
        cert = ca.issue(self.session.world.path("wrong-name"), self.session.world.ca, ["wrong.example.test"])
        self.server.stop(443)
        self.server.listen(443, tls=True, cert_chain=cert)
        self.server.add_page(PANEL, PANEL_PAGE)
        self.start()
        self.assert_failure_page("recovery-tls.png")
        # The engine refused the handshake each time and never asked for the page.
        self.assertTrue(wait_until(lambda: len(self.server.tls_errors) >= 2, timeout=15), self.server.tls_errors)
        self.assertEqual(self.server.requests_to(host="panel.kivro.io"), [])
        self.assertEqual(self.server.reports("panel"), [])


class SchemeTest(RecoveryCase):
    def test_a_script_navigation_to_another_programs_scheme_is_not_tried_again(self):
        self.server.add_page(PANEL, PANEL_PAGE + """<script>
addEventListener('load', function () { setTimeout(function () { location.href = 'ssh://evil.example.test/x'; }, 300);
  setTimeout(function () { report('still', location.href); }, 3000); });
</script>""")
        self.start()
        # The panel stays where it was: no failure page, nothing tried again.
        self.assertEqual(self.server.wait_for_report("still")["data"], PANEL)
        self.assertFalse(self.shows_failure_page())
        self.assertEqual(len(self.server.reports("panel")), 1)


# A page that takes memory until the engine ends its web process: 64 MiB
# more every 100 ms, well past the shell's limit (ended at 4.5 GiB), with a
# ceiling of its own should the engine not end it.
GROWING_PAGE = PANEL_PAGE + """<script>
var kept = [];
function grow() {
  var block = new Uint8Array(64 << 20); block.fill(1); kept.push(block);
  if (kept.length === 1) report('growing', null);
  if (kept.length < 100) setTimeout(grow, 100);
}
addEventListener('load', grow);
</script>"""


class EndedPageTest(RecoveryCase):
    def web_processes(self):
        found = []
        for pid in self.program.processes():
            try:
                with open("/proc/%d/comm" % pid) as comm:
                    if comm.read().startswith("WebKitWebProces"):
                        found.append(pid)
            except OSError:
                pass
        return found

    def kill_web_processes(self):
        processes = self.web_processes()
        self.assertTrue(processes, "no web process under the shell")
        for pid in processes:
            os.kill(pid, signal.SIGKILL)

    def assert_comes_back(self, count):
        self.assertEqual(self.server.wait_for_report("panel", count=count, timeout=20)[-1]["data"], PANEL)
        self.assertTrue(self.program.running())

    def test_a_killed_web_process_comes_back_by_itself(self):
        self.server.add_page(PANEL, PANEL_PAGE)
        self.start()
        self.server.wait_for_report("panel")
        self.kill_web_processes()
        self.assert_comes_back(2)
        self.assertIn("ended (crashed)", self.program.stderr)
        time.sleep(0.3)
        self.display.screenshot(self.session.artifact("recovery-killed-notice.png"), self.window)
        self.assertFalse(self.shows_failure_page())

    def test_a_page_past_the_memory_limit_comes_back_by_itself(self):
        self.server.add_page(PANEL, GROWING_PAGE)
        self.start()
        self.server.wait_for_report("growing")
        # The page that comes back keeps its memory.
        self.server.add_page(PANEL, PANEL_PAGE)
        self.assert_comes_back(2)
        self.assertIn("ended (out-of-memory)", self.program.stderr)

    def test_a_second_end_soon_after_shows_the_page_with_a_reload_button(self):
        self.server.add_page(PANEL, PANEL_PAGE)
        window = self.start()
        self.server.wait_for_report("panel")
        self.kill_web_processes()
        self.assert_comes_back(2)
        self.kill_web_processes()
        self.assert_failure_page("recovery-ended-twice.png")
        # Nothing is tried by itself; the button loads the panel again.
        time.sleep(3)
        self.assertEqual(len(self.server.reports("panel")), 2)
        self.display.key(window, "Tab")
        self.display.key(window, "Return")
        self.assert_comes_back(3)
        self.assertTrue(wait_until(lambda: not self.shows_failure_page()))


class ReloadTest(RecoveryCase):
    def test_f5_and_ctrl_r_reload(self):
        self.server.add_page(PANEL, PANEL_PAGE)
        window = self.start()
        self.server.wait_for_report("panel")
        path = urllib.parse.urlsplit(PANEL).path
        for count, key in enumerate(("F5", "ctrl+r"), start=2):
            with self.subTest(key=key):
                self.display.key(window, key)
                self.server.wait_for_report("panel", count=count)
                self.assertEqual(len(self.server.requests_to(host="panel.kivro.io", path=path)), count)


class ZoomTest(RecoveryCase):
    def test_ctrl_plus_zooms_and_the_level_is_there_after_a_restart(self):
        self.server.add_page(PANEL, PANEL_PAGE + """<script>
addEventListener('load', function () { report('width', window.innerWidth); });
addEventListener('resize', function () { report('width', window.innerWidth); });
</script>""")
        window = self.start()
        self.server.wait_for_report("width")
        wait_until(lambda: self.display.is_maximized(window))
        time.sleep(0.5)
        widths = lambda: [r["data"] for r in self.server.reports("width")]
        first = widths()[-1]
        self.display.key(window, "ctrl+plus")
        self.assertTrue(wait_until(lambda: widths()[-1] < first), widths())
        zoomed = widths()[-1]
        self.display.close(window)
        self.assertEqual(self.program.wait(timeout=20), 0, self.program.stderr)

        # The same profile again: the window opens at the chosen level.
        self.server.reset()
        self.server.add_page(PANEL, PANEL_PAGE + """<script>
addEventListener('load', function () { report('width', window.innerWidth); });
</script>""")
        again = self.launch(self.binary, env=self.program.env)
        again.window()
        self.assertEqual(self.server.wait_for_report("width")["data"], zoomed)
        self.display.key(again.window(), "ctrl+0")


class DeveloperToolsTest(RecoveryCase):
    def test_the_shipped_build_opens_no_inspector_on_any_key(self):
        self.server.add_page(PANEL, PANEL_PAGE + inspector_keys.HEIGHT_SCRIPT)
        window = self.start()
        self.server.wait_for_report("height")
        wait_until(lambda: self.display.is_maximized(window))
        time.sleep(0.5)
        for key in inspector_keys.KEYS:
            with self.subTest(key=key):
                self.assertFalse(inspector_keys.opened(self, self.program, window, key, timeout=2))
        self.assertEqual(self.display.windows(pid=self.program.pid), [window])


if __name__ == "__main__":
    unittest.main()
