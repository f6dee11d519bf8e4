"""The system's web engine, as the tests need to know it."""
import ctypes


def engine_version():
    """The system's WebKitGTK as (major, minor), read from its library."""
    library = ctypes.CDLL("libwebkit2gtk-4.1.so.0")
    return library.webkit_get_major_version(), library.webkit_get_minor_version()
