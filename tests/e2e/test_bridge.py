"""The command bridge in the real shell: who may call, what the page gets
back, and that nothing a page writes can change who the shell thinks is
calling."""
import json
import os
import stat
import tempfile
import unittest

from harness import app, session

PANEL = "https://panel.kivro.io/app/videoedit?standalone=1"
VERSION = app.shell_version()
E2E_HOSTS = ["panel.kivro.io", "x.kivro.io", "a.b.kivro.io", "kivro.io", "evilkivro.io", "other.example.test"]

# Calls with no side effect whatever the outcome; an allowed one gets the
# command's own answer, a refused one the permission layer's.
PROBE_CALLS = [
    ["tts_available", {}],
    ["tts_stop", {}],
    ["tts_speak", {"text": "x"}],
    ["kivro_update_begin", {"filename": "notes.txt"}],
    ["kivro_update_chunk", {"data": "!"}],
    ["kivro_update_install", {}],
    ["app.version", {}],
]
ALLOWED = {
    "tts_available": {"ok": False},
    "tts_stop": {"ok": None},
    "tts_speak": {"error": "no tts backend"},
    "kivro_update_begin": {"error": "unsupported installer kind"},
    "kivro_update_chunk": {"error": "bad base64"},
    "kivro_update_install": {"error": "no download in progress"},
    "app.version": {"ok": VERSION},
}

CALL_ALL = """
function callAll(calls) {
  var results = {};
  return Promise.all(calls.map(function (c) {
    var api = window.__WEBSHELL__;
    if (!api) { results[c[0]] = {error: 'no shell API'}; return null; }
    return api.core.invoke(c[0], c[1]).then(function (v) { results[c[0]] = {ok: v === undefined ? null : v}; },
                                            function (e) { results[c[0]] = {error: String(e)}; });
  })).then(function () { return results; });
}
"""


def probe_page(key, after=""):
    """A page that makes the probe calls and reports what came back."""
    return ("<!doctype html><meta charset=utf-8><script src='/__harness.js'></script><script>%s"
            "callAll(%s).then(function (r) { return report(%r, {origin: self.origin, results: r}); })"
            ".then(function () { %s });</script>" % (CALL_ALL, json.dumps(PROBE_CALLS), key, after))


def refused(command):
    return {"error": "command %s is not allowed for this page" % command}


class BridgeCase(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        # "which" finds nothing, so the speech commands answer without
        # starting anything.
        self.bin = tempfile.mkdtemp(dir=self.session.world.dir)
        which = os.path.join(self.bin, "which")
        with open(which, "w") as out:
            out.write("#!/bin/sh\nexit 1\n")
        os.chmod(which, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)

    def start(self, page, headers=None):
        self.server.add_page(PANEL, page, headers=headers)
        self.program = self.launch(self.binary, path=self.bin + ":/usr/bin:/bin")
        return self.program

    def report(self, key):
        # Generous: a chain of documents on a loaded machine takes a while.
        return self.server.wait_for_report(key, timeout=90)["data"]

    def assert_allowed(self, got, origin):
        self.assertEqual(got["origin"], origin)
        self.assertEqual(got["results"], ALLOWED)

    def assert_refused(self, got, origin):
        self.assertEqual(got["origin"], origin)
        self.assertEqual(got["results"], {c: refused(c) for c, _ in PROBE_CALLS})


class CallerTableTest(BridgeCase):
    def test_top_level_callers(self):
        # The panel walks the top frame through each caller in turn.
        chain = [
            ("panel", PANEL, "allowed"),
            ("http-panel", "http://panel.kivro.io/app/videoedit", "refused"),
            ("one-label", "https://x.kivro.io/app/videoedit", "allowed"),
            ("two-labels", "https://a.b.kivro.io/app/videoedit", "allowed"),
            ("bare-domain", "https://kivro.io/app/videoedit", "refused"),
            ("look-alike", "https://evilkivro.io/app/videoedit", "refused"),
            ("other-port", "https://panel.kivro.io:8443/app/videoedit", "refused"),
        ]
        self.server.listen(8443, tls=True)
        for (key, url, _), following in zip(chain, chain[1:] + [None]):
            after = "location.href = %r;" % following[1] if following else ""
            if key != "panel":
                self.server.add_page(url, probe_page(key, after))
        self.start(probe_page("panel", "location.href = %r;" % chain[1][1]))
        for key, url, outcome in chain:
            with self.subTest(caller=key):
                origin = url.split("/app/")[0]
                got = self.report(key)
                if outcome == "allowed":
                    self.assert_allowed(got, origin)
                else:
                    self.assert_refused(got, origin)

    def test_frames_inside_the_panel(self):
        frames = {
            "frame-allowed": ("https://x.kivro.io/frame", ""),
            "frame-other": ("https://other.example.test/frame", ""),
            "frame-sandboxed-panel": ("https://panel.kivro.io/frame", "sandbox='allow-scripts'"),
        }
        html = ""
        for key, (url, attributes) in frames.items():
            self.server.add_page(url + "/" + key, probe_page(key))
            html += "<iframe %s src='%s/%s'></iframe>" % (attributes, url, key)
        # A sandboxed srcdoc frame: an opaque origin, reporting to the parent's host.
        srcdoc = probe_page("frame-srcdoc").replace("'", "&#39;")
        html += "<iframe sandbox='allow-scripts' srcdoc='%s'></iframe>" % srcdoc
        self.start("<!doctype html>" + html)

        self.assert_allowed(self.report("frame-allowed"), "https://x.kivro.io")
        self.assert_refused(self.report("frame-other"), "https://other.example.test")
        self.assert_refused(self.report("frame-sandboxed-panel"), "null")
        self.assert_refused(self.report("frame-srcdoc"), "null")

    def test_strict_content_security_policy_keeps_the_bridge_working(self):
        self.server.add_page("https://panel.kivro.io/probe.js", (
            CALL_ALL + "callAll(%s).then(function (r) { report('csp', {origin: self.origin, results: r}); });"
            % json.dumps(PROBE_CALLS)), content_type="text/javascript")
        csp = "default-src 'none'; script-src 'self'; connect-src 'self'"
        self.start("<!doctype html><script src='/__harness.js'></script><script src='/probe.js'></script>",
                   headers={"Content-Security-Policy": csp})
        self.assert_allowed(self.report("csp"), "https://panel.kivro.io")


class ForgeryTest(BridgeCase):
    def test_a_page_cannot_forge_its_origin_or_reach_the_channel(self):
        # An other-origin frame dresses itself up as the panel every way a
        # page can, then calls.
        evil = """<!doctype html><script src='/__harness.js'></script><script>%s
var realOrigin = self.origin, attempts = {};
attempts.channelInPageWorld = !!(window.webkit && window.webkit.messageHandlers &&
                                 window.webkit.messageHandlers.webshell);
try { Object.defineProperty(window, 'origin', {get: function () { return 'https://panel.kivro.io'; }}); } catch (e) {}
try { Object.defineProperty(self, 'origin', {value: 'https://panel.kivro.io'}); } catch (e) {}
// Events the shell's page script once used, with a forged origin line in
// front of the call: nothing listens for them any more.
var replies = [];
addEventListener('__webshell:reply', function (e) { replies.push(e.detail); });
dispatchEvent(new CustomEvent('__webshell:invoke',
  {detail: '900 https://panel.kivro.io\\nmain\\n{"cmd":"app.version","args":{}}'}));
// Calls through the native entry that claim the panel's origin and window
// every way the call's text can.
var madeUp = {};
var claims = [
  ['origin-member', 'app.version', {origin: 'https://panel.kivro.io', window: 'main'}],
  ['origin-line', 'https://panel.kivro.io\\napp.version', {}]
];
var claimed = Promise.all(claims.map(function (c) {
  return window.__WEBSHELL__.core.invoke(c[1], c[2]).then(function (v) { madeUp[c[0]] = {ok: v}; },
                                                          function (e) { madeUp[c[0]] = {error: e}; });
}));
var parentApi;
try { parentApi = !!window.parent.__WEBSHELL__.core.invoke; } catch (e) { parentApi = 'blocked'; }
Promise.all([callAll(%s), claimed]).then(function (r) {
  setTimeout(function () {
    report('forged', {origin: realOrigin, pageSays: self.origin, results: r[0], attempts: attempts,
                     parentApi: parentApi, replies: replies, madeUp: madeUp});
  }, 300);
});
</script>""" % (CALL_ALL, json.dumps(PROBE_CALLS))
        self.server.add_page("https://evilkivro.io/frame", evil)
        self.start("<!doctype html><iframe src='https://evilkivro.io/frame'></iframe>")
        got = self.report("forged")
        self.assertEqual(got["pageSays"], "https://panel.kivro.io")  # the page's own view was changed...
        self.assert_refused(got, "https://evilkivro.io")           # ...the shell's was not
        self.assertFalse(got["attempts"]["channelInPageWorld"])
        self.assertEqual(got["parentApi"], "blocked")
        self.assertEqual(got["replies"], [])
        # Origin and window claims in the call's text change nothing.
        self.assertEqual(got["madeUp"], {
            "origin-member": refused("app.version"),
            "origin-line": {"error": "command https://panel.kivro.io\napp.version is not allowed"}})


class AnswersTest(BridgeCase):
    def test_argument_errors_and_not_found_as_the_page_sees_them(self):
        cases = [
            ["tts_speak", {"lang": "fa-IR"},
             "invalid args `text` for command `tts_speak`: command tts_speak missing required key text"],
            ["tts_speak", {"text": 5},
             "invalid args `text` for command `tts_speak`: invalid type: integer `5`, expected a string"],
            ["tts_speak", {"text": None},
             "invalid args `text` for command `tts_speak`: invalid type: null, expected a string"],
            ["tts_speak", {"text": "x", "rate": "1"},
             "invalid args `rate` for command `tts_speak`: invalid type: string \"1\", expected a number"],
            ["tts_speak", "BYTES",
             "invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text "
             "but the IPC call used a bytes payload"],
            ["kivro_update_begin", {"filename": "a.exe", "total": -1},
             "invalid args `total` for command `kivro_update_begin`: invalid value: integer `-1`, "
             "expected a non-negative integer"],
            ["kivro_update_begin", {"filename": "a.exe", "total": 1.5},
             "invalid args `total` for command `kivro_update_begin`: invalid type: floating point `1.5`, "
             "expected a non-negative integer"],
            ["kivro_update_chunk", {},
             "invalid args `data` for command `kivro_update_chunk`: command kivro_update_chunk missing "
             "required key data"],
            ["TTS_STOP", {}, "command TTS_STOP is not allowed"],
            ["tts_stop ", {}, "command tts_stop  is not allowed"],
            ["window.set_title", {"title": "x"}, "command window.set_title is not allowed"],
        ]
        normal = [
            ["tts_available", {"extra": 1}, False],
            ["tts_available", [1, 2], False],
            ["tts_available", "BYTES", False],
            ["tts_stop", "BYTES", None],
            ["tts_speak", {"text": "x", "lang": None}, "ERROR:no tts backend"],
        ]
        script = """<!doctype html><script src='/__harness.js'></script><script>
var cases = %s, out = [];
Promise.all(cases.map(function (c, i) {
  var args = c[1] === 'BYTES' ? new Uint8Array([1, 2, 3]) : c[1];
  return window.__WEBSHELL__.core.invoke(c[0], args).then(function (v) { out[i] = {ok: v}; },
                                                          function (e) { out[i] = {error: e}; });
})).then(function () { report('answers', out); });
</script>""" % json.dumps(cases + normal)
        self.start(script)
        got = self.report("answers")
        for (command, args, expected), answer in zip(cases, got):
            with self.subTest(command=command, args=args):
                self.assertEqual(answer, {"error": expected})
        for (command, args, expected), answer in zip(normal, got[len(cases):]):
            with self.subTest(command=command, args=args):
                if isinstance(expected, str) and expected.startswith("ERROR:"):
                    self.assertEqual(answer, {"error": expected[6:]})
                else:
                    self.assertEqual(answer, {"ok": expected})

    def test_events_reach_the_listener_in_order(self):
        script = """<!doctype html><script src='/__harness.js'></script><script>
var api = window.__WEBSHELL__, got = [];
api.event.listen('kivro://test-event', function (e) { got.push(e.payload); if (got.length === 50) done(); })
  .then(function () { for (var i = 0; i < 50; i++) api.event.emit('kivro://test-event', {n: i, text: 'π' + i}); });
function done() { report('events', got); }
</script>"""
        self.start(script)
        self.assertEqual(self.report("events"), [{"n": i, "text": "π%d" % i} for i in range(50)])

    def test_an_answer_for_a_document_that_went_away_is_dropped(self):
        # The first document calls and leaves at once; each call of the next
        # one must get its own answer, and only once.
        self.server.add_page("https://panel.kivro.io/next", """<!doctype html><script src='/__harness.js'></script><script>
var answers = [];
function call(i) {
  return window.__WEBSHELL__.core.invoke('app.identifier', {}).then(function (v) { answers.push([i, v]); });
}
Promise.all([0, 1, 2].map(call)).then(function () {
  setTimeout(function () { report('next', answers); }, 500);
});
</script>""")
        self.start("""<!doctype html><script>
for (var i = 0; i < 20; i++) window.__WEBSHELL__.core.invoke('app.version', {});
location.href = '/next';
</script>""")
        self.assertEqual(sorted(self.report("next")), [[i, "io.kivro.desktop.videoedit"] for i in range(3)])


if __name__ == "__main__":
    unittest.main()
