"""The panel's media in the shell's window: playback of the formats the
panel uploads and exports, Media Source, WebCodecs (encoders as a page's
first call), WebAudio, the engine features the shell turns on and off,
MediaRecorder where the system's GStreamer can record, shared memory (which
the shell gives no page), storage, sessions that last across runs,
permission prompts and their remembered answers, and notifications through
the desktop's service.

Media files are made with ffmpeg when the module starts. The microphone is
a sine source of a private PulseAudio server. Expectations that follow the
system's engine or GStreamer version say so where they are set."""
import contextlib
import ctypes
import glob
import json
import os
import shutil
import stat
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from harness import app, session
from harness.display import wait_for, wait_until
from harness.engine import engine_version
from harness.server import Response

PANEL = os.environ.get("KIVRO_E2E_PANEL_URL", "https://panel.kivro.io/app/videoedit?standalone=1")
PANEL_SPLIT = urllib.parse.urlsplit(PANEL)
PANEL_ORIGIN = "%s://%s" % (PANEL_SPLIT.scheme, PANEL_SPLIT.netloc)
OUTSIDE = "https://other.example.test"
E2E_HOSTS = [PANEL_SPLIT.hostname or "panel.kivro.io"]
IDENTIFIER = "io.kivro.desktop.videoedit"

MEDIA = None  # folder of the files made by make_media()

# name: (ffmpeg arguments after the inputs, content type)
VIDEO_INPUT = ["-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3"]
AUDIO_INPUT = ["-f", "lavfi", "-i", "sine=frequency=440:duration=3"]
MEDIA_FILES = {
    "h264-aac.mp4": (VIDEO_INPUT + AUDIO_INPUT + ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                                 "-movflags", "+faststart"], "video/mp4"),
    "vp9-opus.webm": (VIDEO_INPUT + AUDIO_INPUT + ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                                                  "-c:a", "libopus"], "video/webm"),
    "vp8-vorbis.webm": (VIDEO_INPUT + AUDIO_INPUT + ["-c:v", "libvpx", "-deadline", "realtime",
                                                    "-c:a", "libvorbis"], "video/webm"),
    "av1.webm": (VIDEO_INPUT + ["-c:v", "libaom-av1", "-cpu-used", "8", "-row-mt", "1"], "video/webm"),
    "hevc.mp4": (VIDEO_INPUT + ["-c:v", "libx265", "-tag:v", "hvc1", "-pix_fmt", "yuv420p",
                                "-x265-params", "log-level=error"], "video/mp4"),
    "fragmented.mp4": (VIDEO_INPUT + AUDIO_INPUT + ["-c:v", "libx264", "-profile:v", "main", "-pix_fmt", "yuv420p",
                                                   "-c:a", "aac", "-movflags",
                                                   "frag_keyframe+empty_moov+default_base_moof"], "video/mp4"),
    "tone.m4a": (AUDIO_INPUT + ["-t", "2", "-c:a", "aac"], "audio/mp4"),
    # Annex B with an access unit delimiter before every frame, for WebCodecs.
    "frames.h264": (VIDEO_INPUT + ["-frames:v", "10", "-c:v", "libx264", "-profile:v", "baseline", "-pix_fmt",
                                   "yuv420p", "-x264-params", "aud=1:keyint=5", "-bsf:v", "h264_mp4toannexb",
                                   "-f", "h264"], "application/octet-stream"),
}


def setUpModule():
    global MEDIA
    if shutil.which("ffmpeg") is None:
        raise unittest.SkipTest("ffmpeg is not installed")
    MEDIA = tempfile.mkdtemp(prefix="media-", dir=session.current().world.dir)
    for name, (arguments, _) in MEDIA_FILES.items():
        subprocess.run(["ffmpeg", "-v", "error", "-y"] + arguments + [os.path.join(MEDIA, name)], check=True,
                       stdin=subprocess.DEVNULL)


def media_handler(name, headers=None):
    """Serves a made file with byte ranges, as media elements ask for them."""
    path = os.path.join(MEDIA, name)
    content_type = MEDIA_FILES[name][1]

    def handle(request):
        with open(path, "rb") as source:
            data = source.read()
        extra = dict(headers or {})
        extra["Accept-Ranges"] = "bytes"
        wanted = request.headers.get("Range") or request.headers.get("range")
        if wanted and wanted.startswith("bytes="):
            first, _, last = wanted[6:].partition("-")
            first = int(first or 0)
            last = int(last) if last else len(data) - 1
            extra["Content-Range"] = "bytes %d-%d/%d" % (first, last, len(data))
            return Response(data[first:last + 1], content_type, extra, 206)
        return Response(data, content_type, extra)
    return handle


class SoundServer:
    """A private PulseAudio: a null sink to play into and, as the default
    source, a 440 Hz sine that stands for the user's microphone."""

    CONFIG = ("load-module module-native-protocol-unix auth-anonymous=1 socket={socket}\n"
              "load-module module-null-sink sink_name=speakers\n"
              "load-module module-sine-source source_name=microphone frequency=440 rate=48000\n"
              "set-default-sink speakers\n"
              "set-default-source microphone\n")

    def __init__(self, workdir):
        self.root = tempfile.mkdtemp(prefix="pulse-", dir=workdir)
        for part in ("home", "run"):
            os.makedirs(os.path.join(self.root, part), mode=0o700)
        self.socket = os.path.join(self.root, "native")
        with open(os.path.join(self.root, "pulse.pa"), "w") as out:
            out.write(self.CONFIG.format(socket=self.socket))
        self.env = {"HOME": os.path.join(self.root, "home"), "XDG_RUNTIME_DIR": os.path.join(self.root, "run"),
                    "PATH": "/usr/bin:/bin", "PULSE_SERVER": "unix:" + self.socket}
        self.log = open(os.path.join(self.root, "pulse.log"), "ab")
        self.process = subprocess.Popen(["pulseaudio", "-n", "-F", os.path.join(self.root, "pulse.pa"),
                                         "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no"],
                                        env=self.env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        if not wait_until(lambda: subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                                                 stderr=subprocess.DEVNULL).returncode == 0, timeout=15):
            self.close()
            raise RuntimeError("the private sound server did not start (see %s)" % self.root)

    def client_env(self):
        """What the shell needs to reach this server."""
        return {"PULSE_SERVER": "unix:" + self.socket}

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=5)
        self.log.close()


def page(script, head=""):
    return ("<!doctype html><html><head><meta charset=utf-8>%s<script src='/__harness.js'></script></head>"
            "<body><script>%s</script></body></html>" % (head, script))


class MediaCase(session.TestCase):
    def setUp(self):
        super().setUp()
        self.binary = app.shell_binary()
        if not self.binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        if PANEL_SPLIT.scheme not in ("http", "https"):
            self.skipTest("this build shows the fallback page, not a panel URL")
        if PANEL_SPLIT.port:
            self.server.listen(PANEL_SPLIT.port, tls=PANEL.startswith("https:"))
        self.programs = []

    def serve_media(self, *names, base=None, headers=None):
        for name in names:
            self.server.add_handler(urllib.parse.urljoin(base or PANEL, "/media/" + name),
                                    media_handler(name, headers))

    def start(self, script, head="", headers=None, env=None):
        self.server.add_page(PANEL, page(script, head), headers=headers)
        program = self.launch(self.binary, env=env)
        self.programs.append(program)
        return program

    @contextlib.contextmanager
    def ending_programs(self):
        try:
            yield
        finally:
            self.end_programs()

    def end_programs(self):
        """Ends every shell this test started, so that a failed case leaves
        no running shell to take the next case's start as a second one."""
        for program in self.programs:
            program.kill()
        self.programs = []


PROMPT = "^Permission request$"

ASK_MICROPHONE = """
    (async () => {
      const before = (await navigator.permissions.query({name: 'microphone'})).state;
      report('asking', {before});
      let result;
      try {
        const stream = await navigator.mediaDevices.getUserMedia({audio: true});
        const track = stream.getAudioTracks()[0];
        result = {ok: true, tracks: stream.getAudioTracks().length, state: track.readyState};
        stream.getTracks().forEach(t => t.stop());
      } catch (e) { result = {ok: false, error: e.name}; }
      result.after = (await navigator.permissions.query({name: 'microphone'})).state;
      report(%(key)r, result);
    })();
"""


class ProfileCase(MediaCase):
    """Runs of the shell that share one user's folders, with a private sound
    server."""

    def setUp(self):
        super().setUp()
        self.home = tempfile.mkdtemp(prefix="user-", dir=self.session.world.dir)
        self.sound = SoundServer(self.session.world.dir)
        self.addCleanup(self.sound.close)

    def user_env(self, **extra):
        env = {"HOME": self.home,
               "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
               "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
               "XDG_CONFIG_HOME": os.path.join(self.home, ".config")}
        env.update(self.sound.client_env())
        env.update(extra)
        return env

    def data_dir(self):
        return os.path.join(self.home, ".local", "share", IDENTIFIER)

    def run_shell(self, script, key, timeout=40, **kwargs):
        """One run: serves the page, waits for the report under key, closes."""
        program = self.start(script, env=self.user_env(), **kwargs)
        got = self.server.wait_for_report(key, timeout=timeout)
        return program, got["data"]

    def close(self, program):
        started = program.processes()
        self.display.close(program.window())
        self.assertEqual(program.wait(), 0)
        # What the tests read next on disk is what every process left.
        program.wait_for_ended(started)

    def prompts(self):
        return self.display.windows(name=PROMPT)


class PermissionTest(ProfileCase):
    def answer_prompt(self, keys, shot):
        prompt = self.display.find_window(name=PROMPT, timeout=20)
        time.sleep(0.3)  # drawn
        self.display.screenshot(self.session.artifact(shot))
        self.display.run("xdotool", "windowactivate", "--sync", str(prompt))
        self.display.run("xdotool", "key", "--clearmodifiers", keys)

    def state_text(self):
        """What the remembered state's file holds now ("" without one)."""
        try:
            with open(os.path.join(self.data_dir(), "shell-state")) as state:
                return state.read()
        except FileNotFoundError:
            return ""

    def test_microphone_answer_is_asked_once_and_remembered(self):
        for answer, keys, expected in (("allow", "alt+a", {"ok": True, "tracks": 1, "state": "live",
                                                            "after": "granted"}),
                                       # Enter presses the default button, which denies.
                                       ("deny", "Return", {"ok": False, "error": "NotAllowedError",
                                                           "after": "denied"})):
            with self.subTest(answer=answer), self.ending_programs():
                self.server.reset()
                self.home = tempfile.mkdtemp(prefix="user-", dir=self.session.world.dir)
                program = self.start(ASK_MICROPHONE % {"key": "first"}, env=self.user_env())
                self.assertEqual(self.server.wait_for_report("asking")["data"], {"before": "prompt"})
                self.answer_prompt(keys, "prompt-%s.png" % answer)
                self.assertEqual(self.server.wait_for_report("first")["data"], expected)
                self.assertEqual(self.prompts(), [])
                # Written on the state's own thread, a moment after the answer.
                line = "permission microphone %s=%s\n" % (PANEL_ORIGIN, answer)
                self.assertTrue(wait_until(lambda: line in self.state_text()), self.state_text())
                self.close(program)

                self.server.reset()
                program = self.start(ASK_MICROPHONE % {"key": "second"}, env=self.user_env())
                # The engine shows a page a remembered "deny" of a capture
                # device only once the page has asked in this run; before,
                # it reads "prompt" whatever the shell answers.
                before = "granted" if answer == "allow" else "prompt"
                self.assertEqual(self.server.wait_for_report("asking")["data"]["before"], before)
                self.assertEqual(self.server.wait_for_report("second")["data"], expected)
                self.assertEqual(self.prompts(), [])
                self.close(program)

    def test_the_prompt_speaks_persian_and_closing_it_keeps_nothing(self):
        program = self.start(ASK_MICROPHONE % {"key": "first"}, env=self.user_env(LANGUAGE="fa"))
        self.server.wait_for_report("asking")
        prompt = self.display.find_window(name="^درخواست اجازه$", timeout=20)
        time.sleep(0.3)  # drawn
        self.display.screenshot(self.session.artifact("prompt-persian.png"))
        self.display.close(prompt)
        got = self.server.wait_for_report("first")["data"]
        self.assertEqual((got["ok"], got["error"]), (False, "NotAllowedError"))
        # Nothing was written: the next request asks again.
        self.assertFalse(os.path.exists(os.path.join(self.data_dir(), "shell-state")))
        self.close(program)

    def test_outside_frames_are_denied_without_a_prompt(self):
        # The engine lets a frame of another site ask only when the panel
        # delegates the feature to it (the iframe's allow attribute).
        frame = OUTSIDE + "/frame"
        self.server.add_page(frame, page(ASK_MICROPHONE % {"key": "frame"}))
        self.start("", head="<iframe src='%s'></iframe>" % frame, env=self.user_env())
        got = self.server.wait_for_report("frame")["data"]
        self.assertEqual(got, {"ok": False, "error": "NotAllowedError", "after": "denied"})
        self.assertEqual(self.prompts(), [])


PLAY = """
    function once(target, name) { return new Promise(r => target.addEventListener(name, r, {once: true})); }
    const listening = new AudioContext();
    // Plays a video element until its clock has moved by a second and its
    // sound was heard, or to its end; its sound goes through an analyser that
    // hears whether the audio was decoded. On a loaded machine one second
    // of the clock was at times too short to hear it.
    async function play(video) {
      document.body.append(video);
      const analyser = listening.createAnalyser();
      listening.createMediaElementSource(video).connect(analyser);
      const samples = new Float32Array(analyser.fftSize);
      let peak = 0;
      const playing = once(video, 'playing');
      const failed = once(video, 'error').then(() => ({error: video.error && video.error.code}));
      video.play().catch(() => {});
      await listening.resume();
      const first = await Promise.race([playing.then(() => null), failed,
                                        new Promise(r => setTimeout(() => r({error: 'timeout'}), 20000))]);
      if (first) return first;
      const start = video.currentTime;
      const moved = await new Promise(r => {
        const began = performance.now();
        const poll = setInterval(() => {
          analyser.getFloatTimeDomainData(samples);
          for (const v of samples) peak = Math.max(peak, Math.abs(v));
          const advanced = video.currentTime - start >= 1;
          if ((advanced && (peak > 0.1 || video.ended)) || performance.now() - began > 20000) {
            clearInterval(poll); r(advanced); }
        }, 50);
      });
      const out = {playing: true, advanced: moved, width: video.videoWidth, height: video.videoHeight,
                   sound: peak > 0.1};
      video.pause(); video.remove();
      return out;
    }
"""


class PlaybackTest(ProfileCase):
    def test_formats_the_panel_uploads_and_exports_play(self):
        self.serve_media(*MEDIA_FILES)
        cases = {
            "h264-aac.mp4": {"sound": True},
            "vp9-opus.webm": {"sound": True},
            "vp8-vorbis.webm": {"sound": True},
            "av1.webm": {"sound": False},
            "hevc.mp4": {"sound": False},
        }
        _, got = self.run_shell(PLAY + """
            (async () => {
              const out = {};
              for (const name of %s) {
                const video = document.createElement('video');
                video.src = '/media/' + name;
                out[name] = await play(video);
              }
              report('played', out);
            })();
        """ % json.dumps(list(cases)), "played", timeout=120)
        for name, extra in cases.items():
            with self.subTest(name=name):
                expected = {"playing": True, "advanced": True, "width": 320, "height": 240}
                expected.update(extra)
                self.assertEqual(got[name], expected)

    def test_media_source_webcodecs_and_webaudio(self):
        self.serve_media("fragmented.mp4", "frames.h264", "tone.m4a")
        _, got = self.run_shell(PLAY + """
            async function mediaSource() {
              const type = 'video/mp4; codecs="avc1.4d400d, mp4a.40.2"';
              if (!MediaSource.isTypeSupported(type)) return {error: 'unsupported'};
              const source = new MediaSource();
              const video = document.createElement('video');
              video.src = URL.createObjectURL(source);
              await once(source, 'sourceopen');
              const buffer = source.addSourceBuffer(type);
              buffer.appendBuffer(await (await fetch('/media/fragmented.mp4')).arrayBuffer());
              await once(buffer, 'updateend');
              source.endOfStream();
              return play(video);
            }
            async function webCodecs() {
              const data = new Uint8Array(await (await fetch('/media/frames.h264')).arrayBuffer());
              // Access units begin at each delimiter (NAL type 9) and its start code.
              const starts = [];
              for (let i = 0; i + 4 < data.length; i++) {
                if (data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 1 && (data[i + 3] & 31) === 9)
                  starts.push(i > 0 && data[i - 1] === 0 ? i - 1 : i);
              }
              const frames = [];
              let failure = null;
              const decoder = new VideoDecoder({
                output: frame => { frames.push([frame.codedWidth, frame.codedHeight]); frame.close(); },
                error: e => { failure = String(e); }});
              decoder.configure({codec: 'avc1.42001e'});
              starts.forEach((start, n) => decoder.decode(new EncodedVideoChunk({
                type: n % 5 === 0 ? 'key' : 'delta', timestamp: n * 40000,
                data: data.subarray(start, starts[n + 1] || data.length)})));
              await decoder.flush().catch(e => { failure = failure || String(e); });
              return {chunks: starts.length, frames: frames.length, size: frames[0], failure};
            }
            async function webAudio() {
              const context = new AudioContext();
              const decoded = await context.decodeAudioData(await (await fetch('/media/tone.m4a')).arrayBuffer());
              let peak = 0;
              for (const v of decoded.getChannelData(0)) peak = Math.max(peak, Math.abs(v));
              return {seconds: Math.round(decoded.duration * 10) / 10, loud: peak > 0.1};
            }
            (async () => {
              const out = {};
              for (const [name, run] of [['mse', mediaSource], ['webcodecs', webCodecs], ['webaudio', webAudio]]) {
                try { out[name] = await run(); } catch (e) { out[name] = {error: String(e)}; }
              }
              report('media', out);
            })();
        """, "media", timeout=90)
        self.assertEqual(got["mse"], {"playing": True, "advanced": True, "width": 320, "height": 240,
                                      "sound": True})
        self.assertEqual(got["webcodecs"], {"chunks": 10, "frames": 10, "size": [320, 240], "failure": None})
        self.assertEqual(got["webaudio"], {"seconds": 2.0, "loud": True})


class PopupMicrophoneTest(ProfileCase):
    def test_a_page_in_another_window_is_denied_without_a_prompt(self):
        # Even the panel's own origin, once in a window the panel opened.
        self.server.add_page(urllib.parse.urljoin(PANEL, "/app/popup"), page(ASK_MICROPHONE % {"key": "popup"}))
        window = self.start("""
            document.body.innerHTML = "<a id=open href='#' style='display:block;height:100vh'>open</a>";
            document.getElementById('open').addEventListener('click', e => {
              e.preventDefault();
              window.open('/app/popup', 'popup', 'width=600,height=400');
            });
            report('ready', null);
        """, env=self.user_env())
        self.server.wait_for_report("ready")
        self.display.click(window.window(), 200, 150)
        self.assertEqual(self.server.wait_for_report("popup")["data"],
                         {"ok": False, "error": "NotAllowedError", "after": "denied"})
        self.assertEqual(self.prompts(), [])


ISOLATED = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}


class SharedMemoryAndStorageTest(MediaCase):
    SCRIPT = """
        (async () => {
          const out = {isolated: self.crossOriginIsolated, shared: typeof SharedArrayBuffer};
          try {
            const memory = new WebAssembly.Memory({initial: 1, maximum: 1, shared: true}).buffer;
            const worker = new Worker('/app/worker.js');
            const done = new Promise(r => worker.onmessage = r);
            worker.postMessage(memory);
            await done;
            out.seenByPage = new Int32Array(memory)[0];
          } catch (e) { out.seenByPage = e.name; }
          const estimate = await navigator.storage.estimate();
          out.quota = estimate.quota > 0;
          report('shared', out);
        })().catch(e => report('shared', {error: String(e)}));
    """

    def test_only_the_engine_shares_memory_and_only_with_isolated_pages(self):
        # The script engine's only switch for shared memory is process-wide:
        # it would give shared memory to every page, isolated or not
        # (docs/media.md), so the shell never sets it. From WebKitGTK 2.54
        # the engine itself lets an isolated page share WebAssembly memory
        # with its worker (its SharedArrayBuffer global is still missing);
        # earlier engines give no page any.
        native = engine_version() >= (2, 54)
        none = {"isolated": False, "shared": "undefined", "seenByPage": "DataCloneError", "quota": True}
        cases = [
            ("isolated page", ISOLATED, False,
             {"isolated": True, "shared": "undefined", "seenByPage": 42 if native else "DataCloneError",
              "quota": True}),
            ("page", {}, False, none),
            ("another site's frame", {}, True, none),
        ]
        for name, headers, framed, expected in cases:
            with self.subTest(name), self.ending_programs():
                self.server.reset()
                for base in (PANEL, OUTSIDE):
                    self.server.add_handler(urllib.parse.urljoin(base, "/app/worker.js"), lambda request: Response(
                        b"onmessage = e => { const cells = new Int32Array(e.data); Atomics.store(cells, 0, 42);"
                        b" postMessage('done'); };", "text/javascript", ISOLATED))
                if framed:
                    self.server.add_page(OUTSIDE + "/frame", page(self.SCRIPT))
                    self.start("", head="<iframe src='%s/frame'></iframe>" % OUTSIDE, headers=headers)
                else:
                    self.start(self.SCRIPT, headers=headers)
                self.assertEqual(self.server.wait_for_report("shared")["data"], expected)


SESSION_WRITE = """
    (async () => {
      localStorage.setItem('draft', 'cut-3');
      const db = await new Promise((ok, fail) => {
        const open = indexedDB.open('projects', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('items');
        open.onsuccess = () => ok(open.result);
        open.onerror = () => fail(open.error);
      });
      await new Promise((ok, fail) => {
        const tx = db.transaction('items', 'readwrite');
        tx.objectStore('items').put({title: 'Trailer'}, 'p1');
        tx.oncomplete = ok; tx.onerror = () => fail(tx.error);
      });
      report('written', document.cookie);
    })();
"""

SESSION_READ = """
    (async () => {
      const db = await new Promise((ok, fail) => {
        const open = indexedDB.open('projects', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('items');
        open.onsuccess = () => ok(open.result);
        open.onerror = () => fail(open.error);
      });
      const item = await new Promise(ok => {
        const get = db.transaction('items').objectStore('items').get('p1');
        get.onsuccess = () => ok(get.result || null);
      });
      report('read', {cookie: document.cookie, draft: localStorage.getItem('draft'), item});
    })();
"""


class SessionTest(ProfileCase):
    def test_cookies_and_storage_last_across_runs_in_private_folders(self):
        tracker = OUTSIDE + "/tracker"
        frame = page("report('frame', document.cookie)")
        self.server.add_page(tracker, frame, headers={"Set-Cookie": "tracker=1; Max-Age=86400; Secure; SameSite=None"})
        headers = {"Set-Cookie": "login=token-7; Max-Age=86400; Secure; HttpOnly; Path=/"}
        program = self.start(SESSION_WRITE, head="<iframe src='%s'></iframe>" % tracker, headers=headers,
                             env=self.user_env())
        self.assertEqual(self.server.wait_for_report("written")["data"], "")  # HttpOnly: not for scripts
        self.server.wait_for_report("frame")
        self.close(program)

        self.server.reset()
        self.server.add_page(tracker, frame)
        program = self.start(SESSION_READ + "fetch('/app/who').then(r => r.text()).then(t => report('who', t));",
                             head="<iframe src='%s'></iframe>" % tracker, env=self.user_env())
        self.server.add_handler(urllib.parse.urljoin(PANEL, "/app/who"), lambda request: Response(
            (request.headers.get("Cookie") or "").encode(), "text/plain"))
        self.assertEqual(self.server.wait_for_report("read")["data"],
                         {"cookie": "", "draft": "cut-3", "item": {"title": "Trailer"}})
        self.assertEqual(self.server.wait_for_report("who")["data"], "login=token-7")
        # The frame of another site got no cookie of its own in the first run.
        self.assertEqual(self.server.wait_for_report("frame")["data"], "")
        self.close(program)

        for base in (".local/share", ".cache"):
            with self.subTest(base=base):
                root = os.path.join(self.home, base)
                # Nothing named after the program; the graphics driver keeps
                # a shader cache of its own (named "..._db" from Mesa 24), and
                # GStreamer its plugin registry once asked whether it records.
                self.assertEqual(set(os.listdir(root)) - {"mesa_shader_cache", "mesa_shader_cache_db",
                                                          "gstreamer-1.0"}, {IDENTIFIER})
                self.assertEqual(stat.S_IMODE(os.stat(os.path.join(root, IDENTIFIER)).st_mode), 0o700)
        self.assertTrue(os.path.isfile(os.path.join(self.data_dir(), "cookies.sqlite")))


class NotificationTest(ProfileCase):
    def ask_on_click(self, script):
        """The engine lets a page ask to show notifications only from a
        user's click: the test clicks the page, which then runs `script`."""
        window = self.start("""
            document.body.innerHTML = "<a id=ask href='#' style='display:block;height:100vh'>ask</a>";
            document.getElementById('ask').addEventListener('click', async e => {
              e.preventDefault();
              %s
            });
            report('ready', Notification.permission);
        """ % script, env=self.user_env())
        self.assertEqual(self.server.wait_for_report("ready")["data"], "default")
        self.display.click(window.window(), 200, 150)
        return window

    def test_a_notification_reaches_the_service_and_its_click_reaches_the_page(self):
        service = self.start_notification_service()
        window = self.ask_on_click("""
            report('answer', await Notification.requestPermission());
            const shown = new Notification('Render finished', {body: 'trailer.mp4 is ready'});
            shown.onclick = () => report('clicked', null);
        """)
        self.assertEqual(self.server.wait_for_report("answer")["data"], "granted")
        notices = service.wait_for_notifications()
        self.assertEqual([(n["title"], n["body"]) for n in notices], [("Render finished", "trailer.mp4 is ready")])
        # Another window takes the focus, then the user clicks the notice.
        other = subprocess.Popen(["xmessage", "-name", "other", "elsewhere"], env=self.display.tool_env())
        self.addCleanup(other.kill)
        other_window = self.display.find_window(name="^xmessage$|^other$")
        self.display.run("xdotool", "windowactivate", "--sync", str(other_window))
        service.click(notices[0]["id"])
        self.server.wait_for_report("clicked")
        self.assertEqual(wait_for(self.display.active_window, window.window()), window.window())

    def test_without_a_service_notifications_are_denied(self):
        self.ask_on_click("report('answer', await Notification.requestPermission());")
        self.assertEqual(self.server.wait_for_report("answer")["data"], "denied")


class EarlierVersionTest(ProfileCase):
    def as_earlier_version(self):
        """Renames the profile's folders to what an earlier version left: the
        engine's default folders, named after the program. Returns that name."""
        program_name = os.path.basename(self.binary)
        for base in (".local/share", ".cache"):
            root = os.path.join(self.home, base)
            os.rename(os.path.join(root, IDENTIFIER), os.path.join(root, program_name))
        return program_name

    def test_storage_kept_under_the_program_name_moves_into_the_application_folders(self):
        program = self.start(SESSION_WRITE, env=self.user_env())
        self.server.wait_for_report("written")
        self.close(program)
        program_name = self.as_earlier_version()

        self.server.reset()
        program = self.start(SESSION_READ, env=self.user_env())
        self.assertEqual(self.server.wait_for_report("read")["data"],
                         {"cookie": "", "draft": "cut-3", "item": {"title": "Trailer"}})
        self.close(program)
        for base in (".local/share", ".cache"):
            with self.subTest(base=base):
                self.assertFalse(os.path.exists(os.path.join(self.home, base, program_name)))

    def test_an_earlier_folder_holding_links_writes_nothing_outside_and_keeps_cookies(self):
        login = {"Set-Cookie": "login=token-7; Max-Age=86400; Secure; HttpOnly; Path=/"}
        program = self.start(SESSION_WRITE, headers=login, env=self.user_env())
        self.server.wait_for_report("written")
        self.close(program)
        program_name = self.as_earlier_version()
        # The earlier folder's local storage lives in a folder elsewhere, open
        # to all, through a link; another link sits deep in its databases.
        old = os.path.join(self.home, ".local", "share", program_name)
        outside = tempfile.mkdtemp(prefix="outside-", dir=self.session.world.dir)
        os.chmod(outside, 0o755)
        os.rename(os.path.join(old, "localstorage"), os.path.join(outside, "localstorage"))
        os.symlink(os.path.join(outside, "localstorage"), os.path.join(old, "localstorage"))
        os.symlink(outside, os.path.join(old, "databases", "indexeddb", "v1", "elsewhere"))

        def outside_files():
            return sorted((os.path.relpath(os.path.join(top, name), outside),
                           os.stat(os.path.join(top, name)).st_size, os.stat(os.path.join(top, name)).st_mtime_ns)
                          for top, _, names in os.walk(outside) for name in names)
        before = outside_files()

        self.server.reset()
        self.server.add_handler(urllib.parse.urljoin(PANEL, "/app/who"), lambda request: Response(
            (request.headers.get("Cookie") or "").encode(), "text/plain"))
        program = self.start(SESSION_READ + """
            fetch('/app/who').then(r => r.text()).then(t => {
              localStorage.setItem('draft', 'cut-4');
              report('who', t);
            });""", env=self.user_env())
        # The databases moved piece by piece, the cookies whole; local
        # storage stayed behind with its link.
        self.assertEqual(self.server.wait_for_report("read")["data"],
                         {"cookie": "", "draft": None, "item": {"title": "Trailer"}})
        self.assertEqual(self.server.wait_for_report("who")["data"], "login=token-7")
        self.close(program)
        self.assertEqual(outside_files(), before)
        self.assertTrue(os.path.islink(os.path.join(old, "localstorage")))
        self.assertTrue(os.path.islink(os.path.join(old, "databases", "indexeddb", "v1", "elsewhere")))
        moved = os.path.join(self.home, ".local", "share", IDENTIFIER)
        self.assertFalse(any(os.path.islink(os.path.join(top, name))
                             for top, dirs, files in os.walk(moved) for name in dirs + files))


# The page's very first media call: nothing has asked about a format yet.
# ENCODE runs in the page, or in a dedicated worker it starts.
ENCODE = """
    async function encode(codec) {
      const config = {codec, width: 320, height: 240, bitrate: 500000, framerate: 25};
      const out = {supported: (await VideoEncoder.isConfigSupported(config)).supported,
                   decodes: (await VideoDecoder.isConfigSupported({codec})).supported};
      if (out.supported) {
        const chunks = [];
        const encoder = new VideoEncoder({output: chunk => chunks.push(chunk.byteLength),
                                          error: e => { out.error = String(e); }});
        encoder.configure(config);
        const canvas = new OffscreenCanvas(320, 240);
        const draw = canvas.getContext('2d');
        for (let n = 0; n < 10; n++) {
          draw.fillStyle = 'hsl(' + n * 36 + ', 80%, 50%)';
          draw.fillRect(0, 0, 320, 240);
          const frame = new VideoFrame(canvas, {timestamp: n * 40000});
          encoder.encode(frame, {keyFrame: n === 0});
          frame.close();
        }
        await encoder.flush().catch(e => { out.error = out.error || String(e); });
        out.chunks = chunks.length;
        out.bytes = chunks.reduce((a, b) => a + b, 0) > 0;
      }
      return out;
    }
"""

def encode_in_page(codec):
    return ENCODE + "encode(%s).then(out => report('encoded', out), e => report('encoded', {error: String(e)}));" % (
        json.dumps(codec))


def encode_in_worker(codec):
    source = ENCODE + "encode(%s).then(postMessage, e => postMessage({error: String(e)}));" % json.dumps(codec)
    return ("const worker = new Worker(URL.createObjectURL(new Blob([%s], {type: 'text/javascript'})));"
            "worker.onmessage = e => report('encoded', e.data);" % json.dumps(source))


class FirstEncoderTest(MediaCase):
    def test_encoders_work_as_a_first_call_and_av1_encoding_is_unsupported(self):
        cases = {
            "vp8": {"supported": True, "decodes": True, "chunks": 10, "bytes": True},
            "vp09.00.10.08": {"supported": True, "decodes": True, "chunks": 10, "bytes": True},
            "avc1.42001e": {"supported": True, "decodes": True, "chunks": 10, "bytes": True},
            # The AV1 encoder library aborts the web process; decoding stays.
            "av01.0.04M.08": {"supported": False, "decodes": True},
        }
        encoded = {"supported": True, "decodes": True, "chunks": 10, "bytes": True}
        for codec, expected in cases.items():
            with self.subTest(codec=codec), self.ending_programs():
                self.server.reset()
                self.start(encode_in_page(codec))
                self.assertEqual(self.server.wait_for_report("encoded", timeout=40)["data"], expected)
        # In a worker, out of the page's realm.
        with self.subTest(codec="vp8", worker=True), self.ending_programs():
            self.server.reset()
            self.start(encode_in_worker("vp8"))
            self.assertEqual(self.server.wait_for_report("encoded", timeout=40)["data"], encoded)


def gstreamer_version():
    """The system's GStreamer as (major, minor), read from its library."""
    library = ctypes.CDLL("libgstreamer-1.0.so.0")
    parts = [ctypes.c_uint() for _ in range(4)]
    library.gst_version(*[ctypes.byref(part) for part in parts])
    return parts[0].value, parts[1].value


# The engine's recorder needs GStreamer 1.24's elements (docs/media.md).
RECORDS = gstreamer_version() >= (1, 24)

FEATURES = """
    (async () => {
      const worker = new Worker(URL.createObjectURL(new Blob([
        "postMessage(!!new OffscreenCanvas(16, 16).getContext('webgl2'))"], {type: 'text/javascript'})));
      const webglInWorker = await new Promise(r => { worker.onmessage = e => r(e.data);
                                                     worker.onerror = () => r('error'); });
      report('features', {
        mediaRecorder: typeof MediaRecorder, mediaSource: typeof MediaSource,
        managedMediaSource: typeof ManagedMediaSource, videoEncoder: typeof VideoEncoder,
        audioEncoder: typeof AudioEncoder, audioContext: typeof AudioContext,
        getUserMedia: typeof navigator.mediaDevices.getUserMedia,
        getDisplayMedia: typeof navigator.mediaDevices.getDisplayMedia,
        mediaKeys: typeof navigator.requestMediaKeySystemAccess,
        estimate: typeof navigator.storage.estimate, getDirectory: typeof navigator.storage.getDirectory,
        webglInWorker});
    })().catch(e => report('features', {error: String(e)}));
"""

RECORD = """
    (async () => {
      const canvas = document.createElement('canvas');
      canvas.width = 320; canvas.height = 240;
      document.body.append(canvas);
      const draw = canvas.getContext('2d');
      let n = 0;
      const painting = setInterval(() => {
        draw.fillStyle = 'hsl(' + (n++ * 12) % 360 + ', 80%, 50%)';
        draw.fillRect(0, 0, 320, 240);
      }, 40);
      const recorder = new MediaRecorder(canvas.captureStream(25));
      const parts = [];
      recorder.ondataavailable = e => parts.push(e.data);
      const stopped = new Promise(r => recorder.onstop = r);
      recorder.start();
      await new Promise(r => setTimeout(r, 2000));
      recorder.stop();
      await stopped;
      clearInterval(painting);
      const recording = new Blob(parts, {type: recorder.mimeType});
      const video = document.createElement('video');
      video.muted = true;
      video.src = URL.createObjectURL(recording);
      const loaded = await Promise.race([
        new Promise(r => video.onloadeddata = () => r(true)), new Promise(r => video.onerror = () => r(false)),
        new Promise(r => setTimeout(() => r('timeout'), 15000))]);
      report('recorded', {bytes: recording.size > 0, type: recorder.mimeType.split(';')[0], loaded,
                          size: [video.videoWidth, video.videoHeight], alive: true});
    })().catch(e => report('recorded', {error: String(e)}));
"""


def web_process_environment(program):
    """The environment of the shell's web process, from /proc."""
    def found():
        for pid in program.processes():
            try:
                with open("/proc/%d/comm" % pid) as comm:
                    if not comm.read().startswith("WebKitWebProc"):  # names end at 15 bytes
                        continue
                with open("/proc/%d/environ" % pid, "rb") as environ:
                    return dict(entry.decode(errors="replace").partition("=")[::2]
                                for entry in environ.read().split(b"\0") if entry)
            except OSError:
                continue
        return None
    return wait_until(found, timeout=20)


class EngineFeatureTest(MediaCase):
    def test_the_page_sees_the_features_the_shell_chose(self):
        self.start(FEATURES)
        self.assertEqual(self.server.wait_for_report("features")["data"], {
            # Below GStreamer 1.24 the engine's recorder kills or freezes the
            # page, so there is none; pages fall back on WebCodecs.
            "mediaRecorder": "function" if RECORDS else "undefined",
            "mediaSource": "function", "managedMediaSource": "function", "videoEncoder": "function",
            "audioEncoder": "function", "audioContext": "function", "getUserMedia": "function",
            # Off: no screen-cast service, no key system, and an origin-private
            # file system that cannot write a file's contents.
            "getDisplayMedia": "undefined", "mediaKeys": "undefined", "estimate": "function",
            "getDirectory": "undefined",
            # WebKitGTK 2.54 gives a worker no WebGL context on this
            # software-rendered machine, the feature on or not.
            "webglInWorker": engine_version() < (2, 54)})

    def test_a_canvas_recording_plays_back_where_the_system_can_record(self):
        if not RECORDS:
            self.skipTest("GStreamer %d.%d cannot record; the page sees no MediaRecorder" % gstreamer_version())
        self.start(RECORD)
        got = self.server.wait_for_report("recorded", timeout=60)["data"]
        self.assertEqual(got, {"bytes": True, "type": got.get("type"), "loaded": True, "size": [320, 240],
                               "alive": True})
        self.assertIn(got["type"], ("video/mp4", "video/webm"))
        print("recorded %s, played back at %dx%d" % (got["type"], got["size"][0], got["size"][1]))

    def test_without_a_gpu_the_web_process_draws_video_without_the_gl_sink(self):
        # Software rendering here means no render node (docs/media.md).
        software = not glob.glob("/dev/dri/renderD*")
        cases = [({}, "1" if software else None), ({"WEBKIT_GST_DISABLE_GL_SINK": "0"}, "0")]
        for env, expected in cases:
            with self.subTest(env=env), self.ending_programs():
                self.server.reset()
                program = self.start("report('ready', null)", env=env)
                self.server.wait_for_report("ready")
                self.assertEqual(web_process_environment(program).get("WEBKIT_GST_DISABLE_GL_SINK"), expected)
