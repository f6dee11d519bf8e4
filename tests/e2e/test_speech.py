"""Speech in the real shell: panel messages go through the desktop bridge
script in the shell's window and come out as runs of the speech client.

The speech client "spd-say" and its probe "which" are recording stand-ins
first on the shell's PATH (the real "which" still answers), so every run's
exact argument vector can be compared with the message table of
tests/bridge/cases.json. Real speech is in test_speech_real.py."""
import collections
import http.server
import json
import os
import queue
import socket
import ssl
import subprocess
import threading
import time
import unittest
import urllib.parse

from harness import app, display, server, session
import speech_world

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "..", "bridge", "cases.json")
MAKER = os.environ.get("KIVRO_E2E_MAKER_DOMAIN", "kivro.io")
PAGE_ORIGIN = "https://panel." + MAKER
PANEL = PAGE_ORIGIN + "/app/videoedit?standalone=1"
FRAME_PATH = "/__speech_frame"
NEXT_PATH = "/__speech_next"
# Hosts the session's servers do not listen on; this module serves them
# itself, with a certificate of the session's CA for the two addresses.
OWN_SERVED = {"::1": ("::1", socket.AF_INET6), "127.0.0.2": ("127.0.0.2", socket.AF_INET)}


def load_cases():
    with open(CASES, encoding="utf-8") as f:
        text = f.read().replace("@KIVRO_MAKER_DOMAIN@", MAKER)
    return json.loads(text)["cases"]


def normalize(origin):
    """The origin of the frame that stands for a message's origin, or None
    when no frame can have it. An https panel may not frame http pages, so
    http origins are framed over https with the same host and port: the
    script judges by host name only, and the scheme is covered by the
    table's run in Node."""
    if origin == "null":
        return "null"
    try:
        split = urllib.parse.urlsplit(origin)
        port = split.port
    except ValueError:
        return None
    if split.scheme not in ("http", "https") or not split.hostname:
        return None
    host = split.hostname.lower()
    if ":" in host:
        host = "[%s]" % host
    return "https://%s%s" % (host, "" if port in (None, 443) else ":%d" % port)


def runs_in_window(case):
    """Whether the window can run the case as the table states it: a shell
    that can speak, the panel's own origin, and real message sources."""
    return (case["shell"] == "true" and case["page_origin"] == PAGE_ORIGIN
            and "spd_say" in case["expect"]
            and all(m["source"] in ("window", "frame") for m in case["messages"]))


def case_hosts():
    hosts = set()
    for case in load_cases():
        for message in case["messages"]:
            origin = normalize(message["origin"])
            if origin and origin != "null":
                host = urllib.parse.urlsplit(origin).hostname
                if host not in ("localhost", "::1") and not host[0].isdigit():
                    hosts.add(host)
    return sorted(hosts)


E2E_HOSTS = case_hosts()

# An inner frame that posts to the top window what the top page hands it,
# counts the pongs it gets from the top window, and answers echo and count
# requests. window.name is its id.
FRAME_SCRIPT = """
var pongs = 0;
addEventListener('message', function (e) {
  if (e.source !== parent) return;
  var d = e.data;
  if (d && d.type === 'kivro.tts.pong') { pongs++; return; }
  if (!d || !d.__speechTest) return;
  if (d.cmd === 'post') parent.postMessage(d.data, '*');
  else parent.postMessage({__speechTest: 1, id: d.id, pongs: pongs}, '*');
});
parent.postMessage({__speechTest: 1, id: 'ready-' + window.name, origin: self.origin,
  globals: Object.getOwnPropertyNames(window).filter(function (k) { return /KIVRO/.test(k); })}, '*');
"""
FRAME_HTML = "<!doctype html><meta charset=utf-8><script>%s</script>" % FRAME_SCRIPT

# The top document of one case. Messages are posted in groups; after each
# group the page waits until every source's earlier messages were handled
# (an echo through the same source) and then for two round trips through
# the shell's speech commands, which run and answer in order: after them the
# shell has answered the probe and run every command the answers led to.
# (tts_available looks for the client only the first time, so these add no
# runs after it.)
CASE_SCRIPT = """
var plan = %(plan)s;
var waiting = {}, frames = {}, windowPongs = 0, next = 0;
addEventListener('message', function (e) {
  var d = e.data;
  if (e.source === window && d && d.type === 'kivro.tts.pong') windowPongs++;
  if (!d || typeof d !== 'object' || !d.__speechTest) return;
  var done = waiting[d.id];
  if (done) { delete waiting[d.id]; done(d); }
});
function expect(id) { return new Promise(function (resolve) { waiting[id] = resolve; }); }
function ask(via, cmd) {
  var id = 'q' + (next++), answer = expect(id);
  if (via === 'window') window.postMessage({__speechTest: 1, id: id}, '*');
  else frames[via].postMessage({__speechTest: 1, id: id, cmd: cmd}, '*');
  return answer;
}
function roundTrip() { return window.__WEBSHELL__.core.invoke('tts_available', {}); }
async function settle(sources) {
  for (var s of sources) await ask(s, 'echo');
  await roundTrip();
  await roundTrip();
}
async function run() {
  var ready = plan.frames.map(function (f) { return expect('ready-' + f.id); });
  plan.frames.forEach(function (f) {
    var element = document.createElement('iframe');
    element.name = f.id;
    if (f.src) element.src = f.src;
    else { element.sandbox = 'allow-scripts'; element.srcdoc = plan.frameHtml; }
    document.body.appendChild(element);
    frames[f.id] = element.contentWindow;
  });
  var frameInfo = await Promise.race([Promise.all(ready), new Promise(function (resolve) {
    setTimeout(resolve, 15000, null); })]);
  if (!frameInfo) {
    plan.groups = [];
    frames = {};
    frameInfo = [{globals: [], origin: 'frames not ready: ' + plan.frames.filter(function (f) {
      return waiting['ready-' + f.id]; }).map(function (f) { return f.origin; }).join(' ')}];
  }
  for (var group of plan.groups) {
    var used = {};
    for (var m of group) {
      if (m.via === 'window') window.postMessage(m.data, '*');
      else frames[m.via].postMessage({__speechTest: 1, cmd: 'post', data: m.data}, '*');
      used[m.via] = true;
    }
    await settle(Object.keys(used));
  }
  await settle(['window'].concat(Object.keys(frames)));
  var pongs = {window: windowPongs - plan.ownPongs};
  for (var id in frames) pongs[id] = (await ask(id, 'count')).pongs;
  await report('case-' + plan.index, {
    pongs: pongs, frames: frameInfo,
    globals: Object.getOwnPropertyNames(window).filter(function (k) { return /KIVRO/.test(k); }).sort(),
    values: [window.__KIVRO_DESKTOP_BRIDGE_INSTALLED__, window.__KIVRO_DESKTOP__]});
  var following = await (await fetch('%(next)s')).text();
  if (following) location.href = following;
}
run().catch(function (e) { report('case-' + plan.index, {error: String(e)}); });
"""


def as_script_value(value):
    """JSON that can stand inside a script element."""
    return json.dumps(value).replace("</", "<\\/")


def page(script):
    return ("<!doctype html><meta charset=utf-8><body><script src='/__harness.js'></script>"
            "<script>%s</script></body>" % script)


def address_certificate(world):
    """A server certificate from the session's CA for the addresses of
    OWN_SERVED."""
    directory = world.path("own-served")
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "ext"), "w") as ext:
        ext.write("basicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n"
                  "subjectAltName=%s\n" % ",".join("IP:" + a for a, _ in OWN_SERVED.values()))
    run = lambda *argv: subprocess.run(("openssl",) + argv, cwd=directory, check=True,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", "key.pem", "-out", "csr.pem", "-subj", "/CN=loopback addresses")
    run("x509", "-req", "-in", "csr.pem", "-CA", world.ca.cert, "-CAkey", world.ca.key, "-CAcreateserial",
        "-days", "2", "-extfile", "ext", "-out", "cert.pem")
    return os.path.join(directory, "cert.pem"), os.path.join(directory, "key.pem")


class OwnServer:
    """Serves the frame page over HTTPS on an address the session's servers
    do not listen on (the IPv6 loopback, a second IPv4 loopback)."""

    def __init__(self, address, family, port, chain):
        class Server(http.server.ThreadingHTTPServer):
            address_family = family
            daemon_threads = True

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = FRAME_HTML.encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", server.HTML)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = Server((address, port), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*chain)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def expected_runs(case, probed):
    """What the client and its probe must be run with for the case's calls,
    and whether the process has looked for the client after them: one
    "which spd-say" for the first speech call of the process (the client,
    once found, is not looked for again), a cancel run per speak and stop,
    and the table's speaking runs."""
    speaking = iter(case["expect"]["spd_say"])
    runs = []
    for call in case["expect"]["calls"]:
        if not probed:
            runs.append(("which", ["spd-say"]))
            probed = True
        if call["name"] == "tts_speak":
            runs += [("spd-say", ["-C"]), ("spd-say", next(speaking))]
        elif call["name"] == "tts_stop":
            runs += [("spd-say", ["-C"])]
    return runs, probed


def as_counter(runs):
    # Speaking runs are not waited for: they record themselves a moment later, possibly after
    # the next call's probe: compare what ran, not the interleaving.
    return collections.Counter(json.dumps([prog, args], ensure_ascii=False) for prog, args in runs)


class SpeechCase(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        self.workdir = self.session.world.dir

    def start(self, body, path):
        self.server.add_page(PANEL, body)
        self.program = self.launch(self.binary, path=path)
        return self.program

    def serve_next(self, host=PAGE_ORIGIN):
        """A route the page fetches to learn where to go next; it answers
        when the test puts the next address (or "" to stay) in the queue."""
        following = queue.Queue()
        self.server.add_handler(host + NEXT_PATH, lambda request: server.Response(
            following.get(timeout=300), "text/plain"))
        return following

    def invoke_page(self, calls, key):
        """A page that makes the calls in order through the shell API and
        reports each answer as {"ok": value} or {"error": text}."""
        return page("""
(async function () {
  var out = [];
  for (var c of %s) {
    try { out.push({ok: await window.__WEBSHELL__.core.invoke(c[0], c[1])}); }
    catch (e) { out.push({error: String(e)}); }
  }
  report(%r, out);
})();""" % (json.dumps(calls), key))


class MessageTableTest(SpeechCase):
    def test_panel_messages_reach_the_client_as_the_table_says(self):
        cases = [c for c in load_cases() if runs_in_window(c)]
        self.assertTrue(cases, "no case of %s runs in the window" % CASES)
        # The probe of the first document is the shell's only "which"; this
        # case needs it to be slow.
        cases.sort(key=lambda c: not c["name"].startswith("messages while the first probe waits"))
        stand_ins = speech_world.StandIns(self.workdir)
        stand_ins.make_first_probe_wait(1.5)
        plans = []
        for index, case in enumerate(cases):
            plan, expected_pongs = self.plan(index, case)
            plans.append((case, plan, expected_pongs))
        self.serve_frames([frame for _, plan, _ in plans for frame in plan["frames"] if frame.get("src")])
        following = self.serve_next()
        for index, (case, plan, _) in enumerate(plans[1:], 1):
            self.server.add_page(PAGE_ORIGIN + "/speech-case/%d" % index,
                                 page(CASE_SCRIPT % {"plan": as_script_value(plan), "next": NEXT_PATH}))
        first = plans[0][1]
        self.start(page(CASE_SCRIPT % {"plan": as_script_value(first), "next": NEXT_PATH}), stand_ins.path)

        seen, asked = 0, False
        for index, (case, plan, expected_pongs) in enumerate(plans):
            got = self.server.wait_for_report("case-%d" % index, timeout=90)["data"]
            expected, asked = expected_runs(case, asked)
            runs = stand_ins.wait_for_runs(seen + len(expected), timeout=10)[seen:]
            seen += len(runs)
            following.put(PAGE_ORIGIN + "/speech-case/%d" % (index + 1) if index + 1 < len(plans) else "")
            with self.subTest(case=case["name"]):
                self.assertNotIn("error", got, got)
                self.assertEqual(len(got["frames"]), len(plan["frames"]), got["frames"])
                self.assertEqual(as_counter((r["prog"], r["args"]) for r in runs), as_counter(expected))
                self.assertEqual(collections.Counter({k: v for k, v in got["pongs"].items() if v}),
                                 expected_pongs)
                # The script runs in the top document only, and adds its two
                # globals there.
                self.assertEqual(got["globals"], ["__KIVRO_DESKTOP_BRIDGE_INSTALLED__", "__KIVRO_DESKTOP__"])
                self.assertEqual(got["values"], [True, True])
                for frame in got["frames"]:
                    self.assertEqual(frame["globals"], [], frame["origin"])

    def serve_frames(self, frames):
        """Serves the frame page at every frame's address."""
        own_servers, chain = {}, None
        for frame in frames:
            split = urllib.parse.urlsplit(frame["src"])
            port = split.port or server.DEFAULT_PORTS[split.scheme]
            if split.hostname not in OWN_SERVED:
                self.server.listen(port, tls=split.scheme == "https")
                self.server.add_page(frame["src"], FRAME_HTML)
            elif (split.hostname, port) not in own_servers:
                address, family = OWN_SERVED[split.hostname]
                chain = chain or address_certificate(self.session.world)
                own_servers[(split.hostname, port)] = OwnServer(address, family, port, chain)
                self.addCleanup(own_servers[(split.hostname, port)].close)

    @staticmethod
    def plan(index, case):
        """The page's plan for a case: its frames (one per foreign origin,
        a sandboxed one for "null"), its messages in groups that begin at
        each message that waits for the answers, and the pongs to expect
        per window. Messages from origins no frame can have are left out
        (pings only; they are untrusted or unreachable either way)."""
        frames, groups, own_pongs = {}, [], 0
        for message in case["messages"]:
            origin = normalize(message["origin"])
            if origin is None:
                assert message["data"]["type"] == "kivro.tts.ping", message
                continue
            if message["source"] == "window" and origin == PAGE_ORIGIN:
                via = "window"
                data = message["data"]
                if isinstance(data, dict) and data.get("type") == "kivro.tts.pong":
                    own_pongs += 1
            else:
                if origin not in frames:
                    frame = {"id": "f%d" % len(frames), "origin": origin}
                    if origin != "null":
                        frame["src"] = origin + FRAME_PATH
                    frames[origin] = frame
                via = frames[origin]["id"]
            if message.get("after_answer") or not groups:
                groups.append([])
            groups[-1].append({"via": via, "data": message["data"]})
        expected = collections.Counter()
        for pong in case["expect"]["pongs"]:
            target = normalize(pong["target_origin"])
            if target == PAGE_ORIGIN and target not in frames:
                expected["window"] += 1
            elif target in frames:
                expected[frames[target]["id"]] += 1
        plan = {"index": index, "frames": list(frames.values()), "groups": groups,
                "ownPongs": own_pongs, "frameHtml": FRAME_HTML}
        return plan, expected


class DirectCallTest(SpeechCase):
    def test_command_arguments_become_these_runs(self):
        # Straight through the shell API, past the script's own rules: what
        # the command surface and the speech commands make of the values.
        astral = "\U0001F600" * 401
        table = [
            ({"text": "no lang"}, ["-r", "0", "-w", "--", "no lang"]),
            ({"text": "null lang", "lang": None}, ["-r", "0", "-w", "--", "null lang"]),
            ({"text": "null rate", "rate": None, "lang": "en_US"}, ["-r", "0", "-l", "en", "-w", "--", "null rate"]),
            ({"text": "rate 3", "rate": 3}, ["-r", "100", "-w", "--", "rate 3"]),
            ({"text": "rate 0", "rate": 0}, ["-r", "-90", "-w", "--", "rate 0"]),
            ({"text": "rate -2", "rate": -2}, ["-r", "-90", "-w", "--", "rate -2"]),
            ({"text": "rate 1.005", "rate": 1.005}, ["-r", "0", "-w", "--", "rate 1.005"]),
            ({"text": "rate 1.015", "rate": 1.015}, ["-r", "1", "-w", "--", "rate 1.015"]),
            ({"text": "  blanks kept  ", "lang": "-x"}, ["-r", "0", "-l", "", "-w", "--", "  blanks kept  "]),
            ({"text": astral}, ["-r", "0", "-w", "--", astral[:400]]),
        ]
        calls = [["tts_speak", args] for args, _ in table] + [["tts_speak", {"text": " \n\u3000\t "}]]
        stand_ins = speech_world.StandIns(self.workdir)
        self.start(self.invoke_page(calls, "direct"), stand_ins.path)
        answers = self.server.wait_for_report("direct", timeout=60)["data"]
        self.assertEqual(answers, [{"ok": None}] * len(calls))
        # The client is looked for once; a blank text runs nothing.
        expected = [("which", ["spd-say"])]
        for _, argv in table:
            expected += [("spd-say", ["-C"]), ("spd-say", argv)]
        runs = stand_ins.wait_for_runs(len(expected))
        self.assertEqual(as_counter((r["prog"], r["args"]) for r in runs), as_counter(expected))


class NoBackendTest(SpeechCase):
    PROBE = """
// Every speech message that is not one of the page's own three: the shell's
// whole answer to them, which must be silence.
var sent = ['kivro.tts.ping', 'kivro.tts.speak', 'kivro.tts.stop'];
var replies = [];
addEventListener('message', function (e) {
  var type = e.data && e.data.type;
  if (typeof type === 'string' && type.indexOf('kivro.tts.') === 0 && sent.indexOf(type) < 0) replies.push(type);
});
function roundTrip() { return window.__WEBSHELL__.core.invoke('app.version', {}); }
async function call(name, args) {
  try { return {ok: await window.__WEBSHELL__.core.invoke(name, args)}; } catch (e) { return {error: String(e)}; }
}
(async function () {
  window.postMessage({type: 'kivro.tts.ping'}, '*');
  window.postMessage({type: 'kivro.tts.speak', text: 'hello'}, '*');
  window.postMessage({type: 'kivro.tts.stop'}, '*');
  await new Promise(function (resolve) { setTimeout(resolve, 300); });
  await roundTrip(); await roundTrip();
  await new Promise(function (resolve) { setTimeout(resolve, 300); });
  var first = [await call('tts_available', {}), await call('tts_speak', {text: 'hello'}),
               await call('tts_speak', {text: ''}), await call('tts_stop', {})];
  await report('first', {replies: replies, answers: first});
  await fetch('%s');
  report('later', [await call('tts_available', {}), await call('tts_speak', {text: 'hello'})]);
})();
""" % NEXT_PATH

    def test_without_which_or_without_the_client(self):
        for hidden in ("which", "spd-say"):
            with self.subTest(hidden=hidden):
                self.server.reset()
                folder = speech_world.path_without(self.workdir, {hidden})
                following = self.serve_next()
                program = self.start(page(self.PROBE), folder)
                got = self.server.wait_for_report("first", timeout=60)["data"]
                # Not available, in the panel's terms: no pong (nor any other
                # speech message), false from tts_available.
                self.assertEqual(got, {"replies": [], "answers": [
                    {"ok": False}, {"error": "no tts backend"}, {"error": "no tts backend"}, {"ok": None}]})
                # The client appears: the cached answer stays, speaking works
                # as soon as "which" can find it.
                if hidden == "spd-say":
                    speech_world.write_program(folder, "spd-say", speech_world.RECORDER)
                following.put("")
                later = self.server.wait_for_report("later", timeout=60)["data"]
                if hidden == "spd-say":
                    self.assertEqual(later, [{"ok": False}, {"ok": None}])
                    runs = speech_world.wait_for_runs(os.path.join(folder, "runs.log"), 2)
                    self.assertEqual([(r["prog"], r["args"]) for r in runs],
                                     [("spd-say", ["-C"]), ("spd-say", ["-r", "0", "-w", "--", "hello"])])
                else:
                    self.assertEqual(later, [{"ok": False}, {"error": "no tts backend"}])
                program.kill()


class GlobalsTest(SpeechCase):
    def test_the_script_adds_its_two_globals_and_no_others(self):
        # The same page in the bare engine shows what the window itself has.
        floor = app.floor_binary()
        if not floor:
            self.skipTest("KIVRO_FLOOR_BINARY is not set")
        self.server.add_page(PANEL, page("report('globals', Object.getOwnPropertyNames(window).sort());"))
        names = {}
        for name, binary, args in (("shell", self.binary, []), ("floor", floor, [PANEL])):
            program = self.launch(binary, args, path=speech_world.StandIns(self.workdir).path)
            self.server.wait_for_report("globals", timeout=60, count=len(names) + 1)
            names[name] = set(self.server.reports("globals")[-1]["data"])
            program.kill()
        # The shell API object comes from the webview shell's own page script;
        # the storage interface is an engine feature the shell turns on.
        self.assertEqual(sorted(names["shell"] - names["floor"]),
                         ["StorageManager", "__KIVRO_DESKTOP_BRIDGE_INSTALLED__", "__KIVRO_DESKTOP__", "__WEBSHELL__"])
        # The engine's recorder is off where the system's GStreamer cannot
        # record (docs/media.md): its interfaces are missing there.
        recorder = {"MediaRecorder", "MediaRecorderErrorEvent", "BlobEvent"}
        self.assertEqual(names["floor"] - names["shell"] - recorder, set())


class ChildrenTest(SpeechCase):
    def test_no_defunct_children_after_a_thousand_speak_calls(self):
        stand_ins = speech_world.StandIns(self.workdir, spd_say="#!/bin/sh\nexit 0\n", which=None)
        self.addCleanup(speech_world.reap_orphans, "spd-say")
        program = self.start(page("""
(async function () {
  var failed = [];
  for (var batch = 0; batch < 50; batch++) {
    var pending = [];
    for (var i = 0; i < 20; i++)
      pending.push(window.__WEBSHELL__.core.invoke('tts_speak', {text: 'call ' + (batch * 20 + i)})
                   .then(function () {}, function (e) { failed.push(String(e)); }));
    await Promise.all(pending);
  }
  report('calls', {failed: failed});
})();"""), stand_ins.path)
        got = self.server.wait_for_report("calls", timeout=500)["data"]
        self.assertEqual(got, {"failed": []})
        self.assertTrue(program.running())
        self.assertEqual(speech_world.zombie_children(program.pid), [])
        time.sleep(1.0)
        self.assertEqual(speech_world.zombie_children(program.pid), [])



def client_runs(marker):
    """The process groups (one per run the shell started) of every live
    process of the session that is a speech client stand-in or carries
    `marker` on its command line, wherever it was reparented. A process that
    has ended and waits for the session's first process to reap it (killed
    between the stand-in's fork and exec) is gone from this count; the
    shell's own zombies are counted elsewhere."""
    groups = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                comm, fields = f.read().split(" (", 1)[1].rsplit(")", 1)
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
        except (OSError, IndexError, ValueError):
            continue
        state, _, group = fields.split()[:3]
        if state != "Z" and (comm == "spd-say" or marker.encode() in argv):
            groups.add(int(group))
    return sorted(groups)


def thread_count(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return 0


class Sampler:
    """Samples the shell's threads and the session's client runs every few
    milliseconds until stopped."""

    def __init__(self, pid, marker):
        self.pid, self.marker = pid, marker
        self.samples = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            try:
                self.samples.append((thread_count(self.pid), len(client_runs(self.marker))))
            except OSError:
                pass
            time.sleep(0.02)

    def stop(self):
        self._stop.set()
        self._thread.join()


class MisbehavingClientTest(SpeechCase):
    """Stand-in speech clients that misbehave in the ways a real one can
    (the real client cannot be made to hang or flood on purpose): the window
    keeps answering, one speaking client at most runs, nothing piles up, and
    their output goes nowhere near the shell's own."""

    # What the stand-in does on "-C" and when speaking; "94.x" marks its
    # processes. Clients that hang on the cancel take the whole limit per
    # call, so they get fewer calls.
    CLIENTS = [
        ("outlives the cancel", '[ "$1" = -C ] && exit 0\nsleep 94.25\n', "94.25", 1000),
        ("ignores the end request too", '[ "$1" = -C ] && exit 0\ntrap "" TERM\nsleep 94.5\n', "94.5", 200),
        ("floods its output", '[ "$1" = -C ] && exec head -c 30000000 /dev/zero\nexec yes 94.75\n', "94.75", 1000),
        ("hangs on the cancel as well", "sleep 94.875\n", "94.875", 6),
    ]
    WARM = 5

    def test_the_window_answers_and_nothing_piles_up(self):
        for what, script, marker, calls in self.CLIENTS:
            with self.subTest(client=what):
                self.server.reset()
                self.run_client(script, marker, calls)

    def test_the_window_answers_cheap_calls_at_once_while_the_client_and_its_probe_hang(self):
        # A "which" that hangs on its first run and a client that hangs on
        # everything: speech calls wait in their turn off the loop, each for
        # the bound of its run, while the page's other calls answer at once.
        stand_ins = speech_world.StandIns(self.workdir, spd_say="#!/bin/sh\nsleep 94.625\n")
        stand_ins.make_first_probe_wait(30)
        self.addCleanup(speech_world.reap_orphans, "spd-say")
        program = self.start(page("""
(async function () {
  var speech = [];
  for (var i = 0; i < 4; i++) speech.push(window.__WEBSHELL__.core.invoke('tts_speak', {text: 'call ' + i}));
  speech.push(window.__WEBSHELL__.core.invoke('tts_stop', {}));
  var cheap = [];
  for (var k = 0; k < 40; k++) {
    var start = performance.now();
    await window.__WEBSHELL__.core.invoke('app.version', {});
    cheap.push(performance.now() - start);
    await new Promise(function (resolve) { setTimeout(resolve, 50); });
  }
  var answers = await Promise.allSettled(speech);
  report('hung', {cheap: cheap, speech: answers.map(function (a) { return a.status === 'fulfilled' ? 'ok' : String(a.reason); })});
})();"""), stand_ins.path)
        got = self.server.wait_for_report("hung", timeout=60)["data"]
        # The probe was cut off at its bound and found nothing; each later
        # call looked again and found the hanging client.
        self.assertEqual(got["speech"][0], "no tts backend")
        self.assertEqual(got["speech"][1:], ["ok"] * 4)
        self.assertLess(max(got["cheap"]), 50, got["cheap"])
        self.assertTrue(program.running())
        self.display.close(program.window())
        self.assertEqual(program.wait(timeout=10), 0)

    def run_client(self, script, marker, calls):
        stand_ins = speech_world.StandIns(self.workdir, spd_say="#!/bin/sh\n" + script, which=None)
        self.addCleanup(speech_world.reap_orphans, "spd-say")
        program = self.start(page("""
(async function () {
  var failed = [], longest = 0;
  async function timed(name, args) {
    var start = performance.now();
    try { await window.__WEBSHELL__.core.invoke(name, args); }
    catch (e) { failed.push(String(e)); }
    longest = Math.max(longest, performance.now() - start);
  }
  for (var i = 0; i < %d; i++) {
    if (i === %d) await report('warm', {});
    await timed('tts_speak', {text: 'call ' + i});
  }
  await timed('tts_stop', {});
  report('calls', {failed: failed, longest: longest});
})();""" % (calls, self.WARM)), stand_ins.path)
        self.server.wait_for_report("warm", timeout=60)
        warm_threads = thread_count(program.pid)
        sampler = Sampler(program.pid, marker)
        try:
            got = self.server.wait_for_report("calls", timeout=300)["data"]
        finally:
            sampler.stop()
        self.assertEqual(got["failed"], [])
        # Each call waits at most for the cancel's limit and a short grace.
        self.assertLess(got["longest"], 2500)
        # The speaking run, the next call's cancel run beside it, and the
        # run being ended on its way out, at most; after the stop, none.
        self.assertLessEqual(max(clients for _, clients in sampler.samples), 3)
        self.assertEqual(display.wait_for(lambda: client_runs(marker), [], timeout=5), [])
        # No thread per call: what the shell had after the first calls, give
        # or take the engine's own pool threads.
        self.assertLessEqual(max(threads for threads, _ in sampler.samples), warm_threads + 4)
        self.assertEqual(speech_world.zombie_children(program.pid), [])
        self.assertLess(os.path.getsize(program.stdout_path) + os.path.getsize(program.stderr_path), 64 * 1024)
        # The window still closes when asked, and the shell ends.
        self.display.close(program.window())
        self.assertEqual(program.wait(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
