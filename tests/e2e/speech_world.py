"""What the speech tests and the speech benchmark put around the shell:
recording stand-ins for the speech client and its probe, search paths that
hide a program, and a private sound server with speech-dispatcher for real
speech, measured with sox."""
import json
import os
import signal
import stat
import subprocess
import tempfile
import time

EXECUTABLE = stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH
SYSTEM_PATH = ("/usr/bin", "/bin")

# Appends one JSON line per run to runs.log beside itself: the program's
# name and its arguments, exactly as received. It ignores SIGTERM, so that a
# speaking run the shell ends at once (the next speak ends the one before)
# still leaves its record; it ends right after that anyway.
RECORDER = """#!/usr/bin/python3 -S
import signal
signal.signal(signal.SIGTERM, signal.SIG_IGN)
import json, os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
line = json.dumps({"prog": os.environ.pop("RECORDED_AS", None) or os.path.basename(sys.argv[0]),
                   "args": sys.argv[1:], "t": time.monotonic()})
fd = os.open(os.path.join(here, "runs.log"), os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
os.write(fd, (line + "\\n").encode("utf-8", "surrogateescape"))
os.close(fd)
"""

# The recorder as "spd-say", with SIGTERM ignored from the first moment.
SPEAKING_RECORDER = """#!/bin/sh
trap '' TERM
RECORDED_AS=spd-say exec /usr/bin/python3 -S "$0.recorder" "$@"
"""

# "which": recorded, then the real one answers. With a file which-sleep
# beside it, the first run sleeps that many seconds (and removes the file),
# so the shell's first probe is still waiting when later messages arrive.
WHICH = RECORDER + """
pause = os.path.join(here, "which-sleep")
try:
    with open(pause) as f:
        seconds = float(f.read())
    os.unlink(pause)
    time.sleep(seconds)
except OSError:
    pass
os.execv("/usr/bin/which", ["which"] + sys.argv[1:])
"""


def write_program(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w") as out:
        out.write(text)
    os.chmod(path, EXECUTABLE)
    return path


class StandIns:
    """A folder of recording stand-ins, to be put first on the shell's PATH."""

    def __init__(self, workdir, spd_say=RECORDER, which=WHICH):
        self.dir = tempfile.mkdtemp(prefix="stand-ins-", dir=workdir)
        self.log = os.path.join(self.dir, "runs.log")
        if spd_say == RECORDER:
            # The shell ends a speaking run the moment the next speak comes;
            # a small shell ignores SIGTERM before the interpreter starts, so
            # a run ended during that start still records itself.
            write_program(self.dir, "spd-say.recorder", RECORDER)
            write_program(self.dir, "spd-say", SPEAKING_RECORDER)
        elif spd_say:
            write_program(self.dir, "spd-say", spd_say)
        if which:
            write_program(self.dir, "which", which)

    @property
    def path(self):
        return self.dir + ":" + ":".join(SYSTEM_PATH)

    def make_first_probe_wait(self, seconds):
        with open(os.path.join(self.dir, "which-sleep"), "w") as out:
            out.write(str(seconds))

    def runs(self):
        return read_runs(self.log)

    def wait_for_runs(self, count, timeout=20.0, quiet=0.4):
        return wait_for_runs(self.log, count, timeout, quiet)


def wait_for_runs(log, count, timeout=20.0, quiet=0.4):
    """The runs in log once there are at least `count` and no more have come
    for `quiet` seconds (so that extra runs show up too)."""
    deadline = time.monotonic() + timeout
    seen, since = None, time.monotonic()
    while True:
        runs = read_runs(log)
        if len(runs) != seen:
            seen, since = len(runs), time.monotonic()
        now = time.monotonic()
        if (len(runs) >= count and now - since >= quiet) or now >= deadline:
            return runs
        time.sleep(0.05)


def read_runs(log):
    """Every run recorded in log so far: [{"prog", "args", "t"}, ...] in order."""
    try:
        with open(log, encoding="utf-8", errors="surrogateescape") as f:
            return [json.loads(line) for line in f if line.endswith("\n")]
    except FileNotFoundError:
        return []


def path_without(workdir, hidden):
    """A PATH of one folder with links to every program of /usr/bin and /bin
    except the hidden ones."""
    folder = tempfile.mkdtemp(prefix="path-without-", dir=workdir)
    for directory in SYSTEM_PATH:
        for name in os.listdir(directory):
            target = os.path.join(directory, name)
            link = os.path.join(folder, name)
            if name in hidden or os.path.lexists(link) or not os.access(target, os.X_OK):
                continue
            os.symlink(target, link)
    return folder


def zombie_children(pid):
    """Pids of defunct processes whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[0] == "Z" and int(fields[1]) == pid:
            found.append(int(entry))
    return found


def reap_orphans(name):
    """Reaps defunct processes called `name` that were handed to this
    process (the session is the first process of its pid namespace, so
    detached runs end up as its children). Leaves every other child alone."""
    for pid in zombie_children(os.getpid()):
        try:
            with open("/proc/%d/comm" % pid) as f:
                if f.read().strip() != name:
                    continue
            os.waitpid(pid, os.WNOHANG)
        except (OSError, ChildProcessError):
            pass


PULSE_CONFIG = ("load-module module-native-protocol-unix auth-anonymous=1\n"
                "load-module module-null-sink sink_name=speechcap rate=22050 channels=1 format=s16le\n"
                "set-default-sink speechcap\n")


class SoundServices:
    """A private PulseAudio with a null sink that plays in real time, kept
    awake by a silent stream. speech-dispatcher is not started here: the
    first spd-say starts it with its default idle timeout, as on a desktop.
    `env` is what the shell and every program here must run with."""

    def __init__(self, workdir):
        self.root = tempfile.mkdtemp(prefix="sound-", dir=workdir)
        for part in ("home", "run", "cfg/speech-dispatcher"):
            os.makedirs(os.path.join(self.root, part), mode=0o700)
        os.chmod(os.path.join(self.root, "run"), 0o700)
        with open(os.path.join(self.root, "cfg", "speech-dispatcher", "speechd.conf"), "w") as out:
            # Quiet logs and Debian's default volume; the idle timeout stays the default.
            out.write("LogLevel 0\nDefaultVolume 100\n")
        with open(os.path.join(self.root, "pulse.pa"), "w") as out:
            out.write(PULSE_CONFIG)
        self.env = {
            "HOME": os.path.join(self.root, "home"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "run"),
            "XDG_CONFIG_HOME": os.path.join(self.root, "cfg"),
            "LANG": "C.UTF-8",
            "PATH": ":".join(SYSTEM_PATH),
        }
        self._children = []
        self._log = open(os.path.join(self.root, "services.log"), "ab")
        try:
            self._spawn(["pulseaudio", "-n", "-F", os.path.join(self.root, "pulse.pa"), "--daemonize=no",
                         "--exit-idle-time=-1", "--use-pid-file=no"])
            deadline = time.monotonic() + 15
            while not self._ready():
                if time.monotonic() > deadline:
                    raise RuntimeError("the private sound server did not start:\n" + self.log_text())
                time.sleep(0.1)
            self._spawn(["pacat", "--playback", "--raw", "--format=s16le", "--rate=22050", "--channels=1",
                         "--latency-msec=20"], stdin=open("/dev/zero", "rb"))
        except BaseException:
            self.close()
            raise

    def _spawn(self, argv, stdin=subprocess.DEVNULL):
        child = subprocess.Popen(argv, env=self.env, stdin=stdin, stdout=self._log, stderr=self._log)
        self._children.append(child)
        return child

    def _ready(self):
        return subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def log_text(self):
        with open(os.path.join(self.root, "services.log"), "rb") as log:
            return log.read().decode("utf-8", "replace")

    def run(self, *argv):
        """Runs a program in the private environment and waits for it."""
        return subprocess.run(argv, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def speech_server_pid(self):
        try:
            with open(os.path.join(self.root, "run", "speech-dispatcher", "pid", "speech-dispatcher.pid")) as f:
                pid = int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            return None
        return pid if os.path.exists("/proc/%d" % pid) else None

    def stop_speech_server(self):
        pid = self.speech_server_pid()
        if pid is None:
            return
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + 3
        while os.path.exists("/proc/%d" % pid) and time.monotonic() < deadline:
            reap_orphans("speech-dispatch")
            time.sleep(0.02)
        if os.path.exists("/proc/%d" % pid):
            os.kill(pid, signal.SIGKILL)
        reap_orphans("speech-dispatch")

    def record(self, name):
        return Recording(self, name)

    def close(self):
        self.stop_speech_server()
        for child in reversed(self._children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
        self._children = []
        self._log.close()


class Sound:
    def __init__(self, seconds, rms):
        self.seconds, self.rms = seconds, rms

    def __repr__(self):
        return "%.2f s of sound, RMS amplitude %.4f" % (self.seconds, self.rms)


def _stat_value(report, label):
    at = report.find(label)
    if at < 0:
        return 0.0
    return float(report[at + len(label):].split()[0])


class Recording:
    """Records the null sink's monitor from creation until finish()."""

    def __init__(self, services, name):
        self.wav = os.path.join(services.root, name + ".wav")
        self._services = services
        self._recorder = subprocess.Popen(
            ["parecord", "-d", "speechcap.monitor", "--file-format=wav", "--rate=22050", "--channels=1",
             "--format=s16le", self.wav],
            env=services.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)

    def finish(self):
        """The audible part: from the first to the last moment above 1% of
        full scale, with its RMS amplitude."""
        self._recorder.send_signal(signal.SIGINT)
        self._recorder.wait(timeout=10)
        # Trims silence at both ends, then measures what is left.
        report = subprocess.run(["sox", self.wav, "-n", "silence", "1", "0.05", "1%", "reverse",
                                 "silence", "1", "0.05", "1%", "reverse", "stat"],
                                env=self._services.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True).stdout
        return Sound(_stat_value(report, "Length (seconds):"), _stat_value(report, "RMS     amplitude:"))
