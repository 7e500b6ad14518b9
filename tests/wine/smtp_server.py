#!/usr/bin/python3
"""Loopback SMTP servers for the mail library's Wine test.

Usage: smtp_server.py <folder>

In <folder> it makes, with the openssl command, a test CA (ca.der, for the
test to add to the Wine prefix's roots), a certificate for localhost
(DNS:localhost, IP:127.0.0.1) signed by it, one for another name signed by
it, and one for localhost signed by a CA nobody trusts. Then it runs SMTP
servers on 127.0.0.1 (free ports):
  plain     no TLS, AUTH PLAIN/LOGIN and XOAUTH2 allowed without TLS
  starttls  STARTTLS offered; AUTH only after it
  implicit  TLS from the first byte (trusted certificate)
  rogue     TLS from the first byte, certificate of the untrusted CA
  othername TLS from the first byte, trusted CA but issued to another name
and writes "<label> <port>" lines to ports.txt. The only account is user
"tavrin" with password "Corr3ct horse"; XOAUTH2 accepts the token
"good-token" for any user. Recipients starting with "nobody@" are refused.

Each message that arrives is parsed with Python's email package and written
to msg-<n>.txt as "key: value" lines (backslash, CR and LF escaped as \\\\,
\\r, \\n). It ends when the file "stop" appears, or after ten minutes.
"""
import base64
import email
import email.policy
import email.utils
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

OPENSSL = "/usr/bin/openssl"
folder = sys.argv[1]
lock = threading.Lock()
counter = [0]
USER, PASSWORD, TOKEN = b"tavrin", b"Corr3ct horse", "good-token"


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


def make_server_cert(name, ca, names):
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key",
            "-out", name + ".csr", "-subj", "/CN=" + names[0].split(":")[1])
    with open(path(name + ".ext"), "w") as f:
        f.write("subjectAltName=%s\n"
                "basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n" % ",".join(names))
    openssl("x509", "-req", "-sha256", "-days", "2", "-in", name + ".csr",
            "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial",
            "-out", name + ".pem", "-extfile", name + ".ext")


def tls(cert):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(path(cert + ".pem"), path(cert + ".key"))
    return ctx


def escape(s):
    return s.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and \
        auth_data.login == USER and auth_data.password == PASSWORD
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


class Handler:
    def __init__(self, label):
        self.label = label

    async def auth_XOAUTH2(self, server, args):
        if len(args) < 2:
            return AuthResult(success=False, handled=False)
        try:
            blob = base64.b64decode(args[1]).decode("utf-8", "replace")
        except Exception:
            return AuthResult(success=False, handled=False)
        parts = blob.split("\x01")
        user = parts[0][5:] if parts and parts[0].startswith("user=") else ""
        bearer = parts[1] if len(parts) > 1 else ""
        if bearer == "auth=Bearer " + TOKEN and blob.endswith("\x01\x01"):
            return AuthResult(success=True, auth_data="xoauth2:" + user)
        return AuthResult(success=False, handled=False)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("nobody@"):
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        auth = session.auth_data
        if isinstance(auth, LoginPassword):
            auth = auth.login.decode("utf-8", "replace")
        cipher = None
        if server.transport is not None:
            cipher = server.transport.get_extra_info("cipher")
        date_ok = "0"
        try:
            if email.utils.parsedate_to_datetime(msg["Date"]) is not None:
                date_ok = "1"
        except Exception:
            pass
        fields = [
            ("server", self.label),
            ("mail_from", envelope.mail_from or ""),
            ("rcpt", ",".join(envelope.rcpt_tos)),
            ("auth", str(auth or "")),
            ("tls", "1" if (cipher or session.ssl) else "0"),
            ("from", str(msg["From"] or "")),
            ("to", str(msg["To"] or "")),
            ("subject", str(msg["Subject"] or "")),
            ("date_ok", date_ok),
            ("message_id", str(msg["Message-ID"] or "")),
            ("content_type", msg.get_content_type()),
            ("charset", str(msg.get_content_charset() or "")),
            ("cte", str(msg["Content-Transfer-Encoding"] or "")),
            ("body", msg.get_content()),
            ("header_count", str(len(msg.keys()))),
        ]
        with lock:
            counter[0] += 1
            name = "msg-%d.txt" % counter[0]
            with open(path(name + ".tmp"), "w", encoding="utf-8", newline="") as f:
                for k, v in fields:
                    f.write("%s: %s\n" % (k, escape(v)))
            os.replace(path(name + ".tmp"), path(name))
        return "250 Message accepted for delivery"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main():
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name in ("stop", "ports.txt") or name.startswith("msg-"):
            os.remove(path(name))
    make_ca("ca", "/CN=Tavrin Mail Test CA")
    make_ca("rogueca", "/CN=Tavrin Untrusted Mail CA")
    make_server_cert("trusted", "ca", ["DNS:localhost", "IP:127.0.0.1"])
    make_server_cert("other", "ca", ["DNS:mail.other.example"])
    make_server_cert("rogue", "rogueca", ["DNS:localhost", "IP:127.0.0.1"])
    openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")

    common = dict(hostname="127.0.0.1", authenticator=authenticator, timeout=60)
    setups = [
        ("plain", dict(auth_require_tls=False)),
        ("starttls", dict(tls_context=tls("trusted"), auth_require_tls=True)),
        ("implicit", dict(ssl_context=tls("trusted"), auth_require_tls=False)),
        ("rogue", dict(ssl_context=tls("rogue"), auth_require_tls=False)),
        ("othername", dict(ssl_context=tls("other"), auth_require_tls=False)),
    ]
    controllers, lines = [], []
    for label, extra in setups:
        port = free_port()
        c = Controller(Handler(label), port=port, server_hostname="mx.test", **common, **extra)
        c.start()
        controllers.append(c)
        lines.append("%s %d\n" % (label, port))
    with open(path("ports.tmp"), "w") as f:
        f.writelines(lines)
    os.replace(path("ports.tmp"), path("ports.txt"))

    end = time.monotonic() + 600
    while not os.path.exists(path("stop")) and time.monotonic() < end:
        time.sleep(0.2)
    for c in controllers:
        c.stop()


if __name__ == "__main__":
    main()
