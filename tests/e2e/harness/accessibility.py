"""What a program shows, read through the desktop's accessibility service
(AT-SPI): the items of an open pop-up menu.

The test starts an accessibility bus of its own and its registry
(AccessibilityService); a GTK program started with the service's env()
publishes its widgets there by itself. The reading runs in a child Python
with that environment (read_open_menu.py), since the accessibility library
binds to its bus once, in the process that loads it.
"""
import json
import os
import subprocess
import sys
import time

from .display import end_children, start_private_bus, wait_until

READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "read_open_menu.py")
REGISTRY = "/usr/libexec/at-spi2-registryd"


class AccessibilityService:
    """A private accessibility bus with the registry on it."""

    def __init__(self, display, workdir):
        self.display = display
        self.dir = os.path.join(workdir, "accessibility")
        os.makedirs(self.dir, exist_ok=True)
        self._children = []

    def _spawn(self, argv, **kwargs):
        with open(os.path.join(self.dir, os.path.basename(argv[0]) + ".log"), "ab") as log:
            child = subprocess.Popen(argv, stderr=log, stdin=subprocess.DEVNULL, env=self.tool_env(), **kwargs)
        self._children.append(child)
        return child

    def start(self):
        self.address = None
        self.address = start_private_bus(self.dir, "a11y-bus", self._spawn)
        self._spawn([REGISTRY], stdout=subprocess.DEVNULL)
        if not wait_until(self._registry_answers, timeout=15):
            self.stop()
            raise RuntimeError("the accessibility registry did not start (see %s)" % self.dir)
        return self

    def _registry_answers(self):
        return subprocess.run(["dbus-send", "--bus=" + self.address, "--print-reply",
                               "--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                               "org.freedesktop.DBus.Peer.Ping"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def env(self):
        """What a program needs to publish itself on this bus."""
        return {"AT_SPI_BUS_ADDRESS": self.address} if self.address else {}

    def tool_env(self):
        env = self.display.tool_env()
        env.update(self.env())
        return env

    def stop(self):
        end_children(self._children)
        self._children = []

    def open_menu_items(self, pid, timeout=10.0):
        """The labels of the items of the menu `pid` shows now ("-" for a
        separator), top to bottom; [] when it shows none within timeout."""
        return open_menu_items(self.tool_env(), pid, timeout)


def open_menu_items(env, pid, timeout=10.0):
    deadline = time.monotonic() + timeout
    while True:
        result = subprocess.run([sys.executable, READER, str(pid)], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        items = json.loads(result.stdout or "[]") if result.returncode == 0 else []
        if items or time.monotonic() >= deadline:
            return items
        time.sleep(0.2)
