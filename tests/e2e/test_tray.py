"""Tray icons that a panel page makes, seen from a status-notifier watcher
of the test's own on the session's private bus: the icon, tooltip and menu
as set, clicks on the icon and on its menu sent through D-Bus (a submenu's
row sends nothing), a refused second id, removal, a desktop without a tray,
a watcher that restarts or comes late, and a window that keeps answering
while a slow watcher or a menu with a huge image keeps the bus busy."""
import struct
import threading
import time
import zlib

from harness import app, session
from harness.display import wait_for, wait_until
from test_menus import CALLS, PANEL, Steps

E2E_HOSTS = ["panel.kivro.io"]
NO_HOST = "tray icons need a status-notifier host, and this desktop has none"

PAGE = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script><script>""" + CALLS + """
async function make(args, cmd) {
  var got = await call(cmd || 'menu.create_item', args);
  if (!('ok' in got)) throw new Error(JSON.stringify(got));
  return got.ok;
}
// Cheap calls one after the other until `done()`, each one's time kept.
async function cheap_calls(done) {
  var times = [];
  while (!done()) {
    var start = performance.now();
    await call('tray.list', {});
    times.push(performance.now() - start);
  }
  return {count: times.length, max: Math.max.apply(null, times.concat([0])),
          slow: times.filter(function (t) { return t > 50; }).length};
}
// The call `make()` starts, with cheap calls made while it is pending.
async function during(make) {
  var settled = false, start = performance.now(), answer;
  var pending = make().then(function (a) { answer = a; settled = true; });
  var probe = await cheap_calls(function () { return settled; });
  await pending;
  return {answer: answer, took: performance.now() - start, cheap: probe};
}
// ["during", cmd, args]: the call, with cheap calls made while it is pending;
// ["for", ms]: cheap calls for that long; ["big image", url]: an image from
// the PNG at url; ["during big image", url]: that, with cheap calls meanwhile.
async function step_call(step) {
  if (step[0] === 'during') return during(function () { return call(step[1], step[2]); });
  if (step[0] === 'for') {
    var end = performance.now() + step[1];
    return {cheap: await cheap_calls(function () { return performance.now() > end; })};
  }
  if (step[0] === 'big image' || step[0] === 'during big image') {
    var png = new Uint8Array(await (await fetch(step[1])).arrayBuffer());
    var decode = function () { return call('image.from_bytes', png); };
    return step[0] === 'big image' ? decode() : during(decode);
  }
  return call(step[0], step[1]);
}
async function steps() {
  for (var n = 1; ; n++) {
    var step = await (await fetch('/__step?n=' + n, {cache: 'no-store'})).json();
    var answers = [];
    for (var i = 0; i < step.length; i++) answers.push(await step_call(step[i]));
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


def solid_png(side):
    """A PNG of side x side opaque red pixels: a few hundred kilobytes that
    decode to side * side * 4 bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\x00" + b"\xff\x00\x00\xff" * side
    packer = zlib.compressobj(9)
    pixels = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", pixels) + chunk(b"IEND", b""))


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

    def start(self, env=None):
        steps = Steps(self)
        self.server.add_page(PANEL, PAGE)
        self.program = self.launch(self.binary, env=env)
        return steps, self.server.wait_for_report("built")["data"]

    def assert_answering(self, cheap):
        """Cheap calls answered within 50 ms all along: thousands of them (a
        window that stood still answers a handful), none slower, but for one
        in a thousand that a loaded machine's scheduler may hold up a little
        (under 250 ms; one request encoding a huge image took seconds)."""
        self.assertGreater(cheap["count"], 1000, cheap)
        self.assertLessEqual(cheap["slow"], cheap["count"] // 1000, cheap)
        self.assertLess(cheap["max"], 250, cheap)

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
            self.assertEqual(item["direction"], "ltr")  # an English interface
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
            # A submenu's row sends nothing, wherever it is clicked.
            watcher.click(service, rid["more"])
            watcher.click(service, rid["open"])
            watcher.click(service, rid["mute"])
            watcher.click(service, rid["about"])
            # Each report is a request of its own, so they may arrive in any order.
            got = self.server.wait_for_report("menu", count=3)
            time.sleep(0.5)  # room for a fourth report, which must not come
            got = self.server.reports("menu")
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
        self.assertEqual(watcher.events(), [])
        self.assertTrue(self.program.running())

    def test_the_icon_follows_the_watcher_that_comes_late_and_restarts(self):
        # No watcher when the page makes its icon: it is made, and waits.
        watcher = self.start_status_watcher(start=False)
        steps, rid = self.start(env={"LANGUAGE": "fa"})  # a Persian interface
        made = steps.run(["tray.create", {"id": "kivro-tray", "icon": "video-x-generic", "menu": rid["menu"]}],
                         ["tray.list", {}])["answers"]
        self.assertIn("ok", made[0], made)
        tray = made[0]["ok"]
        self.assertEqual(made[1], {"ok": ["kivro-tray"]})

        watcher.start()  # the panel comes
        first = watcher.wait_for_events(1)
        self.assertEqual([e["event"] for e in first], ["registered"])
        service = first[0]["service"]
        shown = watcher.show(service)
        self.assertEqual((shown["properties"]["Id"], shown["direction"]), ("kivro-tray", "rtl"))

        for restart in (1, 2):
            with self.subTest(restart=restart):
                watcher.stop()  # the panel goes, and comes back
                watcher.start()
                again = watcher.wait_for_events(1 + restart)
                self.assertEqual([e["event"] for e in again], ["registered"] * (1 + restart), again)
                self.assertEqual(again[-1]["service"], service)
                watcher.activate(service, 3, 4)
                got = self.server.wait_for_report("tray", count=restart)
                self.assertEqual(got[-1]["data"] if restart > 1 else got["data"],
                                 {"id": "kivro-tray", "rid": tray, "action": "primary", "x": 3, "y": 4})
                self.display.screenshot(self.session.artifact("tray-after-restart-%d.png" % restart))
        self.assertEqual(steps.run(["tray.remove", {"rid": tray}])["answers"], [{"ok": None}])
        self.assertEqual([e["event"] for e in watcher.wait_for_events(4)][-1], "unregistered")

    def test_a_slow_watcher_keeps_the_window_answering(self):
        # The watcher answers each registration 3 s late: the page's
        # promise waits that long, and its other calls do not.
        self.start_status_watcher(delay_ms=3000)
        steps, rid = self.start()
        during = steps.run(["during", "tray.create", {"id": "kivro-tray", "icon": "video-x-generic"}])["answers"][0]
        self.assertIn("ok", during["answer"], during)
        self.assertGreater(during["took"], 2900, during)
        # Before, the window stood still for the 3 s of the registration.
        self.assert_answering(during["cheap"])

    def test_a_huge_image_decodes_while_the_page_calls(self):
        side = 8192
        self.server.add_page("https://panel.kivro.io/big.png", solid_png(side), "image/png")
        steps, _ = self.start()
        decoded = steps.run(["during big image", "/big.png"])["answers"][0]
        self.assertIn("ok", decoded["answer"], decoded)
        # Before, the window stood still for the seconds of the decoding.
        self.assert_answering(decoded["cheap"])
        size = steps.run(["image.size", {"rid": decoded["answer"]["ok"]}])["answers"][0]
        self.assertEqual(size, {"ok": {"width": side, "height": side}})

    def test_a_huge_menu_image_is_made_small_once(self):
        side = 8192
        self.server.add_page("https://panel.kivro.io/big.png", solid_png(side), "image/png")
        watcher = self.start_status_watcher()
        steps, rid = self.start()
        image = steps.run(["big image", "/big.png"])["answers"][0]
        self.assertIn("ok", image, image)
        built = steps.run(["menu.create_item", {"kind": "item", "id": "big", "text": "Big", "image": image["ok"]}],
                          ["image.size", {"rid": image["ok"]}])["answers"]
        self.assertEqual(built[1], {"ok": {"width": side, "height": side}})
        made = steps.run(["menu.create_menu", {"items": [built[0]["ok"]]}])["answers"][0]
        tray = steps.run(["tray.create", {"id": "big", "image": image["ok"], "menu": made["ok"]}])["answers"][0]
        self.assertIn("ok", tray, tray)
        service = watcher.wait_for_events(1)[0]["service"]
        item = watcher.show(service)
        self.assertEqual(item["properties"]["IconPixmap"], [[128, 128, {"bytes": 128 * 128 * 4}]])
        icon_bytes = item["layout"][1][2][0][1]["icon-data"]["bytes"]
        self.assertLess(icon_bytes, 64 * 1024)

        # A host asking for the menu again and again while the page calls.
        asked = {}
        host = threading.Thread(target=lambda: asked.update(
            size=watcher.layouts(service, 200), took=time.monotonic()))
        start = time.monotonic()
        host.start()
        cheap = steps.run(["for", 2000])["answers"][0]["cheap"]
        host.join(timeout=60)
        self.assertIn("size", asked)
        # Each answer was some kilobytes, and 200 of them took well under
        # what one took when the image was encoded at each request.
        self.assertLess(asked["size"], 128 * 1024)
        self.assertLess(asked["took"] - start, 10)
        self.assert_answering(cheap)
