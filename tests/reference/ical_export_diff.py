#!/usr/bin/python3
"""Our iCalendar exports, read by other programs, give our engine's dates.

Random events of every kind (every rule form and interval, end dates, deleted
dates, holidays, birthdays; all-day, evening and early-morning times) are
exported one per file by `ical_tool export`, in local-zone mode and in UTC
mode, then expanded by libical (`ical_libical_expand`) and by
python3-icalendar with python3-recurring-ical-events. Every reader must give
exactly the occurrences our engine gives over the event's window of years:
dates and wall-clock times with the local TZID, dates in UTC mode.

usage: ical_export_diff.py ical_tool ical_libical_expand [count] [seed]
"""
import datetime as dt
import os
import random
import subprocess
import sys
import tempfile

import icalendar
import recurring_ical_events

TIMES = [None, None, None, (9, 0, 10, 30), (22, 30, 23, 15), (0, 30, 1, 0), (23, 45, 23, 59),
         (1, 15, 2, 0), (18, 0, 19, 0)]


def text(d):
    return "%d/%d/%d" % (d.month, d.day, d.year)


def random_date(rng, y1, y2):
    a = dt.date(y1, 1, 1).toordinal()
    return dt.date.fromordinal(rng.randint(a, dt.date(y2, 12, 31).toordinal()))


def make_event(rng):
    """(rule text for ical_tool, first, last)."""
    form = rng.choice(["once", "daily", "weekdays", "weekly", "weekly", "mdate", "mdate", "mpos",
                       "ydate", "ypos", "birthday", "anniversary", "holiday"])
    start = random_date(rng, 1955, 2030) if rng.random() < 0.3 else random_date(rng, 1990, 2030)
    fields = {"type": 3, "start": text(start)}
    years = 12
    if form == "once":
        fields["frequency"] = 0
    elif form == "daily":
        fields.update(frequency=1, dailyInterval=rng.choice([1, 2, 3, 10, rng.randint(1, 400)]))
        years = 4
    elif form == "weekdays":
        fields.update(frequency=1, dailyWeekdaysOnly=1, dailyInterval=rng.randint(1, 5))
        years = 3
    elif form == "weekly":
        fields.update(frequency=2, weeklyInterval=rng.choice([1, 1, 2, 3, rng.randint(1, 20)]),
                      weeklyDays=rng.randint(1, 127))
        years = 6
    elif form == "mdate":
        fields.update(frequency=3, monthlyDateInterval=rng.choice([1, 1, 2, 3, 5, 12]),
                      monthlyDate=rng.choice([1, 5, 15, 28, 29, 30, 31, rng.randint(1, 31)]))
    elif form == "mpos":
        fields.update(frequency=3, monthlyByPosition=1, monthlyPosition=rng.randint(0, 4),
                      monthlyDayKind=rng.randint(0, 9),
                      monthlyPositionInterval=rng.choice([1, 1, 2, 4]))
    elif form == "ydate":
        m = rng.randint(1, 12)
        fields.update(frequency=4, yearlyMonth=m, yearlyDate=rng.randint(1, 28 if m == 2 else 30),
                      yearlyInterval=rng.choice([1, 1, 2, 4]))
        years = 40
    elif form == "ypos":
        fields.update(frequency=4, yearlyByPosition=1, yearlyPosition=rng.randint(0, 4),
                      yearlyDayKind=rng.randint(0, 9), yearlyPositionMonth=rng.randint(1, 12),
                      yearlyInterval=rng.choice([1, 1, 3]))
        years = 40
    elif form in ("birthday", "anniversary"):
        fields["type"] = 1 if form == "birthday" else 2
        if rng.random() < 0.3:
            start = dt.date(4 * rng.randint(490, 507), 2, 29)
            fields["start"] = text(start)
        years = 40
    else:
        fields.update(type=4, holidayRule=rng.randint(0, 36))
        years = 40
    if form not in ("birthday", "anniversary", "holiday", "once"):
        if rng.random() < 0.4:
            end = start + dt.timedelta(days=rng.randint(0, 365 * years))
            fields["end"] = text(end)
    if form != "holiday":
        t = rng.choice(TIMES)
        if t:
            fields["at"] = "%d:%02d-%d:%02d" % t
    first = dt.date(max(start.year, 1995) if form != "holiday" else rng.randint(1995, 2020), 1, 1)
    last = dt.date(min(first.year + years, 2199), 12, 31)
    return fields, first, last


def add_exceptions(rng, fields, ours):
    """Deletes a few of the occurrences our engine gives (the dates go into the rule)."""
    dates = [o.split(" ")[0] for o in ours]
    if not dates or rng.random() < 0.5:
        return None
    picked = sorted(set(rng.sample(dates, min(len(dates), rng.randint(1, 4)))))
    return ";".join("%d/%d/%d" % (int(d[5:7]), int(d[8:10]), int(d[0:4])) for d in picked)


def rule_text(fields):
    return " ".join("%s=%s" % kv for kv in fields.items())


def run_export(tool, folder, lines, utc):
    args = [tool, "export", folder] + (["utc"] if utc else [])
    out = subprocess.run(args, input="\n".join(lines) + "\n", capture_output=True, text=True,
                         check=True).stdout
    result = {}
    for line in out.splitlines():
        ident, occ = line.split("|", 1)
        result[ident] = occ.split() if occ else []
    return result


def join_pairs(items):
    """ical_tool prints "date time" pairs separated by blanks; rebuild them."""
    out = []
    for it in items:
        if ":" in it and out:
            out[-1] = out[-1] + " " + it
        else:
            out.append(it)
    return out


def python_expand(path, first, last):
    with open(path, "rb") as f:
        cal = icalendar.Calendar.from_ical(f.read())
    out = []
    for ev in recurring_ical_events.of(cal).between(first, last + dt.timedelta(days=1)):
        v = ev["DTSTART"].dt
        if isinstance(v, dt.datetime):
            if v.tzinfo is not None and v.utcoffset() == dt.timedelta(0) and \
                    str(ev["DTSTART"].params.get("TZID", "")) == "":
                v = v.astimezone()   # UTC times are shown in local time
            s = v.strftime("%Y-%m-%d %H:%M")
        else:
            s = v.strftime("%Y-%m-%d")
        out.append(s)
    return sorted(set(out))


def window(items, first, last):
    lo, hi = first.isoformat(), last.isoformat() + "~"
    return sorted(set(i for i in items if lo <= i <= hi))


def main():
    tool, libical = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 150
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 5545
    rng = random.Random(seed)
    events = [make_event(rng) for _ in range(count)]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for utc in (False, True):
            lines = ["%d|%s|%s|%s" % (i, text(f), text(l), rule_text(fl))
                     for i, (fl, f, l) in enumerate(events)]
            ours = {k: join_pairs(v) for k, v in run_export(tool, folder, lines, utc).items()}
            # Second pass with some of the occurrences deleted.
            for i, (fl, f, l) in enumerate(events):
                ex = add_exceptions(rng, fl, ours[str(i)])
                if ex:
                    fl["except"] = ex
            lines = ["%d|%s|%s|%s" % (i, text(f), text(l), rule_text(fl))
                     for i, (fl, f, l) in enumerate(events)]
            ours = {k: join_pairs(v) for k, v in run_export(tool, folder, lines, utc).items()}
            files = [os.path.join(folder, "%d.ics" % i) for i in range(len(events))]
            y1 = min(f.year for _, f, _ in events)
            y2 = max(l.year for _, _, l in events)
            lib = subprocess.run([libical, str(y1), str(y2)] + files, capture_output=True,
                                 text=True).stdout
            libical_out = {}
            for line in lib.splitlines():
                path, _summary, occ = line.split("|", 2)
                ident = os.path.basename(path)[:-4]
                libical_out[ident] = join_pairs(occ.split()) if occ else []
            for i, (fl, first, last) in enumerate(events):
                ident = str(i)
                mine = window(ours[ident], first, last)
                theirs = {
                    "libical": window(libical_out.get(ident, ["<missing>"]), first, last),
                    "recurring-ical-events": window(python_expand(files[i], first, last), first, last),
                }
                for name, got in theirs.items():
                    a, b = mine, got
                    if utc:
                        a = sorted(set(x[:10] for x in a))
                        b = sorted(set(x[:10] for x in b))
                    if a != b:
                        failures += 1
                        if failures <= 12:
                            only_ours = sorted(set(a) - set(b))[:5]
                            only_theirs = sorted(set(b) - set(a))[:5]
                            print("%s %s %s: %s\n  only ours %s\n  only theirs %s" % (
                                "UTC" if utc else "TZID", name, ident, rule_text(fl),
                                only_ours, only_theirs))
                            with open(files[i]) as f:
                                print("  " + f.read().replace("\n", "\n  ")[:1500])
    print("%d events x 2 modes x 2 readers, %d mismatches (TZ=%s)" % (
        count, failures, os.environ.get("TZ", "")))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
