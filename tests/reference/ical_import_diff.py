#!/usr/bin/python3
"""Imports of real-world-style calendars give the RFC 5545 expansion.

Each fixture (in the styles of Google, Outlook, Apple and Thunderbird exports,
with a New York or Berlin zone, overridden and cancelled instances) is
imported by `ical_tool import` under the TZ of the process; python3-icalendar
with python3-recurring-ical-events expands the same file and converts every
instance to local time. Both must give the same occurrence dates; each time
may differ only by the daylight-saving hours in the weeks when the file's
zone and the local zone change at different dates (an imported event keeps
one local time; two hours when the zones lie in opposite hemispheres). The files must also be accepted by libical.

usage: ical_import_diff.py ical_tool ical_libical_expand
"""
import datetime as dt
import glob
import os
import subprocess
import sys

import icalendar
import recurring_ical_events

FIRST = dt.date(2023, 6, 1)
LAST = dt.date(2026, 12, 31)
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "native", "data", "ical")


def expand(path):
    with open(path, "rb") as f:
        cal = icalendar.Calendar.from_ical(f.read())
    out = {}
    # A few days more on either side: the window is one of local dates.
    for ev in recurring_ical_events.of(cal).between(FIRST - dt.timedelta(days=3),
                                                    LAST + dt.timedelta(days=4)):
        if str(ev.get("STATUS", "")).upper() == "CANCELLED":
            continue
        v = ev["DTSTART"].dt
        if isinstance(v, dt.datetime):
            if v.tzinfo is not None:
                v = v.astimezone().replace(tzinfo=None)
            if FIRST <= v.date() <= LAST:
                out.setdefault(v.date().isoformat(), []).append(v.hour * 60 + v.minute)
        elif FIRST <= v <= LAST:
            out.setdefault(v.isoformat(), []).append(None)
    return out


def ours(tool, path):
    text = subprocess.run([tool, "import", path, "%d/%d/%d" % (FIRST.month, FIRST.day, FIRST.year),
                           "%d/%d/%d" % (LAST.month, LAST.day, LAST.year)],
                          capture_output=True, text=True, check=True).stdout
    out = {}
    for line in text.splitlines():
        _name, occ = line.split("|", 1)
        items = occ.split()
        i = 0
        while i < len(items):
            date = items[i]
            minute = None
            if i + 1 < len(items) and ":" in items[i + 1]:
                h, m = items[i + 1].split(":")
                minute = int(h) * 60 + int(m)
                i += 1
            out.setdefault(date, []).append(minute)
            i += 1
    return out


def main():
    tool, libical = sys.argv[1], sys.argv[2]
    failures = 0
    files = sorted(glob.glob(os.path.join(DATA, "*.ics")))
    for path in files:
        name = os.path.basename(path)
        lib = subprocess.run([libical, "2023", "2026", path], capture_output=True, text=True)
        if lib.returncode != 0 or "REJECTED" in lib.stdout:
            print("%s: libical rejects the file" % name)
            failures += 1
        mine, theirs = ours(tool, path), expand(path)
        if sorted(mine) != sorted(theirs):
            failures += 1
            print("%s: dates differ\n  only ours %s\n  only theirs %s" % (
                name, sorted(set(mine) - set(theirs))[:8], sorted(set(theirs) - set(mine))[:8]))
            continue
        for date in mine:
            a, b = sorted(mine[date], key=lambda x: -1 if x is None else x), \
                sorted(theirs[date], key=lambda x: -1 if x is None else x)
            if len(a) != len(b) or any(
                    (x is None) != (y is None) or (x is not None and abs(x - y) > 120)
                    for x, y in zip(a, b)):
                failures += 1
                print("%s %s: times differ: ours %s, theirs %s" % (name, date, a, b))
    print("%d fixtures, %d mismatches (TZ=%s)" % (len(files), failures, os.environ.get("TZ", "")))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
