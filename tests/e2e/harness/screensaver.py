"""A stand-in for the desktop's screensaver service on the session's private
bus: tests/e2e/screensaver_service, built as test_screensaver_service. It
owns org.freedesktop.ScreenSaver and records every Inhibit and UnInhibit
(and a caller that leaves the bus with cookies still held) as JSON lines."""
import os

from . import display as display_mod
from .recording_service import RecordingService

BINARY_VARIABLE = "KIVRO_E2E_SCREENSAVER_SERVICE"


def service_binary():
    return os.environ.get(BINARY_VARIABLE)


class ScreenSaverService(RecordingService):
    def __init__(self, display, workdir, binary=None):
        binary = binary or service_binary()
        if not binary:
            raise RuntimeError("%s names no screensaver service" % BINARY_VARIABLE)
        super().__init__(display, workdir, binary, "screensaver service", "calls.jsonl")

    def start(self):
        return self.start_with([self.record])

    def inhibited(self):
        """The cookies held now."""
        held = []
        for call in self.records():
            if call["call"] == "Inhibit":
                held.append(call["cookie"])
            elif call["cookie"] in held:  # released, or its holder left the bus
                held.remove(call["cookie"])
        return held

    def wait_for_calls(self, count, timeout=15.0):
        return display_mod.wait_until(lambda: len(self.records()) >= count and self.records(), timeout) or []
