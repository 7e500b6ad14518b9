/*
 * Writes events of an EventTable as iCalendar text and saves that text to a file.
 * exportEventsToFile calls exportEventsToText. That function first scans the indexes to decide
 * whether a VTIMEZONE block is needed, then writes the header, then one VEVENT per event through
 * writeVevent, and finally closes the calendar. writeVevent chooses UTC or zone times for each
 * event, builds the RRULE with ruleText, writes deleted occurrences as EXDATE and, when enabled,
 * alarm blocks. helperRepeatRule gives the sync helper's form of the rule; the remaining functions
 * build default file paths and the message shown after an export.
 */
#include "app/ical/ical_export.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "app/ical/code_page.h"
#include "app/ical/ical_text.h"
#include "app/ical/zone_rules.h"
#include "common/env.h"
#include "common/holidays.h"
#include "common/occurrence.h"

namespace tavrin::ical {

namespace {

const char* const kDayCodes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// The attribute lets GCC and Clang check each call's arguments against its format string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    // Output longer than the 511 characters that fit is cut there, and an encoding error gives an
    // empty string.
    int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    if (n < 0) return "";
    return std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

// The year, month and day as 4, 2 and 2 digits, with no separators.
std::string dateText(const Date& d) { return format("%04d%02d%02d", d.year, d.month, d.day); }

std::string localTimeText(const Date& d, int32_t hour, int32_t minute) {
    return format("%04d%02d%02dT%02d%02d00", d.year, d.month, d.day, hour, minute);
}

std::string utcTimeText(const Date& d, int32_t hour, int32_t minute) {
    // The time is converted to UTC first, so the written day can differ from d when the offset
    // carries it past midnight.
    DateTime u = localToUtc(DateTime{d, hour, minute, 0});
    return format("%04d%02d%02dT%02d%02d00Z", u.date.year, u.date.month, u.date.day, u.hour, u.minute);
}

const char* dayList(int32_t kind) {
    static const char* const kinds[10] = {"SU,MO,TU,WE,TH,FR,SA", "MO,TU,WE,TH,FR", "SU,SA",
                                          "SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    // Kinds 0..2 are every day, weekdays and weekend days; kinds 3..9 are single days from Sunday
    // to Saturday. Any other value falls back to Sunday.
    return kind >= 0 && kind <= 9 ? kinds[kind] : "SU";
}

// Positions count from 0 and iCalendar's from 1, with Last mapped to -1. For example, position 1
// gives 2, the second.
int32_t positionNumber(int32_t position) { return position == Last ? -1 : position + 1; }

// Holidays computed by code that a yearly rule can still express: the
// weekday that falls within a fixed run of seven month days.
struct WeekdayInRun {
    // weekday indexes kDayCodes (0 is Sunday), and firstDay is the first month day of the
    // seven-day run.
    int32_t code, month, weekday, firstDay;
};
const WeekdayInRun kWeekdayRuns[] = {
    {12, 11, 2, 2},    // Election Day: the Tuesday of November 2..8
    {16, 9, 0, 7},     // Grandparents' Day: the Sunday of September 7..13
    {30, 4, 3, 21},    // Secretaries' Day: the Wednesday of April 21..27
    {35, 5, 1, 18},    // Victoria Day: the Monday of May 18..24
};

// The start written: the rule's first date (a birthday's own date), with the
// deleted occurrences left to EXDATE. None when no occurrence is left at all.
Date firstOccurrence(const StoredEvent& e) {
    // Holidays, and events whose start is not a valid date, are searched from a fixed early date
    // in 1904.
    Date from = e.ev.type == Holiday ? Date{1, 1, 1904} : e.ev.startDate();
    if (!isValidDate(from)) from = Date{1, 1, 1904};
    // Date{} has month 0, which callers test in order to skip the event.
    if (!nextOccurrence(e, from)) return Date{};
    auto first = nextRuleOccurrence(e.ev, from);
    return first ? *first : Date{};
}

}  // namespace

std::string computedHolidayRule(int32_t code) {
    for (const auto& r : kWeekdayRuns) {
        if (r.code != code) continue;
        std::string days;
        for (int i = 0; i < 7; ++i) days += format("%s%d", i ? "," : "", r.firstDay + i);
        // For example, code 12 gives "FREQ=YEARLY;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8":
        // the Tuesday among November 2..8.
        return format("FREQ=YEARLY;BYMONTH=%d;BYDAY=%s;BYMONTHDAY=%s", r.month, kDayCodes[r.weekday],
                      days.c_str());
    }
    return "";   // written as a date list
}

namespace {

bool isRecurring(const Event& e) {
    // Every type other than Scheduled counts as recurring; a Scheduled event counts as recurring
    // unless it is one-time.
    return e.type != Scheduled || e.frequency != OneTime;
}

// The rule line (without "RRULE:" handling of computed holidays). The sync
// helper's form leaves INTERVAL out of monthly rules when it is 1 and writes a
// single weekday of a monthly position rule as an ordinal day (2TU, -1FR).
std::string ruleText(const StoredEvent& s, const std::string& until, bool helperForm = false) {
    // until goes right after FREQ in every form that takes it. Birthday, anniversary and
    // computed-holiday rules ignore it.
    const Event& e = s.ev;
    switch (e.type) {
        case Birthday:
        case Anniversary:
            // February 29 falls on February 28 in common years: the last of the two.
            if (e.month == 2 && e.day == 29)
                return "FREQ=YEARLY;INTERVAL=1;BYMONTHDAY=28,29;BYMONTH=2;BYSETPOS=-1";
            return format("FREQ=YEARLY;INTERVAL=1;BYMONTHDAY=%d;BYMONTH=%d", e.day, e.month);
        case Holiday:
            // An empty result here returns at once, and writeVevent then writes the holiday's
            // dates as RDATE. Other holidays break out to the yearly forms below.
            if (isComputedHoliday(e.holidayRule)) return computedHolidayRule(e.holidayRule);
            break;
        default:
            break;
    }
    // Holidays skip the frequency switch and use the yearly forms with an interval of 1.
    if (e.type != Holiday) {
        switch (e.frequency) {
            case Daily:
                // The weekdays-only form ignores dailyInterval.
                if (e.dailyWeekdaysOnly) return "FREQ=DAILY" + until + ";BYDAY=MO,TU,WE,TH,FR";
                if (e.dailyInterval != 1)
                    return "FREQ=DAILY" + until + format(";INTERVAL=%d", e.dailyInterval);
                return "FREQ=DAILY" + until;
            case Weekly: {
                // INTERVAL is always written; WKST=SU only matters when weeks are skipped.
                std::string r = "FREQ=WEEKLY" + until + format(";INTERVAL=%d", e.weeklyInterval);
                if (e.weeklyInterval > 1) r += ";WKST=SU";
                r += ";BYDAY=";
                bool any = false;
                // Bit d of weeklyDays is day d counted from Sunday. For example, 0x22 (bits 1 and
                // 5) gives BYDAY=MO,FR.
                for (int d = 0; d < 7; ++d) {
                    if (!(e.weeklyDays & (1 << d))) continue;
                    if (any) r += ",";
                    r += kDayCodes[d];
                    any = true;
                }
                return r;
            }
            case Monthly:
                if (e.monthlyByPosition && helperForm) {
                    std::string r = "FREQ=MONTHLY" + until;
                    if (e.monthlyPositionInterval != 1)
                        r += format(";INTERVAL=%d", e.monthlyPositionInterval);
                    // A single weekday becomes an ordinal day, so position 1 with Tuesday gives
                    // BYDAY=2TU. Day lists such as weekdays keep BYSETPOS.
                    if (e.monthlyDayKind >= KindSunday && e.monthlyDayKind <= KindSaturday)
                        return r + format(";BYDAY=%d%s", positionNumber(e.monthlyPosition),
                                          dayList(e.monthlyDayKind));
                    return r + format(";BYSETPOS=%d;BYDAY=%s", positionNumber(e.monthlyPosition),
                                      dayList(e.monthlyDayKind));
                }
                if (e.monthlyByPosition) {
                    return "FREQ=MONTHLY" + until +
                           format(";INTERVAL=%d;BYSETPOS=%d;BYDAY=%s", e.monthlyPositionInterval,
                                  positionNumber(e.monthlyPosition), dayList(e.monthlyDayKind));
                }
                // In helper form only days 1..28 take this short form. Days 29..31 fall through to
                // the longer forms below, which always write INTERVAL.
                if (helperForm && e.monthlyDate < 29) {
                    std::string r = "FREQ=MONTHLY" + until;
                    if (e.monthlyDateInterval != 1) r += format(";INTERVAL=%d", e.monthlyDateInterval);
                    return r + format(";BYMONTHDAY=%d", e.monthlyDate);
                }
                if (e.monthlyDate >= 29 && e.monthlyDate <= 31) {
                    // The day is cut to the month's length: the last of 28..day.
                    std::string days;
                    // For example, day 30 gives BYMONTHDAY=28,29,30;BYSETPOS=-1. That picks the
                    // 28th in a common February, the 29th in a leap one and the 30th in longer
                    // months.
                    for (int d = 28; d <= e.monthlyDate; ++d) days += format("%s%d", d > 28 ? "," : "", d);
                    return "FREQ=MONTHLY" + until +
                           format(";INTERVAL=%d;BYMONTHDAY=%s;BYSETPOS=-1", e.monthlyDateInterval,
                                  days.c_str());
                }
                return "FREQ=MONTHLY" + until +
                       format(";INTERVAL=%d;BYMONTHDAY=%d", e.monthlyDateInterval, e.monthlyDate);
            case Yearly:
                break;
            default:
                // Any other frequency gives an empty rule, so no RRULE is written.
                return "";
        }
    }
    int32_t interval = e.type == Holiday ? 1 : e.yearlyInterval;
    if (e.yearlyByPosition) {
        return "FREQ=YEARLY" + until +
               format(";INTERVAL=%d;BYDAY=%s;BYMONTH=%d;BYSETPOS=%d", interval,
                      dayList(e.yearlyDayKind), e.yearlyPositionMonth,
                      positionNumber(e.yearlyPosition));
    }
    return "FREQ=YEARLY" + until +
           format(";INTERVAL=%d;BYMONTHDAY=%d;BYMONTH=%d", interval, e.yearlyDate, e.yearlyMonth);
}

// "+PT9H", "-PT30M", "-PT1H30M", "+PT0M".
std::string triggerText(const Event& e) {
    int32_t startHour = e.timed ? e.startHour : 0;
    int32_t startMinute = e.timed ? e.startMinute : 0;
    char sign = '+';
    int32_t hours, minutes;
    // The subtraction runs in the order that keeps the difference positive, then borrows an hour
    // when the minutes go negative. For example, an alarm at 8:45 before a 10:15 start gives 2 h
    // and -30 min, which becomes 1 h 30 min: "-PT1H30M".
    if (isTimeBefore(e.alarmHour, e.alarmMinute, startHour, startMinute)) {
        sign = '-';
        hours = startHour - e.alarmHour;
        minutes = startMinute - e.alarmMinute;
    } else {
        hours = e.alarmHour - startHour;
        minutes = e.alarmMinute - startMinute;
    }
    if (minutes < 0) {
        minutes += 60;
        hours -= 1;
    }
    if (hours == 0) return format("%cPT%dM", sign, minutes);
    if (minutes == 0) return format("%cPT%dH", sign, hours);
    return format("%cPT%dH%dM", sign, hours, minutes);
}

void writeAlarms(std::string& out, const Event& e) {
    // Writes BEGIN, ACTION and TRIGGER for each alarm; the caller adds its own lines and the
    // closing END:VALARM.
    auto block = [&](const char* action) {
        out += "BEGIN:VALARM\r\nACTION:";
        out += action;
        out += "\r\nTRIGGER:" + triggerText(e) + "\r\n";
    };
    block("DISPLAY");
    out += "DESCRIPTION:";
    // The last argument is the length of the property name already on the line ("DESCRIPTION:" is
    // 12 characters), so that folding counts it. The 7, 28 and 29 below match their own names in
    // the same way.
    writeEscapedValue(out, fieldText(e.name), 12);
    out += format("X-DSOFTWARE-DISPLAYALM-ATBOOT:%d\r\n", e.alarmAtStartup ? 1 : 0);
    out += format("X-DSOFTWARE-DISPLAYALM-DAYSPRIOR:%d\r\n", e.alarmDaysPrior);
    out += "END:VALARM\r\n";
    // Sound, e-mail and program alarms are each written only when their flag is exactly 1.
    if (e.alarmSoundEnabled == 1) {
        block("AUDIO");
        out += "ATTACH:";
        writeEscapedValue(out, fieldText(e.alarmSoundFile), 7);
        out += "END:VALARM\r\n";
    }
    if (e.emailEnabled == 1) {
        block("EMAIL");
        out += "ATTACH:";
        writeEscapedValue(out, fieldText(e.emailAttachFile), 7);
        out += "X-DSOFTWARE-EMAILALM-SENDTO:";
        writeEscapedValue(out, fieldText(e.emailTo), 28);
        out += "X-DSOFTWARE-EMAILALM-INCLUDE:";
        writeEscapedValue(out, fieldText(e.emailIncludeFile), 29);
        out += format("X-DSOFTWARE-EMAILALM-DAYSPRIOR:%d\r\n", e.emailDaysPrior);
        out += format("X-DSOFTWARE-EMAILALM-PROMPT:%d\r\n", e.emailPrompt ? 1 : 0);
        out += "END:VALARM\r\n";
    }
    if (e.taskEnabled == 1) {
        block("PROCEDURE");
        out += "ATTACH:";
        writeEscapedValue(out, fieldText(e.taskProgram), 7);
        out += "END:VALARM\r\n";
    }
}

}  // namespace

ExportOptions exportOptionsFromSettings(const LocalZone& zone) {
    ExportOptions o;
    o.zone = zone;
    // With no settings present, times are written in the zone (icalutc 0) and alarms are exported
    // (icalalmexp 1).
    o.utc = settingInt("google", "icalutc", 0) != 0;
    o.alarms = settingInt("folders", "icalalmexp", 1) != 0;
    return o;
}

void writeEscapedValue(std::string& out, const std::string& text, size_t prefixLength) {
    // The program's text is ANSI, the file's UTF-8; folds fall between characters.
    appendEscapedValue(out, ansiCodePage().toUtf8(text), prefixLength);
}

// Leaves the calendar open; exportEventsToText adds the events and END:VCALENDAR.
void writeCalendarHeader(std::string& out, const ExportOptions& options, bool withZone) {
    out += "BEGIN:VCALENDAR\r\n";
    out += format("PRODID:-//Dorvex Software//%s %d.%d//EN\r\n", "Tavrin", options.versionMajor,
                  options.versionMinor);
    out += "VERSION:2.0\r\nMETHOD:PUBLISH\r\nCALSCALE:GREGORIAN\r\n";
    if (withZone && !options.zone.vtimezone.empty()) {
        // The stored block uses bare line feeds; the file uses CR LF.
        const std::string& z = options.zone.vtimezone;
        size_t i = 0;
        while (i < z.size()) {
            size_t j = z.find('\n', i);
            if (j == std::string::npos) j = z.size();
            std::string_view line(z.data() + i, j - i);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Empty lines are dropped. Each kept line is converted to UTF-8 and folded on its own.
            if (!line.empty()) appendFolded(out, ansiCodePage().toUtf8(line), 0);
            i = j + 1;
        }
    }
}

bool needsLocalZone(const StoredEvent& s, const ExportOptions& options) {
    const Event& e = s.ev;
    // Only timed, recurring events in UTC mode with a known zone can need it.
    if (!options.utc || options.zone.tzid.empty() || !e.timed || !isRecurring(e)) return false;
    Date first = firstOccurrence(s);
    if (first.month == 0) return false;
    // Readers repeat the series at the UTC time of its first start. The zone's
    // offset changes at most twice a year, so four dates a quarter apart meet
    // every offset of a year: in the first year, this year and the last year,
    // that UTC time must still fall on the local date.
    DateTime u0 = localToUtc(DateTime{first, e.startHour, e.startMinute, 0});
    if (u0.date != first) return true;   // the rule's days would be read as UTC days
    // The third year is the end year when the series has an end date, else kLastYear. Years before
    // the first or past kLastYear are skipped.
    int32_t years[3] = {first.year, today().year, e.hasEndDate() ? e.endYear : kLastYear};
    for (int32_t year : years) {
        if (year < first.year || year > kLastYear) continue;
        for (int month = 1; month <= 12; month += 3) {
            Date d{month, 15, year};
            DateTime local = utcToLocal(DateTime{d, u0.hour, u0.minute, 0});
            // For example, in a zone at UTC+1 in winter and UTC+2 in summer, a series first at
            // 23:30 on a January day starts at 22:30 UTC. On July 15 that is 00:30 on the next
            // local day, so the zone is needed.
            if (local.date != d) return true;
        }
    }
    return false;
}

bool writeVevent(std::string& out, const StoredEvent& s, const ExportOptions& options) {
    const Event& e = s.ev;
    Date first = firstOccurrence(s);
    // An event with no occurrence left writes nothing and returns false, which keeps it out of the
    // written count.
    if (first.month == 0) return false;

    // With no zone name UTC is used even when not asked for, since needsLocalZone then returns
    // false. A series that needs its zone is written in zone times even in UTC mode.
    bool utc = (options.utc || options.zone.tzid.empty()) && !needsLocalZone(s, options);
    // A parameter value with ":", ";" or "," must be quoted.
    std::string tzid = ansiCodePage().toUtf8(options.zone.tzid);
    if (tzid.find_first_of(":;,") != std::string::npos) {
        // Quotes inside the name are removed before wrapping, because a quoted parameter value
        // cannot hold one.
        tzid.erase(std::remove(tzid.begin(), tzid.end(), '"'), tzid.end());
        tzid = "\"" + tzid + "\"";
    }
    DateTime now = utcNow();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count() % 1000;

    out += "BEGIN:VEVENT\r\n";
    // The UID is built from the current UTC time fields without padding, the millisecond,
    // "TAVRIN", the event's unique ID, then "@" and up to 127 bytes of the computer name.
    std::string uid = format("UID:%d%d%d%d%d%d%dTAVRIN%d@", now.date.year, now.date.month,
                             now.date.day, now.hour, now.minute, now.second,
                             static_cast<int>(ms), e.uniqueId);
    appendFolded(out, uid + ansiCodePage().toUtf8(options.computerName.substr(0, 127)), 0);
    out += format("DTSTAMP:%04d%02d%02dT%02d%02d%02dZ\r\n", now.date.year, now.date.month,
                  now.date.day, now.hour, now.minute, now.second);

    int32_t endHour = e.endHour, endMinute = e.endMinute;
    // An end before the start is raised to the start.
    if (isTimeBefore(endHour, endMinute, e.startHour, e.startMinute)) {
        endHour = e.startHour;
        endMinute = e.startMinute;
    }
    if (!e.timed) {
        out += "DTSTART;VALUE=DATE:" + dateText(first) + "\r\n";
        // The all-day DTEND is the following day, because a date end is exclusive.
        out += "DTEND;VALUE=DATE:" + dateText(nextDay(first)) + "\r\n";
    } else if (utc) {
        out += "DTSTART:" + utcTimeText(first, e.startHour, e.startMinute) + "\r\n";
        out += "DTEND:" + utcTimeText(first, endHour, endMinute) + "\r\n";
    } else {
        appendFolded(out, "DTSTART;TZID=" + tzid + ":" + localTimeText(first, e.startHour, e.startMinute), 0);
        appendFolded(out, "DTEND;TZID=" + tzid + ":" + localTimeText(first, endHour, endMinute), 0);
    }
    out += "SUMMARY:";
    writeEscapedValue(out, fieldText(e.name), 8);
    if (!s.comment.empty()) {
        out += "DESCRIPTION:";
        // Copying through c_str() keeps the comment only up to its first NUL character.
        writeEscapedValue(out, std::string(s.comment.c_str()), 12);
    }

    // In UTC mode a series repeats at the UTC time of its first start; its
    // end and its deleted instances are written at that same time.
    DateTime u0 = localToUtc(DateTime{first, e.startHour, e.startMinute, 0});
    // utcShift is how many days the UTC start lies from the local one. seriesUtc moves a local
    // date by that many days and gives it u0's time, so with u0 a day after first, every end or
    // exception date also moves one day later.
    int32_t utcShift = daysBetween(first, u0.date);
    auto seriesUtc = [&](const Date& d) {
        Date u = addDays(d, utcShift);
        return format("%04d%02d%02dT%02d%02d00Z", u.year, u.month, u.day, u0.hour, u0.minute);
    };

    // The rule, with UNTIL for events that have an end date. A timed UNTIL
    // is the last start in UTC, an hour later in zone mode so that a reader
    // whose rules for old years differ by the daylight hour keeps it too.
    std::string until;
    // UNTIL is written only for repeating Scheduled events whose end date is valid.
    if (e.type == Scheduled && e.frequency != OneTime && e.hasEndDate() && isValidDate(e.endDate())) {
        if (!e.timed) {
            until = ";UNTIL=" + dateText(e.endDate());
        } else if (utc) {
            until = ";UNTIL=" + seriesUtc(e.endDate());
        } else {
            DateTime u = localToUtc(DateTime{e.endDate(), e.startHour, e.startMinute, 0});
            // Adding through the minute number lets the extra hour roll over into the next day.
            u = fromMinuteNumber(minuteNumber(u) + 60);
            until = format(";UNTIL=%04d%02d%02dT%02d%02d00Z", u.date.year, u.date.month, u.date.day,
                           u.hour, u.minute);
        }
    }
    std::string rule = isRecurring(e) ? ruleText(s, until) : "";
    if (!rule.empty()) {
        appendFolded(out, "RRULE:" + rule, 0);
    } else if (e.type == Holiday && isComputedHoliday(e.holidayRule)) {
        // Easter-based and other irregular holidays: every date through 2200.
        std::string dates;
        // Starts a year after first, whose date is already the DTSTART. Years in which holidayDate
        // gives no valid date are skipped.
        for (int32_t y = first.year + 1; y <= kLastYear; ++y) {
            Date d = holidayDate(e.holidayRule, y);
            if (!isValidDate(d)) continue;
            if (!dates.empty()) dates += ',';
            dates += dateText(d);
        }
        if (!dates.empty()) appendFolded(out, "RDATE;VALUE=DATE:" + dates, 0);
    }

    // Deleted occurrences: dates for all-day events, the occurrence's start
    // for timed ones (so that readers remove exactly that instance).
    std::string exdates;
    for (const auto& x : s.exceptions) {
        Date d{x.month, x.day, x.year};
        if (!isValidDate(d)) continue;
        if (!exdates.empty()) exdates += ',';
        if (!e.timed) exdates += dateText(d);
        else if (utc) exdates += seriesUtc(d);
        else exdates += localTimeText(d, e.startHour, e.startMinute);
    }
    if (!exdates.empty()) {
        // The EXDATE form matches the DTSTART form: dates for all-day events, Z times in UTC mode,
        // or local times with the TZID.
        std::string head = !e.timed ? "EXDATE;VALUE=DATE:" : utc ? "EXDATE:" : "EXDATE;TZID=" + tzid + ":";
        appendFolded(out, head + exdates, 0);
    }
    // The event type is written as its number.
    out += format("X-DSOFTWARE-EVENTTYPE:%d\r\n", e.type);
    // Alarms need both the export option and the event's own alarm flag set to 1.
    if (options.alarms && e.alarmAtTime == 1) writeAlarms(out, e);
    out += "END:VEVENT\r\n";
    return true;
}

std::string exportEventsToText(const EventTable& table, const std::vector<int32_t>& indexes,
                               const ExportOptions& options, int32_t& written) {
    written = 0;
    size_t count = 0;
    // Zone mode always writes the VTIMEZONE block. UTC mode adds it as soon as one event needs its
    // zone.
    bool withZone = !options.utc && !options.zone.tzid.empty();
    for (int32_t i : indexes) {
        // Scanning stops at the first index outside the table. Only the indexes before it are
        // written, and the second loop uses the same count.
        if (i < 0 || i >= table.count()) break;
        ++count;
        if (!withZone && needsLocalZone(table.events[static_cast<size_t>(i)], options)) withZone = true;
    }
    std::string out;
    // A rough size guess to cut down reallocations; the text can still grow past it.
    out.reserve(600 + count * 400);
    writeCalendarHeader(out, options, withZone);
    for (size_t k = 0; k < count; ++k) {
        // written counts only the VEVENTs actually written; events with no occurrence left are
        // skipped.
        if (writeVevent(out, table.events[static_cast<size_t>(indexes[k])], options)) ++written;
    }
    out += "END:VCALENDAR\r\n";
    return out;
}

int32_t exportEventsToFile(const EventTable& table, const std::vector<int32_t>& indexes,
                           const std::string& path, const ExportOptions& options) {
    int32_t written = 0;
    std::string text;
    try {
        // Running out of memory while building the text shows a message and gives -1, and no file
        // is written.
        text = exportEventsToText(table, indexes, options, written);
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.");
        return -1;
    }
    // A failed write warns with the path and gives -1; otherwise the result is the number of
    // events written.
    if (!env().fs->writeAtomic(path, reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        showMessage("Failed to open file for writing:\n\n" + path, PromptButtons::Ok, PromptIcon::Warning);
        return -1;
    }
    return written;
}

int32_t exportAndReport(const EventTable& table, const std::vector<int32_t>& indexes,
                        const std::string& path, const ExportOptions& options, bool selection) {
    int32_t written = exportEventsToFile(table, indexes, path, options);
    // The message appears only on success, since each failure has already shown its own.
    if (written >= 0) showMessage(exportedMessage(written, path, selection), PromptButtons::Ok, PromptIcon::Information);
    return written;
}

std::string helperRepeatRule(const StoredEvent& s) {
    const Event& e = s.ev;
    if (!isRecurring(e)) return "";
    std::string until;
    if (e.type == Scheduled && e.hasEndDate() && isValidDate(e.endDate())) {
        // In helper form a timed UNTIL is the end date at the start time with no Z, a local time;
        // all-day ends give a date alone.
        until = ";UNTIL=" + dateText(e.endDate());
        if (e.timed) until += format("T%02d%02d00", e.startHour, e.startMinute);
    }
    std::string rule = ruleText(s, until, true);
    return rule.empty() ? "" : "RRULE:" + rule;
}

std::vector<int32_t> allEventIndexes(const EventTable& table) {
    // Every index from 0 to count - 1, in table order.
    std::vector<int32_t> all(static_cast<size_t>(table.count()));
    for (int32_t i = 0; i < table.count(); ++i) all[static_cast<size_t>(i)] = i;
    return all;
}

std::string defaultExportPath(std::string folder, const EventTable& table,
                              const std::vector<int32_t>& indexes) {
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (folder.empty()) folder = "C:";
    std::string name = "Multiple_Events";
    if (indexes.size() == 1 && indexes[0] >= 0 && indexes[0] < table.count()) {
        name = fieldText(table.events[static_cast<size_t>(indexes[0])].ev.name);
        for (auto& ch : name) {
            // Characters unfit for a file name, '.' included, are replaced with spaces.
            if (ch == '\\' || ch == '/' || ch == '\n' || ch == '\t' || ch == '\r' || ch == '*' ||
                ch == '?' || ch == ':' || ch == '.')
                ch = ' ';
        }
    }
    while (folder.size() + name.size() >= 255 && name.size() >= 11) name.resize(name.size() - 5);
    // For example, with a 250-character folder, "Multiple_Events" (15 characters) is cut to
    // "Multiple_E" (10); being under 11, it is not cut again. The folder is then cut back at its
    // last backslash until the total is under 255, or replaced with "c:".
    while (folder.size() + name.size() >= 255) {
        size_t cut = folder.rfind('\\');
        if (cut == std::string::npos || cut == 0) {
            folder = "c:";
            break;
        }
        folder.resize(cut);
    }
    return folder + "\\" + name + ".ics";
}

std::string entireCalendarExportPath(std::string folder) {
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const std::string name = "Tavrin Calendar.ics";
    // "Tavrin Calendar.ics" is 19 characters, so a folder of 235 characters or more falls back to
    // "C:", and so does an empty one.
    if (folder.empty() || folder.size() + 1 + name.size() >= 255) folder = "C:";
    return folder + "\\" + name;
}

std::string exportedMessage(int32_t count, const std::string& path, bool selection) {
    // A whole-calendar export of one event names no path. Every other message gives the count, the
    // plural where needed and the path, e.g. "Exported 3 Events to:" followed by the path.
    if (!selection && count == 1) return "Exported 1 Event";
    return format("Exported %d Event%s to:\n\n", count, count == 1 ? "" : "s") + path;
}

}  // namespace tavrin::ical
