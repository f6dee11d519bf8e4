"""The private world a test session runs in.

The session re-executes itself once inside new mount, network and pid
namespaces (as root directly; as an ordinary user inside a new user namespace that maps
the user to root). Inside, only the loopback device exists, the test host
names resolve to 127.0.0.1 through a hosts file bound over /etc/hosts, and the
system CA bundle plus the session's test CA is bound over the bundle path the
web engine's network process reads. Programs see these files at their usual
paths, so they run unchanged.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

MARK = "KIVRO_E2E_WORLD"
HOSTS_PATH = "/etc/hosts"
BUNDLE_PATH = "/etc/ssl/certs/ca-certificates.crt"
X11_SOCKET_DIR = "/tmp/.X11-unix"

# Host names every session serves; test modules add theirs through E2E_HOSTS.
DEFAULT_HOSTS = (
    "panel.kivro.io",
    "x.kivro.io",
    "a.b.kivro.io",
    "kivro.io",
    "evilkivro.io",
    "other.example.test",
)


def inside():
    return os.environ.get(MARK) == "1"


def unshare_command():
    # A pid namespace as well: when the session ends, the kernel ends every
    # process left in it (servers, display, web processes), and /proc shows
    # only the session's own processes.
    # If unshare itself is killed, the session gets SIGTERM and cleans up.
    common = ["--mount", "--net", "--pid", "--fork", "--kill-child=SIGTERM", "--mount-proc"]
    if os.geteuid() == 0:
        return ["unshare"] + common + ["--propagation", "private"]
    return ["unshare", "--user", "--map-root-user"] + common


USERNS_HINT = """\
cannot create the private namespaces for the end-to-end session.
As an ordinary user this needs unprivileged user namespaces:
  sysctl user.max_user_namespaces            (must be > 0)
  sysctl kernel.unprivileged_userns_clone=1  (kernels with that switch)
  sysctl kernel.apparmor_restrict_unprivileged_userns=0  (where AppArmor restricts them)
Or run the session as root."""


def enter(argv):
    """Runs argv (this script and its arguments) again inside the namespaces
    and returns its exit status."""
    prefix = unshare_command()
    probe = subprocess.run(prefix + ["true"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
    if probe.returncode != 0:
        sys.stderr.write(probe.stderr)
        sys.stderr.write(USERNS_HINT + "\n")
        return 1
    env = dict(os.environ)
    env[MARK] = "1"
    child = subprocess.Popen(prefix + [sys.executable] + list(argv), env=env)

    def pass_on(signum, frame):
        # unshare ignores SIGTERM and SIGINT while it waits, so the signal
        # goes straight to the session, unshare's only child.
        try:
            with open("/proc/%d/task/%d/children" % (child.pid, child.pid)) as children:
                sessions = [int(pid) for pid in children.read().split()]
        except OSError:
            sessions = []
        for pid in sessions or [child.pid]:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, pass_on)
    return child.wait()


def exit_on_terminate():
    """Inside the world: turns SIGTERM (from a test runner's timeout, passed
    on by run.py or by unshare) into KeyboardInterrupt, which unittest lets
    through, so the session's cleanup runs. Without a handler the session,
    the pid namespace's first process, would ignore the signal."""
    def leave(signum, frame):
        raise KeyboardInterrupt("signal %d" % signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, leave)


def _run(*cmd):
    subprocess.run(cmd, check=True)


def _bind(source, target):
    _run("mount", "--bind", source, target)


class World:
    """Owns the session's temporary directory and the bound files. Must be
    created inside the namespaces (see inside())."""

    def __init__(self, hosts=()):
        if not inside():
            raise RuntimeError("the end-to-end world must be entered through run.py")
        self.dir = tempfile.mkdtemp(prefix="kivro-e2e-")
        self.hosts = list(dict.fromkeys(list(DEFAULT_HOSTS) + list(hosts)))
        self._bring_up_loopback()

        from . import ca
        self.ca = ca.make(os.path.join(self.dir, "ca"), self.hosts)

        self.hosts_file = os.path.join(self.dir, "hosts")
        self._write_hosts()
        _bind(self.hosts_file, HOSTS_PATH)

        self.bundle_file = os.path.join(self.dir, "ca-certificates.crt")
        with open(self.bundle_file, "wb") as out:
            if os.path.exists(BUNDLE_PATH):
                with open(BUNDLE_PATH, "rb") as system:
                    out.write(system.read())
            with open(self.ca.cert, "rb") as test_ca:
                out.write(b"\n" + test_ca.read())
        _bind(self.bundle_file, BUNDLE_PATH)

        # X servers keep their named sockets here; a private directory keeps
        # ours apart from any X server the machine runs (abstract sockets are
        # already private to the network namespace).
        x11 = os.path.join(self.dir, "x11-unix")
        os.mkdir(x11)
        os.chmod(x11, 0o1777)
        os.makedirs(X11_SOCKET_DIR, exist_ok=True)
        _bind(x11, X11_SOCKET_DIR)

    @staticmethod
    def _bring_up_loopback():
        _run("ip", "link", "set", "lo", "up")
        # getaddrinfo with AI_ADDRCONFIG finds nothing while the only IPv4
        # address is 127.0.0.1; a second loopback address makes names resolve.
        _run("ip", "addr", "add", "127.0.0.2/32", "dev", "lo")

    def _write_hosts(self):
        lines = ["127.0.0.1 localhost", "::1 localhost ip6-localhost ip6-loopback"]
        lines += ["127.0.0.1 %s" % host for host in self.hosts]
        # Written in place: the bind mount follows this inode, not the name.
        with open(self.hosts_file, "w") as out:
            out.write("\n".join(lines) + "\n")

    def add_host(self, name):
        """Makes one more name resolve to 127.0.0.1. The server certificate
        covers it only if it was known when the session began (or matches
        *.kivro.io / *.example.test)."""
        if name not in self.hosts:
            self.hosts.append(name)
            self._write_hosts()

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def close(self):
        if os.environ.get("KIVRO_E2E_KEEP"):
            sys.stderr.write("kept end-to-end files in %s\n" % self.dir)
            return
        shutil.rmtree(self.dir, ignore_errors=True)
