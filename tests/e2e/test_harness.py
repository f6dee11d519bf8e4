"""Proves the end-to-end harness with the bare WebKitGTK floor program: the
world's names and certificates, the servers, the report channel and the
display readers all behave as the shell's tests rely on."""
import os
import re
import signal
import stat
import unittest

from harness import app, ca, session
from harness.display import wait_for, wait_until

TITLE = "\u062a\u062f\u0648\u06cc\u0646\u200c\u06af\u0631"  # ZWNJ included: 17 UTF-8 bytes
PANEL = "https://panel.kivro.io/app/videoedit?standalone=1"
GREEN = (12, 136, 34)

REPORT_ON_LOAD = """<script src="/__harness.js"></script>
<script>
addEventListener('load', function () {
  report(%r, {origin: self.origin, secure: isSecureContext, title: document.title});
});
</script>"""


def page(title, body="", head=""):
    return ("<!doctype html><html><head><meta charset=utf-8><title>%s</title>%s</head>"
            "<body style='margin:0;background:rgb%s'>%s</body></html>" % (title, head, GREEN, body))


class FloorCase(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.floor_binary()
        if not self.binary:
            self.skipTest("KIVRO_FLOOR_BINARY is not set")


class PageLoadTest(FloorCase):
    def test_panel_page_over_tls_shows_title_pixels_and_reports(self):
        self.server.add_page(PANEL, page(TITLE, head=REPORT_ON_LOAD % "loaded"))
        program = self.launch(self.binary, [PANEL])

        loaded = self.server.wait_for_report("loaded")
        self.assertEqual(loaded["data"], {"origin": "https://panel.kivro.io", "secure": True,
                                          "title": TITLE})
        self.assertEqual(loaded["url"], "https://panel.kivro.io:443")

        window = program.window()
        self.assertEqual(wait_for(lambda: self.display.title_bytes(window), TITLE.encode()),
                         TITLE.encode())

        width, height = self.display.inner_size(window)
        centre = wait_for(lambda: self.display.pixel(window, width // 2, height // 2), GREEN)
        self.assertEqual(centre, GREEN, "page background never reached the screen")
        shot = self.display.screenshot(self.session.artifact("panel.png"))
        self.assertGreater(os.path.getsize(shot), 1000)
        self.assertEqual(self.server.tls_errors, [])

    def test_schemes_ports_and_sibling_hosts(self):
        cases = [
            # url,                                  origin,                         secure
            ("https://x.kivro.io/one",              "https://x.kivro.io",           True),
            ("http://a.b.kivro.io/two",             "http://a.b.kivro.io",          False),
            ("https://kivro.io:8443/three",         "https://kivro.io:8443",        True),
            ("http://other.example.test:8080/four", "http://other.example.test:8080", False),
        ]
        self.server.listen(8443, tls=True)
        self.server.listen(8080, tls=False)
        # One window walks the whole table: each page reports, then moves on.
        for index, (url, _, _) in enumerate(cases):
            following = cases[index + 1][0] if index + 1 < len(cases) else None
            go_on = "location.href = %r;" % following if following else ""
            self.server.add_page(url, page("case %d" % index, head="""<script src="/__harness.js"></script>
<script>addEventListener('load', function () {
  report('case%d', {origin: self.origin, secure: isSecureContext}).then(function () { %s });
});</script>""" % (index, go_on)))
        self.launch(self.binary, [cases[0][0]])
        for index, (url, origin, secure) in enumerate(cases):
            with self.subTest(url=url):
                got = self.server.wait_for_report("case%d" % index)
                self.assertEqual(got["data"], {"origin": origin, "secure": secure})

    def test_content_security_policy_header_reaches_the_page(self):
        url = "https://panel.kivro.io/csp"
        self.server.add_page(url, page("csp", head="""<script src="/__harness.js"></script>
<script>report('inline-ran')</script><script src="/csp.js"></script>"""),
                             headers={"Content-Security-Policy":
                                      "default-src 'self'; script-src 'self'"})
        self.server.add_page("https://panel.kivro.io/csp.js", """
addEventListener('securitypolicyviolation', function (e) {
  report('violation', {directive: e.effectiveDirective, blocked: e.blockedURI});
});
fetch('https://x.kivro.io/__report', {method: 'POST', body: '{"key":"cross"}'})
  .catch(function () { report('cross-blocked'); });
""", content_type="text/javascript")
        self.launch(self.binary, [url])
        self.server.wait_for_report("cross-blocked")
        # The violation event is reported on its own request, which may come
        # after the fetch's failure, and after other violations of the page.
        def violations():
            return [r["data"]["directive"] for r in self.server.reports("violation")]
        wait_until(lambda: "connect-src" in violations(), timeout=30)
        self.assertIn("connect-src", violations())
        self.assertEqual(self.server.reports("inline-ran"), [])
        self.assertEqual(self.server.requests_to(host="x.kivro.io"), [])

    def test_cross_origin_report_carries_the_page_origin(self):
        self.server.add_page(PANEL, page("cors", head="""<script>
fetch('https://x.kivro.io/__report', {method: 'POST', headers: {'Content-Type': 'application/json'},
  body: JSON.stringify({key: 'cors', data: 1})})
  .then(function (r) { return fetch('/__report', {method: 'POST', body: JSON.stringify({key: 'status', data: r.status})}); });
</script>"""))
        self.launch(self.binary, [PANEL])
        self.assertEqual(self.server.wait_for_report("status")["data"], 204)
        cors = self.server.wait_for_report("cors")
        self.assertEqual((cors["origin"], cors["url"]), ("https://panel.kivro.io", "https://x.kivro.io:443"))
        # The JSON body made the engine ask first; the preflight was answered.
        self.assertTrue(any(r.method == "OPTIONS" for r in self.server.requests_to(host="x.kivro.io")))

    def test_host_added_during_the_session_resolves(self):
        self.session.world.add_host("late.example.test")
        url = "https://late.example.test/"
        self.server.add_page(url, page("late", head=REPORT_ON_LOAD % "late"))
        self.launch(self.binary, [url])
        self.assertEqual(self.server.wait_for_report("late")["data"]["origin"], url.rstrip("/"))


    def test_only_the_world_is_reachable(self):
        # A certificate from an authority outside the bundle, and a name
        # outside the hosts file, must both fail: the successes above come
        # from the world's own files, not from a lenient engine.
        stranger = ca.make(self.session.world.path("stranger-ca"), ["panel.kivro.io"])
        self.server.listen(9443, tls=True, cert_chain=(stranger.server_cert, stranger.server_key))
        self.server.add_page(PANEL, page("probe", head="""<script src="/__harness.js"></script><script>
function probe(url) {
  return fetch(url, {mode: 'no-cors'}).then(function () { return 'reached'; },
                                            function () { return 'failed'; });
}
Promise.all([probe('https://panel.kivro.io:9443/'), probe('https://not-listed.example.test/'),
             probe('https://panel.kivro.io/')])
  .then(function (results) { report('probes', results); });
</script>"""))
        self.launch(self.binary, [PANEL])
        self.assertEqual(self.server.wait_for_report("probes")["data"], ["failed", "failed", "reached"])
        # The client broke off the handshake with the stranger's certificate.
        self.assertTrue(self.server.tls_errors)


class WindowReaderTest(FloorCase):
    def test_maximize_restore_resize_and_hints(self):
        self.server.add_page(PANEL, page(TITLE))
        program = self.launch(self.binary, [PANEL])
        window = program.window()
        self.assertEqual(self.display.pid_of(window), program.pid)

        self.display.maximize(window)
        self.assertTrue(wait_until(lambda: self.display.is_maximized(window)))
        self.assertTrue(wait_until(lambda: self.display.inner_size(window)[0] == 1920))
        self.display.restore(window)
        self.assertTrue(wait_until(lambda: not self.display.is_maximized(window)))
        self.display.resize(window, 640, 480)
        self.assertEqual(wait_for(lambda: self.display.inner_size(window), (640, 480)), (640, 480))
        # The floor asks for no minimum size of its own.
        self.assertEqual(self.display.size_hints(window).get("minimum", (0, 0)), (0, 0))
        # GTK gives every window a themed default icon; the reader must keep
        # each image's pixels apart.
        icons = self.display.icons(window)
        self.assertTrue(icons)
        for width, height, pixels in icons:
            self.assertEqual(len(pixels), width * height)

    def test_close_request_ends_the_program_with_status_zero(self):
        for via in ("wm", "keys"):
            with self.subTest(via=via):
                self.server.add_page(PANEL, page(TITLE))
                program = self.launch(self.binary, [PANEL])
                window = program.window()
                self.display.close(window, via=via)
                self.assertEqual(program.wait(timeout=20), 0)


class LaunchTest(session.TestCase):
    def test_exit_status_by_signal_and_path_override(self):
        standins = self.session.artifact("bin")
        os.makedirs(standins, exist_ok=True)
        standin = os.path.join(standins, "stand-in")
        with open(standin, "w") as out:
            out.write("#!/bin/sh\necho stand-in ran \"$@\"\n")
        os.chmod(standin, stat.S_IRWXU)
        cases = [
            # script,                               path,                  status, stdout
            ("kill -ABRT $$",                       None,                  -signal.SIGABRT, ""),
            ("stand-in a b",                        standins + ":/bin",    0, "stand-in ran a b\n"),
            ("echo $HOME $DISPLAY; exit 3",         None,                  3, None),
        ]
        for script, path, status, stdout in cases:
            with self.subTest(script=script):
                program = self.launch("/bin/sh", ["-c", script], path=path)
                self.assertEqual(program.wait(), status)
                if stdout is not None:
                    self.assertEqual(program.stdout, stdout)
                else:
                    home, display = program.stdout.split()
                    self.assertTrue(home.startswith(self.session.world.dir))
                    self.assertEqual(display, self.display.name)


class NotificationServiceTest(session.TestCase):
    def test_owns_the_name_on_the_private_bus_and_sends_clicks_back(self):
        service = self.start_notification_service()
        owner = self.display.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                 "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner",
                                 "string:org.freedesktop.Notifications").stdout.decode()
        self.assertIn('string ":', owner)
        # Clicks are signals of their own; the service answers them even with
        # nothing shown. The shell's side is proven in the shell's own tests.
        service.click(7)
        service.dismiss(7)
        self.assertEqual(service.notifications(), [])
        service.stop()
        gone = self.display.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                "string:org.freedesktop.Notifications").stdout.decode()
        self.assertIn("boolean false", gone)

    def test_the_session_bus_starts_nothing_the_machine_installed(self):
        # The bus's configuration names only the session's own service
        # folder: a notification daemon (or anything else) installed for
        # activation on this machine is not even known to it.
        names = self.display.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                 "/org/freedesktop/DBus", "org.freedesktop.DBus.ListActivatableNames").stdout.decode()
        self.assertEqual(re.findall(r'string "([^"]*)"', names), ["org.freedesktop.DBus"])


if __name__ == "__main__":
    unittest.main()
