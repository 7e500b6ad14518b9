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
import socketserver
import ssl
import subprocess
import sys
import threading
import time

OPENSSL = "/usr/bin/openssl"
folder = sys.argv[1]
log_lock = threading.Lock()


def path(name):
    return os.path.join(folder, name)


def openssl(*args):
    subprocess.run([OPENSSL, *args], check=True, cwd=folder,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(name, subject):
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "3",
            "-keyout", name + ".key", "-out", name + ".pem", "-subj", subject,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def make_server_cert(name, ca):
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key",
            "-out", name + ".csr", "-subj", "/CN=localhost")
    with open(path(name + ".ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                "basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-sha256", "-days", "2", "-in", name + ".csr",
            "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
            "-out", name + ".pem", "-extfile", name + ".ext")


def log(server, what):
    with log_lock, open(path("requests.txt"), "a") as f:
        f.write("%s\t%s\n" % (server, what))


def wait_until(check, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end and not check():
        time.sleep(0.1)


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
        log(self.server.label, self.path)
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
            wait_until(lambda: os.path.exists(path("stop")), 60)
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
            wait_until(lambda: os.path.exists(path("release")) or os.path.exists(path("stop")), 120)
            self.wfile.write(b"END:VCALENDAR\r\n")
            return
        self.simple(404, b"unknown")

    def log_message(self, format, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, label, cert):
        super().__init__(("127.0.0.1", 0), Handler)
        self.label = label
        self.tls = None
        if cert:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls.load_cert_chain(path(cert + ".pem"), path(cert + ".key"))

    def handle_error(self, request, client_address):
        pass


def main():
    os.makedirs(path("feeds"), exist_ok=True)
    for name in ("stop", "release", "ports.txt", "requests.txt"):
        if os.path.exists(path(name)):
            os.remove(path(name))
    make_ca("ca", "/CN=Tavrin Subscription Test CA")
    make_ca("rogueca", "/CN=Tavrin Untrusted Test CA")
    make_server_cert("trusted", "ca")
    make_server_cert("rogue", "rogueca")
    openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")

    servers = [Server("http", None), Server("https", "trusted"), Server("rogue", "rogue")]
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    with open(path("ports.tmp"), "w") as f:
        f.write("%d %d %d\n" % tuple(s.server_address[1] for s in servers))
    os.replace(path("ports.tmp"), path("ports.txt"))

    end = time.monotonic() + 900
    while not os.path.exists(path("stop")) and time.monotonic() < end:
        time.sleep(0.2)
    for s in servers:
        s.shutdown()


if __name__ == "__main__":
    main()
