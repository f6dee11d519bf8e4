"""End-to-end harness: a private network and file view, a test CA, local
HTTPS/HTTP servers, a virtual display with a window manager, and readers for
what the window manager sees of a program's window.

Everything runs inside namespaces entered once by run.py; nothing about the
program under test is changed.
"""
