#!/usr/bin/env python3
"""A stand-in for a source of element sets, for the download tests.

  element_source.py FOLDER [--tls CERT KEY]

Serves on 127.0.0.1 at a port of its own choosing, written to FOLDER/port
once it listens. Every request (its query too, which changes nothing) is appended to
FOLDER/requests as one line:
"PATH IF-NONE-MATCH IF-MODIFIED-SINCE" ("-" for a header not sent). Paths:
  /sets       FOLDER/sets.txt with an ETag and Last-Modified; 304 when the
              request's If-None-Match matches; /NORAD/elements/gp.php, the main
              source's path that the README's recipes ask for, is the same
  /slow       as /sets, a second later
  /moved      301 to /sets;  /loop  302 to /loop
  /to-http    301 to http:// on the same port
  /forbidden  403;  /missing  404;  /broken  500;  /busy  429
  /short      Content-Length of the whole, half of it sent, then closed
  /reset      as /short, but the connection reset rather than closed
  /dropped    chunked, half of it sent, then closed before the last chunk
  /stall      a part of the body, then no byte for a minute
  /html       200 with a page of HTML
While FOLDER/sets-answer exists, /sets answers as the path it holds does.
"""
import http.server
import os
import socket
import ssl
import struct
import sys
import time

FOLDER = sys.argv[1]
ETAG = '"sets-1"'
LAST_MODIFIED = "Sat, 02 Jan 2027 10:00:00 GMT"


class Source(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self):
        line = " ".join([self.path, self.headers.get("If-None-Match", "-"),
                         self.headers.get("If-Modified-Since", "-").replace(" ", "_")])
        with open(os.path.join(FOLDER, "requests"), "a") as log:
            log.write(line + "\n")

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def sets(self):
        with open(os.path.join(FOLDER, "sets.txt"), "rb") as sets:
            return sets.read()

    def do_GET(self):
        self.record()
        # The query names the group; every path serves any.
        path = self.path.split("?")[0]
        if path == "/NORAD/elements/gp.php":
            path = "/sets"
        answer = os.path.join(FOLDER, "sets-answer")
        if path == "/sets" and os.path.exists(answer):
            with open(answer) as named:
                path = named.read().strip()
        if path == "/slow":
            time.sleep(1)
            path = "/sets"
        if path == "/sets":
            if self.headers.get("If-None-Match") == ETAG:
                self.send_response(304)
                self.send_header("ETag", ETAG)
                self.end_headers()
                return
            self.answer(200, self.sets(), [("ETag", ETAG), ("Last-Modified", LAST_MODIFIED),
                                           ("Content-Type", "text/plain")])
        elif path == "/moved":
            self.answer(301, headers=[("Location", "/sets")])
        elif path == "/loop":
            self.answer(302, headers=[("Location", "/loop")])
        elif path == "/to-http":
            port = self.server.server_address[1]
            self.answer(301, headers=[("Location", "http://127.0.0.1:%d/sets" % port)])
        elif path in ("/forbidden", "/missing", "/broken", "/busy"):
            status = {"/forbidden": 403, "/missing": 404, "/broken": 500, "/busy": 429}[path]
            self.answer(status, b"no\n")
        elif path in ("/short", "/reset"):
            body = self.sets()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            if path == "/reset":
                # An abortive close: the peer sees a reset, not an end. Closed
                # here, so that the server's own close sends no end before it.
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                           struct.pack("ii", 1, 0))
                self.connection.close()
            self.close_connection = True
        elif path == "/dropped":
            body = self.sets()
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            half = body[:len(body) // 2]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(half), half))
            self.wfile.flush()
            self.close_connection = True
        elif path == "/stall":
            body = self.sets()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:100])
            self.wfile.flush()
            time.sleep(60)
            self.close_connection = True
        elif path == "/html":
            self.answer(200, b"<!DOCTYPE html>\n<html><body>Please log in</body></html>\n",
                        [("Content-Type", "text/html")])
        else:
            self.answer(404, b"no\n")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Source)
server.daemon_threads = True
if len(sys.argv) == 5 and sys.argv[2] == "--tls":
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(FOLDER, "port.tmp"), "w") as port:
    port.write(str(server.server_address[1]))
os.rename(os.path.join(FOLDER, "port.tmp"), os.path.join(FOLDER, "port"))
server.serve_forever()
