"""Local web servers for the test hosts.

One threaded server per port, all on 127.0.0.1: HTTPS on 443 and plain HTTP on
80 by default, more on request. Requests are routed by scheme, Host header,
port and path (the query is ignored) to the pages a test registered. Every
host also serves:

  /__report      POST a JSON object {"key": ..., "data": ...} (any content
                 type; text/plain avoids a CORS preflight), or GET with
                 ?key=...&data=...; answered with CORS headers for any origin.
  /__harness.js  defines report(key, data), which posts to its own origin's
                 /__report, so pages under connect-src 'self' can report too.
"""
import http.server
import json
import socket
import socketserver
import ssl
import threading
import time
import urllib.parse

DEFAULT_PORTS = {"https": 443, "http": 80}
HTML = "text/html; charset=utf-8"

HARNESS_JS = b"""\
window.report = function (key, data) {
  return fetch('/__report', {
    method: 'POST',
    headers: {'Content-Type': 'text/plain'},
    body: JSON.stringify({key: key, data: data === undefined ? null : data}),
    keepalive: true,
  });
};
"""

CORS = {
    "Access-Control-Allow-Origin": "*",
    "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
    "Access-Control-Allow-Headers": "content-type",
}


class Response:
    """pace=(size, seconds) sends the body size bytes at a time with a pause
    between pieces: a slow server, or a slow network. cut=n drops the
    connection after n bytes of the body: a network failure mid-answer."""

    def __init__(self, body=b"", content_type=HTML, headers=None, status=200, pace=None, cut=None):
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.content_type = content_type
        self.headers = dict(headers or {})
        self.status = status
        self.pace = pace
        self.cut = cut


class Request:
    """What a handler or a test sees of one request."""

    def __init__(self, scheme, host, port, method, target, headers, body):
        self.scheme, self.host, self.port = scheme, host, port
        self.method, self.target, self.headers, self.body = method, target, headers, body
        split = urllib.parse.urlsplit(target)
        self.path, self.query = split.path, urllib.parse.parse_qs(split.query)
        self.time = time.monotonic()

    def __repr__(self):
        return "<%s %s://%s:%d%s>" % (self.method, self.scheme, self.host, self.port, self.target)


def _route_key(url):
    split = urllib.parse.urlsplit(url)
    port = split.port or DEFAULT_PORTS[split.scheme]
    return (split.scheme, split.hostname, port, split.path or "/")


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "kivro-e2e"
    sys_version = ""

    def setup(self):
        if isinstance(self.request, ssl.SSLSocket):
            try:
                self.request.do_handshake()
            except (ssl.SSLError, OSError) as error:
                self.server.owner._note_tls_error(error)
                raise
        super().setup()

    def log_message(self, format, *args):
        pass

    def _serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        host = urllib.parse.urlsplit("//" + (self.headers.get("Host") or "")).hostname or ""
        request = Request(self.server.scheme, host, self.server.port, self.command,
                          self.path, dict(self.headers.items()), body)
        response = self.server.owner._respond(request)
        self.send_response(response.status)
        self.send_header("Content-Type", response.content_type)
        self.send_header("Content-Length", str(len(response.body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in response.headers.items():
            self.send_header(name, value)
        self.end_headers()
        if self.command == "HEAD":
            return
        body = response.body if response.cut is None else response.body[:response.cut]
        size, seconds = response.pace or (len(body) or 1, 0)
        for start in range(0, len(body), size):
            if start:
                time.sleep(seconds)
            self.wfile.write(body[start:start + size])
            self.wfile.flush()
        if response.cut is not None:
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)

    do_GET = do_POST = do_HEAD = do_OPTIONS = do_PUT = do_DELETE = _serve


class _PortServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, owner, port, context):
        self.owner, self.port = owner, port
        self.scheme = "https" if context else "http"
        super().__init__(("127.0.0.1", port), _Handler)
        if context:
            # The handshake runs in the request's thread (see _Handler.setup),
            # so one stalled client does not hold up accept().
            self.socket = context.wrap_socket(self.socket, server_side=True,
                                              do_handshake_on_connect=False)

    def handle_error(self, request, client_address):
        pass


class TestServer:
    def __init__(self, cert, key):
        self._context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self._context.load_cert_chain(cert, key)
        self._lock = threading.Condition()
        self._routes = {}
        self._reports = []
        self.requests = []
        self.tls_errors = []
        self._servers = []
        for scheme, port in DEFAULT_PORTS.items():
            self.listen(port, tls=(scheme == "https"))

    def listen(self, port, tls, cert_chain=None):
        """Serves the same routes on one more port (e.g. 8443 with TLS); a
        port already served is left as it is. cert_chain=(cert, key) serves
        another certificate there instead of the session's."""
        if any(server.port == port for server in self._servers):
            return
        context = self._context if tls else None
        if tls and cert_chain:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*cert_chain)
        server = _PortServer(self, port, context)
        thread = threading.Thread(target=server.serve_forever, name="e2e-%d" % port, daemon=True)
        thread.start()
        self._servers.append(server)

    def stop(self, port):
        """Stops serving one port: connections to it are refused until
        listen() serves it again."""
        for server in [server for server in self._servers if server.port == port]:
            server.shutdown()
            server.server_close()
            self._servers.remove(server)

    def close(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()

    # ---- what tests register ------------------------------------------------

    def add_page(self, url, body, content_type=HTML, headers=None, status=200, pace=None, cut=None):
        """Serves body at url (scheme, host, port and path count; the query
        does not). headers are sent as given, e.g. a Content-Security-Policy;
        pace and cut as in Response."""
        response = Response(body, content_type, headers, status, pace, cut)
        self.add_handler(url, lambda request: response)

    def add_handler(self, url, handler):
        """handler(Request) -> Response, called on a server thread."""
        with self._lock:
            self._routes[_route_key(url)] = handler

    def remove(self, url):
        with self._lock:
            self._routes.pop(_route_key(url), None)

    def reset(self):
        """Forgets routes, reports and the request log between tests."""
        with self._lock:
            self._routes.clear()
            self._reports.clear()
            self.requests.clear()
            self.tls_errors.clear()

    # ---- what tests read back -----------------------------------------------

    def reports(self, key):
        with self._lock:
            return [report for report in self._reports if report["key"] == key]

    def wait_for_report(self, key, timeout=30.0, count=1):
        """Returns the first `count` reports sent under key (a list when
        count > 1, else the one report: {"key", "data", "origin", "url",
        "time", "wall"}). Raises TimeoutError with what did arrive."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                found = [report for report in self._reports if report["key"] == key]
                if len(found) >= count:
                    return found[0] if count == 1 else found[:count]
                left = deadline - time.monotonic()
                if left <= 0:
                    seen = sorted({report["key"] for report in self._reports})
                    raise TimeoutError("no report %r after %.0f s (reports seen: %s; TLS errors: %s)"
                                       % (key, timeout, seen, self.tls_errors))
                self._lock.wait(left)

    def requests_to(self, host=None, path=None):
        with self._lock:
            return [r for r in self.requests
                    if (host is None or r.host == host) and (path is None or r.path == path)]

    # ---- server side ----------------------------------------------------------

    def _note_tls_error(self, error):
        with self._lock:
            self.tls_errors.append(str(error))

    def _respond(self, request):
        with self._lock:
            self.requests.append(request)
            handler = self._routes.get((request.scheme, request.host, request.port, request.path))
        if request.path == "/__report":
            return self._take_report(request)
        if request.path == "/__harness.js":
            return Response(HARNESS_JS, "text/javascript")
        if handler is None:
            return Response("not found: %s\n" % request.target, "text/plain", status=404)
        return handler(request)

    def _take_report(self, request):
        if request.method == "OPTIONS":
            return Response(b"", "text/plain", CORS, 204)
        try:
            if request.method == "POST":
                message = json.loads(request.body.decode("utf-8"))
            else:
                message = {"key": request.query["key"][0]}
                raw = request.query.get("data", ["null"])[0]
                try:
                    message["data"] = json.loads(raw)
                except ValueError:
                    message["data"] = raw
            key = str(message["key"])
        except (ValueError, KeyError, UnicodeDecodeError) as error:
            return Response("bad report: %s\n" % error, "text/plain", CORS, 400)
        report = {
            "key": key,
            "data": message.get("data"),
            "origin": request.headers.get("Origin"),
            "url": "%s://%s:%d" % (request.scheme, request.host, request.port),
            "time": request.time,
            "wall": time.time(),
        }
        with self._lock:
            self._reports.append(report)
            self._lock.notify_all()
        return Response(b"", "text/plain", CORS, 204)
