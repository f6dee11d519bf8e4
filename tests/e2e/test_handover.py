"""Files from other programs reaching the panel as File objects: a real drag
of two files from another program on the display, dropped on the panel and
on a frame of another origin inside it; and a real image on the clipboard,
set by another program, pasted with ctrl+V. WebKitGTK 2.50 gives a drop from
another program no files and a pasted image none, and the shell hands both
over; 2.54 gives the drop none as well, but a pasted image as a file of its
own, and the shell leaves that paste to it."""
import glob
import os
import stat
import struct
import time
import zlib

from harness import hanging_files, outside_program, session
from harness.engine import engine_version

PANEL = "https://panel.kivro.io/app/videoedit?standalone=1"
FRAME = "https://frames.example/inner"
OWN_FRAME = "https://panel.kivro.io/app/inner"
E2E_HOSTS = ["panel.kivro.io", "frames.example"]
IDENTIFIER = "io.kivro.desktop.videoedit"


def noise_png(width, height):
    """A PNG of random pixels (which no encoder shrinks: the slowest to
    encode again), stored with the fastest compression."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = width * 3
    noise = os.urandom(row * height)
    raw = b"".join(b"\0" + noise[y * row:(y + 1) * row] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


RED_PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c"
                        "63f8cfc000440c100a001fee03fd8b5f14d40000000049454e44ae426082")

# What the page reads of each dropped or pasted file: its name, type and
# size, and its first bytes through the file on disk; and whether the event
# is the engine's own.
DESCRIBE = """
async function describe(event, data) {
  // Read at once: the engine's own event lets its data be read only while
  // it is dispatched.
  const types = Array.from(data.types), given = Array.from(data.files), trusted = event.isTrusted;
  const files = [];
  for (const file of given) {
    const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
    files.push({name: file.name, type: file.type, size: file.size, head: Array.from(head),
                text: await file.slice(0, 4).text(), tail: await file.slice(file.size - 4).text(),
                isFile: file instanceof File});
  }
  return {files, types, trusted};
}
"""

FRAME_PAGE = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<body style='margin: 0; height: 100vh; background: #fdd'>
<script>%s
addEventListener('dragover', e => e.preventDefault());
addEventListener('drop', async e => { e.preventDefault(); report('frame-drop', await describe(e, e.dataTransfer)); });
</script>""" % DESCRIBE
OWN_FRAME_PAGE = FRAME_PAGE.replace("frame-drop", "own-frame-drop")

# The panel fills the window; the frame of another origin sits at its right.
PANEL_PAGE = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<body style='margin: 0; height: 100vh; background: #def'>
<div id=editor contenteditable style='position: absolute; left: 0; top: 0; width: 400px; height: 200px'>text</div>
<input id=picker type=file multiple style='position: absolute; left: 650px; top: 0; width: 200px; height: 60px'>
<p id=shown style='position: absolute; left: 0; top: 250px; font: 24px sans-serif'></p>
<div id=handle draggable=true style='position: absolute; left: 450px; top: 0; width: 150px; height: 100px; background: #9c9'>drag me</div>
<iframe src='%s' style='position: absolute; right: 0; top: 0; width: 500px; height: 100%%; border: 0'></iframe>
<iframe src='/app/inner' style='position: absolute; left: 0; bottom: 0; width: 400px; height: 200px; border: 0'></iframe>
<script>%s
addEventListener('dragover', e => e.preventDefault());
document.getElementById('picker').addEventListener('change', e =>
  report('picked', Array.from(e.target.files, f => [f.name, f.size])));
addEventListener('drop', async e => {
  if (e.target.id === 'picker') return;  // the input takes it
  e.preventDefault();
  document.getElementById('shown').textContent = Array.from(e.dataTransfer.files, f => f.name + ' ' + f.size).join(', ');
  report('drop', Object.assign(await describe(e, e.dataTransfer), {target: e.target.localName,
                                                                   activation: navigator.userActivation ? navigator.userActivation.isActive : null}));
});
addEventListener('paste', async e => {
  setTimeout(() => report('text', document.getElementById('editor').textContent), 300);
  report('paste', Object.assign(await describe(e, e.clipboardData), {target: e.target.id || e.target.localName}));
});
new MutationObserver(() => { if (document.querySelector('#editor img')) report('inserted', null); })
  .observe(document.getElementById('editor'), {childList: true, subtree: true});
// A drag of the page's own that names a file on disk.
document.getElementById('handle').addEventListener('dragstart', e => {
  e.dataTransfer.setData('text/uri-list', 'file:///etc/hostname');
  report('dragstart', null);
});
// From ctrl+V until its paste arrives, and from a drag's entry until its
// drop, cheap calls one after another, each one's time kept.
async function cheap_calls_until(event) {
  let arrived = false;
  addEventListener(event, () => { arrived = true; }, {once: true});
  const times = [];
  while (!arrived) {
    const start = performance.now();
    await window.__WEBSHELL__.core.invoke('app.version', {});
    times.push(performance.now() - start);
  }
  report('cheap', {count: times.length, max: Math.max(0, ...times), slow: times.filter(t => t > 50).length});
}
addEventListener('keydown', e => { if (e.ctrlKey && e.key === 'v') cheap_calls_until('paste'); });
let dragging = false;
addEventListener('dragenter', () => { if (!dragging) { dragging = true; cheap_calls_until('drop'); } });
onload = () => report('ready', null);
</script>""" % (FRAME, DESCRIBE)


class HandoverTest(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = self.shell_for_https_panel(PANEL)
        if not outside_program.binary():
            self.skipTest("%s is not set" % outside_program.BINARY_VARIABLE)
        # The engine's own paste of an image carries it as a file from 2.54.
        self.engine_pastes_images = engine_version() >= (2, 54)
        self.server.add_page(PANEL, PANEL_PAGE)
        self.server.add_page(FRAME, FRAME_PAGE)
        self.server.add_page(OWN_FRAME, OWN_FRAME_PAGE)
        self.program = self.launch(self.binary)
        self.server.wait_for_report("ready")
        self.window = self.program.window()
        self.files = os.path.join(self.session.world.dir, "dropped")
        os.makedirs(self.files, exist_ok=True)

    def write(self, name, data, size=None):
        """A file starting with data; with size, that large (sparse, so it
        takes no room on disk) and ending in b"TAIL"."""
        path = os.path.join(self.files, name)
        with open(path, "wb") as out:
            out.write(data)
            if size is not None:
                out.seek(size - 4)
                out.write(b"TAIL")
        return path

    def peak_memory(self):
        """The largest peak resident size (VmHWM, bytes) among the shell's
        processes."""
        peaks = []
        for pid in self.program.processes():
            try:
                with open("/proc/%d/status" % pid) as status:
                    for line in status:
                        if line.startswith("VmHWM:"):
                            peaks.append(int(line.split()[1]) * 1024)
            except OSError:
                pass
        return max(peaks)

    def window_origin(self):
        out = self.display.run("xdotool", "getwindowgeometry", str(self.window)).stdout.decode()
        x, y = out.split("Position: ")[1].split()[0].split(",")
        return int(x), int(y)

    def test_two_files_dropped_from_another_program_arrive_as_files_only_in_the_panel_origin(self):
        # A video of 3 GiB: the page's File reads it from the disk, so no
        # process of the shell holds it.
        size = 3 << 30
        video = self.write("take one.webm", b"\x1aE\xdf\xa3", size)
        notes = self.write("notes.txt", b"AAAA and moreTAIL")
        source = outside_program.drag_source(self.display, [video, notes])
        self.addCleanup(source.stop)
        left, top = self.window_origin()
        outside_program.drag(self.display, left + 600, top + 400)
        dropped = self.server.wait_for_report("drop")["data"]
        source.stop()
        time.sleep(0.5)  # drawn
        self.display.screenshot(self.session.artifact("handover-drop.png"), self.window)
        self.assertEqual(dropped["files"], [
            {"name": "take one.webm", "type": "video/webm", "size": size, "head": [0x1a, 0x45, 0xdf, 0xa3],
             "text": b"\x1aE\xdf\xa3".decode(), "tail": "TAIL", "isFile": True},
            {"name": "notes.txt", "type": "text/plain", "size": 17, "head": [65, 65, 65, 65], "text": "AAAA",
             "tail": "TAIL", "isFile": True},
        ])
        self.assertLess(self.peak_memory(), 1 << 30)
        self.assertIn("Files", dropped["types"])
        # The shell's event: the engine's own drop brings no files.
        self.assertIs(dropped["trusted"], False)
        self.assertEqual(dropped["target"], "body")
        # The hand-over's own act leaves the page no activation.
        self.assertIs(dropped["activation"], False)

        # Dropped on a file input, they fill it.
        source = outside_program.drag_source(self.display, [video, notes])
        self.addCleanup(source.stop)
        outside_program.drag(self.display, left + 750, top + 30)
        self.assertEqual(self.server.wait_for_report("picked")["data"], [["take one.webm", size], ["notes.txt", 17]])
        source.stop()

        # A frame of the panel's own origin gets them too.
        source = outside_program.drag_source(self.display, [video, notes])
        self.addCleanup(source.stop)
        width, height = self.display.inner_size(self.window)
        outside_program.drag(self.display, left + 200, top + height - 100)
        own = self.server.wait_for_report("own-frame-drop")["data"]
        self.assertEqual([(f["name"], f["size"]) for f in own["files"]], [("take one.webm", size), ("notes.txt", 17)])

        # A frame of another origin gets the drop, without files.
        source.stop()
        source = outside_program.drag_source(self.display, [video, notes])
        self.addCleanup(source.stop)
        outside_program.drag(self.display, left + width - 250, top + 400)
        framed = self.server.wait_for_report("frame-drop")["data"]
        self.assertIs(framed["trusted"], True)
        self.assertEqual(framed["files"], [])
        self.assertNotIn("Files", framed["types"])
        self.assertEqual(len(self.server.reports("drop")), 1)

    def test_a_drop_from_a_folder_that_hangs_leaves_the_window_answering(self):
        # What a dropped address names is looked at off the loop: a network
        # mount that never answers holds a worker, not the window, and the
        # page gets its drop without the file once it has waited a second.
        try:
            folder = hanging_files.HangingFolder(os.path.join(self.session.world.dir, "hanging"))
        except hanging_files.Unavailable as unavailable:
            self.skipTest(str(unavailable))
        self.addCleanup(folder.close)
        source = outside_program.drag_source(self.display, [os.path.join(folder.path, "take one.webm")])
        self.addCleanup(source.stop)
        left, top = self.window_origin()
        outside_program.drag(self.display, left + 600, top + 400)
        dropped = self.server.wait_for_report("drop", timeout=10)["data"]
        self.assertEqual((dropped["files"], dropped["target"]), ([], "body"))
        self.assertGreater(folder.lookups(), 0)  # still waiting
        # Hundreds of cheap calls at least (thousands on a fast machine), all
        # but one in a thousand within 50 ms.
        cheap = self.server.wait_for_report("cheap")["data"]
        self.assertGreater(cheap["count"], 200, cheap)
        self.assertLessEqual(cheap["slow"], max(1, cheap["count"] // 1000), cheap)
        self.assertLess(cheap["max"], 250, cheap)

    def test_a_drag_of_the_page_own_naming_a_file_brings_no_file(self):
        left, top = self.window_origin()
        outside_program.drag(self.display, left + 600, top + 400, from_x=left + 525, from_y=top + 50)
        self.server.wait_for_report("dragstart")
        dropped = self.server.wait_for_report("drop")["data"]
        self.assertEqual(dropped["files"], [])

    def paste(self, how, what=None, count=1):
        """What the panel's paste listener got for ctrl+V in its editable text
        with the outside program holding the clipboard (`how`: its mode,
        `what` its argument, by default an image file)."""
        owner = outside_program.OutsideProgram(self.display, how, what or self.write("red.png", RED_PNG))
        self.addCleanup(owner.stop)
        self.display.click(self.window, 100, 100)  # into the editable text
        self.display.key(self.window, "ctrl+v")
        pasted = self.server.wait_for_report("paste", count=count)
        owner.stop()
        return pasted[-1]["data"] if count > 1 else pasted["data"]

    def test_an_image_copied_with_html_beside_it_is_pasted_as_a_file_with_the_html_and_text_as_ever(self):
        pasted = self.paste("clipboard-image-html")
        self.assertEqual([(f["name"], f["type"], f["head"]) for f in pasted["files"]],
                         [("image.png", "image/png", [0x89, 0x50, 0x4e, 0x47])])
        self.assertIn("text/html", pasted["types"])
        self.assertIn("Files", pasted["types"])
        self.assertIs(pasted["trusted"], self.engine_pastes_images)
        # Only the engine's own paste, not prevented, puts the image into the
        # text as well.
        time.sleep(0.5)
        self.assertEqual(bool(self.server.reports("inserted")), self.engine_pastes_images)

        # Text copied next pastes as the engine pastes it, into the text.
        pasted = self.paste("clipboard-text", "pasted words", count=2)
        self.assertEqual((pasted["files"], pasted["types"]), ([], ["text/plain"]))
        self.assertIn("pasted words", self.server.wait_for_report("text", count=2)[-1]["data"])

    def test_an_outside_page_pastes_as_the_engine_gives_it(self):
        outside = "https://frames.example/editor"
        self.server.add_page(outside, """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script>
<div id=editor contenteditable style='width: 400px; height: 200px'>text</div>
<script>
addEventListener('paste', e => report('paste', {trusted: e.isTrusted, files: e.clipboardData.files.length,
                                                types: Array.from(e.clipboardData.types)}));
onload = () => report('outside', null);
</script>""")
        self.server.add_page(PANEL, "<script>location = '%s';</script>" % outside)
        self.display.key(self.window, "F5")
        self.server.wait_for_report("outside")
        pasted = self.paste("clipboard-image-html")
        self.assertEqual((pasted["trusted"], pasted["files"]), (True, 1 if self.engine_pastes_images else 0))

    def test_a_large_pasted_image_is_written_while_the_page_calls_answer_at_once(self):
        if self.engine_pastes_images:
            self.skipTest("the engine gives this paste a file of its own: the shell writes none")
        # Written again as PNG, an image of this size keeps the encoder busy
        # for a third of a second: off the loop, the page's cheap calls answer
        # meanwhile.
        pasted = self.paste("clipboard-image-html", self.write("noise.png", noise_png(2400, 1600)))
        self.assertEqual([(f["name"], f["type"], f["head"]) for f in pasted["files"]],
                         [("image.png", "image/png", [0x89, 0x50, 0x4e, 0x47])])
        self.assertGreater(pasted["files"][0]["size"], 2400 * 1600 * 3)
        # Hundreds of cheap calls at least (how many depends on how fast the
        # machine pastes), all but one in a thousand within 50 ms and none
        # held long (the engine's own part of the paste takes a moment now
        # and then); with the image made on the loop, a few dozen calls were
        # made and one waited a third of a second.
        cheap = self.server.wait_for_report("cheap")["data"]
        self.assertGreater(cheap["count"], 200, cheap)
        self.assertLessEqual(cheap["slow"], max(1, cheap["count"] // 1000), cheap)
        self.assertLess(cheap["max"], 250, cheap)

    def test_an_image_another_program_put_on_the_clipboard_is_pasted_as_a_file(self):
        # What an earlier run left in the folder goes before the first paste.
        pasted_folder = os.path.join(self.program.env["XDG_CACHE_HOME"], IDENTIFIER, "pasted")
        leftover = os.path.join(pasted_folder, "paste-earlier")
        os.makedirs(leftover)
        self.write("kept.txt", b"the user's")
        os.symlink(os.path.join(self.files, "kept.txt"), os.path.join(pasted_folder, "paste-link"))
        with open(os.path.join(leftover, "image.png"), "wb") as out:
            out.write(RED_PNG)
        pasted = self.paste("clipboard-image")
        self.assertEqual(len(pasted["files"]), 1)
        file = pasted["files"][0]
        self.assertEqual((file["name"], file["type"], file["head"], file["isFile"]),
                         ("image.png", "image/png", [0x89, 0x50, 0x4e, 0x47], True))
        self.assertGreater(file["size"], 20)
        self.assertIn("Files", pasted["types"])
        self.assertEqual(pasted["target"], "editor")
        time.sleep(0.5)
        if self.engine_pastes_images:
            # The engine's own paste, with its own file: the shell writes
            # none and leaves the folder alone; not prevented, the engine
            # puts the image into the text as well.
            self.assertIs(pasted["trusted"], True)
            self.assertNotEqual(self.server.reports("inserted"), [])
            self.assertEqual(sorted(os.listdir(pasted_folder)), ["paste-earlier", "paste-link"])
            return
        self.assertIs(pasted["trusted"], False)
        # The engine put no image of its own into the text.
        self.assertEqual(self.server.reports("inserted"), [])
        # The page's File reads a private file of the user's, which goes with
        # the document.
        written = glob.glob(os.path.join(pasted_folder, "paste-*", "image.png"))
        self.assertEqual(len(written), 1)
        self.assertFalse(os.path.exists(leftover))
        self.assertTrue(os.path.exists(os.path.join(self.files, "kept.txt")))
        self.assertEqual(stat.S_IMODE(os.stat(written[0]).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(written[0])).st_mode), 0o700)
        self.display.key(self.window, "F5")
        self.server.wait_for_report("ready", count=2)
        self.assertFalse(os.path.exists(os.path.dirname(written[0])))
