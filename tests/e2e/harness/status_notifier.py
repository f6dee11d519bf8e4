"""A status-notifier watcher of the test's own on the session's private
bus: tests/e2e/status_watcher, built as test_status_watcher. It owns
org.kde.StatusNotifierWatcher in place of a desktop's tray, records each
item that registers or goes as a JSON line, and sends what a tray host
would: clicks on the icon and on its menu's items."""
import json
import os
import subprocess
import tempfile

from . import display as display_mod

BINARY_VARIABLE = "KIVRO_E2E_STATUS_WATCHER"


def watcher_binary():
    return os.environ.get(BINARY_VARIABLE)


class StatusWatcher:
    def __init__(self, display, workdir, host=True, binary=None):
        self.display = display
        self.binary = binary or watcher_binary()
        if not self.binary:
            raise RuntimeError("%s names no status-notifier watcher" % BINARY_VARIABLE)
        self.host = host
        self.dir = tempfile.mkdtemp(prefix="status-watcher-", dir=workdir)
        self.record = os.path.join(self.dir, "items.jsonl")
        self.process = None

    def start(self):
        log = open(os.path.join(self.dir, "stderr"), "ab")
        argv = [self.binary, "watch", self.record] + ([] if self.host else ["--no-host"])
        self.process = subprocess.Popen(argv, env=self.display.tool_env(), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=log)
        log.close()
        if self.process.stdout.readline().decode().strip() != "ready":
            self.stop()
            raise RuntimeError("the status-notifier watcher did not start (see %s)" % self.dir)
        return self

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=5)
        if self.process:
            self.process.stdout.close()

    def events(self):
        """[{"event": "registered"|"unregistered", "service": NAME, ...}]"""
        try:
            with open(self.record) as source:
                return [json.loads(line) for line in source if line.strip()]
        except FileNotFoundError:
            return []

    def wait_for_events(self, count, timeout=15.0):
        return display_mod.wait_until(lambda: len(self.events()) >= count and self.events(), timeout) or []

    def _tool(self, *argv):
        return subprocess.run([self.binary] + [str(a) for a in argv], env=self.display.tool_env(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20, check=True).stdout

    def show(self, service):
        """The item as a host reads it: {"properties": {...}, "layout": [revision, [id, props, children]]}."""
        return json.loads(self._tool("show", service))

    def activate(self, service, x, y, how="activate"):
        """A click on the icon: "activate", "secondary" or "context"."""
        self._tool(how, service, x, y)

    def click(self, service, item_id):
        """A click on an item of the icon's menu."""
        self._tool("click", service, item_id)
