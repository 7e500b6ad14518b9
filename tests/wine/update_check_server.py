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
import ssl
import sys

from loopback_hosts import Hosts, Server

hosts = Hosts(sys.argv[1])


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        self.served = False
        self.request.settimeout(20)
        try:
            self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        except (ssl.SSLError, OSError):
            hosts.log(self.server.label, "handshake-failed", "")
            raise
        super().setup()

    def finish(self):
        super().finish()
        if not self.served:
            hosts.log(self.server.label, "no-request", "")

    def do_GET(self):
        self.served = True
        hosts.log(self.server.label, self.path, self.headers.get("User-Agent", ""))
        try:
            with open(hosts.path("body.txt"), "rb") as f:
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


def main():
    hosts.prepare("/CN=Tavrin Update Test CA", [])
    hosts.serve([Server(hosts, "trusted", "trusted", Handler),
                 Server(hosts, "rogue", "rogue", Handler)], 600)


if __name__ == "__main__":
    main()
