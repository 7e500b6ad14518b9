#!/usr/bin/python3
"""Loopback calendar hosts for the subscription Wine tests.

Usage: subscription_server.py <folder>

In <folder> it makes, with the openssl command, a test CA (ca.der, which the
test adds to the Wine prefix's roots), a localhost certificate signed by it
and one signed by a CA nobody trusts. It serves plain HTTP, HTTPS with the
trusted certificate and HTTPS with the untrusted one on 127.0.0.1 (free
ports, written as "<http> <https> <rogue>" to ports.txt). Paths:
  /feed/<name>      200 with the bytes of <folder>/feeds/<name>, 404 when missing
  /status/<code>    that status, a short body
  /redirect/<name>  302 to /feed/<name>
  /loop/<n>         302 to /loop/<n+1>, for ever
  /slow             headers at once, then nothing for 60 seconds
  /big              200 with 3 MB of calendar-looking text, no length given
  /hold             headers and a first piece, then nothing until <folder>/release exists
Every request is logged to requests.txt as "<server>\t<path>". It ends when
the file "stop" appears (or after fifteen minutes).
"""
import http.server
import os
import sys

from loopback_hosts import Hosts, ThreadingServer

hosts = Hosts(sys.argv[1])
path = hosts.path


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def setup(self):
        self.request.settimeout(90)
        if self.server.tls:
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    def simple(self, code, body=b"", headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        hosts.log(self.server.label, self.path)
        p = self.path
        if p.startswith("/feed/"):
            try:
                with open(path(os.path.join("feeds", os.path.basename(p[6:]))), "rb") as f:
                    body = f.read()
            except OSError:
                return self.simple(404, b"not here")
            return self.simple(200, body, [("Content-Type", "text/calendar")])
        if p.startswith("/status/"):
            return self.simple(int(p[8:]), b"status page")
        if p.startswith("/redirect/"):
            return self.simple(302, b"", [("Location", "/feed/" + p[10:])])
        if p.startswith("/loop/"):
            return self.simple(302, b"", [("Location", "/loop/%d" % (int(p[6:]) + 1))])
        if p == "/slow":
            self.send_response(200)
            self.send_header("Content-Type", "text/calendar")
            self.end_headers()
            self.wfile.flush()
            hosts.wait_until(lambda: os.path.exists(path("stop")), 60)
            return
        if p == "/big":
            self.send_response(200)
            self.send_header("Content-Type", "text/calendar")
            self.end_headers()
            self.wfile.write(b"BEGIN:VCALENDAR\r\n")
            line = b"X-FILLER:" + b"x" * 1000 + b"\r\n"
            for _ in range(3 * 1024):
                self.wfile.write(line)
            self.wfile.write(b"END:VCALENDAR\r\n")
            return
        if p == "/hold":
            self.send_response(200)
            self.send_header("Content-Type", "text/calendar")
            self.end_headers()
            self.wfile.write(b"BEGIN:VCALENDAR\r\n" + b"X-FILLER:" + b"x" * 3000 + b"\r\n")
            self.wfile.flush()
            hosts.wait_until(lambda: os.path.exists(path("release")) or os.path.exists(path("stop")), 120)
            self.wfile.write(b"END:VCALENDAR\r\n")
            return
        self.simple(404, b"unknown")

    def log_message(self, format, *args):
        pass


def main():
    hosts.prepare("/CN=Tavrin Subscription Test CA", ["release"])
    os.makedirs(path("feeds"), exist_ok=True)
    hosts.serve([ThreadingServer(hosts, "http", None, Handler),
                 ThreadingServer(hosts, "https", "trusted", Handler),
                 ThreadingServer(hosts, "rogue", "rogue", Handler)], 900)


if __name__ == "__main__":
    main()
