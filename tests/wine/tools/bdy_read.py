#!/usr/bin/python3
"""Reads a plain version-9 calendar file on its own and writes what the Wine
tests check, one line per event, to OUT:

    bdy_read.py CALENDAR OUT

The first line is "last <lastUniqueId> count <events>"; then per event
"key=value" pairs separated by tabs. The reader knows the layout from the
file format's description only (offsets of the 2044-byte record), not from
the program's code, so that a test compares the program against an
independent reading.
"""

import os
import struct
import sys

EVENT_SIZE = 2044
CATEGORY_SIZE = 68

INTS = {
    "month": 0, "day": 4, "year": 8, "commentLength": 268, "type": 276, "holidayRule": 280,
    "frequency": 284, "dailyWeekdaysOnly": 288, "dailyInterval": 292, "weeklyInterval": 296,
    "weeklyDays": 300, "monthlyByPosition": 304, "monthlyPosition": 308, "monthlyDayKind": 312,
    "monthlyPositionInterval": 316, "monthlyDateInterval": 320, "monthlyDate": 324,
    "yearlyByPosition": 328, "yearlyPosition": 332, "yearlyDayKind": 336,
    "yearlyPositionMonth": 340, "yearlyMonth": 344, "yearlyDate": 348, "yearlyInterval": 352,
    "endMonth": 356, "endDay": 360, "endYear": 364, "ackMonth": 368, "ackDay": 372,
    "ackYear": 376, "shown": 404, "alarmDaysPrior": 1040, "alarmAtStartup": 1044,
    "alarmAtTime": 1048, "alarmHour": 1052, "alarmMinute": 1056, "timed": 1604,
    "startHour": 1608, "startMinute": 1612, "endHour": 1616, "endMinute": 1620,
    "exceptionCount": 1636, "border": 1660, "uniqueId": 1664,
}
BYTES = {"handheldSyncFlags": 1588, "outlookSyncFlags": 1589}
TEXTS = {"name": (12, 256), "categories": (1764, 256), "foregroundColor": (1644, 8),
         "backgroundColor": (1652, 8), "emailTo": (416, 80)}


def text_at(record, offset, size):
    raw = record[offset:offset + size]
    return raw.split(b"\0", 1)[0].decode("latin-1")


def main():
    data = open(sys.argv[1], "rb").read()
    if data[0:2] != b"ba" or struct.unpack_from("<i", data, 4)[0] != 9:
        raise SystemExit("not a version-9 calendar")
    if struct.unpack_from("<i", data, 8)[0] != 0:
        raise SystemExit("encrypted")
    body = data[16:]
    count, last, categories = struct.unpack_from("<iii", body, 0)
    pos = 28 + CATEGORY_SIZE * categories
    records = []
    for _ in range(count):
        records.append(body[pos:pos + EVENT_SIZE])
        pos += EVENT_SIZE
    lines = ["last %d count %d" % (last, count)]
    for record in records:
        fields = []
        for key, offset in INTS.items():
            fields.append("%s=%d" % (key, struct.unpack_from("<i", record, offset)[0]))
        for key, offset in BYTES.items():
            fields.append("%s=%d" % (key, record[offset]))
        for key, (offset, size) in TEXTS.items():
            fields.append("%s=%s" % (key, text_at(record, offset, size)))
        length = struct.unpack_from("<i", record, 268)[0]
        exceptions = struct.unpack_from("<i", record, 1636)[0]
        comment = body[pos:pos + length].split(b"\0", 1)[0].decode("latin-1")
        pos += length + 12 * exceptions
        fields.append("comment=%s" % comment.replace("\r", "\\r").replace("\n", "\\n"))
        lines.append("\t".join(fields))
    if pos != len(body):
        raise SystemExit("trailing or missing bytes: %d of %d" % (pos, len(body)))
    # Written beside and renamed: the test never sees half a reading.
    with open(sys.argv[2] + ".part", "w") as out:
        out.write("\n".join(lines) + "\n")
    os.replace(sys.argv[2] + ".part", sys.argv[2])


if __name__ == "__main__":
    main()
