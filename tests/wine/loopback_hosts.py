"""The common part of the loopback hosts that Wine tests start as Linux processes.

A Hosts object works in one folder: it makes, with the openssl command, a
test CA (ca.der, which the test adds to the Wine prefix's roots), a
localhost certificate signed by it (trusted.pem/.key) and one signed by a
CA nobody trusts (rogue.pem/.key); it logs requests to requests.txt, one
tab-separated line each; it serves on 127.0.0.1 at free ports, written
space-separated to ports.txt, until the file "stop" appears (or the time
given is up, should the test never say so).
"""
import http.server
import os
import socketserver
import ssl
import subprocess
import threading
import time

OPENSSL = "/usr/bin/openssl"


class Hosts:
    def __init__(self, folder):
        self.folder = folder
        self.log_lock = threading.Lock()

    def path(self, name):
        return os.path.join(self.folder, name)

    def exists(self, name):
        return os.path.exists(self.path(name))

    def openssl(self, *args):
        subprocess.run([OPENSSL, *args], check=True, cwd=self.folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def make_ca(self, name, subject):
        self.openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "3",
                     "-keyout", name + ".key", "-out", name + ".pem", "-subj", subject,
                     "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    def make_server_cert(self, name, ca):
        self.openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key",
                     "-out", name + ".csr", "-subj", "/CN=localhost")
        with open(self.path(name + ".ext"), "w") as f:
            f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                    "basicConstraints=CA:FALSE\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth\n")
        self.openssl("x509", "-req", "-sha256", "-days", "2", "-in", name + ".csr",
                     "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
                     "-out", name + ".pem", "-extfile", name + ".ext")

    def prepare(self, ca_subject, leftovers):
        """Removes what an earlier run left and makes the certificates."""
        os.makedirs(self.folder, exist_ok=True)
        for name in ("stop", "ports.txt", "requests.txt", *leftovers):
            if self.exists(name):
                os.remove(self.path(name))
        self.make_ca("ca", ca_subject)
        self.make_ca("rogueca", "/CN=Tavrin Untrusted Test CA")
        self.make_server_cert("trusted", "ca")
        self.make_server_cert("rogue", "rogueca")
        self.openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")

    def tls_context(self, cert):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.path(cert + ".pem"), self.path(cert + ".key"))
        return context

    def log(self, *fields):
        with self.log_lock, open(self.path("requests.txt"), "a") as f:
            f.write("\t".join(fields) + "\n")

    def wait_until(self, check, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end and not check():
            time.sleep(0.1)

    def serve(self, servers, seconds):
        """Serves until "stop" appears; the ports are published once all listen."""
        for s in servers:
            threading.Thread(target=s.serve_forever, daemon=True).start()
        with open(self.path("ports.tmp"), "w") as f:
            f.write(" ".join(str(s.server_address[1]) for s in servers) + "\n")
        os.replace(self.path("ports.tmp"), self.path("ports.txt"))
        end = time.monotonic() + seconds
        while not self.exists("stop") and time.monotonic() < end:
            time.sleep(0.2)
        for s in servers:
            s.shutdown()


class Server(http.server.HTTPServer):
    """One host: its label names it in the log; tls is None for plain HTTP."""

    def __init__(self, hosts, label, cert, handler):
        super().__init__(("127.0.0.1", 0), handler)
        self.hosts = hosts
        self.label = label
        self.tls = hosts.tls_context(cert) if cert else None

    def handle_error(self, request, client_address):
        pass


class ThreadingServer(socketserver.ThreadingMixIn, Server):
    daemon_threads = True
