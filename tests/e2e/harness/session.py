"""The services one end-to-end session shares: the world, the servers and
the display. run.py starts them once; tests reach them through current()."""
import os
import unittest
import urllib.parse

from . import app, display, notifications, screensaver, server, status_notifier, world

_current = None


class Session:
    def __init__(self, hosts=(), window_manager_rc=None):
        self.world = world.World(hosts)
        self.server = None
        self.display = None
        try:
            self.server = server.TestServer(self.world.ca.server_cert, self.world.ca.server_key)
            self.display = display.Display(self.world.path("display"), window_manager_rc)
        except BaseException:
            self.close()
            raise

    def launch(self, binary, args=(), path=None, env=None):
        """Starts a program on the session's display; returns the App."""
        return app.App(self.display, self.world.dir, binary, args, path, env).start()

    def artifact(self, name):
        """A path for a file a test leaves behind (kept with KIVRO_E2E_KEEP=1)."""
        directory = self.world.path("artifacts")
        os.makedirs(directory, exist_ok=True)
        return os.path.join(directory, name)

    def close(self):
        if self.display:
            self.display.shutdown()
        if self.server:
            self.server.close()
        self.world.close()


def start(hosts=(), window_manager_rc=None):
    global _current
    world.exit_on_terminate()
    _current = Session(hosts, window_manager_rc)
    return _current


def current():
    if _current is None:
        raise unittest.SkipTest("end-to-end tests run through tests/e2e/run.py")
    return _current


class TestCase(unittest.TestCase):
    """Gives each test the session and a clean route table, and ends every
    program a test launched."""

    def setUp(self):
        self.session = current()
        self.server = self.session.server
        self.display = self.session.display
        self.server.reset()

    def shell_for_https_panel(self, panel):
        """The shell binary, for tests whose pages are served for an https
        panel; skips the test where there is no binary or no such panel."""
        binary = app.shell_binary()
        if not binary:
            self.skipTest("KIVRO_SHELL_BINARY is not set")
        if urllib.parse.urlsplit(panel).scheme != "https":
            self.skipTest("these pages are served for an https panel")
        return binary

    def launch(self, binary, args=(), path=None, env=None):
        program = self.session.launch(binary, args, path, env)
        self.addCleanup(program.kill)
        return program

    def start_notification_service(self, capabilities=None):
        """The test's own notification service on the session bus, stopped
        when the test ends (harness/notifications.py)."""
        if not notifications.service_binary():
            self.skipTest("%s is not set" % notifications.BINARY_VARIABLE)
        service = notifications.NotificationService(self.display, self.session.world.dir,
                                                    capabilities=capabilities).start()
        self.addCleanup(service.stop)
        return service

    def start_screensaver_service(self):
        """The test's stand-in for the desktop's screensaver service on the
        session bus, stopped when the test ends (harness/screensaver.py)."""
        if not screensaver.service_binary():
            self.skipTest("%s is not set" % screensaver.BINARY_VARIABLE)
        service = screensaver.ScreenSaverService(self.display, self.session.world.dir).start()
        self.addCleanup(service.stop)
        return service

    def start_status_watcher(self, host=True, delay_ms=0, start=True):
        """The test's own status-notifier watcher on the session bus, stopped
        when the test ends (harness/status_notifier.py); with start=False,
        made but not started yet (a panel that comes later)."""
        if not status_notifier.watcher_binary():
            self.skipTest("%s is not set" % status_notifier.BINARY_VARIABLE)
        watcher = status_notifier.StatusWatcher(self.display, self.session.world.dir, host, delay_ms)
        if start:
            watcher.start()
        self.addCleanup(watcher.stop)
        return watcher
