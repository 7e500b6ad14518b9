#!/usr/bin/python3
"""Compares the month grids and week numbers printed by month_dump with
Python's calendar and datetime modules.

Grid: calendar.Calendar(firstweekday).monthdatescalendar gives the weeks of a
month, Monday = 0 there, Sunday = 0 in the dump. ISO weeks: date.isocalendar.
North American weeks start on Sunday; week 1 is the week holding January 1, so
a Sunday's number counts weeks from the Sunday on or before January 1 of its
year, unless its week already holds January 1 of the next year."""
import calendar
import datetime
import subprocess
import sys


def na_week(d):
    end = d + datetime.timedelta(days=6)
    if end.year != d.year:
        return 1
    jan1 = datetime.date(d.year, 1, 1)
    start = jan1 - datetime.timedelta(days=(jan1.weekday() + 1) % 7)
    return (d - start).days // 7 + 1


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    grids = weeks = 0
    failures = []
    for line in out.splitlines():
        f = line.split()
        if f[0] == "G":
            year, month, s, rows = map(int, f[1:5])
            ref = calendar.Calendar((s + 6) % 7).monthdatescalendar(year, month)
            want = [str(rows)] + [d.isoformat() for w in ref for d in w]
            got = [str(len(ref))] + f[5:]
            grids += 1
            if want != got:
                failures.append("grid %d-%02d start %d: rows %s/%d" % (year, month, s, rows, len(ref)))
        elif f[0] == "W":
            d = datetime.date.fromisoformat(f[1])
            iso = str(d.isocalendar()[1]) if d.weekday() == 0 else "-"
            na = str(na_week(d)) if d.weekday() == 6 else "-"
            weeks += 1
            if [iso, na] != f[2:4]:
                failures.append("week %s: got %s want %s" % (f[1], f[2:4], [iso, na]))
    for m in failures[:20]:
        print(m)
    print("%d grids, %d week starts compared, %d differences" % (grids, weeks, len(failures)))
    return 1 if failures or grids != 401 * 12 * 7 else 0


if __name__ == "__main__":
    sys.exit(main())
