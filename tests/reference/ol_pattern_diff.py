#!/usr/bin/python3
"""Compares the Outlook stand-in's recurrence with python3-dateutil.

Generates random patterns of the six types (intervals, day-of-week masks,
instances 1..5, end dates, start dates off the pattern) with deleted and
moved occurrences, has `ol_pattern_dump` build each one through the
object-model interface, and checks that the occurrences equal those of the
equivalent rrule set: the rule, minus the exception dates, plus the dates the
moved occurrences went to. Weeks start on Sunday; a monthly or yearly day past
a month's end falls on the month's last day; instance 5 is the last.

usage: ol_pattern_diff.py path/to/ol_pattern_dump [patterns] [seed]
"""
import datetime as dt
import random
import subprocess
import sys

from dateutil import rrule

DAYS = [rrule.SU, rrule.MO, rrule.TU, rrule.WE, rrule.TH, rrule.FR, rrule.SA]
KIND_MASKS = [127, 62, 65, 1, 2, 4, 8, 16, 32, 64]


def text(d):
    return "%d/%d/%d" % (d.month, d.day, d.year)


def random_date(rng, y1, y2):
    a = dt.date(y1, 1, 1).toordinal()
    return dt.date.fromordinal(rng.randint(a, dt.date(y2, 12, 31).toordinal()))


def day_args(day):
    if day <= 28:
        return {"bymonthday": day}
    return {"bymonthday": list(range(28, day + 1)), "bysetpos": -1}


def make(rng):
    kind = rng.choice([0, 1, 2, 3, 5, 6])
    start = random_date(rng, 1995, 2035)
    interval, mask, instance, month = 1, 0, 1, 1
    args = {"wkst": rrule.SU}
    if kind == 0:
        interval = rng.choice([1, 2, 3, 7, rng.randint(1, 90)])
        args.update(freq=rrule.DAILY, interval=interval)
    elif kind == 1:
        interval = rng.choice([1, 1, 2, 3, rng.randint(1, 10)])
        mask = rng.randint(1, 127)
        args.update(freq=rrule.WEEKLY, interval=interval,
                    byweekday=[DAYS[i] for i in range(7) if mask & (1 << i)])
    elif kind == 2:
        interval = rng.choice([1, 1, 2, 3, 6, 12, rng.randint(1, 30)])
        if rng.random() < 0.3:
            start = start.replace(day=min(31, [31, 29 if start.year % 4 == 0 and (start.year % 100 or start.year % 400 == 0) else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][start.month - 1]))
        args.update(freq=rrule.MONTHLY, interval=interval, **day_args(start.day))
    elif kind in (3, 6):
        interval = rng.choice([1, 1, 2, 3, 12, rng.randint(1, 30)]) if kind == 3 else 1
        mask = rng.choice(KIND_MASKS + [rng.randint(1, 127)])
        instance = rng.randint(1, 5)
        days = [DAYS[i] for i in range(7) if mask & (1 << i)]
        pos = -1 if instance == 5 else instance
        if kind == 3:
            args.update(freq=rrule.MONTHLY, interval=interval, byweekday=days, bysetpos=pos)
        else:
            month = rng.randint(1, 12)
            args.update(freq=rrule.YEARLY, bymonth=month, byweekday=days, bysetpos=pos)
    else:
        args.update(freq=rrule.YEARLY, bymonth=start.month, **day_args(start.day))
    end = None
    if rng.random() < 0.4:
        end = start + dt.timedelta(days=rng.randint(0, 6000))
    return kind, interval, mask, instance, month, start, end, args


def main():
    tool = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1500
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 11)
    lines, expected = [], {}
    for n in range(count):
        kind, interval, mask, instance, month, start, end, args = make(rng)
        first = start - dt.timedelta(days=rng.randint(0, 400))
        last = start + dt.timedelta(days=rng.randint(30, 5000))
        until = min(end, last) if end else last
        dates = [d.date() for d in rrule.rrule(dtstart=dt.datetime.combine(start, dt.time()),
                                                until=dt.datetime.combine(until, dt.time()), **args)]
        exceptions, gone, moved = [], set(), set()
        if dates and rng.random() < 0.5:
            taken = set(dates)
            for d in rng.sample(dates, min(len(dates), rng.randint(1, 4))):
                if rng.random() < 0.5:
                    exceptions.append("d:" + text(d))
                    gone.add(d)
                else:
                    target = d + dt.timedelta(days=rng.randint(1, 3))
                    if target in taken or target in moved:
                        continue
                    exceptions.append("m:%s>%s" % (text(d), text(target)))
                    gone.add(d)
                    moved.add(target)
                    taken.add(target)
        want = sorted([d for d in dates if first <= d <= last and d not in gone] +
                      [d for d in moved if first <= d <= last])
        expected[str(n)] = " ".join(text(d) for d in want)
        lines.append("|".join([str(n), str(kind), str(interval), str(mask), str(instance), str(month),
                               text(start), text(end) if end else "-", text(first), text(last),
                               ",".join(exceptions)]))
    out = subprocess.run([tool], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         check=True).stdout
    got = dict(line.split("|", 1) for line in out.splitlines())
    bad = [n for n in expected if got.get(n) != expected[n]]
    for n in bad[:10]:
        print("pattern", lines[int(n)])
        print("  want", expected[n][:300])
        print("  got ", got.get(n, "<missing>")[:300])
    print("%d patterns, %d differ" % (len(expected), len(bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
