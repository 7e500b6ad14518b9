#!/usr/bin/python3
"""Easter Sunday of every year 1583..4099 against python3-dateutil's easter.

usage: easter_diff.py path/to/occurrence_dump
"""
import subprocess
import sys

from dateutil.easter import EASTER_WESTERN, easter


def main():
    out = subprocess.run([sys.argv[1], "easter", "1583", "4099"], capture_output=True, text=True,
                         check=True).stdout
    bad = 0
    years = 0
    for line in out.splitlines():
        y, m, d = map(int, line.split())
        years += 1
        want = easter(y, EASTER_WESTERN)
        if (want.month, want.day) != (m, d):
            bad += 1
            if bad <= 10:
                print("%d: ours %d/%d, dateutil %s" % (y, m, d, want))
    print("%d years compared, %d differ" % (years, bad))
    return 0 if bad == 0 and years == 4099 - 1583 + 1 else 1


if __name__ == "__main__":
    sys.exit(main())
