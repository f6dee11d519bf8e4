"""Real speech from panel messages: the shell's window, the desktop bridge
script, the real "which" and "spd-say", speech-dispatcher started by the
client with its default idle timeout, espeak-ng, and a private PulseAudio
null sink recorded from its monitor. Sound is measured with sox; exit codes
prove nothing here (the client exits 0 when nothing can be heard)."""
import json
import os
import queue
import time
import unittest

from harness import app, server, session
import speech_world

PANEL = "https://panel.kivro.io/app/videoedit?standalone=1"
NEXT_PATH = "/__speech_next"

# About 25 seconds of English at rate 0.8 (about 20 at the normal rate).
LONG_TEXT = ("The river ran quietly past the old mill, where the wheel had not turned for many years. "
             "Children came in the summer to fish from the broken wall, and in the autumn the leaves "
             "gathered in the still water below the bridge. Nobody remembered the miller's name, but "
             "everyone in the valley knew the sound the wheel once made, a slow and patient knocking "
             "that kept time with the seasons.")
PERSIAN = "سلام، امروز هوا بسیار خوب است و ما به پارک می‌رویم"

# Posts each message the test hands it to its own window, as the panel does.
PAGE = """<!doctype html><meta charset=utf-8><script src='/__harness.js'></script><script>
(async function () {
  for (var n = 0; ; n++) {
    var message = JSON.parse(await (await fetch('%s')).text());
    if (message === null) break;
    window.postMessage(message, '*');
    await report('posted', n);
  }
})();
</script>""" % NEXT_PATH


def clients(services):
    """Speech clients running in the private sound environment."""
    mine = b"XDG_RUNTIME_DIR=" + services.env["XDG_RUNTIME_DIR"].encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry, "rb") as f:
                if f.read().strip() != b"spd-say":
                    continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if mine in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


class RealSpeechTest(session.TestCase):
    def setUp(self):
        super().setUp()
        binary = app.shell_binary()
        if not binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        self.services = speech_world.SoundServices(self.session.world.dir)
        self.addCleanup(self.services.close)
        self.addCleanup(speech_world.reap_orphans, "spd-say")
        self.messages = queue.Queue()
        self.posted = 0
        self.server.add_handler("https://panel.kivro.io" + NEXT_PATH, lambda request: server.Response(
            json.dumps(self.messages.get(timeout=300)), "text/plain"))
        self.addCleanup(self.messages.put, None)
        self.server.add_page(PANEL, PAGE)
        env = {name: self.services.env[name] for name in ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME")}
        self.program = self.launch(binary, env=env)

    def post(self, data):
        self.messages.put(data)
        self.server.wait_for_report("posted", timeout=60, count=self.posted + 1)
        self.posted += 1

    def speak_and_record(self, name, data, limit=60.0):
        """Records from just before the message until the speaking run has
        ended (at least 8 s, past the server's idle timeout)."""
        recording = self.services.record(name)
        started = time.monotonic()
        self.post(data)
        time.sleep(1.0)
        while (clients(self.services) and time.monotonic() - started < limit) or time.monotonic() - started < 8:
            speech_world.reap_orphans("spd-say")
            time.sleep(0.1)
        time.sleep(0.5)
        return recording.finish()

    def test_panel_messages_are_spoken(self):
        # Cold: the client starts the speech server, which ends itself a few
        # seconds after its last client leaves; the whole text must still
        # be heard.
        long = self.speak_and_record("long", {"type": "kivro.tts.speak", "text": LONG_TEXT, "lang": "en",
                                              "rate": 0.8})
        self.assertGreater(long.rms, 0.01, long)
        # The whole text, as the client speaks it when it waits for the end
        # itself (the speech server is up again or started anew).
        recording = self.services.record("reference")
        self.services.run("spd-say", "-w", "-r", "-20", "-l", "en", "--", LONG_TEXT)
        time.sleep(0.5)
        reference = recording.finish()
        self.assertGreater(reference.seconds, 20.0, reference)
        self.assertGreater(long.seconds, reference.seconds - 0.5, (long, reference))

        # Stop cuts a long utterance short.
        recording = self.services.record("stopped")
        self.post({"type": "kivro.tts.speak", "text": LONG_TEXT, "lang": "en"})
        time.sleep(2.5)
        self.post({"type": "kivro.tts.stop"})
        time.sleep(4.0)
        stopped = recording.finish()
        self.assertGreater(stopped.seconds, 1.0, stopped)
        self.assertLess(stopped.seconds, 5.0, stopped)

        # Persian comes out as Persian speech, far shorter than the same
        # letters read one by one by the English voice.
        persian = self.speak_and_record("persian", {"type": "kivro.tts.speak", "text": PERSIAN, "lang": "fa-IR"})
        letters = self.speak_and_record("letters", {"type": "kivro.tts.speak", "text": PERSIAN, "lang": "en"})
        self.assertGreater(persian.seconds, 1.0, persian)
        self.assertLess(persian.seconds, 0.5 * letters.seconds, (persian, letters))

        # A text that begins with "-" is spoken, not read as an option.
        dash = self.speak_and_record("dash", {"type": "kivro.tts.speak", "text": "-hello world, this is spoken",
                                              "lang": "en"})
        self.assertGreater(dash.seconds, 0.8, dash)
        self.assertGreater(dash.rms, 0.01, dash)
        for name, sound in (("long", long), ("reference", reference), ("stopped", stopped), ("persian", persian),
                            ("letters", letters), ("dash", dash)):
            print("%s: %r" % (name, sound))


if __name__ == "__main__":
    unittest.main()
