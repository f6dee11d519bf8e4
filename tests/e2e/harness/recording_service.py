"""A D-Bus service of the test's own, run on the session's private bus: a
program that takes its well-known name, says "ready" on its standard output
and records what reaches it as JSON lines in a file the test reads."""
import json
import os
import subprocess
import tempfile


class RecordingService:
    """Use as a context manager, or call stop()."""

    def __init__(self, display, workdir, binary, what, record_name):
        self.display = display
        self.binary = binary
        self.what = what
        self.dir = tempfile.mkdtemp(prefix=what.replace(" ", "-") + "-", dir=workdir)
        self.record = os.path.join(self.dir, record_name)
        self.process = None

    def start_with(self, argv):
        log = open(os.path.join(self.dir, "stderr"), "ab")
        self.process = subprocess.Popen([self.binary] + argv, env=self.display.tool_env(),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log)
        log.close()
        if self.process.stdout.readline().decode().strip() != "ready":
            self.stop()
            raise RuntimeError("the %s did not start (see %s)" % (self.what, self.dir))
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

    def records(self):
        """Every line recorded so far, read as JSON."""
        try:
            with open(self.record) as source:
                return [json.loads(line) for line in source if line.strip()]
        except FileNotFoundError:
            return []
