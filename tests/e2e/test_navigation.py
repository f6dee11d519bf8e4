"""Popups, outside links and the back and forward keys in the shell's window:
window.open from the panel opens a child window that keeps its opener and has
no command access; a user's click on a link to an outside origin reaches the
user's browser (a recording xdg-open stand-in: the session bus has no desktop
portal) while the panel stays; one click allows one outside start and one
child window, however many links a script clicks or windows it opens, in
the panel, an outside page in the main window and a child window alike;
alt+Left and the mouse's back button go back."""
import os
import tempfile
import time
import unittest
import urllib.parse

from harness import app, session
from harness.display import wait_for, wait_until

PANEL = os.environ.get("KIVRO_E2E_PANEL_URL", "https://panel.kivro.io/app/videoedit?standalone=1")
E2E_HOSTS = [urllib.parse.urlsplit(PANEL).hostname or "panel.kivro.io"]
OUTSIDE = "https://other.example.test/help/page?topic=export&x=%C3%A9#part-2"

# Big targets at fixed places, so a real click can hit them.
STYLE = ("<style>body{margin:0} .hit{position:absolute;top:0;width:400px;height:300px;"
         "display:block;background:#9cf}</style>")


def page(body, head=""):
    return ("<!doctype html><html><head><meta charset=utf-8>%s<script src='/__harness.js'></script>%s</head>"
            "<body>%s</body></html>" % (STYLE, head, body))


class NavigationCase(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = self.shell_for_https_panel(PANEL)
        self.work = tempfile.mkdtemp(prefix="navigation-", dir=self.session.world.dir)
        self.bin = os.path.join(self.work, "bin")
        os.mkdir(self.bin)
        self.opened_log = os.path.join(self.work, "xdg-open.log")
        app.write_script(os.path.join(self.bin, "xdg-open"),
                     "#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"$KIVRO_TEST_XDG_OPEN_LOG\"\n")

    def start(self, panel_page):
        self.server.add_page(PANEL, panel_page)
        self.program = self.launch(self.binary, path=self.bin + ":/usr/bin:/bin",
                                   env={"KIVRO_TEST_XDG_OPEN_LOG": self.opened_log})
        self.window = self.program.window()
        return self.window

    def opened(self):
        if not os.path.exists(self.opened_log):
            return []
        with open(self.opened_log) as log:
            return log.read().splitlines()


class PopupTest(NavigationCase):
    def test_window_open_makes_a_child_window_with_its_opener_and_no_commands(self):
        popup = urllib.parse.urljoin(PANEL, "/app/signin")
        self.server.add_page(popup, page("<p>sign-in</p>", """<title>Sign in</title><script>
var api = window.__WEBSHELL__ && window.__WEBSHELL__.core;
opener.postMessage({from: 'popup', opener: !!window.opener}, '*');
api.invoke('tts_available', {}).then(function (v) { return {ok: v}; }, function (e) { return {error: String(e)}; })
  .then(function (answer) { return report('popup-call', answer); })
  .then(function () { setTimeout(function () { window.close(); }, 2500); });
</script>"""))
        window = self.start(page("<a class=hit style='left:0' id=open href='#'>open</a>", """<script>
addEventListener('message', function (e) { report('message', {data: e.data, origin: e.origin}); });
addEventListener('load', function () {
  document.getElementById('open').addEventListener('click', function (e) {
    e.preventDefault();
    var w = window.open('/app/signin', 'signin', 'width=600,height=500');
    report('opened', {returned: w !== null});
  });
  report('ready', null);
});
</script>"""))
        self.server.wait_for_report("ready")
        self.display.click(window, 200, 150)
        self.assertEqual(self.server.wait_for_report("opened")["data"], {"returned": True})

        windows = wait_for(lambda: len(self.display.windows(pid=self.program.pid)), 2)
        self.assertEqual(windows, 2)
        child = [w for w in self.display.windows(pid=self.program.pid) if w != window][0]
        # The size its page asked for, and its page's title.
        self.assertEqual(wait_for(lambda: self.display.inner_size(child), (600, 500)), (600, 500))
        self.assertEqual(wait_for(lambda: self.display.title_bytes(child), b"Sign in"), b"Sign in")
        # Kept above the panel's window and centred on it (the frames'
        # title bars aside).
        self.assertEqual(self.display.transient_for(child), window)
        centre = lambda wid: [corner + size / 2 for corner, size in
                              zip(self.display.upper_left(wid), self.display.inner_size(wid))]
        for child_at, opener_at in zip(centre(child), centre(window)):
            self.assertLess(abs(child_at - opener_at), 40, (centre(child), centre(window)))
        self.display.screenshot(self.session.artifact("navigation-popup.png"))
        got = self.server.wait_for_report("message")["data"]
        self.assertEqual(got, {"data": {"from": "popup", "opener": True}, "origin": "https://panel.kivro.io"})
        self.assertEqual(self.server.wait_for_report("popup-call")["data"],
                         {"error": "command tts_available is not allowed for this page"})
        # window.close() from the popup removes it; the panel stays.
        self.assertEqual(wait_for(lambda: len(self.display.windows(pid=self.program.pid)), 1, timeout=15), 1)
        self.assertTrue(self.program.running())


    def test_a_child_reaches_no_command_through_its_opener(self):
        # A same-origin child, a frame in it (from the server, and a blank one
        # the child made), and a child that arrived from an
        # outside site each call through the opener's own shell API.
        attempt = """<script>
function attempt(name, target) {
  var call;
  try { call = target.__WEBSHELL__.core.invoke('tts_available', {}); }
  catch (e) { return report(name, {thrown: e.name}); }
  call.then(function (v) { report(name, {ok: v}); }, function (e) { report(name, {error: String(e)}); });
}
</script>"""
        child = urllib.parse.urljoin(PANEL, "/app/child")
        self.server.add_page(child, page("<iframe src='/app/child-frame'></iframe>", attempt + """<script>
attempt('child', window.opener);
var blank = document.createElement('iframe');
blank.srcdoc = "<script src='/__harness.js'></" + "script><script>(" + attempt + ")('blank', top.opener)</" + "script>";
document.documentElement.appendChild(blank);
opener.postMessage('child here', '*');
</script>"""))
        self.server.add_page(urllib.parse.urljoin(PANEL, "/app/child-frame"),
                             page("", attempt + "<script>attempt('frame', top.opener);</script>"))
        self.server.add_page("https://other.example.test/hop", page("", """<script>
location.href = 'https://panel.kivro.io/app/arrived';</script>"""))
        self.server.add_page(urllib.parse.urljoin(PANEL, "/app/arrived"),
                             page("", attempt + "<script>attempt('arrived', window.opener);</script>"))
        window = self.start(page("<a class=hit style='left:0' id=open href='#'>open</a>"
                                 "<a class=hit style='left:500px' id=hop href='#'>hop</a>", attempt + """<script>
addEventListener('message', function (e) { report('message', e.data); attempt('own', window); });
addEventListener('load', function () {
  document.getElementById('open').addEventListener('click', function (e) {
    e.preventDefault(); window.open('/app/child', 'child');
  });
  document.getElementById('hop').addEventListener('click', function (e) {
    e.preventDefault(); window.open('https://other.example.test/hop', 'hop');
  });
  report('ready', null);
});
</script>"""))
        self.server.wait_for_report("ready")
        self.display.click(window, 200, 150)
        self.assertEqual(self.server.wait_for_report("message")["data"], "child here")
        for name in ("child", "frame", "blank"):
            with self.subTest(caller=name):
                self.assertEqual(self.server.wait_for_report(name)["data"], {"thrown": "SecurityError"})
        self.display.click(window, 700, 150)
        self.assertEqual(self.server.wait_for_report("arrived")["data"], {"thrown": "SecurityError"})
        self.display.screenshot(self.session.artifact("navigation-child-opener.png"))
        # The panel's own calls still go through, with its children open.
        self.assertIn("ok", self.server.wait_for_report("own")["data"])


class OutsideLinkTest(NavigationCase):
    def test_clicks_on_outside_links_go_to_the_browser_and_the_panel_stays(self):
        self.server.add_page(urllib.parse.urljoin(OUTSIDE, "/help/page"), page("outside"))
        window = self.start(page(
            "<a class=hit style='left:0' target=_blank href='%s'>blank</a>"
            "<a class=hit style='left:500px' href='%s'>plain</a>" % (OUTSIDE, OUTSIDE + "-plain"),
            "<script>addEventListener('load', function () { report('panel', location.href); });</script>"))
        self.server.wait_for_report("panel")
        self.display.click(window, 200, 150)
        self.assertEqual(wait_for(self.opened, [OUTSIDE]), [OUTSIDE])
        self.display.click(window, 700, 150)
        self.assertEqual(wait_for(self.opened, [OUTSIDE, OUTSIDE + "-plain"]), [OUTSIDE, OUTSIDE + "-plain"])
        time.sleep(0.5)
        self.assertEqual(self.server.requests_to(host="other.example.test"), [])
        self.assertEqual(len(self.server.reports("panel")), 1)
        self.assertEqual(len(self.display.windows(pid=self.program.pid)), 1)

    def test_a_mail_link_reaches_the_mail_program_with_only_its_address_subject_and_body(self):
        link = "mailto:a@b.c?attach=/etc/passwd&subject=Export&cc=x@y.z&body=x%0Ay"
        window = self.start(page("<a class=hit style='left:0' href='%s'>mail</a>" % link,
                                 "<script>addEventListener('load', function () { report('panel', null); });"
                                 "</script>"))
        self.server.wait_for_report("panel")
        self.display.click(window, 200, 150)
        self.assertEqual(wait_for(self.opened, ["mailto:a@b.c?subject=Export&body=x%0Ay"]),
                         ["mailto:a@b.c?subject=Export&body=x%0Ay"])

    def test_script_navigation_and_redirects_to_other_origins_proceed(self):
        # A sign-in round trip: script navigation out, a redirect back.
        back = urllib.parse.urljoin(PANEL, "/app/back")
        self.server.add_page("https://other.example.test/signin", "", status=302, headers={"Location": back})
        self.server.add_page(back, page("", "<script>report('back', location.href)</script>"))
        self.start(page("", "<script>addEventListener('load', function () {"
                            " location.href = 'https://other.example.test/signin'; });</script>"))
        self.assertEqual(self.server.wait_for_report("back")["data"], back)
        self.assertEqual(self.opened(), [])


# A click handler that clicks a thousand links of its own making, half of
# them with a target, all to outside addresses.
LINK_FLOOD = """<script>
addEventListener('load', function () {
  document.getElementById('flood').addEventListener('click', function (e) {
    e.preventDefault();
    for (var i = 0; i < 1000; i++) {
      var link = document.createElement('a');
      link.href = 'https://other.example.test/flood/' + i;
      if (i %% 2 === 0) link.target = '_blank';
      document.body.appendChild(link);
      link.click();
    }
    report('flooded', location.href);
  });
  report('%s', location.href);
});
</script>"""


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class FloodTest(NavigationCase):
    """One act of the user allows one outside opener start and one child
    window, however many a page's scripts ask for."""

    def test_a_thousand_links_clicked_from_one_click_start_the_opener_once(self):
        outside = "https://other.example.test/help/flood"
        self.server.add_page(outside, page("<a class=hit style='left:0' id=flood href='#'>flood</a>",
                                           LINK_FLOOD % "outside"))
        panel = page("<a class=hit style='left:0' id=flood href='#'>flood</a>", LINK_FLOOD % "panel")
        child = urllib.parse.urljoin(PANEL, "/app/flood-child")
        self.server.add_page(child, page("<a class=hit style='left:0' id=flood href='#'>flood</a>",
                                         LINK_FLOOD % "child"))
        for where in ("panel", "outside", "child"):
            with self.subTest(where=where):
                if where == "panel":
                    window = self.start(panel)
                elif where == "outside":
                    # An outside page loaded in the main window by a script.
                    self.program.kill()
                    window = self.start(page("", "<script>location.href = '%s';</script>" % outside))
                else:
                    # A child window the panel opened on a click.
                    self.program.kill()
                    panels = len(self.server.reports("panel"))
                    main = self.start(page("<a class=hit style='left:0' id=open href='#'>open</a>",
                                           "<script>addEventListener('load', function () {"
                                           " document.getElementById('open').addEventListener('click',"
                                           " function (e) { e.preventDefault(); window.open('%s', 'child'); });"
                                           " report('panel', null); });</script>" % child))
                    self.server.wait_for_report("panel", count=panels + 1)
                    time.sleep(0.5)
                    self.display.click(main, 200, 150)
                    self.server.wait_for_report(where)
                    window = wait_until(lambda: set(self.display.windows(pid=self.program.pid)) - {main})
                    self.assertTrue(window, "no child window")
                    window = window.pop()
                    time.sleep(0.5)
                self.server.wait_for_report(where)
                count = len(self.server.reports("flooded"))
                self.display.click(window, 200, 150)
                self.server.wait_for_report("flooded", count=count + 1)
                time.sleep(3)
                self.assertEqual(len(self.opened()), 1, self.opened()[:5])
                self.assertEqual(self.program.stderr.count("an outside address was not opened"), 1)
                self.assertEqual(len(self.display.windows(pid=self.program.pid)), 2 if where == "child" else 1)
                # The next click is a new act: one start again.
                self.display.click(window, 200, 150)
                self.assertEqual(wait_for(lambda: len(self.opened()), 2), 2)
                time.sleep(1)
                self.assertEqual(len(self.opened()), 2)
                os.remove(self.opened_log)

    def test_a_thousand_window_opens_from_one_click_make_one_child_window(self):
        self.server.add_page(urllib.parse.urljoin(PANEL, "/app/child"), page("<p>child</p>"))
        window = self.start(page("<a class=hit style='left:0' id=open href='#'>open</a>", """<script>
addEventListener('load', function () {
  document.getElementById('open').addEventListener('click', function (e) {
    e.preventDefault();
    var made = 0;
    for (var i = 0; i < 1000; i++) if (window.open('/app/child?n=' + i, 'child' + i)) made++;
    report('opened', made);
  });
  report('ready', null);
});
</script>"""))
        self.server.wait_for_report("ready")
        time.sleep(1)
        before = rss_kib(self.program.pid)
        self.display.click(window, 200, 150)
        self.assertEqual(self.server.wait_for_report("opened")["data"], 1)
        time.sleep(3)
        self.assertEqual(len(self.display.windows(pid=self.program.pid)), 2)
        self.assertEqual(self.program.stderr.count("a new window was refused"), 1)
        grown = rss_kib(self.program.pid) - before
        self.assertLess(grown, 200 * 1024, "the UI process grew by %d KiB" % grown)
        self.assertTrue(self.program.running())


class BackForwardTest(NavigationCase):
    def test_alt_left_and_the_back_button_go_back(self):
        second = urllib.parse.urljoin(PANEL, "/app/second")
        self.server.add_page(second, page("", "<script>addEventListener('load', function () {"
                                              " report('second', null); });</script>"))
        window = self.start(page("<a class=hit style='left:0' href='/app/second'>next</a>",
                                 "<script>addEventListener('pageshow', function () {"
                                 " report('panel', null); });</script>"))
        self.server.wait_for_report("panel")
        for keys in (("alt+Left",), None):
            with self.subTest(back="keys" if keys else "mouse button 8"):
                count = len(self.server.reports("panel"))
                self.display.click(window, 200, 150)
                self.server.wait_for_report("second", count=count)
                time.sleep(0.3)
                if keys:
                    self.display.key(window, *keys)
                else:
                    self.display.click(window, 600, 600, button=8)
                self.server.wait_for_report("panel", count=count + 1)


if __name__ == "__main__":
    unittest.main()
