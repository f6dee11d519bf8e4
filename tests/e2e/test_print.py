"""Printing from the shell's window: the page's window.print() and ctrl+P
open the system's print dialog for the page (answered here with real clicks
and keys through xdotool); printing to a file writes a PDF whose first page
carries the panel's text (read back with pdftotext); a frame's print() opens
it too; asking again while it is up opens no second one; an ending signal
with the dialog up ends the shell at once."""
import os
import shutil
import signal
import subprocess
import time
import unittest
import urllib.parse

from harness import app, session
from harness.display import wait_for, wait_until

PANEL = os.environ.get("KIVRO_E2E_PANEL_URL", "https://panel.kivro.io/app/videoedit?standalone=1")
E2E_HOSTS = [urllib.parse.urlsplit(PANEL).hostname or "panel.kivro.io"]
TEXT = "Export queue 4711 ready"
PANEL_PAGE = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<style>body{margin:0} button{position:absolute;left:0;top:200px;width:400px;height:200px}</style>
<h1>%s</h1><button id=print>print</button>
<button id=twice style='left:1000px'>twice</button>
<iframe style='position:absolute;left:500px;top:200px;width:400px;height:200px;border:0' srcdoc="
<style>body{margin:0} button{width:400px;height:200px}</style><button>frame</button><script>
document.querySelector('button').addEventListener('click', function () { print(); });
</script>"></iframe>
<script>
document.getElementById('print').addEventListener('click', function () {
  report('asked', null);
  window.print();
  report('print-returned', null);
});
document.getElementById('twice').addEventListener('click', function () {
  window.print();
  setTimeout(function () { window.print(); report('asked-again', null); }, 500);
});
addEventListener('load', function () { report('panel', null); });
</script>""" % TEXT
# The system dialog's own layout: its printer list starts at the top left.
FIRST_PRINTER = (80, 88)


class PrintTest(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        if not shutil.which("pdftotext"):
            self.skipTest("pdftotext (poppler-utils) is not installed")
        self.server.add_page(PANEL, PANEL_PAGE)
        self.program = self.launch(self.binary)
        self.window = self.program.window()
        self.server.wait_for_report("panel")
        wait_until(lambda: self.display.is_maximized(self.window))
        time.sleep(0.5)

    def print_dialog(self):
        dialog = self.display.find_window(name="^Print$", timeout=15)
        time.sleep(1)  # the dialog lists its printers after it maps
        return dialog

    def test_window_print_opens_the_dialog_and_printing_to_a_file_writes_the_page(self):
        self.display.click(self.window, 200, 300)
        self.server.wait_for_report("asked")
        dialog = self.print_dialog()
        self.display.screenshot(self.session.artifact("print-dialog.png"))
        # "Print to File" is the one printer of a machine without a print
        # service; it writes output.pdf in the program's folder.
        self.display.click(dialog, *FIRST_PRINTER)
        time.sleep(0.5)
        self.display.key(dialog, "Return")
        output = os.path.join(self.program.dir, "output.pdf")
        self.assertTrue(wait_until(lambda: os.path.exists(output) and os.path.getsize(output) > 0, timeout=30),
                        os.listdir(self.program.dir))
        self.server.wait_for_report("print-returned", timeout=30)
        time.sleep(1)  # the file is complete once the print operation ends
        text = subprocess.run(["pdftotext", "-f", "1", "-l", "1", output, "-"], stdout=subprocess.PIPE,
                              check=True).stdout.decode()
        self.assertIn(TEXT, text)
        self.assertTrue(self.program.running())

    def test_a_frames_print_opens_the_dialog(self):
        # The engine's own print() of a frame, which the shell answers.
        self.display.click(self.window, 700, 300)
        self.display.key(self.print_dialog(), "Escape")
        self.assertEqual(wait_for(lambda: self.display.windows(pid=self.program.pid), [self.window]), [self.window])

    def test_asking_again_while_the_dialog_is_up_opens_no_second_one(self):
        self.display.click(self.window, 1200, 300)
        dialog = self.print_dialog()
        self.server.wait_for_report("asked-again")
        time.sleep(1)
        self.assertEqual(self.display.windows(name="^Print$"), [dialog])
        self.display.key(dialog, "Escape")
        self.assertEqual(wait_for(lambda: self.display.windows(pid=self.program.pid), [self.window]), [self.window])
        self.assertTrue(self.program.running())

    def test_ctrl_p_opens_the_dialog_and_escape_closes_it(self):
        self.display.key(self.window, "ctrl+p")
        dialog = self.print_dialog()
        self.display.key(dialog, "Escape")
        self.assertEqual(wait_for(lambda: self.display.windows(pid=self.program.pid), [self.window]), [self.window])
        self.assertTrue(self.program.running())


class EndingSignalTest(PrintTest):
    def test_an_ending_signal_with_the_dialog_up_ends_the_shell_at_once(self):
        # The dialog is answered on the window's own loop, so the loop still
        # hears the signal.
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signum.name):
                if not self.program.running():
                    self.program = self.launch(self.binary)
                    self.window = self.program.window()
                    self.server.wait_for_report("panel", count=len(self.server.reports("panel")) + 1)
                    wait_until(lambda: self.display.is_maximized(self.window))
                self.display.key(self.window, "ctrl+p")
                self.print_dialog()
                started = time.monotonic()
                os.kill(self.program.pid, signum)
                self.assertEqual(self.program.wait(timeout=10), 128 + signum, self.program.stderr)
                self.assertLess(time.monotonic() - started, 5)

    # The cases of the class above run once, there.
    test_window_print_opens_the_dialog_and_printing_to_a_file_writes_the_page = None
    test_ctrl_p_opens_the_dialog_and_escape_closes_it = None
    test_a_frames_print_opens_the_dialog = None
    test_asking_again_while_the_dialog_is_up_opens_no_second_one = None


if __name__ == "__main__":
    unittest.main()
