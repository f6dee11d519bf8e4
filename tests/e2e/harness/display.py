"""A virtual display for the session: a session bus, Xvfb and openbox, plus
readers for what the window manager sees of a program's windows.

Readers go through the ordinary X tools (xdotool, xprop, xwininfo, wmctrl,
ImageMagick's import) so they observe exactly what any X client would.
"""
import os
import re
import socket
import subprocess
import threading
import time

SCREEN = "1920x1080x24"
# Every bus a test starts takes its configuration from this one template.
BUS_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fixtures",
                          "private-session-bus.conf")


def end_children(children, timeout=5):
    """Asks each still running child to end, last started first, and kills
    those that have not after timeout seconds."""
    for child in reversed(children):
        if child.poll() is None:
            child.terminate()
    for child in reversed(children):
        try:
            child.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


def start_private_bus(directory, name, spawn):
    """Starts a bus with a configuration of its own in directory (socket and
    files named after name) through spawn(argv, **popen_arguments); returns
    its address. The bus starts only what was put in its own service
    folder, never what the machine has installed for activation."""
    services = os.path.join(directory, name + "-services")
    os.makedirs(services, exist_ok=True)
    with open(BUS_CONFIG) as template:
        config = template.read()
    config = config.replace("@ADDRESS@", "unix:path=%s" % os.path.join(directory, name))
    config = config.replace("@SERVICE_DIR@", services)
    config_path = os.path.join(directory, name + ".conf")
    with open(config_path, "w") as out:
        out.write(config)
    bus = spawn(["dbus-daemon", "--config-file=%s" % config_path, "--nofork", "--nopidfile", "--print-address"],
                stdout=subprocess.PIPE)
    address = bus.stdout.readline().decode().strip()
    bus.stdout.close()
    if not address:
        raise RuntimeError("dbus-daemon gave no address (see %s)" % directory)
    return address


class SilentBus:
    """A session bus that takes every connection and then says nothing: a
    unix socket that accepts and never reads or writes. address is what a
    program gets as DBUS_SESSION_BUS_ADDRESS. Use as a context manager, or
    call close()."""

    def __init__(self, directory, name="silent-bus"):
        self.path = os.path.join(directory, name)
        self.address = "unix:path=%s" % self.path
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.path)
        self._listener.listen(16)
        self._held = []
        self._thread = threading.Thread(target=self._hold, daemon=True)
        self._thread.start()

    def _hold(self):
        while True:
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return
            self._held.append(connection)

    def connections(self):
        """How many connections it took so far."""
        return len(self._held)

    def close(self):
        try:
            self._listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._listener.close()
        self._thread.join(timeout=5)
        for connection in self._held:
            connection.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def wait_until(probe, timeout=10.0, interval=0.05):
    """Calls probe() until it returns something true; returns that value, or
    the last value when timeout runs out."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def wait_for(probe, expected, timeout=10.0, interval=0.05):
    """Calls probe() until it returns expected; returns the last value seen,
    so a test can compare it with expected and show what it got instead."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value == expected or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


class Display:
    def __init__(self, workdir, window_manager_rc=None):
        """window_manager_rc: openbox configuration text in place of the
        system's (e.g. with rules for some windows)."""
        self.dir = workdir
        os.makedirs(workdir, exist_ok=True)
        self._children = []
        self.env = {}
        self._start_bus()
        self._start_x()
        self._start_window_manager(window_manager_rc)

    # ---- services -----------------------------------------------------------

    def _spawn(self, argv, **kwargs):
        log = open(os.path.join(self.dir, os.path.basename(argv[0]) + ".log"), "ab")
        child = subprocess.Popen(argv, stderr=log, stdin=subprocess.DEVNULL, **kwargs)
        log.close()
        self._children.append(child)
        return child

    def _start_bus(self):
        self.env["DBUS_SESSION_BUS_ADDRESS"] = start_private_bus(self.dir, "bus", self._spawn)

    def _start_x(self, attempts=3):
        # Xvfb picks a free display number itself (-displayfd); its lock files
        # live in the shared /tmp, so a session starting beside another may
        # lose the race for a number now and then: try again.
        for attempt in range(attempts):
            read_end, write_end = os.pipe()
            server = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN,
                                  "-nolisten", "tcp", "-noreset"],
                                 stdout=subprocess.DEVNULL, pass_fds=(write_end,))
            os.close(write_end)
            with os.fdopen(read_end, "rb") as pipe:
                number = pipe.readline().decode().strip()
            if number:
                self.name = ":" + number
                self.env["DISPLAY"] = self.name
                return
            server.wait()
            time.sleep(0.2 * (attempt + 1))
        raise RuntimeError("Xvfb did not start (see %s)" % self.dir)

    def _start_window_manager(self, rc):
        argv = ["openbox", "--sm-disable"]
        if rc is not None:
            path = os.path.join(self.dir, "openbox-rc.xml")
            with open(path, "w") as out:
                out.write(rc)
            argv += ["--config-file", path]
        self._spawn(argv, stdout=subprocess.DEVNULL, env=self.tool_env())
        # openbox announces itself on the root window once it manages windows.
        if not wait_until(lambda: "window id" in self._xprop("-root", "_NET_SUPPORTING_WM_CHECK"),
                          timeout=15):
            raise RuntimeError("openbox did not start (see %s)" % self.dir)

    def tool_env(self):
        env = dict(os.environ)
        env.update(self.env)
        return env

    def shutdown(self):
        end_children(self._children)

    # ---- X tools ----------------------------------------------------------------

    def run(self, *argv, check=True):
        result = subprocess.run(argv, env=self.tool_env(), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        if check and result.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(argv), result.stderr.decode(errors="replace")))
        return result

    def _xprop(self, *args):
        return self.run("xprop", *args, check=False).stdout.decode("utf-8", errors="replace")

    # ---- finding windows ------------------------------------------------------------

    def windows(self, pid=None, name=None):
        """Visible top-level windows of a process (by _NET_WM_PID) or whose
        name matches a regular expression."""
        argv = ["xdotool", "search", "--onlyvisible"]
        argv += ["--pid", str(pid)] if pid is not None else ["--name", name]
        out = self.run(*argv, check=False).stdout.decode()
        return [int(line) for line in out.split()]

    def find_window(self, pid=None, name=None, timeout=30.0):
        found = wait_until(lambda: self.windows(pid, name), timeout)
        if not found:
            raise TimeoutError("no visible window for %s after %.0f s"
                               % ("pid %s" % pid if pid is not None else repr(name), timeout))
        return found[0]

    # ---- reading a window -----------------------------------------------------------

    def title_bytes(self, wid):
        """The exact bytes of _NET_WM_NAME (None when unset)."""
        out = self._xprop("-id", str(wid), "-notype", "8x", "_NET_WM_NAME")
        if "=" not in out:
            return None
        values = out.split("=", 1)[1].strip()
        return bytes(int(v, 16) for v in values.split(",") if v.strip())

    def wm_state(self, wid):
        """The atoms of _NET_WM_STATE, as a set of names."""
        out = self._xprop("-id", str(wid), "-notype", "_NET_WM_STATE")
        if "=" not in out:
            return set()
        return {atom.strip() for atom in out.split("=", 1)[1].split(",") if atom.strip()}

    def is_maximized(self, wid):
        return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= self.wm_state(wid)

    def inner_size(self, wid):
        """Width and height of the program's own (client) window, that is the
        area inside the window manager's frame."""
        out = self.run("xwininfo", "-id", str(wid)).stdout.decode()
        return (int(re.search(r"Width: (\d+)", out).group(1)),
                int(re.search(r"Height: (\d+)", out).group(1)))

    def upper_left(self, wid):
        """Where the program's own window sits on the screen."""
        out = self.run("xwininfo", "-id", str(wid)).stdout.decode()
        return (int(re.search(r"Absolute upper-left X: +(-?\d+)", out).group(1)),
                int(re.search(r"Absolute upper-left Y: +(-?\d+)", out).group(1)))

    def transient_for(self, wid):
        """The window WM_TRANSIENT_FOR names (kept above it), or None."""
        match = re.search(r"window id # (0x[0-9a-f]+)", self._xprop("-id", str(wid), "WM_TRANSIENT_FOR"))
        return int(match.group(1), 16) if match else None

    def size_hints(self, wid):
        """WM_NORMAL_HINTS sizes: {"minimum": (w, h), "maximum": ..., "base": ...}."""
        out = self._xprop("-id", str(wid), "WM_NORMAL_HINTS")
        return {kind: (int(w), int(h)) for kind, w, h in
                re.findall(r"program specified (\w+) size: (\d+) by (\d+)", out)}

    def icons(self, wid):
        """_NET_WM_ICON as a list of (width, height, [ARGB pixel, ...])."""
        out = self._xprop("-id", str(wid), "-notype", "32c", "_NET_WM_ICON")
        if "=" not in out:
            return []
        numbers = [int(v) for v in out.split("=", 1)[1].replace("\n", " ").split(",") if v.strip()]
        icons = []
        while len(numbers) >= 2:
            width, height = numbers[0], numbers[1]
            icons.append((width, height, numbers[2:2 + width * height]))
            numbers = numbers[2 + width * height:]
        return icons

    def pid_of(self, wid):
        out = self._xprop("-id", str(wid), "-notype", "_NET_WM_PID")
        match = re.search(r"= (\d+)", out)
        return int(match.group(1)) if match else None

    # ---- acting on a window -------------------------------------------------------------

    def restore(self, wid):
        self.run("wmctrl", "-i", "-r", hex(wid), "-b", "remove,maximized_vert,maximized_horz")

    def maximize(self, wid):
        self.run("wmctrl", "-i", "-r", hex(wid), "-b", "add,maximized_vert,maximized_horz")

    def resize(self, wid, width, height):
        """Asks for a new client size the way a program would (ConfigureRequest);
        the window manager applies the window's size hints."""
        self.run("xdotool", "windowsize", str(wid), str(width), str(height))

    def close(self, wid, via="wm"):
        """A real close request: via "wm" asks the window manager
        (_NET_CLOSE_WINDOW, which sends WM_DELETE_WINDOW); via "keys" presses
        Alt+F4 on the focused window, which openbox binds to close."""
        if via == "wm":
            self.run("wmctrl", "-i", "-c", hex(wid))
        else:
            self.run("xdotool", "windowactivate", "--sync", str(wid), "key", "alt+F4")

    def click(self, wid, x, y, button=1):
        """A real pointer click at (x, y) inside the window's client area:
        the page sees a user's gesture."""
        self.run("xdotool", "windowactivate", "--sync", str(wid), "mousemove", "--window", str(wid),
                 str(x), str(y), "click", str(button))

    def key(self, wid, *keys):
        """Presses keys ("alt+Left", "ctrl+plus", "F5") in the active window."""
        self.run("xdotool", "windowactivate", "--sync", str(wid), "key", "--clearmodifiers", *keys)

    def active_window(self):
        out = self._xprop("-root", "-notype", "_NET_ACTIVE_WINDOW")
        match = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(match.group(1), 16) if match else None

    # ---- pixels ---------------------------------------------------------------------------

    def screenshot(self, path, wid=None):
        """Writes a PNG of one window, or of the whole screen."""
        self.run("import", "-window", "root" if wid is None else str(wid), path)
        return path

    def pixels(self, wid):
        """(width, height, RGB bytes) of a window's contents."""
        width, height = self.inner_size(wid)
        raw = self.run("import", "-window", str(wid), "-depth", "8", "rgb:-").stdout
        return width, height, raw

    def pixel(self, wid, x, y):
        width, _, raw = self.pixels(wid)
        offset = (y * width + x) * 3
        return tuple(raw[offset:offset + 3])
