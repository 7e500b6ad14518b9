/*
 * Reads one VEVENT line by line into the parser's state. Where a property maps straight onto the
 * event record it is written there; times, rules, dates and alarm lines are kept for the finishing
 * stage. The constructor builds a template from today's date and the import options, and begin()
 * copies it into fresh state before each event's lines arrive through line().
 */
#include "app/ical/ical_import_vevent.h"

#include <algorithm>

#include "common/env.h"

namespace tavrin::ical::detail {

VeventParser::VeventParser(const ImportOptions& options, ZoneResolver& zones) : options_(options), zones_(zones) {
    Date t = today();
    newEvent(template_, t.month, t.day, t.year, -1);
    // A yearlyAsType outside Birthday..Holiday falls back to Scheduled.
    int32_t type = options.yearlyAsType;
    if (type < Birthday || type > Holiday) type = Scheduled;
    template_.ev.type = type;
    setField(template_.ev.categories, options.category);
}

void VeventParser::line(std::string_view text) {
    VeventState& st = st_;
    // Inner BEGIN lines are not counted here, so the first END:VTIMEZONE ends the skip.
    if (st.nestedZone > 0) {
        if (startsWithNoCase(text, "END:VTIMEZONE")) --st.nestedZone;
        return;
    }
    if (startsWithNoCase(text, "BEGIN:VTIMEZONE")) {
        ++st.nestedZone;
        return;
    }
    // A second BEGIN:VALARM before an END drops the lines gathered so far.
    if (startsWithNoCase(text, "BEGIN:VALARM")) {
        st.inAlarm = true;
        st.alarmLines.clear();
        return;
    }
    if (st.inAlarm) {
        if (startsWithNoCase(text, "END:VALARM")) {
            endAlarm();
            st.inAlarm = false;
        } else {
            st.alarmLines.emplace_back(text);
        }
        return;
    }
    ContentLine p;
    if (!splitContentLine(text, p)) return;
    Event& e = st.s.ev;
    if (equalsNoCase(p.name, "DTSTART")) {
        TimeValue v;
        std::string tzid(paramValue(p.params, "TZID"));
        // This is cleared first, so a later DTSTART that fails leaves the event without a start
        // instead of keeping an earlier one.
        st.startSeen = false;
        if (tzid.size() >= 63 || !parseTimeValue(p.value, v)) return;
        st.startValue = v;
        st.startTzid = tzid;
        st.start = toLocal(v, tzid, zones_);
        // A start whose local year is out of range stays unseen, though its raw value and zone are
        // kept.
        if (st.start.local.date.year < kFirstYear || st.start.local.date.year > kLastYear) return;
        st.startSeen = true;
        // "X-APPLE-OMIT-YEAR=1604" on a start in 1604: a date without a year.
        int32_t omitted = 0;
        // The parameter is compared with the year as written, before conversion to local time.
        st.yearOmitted = leadingInt(paramValue(p.params, "X-APPLE-OMIT-YEAR"), omitted) &&
                         omitted == v.date.year;
        e.month = st.start.local.date.month;
        e.day = st.start.local.date.day;
        e.year = st.start.local.date.year;
        e.timed = v.hasTime ? 1 : 0;
        if (v.hasTime) {
            e.startHour = st.start.local.hour;
            e.startMinute = st.start.local.minute;
        }
    } else if (equalsNoCase(p.name, "DTEND")) {
        TimeValue v;
        if (!parseTimeValue(p.value, v)) return;
        if (!v.hasTime) {
            // An all-day event ends the day before its DTEND date.
            st.lastDaySeen = true;
            // DTEND;VALUE=DATE:20240316 gives 2024-03-15.
            st.lastDay = addDays(v.date, -1);
            return;
        }
        st.end = toLocal(v, paramValue(p.params, "TZID"), zones_);
        st.endSeen = true;
    } else if (equalsNoCase(p.name, "DURATION")) {
        int32_t sign, hours, minutes;
        int64_t days;
        // When the first parse fails, the value is retried with a T appended: "P3D" becomes
        // "P3DT", which reads as 3 days. A negative sign or zero days sets nothing.
        if (!parseDuration(p.value, sign, days, hours, minutes)) {
            // "P3D" without a time part: the days of an all-day event.
            if (parseDuration(std::string(p.value) + "T", sign, days, hours, minutes) && sign > 0 && days >= 1)
                st.wholeDays = std::min<int64_t>(days, 1000000);
            return;
        }
        if (sign < 0) return;
        st.durationSeen = true;
        // "P1DT2H" gives 1560 minutes.
        st.durationMinutes = std::min<int64_t>(days * 1440 + hours * 60 + minutes, 1000000);
    } else if (equalsNoCase(p.name, "RRULE")) {
        // Only the first four RRULE lines and the first 64 RDATE lines are kept. EXDATE values
        // keep their parameters so they can be read later.
        if (st.rrules.size() < 4) st.rrules.emplace_back(p.value);
    } else if (equalsNoCase(p.name, "RDATE")) {
        if (st.rdates.size() < 64) st.rdates.emplace_back(p.value);
    } else if (equalsNoCase(p.name, "EXDATE")) {
        st.exdates.push_back({std::string(p.params), std::string(p.value)});
    } else if (equalsNoCase(p.name, "RECURRENCE-ID")) {
        st.hasRecurrenceId = true;
        st.recurrenceId = {std::string(p.params), std::string(p.value)};
    } else if (equalsNoCase(p.name, "UID")) {
        st.uid = std::string(trim(p.value).substr(0, 1000));
    } else if (equalsNoCase(p.name, "STATUS")) {
        st.cancelled = equalsNoCase(trim(p.value), "CANCELLED");
    } else if (equalsNoCase(p.name, "X-DSOFTWARE-EVENTTYPE")) {
        int32_t t;
        // An out-of-range value leaves the type as it was, and declaredHoliday then follows that
        // type.
        if (leadingInt(trim(p.value), t) && t >= Birthday && t <= Holiday) e.type = t;
        st.declaredHoliday = e.type == Holiday;
    } else if (equalsNoCase(p.name, "SUMMARY")) {
        setField(e.name, unescapeText(p.value));
        st.summarySeen = true;
    } else if (equalsNoCase(p.name, "LOCATION") || equalsNoCase(p.name, "DESCRIPTION")) {
        std::string value = unescapeText(p.value);
        // LOCATION and DESCRIPTION join into one comment in file order, with the dashed separator
        // only between two non-empty texts.
        if (!st.s.comment.empty() && !value.empty()) st.s.comment += "\r\n--------------------\r\n";
        st.s.comment += value;
    }
}

}  // namespace tavrin::ical::detail
