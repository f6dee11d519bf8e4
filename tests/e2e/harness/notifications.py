"""A desktop notification service of the test's own on the session's private
bus: tests/e2e/notification_service, built as test_notification_service.
It owns org.freedesktop.Notifications, records every Notify and
CloseNotification as a JSON line, and sends back what a user's click or
dismissal would, when the test asks."""
import os

from . import display as display_mod
from .recording_service import RecordingService

BINARY_VARIABLE = "KIVRO_E2E_NOTIFICATION_SERVICE"


def service_binary():
    return os.environ.get(BINARY_VARIABLE)


class NotificationService(RecordingService):
    """Only one can own the name on a bus at a time."""

    def __init__(self, display, workdir, binary=None, capabilities=None):
        """capabilities: what GetCapabilities answers (by default actions
        and body; "body-markup" makes it a service that reads markup)."""
        binary = binary or service_binary()
        if not binary:
            raise RuntimeError("%s names no notification service" % BINARY_VARIABLE)
        super().__init__(display, workdir, binary, "notification service", "calls.jsonl")
        self.capabilities = capabilities

    def start(self):
        return self.start_with([self.record] + ([",".join(self.capabilities)] if self.capabilities else []))

    def calls(self):
        return self.records()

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

    def forge_click(self, notification_id, action="default"):
        """Another client of the bus, not the service, sends the signal a
        click would."""
        self.display.run("dbus-send", "--session", "--type=signal", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications.ActionInvoked", "uint32:%d" % notification_id,
                         "string:%s" % action)
