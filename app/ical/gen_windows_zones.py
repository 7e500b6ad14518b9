#!/usr/bin/python3
"""Turns the CLDR windowsZones.xml into a C++ table of Windows zone key names
and IANA zone names.

usage: gen_windows_zones.py windowsZones.xml output.inc

Each row is {windows key, territory, IANA names separated by blanks}; the
row of territory "001" names the zone's main IANA name first.
"""
import sys
import xml.etree.ElementTree as ET


def main():
    src, out = sys.argv[1], sys.argv[2]
    root = ET.parse(src).getroot()
    rows = []
    for z in root.iter("mapZone"):
        rows.append((z.get("other"), z.get("territory"), z.get("type")))
    lines = ["// Generated from %s by gen_windows_zones.py; do not edit." % src.split("/")[-1]]
    for other, territory, names in rows:
        lines.append('{"%s", "%s", "%s"},' % (other, territory, names))
    text = "\n".join(lines) + "\n"
    try:
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
