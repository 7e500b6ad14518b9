#!/usr/bin/python3
"""Writes every dialog in the three sizes the program offers.

Usage: dialog_variants.py OUT.rc SOURCE.dlg [SOURCE.dlg ...] [-I DIR ...]
                          [--depfile FILE.d]

A dialog source (.dlg) is a resource-script fragment: preprocessor lines
(#include, #define) and DIALOG / DIALOGEX blocks.  Each dialog's FONT line
names its point size as @FONTSIZE@; nothing else differs between the sizes.

For a dialog N the output holds N with an 8 pt font, N + 500 with 10 pt and
N + 1000 with 12 pt, all "MS Shell Dlg" as the source says.  The coordinates
are kept as they stand: they are dialog units, which the system derives from
the dialog's font, so a 10 pt or 12 pt variant lays out the same controls
proportionally larger without any arithmetic here.

The dialog id may be a number or a name #defined in a header the source
#includes (looked up beside the source and in the -I folders).  The output
carries the sources' #include lines (so control ids keep their names) and
the dialogs with numeric ids.

With --depfile the script also writes a make-style list of the sources and
headers it read, so a build reruns it when any of them changes; OUT.rc is
rewritten on every run, so whatever compiles it follows.

Errors (a dialog without the placeholder, an unknown id name, an id whose
variants leave the 16-bit range or collide with another dialog) are reported
as FILE:LINE: message and the exit status is 1; no output is written then.
"""

import os
import re
import sys

VARIANTS = ((0, 8), (500, 10), (1000, 12))
PLACEHOLDER = "@FONTSIZE@"

HEADER_RE = re.compile(r"^\s*([A-Za-z_]\w*|\d+)\s+(DIALOGEX|DIALOG)\b(.*)$")
DEFINE_RE = re.compile(r"^\s*#\s*define\s+([A-Za-z_]\w*)\s+(\(?\s*(?:0[xX][0-9a-fA-F]+|\d+)\s*\)?)\s*(?:/[*/].*)?$")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


class DialogError(Exception):
    pass


READ_FILES = []     # every source and header read, for the depfile


def note_read(path):
    path = os.path.abspath(path)
    if path not in READ_FILES:
        READ_FILES.append(path)


def parse_int(text):
    text = text.strip().strip("()").strip()
    return int(text, 16) if text.lower().startswith("0x") else int(text)


def read_defines(path, dirs, seen, defines):
    """Numeric #defines of a header and of the headers it includes."""
    if path in seen:
        return
    seen.add(path)
    note_read(path)
    with open(path, encoding="latin-1") as f:
        for line in f:
            m = DEFINE_RE.match(line)
            if m:
                defines[m.group(1)] = parse_int(m.group(2))
                continue
            m = INCLUDE_RE.match(line)
            if m:
                found = find_header(m.group(1), [os.path.dirname(path)] + dirs)
                if found:
                    read_defines(found, dirs, seen, defines)


def find_header(name, dirs):
    for d in dirs:
        p = os.path.join(d, name)
        if os.path.isfile(p):
            return p
    return None


def parse_source(path, include_dirs):
    """Returns (preprocessor lines, dialogs); a dialog is a dict with its
    numeric id, the source line, and its text lines."""
    note_read(path)
    with open(path, encoding="latin-1") as f:
        lines = f.read().splitlines()
    here = os.path.dirname(os.path.abspath(path))
    defines = {}
    seen = set()
    prep = []
    dialogs = []
    i = 0
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if stripped.startswith("#"):
            prep.append(line)
            m = INCLUDE_RE.match(line)
            if m:
                found = find_header(m.group(1), [here] + include_dirs)
                if found:
                    read_defines(found, include_dirs, seen, defines)
            else:
                m = DEFINE_RE.match(line)
                if m:
                    defines[m.group(1)] = parse_int(m.group(2))
            i += 1
            continue
        m = HEADER_RE.match(line)
        if not m:
            if stripped and not stripped.startswith("//"):
                raise DialogError("%s:%d: expected a DIALOG or DIALOGEX block" % (path, i + 1))
            i += 1
            continue
        name = m.group(1)
        if name.isdigit():
            did = int(name)
        elif name in defines:
            did = defines[name]
        else:
            raise DialogError("%s:%d: dialog id %s is not defined" % (path, i + 1, name))
        start = i
        body = [line]
        depth = 0
        began = False
        i += 1
        while i < len(lines):
            body.append(lines[i])
            word = lines[i].strip()
            if word in ("BEGIN", "{"):
                depth += 1
                began = True
            elif word in ("END", "}"):
                depth -= 1
            i += 1
            if began and depth == 0:
                break
        if not began or depth != 0:
            raise DialogError("%s:%d: dialog %s has no complete BEGIN ... END block"
                              % (path, start + 1, name))
        head = body[:next(k for k, t in enumerate(body) if t.strip() in ("BEGIN", "{"))]
        fonts = [t for t in head if re.match(r"^\s*FONT\b", t)]
        if len(fonts) != 1 or PLACEHOLDER not in fonts[0]:
            raise DialogError("%s:%d: dialog %s needs one FONT line with %s"
                              % (path, start + 1, name, PLACEHOLDER))
        if sum(PLACEHOLDER in t for t in body) != 1:
            raise DialogError("%s:%d: %s may only stand in the FONT line of dialog %s"
                              % (path, start + 1, PLACEHOLDER, name))
        if not 1 <= did <= 0xFFFF - VARIANTS[-1][0]:
            raise DialogError("%s:%d: dialog id %d leaves no room for its variants"
                              % (path, start + 1, did))
        dialogs.append({"id": did, "name": name, "where": "%s:%d" % (path, start + 1),
                        "lines": body})
    return prep, dialogs


def variants(dialog):
    """The three copies of one dialog as text."""
    out = []
    for offset, points in VARIANTS:
        rid = dialog["id"] + offset
        lines = list(dialog["lines"])
        m = HEADER_RE.match(lines[0])
        lines[0] = "%d %s%s" % (rid, m.group(2), m.group(3))
        lines = [t.replace(PLACEHOLDER, str(points)) for t in lines]
        out.append("// %s, %d pt" % (dialog["name"], points))
        out.extend(lines)
        out.append("")
    return out


def generate(sources, include_dirs):
    prep_all = []
    dialogs = []
    for src in sources:
        prep, dlgs = parse_source(src, include_dirs)
        for line in prep:
            if line not in prep_all:
                prep_all.append(line)
        dialogs.extend(dlgs)
    taken = {}
    for d in dialogs:
        for offset, _ in VARIANTS:
            rid = d["id"] + offset
            if rid in taken:
                raise DialogError("%s: dialog id %d is already used by %s"
                                  % (d["where"], rid, taken[rid]))
            taken[rid] = d["where"]
    out = ["// Generated by dialog_variants.py: each dialog at 8, 10 and 12 pt.",
           "#include <windows.h>"]
    out += prep_all
    out.append("")
    for d in dialogs:
        out += variants(d)
    return "\n".join(out) + "\n"


def main(argv):
    args = argv[1:]
    include_dirs = []
    files = []
    depfile = None
    i = 0
    while i < len(args):
        if args[i] == "--depfile" and i + 1 < len(args):
            depfile = args[i + 1]
            i += 2
        elif args[i] == "-I" and i + 1 < len(args):
            include_dirs.append(args[i + 1])
            i += 2
        elif args[i].startswith("-I") and len(args[i]) > 2:
            include_dirs.append(args[i][2:])
            i += 1
        else:
            files.append(args[i])
            i += 1
    if len(files) < 2:
        sys.stderr.write(__doc__)
        return 2
    out_path, sources = files[0], files[1:]
    try:
        text = generate(sources, include_dirs)
    except (DialogError, OSError) as e:
        sys.stderr.write("dialog_variants: %s\n" % e)
        return 1
    write_file(out_path, text.encode("latin-1"))
    if depfile:
        deps = " ".join(p.replace(" ", "\\ ") for p in READ_FILES)
        write_file(depfile, ("%s: %s\n" % (out_path.replace(" ", "\\ "), deps)).encode("utf-8"))
    return 0


def write_file(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
