#!/usr/bin/python3
"""Checks an encrypted calendar against 7-Zip, independently of the program.

Usage: check_7z_body.py ENCRYPTED.bdy PLAIN.bdy PASSWORD [RESULT]

The body behind the 16-byte header of ENCRYPTED is the data of an AES
(WinZip AE-2) zip entry: salt, password verifier, ciphertext and
authentication code. It is wrapped into a one-entry archive with the entry
stored, and 7-Zip must extract it with PASSWORD to exactly the body of PLAIN,
the same calendar saved without a password.

Exit status 0 when it does, 1 when not, 77 when 7-Zip is not installed; the
same number is written to RESULT when given (a program started by Wine has
no exit code the Windows side can read).
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

HEADER = 16


def strength_of(password):
    n = len(password.encode("latin-1"))
    return 1 if n < 32 else 2 if n < 64 else 3


def wrap(name, sealed, plain_size, strength):
    extra = struct.pack("<HHH2sBH", 0x9901, 7, 2, b"AE", strength, 0)
    date = (45 << 9) | (1 << 5) | 1
    common = struct.pack("<HHHHHIIIHH", 51, 1, 99, 0, date, 0, len(sealed), plain_size,
                         len(name), len(extra))
    local = struct.pack("<I", 0x04034B50) + common + name + extra + sealed
    central = (struct.pack("<IH", 0x02014B50, 63) + common +
               struct.pack("<HHHII", 0, 0, 0, 0, 0) + name + extra)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), len(local), 0)
    return local + central + end


def main():
    encrypted_path, plain_path, password = sys.argv[1:4]
    seven = shutil.which("7z")
    if not seven:
        print("7z is not installed")
        return 77
    encrypted = open(encrypted_path, "rb").read()
    plain = open(plain_path, "rb").read()
    if len(encrypted) <= HEADER or len(plain) < HEADER:
        print("calendar files too short")
        return 1
    body = plain[HEADER:]
    with tempfile.TemporaryDirectory() as tmp:
        archive = os.path.join(tmp, "calendar.zip")
        with open(archive, "wb") as f:
            f.write(wrap(b"body", encrypted[HEADER:], len(body), strength_of(password)))
        out = os.path.join(tmp, "out")
        result = subprocess.run([seven, "x", "-y", "-p" + password, "-o" + out, archive],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            print(result.stdout.decode(errors="replace"))
            return 1
        extracted = open(os.path.join(out, "body"), "rb").read()
    if extracted != body:
        print("7-Zip's body differs from the plain calendar's (%d / %d bytes)" %
              (len(extracted), len(body)))
        return 1
    return 0


if __name__ == "__main__":
    code = main()
    if len(sys.argv) > 4:
        with open(sys.argv[4] + ".tmp", "w") as f:
            f.write("%d\n" % code)
        os.replace(sys.argv[4] + ".tmp", sys.argv[4])
    sys.exit(code)
