"""The command transport in the real shell: every call settles once from
every kind of frame the engine runs scripts in, a function kept from an
earlier document cannot borrow the origin of what its frame shows now,
calls have a size limit that keeps the UI process's memory in bounds, and
the shell does not start without its web extension."""
import json
import os
import shutil
import signal
import threading
import time
import unittest

from harness import app, server, session

PANEL = "https://panel.kivro.io/app/videoedit?standalone=1"
VERSION = app.shell_version()
E2E_HOSTS = ["panel.kivro.io", "evilkivro.io"]
MIB = 1 << 20
TOO_LARGE = "command call too large"


def script_string(value):
    """value as JSON that can stand inside an inline script."""
    return json.dumps(value).replace("</", "<\\/")


def proc_status(pid):
    """VmRSS and VmHWM of a process, in bytes."""
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) * 1024
    return values


class TransportCase(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")

    def start(self, page):
        self.server.add_page(PANEL, page)
        self.program = self.launch(self.binary)
        return self.program

    def report(self, key, timeout=90):
        return self.server.wait_for_report(key, timeout=timeout)["data"]


class EveryFrameSettlesTest(TransportCase):
    def test_calls_from_every_kind_of_frame_settle_once(self):
        # Each frame calls twice and counts how often each promise settles;
        # a frame whose document was written by its parent is the case that
        # once never answered.
        def calls(key, up="parent"):
            return ("<script>var settled = 0, got = [];"
                    "function call() { return __WEBSHELL__.core.invoke('app.version', {}).then("
                    "function (v) { settled++; got.push(v); }, function (e) { settled++; got.push('ERR:' + e); }); }"
                    "Promise.all([call(), call()]).then(function () { setTimeout(function () {"
                    "%s.postMessage({key: %s, origin: self.origin, settled: settled, got: got}, '*'); }, 300); });"
                    "</script>" % (up, json.dumps(key)))
        writes_child = ("<body><script>var g = document.createElement('iframe'); document.body.appendChild(g);"
                        "g.contentDocument.write(%s); g.contentDocument.close();</script>"
                        % script_string(calls("written-nested", "parent.parent")))
        frames = {"written": calls("written"), "written-nested": writes_child, "srcdoc": calls("srcdoc"),
                  "about-blank": calls("about-blank")}
        page = """<!doctype html><script src='/__harness.js'></script><body><script>
var frames = %s, results = {};
addEventListener('message', function (e) {
  if (!e.data || !e.data.key) return;
  results[e.data.key] = {origin: e.data.origin, settled: e.data.settled, got: e.data.got};
  if (Object.keys(results).length === 4) report('frames', results);
});
function add(f) { document.body.appendChild(f); return f; }
var written = add(document.createElement('iframe')).contentDocument;
written.open(); written.write(frames['written']); written.close();
var nested = add(document.createElement('iframe')).contentDocument;
nested.write(frames['written-nested']); nested.close();
var srcdoc = document.createElement('iframe'); srcdoc.srcdoc = frames['srcdoc']; add(srcdoc);
// The parent puts the frame's script into the frame's initial blank document.
var blank = add(document.createElement('iframe')).contentDocument;
var s = blank.createElement('script');
s.textContent = frames['about-blank'].replace(/^<script>|<\/script>$/g, '');
blank.documentElement.appendChild(s);
</script>""" % script_string(frames)
        self.start(page)
        got = self.report("frames")
        once = {"origin": "https://panel.kivro.io", "settled": 2, "got": [VERSION, VERSION]}
        self.assertEqual(got, {key: once for key in frames})

    def test_an_entry_kept_from_an_earlier_document_calls_as_an_opaque_origin(self):
        # A look-alike page keeps its own frame's invoke, sends that frame to
        # the panel, and calls the kept function: the frame now shows the
        # panel, but the call is still not the panel's.
        self.server.add_page("https://evilkivro.io/child", "<!doctype html><p>child")
        self.server.add_page("https://panel.kivro.io/frame", "<!doctype html><p>panel frame")
        self.server.add_page("https://evilkivro.io/top", """<!doctype html><script src='/__harness.js'></script>
<iframe src='/child'></iframe><script>
var f = document.querySelector('iframe');
f.onload = function () {
  var kept = f.contentWindow.__WEBSHELL__.core.invoke;
  f.onload = function () {
    kept('app.version', {}).then(function (v) { report('kept', {ok: v}); },
                                        function (e) { report('kept', {error: String(e)}); });
  };
  f.src = 'https://panel.kivro.io/frame';
};
</script>""")
        self.start("<!doctype html><script>location.href = 'https://evilkivro.io/top';</script>")
        self.assertEqual(self.report("kept"), {"error": "command app.version is not allowed for this page"})


class CallSizeTest(TransportCase):
    def test_call_size_limit_and_the_memory_one_call_takes(self):
        # The page makes each call only when the test says so, so that the UI
        # process's peak can be reset just before it.
        go = threading.Event()

        def answer_go(request):
            go.wait(120)
            go.clear()
            return server.Response("go", content_type="text/plain")
        self.server.add_handler("https://panel.kivro.io/__go", answer_go)
        self.start("""<!doctype html><script src='/__harness.js'></script><script>
var sizes = [40 * 1048576, 200 * 1000 * 1000], results = [];
function next(i) {
  if (i === sizes.length) return;
  report('ready', i).then(function () { return fetch('/__go'); }).then(function () {
    var pad = 'x'.repeat(sizes[i]);
    return __WEBSHELL__.core.invoke('app.version', {pad: pad}).then(function (v) { return {ok: v}; },
                                                                     function (e) { return {error: e}; });
  }).then(function (r) { report('answer', r).then(function () { next(i + 1); }); });
}
next(0);
</script>""")
        pid = self.program.pid
        outcomes = []
        for i, expected in enumerate([{"ok": VERSION}, {"error": TOO_LARGE}]):
            self.server.wait_for_report("ready", timeout=60, count=i + 1)
            time.sleep(0.5)
            before = proc_status(pid)["VmRSS"]
            with open("/proc/%d/clear_refs" % pid, "w") as refs:
                refs.write("5")  # the peak starts again from the current size
            go.set()
            got = self.server.wait_for_report("answer", timeout=120, count=i + 1)
            got = got[-1]["data"] if isinstance(got, list) else got["data"]
            self.assertEqual(got, expected)
            time.sleep(1.0)
            status = proc_status(pid)
            outcomes.append((before, status["VmHWM"], status["VmRSS"]))

        (before, peak, after), (big_before, big_peak, big_after) = outcomes
        outcomes = "(before, peak, after) in MiB: %s" % [[round(v / MIB, 1) for v in o] for o in outcomes]
        # Below the limit: the peak within three times the argument, and back
        # to within 32 MiB afterwards.
        self.assertLess(peak - before, 3 * 40 * MIB, outcomes)
        self.assertLess(after - before, 32 * MIB, outcomes)
        # Above it: refused before it costs the UI process anything.
        self.assertLess(big_peak - big_before, 32 * MIB, outcomes)
        self.assertLess(big_after - big_before, 32 * MIB, outcomes)
        self.assertTrue(self.program.running())


class MissingExtensionTest(TransportCase):
    def copy_of_shell(self, extension_bytes=None):
        """The shell program alone in a folder laid out as installed; with
        `extension_bytes`, a file of those bytes where its extension goes."""
        root = os.path.join(self.session.world.dir, "install-%d" % len(os.listdir(self.session.world.dir)))
        os.makedirs(os.path.join(root, "bin"))
        program = os.path.join(root, "bin", "kivro_videoedit")
        shutil.copy2(self.binary, program)
        if extension_bytes is not None:
            folder = os.path.join(root, "lib", "kivro-videoedit", "web-extensions")
            os.makedirs(folder)
            with open(os.path.join(folder, "webshell-extension.so"), "wb") as out:
                out.write(extension_bytes)
        return program

    def test_the_shell_stops_with_a_message_when_its_extension_is_missing_or_broken(self):
        self.server.add_page(PANEL, "<!doctype html><p>panel")
        cases = [
            ("missing", None, "the web extension is missing: %s/lib/kivro-videoedit/web-extensions/webshell-extension.so"),
            ("broken", b"not a shared object\n", "cannot run: the web extension in %s/lib/kivro-videoedit/web-extensions did not load"),
        ]
        for name, contents, message in cases:
            with self.subTest(case=name):
                binary = self.copy_of_shell(contents)
                program = self.launch(binary)
                status = program.wait(timeout=60)
                self.assertEqual(status, -signal.SIGABRT, program.stderr)
                self.assertIn(message % os.path.dirname(os.path.dirname(binary)), program.stderr)


if __name__ == "__main__":
    unittest.main()
