"""Downloads in the shell's window: each one asks where to save in the
desktop's save chooser (answered here with real keys through xdotool),
starting in the user's download folder with the suggested name; the saved
bytes are the served bytes; a cancel leaves no file; an existing file is
replaced only after the user agreed; a slow download shows its progress
under the page, keeps no partial file under the chosen name and can be
cancelled there; a finished one is announced to the session's notification
service, whose click opens the folder (a recording xdg-open stand-in: the
session bus has no desktop portal); the pages of every window share the
save choosers one act of the user allows, and a frame of another site gets
no download and no window at all; after a download of the top frame ends,
cancelled, finished or refused, while the page's own request runs, the
page's window.print() still opens the print dialog."""
import base64
import hashlib
import os
import signal
import tempfile
import time
import unittest
import urllib.parse

from harness import app, session
from harness.display import wait_for, wait_until

PANEL = os.environ.get("KIVRO_E2E_PANEL_URL", "https://panel.kivro.io/app/videoedit?standalone=1")
E2E_HOSTS = [urllib.parse.urlsplit(PANEL).hostname or "panel.kivro.io"]
EXPORT = urllib.parse.urljoin(PANEL, "/files/export")
# Bytes no text transfer would keep intact: every byte value, in a pattern.
DATA = bytes(hashlib.sha256(b"%d" % i).digest()[i % 32] for i in range(300_000)) + bytes(range(256))

# Two big targets at fixed places: a Blob saved by an <a download>, and a
# link to a server answer that is an attachment.
PANEL_PAGE = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<style>body{margin:0;background:#fff} a{position:absolute;top:0;width:400px;height:300px;background:#9cf}</style>
<a id=blob style='left:0' href='#'>blob</a><a id=attachment style='left:500px' href='/files/export'>attachment</a>
<script>
var bytes = Uint8Array.from(atob('%s'), function (c) { return c.charCodeAt(0); });
document.getElementById('blob').addEventListener('click', function (e) {
  e.preventDefault();
  var link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
  link.download = 'clip.bin';
  link.click();
});
addEventListener('resize', function () { report('height', innerHeight); });
addEventListener('load', function () { report('height', innerHeight); report('panel', null); });
</script>"""


class DownloadCase(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = self.shell_for_https_panel(PANEL)
        self.work = tempfile.mkdtemp(prefix="downloads-", dir=self.session.world.dir)
        # The user's download folder, named the desktop's way.
        self.folder = os.path.join(self.work, "Saved files")
        os.mkdir(self.folder)
        config = os.path.join(self.work, "config")
        os.mkdir(config)
        with open(os.path.join(config, "user-dirs.dirs"), "w") as out:
            out.write('XDG_DOWNLOAD_DIR="%s"\n' % self.folder)
        self.bin = os.path.join(self.work, "bin")
        os.mkdir(self.bin)
        self.opened_log = os.path.join(self.work, "xdg-open.log")
        app.write_script(os.path.join(self.bin, "xdg-open"),
                     "#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"$KIVRO_TEST_XDG_OPEN_LOG\"\n")
        self.env = {"XDG_CONFIG_HOME": config, "KIVRO_TEST_XDG_OPEN_LOG": self.opened_log}

    def start(self, pace=None, cut=None, panel_page=None):
        self.server.add_page(PANEL, panel_page or PANEL_PAGE % base64.b64encode(DATA).decode())
        self.server.add_page(EXPORT, DATA, content_type="application/octet-stream", pace=pace, cut=cut,
                             headers={"Content-Disposition": 'attachment; filename="export.bin"'})
        self.program = self.launch(self.binary, path=self.bin + ":/usr/bin:/bin", env=self.env)
        self.window = self.program.window()
        self.server.wait_for_report("panel")
        wait_until(lambda: self.display.is_maximized(self.window))
        time.sleep(0.5)
        return self.window

    def chooser(self, name):
        """The save chooser the shell opened for `name`, once it is up."""
        found = self.display.find_window(name="^Save .*%s" % name.replace(".", "[.]"), timeout=15)
        time.sleep(0.5)  # the chooser fills its folder view after it maps
        return found

    def question_over(self, dialog):
        """The window the chooser opened over itself (its replace question)."""
        before = set(self.display.windows(pid=self.program.pid))
        found = wait_until(lambda: set(self.display.windows(pid=self.program.pid)) - before - {dialog}, timeout=10)
        self.assertTrue(found, "no question appeared over the chooser")
        time.sleep(0.5)
        return found.pop()

    def folder_files(self):
        return sorted(os.listdir(self.folder))

    def read(self, name):
        with open(os.path.join(self.folder, name), "rb") as source:
            return source.read()

    def opened(self):
        if not os.path.exists(self.opened_log):
            return []
        with open(self.opened_log) as log:
            return log.read().splitlines()


class SaveTest(DownloadCase):
    def test_blob_and_attachment_each_ask_and_save_the_exact_bytes(self):
        window = self.start()
        for target, name in (((200, 150), "clip.bin"), ((700, 150), "export.bin")):
            with self.subTest(name=name):
                self.display.click(window, *target)
                dialog = self.chooser(name)
                self.display.screenshot(self.session.artifact("downloads-chooser-%s.png" % name))
                # The chooser starts in the download folder with the name
                # filled in: Return saves there.
                self.display.key(dialog, "Return")
                self.assertTrue(wait_until(lambda: name in self.folder_files(), timeout=20), self.folder_files())
                self.assertEqual(self.read(name), DATA)
        self.assertEqual(self.folder_files(), ["clip.bin", "export.bin"])
        self.assertTrue(self.program.running())

    def test_cancelling_the_chooser_leaves_no_file(self):
        window = self.start()
        for target, name in (((200, 150), "clip.bin"), ((700, 150), "export.bin")):
            with self.subTest(name=name):
                self.display.click(window, *target)
                self.display.key(self.chooser(name), "Escape")
                time.sleep(1.5)
                self.assertEqual(self.folder_files(), [])
        self.assertTrue(self.program.running())

    def test_an_existing_file_is_replaced_only_when_the_user_agrees(self):
        with open(os.path.join(self.folder, "export.bin"), "wb") as out:
            out.write(b"the user's own file")
        window = self.start()
        self.display.click(window, 700, 150)
        dialog = self.chooser("export.bin")
        # The chooser asks whether to replace; Escape says no, and a second
        # Escape gives the chooser up.
        self.display.key(dialog, "Return")
        question = self.question_over(dialog)
        self.display.screenshot(self.session.artifact("downloads-replace-question.png"))
        self.display.key(question, "Escape")
        self.assertEqual(wait_for(lambda: question in self.display.windows(pid=self.program.pid), False), False)
        self.display.key(dialog, "Escape")
        time.sleep(1.5)
        self.assertEqual(self.folder_files(), ["export.bin"])
        self.assertEqual(self.read("export.bin"), b"the user's own file")

        # Asked again, the user agrees: the download replaces the file.
        self.display.click(window, 700, 150)
        dialog = self.chooser("export.bin")
        self.display.key(dialog, "Return")
        self.display.key(self.question_over(dialog), "Return")
        self.assertTrue(wait_until(lambda: self.read("export.bin") == DATA, timeout=20))
        self.assertEqual(self.folder_files(), ["export.bin"])


class SlowDownloadTest(DownloadCase):
    def test_progress_shows_under_the_page_and_the_end_is_announced(self):
        notices = self.start_notification_service()
        window = self.start(pace=(4 * 1024, 0.1))  # about 8 s for the whole
        first_height = self.server.wait_for_report("height")["data"]
        self.display.click(window, 700, 150)
        self.display.key(self.chooser("export.bin"), "Return")

        # While it runs the page gives room to the download's row, and the
        # chosen name does not exist yet: only a hidden partial file does.
        self.assertTrue(wait_until(lambda: self.server.reports("height")[-1]["data"] < first_height, timeout=10))
        time.sleep(1.5)
        self.display.screenshot(self.session.artifact("downloads-progress.png"))
        files = self.folder_files()
        self.assertNotIn("export.bin", files)
        self.assertTrue(files and all(name.startswith(".export.bin.") for name in files), files)

        self.assertTrue(wait_until(lambda: "export.bin" in self.folder_files(), timeout=30), self.folder_files())
        self.assertEqual(self.read("export.bin"), DATA)
        self.assertEqual(self.folder_files(), ["export.bin"])
        time.sleep(0.5)
        self.display.screenshot(self.session.artifact("downloads-finished.png"))
        notice = notices.wait_for_notifications()[0]
        self.assertEqual(notice["title"], "Download finished")
        self.assertIn("export.bin", notice["body"])
        self.assertIn("open-folder", notice["actions"])
        notices.click(notice["id"], "open-folder")
        folder_uri = "file://" + urllib.parse.quote(self.folder)
        self.assertEqual(wait_for(self.opened, [folder_uri]), [folder_uri])

    def test_cancel_in_the_row_stops_the_download_and_leaves_nothing(self):
        window = self.start(pace=(4 * 1024, 0.1))
        first_height = self.server.wait_for_report("height")["data"]
        self.display.click(window, 700, 150)
        self.display.key(self.chooser("export.bin"), "Return")
        self.assertTrue(wait_until(lambda: self.server.reports("height")[-1]["data"] < first_height, timeout=10))
        time.sleep(0.5)
        # The row's button sits at its right end, in the middle of its height.
        width, height = self.display.inner_size(window)
        row = height - self.server.reports("height")[-1]["data"]
        self.display.click(window, width - 45, height - row // 2)
        self.assertEqual(wait_for(lambda: self.server.reports("height")[-1]["data"], first_height), first_height)
        time.sleep(1)
        self.assertEqual(self.folder_files(), [])
        self.assertTrue(self.program.running())

    def test_a_file_that_takes_the_name_meanwhile_is_kept_and_the_download_gets_the_next(self):
        window = self.start(pace=(8 * 1024, 0.1))
        self.display.click(window, 700, 150)
        self.display.key(self.chooser("export.bin"), "Return")
        self.assertTrue(wait_until(self.folder_files, timeout=10))
        with open(os.path.join(self.folder, "export.bin"), "wb") as out:
            out.write(b"made while the download ran")
        self.assertTrue(wait_until(lambda: "export (2).bin" in self.folder_files(), timeout=30), self.folder_files())
        self.assertEqual(self.read("export (2).bin"), DATA)
        self.assertEqual(self.read("export.bin"), b"made while the download ran")
        self.assertEqual(self.folder_files(), ["export (2).bin", "export.bin"])

    def test_a_connection_lost_midway_is_reported_and_leaves_nothing(self):
        window = self.start(pace=(16 * 1024, 0.1), cut=100_000)
        first_height = self.server.wait_for_report("height")["data"]
        self.display.click(window, 700, 150)
        self.display.key(self.chooser("export.bin"), "Return")
        self.assertTrue(wait_until(lambda: "a download failed: " in self.program.stderr, timeout=20),
                        self.program.stderr)
        time.sleep(0.5)
        self.display.screenshot(self.session.artifact("downloads-failed.png"))
        # The row stays with the reason until the user dismisses it.
        self.assertLess(self.server.reports("height")[-1]["data"], first_height)
        self.assertEqual(self.folder_files(), [])

    def test_a_shell_ended_midway_takes_its_partial_file_along(self):
        window = self.start(pace=(4 * 1024, 0.1))
        first_height = self.server.wait_for_report("height")["data"]
        self.display.click(window, 700, 150)
        self.display.key(self.chooser("export.bin"), "Return")
        self.assertTrue(wait_until(lambda: self.server.reports("height")[-1]["data"] < first_height, timeout=10))
        self.assertTrue(self.folder_files())
        self.program.process.send_signal(signal.SIGTERM)
        self.assertEqual(self.program.wait(timeout=20), 128 + signal.SIGTERM)
        self.assertEqual(self.folder_files(), [])


class FloodTest(DownloadCase):
    def test_a_page_gets_a_handful_of_downloads_without_the_user(self):
        self.start(panel_page="""<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<script>
var started = 0;
function next() {
  var link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob(['flood ' + started]));
  link.download = 'flood-' + started + '.txt';
  link.click();
  if (++started < 6) setTimeout(next, 300);
}
addEventListener('load', function () { next(); report('panel', null); });
</script>""")
        choosers = lambda: self.display.windows(name="^Save .*flood-")
        self.assertEqual(wait_for(lambda: len(choosers()), 3), 3)
        time.sleep(2)
        self.assertEqual(len(choosers()), 3)
        # Refused quietly: one line in the log for the whole flood.
        self.assertEqual(self.program.stderr.count("too many without the user acting"), 1, self.program.stderr)

    def test_twenty_popups_starting_downloads_from_one_key_press_get_the_bound_between_them(self):
        popup = urllib.parse.urljoin(PANEL, "/app/popup")
        self.server.add_page(popup, """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<script>
addEventListener('message', function () {
  for (var i = 0; i < 3; i++) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob(['from ' + name]));
    link.download = 'popup-' + name + '-' + i + '.txt';
    link.click();
  }
});
addEventListener('load', function () { report('popup', name); });
</script>""")
        window = self.start(panel_page="""<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<style>body{margin:0} #open{position:absolute;left:0;top:0;width:120px;height:120px;background:#9cf}</style>
<div id=open></div>
<script>
var popups = [];
document.getElementById('open').addEventListener('click', function () {
  popups.push(window.open('/app/popup', 'p' + popups.length, 'width=200,height=150'));
});
addEventListener('keydown', function () {
  popups.forEach(function (p) { p.postMessage('go', '*'); });
  report('pressed', popups.length);
});
addEventListener('load', function () { report('panel', null); });
</script>""")
        # Each click is an act of its own, and opens one popup.
        for n in range(20):
            self.display.click(window, 60, 60)
            self.server.wait_for_report("popup", count=n + 1)
        self.assertEqual(len(self.display.windows(pid=self.program.pid)), 21)
        self.display.key(window, "a")
        self.assertEqual(self.server.wait_for_report("pressed")["data"], 20)
        choosers = lambda: self.display.windows(name="^Save .*popup-")
        self.assertEqual(wait_for(lambda: len(choosers()), 3), 3)
        time.sleep(3)
        self.assertEqual(len(choosers()), 3)
        self.assertEqual(self.program.stderr.count("too many without the user acting"), 1, self.program.stderr)

    def test_a_frame_of_another_site_gets_no_downloads_and_no_popups(self):
        frame = "https://other.example.test/embed/frame"
        self.server.add_page("https://other.example.test/embed/file", b"frame file",
                             content_type="application/octet-stream",
                             headers={"Content-Disposition": 'attachment; filename="frame-attachment.bin"'})
        self.server.add_page(frame, """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<style>body{margin:0;background:#fc9} #hit{position:absolute;left:0;top:0;width:400px;height:300px}</style>
<div id=hit>frame</div>
<script>
function save(name) {
  var link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([name]));
  link.download = name;
  return link;
}
addEventListener('load', function () {
  // Unasked: a detached and an attached link, a same-site file and a frame
  // of its own loading an attachment.
  save('frame-detached.txt').click();
  var attached = save('frame-attached.txt');
  document.body.appendChild(attached);
  attached.click();
  var file = document.createElement('a');
  file.href = '/embed/file';
  file.download = 'frame-file.bin';
  document.body.appendChild(file);
  file.click();
  var inner = document.createElement('iframe');
  inner.src = '/embed/file';
  document.body.appendChild(inner);
  report('frame', null);
});
document.getElementById('hit').addEventListener('click', function () {
  var opened = window.open('https://panel.kivro.io/app/videoedit?from=frame', 'fromframe');
  var blank = document.createElement('a');
  blank.href = 'https://panel.kivro.io/app/other';
  blank.target = '_blank';
  document.body.appendChild(blank);
  blank.click();
  save('frame-clicked.txt').click();
  report('clicked', opened !== null);
});
</script>""")
        window = self.start(panel_page="""<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<style>body{margin:0} iframe{position:absolute;left:0;top:0;width:500px;height:400px;border:0}
#own{position:absolute;left:600px;top:0;width:300px;height:300px;background:#9cf}</style>
<iframe src='%s'></iframe><div id=own>own</div>
<script>
document.getElementById('own').addEventListener('click', function () {
  var link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob(['own']));
  link.download = 'panel-own.txt';
  link.click();
});
addEventListener('load', function () { report('panel', null); });
</script>""" % frame)
        self.server.wait_for_report("frame")
        time.sleep(2)
        choosers = lambda: self.display.windows(name="^Save ")
        self.assertEqual(choosers(), [])
        self.display.click(window, 200, 150)
        self.assertEqual(self.server.wait_for_report("clicked")["data"], False)
        time.sleep(2)
        self.assertEqual(choosers(), [])
        self.assertEqual(len(self.display.windows(pid=self.program.pid)), 1)
        self.assertEqual(self.folder_files(), [])
        self.assertIn("a new window was refused: the user acted in a frame of another site", self.program.stderr)
        # Refused quietly: one line for the downloads before the click, one
        # for the click's.
        self.assertEqual(self.program.stderr.count("a download was refused: it comes from a frame of another site"), 2,
                         self.program.stderr)
        # The panel's own download still asks.
        self.display.click(window, 750, 150)
        self.display.key(self.chooser("panel-own.txt"), "Escape")


# A page whose click saves the server's attachment (after a number of Blobs:
# with three, the attachment is one past what the click allows) and
# whose other button prints. Each act also reports to the server, as a panel's
# own requests do: a navigation of the top frame that ends in a download
# while a request runs is what once left every later window.print() unheard.
PRINT_PAGE = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<style>body{margin:0;background:#fff} div{position:absolute;top:0;width:400px;height:300px;background:#9cf}</style>
<div id=save style='left:0'>save</div><div id=print style='left:500px'>print</div>
<script>
document.getElementById('save').addEventListener('click', function () {
  report('saving', null);
  // One at a time: a navigation of the frame ends the one before it.
  var blobs = %d, started = 0;
  (function next() {
    if (started == blobs) { location.href = '/files/export'; return; }
    var blob = document.createElement('a');
    blob.href = URL.createObjectURL(new Blob(['part ' + started]));
    blob.download = 'part-' + started++ + '.bin';
    blob.click();
    setTimeout(next, 300);
  })();
});
document.getElementById('print').addEventListener('click', function () {
  report('asked', null);
  window.print();
});
addEventListener('load', function () { report('panel', null); });
</script>"""


class PrintAfterDownloadTest(DownloadCase):
    """The page's window.print() opens the print dialog after each way a
    download of the top frame ends."""

    def start_and_save(self, many=False):
        self.start(panel_page=PRINT_PAGE % (3 if many else 0))
        self.display.click(self.window, 200, 150)
        self.server.wait_for_report("saving")

    def assert_print_opens(self):
        self.display.click(self.window, 700, 150)
        self.server.wait_for_report("asked")
        dialog = self.display.find_window(name="^Print$", timeout=15)
        time.sleep(1)  # the dialog lists its printers after it maps
        self.display.screenshot(self.session.artifact("print-after-download.png"))
        self.display.key(dialog, "Escape")
        self.assertEqual(wait_for(lambda: self.display.windows(pid=self.program.pid), [self.window]), [self.window])
        self.assertTrue(self.program.running())

    def test_after_a_cancelled_download(self):
        self.start_and_save()
        self.display.key(self.chooser("export.bin"), "Escape")
        self.assertEqual(wait_for(lambda: self.display.windows(name="^Save "), []), [])
        time.sleep(1)
        self.assertEqual(self.folder_files(), [])
        self.assert_print_opens()

    def test_after_a_finished_download(self):
        self.start_and_save()
        self.display.key(self.chooser("export.bin"), "Return")
        self.assertTrue(wait_until(lambda: "export.bin" in self.folder_files(), timeout=20), self.folder_files())
        self.assertEqual(self.read("export.bin"), DATA)
        self.assert_print_opens()

    def test_after_a_download_refused_by_the_bound(self):
        self.start_and_save(many=True)
        self.assertTrue(wait_until(lambda: "too many without the user acting" in self.program.stderr, timeout=15),
                        self.program.stderr)
        choosers = lambda: self.display.windows(name="^Save ")
        self.assertEqual(wait_for(lambda: len(choosers()), 3), 3)
        self.assertEqual(self.display.windows(name="^Save .*export"), [])
        for chooser in choosers():
            time.sleep(0.5)
            self.display.key(chooser, "Escape")
        self.assertEqual(wait_for(choosers, []), [])
        time.sleep(1)
        self.assert_print_opens()

if __name__ == "__main__":
    unittest.main()
