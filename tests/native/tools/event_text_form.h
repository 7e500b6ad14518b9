// A one-line text form of an event's rule, shared by the case table of the
// occurrence tests and the dump tool of the differential test:
//
//   type=3 frequency=2 weeklyDays=34 weeklyInterval=2 start=1/3/2024 end=-1/-1/-1
//   except=1/15/2024;2/2/2024 outlookSyncFlags=2
//
// Unnamed fields keep the defaults of blankRuleEvent().
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "common/event_table.h"

namespace tavrin::test {

// Gives every field that parseRuleEvent's text leaves unnamed its value: the intervals, months and
// dates at 1, holidayRule at -1 and the end date at -1/-1/-1. syncCounts() runs last, just as
// parseRuleEvent calls it after filling the fields.
inline StoredEvent blankRuleEvent() {
    StoredEvent s;
    Event& e = s.ev;
    e.type = Scheduled;
    e.holidayRule = -1;
    e.dailyInterval = e.weeklyInterval = e.monthlyPositionInterval = e.monthlyDateInterval =
        e.yearlyInterval = 1;
    e.yearlyMonth = e.yearlyPositionMonth = 1;
    e.yearlyDate = e.monthlyDate = 1;
    e.endMonth = e.endDay = e.endYear = -1;
    e.ackMonth = 1;
    e.ackDay = 1;
    e.ackYear = 1;
    std::strcpy(e.name, "Event");
    s.syncCounts();
    return s;
}

// Succeeds only when all three numbers are read; any text after the year is ignored, so
// "1/3/2024x" still parses.
inline bool parseDate(const std::string& text, Date& d) {
    return std::sscanf(text.c_str(), "%d/%d/%d", &d.month, &d.day, &d.year) == 3;
}

// Writes the fields in the order parseDate reads them, with no padding, so 1/3/2024 round-trips.
inline std::string dateText(const Date& d) {
    char b[40];
    std::snprintf(b, sizeof b, "%d/%d/%d", d.month, d.day, d.year);
    return b;
}

// Fills `s` from the text; false (with `error` set) on an unknown key or a bad value.
inline bool parseRuleEvent(const std::string& text, StoredEvent& s, std::string& error) {
    // Starting from the defaults means that only the keys named in the text change anything; on
    // error the event is left partly filled.
    s = blankRuleEvent();
    Event& e = s.ev;
    const std::map<std::string, int32_t*> ints = {
        {"type", &e.type},
        {"holidayRule", &e.holidayRule},
        {"frequency", &e.frequency},
        {"dailyWeekdaysOnly", &e.dailyWeekdaysOnly},
        {"dailyInterval", &e.dailyInterval},
        {"weeklyInterval", &e.weeklyInterval},
        {"weeklyDays", &e.weeklyDays},
        {"monthlyByPosition", &e.monthlyByPosition},
        {"monthlyPosition", &e.monthlyPosition},
        {"monthlyDayKind", &e.monthlyDayKind},
        {"monthlyPositionInterval", &e.monthlyPositionInterval},
        {"monthlyDateInterval", &e.monthlyDateInterval},
        {"monthlyDate", &e.monthlyDate},
        {"yearlyByPosition", &e.yearlyByPosition},
        {"yearlyPosition", &e.yearlyPosition},
        {"yearlyDayKind", &e.yearlyDayKind},
        {"yearlyPositionMonth", &e.yearlyPositionMonth},
        {"yearlyMonth", &e.yearlyMonth},
        {"yearlyDate", &e.yearlyDate},
        {"yearlyInterval", &e.yearlyInterval},
    };
    std::istringstream in(text);
    std::string word;
    // Words are split on whitespace and each word is split at its first '='. A key given twice is
    // overwritten by its later value, except that "except" appends its dates.
    while (in >> word) {
        size_t eq = word.find('=');
        if (eq == std::string::npos) { error = "no '=' in " + word; return false; }
        std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        Date d;
        if (key == "start" || key == "end" || key == "ack") {
            if (!parseDate(value, d)) { error = "bad date " + value; return false; }
            if (key == "start") { e.month = d.month; e.day = d.day; e.year = d.year; }
            else if (key == "end") { e.endMonth = d.month; e.endDay = d.day; e.endYear = d.year; }
            else e.setAckThroughDate(d);
        } else if (key == "except") {
            std::istringstream list(value);
            std::string one;
            // For example except=1/15/2024;2/2/2024 adds two exception dates in that order; an
            // empty value adds none.
            while (std::getline(list, one, ';')) {
                if (!parseDate(one, d)) { error = "bad date " + one; return false; }
                s.exceptions.push_back(ExceptionDate{d.month, d.day, d.year});
            }
        } else if (key == "outlookSyncFlags") {
            // atoi turns non-numeric text into 0 without any error, and the uint8_t cast keeps
            // only the low byte, so 258 becomes 2; the integer keys below also use atoi and
            // likewise report no error.
            e.outlookSyncFlags = uint8_t(std::atoi(value.c_str()));
        } else if (key == "handheldSyncFlags") {
            e.handheldSyncFlags = uint8_t(std::atoi(value.c_str()));
        } else if (auto it = ints.find(key); it != ints.end()) {
            *it->second = std::atoi(value.c_str());
        } else {
            error = "unknown key " + key;
            return false;
        }
    }
    // Runs after the exceptions have been added, so it sees the complete list.
    s.syncCounts();
    return true;
}

}  // namespace tavrin::test
