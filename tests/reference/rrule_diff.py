#!/usr/bin/python3
"""Compares the occurrence engine with python3-dateutil's rrule.

Generates thousands of random Scheduled rules of every form and interval (with
end dates, deleted dates and start dates that do not match the rule), writes
them to `occurrence_dump rules`, and checks that every rule gives exactly the
dates the equivalent RFC 5545 rule gives (weeks start on Sunday; a monthly
day past the month's end means its last day).

usage: rrule_diff.py path/to/occurrence_dump [rules] [seed]
"""
import datetime as dt
import random
import subprocess
import sys

from dateutil import rrule

DAYS = [rrule.SU, rrule.MO, rrule.TU, rrule.WE, rrule.TH, rrule.FR, rrule.SA]
WEEKDAYS = (rrule.MO, rrule.TU, rrule.WE, rrule.TH, rrule.FR)
LAST_DAY = dt.date(2200, 12, 31)


def text(d):
    return "%d/%d/%d" % (d.month, d.day, d.year)


def position_args(pos, kind):
    """The rrule arguments of the nth (pos 0..3, 4 = last) day of a kind."""
    n = -1 if pos == 4 else pos + 1
    if kind == 0:
        return {"bymonthday": n}
    if kind == 1:
        return {"byweekday": WEEKDAYS, "bysetpos": n}
    if kind == 2:
        return {"byweekday": (rrule.SA, rrule.SU), "bysetpos": n}
    return {"byweekday": DAYS[kind - 3](n)}


def random_date(rng, y1, y2):
    start = dt.date(y1, 1, 1).toordinal()
    return dt.date.fromordinal(rng.randint(start, dt.date(y2, 12, 31).toordinal()))


def make_rule(rng):
    """A random rule: (fields for occurrence_dump, rrule kwargs, span in days)."""
    form = rng.choice(["once", "daily", "weekdays", "weekly", "mdate", "mpos", "ydate", "ypos"])
    fields = {"type": 3}
    args = {"wkst": rrule.SU}
    if form == "once":
        fields["frequency"] = 0
        args = None
        span = 3000
    elif form == "daily":
        n = rng.choice([1, 1, 2, 3, 7, rng.randint(1, 60), rng.randint(1, 999)])
        fields.update(frequency=1, dailyInterval=n)
        args.update(freq=rrule.DAILY, interval=n)
        span = min(1500 * n, 40000)
    elif form == "weekdays":
        fields.update(frequency=1, dailyWeekdaysOnly=1, dailyInterval=rng.randint(1, 9))
        args.update(freq=rrule.DAILY, byweekday=WEEKDAYS)
        span = 1500
    elif form == "weekly":
        n = rng.choice([1, 2, 3, rng.randint(1, 12), rng.randint(1, 999)])
        mask = rng.randint(1, 127)
        fields.update(frequency=2, weeklyInterval=n, weeklyDays=mask)
        args.update(freq=rrule.WEEKLY, interval=n,
                    byweekday=[DAYS[i] for i in range(7) if mask & (1 << i)])
        span = min(2500 * n, 40000)
    elif form == "mdate":
        n = rng.choice([1, 1, 2, 3, 6, 12, rng.randint(1, 40)])
        day = rng.choice([rng.randint(1, 31), 29, 30, 31])
        fields.update(frequency=3, monthlyByPosition=0, monthlyDate=day, monthlyDateInterval=n)
        args.update(freq=rrule.MONTHLY, interval=n)
        if day <= 28:
            args["bymonthday"] = day
        else:   # the day, or the month's last day when it is shorter
            args.update(bymonthday=list(range(28, day + 1)), bysetpos=-1)
        span = min(365 * 3 * n, 40000)
    elif form == "mpos":
        n = rng.choice([1, 1, 2, 3, 6, 12, rng.randint(1, 40)])
        pos, kind = rng.randint(0, 4), rng.randint(0, 9)
        fields.update(frequency=3, monthlyByPosition=1, monthlyPosition=pos, monthlyDayKind=kind,
                      monthlyPositionInterval=n)
        args.update(freq=rrule.MONTHLY, interval=n, **position_args(pos, kind))
        span = min(365 * 3 * n, 40000)
    elif form == "ydate":
        n = rng.choice([1, 1, 2, 3, 4, 5, 8, rng.randint(1, 120)])
        month = rng.randint(1, 12)
        day = rng.choice([rng.randint(1, [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1])]
                         + ([29] if month == 2 else []))
        fields.update(frequency=4, yearlyByPosition=0, yearlyMonth=month, yearlyDate=day,
                      yearlyInterval=n)
        args.update(freq=rrule.YEARLY, interval=n, bymonth=month, bymonthday=day)
        span = 80000
    else:
        n = rng.choice([1, 1, 2, 3, 4, rng.randint(1, 120)])
        month, pos, kind = rng.randint(1, 12), rng.randint(0, 4), rng.randint(0, 9)
        fields.update(frequency=4, yearlyByPosition=1, yearlyPositionMonth=month,
                      yearlyPosition=pos, yearlyDayKind=kind, yearlyInterval=n)
        args.update(freq=rrule.YEARLY, interval=n, bymonth=month, **position_args(pos, kind))
        span = 80000
    return fields, args, span


def expected(start, end, args, deleted, first, last):
    if args is None:
        dates = [start]
    else:
        until = dt.datetime.combine(min(end or LAST_DAY, last), dt.time())
        dates = [d.date() for d in rrule.rrule(dtstart=dt.datetime.combine(start, dt.time()),
                                                until=until, **args)]
    gone = set(deleted)
    return [d for d in dates
            if first <= d <= last and (end is None or d <= end) and d not in gone]


def main():
    tool = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 4000
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20241213
    rng = random.Random(seed)
    lines, wanted = [], {}
    for i in range(count):
        fields, args, span = make_rule(rng)
        start = random_date(rng, 1900, 2150)
        fields["start"] = text(start)
        end = None
        if rng.random() < 0.35:
            end = start + dt.timedelta(days=rng.randint(0, 15000))
            end = min(end, LAST_DAY)
            fields["end"] = text(end)
        first = start - dt.timedelta(days=rng.randint(0, 800))
        last = min(first + dt.timedelta(days=span), LAST_DAY)
        # Deleted dates: some real occurrences and some days the rule never hits.
        deleted = []
        if rng.random() < 0.4:
            plain = expected(start, end, args, [], first, last)
            deleted = rng.sample(plain, min(len(plain), rng.randint(1, 25)))
            deleted += [random_date(rng, start.year, min(start.year + 5, 2200))
                        for _ in range(rng.randint(0, 5))]
            rng.shuffle(deleted)
            fields["except"] = ";".join(text(d) for d in deleted)
        rule = " ".join("%s=%s" % kv for kv in fields.items())
        lines.append("%d|%s|%s|%s" % (i, text(first), text(last), rule))
        wanted[str(i)] = (rule, [text(d) for d in expected(start, end, args, deleted, first, last)])
    out = subprocess.run([tool, "rules"], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout
    failures = 0
    seen = 0
    for line in out.splitlines():
        rid, _, got = line.partition("|")
        rule, want = wanted[rid]
        seen += 1
        if got.split() != want:
            failures += 1
            if failures <= 10:
                g = got.split()
                k = next((j for j in range(max(len(g), len(want)))
                          if j >= len(g) or j >= len(want) or g[j] != want[j]), None)
                print("rule %s: %s\n  first difference at %s: ours %s, rrule %s"
                      % (rid, rule, k, g[k:k + 3] if k is not None else g,
                         want[k:k + 3] if k is not None else want))
    total = sum(len(w) for _, w in wanted.values())
    print("%d rules, %d dates compared, %d differ" % (seen, total, failures))
    return 0 if failures == 0 and seen == count else 1


if __name__ == "__main__":
    sys.exit(main())
