#!/usr/bin/python3
"""Prints the target path a Windows shell link (.lnk) holds: its LinkInfo's
local base path, read from the file's own structure."""
import struct
import sys

data = open(sys.argv[1], 'rb').read()
if len(data) < 0x4C or struct.unpack_from('<I', data, 0)[0] != 0x4C:
    sys.exit('not a shell link')
flags = struct.unpack_from('<I', data, 0x14)[0]
pos = 0x4C
if flags & 0x1:                       # a target ID list comes first
    pos += 2 + struct.unpack_from('<H', data, pos)[0]
if not flags & 0x2:
    sys.exit('the link has no link info')
info = pos
header_size = struct.unpack_from('<I', data, info + 4)[0]
info_flags = struct.unpack_from('<I', data, info + 8)[0]
if not info_flags & 0x1:
    sys.exit('the link has no local path')
base = info + struct.unpack_from('<I', data, info + 16)[0]
end = data.index(b'\0', base)
path = data[base:end].decode('latin-1')
if header_size >= 0x24:               # a Unicode path supersedes the ANSI one
    off = struct.unpack_from('<I', data, info + 28)[0]
    if off:
        u = info + off
        end = u
        while data[end:end + 2] != b'\0\0':
            end += 2
        path = data[u:end].decode('utf-16-le')
print(path)
