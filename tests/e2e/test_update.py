"""The self-update in the real shell: a panel page streams installers that were
signed at test time with the build's test publisher keys, and the shell
checks them, starts them and ends itself.

The installers are real files: the recording installer (which appends its
start time and arguments to $KIVRO_TEST_INSTALLER_LOG) as a signed AppImage,
a debsigs-signed .deb and an Authenticode-signed .exe. "xdg-open" is a
recording stand-in on the shell's PATH, because the real one would hand the
package to a desktop that does not exist here.
"""
import hashlib
import json
import math
import os
import queue
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
import time
import unittest

from harness import app, server, session

PANEL = "https://panel.kivro.io/app/videoedit?standalone=1"
VERSION = app.shell_version()
FILES = "https://panel.kivro.io/files/"
E2E_HOSTS = ["panel.kivro.io"]
FIXTURE_SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures")
SIGNATURE_FAILED = "installer signature failed verification: "

# The panel: listens for progress, then runs the steps the test hands it, one
# at a time, and reports each step's outcome. stream() sends a file from the
# server in base64 chunks and keeps every progress event and every reply in
# `log`, in the order they arrived.
PAGE = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script><script>
var api = window.__WEBSHELL__, log = [];
function invoke(command, args) { return api.core.invoke(command, args || {}); }
function b64(bytes) {
  var text = '';
  for (var i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}
async function fetchBytes(url) { return new Uint8Array(await (await fetch(url)).arrayBuffer()); }
async function stream(bytes, size, limit) {
  if (typeof bytes === 'string') bytes = await fetchBytes(bytes);
  var end = limit === undefined ? bytes.length : limit;
  for (var at = 0; at < end; at += size) {
    var reply = await invoke('kivro_update_chunk', {data: b64(bytes.subarray(at, Math.min(at + size, end)))});
    log.push({reply: reply});
  }
  return log;
}
async function steps() {
  await report('ready', null);
  for (;;) {
    var step = null;
    try { step = await (await fetch('/__step', {cache: 'no-store'})).json(); } catch (e) {}
    if (!step) continue;
    var outcome;
    try {
      var value = await (new Function('return (async function () {' + step.code + '})()'))();
      outcome = {ok: value === undefined ? null : value};
    } catch (e) {
      outcome = {error: String(e)};
    }
    await report('step-' + step.id, outcome);
  }
}
api.event.listen('kivro://update-progress', function (e) { log.push({event: JSON.stringify(e.payload)}); })
  .then(steps);
</script>"""


def percent(received, total):
    """received of total as the shell rounds it: halves away from zero, at most 100."""
    return min(100, math.floor(received / total * 100 + 0.5))


def progress(received, total, pct):
    return json.dumps({"received": received, "total": total, "percent": pct}, separators=(",", ":"))


def log_lines(path):
    """Lines of a recording log as lists of tab-separated fields ([] if none)."""
    if not os.path.exists(path):
        return []
    with open(path) as log:
        return [line.rstrip("\n").split("\t") for line in log]


class Fixtures:
    """Installers signed here and now with the keys beside the build's
    publisher setting (tests/fixtures/make-test-publisher.sh)."""

    def __init__(self, publisher, directory):
        self.dir = directory
        os.makedirs(directory)
        keys = os.path.join(publisher, "openpgp-keys")
        appimage = os.path.join(FIXTURE_SCRIPTS, "make-test-appimage.sh")
        for name, signer in (("signed", "a"), ("rotated", "b"), ("unsigned", "none"), ("other-publisher", "other")):
            self._run(appimage, keys, self.path(name + ".AppImage"), signer)
        shutil.copy(self.path("signed.AppImage"), self.path("tampered.AppImage"))
        with open(self.path("tampered.AppImage"), "r+b") as tampered:
            tampered.seek(-1, os.SEEK_END)
            last = tampered.read(1)[0]
            tampered.seek(-1, os.SEEK_END)
            tampered.write(bytes([last ^ 1]))
        self._run(os.path.join(FIXTURE_SCRIPTS, "make-test-deb.sh"), keys, self.path("signed.deb"), "a")
        self.exe = None
        pki = os.path.join(publisher, "pki")
        if os.path.isdir(pki):
            windows = os.path.join(directory, "windows")
            self._run(os.path.join(FIXTURE_SCRIPTS, "make-authenticode-fixtures.sh"), pki, windows)
            self.exe = self.path("signed.exe")
            shutil.copy(os.path.join(windows, "signed64.exe"), self.exe)

    def path(self, name):
        return os.path.join(self.dir, name)

    @staticmethod
    def _run(*argv):
        result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            raise RuntimeError("fixture %s failed:\n%s" % (" ".join(argv), result.stdout.decode(errors="replace")))


_fixtures = None


def fixtures():
    global _fixtures
    publisher = os.environ.get("KIVRO_TEST_PUBLISHER")
    if not publisher or not os.path.isdir(os.path.join(publisher, "openpgp-keys")):
        raise unittest.SkipTest("this build has no test publisher: configure with "
                                "-DKIVRO_PUBLISHER_DIR=OUT/publisher after tests/fixtures/make-test-publisher.sh OUT "
                                "(scripts/test.sh does)")
    if _fixtures is None:
        _fixtures = Fixtures(publisher, session.current().world.path("update-fixtures"))
    return _fixtures


class Panel:
    """Hands steps (async JavaScript function bodies) to the page and waits
    for what each one returned or threw."""

    def __init__(self, test_server):
        self.server = test_server
        self.steps = queue.Queue()
        self.count = 0
        self.program = None
        test_server.add_handler("https://panel.kivro.io/__step", self._next)

    def _next(self, request):
        try:
            step = self.steps.get(timeout=5)
        except queue.Empty:
            step = None
        return server.Response(json.dumps(step), "application/json", {"Cache-Control": "no-store"})

    def send(self, code):
        self.count += 1
        self.steps.put({"id": self.count, "code": code})
        return "step-%d" % self.count

    def run(self, code, timeout=120):
        """{"ok": value} or {"error": text}; fails at once if the shell ends first."""
        key = self.send(code)
        deadline = time.monotonic() + timeout
        while True:
            try:
                return self.server.wait_for_report(key, timeout=0.5)["data"]
            except TimeoutError:
                if self.program is not None and not self.program.running():
                    # The page may have reported just before the shell ended.
                    if self.server.reports(key):
                        return self.server.reports(key)[0]["data"]
                    raise AssertionError("the shell ended with status %s during a step; stderr:\n%s"
                                         % (self.program.process.returncode, self.program.stderr[-2000:]))
                if time.monotonic() > deadline:
                    raise

    def call(self, command, args=None):
        return self.run("return await invoke(%s, %s);" % (json.dumps(command), json.dumps(args or {})))


class UpdateCase(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        self.files = {}  # name -> path, served under FILES
        self.work = tempfile.mkdtemp(prefix="update-", dir=self.session.world.dir)
        self.installer_log = os.path.join(self.work, "installer.log")
        self.xdg_open_log = os.path.join(self.work, "xdg-open.log")
        self.bin = os.path.join(self.work, "bin")
        os.mkdir(self.bin)
        app.write_script(os.path.join(self.bin, "xdg-open"),
                     "#!/bin/sh\n{ printf '%s' \"$#\"; for a in \"$@\"; do printf '\\t%s' \"$a\"; done; "
                     "printf '\\n'; } >>\"$KIVRO_TEST_XDG_OPEN_LOG\"\n")

    def start(self, env=None):
        """The shell on the panel; returns the page's step runner. `env` adds
        to (or, with None, takes from) the shell's environment."""
        for name, full in self.files.items():
            with open(full, "rb") as data:
                self.server.add_page(FILES + name, data.read(), content_type="application/octet-stream")
        self.server.add_page(PANEL, PAGE)
        self.panel = Panel(self.server)
        env = dict({"KIVRO_TEST_INSTALLER_LOG": self.installer_log, "KIVRO_TEST_XDG_OPEN_LOG": self.xdg_open_log},
                   **(env or {}))
        self.program = self.launch(self.binary, path=self.bin + ":/usr/bin:/bin", env=env)
        self.panel.program = self.program
        self.server.wait_for_report("ready", timeout=60)
        # The harness gives every program a runtime directory of its own.
        runtime = self.program.env.get("XDG_RUNTIME_DIR")
        self.update_dir = os.path.join(runtime, "kivro-update") if runtime else None
        return self.panel

    def stream(self, name, size=4096, total=True, as_name=None, limit=None):
        """begin (with the file's size as total unless total=False) and all
        chunks; returns the begin reply."""
        length = os.path.getsize(self.files[name])
        args = {"filename": as_name or name}
        if total:
            args["total"] = length if total is True else total
        begun = self.panel.call("kivro_update_begin", args)
        self.assertIn("ok", begun)
        streamed = self.panel.run("log.length = 0; return await stream(%s, %d%s);"
                                  % (json.dumps(FILES + name), size, "" if limit is None else ", %d" % limit))
        self.assertIn("ok", streamed)
        return begun["ok"], streamed["ok"]

    def assert_handed_off(self, begun, installed, original):
        """The installer sits read-only in a fresh directory of its own in the
        update directory, with exactly the original's bytes; nothing is left
        under the name the session wrote."""
        self.assertEqual(os.path.basename(installed), os.path.basename(begun))
        place = os.path.dirname(installed)
        self.assertEqual(os.path.dirname(place), self.update_dir)
        self.assertTrue(os.path.basename(place).startswith("installer-"), installed)
        self.assertEqual(stat.S_IMODE(os.stat(place).st_mode), 0o700)
        self.assertEqual(stat.S_IMODE(os.stat(installed).st_mode) & 0o222, 0, "read-only")
        self.assertEqual(sha256_of(installed), sha256_of(original))
        self.assertFalse(os.path.lexists(begun))

    def assert_still_running(self):
        self.assertEqual(self.panel.call("app.version"), {"ok": VERSION})
        self.assertTrue(self.program.running())

    def exit_watch(self):
        """Records the wall-clock time at which the shell ends."""
        ended = {}

        def watch():
            ended["status"] = self.program.process.wait()
            ended["wall"] = time.time()

        thread = threading.Thread(target=watch, daemon=True)
        thread.start()
        return thread, ended


class HandOffTest(UpdateCase):
    def setUp(self):
        super().setUp()
        self.fixtures = fixtures()
        self.files.update((name, self.fixtures.path(name)) for name in os.listdir(self.fixtures.dir)
                          if os.path.isfile(self.fixtures.path(name)))

    def test_signed_appimage_streams_starts_and_the_shell_exits(self):
        panel = self.start()
        size = os.path.getsize(self.fixtures.path("signed.AppImage"))
        path, log = self.stream("signed.AppImage", as_name="C:\\Downloads\\Kivro Setup-2.0.AppImage")
        self.assertEqual(path, os.path.join(self.update_dir, "KivroSetup-2.0.AppImage"))

        # One event per chunk, with the exact payload, before that chunk's reply.
        expected = []
        for received in list(range(4096, size, 4096)) + [size]:
            expected += [{"event": progress(received, size, percent(received, size))},
                         {"reply": received}]
        self.assertEqual(log, expected)
        with open(path, "rb") as written, open(self.fixtures.path("signed.AppImage"), "rb") as original:
            self.assertEqual(written.read(), original.read())

        thread, ended = self.exit_watch()
        installed = panel.run("var path = await invoke('kivro_update_install');"
                              "return {path: path, wall: performance.timeOrigin + performance.now()};")
        self.assert_handed_off(path, installed["ok"]["path"], self.fixtures.path("signed.AppImage"))
        thread.join(timeout=30)
        self.assertEqual(ended.get("status"), 0, self.program.stderr)

        runs = log_lines(self.installer_log)
        self.assertEqual([run[1:] for run in runs], [["0"]], "started once, with no arguments")
        started = int(runs[0][0]) / 1000
        # The exit comes about 900 ms after the start; the bounds leave room
        # for a loaded machine.
        since_start, since_reply = ended["wall"] - started, ended["wall"] - installed["ok"]["wall"] / 1000
        timing = "exit %.3f s after the installer started, %.3f s after the reply" % (since_start, since_reply)
        self.assertGreaterEqual(since_start, 0.8, timing)
        self.assertLessEqual(since_reply, 5.0, timing)

    def test_deb_goes_to_xdg_open_with_its_full_path(self):
        panel = self.start()
        path, _ = self.stream("signed.deb", as_name="kivro_2.0_amd64.deb")
        thread, ended = self.exit_watch()
        installed = panel.call("kivro_update_install")
        self.assertIn("ok", installed)
        self.assert_handed_off(path, installed["ok"], self.fixtures.path("signed.deb"))
        thread.join(timeout=30)
        self.assertEqual(ended.get("status"), 0)
        self.assertEqual(log_lines(self.xdg_open_log), [["1", installed["ok"]]])
        self.assertEqual(log_lines(self.installer_log), [])
        # The handed-off installer stays for the opener; nothing else does.
        self.assertEqual(os.listdir(self.update_dir), [os.path.basename(os.path.dirname(installed["ok"]))])

    def test_the_opener_reads_the_verified_bytes_whatever_the_page_sends_after_install(self):
        # The opener takes its time, as a package installer does, then hashes
        # the file it was given.
        app.write_script(os.path.join(self.bin, "xdg-open"),
                     "#!/bin/sh\nsleep 1.5\nsha256sum \"$1\" >>\"$KIVRO_TEST_XDG_OPEN_LOG\"\n")
        panel = self.start()
        self.stream("signed.deb", as_name="kivro_2.0_amd64.deb")
        thread, ended = self.exit_watch()
        got = panel.run("var out = [];"
                        "async function attempt(command, args) {"
                        "  try { out.push({ok: await invoke(command, args)}); } catch (e) { out.push({error: e}); } }"
                        "await attempt('kivro_update_install', {});"
                        # The unsigned package under the same name, at once.
                        "var bytes = await fetchBytes(%s);"
                        "await attempt('kivro_update_begin', {filename: 'kivro_2.0_amd64.deb', total: bytes.length});"
                        "await attempt('kivro_update_chunk', {data: b64(bytes)});"
                        "await attempt('kivro_update_install', {});"
                        "return out;" % json.dumps(FILES + "unsigned.AppImage"))
        refused = {"error": "update already installed"}
        self.assertEqual(got["ok"][1:], [refused] * 3)
        installed = got["ok"][0]["ok"]
        thread.join(timeout=30)
        self.assertEqual(ended.get("status"), 0)
        deadline = time.monotonic() + 10
        while not log_lines(self.xdg_open_log) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(log_lines(self.xdg_open_log),
                         [["%s  %s" % (sha256_of(self.fixtures.path("signed.deb")), installed)]],
                         "one opener run, on the verified bytes")

    def test_a_second_install_starts_nothing(self):
        panel = self.start()
        self.stream("signed.AppImage")
        thread, ended = self.exit_watch()
        got = panel.run("var out = [];"
                        "for (var i = 0; i < 2; i++) {"
                        "  try { out.push({ok: await invoke('kivro_update_install')}); } catch (e) { out.push({error: e}); } }"
                        "return out;")
        self.assertIn("ok", got["ok"][0])
        self.assertEqual(got["ok"][1], {"error": "update already installed"})
        thread.join(timeout=30)
        self.assertEqual(ended.get("status"), 0)
        self.assertEqual([run[1:] for run in log_lines(self.installer_log)], [["0"]], "started once")

    def test_signed_exe_that_linux_cannot_run_leaves_the_shell_running(self):
        if not self.fixtures.exe:
            self.skipTest("the test publisher has no Authenticode part")
        panel = self.start()
        self.stream("signed.exe", as_name="KivroSetup.EXE")
        self.assertEqual(panel.call("kivro_update_install"), {"error": "Exec format error"})
        time.sleep(1.5)  # past the exit delay: no timer was started
        self.assert_still_running()

    def test_installers_without_the_publisher_signature_are_refused(self):
        panel = self.start()
        for name in ("unsigned.AppImage", "tampered.AppImage", "other-publisher.AppImage"):
            with self.subTest(installer=name):
                self.stream(name)
                got = panel.call("kivro_update_install")
                self.assertTrue(got.get("error", "").startswith(SIGNATURE_FAILED), got)
        # A key listed beside the main one (rotation) is accepted; this run ends the shell.
        thread, ended = self.exit_watch()
        path, _ = self.stream("rotated.AppImage")
        installed = panel.call("kivro_update_install")
        self.assertIn("ok", installed)
        self.assert_handed_off(path, installed["ok"], self.fixtures.path("rotated.AppImage"))
        thread.join(timeout=30)
        self.assertEqual(ended.get("status"), 0)
        self.assertEqual([run[1:] for run in log_lines(self.installer_log)], [["0"]],
                         "only the rotated-key installer ran")


    def test_a_download_cut_short_by_a_full_disk_installs_once_the_chunk_is_sent_again(self):
        original = self.fixtures.path("signed.AppImage")
        size = os.path.getsize(original)
        pages = lambda n: (n + 4095) // 4096 * 4096
        tiny = mount_tiny_tmpfs(self, pages(size) + 65536)
        # Another file takes all but about half of the installer's room.
        filler = os.path.join(tiny, "filler")
        with open(filler, "wb") as out:
            out.write(b"f" * (65536 + pages(size) - pages(size // 2)))
        panel = self.start(env={"XDG_RUNTIME_DIR": tiny})
        self.assertIn("ok", panel.call("kivro_update_begin", {"filename": "Kivro.AppImage", "total": size}))
        path = os.path.join(self.update_dir, "Kivro.AppImage")
        send = ("window.bytes = window.bytes || await fetchBytes(%s); window.at = window.at || 0;"
                "for (; window.at < bytes.length; window.at += 4096) {"
                "  try { await invoke('kivro_update_chunk', {data: b64(bytes.subarray(at, at + 4096))}); }"
                "  catch (e) { return {at: window.at, error: e}; } }"
                "return {at: Math.min(window.at, bytes.length)};" % json.dumps(FILES + "signed.AppImage"))
        stopped = panel.run(send)["ok"]
        self.assertEqual(stopped.get("error"), "No space left on device", stopped)
        self.assertGreater(stopped["at"], 0)
        self.assertEqual(os.path.getsize(path), stopped["at"], "cut back to the chunks that were answered")
        os.unlink(filler)
        self.assertEqual(panel.run(send), {"ok": {"at": size}})
        thread, ended = self.exit_watch()
        installed = panel.call("kivro_update_install")
        self.assertIn("ok", installed)
        self.assert_handed_off(path, installed["ok"], original)
        thread.join(timeout=30)
        self.assertEqual(ended.get("status"), 0)
        self.assertEqual([run[1:] for run in log_lines(self.installer_log)], [["0"]])


class LargeInstallerTest(UpdateCase):
    """A signed installer of a realistic size: while the shell hashes and
    reads it, the page's cheap calls keep answering."""

    MIB = 256

    def setUp(self):
        super().setUp()
        fixtures()  # skips without a test publisher
        publisher = os.environ["KIVRO_TEST_PUBLISHER"]
        big = os.path.join(self.work, "big.AppImage")
        result = subprocess.run([os.path.join(FIXTURE_SCRIPTS, "make-test-appimage.sh"),
                                 os.path.join(publisher, "openpgp-keys"), big, "a"],
                                env=dict(os.environ, FILLER_MIB=str(self.MIB)),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertEqual(result.returncode, 0, result.stdout.decode(errors="replace"))
        self.files["big.AppImage"] = big

    def test_cheap_calls_answer_at_once_while_a_large_installer_is_checked(self):
        panel = self.start()
        self.assertGreaterEqual(os.path.getsize(self.files["big.AppImage"]), self.MIB << 20)
        self.stream("big.AppImage", size=4 << 20)
        thread, ended = self.exit_watch()
        got = panel.run("""
var done = false, cheap = [];
var installing = invoke('kivro_update_install').then(function (path) { done = true; return {ok: path}; },
                                                     function (e) { done = true; return {error: String(e)}; });
while (!done) {
  var start = performance.now();
  await invoke('app.version');
  cheap.push(performance.now() - start);
  await new Promise(function (resolve) { setTimeout(resolve, 10); });
}
return {installed: await installing, cheap: cheap};""", timeout=300)
        self.assertIn("ok", got["ok"]["installed"], got["ok"]["installed"])
        cheap = got["ok"]["cheap"]
        # The check took a while, and every call made meanwhile answered at once.
        self.assertGreaterEqual(len(cheap), 5, cheap)
        self.assertLess(max(cheap), 50, cheap)
        self.assert_handed_off(os.path.join(self.update_dir, "big.AppImage"),
                               got["ok"]["installed"]["ok"], self.files["big.AppImage"])
        thread.join(timeout=30)
        self.assertEqual(ended.get("status"), 0, self.program.stderr)


class MissingCheckTest(UpdateCase):
    """The signature checks live in a module beside the program, opened at
    the first install; without it, or with one that does not load, every
    installer is refused and nothing starts."""

    def setUp(self):
        super().setUp()
        self.fixtures = fixtures()
        self.files["signed.AppImage"] = self.fixtures.path("signed.AppImage")

    def installed_copy(self, checker_bytes):
        """The program with its web extension in a folder laid out as
        installed; with `checker_bytes`, a file of those bytes where its
        installer check goes. Returns the program and that file's path."""
        built = os.path.join(os.path.dirname(os.path.dirname(self.binary)), "lib", "kivro-videoedit")
        root = tempfile.mkdtemp(prefix="install-", dir=self.session.world.dir)
        os.makedirs(os.path.join(root, "bin"))
        program = os.path.join(root, "bin", "kivro_videoedit")
        shutil.copy2(self.binary, program)
        private = os.path.join(root, "lib", "kivro-videoedit")
        shutil.copytree(os.path.join(built, "web-extensions"), os.path.join(private, "web-extensions"))
        checker = os.path.join(private, "modules", "installer-check.so")
        if checker_bytes is not None:
            os.makedirs(os.path.dirname(checker))
            with open(checker, "wb") as out:
                out.write(checker_bytes)
        return program, checker

    def test_a_signed_installer_is_refused_when_the_check_is_missing_or_broken(self):
        shell = self.binary
        cases = [
            ("missing", None, SIGNATURE_FAILED + "the installer check is missing: %s"),
            ("broken", b"not a shared object\n", SIGNATURE_FAILED + "the installer check in %s did not load: "),
        ]
        for name, contents, message in cases:
            with self.subTest(case=name):
                self.binary, checker = self.installed_copy(contents)
                self.server.reset()
                panel = self.start()
                self.stream("signed.AppImage")
                got = panel.call("kivro_update_install")
                self.assertTrue(got.get("error", "").startswith(message % checker), got)
                self.assert_still_running()
                self.assertEqual(log_lines(self.installer_log), [], "nothing started")
                self.program.kill()
                self.binary = shell


class FaultTest(UpdateCase):
    """Needs no signed installer: every case here fails before the signature
    check, or never reaches install."""

    def setUp(self):
        super().setUp()
        self.files["payload.AppImage"] = os.path.join(self.work, "payload.AppImage")
        with open(self.files["payload.AppImage"], "wb") as out:
            out.write(os.urandom(30000))

    def test_what_install_finds_on_disk(self):
        panel = self.start()
        name = "payload.AppImage"
        size = os.path.getsize(self.files[name])
        cases = [
            # (name, begin total, bytes sent, what happens to the file, answer)
            ("deleted", True, None, os.unlink, "incomplete download"),
            ("truncated", True, None, lambda p: os.truncate(p, size // 2), "incomplete download"),
            ("grown", True, None, append_byte, "incomplete download"),
            ("empty", True, 0, None, "incomplete download"),
            ("short of total", 4096, 4095, None, "size mismatch"),
        ]
        for case, total, limit, change, answer in cases:
            with self.subTest(case=case):
                path, _ = self.stream(name, total=total, limit=limit)
                if change:
                    change(path)
                self.assertEqual(panel.call("kivro_update_install"), {"error": answer})
        self.assertEqual(log_lines(self.installer_log), [])
        self.assert_still_running()

    def test_a_new_begin_replaces_the_session(self):
        panel = self.start()
        first, _ = self.stream("payload.AppImage", total=99999, limit=8192)
        second = panel.call("kivro_update_begin", {"filename": "second.AppImage", "total": 10})
        got = panel.run("log.length = 0; log.push({reply: await invoke('kivro_update_chunk', {data: 'QUI='})});"
                        "return log;")
        self.assertEqual(got, {"ok": [{"event": progress(2, 10, 20)}, {"reply": 2}]})
        self.assertFalse(os.path.exists(first), "the first session's file went with it")
        self.assertEqual(os.path.getsize(second["ok"]), 2)
        # install reads the new session: 2 of 10 bytes.
        self.assertEqual(panel.call("kivro_update_install"), {"error": "size mismatch"})

    def test_thousands_of_chunks_in_one_session(self):
        # Each reply and each progress event passes through the engine's
        # script values; an early build crashed after some hundred chunks.
        panel = self.start()
        self.assertIn("ok", panel.call("kivro_update_begin", {"filename": "many.AppImage"}))
        got = panel.run("log.length = 0; await stream(new Uint8Array(9000), 3);"
                        "return {replies: log.filter(function (e) { return 'reply' in e; }).length,"
                        "        events: log.filter(function (e) { return 'event' in e; }).length,"
                        "        last: log.slice(-2)};", timeout=300)
        self.assertEqual(got, {"ok": {"replies": 3000, "events": 3000,
                                      "last": [{"event": progress(9000, 0, -1)}, {"reply": 9000}]}})
        self.assert_still_running()

    def test_closing_the_window_during_a_transfer_exits_cleanly(self):
        panel = self.start()
        window = self.program.window()
        panel.send("await invoke('kivro_update_begin', {filename: 'big.AppImage'});"
                         "var bytes = new Uint8Array(65536); report('streaming', null);"
                         "for (;;) await stream(bytes, 65536);")
        self.server.wait_for_report("streaming")
        self.assertTrue(wait_for_size(os.path.join(self.update_dir, "big.AppImage"), 10 * 65536))
        self.display.close(window)
        self.assertEqual(self.program.wait(timeout=30), 0, self.program.stderr)
        self.assertEqual(os.listdir(self.update_dir), [], "the unfinished download went with the shell")

    def start_streaming(self, name):
        """A shell whose page streams into `name` without end; returns once
        the file has grown to 640 KiB."""
        self.start()
        self.panel.send("await invoke('kivro_update_begin', {filename: %s});"
                        "var bytes = new Uint8Array(65536); report('streaming', null);"
                        "for (;;) await stream(bytes, 65536);" % json.dumps(name))
        self.server.wait_for_report("streaming")
        self.assertTrue(wait_for_size(os.path.join(self.update_dir, name), 10 * 65536))

    def test_an_ending_signal_mid_stream_ends_the_shell_in_order(self):
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signum.name):
                self.server.reset()
                self.start_streaming("big.AppImage")
                os.kill(self.program.pid, signum)
                self.assertEqual(self.program.wait(timeout=30), 128 + signum, self.program.stderr)
                self.assertEqual(os.listdir(self.update_dir), [])

    def test_what_a_killed_shell_left_goes_at_the_next_begin(self):
        self.start_streaming("big.AppImage")
        left = self.update_dir
        self.program.kill()
        self.assertTrue(os.path.getsize(os.path.join(left, "big.AppImage")) > 0)
        # The next shell of this user, with the same runtime directory.
        self.server.reset()
        panel = self.start(env={"XDG_RUNTIME_DIR": os.path.dirname(left)})
        self.assertEqual(self.update_dir, left)
        self.assertIn("ok", panel.call("kivro_update_begin", {"filename": "next.AppImage"}))
        self.assertEqual(os.listdir(left), ["next.AppImage"])

    def test_a_taken_update_directory_gives_way_to_a_private_one(self):
        # Without a runtime directory the update directory is a per-user name
        # in the shared temporary directory, where another user was first.
        tmpdir = os.path.join(self.work, "tmp")
        os.mkdir(tmpdir)
        os.chmod(tmpdir, 0o1777)
        usual = os.path.join(tmpdir, "kivro-update-%d" % os.geteuid())
        os.mkdir(usual, 0o700)
        os.chown(usual, 65534, 65534)
        panel = self.start(env={"TMPDIR": tmpdir, "XDG_RUNTIME_DIR": None})

        size = os.path.getsize(self.files["payload.AppImage"])
        begun = panel.call("kivro_update_begin", {"filename": "payload.AppImage", "total": size})
        self.assertIn("ok", begun)
        used = os.path.dirname(begun["ok"])
        self.assertEqual(os.path.dirname(used), tmpdir)
        self.assertTrue(os.path.basename(used).startswith(os.path.basename(usual) + "-"), used)
        info = os.lstat(used)
        self.assertTrue(stat.S_ISDIR(info.st_mode))
        self.assertEqual((info.st_uid, stat.S_IMODE(info.st_mode)), (os.geteuid(), 0o700))
        self.assertEqual(self.panel.run("log.length = 0; await stream(%s, 4096); return log.slice(-1);"
                                        % json.dumps(FILES + "payload.AppImage")), {"ok": [{"reply": size}]})
        self.assertEqual(sha256_of(begun["ok"]), sha256_of(self.files["payload.AppImage"]))
        # Past every size check: only the signature stops this payload.
        self.assertTrue(panel.call("kivro_update_install").get("error", "").startswith(SIGNATURE_FAILED))
        self.assertEqual(os.listdir(usual), [], "nothing went into the other user's directory")

        # The directory checks guard every chunk: a directory swapped for a
        # link after the begin gets nothing.
        self.assertIn("ok", panel.call("kivro_update_begin", {"filename": "a.AppImage"}))
        elsewhere = os.path.join(self.work, "elsewhere")
        os.rename(used, elsewhere)
        os.symlink(elsewhere, used)
        self.assertEqual(panel.call("kivro_update_chunk", {"data": "QUJD"}),
                         {"error": "update directory is a symbolic link"})
        self.assertEqual(os.path.getsize(os.path.join(elsewhere, "a.AppImage")), 0)
        self.assert_still_running()

    def test_a_pipe_a_link_or_a_device_at_the_installer_name_is_never_opened(self):
        panel = self.start()
        os.makedirs(self.update_dir, mode=0o700)
        mine = os.path.join(self.work, "mine")
        with open(mine, "w") as out:
            out.write("keep")
        planted = [
            ("piped.AppImage", lambda at: os.mkfifo(at)),
            ("linked.AppImage", lambda at: os.link(mine, at)),
            ("pointing.AppImage", lambda at: os.symlink(mine, at)),
            # The null device: whatever were written to it would vanish.
            ("device.AppImage", lambda at: os.mknod(at, stat.S_IFCHR | 0o600, os.makedev(1, 3))),
        ]
        for name, plant in planted:
            plant(os.path.join(self.update_dir, name))
        for name, _ in planted:
            with self.subTest(name=name):
                started = time.monotonic()
                got = panel.run("var out = [await invoke('kivro_update_begin', {filename: %s, total: 3}),"
                                "           await invoke('kivro_update_chunk', {data: 'QUJD'}),"
                                "           await invoke('app.version')];"
                                "return out;" % json.dumps(name), timeout=30)
                self.assertEqual(got, {"ok": [os.path.join(self.update_dir, name), 3, VERSION]})
                self.assertLess(time.monotonic() - started, 10)
                path = os.path.join(self.update_dir, name)
                info = os.lstat(path)
                self.assertTrue(stat.S_ISREG(info.st_mode))
                self.assertEqual(info.st_nlink, 1)
                with open(path, "rb") as written:
                    self.assertEqual(written.read(), b"ABC")
        with open(mine) as kept:
            self.assertEqual(kept.read(), "keep")
        self.assertEqual(os.stat(mine).st_nlink, 1)
        self.assert_still_running()

    def test_a_chunk_past_the_total_is_refused_and_nothing_of_it_is_written(self):
        panel = self.start()
        self.assertIn("ok", panel.call("kivro_update_begin", {"filename": "six.AppImage", "total": 6}))
        # "ABCD", then "EFGHI" (9 of 6), then "EF".
        got = panel.run("log.length = 0;"
                        "for (var data of ['QUJDRA==', 'RUZHSEk=', 'RUY=']) {"
                        "  try { log.push({reply: await invoke('kivro_update_chunk', {data: data})}); }"
                        "  catch (e) { log.push({error: e}); } }"
                        "return log;")
        self.assertEqual(got, {"ok": [{"event": progress(4, 6, 67)}, {"reply": 4},
                                      {"error": "chunk exceeds total"},
                                      {"event": progress(6, 6, 100)}, {"reply": 6}]})
        with open(os.path.join(self.update_dir, "six.AppImage"), "rb") as written:
            self.assertEqual(written.read(), b"ABCDEF")
        self.assertEqual(panel.call("kivro_update_chunk", {"data": "Rw=="}), {"error": "chunk exceeds total"})
        self.assertEqual(os.path.getsize(os.path.join(self.update_dir, "six.AppImage")), 6)

    def test_a_chunk_that_fails_on_a_full_disk_leaves_the_file_as_it_was(self):
        tiny = mount_tiny_tmpfs(self, 64 * 1024)
        filler = os.path.join(tiny, "filler")
        with open(filler, "wb") as out:
            out.write(b"f" * 20480)
        panel = self.start(env={"XDG_RUNTIME_DIR": tiny})
        self.assertIn("ok", panel.call("kivro_update_begin", {"filename": "a.AppImage"}))
        path = os.path.join(self.update_dir, "a.AppImage")
        send = ("var out = [];"
                "for (var size of %s) {"
                "  try { out.push({ok: await invoke('kivro_update_chunk', {data: b64(new Uint8Array(size))})}); }"
                "  catch (e) { out.push({error: e}); } }"
                "return out;")
        got = panel.run(send % "[24576, 24576]")
        self.assertEqual(got, {"ok": [{"ok": 24576}, {"error": "No space left on device"}]})
        self.assertEqual(os.path.getsize(path), 24576, "cut back to its size before the chunk")
        # Room again: the same chunk goes through, and the count is true.
        os.unlink(filler)
        self.assertEqual(panel.run(send % "[24576]"), {"ok": [{"ok": 49152}]})
        self.assertEqual(os.path.getsize(path), 49152)
        # Past every size check: only the signature stops these zero bytes.
        self.assertTrue(panel.call("kivro_update_install").get("error", "").startswith(SIGNATURE_FAILED))
        self.assert_still_running()
        # The download that met the full disk goes with the shell.
        self.display.close(self.program.window())
        self.assertEqual(self.program.wait(timeout=30), 0, self.program.stderr)
        self.assertEqual(os.listdir(self.update_dir), [])


def mount_tiny_tmpfs(test, size):
    """A tmpfs of `size` bytes in the session's own mount namespace, owned by
    the test's user and private to it."""
    mount_point = os.path.join(test.work, "tiny")
    os.mkdir(mount_point)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d,mode=0700" % size, "tmpfs", mount_point], check=True)
    test.addCleanup(subprocess.run, ["umount", "-l", mount_point])
    return mount_point


def sha256_of(path):
    with open(path, "rb") as data:
        return hashlib.sha256(data.read()).hexdigest()


def append_byte(path):
    with open(path, "ab") as out:
        out.write(b"x")


def wait_for_size(path, size, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path) and os.path.getsize(path) >= size:
            return True
        time.sleep(0.05)
    return False


def remove(path):
    if os.path.islink(path) or os.path.isfile(path):
        os.unlink(path)
    elif os.path.isdir(path):
        shutil.rmtree(path)


if __name__ == "__main__":
    unittest.main()
