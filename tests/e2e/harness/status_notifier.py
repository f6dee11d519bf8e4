"""A status-notifier watcher of the test's own on the session's private
bus: tests/e2e/status_watcher, built as test_status_watcher. It owns
org.kde.StatusNotifierWatcher in place of a desktop's tray, records each
item that registers or goes as a JSON line, and sends what a tray host
would: clicks on the icon and on its menu's items."""
import json
import os
import subprocess

from . import display as display_mod
from .recording_service import RecordingService

BINARY_VARIABLE = "KIVRO_E2E_STATUS_WATCHER"


def watcher_binary():
    return os.environ.get(BINARY_VARIABLE)


class StatusWatcher(RecordingService):
    def __init__(self, display, workdir, host=True, delay_ms=0, binary=None):
        binary = binary or watcher_binary()
        if not binary:
            raise RuntimeError("%s names no status-notifier watcher" % BINARY_VARIABLE)
        super().__init__(display, workdir, binary, "status-notifier watcher", "items.jsonl")
        self.host = host
        self.delay_ms = delay_ms

    def start(self):
        """Starts the watcher; after stop(), a new one (as a panel that
        restarts), recording into the same list."""
        return self.start_with(["watch", self.record] + ([] if self.host else ["--no-host"]) +
                               (["--delay-ms=%d" % self.delay_ms] if self.delay_ms else []))

    def events(self):
        """[{"event": "registered"|"unregistered", "service": NAME, ...}]"""
        return self.records()

    def wait_for_events(self, count, timeout=15.0):
        return display_mod.wait_until(lambda: len(self.events()) >= count and self.events(), timeout) or []

    def _tool(self, *argv):
        return subprocess.run([self.binary] + [str(a) for a in argv], env=self.display.tool_env(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20, check=True).stdout

    def show(self, service):
        """The item as a host reads it: {"properties": {...}, "layout": [revision, [id, props, children]]}."""
        return json.loads(self._tool("show", service))

    def layouts(self, service, count):
        """Asks for the item's whole menu count times; the last answer's size in bytes."""
        return int(self._tool("layouts", service, count))

    def activate(self, service, x, y, how="activate"):
        """A click on the icon: "activate", "secondary" or "context"."""
        self._tool(how, service, x, y)

    def click(self, service, item_id):
        """A click on an item of the icon's menu."""
        self._tool("click", service, item_id)
