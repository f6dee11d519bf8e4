"""Tray icons that a panel page makes, seen from a status-notifier watcher
of the test's own on the session's private bus: the icon, tooltip and menu
as set, clicks on the icon and on its menu sent through D-Bus, a refused
second id, removal, and a desktop without a tray."""
from harness import app, session
from harness.display import wait_for
from test_menus import CALLS, PANEL, Steps

E2E_HOSTS = ["panel.kivro.io"]
NO_HOST = "tray icons need a status-notifier host, and this desktop has none"

PAGE = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script><script>""" + CALLS + """
async function make(args, cmd) {
  var got = await call(cmd || 'menu.create_item', args);
  if (!('ok' in got)) throw new Error(JSON.stringify(got));
  return got.ok;
}
async function steps() {
  for (var n = 1; ; n++) {
    var step = await (await fetch('/__step?n=' + n, {cache: 'no-store'})).json();
    var answers = [];
    for (var i = 0; i < step.length; i++) answers.push(await call(step[i][0], step[i][1]));
    await report('answers', {answers: answers});
  }
}
(async function () {
  await events.listen('webshell://tray-activated', function (e) { report('tray', e.payload); });
  await events.listen('webshell://menu-activated', function (e) { report('menu', e.payload); });
  var open = await make({kind: 'item', id: 'open', text: '_Open editor', accelerator: 'Ctrl+O'});
  var mute = await make({kind: 'check', id: 'mute', text: '_Mute'});
  var line = await make({kind: 'separator'});
  var about = await make({kind: 'item', id: 'about', text: 'About', icon: 'help-about'});
  var more = await make({kind: 'submenu', id: 'more', text: 'More', items: [about]});
  var menu = await make({items: [open, mute, line, more]}, 'menu.create_menu');
  var dot = await make({rgba: [255, 0, 0, 255, 0, 0, 255, 255], width: 2, height: 1}, 'image.new');
  await report('built', {open: open, mute: mute, line: line, more: more, about: about, menu: menu, dot: dot});
  steps();
})();
</script>"""


def labels(node):
    """[label or type, [children...]] of a dbusmenu layout node."""
    _, props, children = node
    name = props.get("label", props.get("type", ""))
    return [name, [labels(child) for child in children]] if children else name


class TrayTest(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")

    def start(self):
        steps = Steps(self)
        self.server.add_page(PANEL, PAGE)
        self.program = self.launch(self.binary)
        return steps, self.server.wait_for_report("built")["data"]

    def test_a_tray_icon_on_the_watcher(self):
        watcher = self.start_status_watcher()
        steps, rid = self.start()
        made = steps.run(["tray.create", {"id": "kivro-tray", "icon": "video-x-generic", "title": "Kivro",
                                          "tooltip": "Kivro editor", "menu": rid["menu"]}],
                         ["tray.create", {"id": "kivro-tray", "icon": "video-x-generic"}],
                         ["tray.find", {"id": "kivro-tray"}], ["tray.list", {}])["answers"]
        self.assertIn("ok", made[0], made)
        tray = made[0]["ok"]
        self.assertEqual(made[1:], [{"error": "a tray icon with id kivro-tray already exists"}, {"ok": tray},
                                    {"ok": ["kivro-tray"]}])
        registered = watcher.wait_for_events(1)
        self.assertEqual([e["event"] for e in registered], ["registered"])
        service = registered[0]["service"]
        self.assertRegex(service, r"^org\.kde\.StatusNotifierItem-\d+-1$")

        with self.subTest("icon, tooltip and menu as set"):
            item = watcher.show(service)
            props = item["properties"]
            self.assertEqual({k: props[k] for k in ("Id", "Title", "IconName", "Status", "ItemIsMenu", "Menu")},
                             {"Id": "kivro-tray", "Title": "Kivro", "IconName": "video-x-generic",
                              "Status": "Active", "ItemIsMenu": False, "Menu": "/MenuBar"})
            self.assertEqual(props["ToolTip"], ["video-x-generic", [], "Kivro editor", ""])
            root = item["layout"][1]
            self.assertEqual(labels(root)[1], ["_Open editor", "_Mute", "separator", ["More", ["About"]]])
            open_props = root[2][0][1]
            self.assertEqual((open_props["shortcut"], open_props["enabled"]), ([["Control", "o"]], True))
            self.assertEqual((root[2][1][1]["toggle-type"], root[2][1][1]["toggle-state"]), ("checkmark", 0))
            self.assertEqual(root[2][3][2][0][1]["icon-name"], "help-about")

        with self.subTest("clicks on the icon and in its menu reach the page"):
            watcher.activate(service, 10, 20)
            watcher.activate(service, 11, 21, how="secondary")
            got = self.server.wait_for_report("tray", count=2)
            self.assertEqual(sorted((r["data"] for r in got), key=lambda d: d["x"]), [
                {"id": "kivro-tray", "rid": tray, "action": "primary", "x": 10, "y": 20},
                {"id": "kivro-tray", "rid": tray, "action": "secondary", "x": 11, "y": 21}])
            watcher.click(service, rid["open"])
            watcher.click(service, rid["mute"])
            watcher.click(service, rid["about"])
            # Each report is a request of its own, so they may arrive in any order.
            got = self.server.wait_for_report("menu", count=3)
            self.assertEqual(sorted((r["data"] for r in got), key=lambda d: d["rid"]), [
                {"id": "open", "rid": rid["open"], "checked": None, "source": "tray"},
                {"id": "mute", "rid": rid["mute"], "checked": True, "source": "tray"},
                {"id": "about", "rid": rid["about"], "checked": None, "source": "tray"}])
            self.assertEqual(watcher.show(service)["layout"][1][2][1][1]["toggle-state"], 1)

        with self.subTest("changes reach the watcher"):
            changed = steps.run(["tray.set_tooltip", {"rid": tray, "tooltip": "Rendering"}],
                                ["tray.set_attention", {"rid": tray, "attention": True}],
                                ["tray.set_icon", {"rid": tray, "image": rid["dot"]}],
                                ["menu.remove_at", {"menu": rid["menu"], "position": 2}])["answers"]
            self.assertEqual(changed, [{"ok": None}, {"ok": None}, {"ok": None}, {"ok": rid["line"]}])
            props = watcher.show(service)["properties"]
            self.assertEqual((props["ToolTip"][2], props["Status"], props["IconName"]), ("Rendering", "NeedsAttention", ""))
            self.assertEqual(props["IconPixmap"], [[2, 1, {"bytes": 8}]])
            self.assertEqual(labels(watcher.show(service)["layout"][1])[1], ["_Open editor", "_Mute", ["More", ["About"]]])

        with self.subTest("removing it unregisters it"):
            removed = steps.run(["tray.remove", {"rid": tray}], ["tray.find", {"id": "kivro-tray"}],
                                ["tray.set_title", {"rid": tray, "title": "x"}])["answers"]
            self.assertEqual(removed, [{"ok": None}, {"ok": None}, {"error": "resource %d does not exist" % tray}])
            self.assertEqual([e["event"] for e in watcher.wait_for_events(2)], ["registered", "unregistered"])
            again = steps.run(["tray.create", {"id": "kivro-tray"}])["answers"]
            self.assertIn("ok", again[0])
            self.assertEqual(watcher.wait_for_events(3)[2]["event"], "registered")

        with self.subTest("tray icons go away with the process"):
            self.program.kill()
            self.assertEqual([e["event"] for e in watcher.wait_for_events(4)][3], "unregistered")

    def test_a_desktop_without_a_tray(self):
        watcher = self.start_status_watcher(host=False)
        steps, rid = self.start()
        no_host = steps.run(["tray.create", {"id": "kivro-tray", "icon": "video-x-generic"}], ["tray.list", {}])
        self.assertEqual(no_host["answers"], [{"error": NO_HOST}, {"ok": []}])
        watcher.stop()
        no_watcher = steps.run(["tray.create", {"id": "kivro-tray"}], ["tray.find", {"id": "kivro-tray"}])
        self.assertEqual(no_watcher["answers"], [{"error": NO_HOST}, {"ok": None}])
        self.assertEqual(watcher.events(), [])
        self.assertTrue(self.program.running())
