#!/usr/bin/python3
"""Turns the CLDR windowsZones.xml into a C++ table of Windows zone key names
and IANA zone names.

usage: gen_windows_zones.py windowsZones.xml output.inc [tzdata.zi]

Each row is {windows key, territory, IANA names separated by blanks}; the
row of territory "001" names the zone's main IANA name first. CLDR keeps some
zones under their old names (Asia/Calcutta for Asia/Kolkata); with the tz
database's link list (tzdata.zi, "L target link" lines) the current names are
added to the rows of their old ones.
"""
import sys
import xml.etree.ElementTree as ET


def main():
    src, out = sys.argv[1], sys.argv[2]
    root = ET.parse(src).getroot()
    rows = []
    for z in root.iter("mapZone"):
        rows.append((z.get("other"), z.get("territory"), z.get("type")))
    if len(sys.argv) > 3:
        known = set()
        for _, _, names in rows:
            known.update(names.split())
        extra = {}
        try:
            with open(sys.argv[3], encoding="utf-8") as f:
                for line in f:
                    parts = line.split()
                    if len(parts) == 3 and parts[0] == "L":
                        target, link = parts[1], parts[2]
                        if link in known and target not in known:
                            extra.setdefault(link, []).append(target)
                            known.add(target)
        except OSError:
            pass
        rows = [(o, t, " ".join(n.split() + [a for old in n.split() for a in extra.get(old, [])]))
                for o, t, n in rows]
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
