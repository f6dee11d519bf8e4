"""The editor's keys in the shell's window, pressed with xdotool: the page
sees every key first; a key it prevents does nothing else (no reload, print
dialog, zoom, inspector or fullscreen), and the same keys left alone do what
the window's shortcuts say. F11 puts the window into fullscreen and out.
Fifty zoom presses replace the state file a few times, not fifty."""
import ctypes
import os
import struct
import tempfile
import time
import unittest
import urllib.parse

from harness import app, session
from harness.display import wait_for, wait_until

PANEL = os.environ.get("KIVRO_E2E_PANEL_URL", "https://panel.kivro.io/app/videoedit?standalone=1")
E2E_HOSTS = [urllib.parse.urlsplit(PANEL).hostname or "panel.kivro.io"]
# Reports every key the page sees, its width (which zoom changes) and steps
# through the history it makes itself; the page prevents every key when
# PREVENT is true. Its second history entry is made on a key the user
# pressed ("n"): from WebKitGTK 2.54 on, going back or forward skips an
# entry a script added without the user's act, as if it were not there.
PAGE = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<h1>panel</h1><script>
var PREVENT = %s;
addEventListener('keydown', function (e) {
  if (PREVENT) e.preventDefault();
  if (e.key === 'n' && !location.hash) history.pushState(null, '', '#two');
  report('key', {key: e.key, ctrl: e.ctrlKey, shift: e.shiftKey, alt: e.altKey});
});
addEventListener('load', function () { report('panel', innerWidth); });
addEventListener('popstate', function () { report('moved', location.hash); });
addEventListener('resize', function () { report('width', innerWidth); });
</script>"""
# The editor's keys the window also has shortcuts for, as xdotool presses
# them, and the key the page's event names.
KEYS = (("ctrl+p", "p"), ("ctrl+r", "r"), ("F5", "F5"), ("F12", "F12"), ("ctrl+shift+i", "I"),
        ("ctrl+plus", "+"), ("ctrl+minus", "-"), ("ctrl+0", "0"), ("alt+Left", "ArrowLeft"), ("F11", "F11"))
FULLSCREEN = "_NET_WM_STATE_FULLSCREEN"
IDENTIFIER = "io.kivro.desktop.videoedit"


class FileReplacements:
    """Counts the times a file in a folder is replaced by a rename (how the
    shell writes its state file), through the kernel's inotify."""
    IN_MOVED_TO = 0x80
    IN_NONBLOCK = 0o4000

    def __init__(self, folder, name):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(self.IN_NONBLOCK)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, folder.encode(), self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.name = name.encode()
        self.count = 0

    def read(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.count
            at = 0
            while at < len(data):
                _, _, _, length = struct.unpack_from("iIII", data, at)
                if data[at + 16:at + 16 + length].rstrip(b"\0") == self.name:
                    self.count += 1
                at += 16 + length

    def close(self):
        os.close(self.fd)


class KeysCase(session.TestCase):
    def start(self, prevent, env=None):
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        self.server.add_page(PANEL, PAGE % ("true" if prevent else "false"))
        self.program = self.launch(self.binary, env=env)
        self.window = self.program.window()
        self.server.wait_for_report("panel")
        wait_until(lambda: self.display.is_maximized(self.window))
        time.sleep(0.5)
        self.press("n", "n")  # the page's second history entry

    def page_keys(self):
        return [report["data"]["key"] for report in self.server.reports("key")]

    def press(self, keys, seen):
        """Presses keys and waits until the page reports the key `seen`."""
        count = self.page_keys().count(seen)
        self.display.key(self.window, keys)
        self.assertTrue(wait_until(lambda: self.page_keys().count(seen) > count, timeout=10),
                        "the page did not see %s: %s" % (keys, self.page_keys()))

    def loads(self):
        return len(self.server.reports("panel"))


class PreventedKeysTest(KeysCase):
    def test_every_key_reaches_the_page_and_a_prevented_key_does_nothing_else(self):
        self.start(prevent=True)
        width = self.server.reports("panel")[-1]["data"]
        for keys, seen in KEYS:
            with self.subTest(keys=keys):
                self.press(keys, seen)
        time.sleep(1.5)  # what the shell would do has had time to show
        self.assertEqual(self.loads(), 1)  # no reload
        self.assertEqual(self.display.windows(pid=self.program.pid), [self.window])  # no dialog, no inspector
        self.assertEqual([r["data"] for r in self.server.reports("width")], [])  # no zoom
        self.assertEqual(self.server.reports("moved"), [])  # no step back
        self.assertNotIn(FULLSCREEN, self.display.wm_state(self.window))
        self.assertEqual(self.server.reports("panel")[-1]["data"], width)
        self.assertTrue(self.program.running())


class ShortcutsTest(KeysCase):
    def test_keys_the_page_leaves_alone_act_after_the_page_saw_them(self):
        self.start(prevent=False)
        first = self.server.reports("panel")[-1]["data"]
        # Through the history the page made itself.
        self.press("alt+Left", "ArrowLeft")
        self.assertEqual(self.server.wait_for_report("moved")["data"], "")
        self.press("alt+Right", "ArrowRight")
        self.assertEqual(self.server.wait_for_report("moved", count=2)[1]["data"], "#two")

        for number, keys in enumerate(("F5", "ctrl+r"), start=2):
            with self.subTest(keys=keys):
                self.display.key(self.window, keys)
                self.server.wait_for_report("panel", count=number)
        self.assertIn("F5", self.page_keys())
        self.assertIn("r", self.page_keys())

        widths = lambda: [r["data"] for r in self.server.reports("width")]
        self.press("ctrl+plus", "+")
        self.assertTrue(wait_until(lambda: widths() and widths()[-1] < first), widths())
        self.press("ctrl+0", "0")
        self.assertEqual(wait_for(lambda: widths()[-1], first), first)

        self.press("ctrl+p", "p")
        dialog = self.display.find_window(name="^Print$", timeout=15)
        time.sleep(1)
        self.display.key(dialog, "Escape")
        self.assertEqual(wait_for(lambda: self.display.windows(pid=self.program.pid), [self.window]), [self.window])

        self.press("F11", "F11")
        self.assertTrue(wait_until(lambda: FULLSCREEN in self.display.wm_state(self.window)),
                        self.display.wm_state(self.window))
        self.display.screenshot(self.session.artifact("keys-fullscreen.png"))
        self.press("F11", "F11")
        self.assertTrue(wait_until(lambda: FULLSCREEN not in self.display.wm_state(self.window)),
                        self.display.wm_state(self.window))
        self.assertTrue(wait_until(lambda: self.display.is_maximized(self.window)))
        self.assertTrue(self.program.running())


class ZoomWritesTest(KeysCase):
    def test_fifty_zoom_presses_make_a_few_state_writes_and_the_last_level_is_kept(self):
        home = tempfile.mkdtemp(prefix="user-", dir=self.session.world.dir)
        data = os.path.join(home, ".local", "share", IDENTIFIER)
        os.makedirs(data, mode=0o700)
        writes = FileReplacements(data, "shell-state")
        self.addCleanup(writes.close)
        env = {"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
               "XDG_CACHE_HOME": os.path.join(home, ".cache"), "XDG_CONFIG_HOME": os.path.join(home, ".config")}
        self.start(prevent=False, env=env)
        before = writes.read()
        # In and out in turn, so every press changes the level; one more in.
        self.display.key(self.window, *(["ctrl+plus", "ctrl+minus"] * 25 + ["ctrl+plus"]))
        self.assertTrue(wait_until(lambda: self.page_keys().count("+") == 26 and self.page_keys().count("-") == 25,
                                   timeout=30), self.page_keys())
        self.display.close(self.window)
        self.assertEqual(self.program.wait(timeout=20), 0, self.program.stderr)
        made = writes.read() - before
        # At most one a second while the keys came (xdotool takes about a
        # second for them), and one at the end.
        self.assertGreaterEqual(made, 1)
        self.assertLessEqual(made, 4)
        with open(os.path.join(data, "shell-state")) as state:
            self.assertIn("=1.10", state.read())


if __name__ == "__main__":
    unittest.main()
