#!/usr/bin/python3
"""Loopback HTTPS update hosts for the update check's Wine test.

Usage: update_check_server.py <folder>

In <folder> it makes, with the openssl command:
  ca.der                a test CA (the test adds it to the Wine prefix's roots)
  trusted.pem/.key      a certificate for localhost (DNS:localhost, IP:127.0.0.1)
                        signed by that CA
  rogue.pem/.key        the same names signed by a second CA nobody trusts
Then it serves HTTPS on 127.0.0.1 with each certificate, on free ports, and
writes "<trusted port> <rogue port>" to ports.txt. Every GET is answered 200
with the current contents of body.txt and logged to requests.txt as
"<server>\t<path>\t<user agent>". A connection that ends without a request
is logged as "<server>\tno-request\t" ("handshake-failed" when the TLS
handshake itself failed). It ends when the file "stop" appears (or
after ten minutes, should the test never say so).
"""
import http.server
import os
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


def log(server, what, agent):
    with log_lock, open(path("requests.txt"), "a") as f:
        f.write("%s\t%s\t%s\n" % (server, what, agent))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        self.served = False
        self.request.settimeout(20)
        try:
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        except (ssl.SSLError, OSError):
            log(self.server.label, "handshake-failed", "")
            raise
        super().setup()

    def finish(self):
        super().finish()
        if not self.served:
            log(self.server.label, "no-request", "")

    def do_GET(self):
        self.served = True
        log(self.server.label, self.path, self.headers.get("User-Agent", ""))
        try:
            with open(path("body.txt"), "rb") as f:
                body = f.read()
        except OSError:
            body = b""
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        pass


class Server(http.server.HTTPServer):
    def __init__(self, label, cert):
        super().__init__(("127.0.0.1", 0), Handler)
        self.label = label
        self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.tls.load_cert_chain(path(cert + ".pem"), path(cert + ".key"))

    def handle_error(self, request, client_address):
        pass


def main():
    os.makedirs(folder, exist_ok=True)
    for name in ("stop", "ports.txt", "requests.txt"):
        if os.path.exists(path(name)):
            os.remove(path(name))
    make_ca("ca", "/CN=Tavrin Update Test CA")
    make_ca("rogueca", "/CN=Tavrin Untrusted Test CA")
    make_server_cert("trusted", "ca")
    make_server_cert("rogue", "rogueca")
    openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")

    servers = [Server("trusted", "trusted"), Server("rogue", "rogue")]
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    with open(path("ports.tmp"), "w") as f:
        f.write("%d %d\n" % (servers[0].server_address[1], servers[1].server_address[1]))
    os.replace(path("ports.tmp"), path("ports.txt"))

    end = time.monotonic() + 600
    while not os.path.exists(path("stop")) and time.monotonic() < end:
        time.sleep(0.2)
    for s in servers:
        s.shutdown()


if __name__ == "__main__":
    main()
