"""The shell's main window as the window manager and the panel see it: title,
maximized start, restored and minimum sizes, the start-of-document script on
every top-level document, a clean exit on close, and a window that is up at
once whatever sits where the remembered state is kept."""
import os
import tempfile
import unittest
import urllib.parse

from harness import app, session
from harness.display import wait_for, wait_until

PANEL = os.environ.get("KIVRO_E2E_PANEL_URL", "https://panel.kivro.io/app/videoedit?standalone=1")
E2E_HOSTS = [urllib.parse.urlsplit(PANEL).hostname or "panel.kivro.io"]
# U+062A U+062F U+0648 U+06CC U+0646 U+200C U+06AF U+0631
TITLE = "\u062a\u062f\u0648\u06cc\u0646\u200c\u06af\u0631".encode("utf-8")
SIBLING = "https://x.kivro.io/app/other"

# The page's first script: whether the shell's script had already run.
FIRST_SCRIPT = "<script>var desktopBeforePage = window.__KIVRO_DESKTOP__ === true;</script>"


def panel_page(body_script="", title="Panel"):
    # A title of the page's own: the window keeps the shell's title anyway.
    return ("<!doctype html><html><head><meta charset=utf-8>%s<title>%s</title>"
            "<script src='/__harness.js'></script></head><body>%s</body></html>"
            % (FIRST_SCRIPT, title, body_script))


def report_on_load(key):
    return ("<script>addEventListener('load', function () {"
            " report(%r, {desktop: desktopBeforePage, url: location.href}); });</script>" % key)


class ShellCase(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        if urllib.parse.urlsplit(PANEL).scheme not in ("http", "https"):
            self.skipTest("this build shows the fallback page, not a panel URL")
        port = urllib.parse.urlsplit(PANEL).port
        if port:
            self.server.listen(port, tls=PANEL.startswith("https:"))

    def start_shell(self, args=(), page=None):
        self.server.add_page(PANEL, page or panel_page(report_on_load("panel")))
        program = self.launch(self.binary, args)
        return program, program.window()


# The page's own view of its area, at load and at every resize.
VIEWPORT_SCRIPT = ("<script>function viewport() { report('viewport', [innerWidth, innerHeight]); }"
                   " addEventListener('load', viewport); addEventListener('resize', viewport);</script>")


class MainWindowTest(ShellCase):
    def test_title_maximized_restored_and_minimum_size(self):
        program, window = self.start_shell(page=panel_page(report_on_load("panel") + VIEWPORT_SCRIPT))
        self.server.wait_for_report("panel")
        viewport = lambda: tuple(self.server.reports("viewport")[-1]["data"])

        self.assertEqual(self.display.title_bytes(window), TITLE)
        self.assertEqual(len(TITLE), 17)
        self.assertTrue(wait_until(lambda: self.display.is_maximized(window)),
                        self.display.wm_state(window))
        self.display.screenshot(self.session.artifact("shell-maximized.png"))
        # The page fills the maximized window, from its first load on.
        maximized = self.display.inner_size(window)
        self.assertEqual(tuple(self.server.reports("viewport")[0]["data"]), maximized)

        self.display.restore(window)
        self.assertEqual(wait_for(lambda: self.display.inner_size(window), (1280, 800)), (1280, 800))
        self.assertFalse(self.display.is_maximized(window))
        self.assertEqual(wait_for(viewport, (1280, 800)), (1280, 800))

        self.assertEqual(self.display.size_hints(window).get("minimum"), (480, 360))
        self.display.resize(window, 200, 150)
        # The window manager holds the request at the minimum size.
        self.assertEqual(wait_for(lambda: self.display.inner_size(window), (480, 360)), (480, 360))
        self.assertEqual(wait_for(viewport, (480, 360)), (480, 360))

        # A page title of its own does not replace the window's.
        self.assertEqual(self.display.title_bytes(window), TITLE)

        self.display.close(window)
        self.assertEqual(program.wait(timeout=20), 0, program.stderr)

    def test_close_ends_with_status_zero_whatever_the_arguments(self):
        cases = [
            ["--help"],
            ["--version", "-v", "--", "x"],
            ["https://other.example.test/elsewhere"],
            ["--panel-url=https://other.example.test/", "--inspect"],
        ]
        for args in cases:
            with self.subTest(args=args):
                self.server.reset()
                program, window = self.start_shell(args)
                self.server.wait_for_report("panel")
                self.assertEqual(self.server.requests_to(host="other.example.test"), [])
                self.display.close(window, via="keys")
                try:
                    self.assertEqual(program.wait(timeout=20), 0, program.stderr)
                finally:
                    # A shell left running would answer the next case's start as
                    # its single instance and fail every case after this one.
                    program.kill()


IDENTIFIER = "io.kivro.desktop.videoedit"


def peak_memory(pid):
    """The process's peak resident size (VmHWM), in bytes."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


class StateFileTest(ShellCase):
    """What sits at the state file's place is read only when it is a plain
    file of a sane size: a FIFO no one writes to, a link to a device without
    end and a 1 GiB file cost neither time nor memory before the window."""

    def run_with_state(self, make):
        home = tempfile.mkdtemp(prefix="user-", dir=self.session.world.dir)
        data = os.path.join(home, ".local", "share", IDENTIFIER)
        os.makedirs(data, mode=0o700)
        path = os.path.join(data, "shell-state")
        if make:
            make(path)
        self.server.reset()
        self.server.add_page(PANEL, panel_page(report_on_load("panel")))
        program = self.launch(self.binary, env={"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                                                "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                                                "XDG_CONFIG_HOME": os.path.join(home, ".config")})
        try:
            # The harness's own bound on the window is the test's: a FIFO held
            # the window back for good.
            window = program.window()
            self.server.wait_for_report("panel")
            peak = peak_memory(program.pid)
            self.display.close(window)
            self.assertEqual(program.wait(timeout=20), 0, program.stderr)
            return peak
        finally:
            # A shell left running would answer the next start as its single instance.
            program.kill()

    def test_a_fifo_a_device_and_a_huge_file_read_as_nothing_remembered(self):
        baseline = self.run_with_state(None)

        def sparse(path):
            with open(path, "wb") as out:
                out.truncate(1 << 30)

        cases = [("a FIFO", lambda path: os.mkfifo(path, 0o600)),
                 ("a link to /dev/zero", lambda path: os.symlink("/dev/zero", path)),
                 ("a 1 GiB sparse file", sparse)]
        for what, make in cases:
            with self.subTest(what):
                peak = self.run_with_state(make)
                # A 1 GiB read cost 1.1 GB and /dev/zero more than 3 GB; a
                # start is some hundreds of megabytes whatever the file.
                self.assertLess(peak, baseline + 256 * 1024 * 1024, (what, peak, baseline))


class StartOfDocumentScriptTest(ShellCase):
    def test_runs_before_page_scripts_on_load_reload_and_navigation(self):
        # One window walks first load -> reload -> same-origin page -> another
        # host; every document reports what its first script saw.
        steps = """<script>
addEventListener('load', function () {
  var step = Number(sessionStorage.getItem('step') || 0);
  sessionStorage.setItem('step', step + 1);
  report('step' + step, {desktop: desktopBeforePage, url: location.href}).then(function () {
    if (step === 0) location.reload();
    else if (step === 1) location.href = '/app/second';
  });
});
</script>"""
        second = urllib.parse.urljoin(PANEL, "/app/second")
        self.server.add_page(second, panel_page(
            report_on_load("second") + "<script>addEventListener('load', function () {"
            " setTimeout(function () { location.href = %r; }, 50); });</script>" % SIBLING))
        self.server.add_page(SIBLING, panel_page(report_on_load("sibling")))
        self.start_shell(page=panel_page(steps))

        for key, url in (("step0", PANEL), ("step1", PANEL), ("second", second), ("sibling", SIBLING)):
            with self.subTest(document=key):
                got = self.server.wait_for_report(key)["data"]
                self.assertEqual(got, {"desktop": True, "url": url})


if __name__ == "__main__":
    unittest.main()
