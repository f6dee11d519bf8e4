"""Launching the program under test with a controlled environment."""
import os
import re
import signal
import subprocess
import tempfile
import time

# Passed through from the caller when set, so sanitizer builds can be tuned.
PASSED_THROUGH = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LD_LIBRARY_PATH",
                  "WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_DISABLE_DMABUF_RENDERER")
DEFAULT_PATH = "/usr/local/bin:/usr/bin:/bin"


def shell_binary():
    return os.environ.get("KIVRO_SHELL_BINARY")


def shell_version():
    """The version the shell answers to app.version: the project version,
    read from the repository's CMakeLists.txt, where it is written."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "CMakeLists.txt")
    with open(top, encoding="utf-8") as cmake:
        return re.search(r"^project\(\S+ VERSION (\S+)", cmake.read(), re.M).group(1)


def floor_binary():
    return os.environ.get("KIVRO_FLOOR_BINARY")


def descendants(pid):
    """pid and every process below it, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                # The command name may hold spaces and parentheses; the parent
                # pid is the second field after its closing parenthesis.
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        current = queue.pop()
        found.append(current)
        queue.extend(children.get(current, []))
    return found


def write_script(path, text):
    """Writes a stand-in program (a shell script) that anyone may run."""
    with open(path, "w") as out:
        out.write(text)
    os.chmod(path, 0o755)


class App:
    """One run of a program. Use as a context manager, or call kill()."""

    def __init__(self, display, workdir, binary, args=(), path=None, env=None):
        self.display = display
        self.binary = binary
        self.args = list(args)
        self.dir = tempfile.mkdtemp(prefix="app-", dir=workdir)
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "runtime")
        for directory in (home, runtime):
            os.makedirs(directory, mode=0o700)
        # A fresh profile each run: no cache, cookies or storage carry over.
        self.env = {
            "HOME": home,
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_RUNTIME_DIR": runtime,
            "TMPDIR": os.path.join(self.dir, "tmp"),
            "PATH": path or DEFAULT_PATH,
            "LANG": "C.UTF-8",
        }
        os.makedirs(self.env["TMPDIR"])
        for name in PASSED_THROUGH:
            if name in os.environ:
                self.env[name] = os.environ[name]
        # GTK and WebKit keep allocations for the process's lifetime; a leak
        # report at exit would turn every clean close into a failure.
        self.env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        self.env.update(display.env)
        # A value of None takes the variable away.
        for name, value in (env or {}).items():
            if value is None:
                self.env.pop(name, None)
            else:
                self.env[name] = value
        self.stdout_path = os.path.join(self.dir, "stdout")
        self.stderr_path = os.path.join(self.dir, "stderr")
        self.process = None
        # Monotonic and wall-clock time just before exec.
        self.started = self.started_wall = None

    def start(self):
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.started_wall = time.clock_gettime(time.CLOCK_REALTIME)
            self.started = time.monotonic()
            self.process = subprocess.Popen([self.binary] + self.args, env=self.env,
                                            stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                            start_new_session=True, cwd=self.dir)
        return self

    @property
    def pid(self):
        return self.process.pid

    def window(self, timeout=30.0):
        """The program's visible top-level window (waits for it; fails at
        once, with the program's stderr, if the program ends first)."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.display.windows(pid=self.pid)
            if found:
                return found[0]
            if not self.running():
                raise RuntimeError("%s ended with status %s before showing a window; stderr:\n%s"
                                   % (self.binary, self.process.returncode, self.stderr))
            if time.monotonic() >= deadline:
                raise TimeoutError("no visible window of %s after %.0f s" % (self.binary, timeout))
            time.sleep(0.05)

    def wait(self, timeout=30.0):
        """Exit status: the exit code, or minus the signal number
        (e.g. -signal.SIGABRT) after an abnormal end."""
        return self.process.wait(timeout=timeout)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_for_ended(self, pids, timeout=10.0):
        """Waits until each of `pids` (taken from processes() while the
        program ran) has ended: the engine's web and network processes may
        still finish their writes after the program itself has exited."""
        deadline = time.monotonic() + timeout
        for pid in pids:
            while True:
                try:
                    with open("/proc/%d/stat" % pid) as stat:
                        if stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X"):
                            break
                except (OSError, IndexError):
                    break
                if time.monotonic() >= deadline:
                    raise TimeoutError("process %d of %s still running %.0f s after it ended"
                                       % (pid, self.binary, timeout))
                time.sleep(0.02)

    @property
    def stdout(self):
        with open(self.stdout_path, "rb") as out:
            return out.read().decode("utf-8", errors="replace")

    @property
    def stderr(self):
        with open(self.stderr_path, "rb") as err:
            return err.read().decode("utf-8", errors="replace")

    def processes(self):
        """The program's process and all it started (web and network processes)."""
        return descendants(self.pid) if self.running() else []

    def kill(self):
        """Ends the program and everything in its process group."""
        if self.process is None:
            return
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass

    def __enter__(self):
        if self.process is None:
            self.start()
        return self

    def __exit__(self, *exc):
        self.kill()
        return False
