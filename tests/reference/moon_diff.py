#!/usr/bin/python3
"""Moon phases of 2000..2050 against python3-ephem.

The phases follow Meeus' lunar-phase algorithm without the planetary
corrections, and its ephemeris time is shown as universal time without a
Delta T correction (a fixed choice of the program). So:

  1. the series itself (Julian ephemeris days) must lie within 2 minutes of
     ephem's phases taken in the same (terrestrial) time scale;
  2. the listed times (UTC, to the minute) must name the same phases, with no
     phase missing or extra, and lie within 2 minutes plus Delta T plus the
     dropped seconds of ephem's universal time.

usage: moon_diff.py path/to/occurrence_dump
"""
import subprocess
import sys

import ephem

DUBLIN_JD = 2415020.0   # ephem counts days from 1899-12-31 12:00


def main():
    out = subprocess.run([sys.argv[1], "moon", "2000", "2050"], capture_output=True, text=True,
                         check=True).stdout
    listed = {"F": [], "N": []}
    series = []
    for line in out.splitlines():
        kind, a, b = line.split()
        if kind == "K":
            series.append((float(a), float(b)))
        else:
            listed[kind].append(ephem.Date("%s/%s/%s %s" % (a.split("/")[2], a.split("/")[0],
                                                           a.split("/")[1], b)))
    failures = 0
    worst_series = 0.0
    for k, jde in series:
        guess = ephem.Date(jde - DUBLIN_JD - 3)
        phase = ephem.next_full_moon(guess) if k % 1 else ephem.next_new_moon(guess)
        tt = float(phase) + ephem.delta_t(phase) / 86400.0
        diff = abs(jde - DUBLIN_JD - tt) * 86400.0
        worst_series = max(worst_series, diff)
        if diff > 120:
            failures += 1
            print("k=%s: %.0f s from ephem" % (k, diff))
    worst_listed = 0.0
    for kind, finder in (("F", ephem.next_full_moon), ("N", ephem.next_new_moon)):
        want = []
        d = ephem.Date("2000/1/1")
        while True:
            d = finder(d)
            if d >= ephem.Date("2051/1/1"):
                break
            want.append(d)
        if len(want) != len(listed[kind]):
            failures += 1
            print("%s: %d phases listed, ephem has %d" % (kind, len(listed[kind]), len(want)))
            continue
        for ours, theirs in zip(listed[kind], want):
            allowed = 120 + ephem.delta_t(theirs) + 60
            diff = abs(float(ours) - float(theirs)) * 86400.0
            worst_listed = max(worst_listed, diff - ephem.delta_t(theirs))
            if diff > allowed:
                failures += 1
                print("%s %s: %.0f s from ephem's %s" % (kind, ours, diff, theirs))
    print("%d phases of the series within %.0f s of ephem (TT); listed times within %.0f s "
          "beyond Delta T; %d failures" % (len(series), worst_series, worst_listed, failures))
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
