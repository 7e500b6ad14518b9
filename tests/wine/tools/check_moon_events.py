#!/usr/bin/python3
"""Checks the moon-phase events of a calendar against python3-ephem.

Usage: check_moon_events.py CALENDAR YEAR RESULT

Reads the calendar with bdy_read.py (independently of the program), takes
its events named "Full moon <time>" and "New moon <time>", and compares them
with ephem's full and new moons of the year in the local time zone (TZ): the
same number of each kind, each on the same local date, the time in the name
within 5 minutes (the program's series leaves out the small planetary
corrections and Delta T, and shows minutes). Phases within 5 minutes of the
year's ends are not counted either way. Writes "0" to RESULT when all agree,
else "1" and the differences (Wine gives the Windows side no exit code).
"""

import datetime
import os
import re
import subprocess
import sys
import tempfile

import ephem

TOLERANCE = datetime.timedelta(minutes=5)
NAME = re.compile(r"^(Full|New) moon (\d{1,2}):(\d{2})(?:\s*([AaPp])\.?[Mm]\.?)?$")


def events_of(calendar):
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "events.txt")
        subprocess.run([sys.executable or "/usr/bin/python3", os.path.join(here, "bdy_read.py"), calendar, out],
                       check=True)
        lines = open(out, encoding="latin-1").read().splitlines()[1:]
    events = []
    for line in lines:
        fields = dict(f.split("=", 1) for f in line.split("\t") if "=" in f)
        m = NAME.match(fields.get("name", ""))
        if not m:
            continue
        hour, minute = int(m.group(2)), int(m.group(3))
        if m.group(4):
            hour = hour % 12 + (12 if m.group(4).lower() == "p" else 0)
        when = datetime.datetime(int(fields["year"]), int(fields["month"]), int(fields["day"]),
                                 hour, minute)
        events.append((m.group(1), when))
    return events


def ephem_phases(year):
    start = datetime.datetime(year, 1, 1)
    end = datetime.datetime(year + 1, 1, 1)
    phases = []
    for kind, step in (("Full", ephem.next_full_moon), ("New", ephem.next_new_moon)):
        d = ephem.Date(datetime.datetime(year - 1, 12, 25))
        while True:
            d = step(d)
            local = ephem.localtime(d).replace(microsecond=0)
            if local >= end + TOLERANCE:
                break
            if local >= start - TOLERANCE:
                phases.append((kind, local))
            d = ephem.Date(d + 1)
    return phases, start, end


def main():
    calendar, year, result = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    problems = []
    events = events_of(calendar)
    phases, start, end = ephem_phases(year)
    near_edge = lambda t: abs(t - start) <= TOLERANCE or abs(t - end) <= TOLERANCE
    unmatched = [e for e in events if not near_edge(e[1])]
    for kind, when in phases:
        if near_edge(when):
            continue
        match = [e for e in unmatched if e[0] == kind and abs(e[1] - when) <= TOLERANCE and
                 e[1].date() == when.date()]
        if not match:
            problems.append("%s moon %s has no event" % (kind, when))
        else:
            unmatched.remove(match[0])
    for kind, when in unmatched:
        problems.append("%s moon event %s is no phase" % (kind, when))
    if len(events) < 24:
        problems.append("only %d moon events" % len(events))
    with open(result + ".tmp", "w") as f:
        f.write("0\n" if not problems else "1\n" + "\n".join(problems) + "\n")
    os.replace(result + ".tmp", result)
    return 0 if not problems else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:   # the waiting side still gets its answer
        with open(sys.argv[3], "w") as f:
            f.write("1\n%r\n" % (error,))
        raise
