"""Menus that a panel page builds, in the real window: a menu bar with a
submenu and a check item, a pop-up, clicks and accelerator keys sent to the
window with xdotool, a closed handle taking its item off the bar, and the
refusals for pages the permission tables do not cover."""
import json
import os
import threading

from harness import app, session
from harness.display import wait_for, wait_until
from harness.server import Response

PANEL = "https://panel.kivro.io/app/videoedit?standalone=1"
E2E_HOSTS = ["panel.kivro.io", "other.example.test"]
DEFAULT_SETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                            "config", "permissions", "core-defaults.json")

CALLS = """
var core = window.__WEBSHELL__.core, events = window.__WEBSHELL__.event;
function call(name, args) {
  return core.invoke(name, args || {}).then(function (v) { return {ok: v}; }, function (e) { return {error: String(e)}; });
}
"""

# The page builds its menus, then makes the calls the test hands it through
# /__step, one list at a time, and reports the answers with its view's height.
PAGE = """<!doctype html><meta charset=utf-8><body style='margin:0;background:#fff'>
<script src='/__harness.js'></script><script>""" + CALLS + """
async function make(args, cmd) {
  var got = await call(cmd || 'menu.create_item', args);
  if (!('ok' in got)) throw new Error(JSON.stringify(got));
  return got.ok;
}
async function bulk(menu, count) {
  for (var i = 0; i < count; i++) {
    var item = await make({kind: 'item', text: 'Item ' + i});
    var added = await call('menu.append', {menu: menu, item: item});
    if (!('ok' in added)) return added;
  }
  return call('menu.items', {rid: menu}).then(function (r) { return {ok: r.ok.length}; });
}
async function steps() {
  for (var n = 1; ; n++) {
    var step = await (await fetch('/__step?n=' + n, {cache: 'no-store'})).json();
    var answers = [];
    for (var i = 0; i < step.length; i++) {
      answers.push(step[i][0] === 'bulk' ? await bulk(step[i][1], step[i][2]) : await call(step[i][0], step[i][1]));
    }
    await report('answers', {answers: answers, innerHeight: innerHeight});
  }
}
(async function () {
  await events.listen('webshell://menu-activated', function (e) { report('activated', e.payload); });
  var save = await make({kind: 'item', id: 'save', text: '_Save', accelerator: 'Ctrl+S', icon: 'document-save'});
  var wrap = await make({kind: 'check', id: 'wrap', text: '_Wrap lines'});
  var line = await make({kind: 'separator'});
  var off = await make({kind: 'item', id: 'off', text: 'Disabled', enabled: false});
  var file = await make({kind: 'submenu', id: 'file', text: '_File', items: [save, wrap, line, off]});
  var undo = await make({kind: 'item', id: 'undo', text: '_Undo', accelerator: 'Ctrl+Shift+Z'});
  // The page has every key first: what it prevents fires no item.
  var kept = await make({kind: 'item', id: 'kept', text: '_Kept by the page', accelerator: 'Ctrl+U'});
  document.addEventListener('keydown', function (e) {
    if (e.ctrlKey && e.key === 'u') { e.preventDefault(); report('page-key', e.key); }
  });
  var edit = await make({kind: 'submenu', id: 'edit', text: '_Edit', items: [undo, kept]});
  var help = await make({kind: 'submenu', id: 'help', text: '_Help', items: []});
  var bar = await make({items: [file, edit, help]}, 'menu.create_menu');
  var cut = await make({kind: 'item', id: 'cut', text: 'Cu_t'});
  var paste = await make({kind: 'item', id: 'paste', text: '_Paste'});
  var context = await make({items: [cut, paste]}, 'menu.create_menu');
  await report('built', {save: save, wrap: wrap, file: file, edit: edit, undo: undo, help: help, bar: bar,
                         context: context, cut: cut, paste: paste});
  steps();
})();
</script>"""

# A caller that no grant covers (a frame from another origin, a window that
# a page opened) calls every menu and tray command.
CALL_EVERY = """<!doctype html><script src='/__harness.js'></script><script>""" + CALLS + """
var names = %s;
Promise.all(names.map(function (n) { return call(n, {rid: 1, id: 'x', kind: 'item'}); }))
  .then(function (r) { report(%s, {origin: self.origin, answers: r}); });
</script>"""

# The panel opens a second window, on its own origin, when it is clicked.
OPENER = """<!doctype html><script src='/__harness.js'></script>
<body style='margin:0'><a id=open href='#' style='display:block;height:100vh'>open</a><script>
document.getElementById('open').addEventListener('click', function (e) {
  e.preventDefault();
  report('opened', {returned: window.open('/app/second', 'second', 'width=600,height=500') !== null});
});
report('ready', null);
</script>"""


def menu_and_tray_names():
    with open(DEFAULT_SETS, encoding="utf-8") as source:
        sets = json.load(source)["sets"]
    return [name for entry in sets if entry["identifier"] in ("core:menu:default", "core:tray:default")
            for name in entry["commands"]]


class Steps:
    """Hands the page one list of calls per request, as the test adds them."""

    def __init__(self, test):
        self.test = test
        self.lists = []
        self.done = 0
        self.ready = threading.Condition()
        test.server.add_handler("https://panel.kivro.io/__step", self._next)

    def _next(self, request):
        with self.ready:
            self.ready.wait_for(lambda: len(self.lists) > self.done, timeout=60)
            calls = self.lists[self.done] if len(self.lists) > self.done else []
            self.done += 1
        return Response(json.dumps(calls), "application/json", {"Cache-Control": "no-store"})

    def run(self, *calls, timeout=60):
        with self.ready:
            self.lists.append(list(calls))
            self.ready.notify_all()
            count = len(self.lists)
        got = self.test.server.wait_for_report("answers", count=count, timeout=timeout)
        return (got if count > 1 else [got])[-1]["data"]


class MenuBarTest(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")

    def activations(self, count):
        got = self.server.wait_for_report("activated", count=count, timeout=20)
        return [r["data"] for r in (got if count > 1 else [got])]

    def click(self, window, x, y):
        self.display.run("xdotool", "mousemove", "--window", str(window), str(x), str(y), "sleep", "0.2",
                         "click", "1", "sleep", "0.3")

    def bar_pixels(self, window, height):
        width, _, raw = self.display.pixels(window)
        return [raw[(y * width) * 3:(y * width + 200) * 3] for y in range(height)]

    def test_menu_bar_popup_accelerators_and_closed_handles(self):
        steps = Steps(self)
        self.server.add_page(PANEL, PAGE)
        program = self.launch(self.binary)
        window = program.window()
        rid = self.server.wait_for_report("built")["data"]
        _, inner_height = self.display.inner_size(window)
        first = steps.run(["menu.set_window_menu", {"rid": rid["bar"]}], ["menu.window_menu", {}])
        self.assertEqual(first["answers"], [{"ok": None}, {"ok": rid["bar"]}])
        # The bar sits above the view: what the view lost is the bar's height.
        bar = wait_until(lambda: inner_height - steps.run()["innerHeight"], timeout=10)
        self.assertTrue(20 <= bar <= 40, bar)
        self.display.screenshot(self.session.artifact("menus-before.png"), window)
        before = self.bar_pixels(window, bar)
        # Rows of the open File menu below the bar (Adwaita: about 30 pixels each).
        save_y, wrap_y, off_y = bar + 17, bar + 47, bar + 75

        with self.subTest("clicks on the bar's items"):
            self.click(window, 15, bar // 2)
            # The open menu is a window of its own, so the whole screen.
            self.display.screenshot(self.session.artifact("menus-file-open.png"))
            self.click(window, 60, save_y)
            self.click(window, 15, bar // 2)
            self.click(window, 60, wrap_y)
            self.click(window, 15, bar // 2)
            self.click(window, 60, off_y)  # disabled: no event
            self.display.run("xdotool", "key", "Escape")
            self.assertEqual(sorted(self.activations(2), key=lambda a: a["rid"]), [
                {"id": "save", "rid": rid["save"], "checked": None, "source": "menubar"},
                {"id": "wrap", "rid": rid["wrap"], "checked": True, "source": "menubar"}])
            read = steps.run(["menu.describe", {"rid": rid["wrap"]}])["answers"][0]["ok"]
            self.assertEqual((read["kind"], read["checked"], read["text"]), ("check", True, "_Wrap lines"))

        with self.subTest("accelerator keys while the window has focus"):
            self.display.run("xdotool", "windowactivate", "--sync", str(window), "sleep", "0.3",
                             "key", "ctrl+s", "sleep", "0.2", "key", "ctrl+shift+z")
            self.assertEqual(sorted((a["id"], a["source"]) for a in self.activations(4)[2:]),
                             [("save", "menubar"), ("undo", "menubar")])
            self.display.run("xdotool", "key", "ctrl+u")
            self.assertEqual(self.server.wait_for_report("page-key")["data"], "u")
            wait_until(lambda: False, timeout=0.5)  # room for an activation, which must not come
            self.assertEqual(len(self.server.reports("activated")), 4)

        with self.subTest("a pop-up at a point in the view"):
            shown = steps.run(["menu.popup", {"rid": rid["context"], "x": 300, "y": 200}])
            self.assertEqual(shown["answers"], [{"ok": None}])
            wait_until(lambda: False, timeout=0.5)  # let it draw
            self.display.screenshot(self.session.artifact("menus-popup.png"))
            self.click(window, 330, bar + 200 + 13)  # the first row: Cut
            self.assertEqual(self.activations(5)[4], {"id": "cut", "rid": rid["cut"], "checked": None,
                                                      "source": "popup"})

        with self.subTest("a pop-up at the pointer"):
            self.display.run("xdotool", "mousemove", "--window", str(window), "500", str(bar + 300), "sleep", "0.2")
            self.assertEqual(steps.run(["menu.popup", {"rid": rid["context"]}])["answers"], [{"ok": None}])
            wait_until(lambda: False, timeout=0.5)
            self.click(window, 530, bar + 300 + 35)  # the second row: Paste
            self.assertEqual(self.activations(6)[5], {"id": "paste", "rid": rid["paste"], "checked": None,
                                                      "source": "popup"})

        with self.subTest("ten thousand items in a shown submenu"):
            got = steps.run(["bulk", rid["help"], 10000], timeout=240)
            self.assertEqual(got["answers"], [{"ok": 10000}])
            self.assertTrue(program.running())

        with self.subTest("closing a handle takes the item off the bar"):
            closed = steps.run(["resources.close", {"rid": rid["edit"]}], ["menu.items", {"rid": rid["bar"]}],
                               ["menu.set_text", {"rid": rid["edit"], "text": "Again"}],
                               ["menu.remove_window_menu", {}], ["menu.window_menu", {}],
                               ["menu.set_window_menu", {"rid": rid["bar"]}])
            self.assertEqual(closed["answers"], [
                {"ok": None}, {"ok": [rid["file"], rid["help"]]},
                {"error": "resource %d does not exist" % rid["edit"]}, {"ok": None}, {"ok": None}, {"ok": None}])
            # "Help" moved left into the place "Edit" had, while "File" at the
            # bar's start looks the same (the bar is drawn anew, so wait for it).
            def redrawn():
                after = self.bar_pixels(window, bar)
                same_start = [row[:30 * 3] for row in after] == [row[:30 * 3] for row in before]
                return same_start and after != before
            self.assertTrue(wait_until(redrawn, timeout=10))
            self.display.screenshot(self.session.artifact("menus-after.png"), window)

        with self.subTest("the shell still answers and closes cleanly"):
            self.assertEqual(steps.run(["menu.describe", {"rid": rid["save"]}])["answers"][0]["ok"]["id"], "save")
            self.display.close(window)
            self.assertEqual(program.wait(timeout=20), 0, program.stderr)


class RefusalTest(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        self.names = menu_and_tray_names()
        self.assertEqual(len(self.names), 34)

    def assert_refused(self, got, origin):
        self.assertEqual(got["origin"], origin)
        self.assertEqual(got["answers"], [{"error": "command %s is not allowed for this page" % n}
                                          for n in self.names])

    def test_every_menu_and_tray_command_is_refused_to_an_uncovered_frame(self):
        self.server.add_page("https://other.example.test/frame", CALL_EVERY % (json.dumps(self.names), "'frame'"))
        self.server.add_page(PANEL, "<!doctype html><iframe src='https://other.example.test/frame'></iframe>")
        self.launch(self.binary)
        self.assert_refused(self.server.wait_for_report("frame")["data"], "https://other.example.test")

    def test_every_menu_and_tray_command_is_refused_to_another_window(self):
        self.server.add_page("https://panel.kivro.io/app/second", CALL_EVERY % (json.dumps(self.names), "'second'"))
        self.server.add_page(PANEL, OPENER)
        program = self.launch(self.binary)
        window = program.window()
        self.server.wait_for_report("ready")
        self.display.click(window, 200, 150)
        self.assertEqual(self.server.wait_for_report("opened")["data"], {"returned": True})
        self.assert_refused(self.server.wait_for_report("second")["data"], "https://panel.kivro.io")
        self.assertEqual(len(self.display.windows(pid=program.pid)), 2)
