"""One shell per session: a second start while the first runs raises the
first window (shown, on top, focused) and ends with status 0, having opened
no window and loaded nothing; without a session bus each start runs alone,
and so does a start on a bus that takes the connection and never answers."""
import os
import time
import unittest
import urllib.parse

from harness import app, session
from harness.display import SilentBus, wait_for, wait_until

PANEL = os.environ.get("KIVRO_E2E_PANEL_URL", "https://panel.kivro.io/app/videoedit?standalone=1")
E2E_HOSTS = [urllib.parse.urlsplit(PANEL).hostname or "panel.kivro.io"]
PANEL_PAGE = ("<!doctype html><meta charset=utf-8><script src='/__harness.js'></script><h1>panel</h1>"
              "<script>addEventListener('load', function () { report('panel', null); });</script>")
# Cheap calls, each timed, once the page has loaded.
TIMED_PANEL_PAGE = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script><h1>panel</h1>
<script>addEventListener('load', async function () {
  var took = [];
  for (var i = 0; i < 20; i++) {
    var start = performance.now();
    await window.__WEBSHELL__.core.invoke('app.version', {});
    took.push(performance.now() - start);
  }
  report('cheap', took);
});</script>"""


class InstanceTest(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        self.server.add_page(PANEL, PANEL_PAGE)

    def panel_loads(self):
        path = urllib.parse.urlsplit(PANEL).path
        return len(self.server.requests_to(path=path))

    def test_a_second_start_raises_the_first_window_and_ends(self):
        first = self.launch(self.binary)
        window = first.window()
        self.server.wait_for_report("panel")
        wait_until(lambda: self.display.is_maximized(window))
        self.display.run("xdotool", "windowminimize", "--sync", str(window))
        self.assertEqual(wait_for(lambda: window in self.display.windows(pid=first.pid), False), False)

        second = self.launch(self.binary)
        self.assertEqual(second.wait(timeout=30), 0, second.stderr)
        self.assertEqual(wait_for(lambda: self.display.windows(pid=first.pid), [window]), [window])
        self.assertEqual(wait_for(self.display.active_window, window), window)
        self.assertNotIn("_NET_WM_STATE_HIDDEN", self.display.wm_state(window))
        time.sleep(1)  # the window manager's restore animation
        self.display.screenshot(self.session.artifact("instance-raised.png"))
        self.assertEqual(self.display.windows(pid=second.pid), [])
        self.assertEqual(self.panel_loads(), 1)
        self.assertTrue(first.running())

    def test_without_a_session_bus_each_start_runs_alone(self):
        nowhere = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.session.world.dir, "no-bus")}
        programs = [self.launch(self.binary, env=nowhere) for _ in range(2)]
        for program in programs:
            program.window()
        self.assertTrue(wait_until(lambda: self.panel_loads() >= 2, timeout=30))
        self.assertTrue(all(program.running() for program in programs))


    def test_on_a_bus_that_never_answers_the_start_runs_alone_and_answers_at_once(self):
        # The bus takes the claim's connection (and any other part's) and says
        # nothing: the claim gives up after its bound, and nothing else on the
        # start's path waits for that bus.
        self.server.add_page(PANEL, TIMED_PANEL_PAGE)
        with SilentBus(self.session.world.dir) as bus:
            program = self.launch(self.binary, env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
            window = program.window(timeout=30)
            took = self.server.wait_for_report("cheap", timeout=30)["data"]
            self.assertLess(max(took), 50, took)
            self.assertGreater(bus.connections(), 0)
            self.assertIn("cannot claim io.kivro.desktop.videoedit on the session bus: the bus did not answer",
                          program.stderr)
            self.assertTrue(wait_until(lambda: self.display.is_maximized(window)))
            time.sleep(0.5)  # the view takes the maximized size
            self.display.screenshot(self.session.artifact("instance-silent-bus.png"))
            self.display.close(window)
            self.assertEqual(program.wait(timeout=10), 0, program.stderr)


if __name__ == "__main__":
    unittest.main()
