"""A folder whose entries never answer: a FUSE file system, served here
over /dev/fuse, that answers the kernel's greeting and what the folder
itself is, and never answers a look-up of a name in it, as a network mount
whose server hangs. Anything asking what a path in it is waits until the
folder is closed. Use as a context manager, or call close()."""
import ctypes
import os
import struct
import threading

MS_NOSUID, MS_NODEV, MNT_DETACH = 2, 4, 2
LOOKUP, GETATTR, INIT = 1, 3, 26
IN_HEADER = struct.Struct("<IIQQIIII")
ENOENT, ENOSYS = 2, 38


class Unavailable(Exception):
    """This machine lets no FUSE file system be mounted here."""


class HangingFolder:
    def __init__(self, path):
        self.path = path
        os.makedirs(path, exist_ok=True)
        self._libc = ctypes.CDLL(None, use_errno=True)
        try:
            self._fd = os.open("/dev/fuse", os.O_RDWR | os.O_CLOEXEC)
        except OSError as failure:
            raise Unavailable("cannot open /dev/fuse: %s" % failure)
        options = "fd=%d,rootmode=40000,user_id=%d,group_id=%d" % (self._fd, os.getuid(), os.getgid())
        if self._libc.mount(b"hanging", path.encode(), b"fuse", MS_NOSUID | MS_NODEV, options.encode()) != 0:
            error = ctypes.get_errno()
            os.close(self._fd)
            raise Unavailable("cannot mount a FUSE file system: %s" % os.strerror(error))
        self._waiting = []  # the look-ups not answered yet
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _answer(self, unique, error=0, body=b""):
        os.write(self._fd, struct.pack("<IiQ", 16 + len(body), -error, unique) + body)

    def _serve(self):
        while True:
            try:
                request = os.read(self._fd, (1 << 20) + 4096)
            except OSError:
                return  # closed
            _, opcode, unique, node = IN_HEADER.unpack_from(request)[:4]
            if opcode == INIT:
                major, minor = struct.unpack_from("<II", request, IN_HEADER.size)
                self._answer(unique, body=struct.pack("<IIIIHHIIHHI7I", 7, min(minor, 31), 0, 0, 0, 0, 4096, 1, 0,
                                                      0, 0, *([0] * 7)))
            elif opcode == GETATTR and node == 1:
                attr = struct.pack("<QQQQQQIIIIIIIIII", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0o40755, 2, os.getuid(),
                                   os.getgid(), 0, 4096, 0)
                self._answer(unique, body=struct.pack("<QII", 0, 0, 0) + attr)
            elif opcode == LOOKUP:
                with self._lock:
                    self._waiting.append(unique)
            elif opcode in (2, 36, 38, 42):  # forget, interrupt, destroy, batch forget: no answer
                pass
            else:
                self._answer(unique, ENOSYS)

    def lookups(self):
        """How many look-ups wait."""
        with self._lock:
            return len(self._waiting)

    def close(self):
        with self._lock:
            for unique in self._waiting:
                self._answer(unique, ENOENT)
            self._waiting = []
        self._libc.umount2(self.path.encode(), MNT_DETACH)
        os.close(self._fd)  # waiting look-ups fail now
        self._thread.join(timeout=5)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
