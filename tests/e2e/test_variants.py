"""Builds with another panel URL, one build per outcome (the decision table
itself is unit-tested): the fallback page, a fatal start-up error, and a local
plain-http development server whose pages load but may call nothing.

KIVRO_E2E_VARIANT names the outcome the binary in KIVRO_SHELL_BINARY was
built for: "fallback", "invalid", "dev-server" or "developer-tools" (the
dev-server address in a build for panel developers)."""
import os
import signal
import time
import unittest

import inspector_keys
from harness import app, session
from harness.display import wait_until

VARIANT = os.environ.get("KIVRO_E2E_VARIANT", "")
DEV_PANEL = "http://localhost:8080/app/videoedit?standalone=1"
TITLE = "\u062a\u062f\u0648\u06cc\u0646\u200c\u06af\u0631".encode("utf-8")


class VariantCase(session.TestCase):
    variant = None

    def setUp(self):
        super().setUp()
        if VARIANT != self.variant:
            self.skipTest("this binary was built for %r" % VARIANT)
        self.binary = app.shell_binary()


class FallbackPageTest(VariantCase):
    variant = "fallback"

    def test_shows_the_blank_local_page_and_asks_the_network_nothing(self):
        program = self.launch(self.binary)
        window = program.window()
        self.assertEqual(self.display.title_bytes(window), TITLE)
        self.assertTrue(wait_until(lambda: self.display.is_maximized(window)))
        # Blank: every pixel of the page area is the same colour (an error
        # page or any text would not be).
        def blank():
            width, height, raw = self.display.pixels(window)
            return len(set(raw[i:i + 3] for i in range(0, len(raw), 3 * 97))) == 1
        self.assertTrue(wait_until(blank, timeout=15))
        self.display.screenshot(self.session.artifact("fallback.png"))
        self.assertEqual(self.server.requests, [])
        self.display.close(window)
        self.assertEqual(program.wait(timeout=20), 0, program.stderr)


class InvalidPanelUrlTest(VariantCase):
    variant = "invalid"

    def test_ends_abnormally_with_the_reason_and_no_window(self):
        program = self.launch(self.binary)
        status = program.wait(timeout=30)
        self.assertEqual(status, -signal.SIGABRT)
        self.assertEqual(program.stderr.strip().splitlines()[-1], "invalid KIVRO_PANEL_URL: empty host")
        self.assertEqual(self.display.windows(pid=program.pid), [])


class DevServerTest(VariantCase):
    variant = "dev-server"

    def test_page_loads_but_every_call_is_refused(self):
        self.server.listen(8080, tls=False)
        calls = ["tts_available", "tts_speak", "tts_stop", "kivro_update_begin",
                 "kivro_update_chunk", "kivro_update_install", "app.version"]
        self.server.add_page(DEV_PANEL, """<!doctype html><script src='/__harness.js'></script><script>
var calls = %r, results = {};
Promise.all(calls.map(function (c) {
  return window.__WEBSHELL__.core.invoke(c, {text: 'x', filename: 'a.exe', data: ''})
    .then(function (v) { results[c] = 'allowed'; }, function (e) { results[c] = String(e); });
})).then(function () { report('calls', {origin: self.origin, results: results}); });
</script>""" % calls)
        program = self.launch(self.binary)
        got = self.server.wait_for_report("calls")["data"]
        self.assertEqual(got["origin"], "http://localhost:8080")
        for command in calls:
            self.assertIn("not allowed", got["results"][command], command)
        self.display.close(program.window())
        self.assertEqual(program.wait(timeout=20), 0, program.stderr)


class DeveloperToolsTest(VariantCase):
    variant = "developer-tools"

    def test_the_usual_keys_open_the_inspector(self):
        self.server.listen(8080, tls=False)
        for key in ("F12", "ctrl+shift+i"):
            with self.subTest(key=key):
                self.server.reset()
                self.server.add_page(DEV_PANEL, "<!doctype html><script src='/__harness.js'></script><h1>panel</h1>"
                                     + inspector_keys.HEIGHT_SCRIPT)
                program = self.launch(self.binary)
                window = program.window()
                self.server.wait_for_report("height")
                wait_until(lambda: self.display.is_maximized(window))
                time.sleep(0.5)
                self.assertTrue(inspector_keys.opened(self, program, window, key, timeout=15))
                time.sleep(1.5)  # the inspector draws its panels after it takes its room
                self.display.screenshot(self.session.artifact("developer-tools-%s.png" % key))
                program.kill()


if __name__ == "__main__":
    unittest.main()
