"""The window's context menu, read through the desktop's accessibility
service while it is open: only editing, copying and spelling suggestions,
nothing that opens a window, navigates or saves a file; no menu where
nothing is left; the page's own `contextmenu` handling first; misspelled
words in English and Persian with their suggestions, and none where the
page turns spell checking off."""
import time

from harness import accessibility, session

PANEL = "https://panel.kivro.io/app/videoedit?standalone=1"
E2E_HOSTS = ["panel.kivro.io"]

PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC"
EDITING = ["Cut", "Copy", "Paste", "-", "Select All"]

# Each element at a place of its own, in CSS pixels of the view.
PAGE = """<!doctype html><meta charset=utf-8>
<script src='/__harness.js'></script>
<style>body { margin: 0; font: 30px sans-serif; } body > * { position: absolute; margin: 0; }
textarea { width: 400px; height: 60px; font: 30px sans-serif; }</style>
<body>
<a href='/app/elsewhere' style='left: 0; top: 0'>a link</a>
<img src='data:image/png;base64,%s' style='left: 300px; top: 0; width: 80px; height: 80px'>
<p id=words style='left: 0; top: 100px'>plain words</p>
<div id=own style='left: 500px; top: 0; width: 200px; height: 80px; background: #ddd'>own menu</div>
<textarea id=english spellcheck=true style='left: 0; top: 200px'>helo</textarea>
<textarea id=persian lang=fa dir=rtl style='left: 0; top: 300px'>دنیاا</textarea>
<textarea id=unchecked spellcheck=false style='left: 0; top: 400px'>helo</textarea>
<script>
document.getElementById('own').addEventListener('contextmenu', e => { e.preventDefault(); report('own', e.button); });
report('ready', null);
</script>""" % PNG


class ContextMenuTest(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = self.shell_for_https_panel(PANEL)
        self.accessibility = accessibility.AccessibilityService(self.display, self.session.world.dir).start()
        self.addCleanup(self.accessibility.stop)
        self.server.add_page(PANEL, PAGE)
        self.program = self.launch(self.binary, env=self.accessibility.env())
        self.server.wait_for_report("ready")
        self.window = self.program.window()
        time.sleep(0.5)  # laid out

    def menu_at(self, x, y, focus=False, shot=None):
        """The items of the menu a right-click at (x, y) opens; [] if none.
        focus: a click there first (the engine marks the word at the caret;
        the shell starts spell checking when the user first enters a text
        field, so the first click may come before the dictionaries)."""
        if focus:
            for _ in range(2):
                self.display.click(self.window, x, y)
                time.sleep(0.5)
        self.display.click(self.window, x, y, button=3)
        items = self.accessibility.open_menu_items(self.program.pid, timeout=3)
        if shot:
            self.display.screenshot(self.session.artifact(shot))
        self.display.run("xdotool", "key", "Escape")
        time.sleep(0.2)
        return items

    def test_only_copying_and_editing_and_no_menu_where_nothing_is_left(self):
        cases = {
            "link": ((20, 15), ["Copy Link Location"]),
            "image": ((340, 40), ["Copy Image", "Copy Image Address"]),
            # Back, Forward, Reload and Stop are gone: no menu at all.
            "page": ((900, 600), []),
            "plain text": ((20, 120), []),
        }
        for name, ((x, y), expected) in cases.items():
            with self.subTest(name=name):
                self.assertEqual(self.menu_at(x, y), expected)
        with self.subTest(name="selection"):
            self.display.run("xdotool", "mousemove", "--window", str(self.window), "2", "115",
                             "mousedown", "1", "mousemove", "--window", str(self.window), "160", "125", "mouseup", "1")
            time.sleep(0.3)
            self.assertEqual(self.menu_at(40, 120), ["Copy"])
        with self.subTest(name="the page's own menu"):
            self.assertEqual(self.menu_at(600, 40), [])
            self.assertEqual(self.server.wait_for_report("own")["data"], 2)

    def test_misspelled_words_offer_suggestions_unless_the_page_turns_checking_off(self):
        cases = {
            "english": ((30, 230), "hello"),
            "persian": ((370, 330), "دنیا"),
        }
        for name, ((x, y), suggestion) in cases.items():
            with self.subTest(name=name):
                items = self.menu_at(x, y, focus=True, shot="context-menu-%s.png" % name)
                self.assertIn(suggestion, items)
                # Suggestions first, then the editing items.
                self.assertEqual(items[-6:], ["-"] + EDITING)
        with self.subTest(name="spellcheck=false"):
            self.assertEqual(self.menu_at(30, 430, focus=True), EDITING)
