"""A desktop notification service of the test's own on the session's private
bus: tests/e2e/notification_service, built as test_notification_service.
It owns org.freedesktop.Notifications, records every Notify and
CloseNotification as a JSON line, and sends back what a user's click or
dismissal would, when the test asks."""
import json
import os
import subprocess
import tempfile

from . import display as display_mod

BINARY_VARIABLE = "KIVRO_E2E_NOTIFICATION_SERVICE"


def service_binary():
    return os.environ.get(BINARY_VARIABLE)


class NotificationService:
    """Use as a context manager, or call stop(). Only one can own the name on
    a bus at a time."""

    def __init__(self, display, workdir, binary=None):
        self.display = display
        self.binary = binary or service_binary()
        if not self.binary:
            raise RuntimeError("%s names no notification service" % BINARY_VARIABLE)
        self.dir = tempfile.mkdtemp(prefix="notifications-", dir=workdir)
        self.record = os.path.join(self.dir, "calls.jsonl")
        self.process = None

    def start(self):
        log = open(os.path.join(self.dir, "stderr"), "ab")
        self.process = subprocess.Popen([self.binary, self.record], env=self.display.tool_env(),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log)
        log.close()
        line = self.process.stdout.readline().decode().strip()
        if line != "ready":
            self.stop()
            raise RuntimeError("the notification service did not start (see %s)" % self.dir)
        return self

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=5)
        if self.process:
            self.process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def calls(self):
        try:
            with open(self.record) as source:
                return [json.loads(line) for line in source if line.strip()]
        except FileNotFoundError:
            return []

    def notifications(self):
        """Every Notify call so far: {"id", "app", "title", "body", "icon",
        "actions", "hints", "timeout", "sender"}."""
        return [call for call in self.calls() if call["call"] == "Notify"]

    def wait_for_notifications(self, count=1, timeout=15.0):
        return display_mod.wait_until(
            lambda: len(self.notifications()) >= count and self.notifications(), timeout) or []

    def _send(self, method, *arguments):
        self.display.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.Notifications",
                         "/org/freedesktop/Notifications", "io.kivro.test.NotificationRecorder." + method,
                         *arguments)

    def click(self, notification_id, action="default"):
        """The user clicks the notification (or one of its actions)."""
        self._send("Invoke", "uint32:%d" % notification_id, "string:%s" % action)

    def dismiss(self, notification_id):
        self._send("Dismiss", "uint32:%d" % notification_id)
