"""Timestamps the moment X windows are mapped, from the X server's own
MapNotify events, through libX11 with ctypes (no packages beyond the
standard library and the X client library every GTK program loads).

The watcher listens on the root window for windows being created; each new
top-level window is then watched for its own MapNotify, which arrives when
the window becomes visible, also after the window manager reparents it."""
import ctypes
import select
import threading
import time

CREATE_NOTIFY, MAP_NOTIFY = 16, 19
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _AnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong)]


class _Event(ctypes.Union):
    # XEvent is a union padded to 24 longs.
    _fields_ = [("any", _AnyEvent), ("pad", ctypes.c_long * 24)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class MapWatch(threading.Thread):
    def __init__(self, display_name):
        super().__init__(name="map-watch", daemon=True)
        self._x = ctypes.CDLL("libX11.so.6")
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self._x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
        self._x.XFlush.argtypes = [ctypes.c_void_p]
        self._x.XPending.argtypes = [ctypes.c_void_p]
        self._x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self._x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # Windows may be gone before we select on them; Xlib's default error
        # handler would end the process over such a BadWindow.
        self._on_error = _ERROR_HANDLER(lambda display, error: 0)
        self._x.XSetErrorHandler(self._on_error)
        self._display = self._x.XOpenDisplay(display_name.encode())
        if not self._display:
            raise RuntimeError("cannot open X display %s" % display_name)
        root = self._x.XDefaultRootWindow(self._display)
        self._x.XSelectInput(self._display, root, SUBSTRUCTURE_NOTIFY_MASK)
        self._x.XFlush(self._display)
        self._lock = threading.Lock()
        self._mapped = {}
        self._stopping = threading.Event()

    def run(self):
        event = _Event()
        connection = self._x.XConnectionNumber(self._display)
        while not self._stopping.is_set():
            if not self._x.XPending(self._display):
                select.select([connection], [], [], 0.1)
                continue
            self._x.XNextEvent(self._display, ctypes.byref(event))
            now = time.monotonic()
            kind, window = event.any.type, event.any.window
            if kind == CREATE_NOTIFY:
                # For CreateNotify the first window field is the parent; the
                # new window is the next one.
                created = event.pad[5]
                self._x.XSelectInput(self._display, created, STRUCTURE_NOTIFY_MASK)
                self._x.XFlush(self._display)
            elif kind == MAP_NOTIFY and event.any.event == window:
                with self._lock:
                    self._mapped.setdefault(window, []).append(now)
        self._x.XCloseDisplay(self._display)

    def stop(self):
        """Closes the connection; call before the X server goes away."""
        self._stopping.set()
        self.join()

    def mapped_after(self, window, since):
        """Monotonic time the window was first mapped after `since` (window
        ids come back when a later program connects), or None."""
        with self._lock:
            times = [t for t in self._mapped.get(window, []) if t >= since]
        return times[0] if times else None
