"""The built-in commands as the panel calls them in the real shell: the
answers are checked against what the X server and the files say, every
granted name answers, and what is not granted changes nothing."""
import base64
import json
import os
import re
import struct
import threading
import unittest
import zlib

from harness import app, session
from harness.display import wait_until
from harness.server import Response

PANEL = "https://panel.kivro.io/app/videoedit?standalone=1"
VERSION = app.shell_version()
E2E_HOSTS = ["panel.kivro.io"]
IDENTIFIER = "io.kivro.desktop.videoedit"
TITLE = "\u062a\u062f\u0648\u06cc\u0646\u200c\u06af\u0631"
DEFAULT_SETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                            "config", "permissions", "core-defaults.json")

# Calls that would move, resize, close, retitle or otherwise change the window.
NOT_GRANTED = [
    ["window.set_size", {"value": {"Physical": {"width": 300, "height": 200}}}],
    ["window.set_position", {"value": {"Physical": {"x": 5, "y": 5}}}],
    ["window.set_title", {"value": "changed"}],
    ["window.close", {}],
    ["window.destroy", {}],
    ["window.minimize", {}],
    ["window.set_fullscreen", {"value": True}],
    ["window.set_decorations", {"value": False}],
]


def png(width, height, rgba):
    """A real PNG file of 8-bit RGBA pixels."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PIXELS = [255, 0, 0, 255, 0, 0, 255, 128]  # red, then half-transparent blue
PNG = png(2, 1, PIXELS)
# A header that claims 20000 by 20000 pixels, with a few bytes of data after it.
HUGE_PNG = PNG[:16] + struct.pack(">II", 20000, 20000) + b"\x08\x06\x00\x00\x00" + struct.pack(
    ">I", zlib.crc32(b"IHDR" + struct.pack(">IIBBBBB", 20000, 20000, 8, 6, 0, 0, 0))) + PNG[33:]
# 4 by 2 pixels of pure red, written by an ordinary JPEG encoder.
JPEG = base64.b64decode(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAIBAQEBAQIBAQECAgICAgQDAgICAgUEBAMEBgUGBgYFBgYGBwkIBgcJBwYGCAsICQoK"
    "CgoKBggLDAsKDAkKCgr/2wBDAQICAgICAgUDAwUKBwYHCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoK"
    "CgoKCgoKCgr/wAARCAACAAQDAREAAhEBAxEB/8QAFAABAAAAAAAAAAAAAAAAAAAACP/EABQQAQAAAAAAAAAAAAAAAAAAAAD/xAAV"
    "AQEBAAAAAAAAAAAAAAAAAAAICf/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/ABeKa/j/2Q==")

# The page walks through the steps; before each it waits for the test's go.
PAGE = """<!doctype html><meta charset=utf-8><h1>Built-in commands</h1><script src='/__harness.js'></script><script>
var api = window.__WEBSHELL__.core, fixtures = %(fixtures)s;
function call(name, args) {
  return api.invoke(name, args === undefined ? {} : args).then(
    function (v) { return {ok: v === undefined ? null : v}; }, function (e) { return {error: String(e)}; });
}
function sleep(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
async function until(name, args, test) {
  var got;
  for (var i = 0; i < 200; i++) { got = await call(name, args); if (test(got)) break; await sleep(50); }
  return got;
}
async function go(step) {
  while ((await (await fetch('/__go?step=' + step)).text()) !== 'go') await sleep(50);
}
async function calls(list) {
  var out = {};
  for (var i = 0; i < list.length; i++) out[list[i][0] + (list[i][2] || '')] = await call(list[i][0], list[i][1]);
  return out;
}
(async function () {
  if (sessionStorage.getItem('reloaded')) {
    // A new document in the same view: the old one's images are gone.
    await report('reloaded', await call('image.size', {rid: 1}));
    return;
  }
  var maximized = await until('window.is_maximized', {}, function (r) { return r.ok === true; });
  await go('start');
  var start = await calls(fixtures.queries);
  start.maximized = maximized;
  await report('start', start);

  await go('toggle');
  var toggled = await call('window.toggle_maximize');
  var restored = await until('window.is_maximized', {}, function (r) { return r.ok === false; });
  var size = await until('window.inner_size', {}, function (r) {
    return r.ok && r.ok.width !== start['window.inner_size'].ok.width; });
  await report('toggle', {toggled: toggled, restored: restored, innerSize: size});

  await go('refused');
  var refused = await calls(fixtures.refused);
  await sleep(500);
  refused.title = await call('window.title');
  refused.innerSize = await call('window.inner_size');
  await report('refused', refused);

  await go('resources');
  var r = {};
  r.fromPng = await call('image.from_bytes', {bytes: fixtures.png});
  r.pngSize = await call('image.size', {rid: r.fromPng.ok});
  r.pngRgba = await call('image.rgba', {rid: r.fromPng.ok});
  r.fromJpeg = await call('image.from_bytes', new Uint8Array(fixtures.jpeg));
  r.jpegSize = await call('image.size', {rid: r.fromJpeg.ok});
  r.jpegRgba = await call('image.rgba', {rid: r.fromJpeg.ok});
  r.garbage = await call('image.from_bytes', {bytes: [1, 2, 3, 4, 5, 6, 7, 8, 9]});
  r.truncated = await call('image.from_bytes', {bytes: fixtures.png.slice(0, 40)});
  r.huge = await call('image.from_bytes', {bytes: fixtures.huge});
  r.made = await call('image.new', {rgba: [1, 2, 3, 4], width: 1, height: 1});
  r.madeRgba = await call('image.rgba', {rid: r.made.ok});
  r.closed = await call('resources.close', {rid: r.made.ok});
  r.afterClose = await call('image.rgba', {rid: r.made.ok});
  r.appData = await call('path.resolve_directory', {directory: 'app_data'});
  r.home = await call('path.resolve_directory', {directory: 'home'});
  r.inside = await call('image.from_path', {path: fixtures.inside});
  r.insideSize = await call('image.size', {rid: r.inside.ok});
  r.outside = await call('image.from_path', {path: fixtures.outside});
  r.escaping = await call('image.from_path', {path: fixtures.escaping});
  r.relative = await call('image.from_path', {path: 'pic.png'});
  await report('resources', r);

  await go('sweep');
  var sweep = {};
  for (var i = 0; i < fixtures.names.length; i++) sweep[fixtures.names[i]] = await call(fixtures.names[i]);
  // Many answers in flight at once: each one comes back, and the shell lives.
  var burst = [];
  for (var i = 0; i < 400; i++) burst.push(call(i %% 2 ? 'window.title' : 'app.version'));
  var answers = await Promise.all(burst);
  await report('sweep', {names: sweep, burst: answers});
  sessionStorage.setItem('reloaded', '1');
  location.reload();
})();
</script>"""

QUERIES = [[name, {}] for name in (
    "app.name", "app.version", "app.identifier", "window.list",
    "window.title", "window.inner_size", "window.outer_size",
    "window.inner_position", "window.outer_position", "window.scale_factor",
    "window.theme", "window.cursor_position", "window.current_monitor",
    "window.primary_monitor", "window.available_monitors", "window.is_minimized",
    "window.is_fullscreen", "window.is_decorated", "window.is_resizable",
    "window.is_maximizable", "window.is_minimizable", "window.is_closable",
    "window.is_visible", "window.is_enabled", "window.is_always_on_top",
    "window.is_on_all_workspaces", "window.is_in_taskbar", "window.is_focused",
    "webview.list", "webview.position", "webview.size",
    "webview.toggle_devtools")] + [
    ["window.title", {"label": "settings"}, "#unknown"],
    ["window.title", {"label": "main"}, "#main"],
    ["webview.size", {"label": "settings"}, "#unknown"],
    ["window.monitor_from_point", {"x": 1919.5, "y": 10}, "#inside"],
    ["window.monitor_from_point", {"x": 1920, "y": 10}, "#outside"],
    ["window.monitor_from_point", {"x": "1"}, "#bad"],
]

SCREEN_MONITOR = {"position": {"x": 0, "y": 0}, "size": {"width": 1920, "height": 1080}, "scaleFactor": 1}


def default_names():
    with open(DEFAULT_SETS, encoding="utf-8") as source:
        return [name for entry in json.load(source)["sets"] for name in entry["commands"]]


class Steps:
    """The page asks /__go?step=NAME until the test has released that step."""

    def __init__(self, server):
        self._released = set()
        self._lock = threading.Lock()
        server.add_handler("https://panel.kivro.io/__go", self._answer)

    def _answer(self, request):
        step = request.query.get("step", [""])[0]
        with self._lock:
            return Response("go" if step in self._released else "wait", "text/plain",
                            {"Cache-Control": "no-store"})

    def release(self, step):
        with self._lock:
            self._released.add(step)


class BuiltinCommandsTest(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")

    def inner_position(self, wid):
        out = self.display.run("xwininfo", "-id", str(wid)).stdout.decode()
        return {"x": int(re.search(r"Absolute upper-left X:\s+(-?\d+)", out).group(1)),
                "y": int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", out).group(1))}

    def files(self):
        """An application data folder with one image, a folder beside it with
        another, and a link from inside to outside."""
        data_home = os.path.join(self.session.world.dir, "builtins-data")
        own = os.path.join(data_home, IDENTIFIER)
        outside = os.path.join(data_home, "other")
        for folder in (own, outside):
            os.makedirs(folder, exist_ok=True)
        for folder in (own, outside):
            with open(os.path.join(folder, "pic.png"), "wb") as out:
                out.write(PNG)
        escaping = os.path.join(own, "link.png")
        if not os.path.lexists(escaping):
            os.symlink(os.path.join(outside, "pic.png"), escaping)
        return data_home, {"inside": os.path.join(own, "pic.png"), "outside": os.path.join(outside, "pic.png"),
                           "escaping": escaping}

    def test_builtins_in_the_panel(self):
        names = default_names()
        self.assertEqual(len(names), 92)
        data_home, paths = self.files()
        fixtures = dict(paths, queries=QUERIES, refused=NOT_GRANTED, png=list(PNG), huge=list(HUGE_PNG), jpeg=list(JPEG), names=names)
        steps = Steps(self.server)
        self.server.add_page(PANEL, PAGE % {"fixtures": json.dumps(fixtures)})
        program = self.launch(self.binary, env={"XDG_DATA_HOME": data_home})
        window = program.window()
        self.assertTrue(wait_until(lambda: self.display.is_maximized(window)), self.display.wm_state(window))
        self.display.run("xdotool", "mousemove", "321", "234")
        steps.release("start")
        start = self.server.wait_for_report("start")["data"]

        with self.subTest("application and window queries"):
            width, height = self.display.inner_size(window)
            expected = {
                "app.name": "Kivro-videoedit",
                "app.version": VERSION,
                "app.identifier": IDENTIFIER,
                "window.list": ["main"],
                "window.title": TITLE,
                "window.title#main": TITLE,
                "window.inner_size": {"width": width, "height": height},
                "window.inner_position": self.inner_position(window),
                "window.scale_factor": 1,
                "window.theme": "light",
                "window.cursor_position": {"x": 321, "y": 234},
                "window.is_minimized": False,
                "window.is_fullscreen": False,
                "window.is_decorated": True,
                "window.is_resizable": True,
                "window.is_maximizable": True,
                "window.is_minimizable": True,
                "window.is_closable": True,
                "window.is_visible": True,
                "window.is_enabled": True,
                "window.is_always_on_top": False,
                "window.is_on_all_workspaces": False,
                "window.is_in_taskbar": True,
                "webview.list": [{"label": "main", "windowLabel": "main"}],
                "webview.position": {"x": 0, "y": 0},
                "webview.size": {"width": width, "height": height},
                "maximized": True,
            }
            self.assertEqual({k: start[k] for k in expected}, {k: {"ok": v} for k, v in expected.items()})
            self.assertEqual(self.display.title_bytes(window), TITLE.encode("utf-8"))
            self.assertIn(start["window.is_focused"]["ok"], (True, False))

        with self.subTest("frame and monitors"):
            outer = start["window.outer_size"]["ok"]
            self.assertGreaterEqual(outer["width"], width)
            self.assertGreaterEqual(outer["height"], height)
            position = start["window.outer_position"]["ok"]
            inner = start["window.inner_position"]["ok"]
            self.assertLessEqual((position["x"], position["y"]), (inner["x"], inner["y"]))
            for key in ("window.current_monitor", "window.monitor_from_point#inside"):
                monitor = start[key]["ok"]
                self.assertEqual({k: monitor[k] for k in SCREEN_MONITOR}, SCREEN_MONITOR, key)
                self.assertIn("name", monitor)
            monitors = start["window.available_monitors"]["ok"]
            self.assertEqual(monitors, [start["window.current_monitor"]["ok"]])
            self.assertIn(start["window.primary_monitor"]["ok"], (monitors[0], None))
            self.assertEqual(start["window.monitor_from_point#outside"], {"ok": None})

        with self.subTest("errors"):
            self.assertEqual(start["window.title#unknown"], {"error": "window not found"})
            self.assertEqual(start["webview.size#unknown"], {"error": "webview not found"})
            self.assertEqual(start["window.monitor_from_point#bad"], {
                "error": "invalid args `x` for command `window.monitor_from_point`: "
                         "invalid type: string \"1\", expected a number"})
            self.assertEqual(start["webview.toggle_devtools"],
                             {"error": "developer tools are not enabled in this web view"})
            self.assertEqual(self.display.windows(pid=program.pid), [window])

        steps.release("toggle")
        toggle = self.server.wait_for_report("toggle")["data"]
        with self.subTest("toggle_maximize"):
            self.assertEqual(toggle["toggled"], {"ok": None})
            self.assertEqual(toggle["restored"], {"ok": False})
            self.assertTrue(wait_until(lambda: not self.display.is_maximized(window)), self.display.wm_state(window))
            size = toggle["innerSize"]["ok"]
            self.assertTrue(wait_until(lambda: self.display.inner_size(window) == (size["width"], size["height"])),
                            self.display.inner_size(window))
            self.assertEqual(size, {"width": 1280, "height": 800})

        before = self.display.inner_size(window)
        steps.release("refused")
        refused = self.server.wait_for_report("refused")["data"]
        with self.subTest("calls that change the window are refused"):
            for name, _ in NOT_GRANTED:
                self.assertEqual(refused[name], {"error": "command %s is not allowed" % name})
            self.assertEqual(refused["title"], {"ok": TITLE})
            self.assertEqual(refused["innerSize"], {"ok": {"width": before[0], "height": before[1]}})
            self.assertEqual(self.display.title_bytes(window), TITLE.encode("utf-8"))
            self.assertEqual(self.display.inner_size(window), before)
            self.assertFalse({"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN"} & self.display.wm_state(window))
            self.assertTrue(program.running())
            self.assertEqual(self.display.windows(pid=program.pid), [window])

        steps.release("resources")
        r = self.server.wait_for_report("resources")["data"]
        with self.subTest("images and paths"):
            self.assertEqual(r["pngSize"], {"ok": {"width": 2, "height": 1}})
            self.assertEqual(r["pngRgba"], {"ok": PIXELS})
            self.assertEqual(r["jpegSize"], {"ok": {"width": 4, "height": 2}})
            jpeg = r["jpegRgba"]["ok"]
            self.assertEqual(len(jpeg), 4 * 2 * 4)
            for pixel in range(8):  # red within the encoder's rounding, opaque
                red, green, blue, alpha = jpeg[pixel * 4:pixel * 4 + 4]
                self.assertTrue(red > 240 and green < 16 and blue < 16 and alpha == 255, jpeg)
            self.assertEqual(r["garbage"], {"error": "unsupported image format: PNG or JPEG expected"})
            self.assertTrue(r["truncated"].get("error", "").startswith("cannot decode the PNG image"), r["truncated"])
            self.assertEqual(r["huge"], {"error": "image of 20000x20000 is too large"})
            self.assertEqual(r["madeRgba"], {"ok": [1, 2, 3, 4]})
            self.assertEqual(r["closed"], {"ok": None})
            self.assertEqual(r["afterClose"], {"error": "resource %d does not exist" % r["made"]["ok"]})

            self.assertEqual(r["appData"], {"ok": os.path.join(data_home, IDENTIFIER)})
            self.assertEqual(r["home"], {"ok": os.path.join(os.path.dirname(program.stdout_path), "home")})
            self.assertEqual(r["insideSize"], {"ok": {"width": 2, "height": 1}})
            for key in ("outside", "escaping"):
                self.assertEqual(r[key], {"error": "image path %s is outside the application's folders" % paths[key]})
            self.assertEqual(r["relative"], {"error": "image path pic.png is not absolute"})

        steps.release("sweep")
        got = self.server.wait_for_report("sweep")["data"]
        sweep = got["names"]
        with self.subTest("a burst of calls"):
            self.assertEqual(got["burst"], [{"ok": TITLE if i % 2 else VERSION} for i in range(400)])
            self.assertTrue(program.running())
        with self.subTest("every granted name answers"):
            self.assertEqual(sorted(sweep), sorted(names))
            for name in names:
                text = sweep[name].get("error", "")
                for word in ("not found", "not allowed", "gave no answer", "not available"):
                    self.assertNotIn(word, text, name)
        with self.subTest("a new document starts with no resources"):
            self.assertEqual(r["fromPng"], {"ok": 1})
            self.assertEqual(self.server.wait_for_report("reloaded")["data"], {"error": "resource 1 does not exist"})

        # The sweep's toggle_maximize maximized the window again.
        self.assertTrue(wait_until(lambda: self.display.is_maximized(window)
                                   and self.display.inner_size(window)[0] == 1920))
        # The page fills the window again: its white reaches the far corner.
        self.assertEqual(wait_until(lambda: self.display.pixel(window, 1900, 1040) == (255, 255, 255)),
                         True, "the view did not follow the maximized window")
        self.display.screenshot(self.session.artifact("builtins.png"))
        self.display.close(window)
        self.assertEqual(program.wait(timeout=20), 0, program.stderr)


class ThemeTest(session.TestCase):
    def test_theme_follows_the_gtk_settings(self):
        binary = app.shell_binary()
        if not binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        page = ("<!doctype html><script src='/__harness.js'></script><script>"
                "window.__WEBSHELL__.core.invoke('window.theme', {})"
                ".then(function (t) { report('theme', t); }, function (e) { report('theme', 'error ' + e); });"
                "</script>")
        cases = [
            ("", "light"),
            ("gtk-application-prefer-dark-theme=1\n", "dark"),
            ("gtk-theme-name=Adwaita-dark\n", "dark"),
            ("gtk-theme-name=Adwaita\n", "light"),
        ]
        for index, (settings, expected) in enumerate(cases):
            with self.subTest(settings=settings):
                self.server.reset()
                self.server.add_page(PANEL, page)
                config = os.path.join(self.session.world.dir, "theme-%d" % index)
                os.makedirs(os.path.join(config, "gtk-3.0"), exist_ok=True)
                with open(os.path.join(config, "gtk-3.0", "settings.ini"), "w") as out:
                    out.write("[Settings]\n" + settings)
                program = self.launch(binary, env={"XDG_CONFIG_HOME": config})
                self.assertEqual(self.server.wait_for_report("theme")["data"], expected)
                program.kill()


if __name__ == "__main__":
    unittest.main()
