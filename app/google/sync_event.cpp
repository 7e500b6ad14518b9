/*
 * Converts events to and from the line-based text exchanged with the Google sync helper.
 * writeSyncEvent emits one STARTEVENT..ENDEVENT block: escaped text, the first occurrence as start
 * and end, the repeat rule, exceptions and a reminder offset. readSyncEvent reads such a block
 * from a SyncLineReader into a record set up by prepareSyncRecord, returning kSyncReadOk or an
 * error code for syncReadErrorText. mergeGoogleUpdate then copies the record into the table's
 * event. Incoming repeat rules are decoded by wrapping them in a VEVENT for the iCalendar reader.
 */
#include "app/google/sync_event.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/ical/code_page.h"
#include "app/ical/ical_export.h"
#include "app/ical/ical_import.h"
#include "app/ical/ical_text.h"
#include "common/env.h"
#include "common/occurrence.h"

namespace tavrin::google {

namespace {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Output past 255 characters is cut by vsnprintf; each call in this file formats short keys and
// numbers.
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// A number as the helper writes it: optional blanks and sign, then digits;
// anything after the digits is ignored, no digits give 0, and values beyond
// the 32-bit range are held at its ends.
int32_t numberValue(std::string_view v) {
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    int64_t n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        // The magnitude stops at 2147483648 so that a "-2147483648" input still gives INT32_MIN
        // after negation; "99999999999" clamps to INT32_MAX.
        if (n > 2147483648LL) n = 2147483648LL;
    }
    if (negative) n = -n;
    return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

bool allDigits(std::string_view v) {
    return std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYYMMDDTHHMM": a real date and a time of day, else false.
bool parseStamp(std::string_view v, Date& d, int32_t& hour, int32_t& minute) {
    // The length and digit checks come first, so numberValue never sees signs or blanks. Example:
    // "20240315T0930" gives 15 March 2024 at 09:30, while hour "24" is refused.
    if (v.size() != 13 || v[8] != 'T' || !allDigits(v.substr(0, 8)) || !allDigits(v.substr(9)))
        return false;
    auto num = [&](size_t at, size_t n) { return numberValue(v.substr(at, n)); };
    d = Date{num(4, 2), num(6, 2), num(0, 4)};
    hour = num(9, 2);
    minute = num(11, 2);
    return isValidDate(d) && hour < 24 && minute < 60;
}

void writeDateTime(std::string& out, const char* key, const Date& d, int32_t hour, int32_t minute) {
    // Writes the same 13-character shape that parseStamp accepts.
    out += format("%s:%04d%02d%02dT%02d%02d\n", key, d.year, d.month, d.day, hour, minute);
}

// Exceptions are matched by date alone.
bool hasException(const StoredEvent& s, const ExceptionDate& x) {
    return std::any_of(s.exceptions.begin(), s.exceptions.end(), [&](const ExceptionDate& e) {
        return e.month == x.month && e.day == x.day && e.year == x.year;
    });
}

// Only the lines of a repeat rule may arrive in a REPEATRULE value: any other
// property would reach the iCalendar reader as part of the event.
bool onlyRuleLines(const std::string& value) {
    // Lines split on CR or LF, so a CRLF leaves an empty line, which is skipped. A line with
    // neither ":" nor ";" is refused, and names are compared ignoring case.
    size_t pos = 0;
    while (pos < value.size()) {
        size_t end = value.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = value.size();
        std::string_view line(value.data() + pos, end - pos);
        pos = end + 1;
        if (line.empty()) continue;
        size_t nameEnd = line.find_first_of(":;");
        if (nameEnd == std::string_view::npos) return false;
        std::string_view name = line.substr(0, nameEnd);
        if (!ical::equalsNoCase(name, "RRULE") && !ical::equalsNoCase(name, "EXDATE") &&
            !ical::equalsNoCase(name, "RDATE"))
            return false;
    }
    return true;
}

// The repeat rule read through the iCalendar reader: the record's own title,
// start and end in floating local time, then the rule lines.
int32_t readRepeatRule(StoredEvent& record, const std::string& value) {
    Event& e = record.ev;
    // Without a valid start date there is nothing to write as DTSTART.
    if (!isValidDate(e.startDate())) return NoFirstOccurrence;
    if (!onlyRuleLines(value)) return UnknownField;
    std::string text = "BEGIN:VEVENT\r\nSUMMARY:";
    // The title is converted from the ANSI code page to UTF-8 and escaped for the SUMMARY value.
    ical::appendEscapedValue(text, ical::ansiCodePage().toUtf8(fieldText(e.name)), 8);
    Date d = e.startDate();
    if (e.timed) {
        text += format("DTSTART:%04d%02d%02dT%02d%02d00\r\n", d.year, d.month, d.day, e.startHour,
                       e.startMinute);
        text += format("DTEND:%04d%02d%02dT%02d%02d00\r\n", d.year, d.month, d.day, e.endHour,
                       e.endMinute);
    } else {
        // An untimed event is sent as a one-day all-day event, with DTEND the day after DTSTART.
        Date n = nextDay(d);
        text += format("DTSTART;VALUE=DATE:%04d%02d%02d\r\n", d.year, d.month, d.day);
        text += format("DTEND;VALUE=DATE:%04d%02d%02d\r\n", n.year, n.month, n.day);
    }
    text += value;
    // The newline closes the rule's last line whether or not the value ended with one.
    text += "\nEND:VEVENT\n";
    std::vector<StoredEvent> parsed = ical::parseIcs(text.data(), text.size(), ical::ImportOptions{});
    // A reader that produces no event counts as an incomplete rule.
    if (parsed.empty()) return RuleIncomplete;
    const Event& p = parsed.front().ev;
    e.month = p.month;
    e.day = p.day;
    e.year = p.year;
    e.type = p.type;
    e.holidayRule = p.holidayRule;
    // Copies every field from frequency through endYear in one block, which requires those fields
    // to lie contiguously in Event. Name, times and alarm keep the record's values.
    std::memcpy(&e.frequency, &p.frequency,
                offsetof(Event, endYear) + sizeof(int32_t) - offsetof(Event, frequency));
    // The rule's exceptions come first, then earlier ones from EXCEPTION lines not already
    // present, so neither set is lost whichever key arrived first.
    std::vector<ExceptionDate> earlier = std::move(record.exceptions);
    record.exceptions = parsed.front().exceptions;
    for (const ExceptionDate& x : earlier)
        if (!hasException(record, x)) record.exceptions.push_back(x);
    // syncCounts is called after every change to the exceptions or the comment in this file.
    record.syncCounts();
    return kSyncReadOk;
}

}  // namespace

// Field order is month, day, year, hour, minute, second, the same order parseDeleteLogStamp fills.
UtcStamp utcStamp(const DateTime& t) {
    return UtcStamp{static_cast<uint16_t>(t.date.month), static_cast<uint16_t>(t.date.day),
                    static_cast<uint16_t>(t.date.year),  static_cast<uint16_t>(t.hour),
                    static_cast<uint16_t>(t.minute),     static_cast<uint16_t>(t.second)};
}

// A backslash is doubled, and CR, LF or CRLF each become the two characters "\n", so every value
// fits on one helper line. Example: a\b, CRLF, c becomes a\\b\nc.
std::string escapeSyncText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\n";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescapeSyncText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Line ends always come back as CRLF. A backslash followed by any other character is
        // copied unchanged.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// -1 means no reminder, and -2 means the options turn off reminders of that kind. For timed events
// the value is minutes before the start, and an alarm after the start gives -1. Example: start
// 09:00 and alarm 08:45 give 15.
int32_t reminderMinutes(const Event& e, int32_t options) {
    if (!e.alarmAtTime) return -1;
    int32_t alarm = 60 * e.alarmHour + e.alarmMinute;
    if (e.timed) {
        if (options & NoTimedReminders) return -2;
        int32_t start = 60 * e.startHour + e.startMinute;
        return alarm <= start ? start - alarm : -1;
    }
    if (options & NoAllDayReminders) return -2;
    // All-day events count back from the midnight ending the day, or from 17:00 with
    // AllDayRefFivePm. Example: alarm 08:00 gives 960, or 540 with the 5 PM reference. Alarm 20:00
    // with that reference gives -180, wrapped to 1260.
    int32_t m = 1440 - alarm;
    if (options & AllDayRefFivePm) m -= 420;
    if (m < 0) m += 1440;
    return m;
}

bool writeSyncEvent(std::string& out, const StoredEvent& s, int32_t options, const std::string& localTzid) {
    const Event& e = s.ev;
    // Holidays are searched from 1 January 1904 rather than from their own date. DTSTART is the
    // first occurrence found, not the stored start.
    Date from = e.type == Holiday ? Date{1, 1, 1904} : e.startDate();
    if (!isValidDate(from)) return false;
    std::optional<Date> first = nextOccurrence(s, from);
    // With no occurrence, false is returned before anything is appended to `out`.
    if (!first) return false;
    // A Holiday never counts as one-time, so it always sends a repeat rule.
    bool oneTime = e.type == Scheduled && e.frequency == OneTime;

    out += "STARTEVENT\n";
    out += format("ID:%d\n", e.uniqueId);
    out += "DELETED:0\n";
    out += "TITLE:" + escapeSyncText(fieldText(e.name)) + "\n";
    out += "CONTENT:" + escapeSyncText(s.comment.c_str()) + "\n";
    out += format("ONETIME:%d\nTIMED:%d\n", oneTime ? 1 : 0, e.timed);
    if (e.timed) {
        writeDateTime(out, "DTSTART", *first, e.startHour, e.startMinute);
        writeDateTime(out, "DTEND", *first, e.endHour, e.endMinute);
    } else {
        writeDateTime(out, "DTSTART", *first, 0, 0);
        // An all-day event ends at 00:00 on the following day.
        writeDateTime(out, "DTEND", nextDay(*first), 0, 0);
    }
    out += "STARTTIMEZONE:" + localTzid + "\n";
    out += "ENDTIMEZONE:" + localTzid + "\n";
    if (!oneTime) {
        out += "REPEATRULE:" + escapeSyncText(ical::helperRepeatRule(s)) + "\n";
        for (const ExceptionDate& x : s.exceptions) {
            if (e.timed) {
                // Each exception carries the event's times, and its last field is 0 for timed and
                // 1 for all-day.
                out += format("EXCEPTION:%02d/%02d/%04d/%02d/%02d/%02d/%02d/0\n", x.month, x.day,
                              x.year, e.startHour, e.startMinute, e.endHour, e.endMinute);
            } else {
                out += format("EXCEPTION:%02d/%02d/%04d/00/00/00/00/1\n", x.month, x.day, x.year);
            }
        }
    }
    out += format("REMINDER:%d\n", reminderMinutes(e, options));
    out += "ENDEVENT\n";
    return true;
}

// Returns a line without its LF, and without a CR just before that LF; a final line with no LF
// keeps any trailing CR. A line longer than maxLine_ ends reading: pos_ jumps to the end, so later
// calls return End.
SyncLineReader::Result SyncLineReader::next(std::string& line) {
    line.clear();
    if (pos_ >= data_.size()) return Result::End;
    size_t end = data_.find('\n', pos_);
    size_t stop = end == std::string_view::npos ? data_.size() : end;
    size_t length = stop - pos_;
    if (end != std::string_view::npos && length > 0 && data_[stop - 1] == '\r') --length;
    if (length > maxLine_) {
        pos_ = data_.size();
        return Result::TooLong;
    }
    line.assign(data_.data() + pos_, length);
    pos_ = end == std::string_view::npos ? data_.size() : end + 1;
    return Result::Line;
}

std::string syncReadErrorText(int32_t error) {
    return format("Error reading in Google event: %d", error);
}

void prepareSyncRecord(StoredEvent& record, const DateTime& requestUtc) {
    // Both stamps below are set to the request time, so a new record starts as created and
    // modified at that moment.
    newEvent(record, requestUtc.date.month, requestUtc.date.day, requestUtc.date.year, -1);
    record.ev.modified = utcStamp(requestUtc);
    record.ev.created = record.ev.modified;
}

// Reads key:value lines until ENDEVENT or the end of input. Each line is unescaped before it is
// split at its first colon, so values may contain colons. Keys take effect in arrival order, so
// DTSTART must precede DTEND and REMINDER for their checks to use the new start, and ID must
// precede ONLYDELEXCEPT for the table lookup. Any unknown key, bad stamp or bad exception returns
// its code and leaves the record partly filled.
int32_t readSyncEvent(SyncLineReader& in, StoredEvent& record, SyncReadMode mode,
                      const EventTable& table, const DateTime& nowUtc) {
    try {
        Event& e = record.ev;
        bool exceptionsOnly = false;
        std::string raw;
        for (;;) {
            SyncLineReader::Result r = in.next(raw);
            if (r == SyncLineReader::Result::End) break;
            if (r == SyncLineReader::Result::TooLong) return ReadFault;
            std::string line = unescapeSyncText(raw);
            // STARTEVENT resets type and frequency, so a block with no REPEATRULE reads as a
            // one-time event.
            if (line == "STARTEVENT") {
                e.type = Scheduled;
                e.frequency = OneTime;
                continue;
            }
            if (line == "ENDEVENT") break;
            size_t colon = line.find(':');
            if (colon == std::string::npos) return NoColon;
            std::string key = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            // With ONLYDELEXCEPT:1, only ID, EXCEPTION and the informational keys still act; the
            // event's other fields come from the table or stay as the record has them.
            bool ignored = exceptionsOnly && (key == "TITLE" || key == "CONTENT" || key == "TIMED" ||
                                              key == "DTSTART" || key == "DTEND" ||
                                              key == "REPEATRULE" || key == "REMINDER");
            if (ignored) continue;
            if (key == "ID") {
                e.uniqueId = numberValue(value);
            } else if (key == "ONLYDELEXCEPT") {
                exceptionsOnly = numberValue(value) == 1;
                if (!exceptionsOnly) continue;
                // In Add mode the whole record is replaced by the table's event and restamped now.
                // Otherwise the name becomes kExceptionOnlyName, which mergeGoogleUpdate
                // recognises as a request to merge exceptions only.
                if (mode == SyncReadMode::Add) {
                    int32_t at = findEventByUniqueId(table, e.uniqueId);
                    if (at < 0) return NoTableEvent;
                    record = table.events[at];
                    record.ev.modified = utcStamp(nowUtc);
                    record.ev.created = record.ev.modified;
                } else {
                    setField(e.name, kExceptionOnlyName);
                }
            } else if (key == "TITLE") {
                // The title is cut to 255 bytes.
                setField(e.name, value.substr(0, 255));
            } else if (key == "CONTENT") {
                record.comment = value;
                record.syncCounts();
            } else if (key == "TIMED") {
                e.timed = numberValue(value) == 1 ? 1 : 0;
            } else if (key == "DTSTART") {
                Date d;
                int32_t h, m;
                if (!parseStamp(value, d, h, m)) return UnknownField;
                e.month = d.month;
                e.day = d.day;
                e.year = d.year;
                e.startHour = h;
                e.startMinute = m;
            } else if (key == "DTEND") {
                Date d;
                int32_t h, m;
                if (!parseStamp(value, d, h, m)) return UnknownField;
                e.endHour = h;
                e.endMinute = m;
                // When the end comes before the start, a later DTEND date clamps the end to 23:59
                // and the same date makes the end equal to the start. Example: 22:00 on the 5th to
                // 01:00 on the 6th becomes 22:00 to 23:59. DTEND's date is otherwise unused.
                if (isTimeBefore(h, m, e.startHour, e.startMinute)) {
                    if (isBefore(e.startDate(), d)) {
                        e.endHour = 23;
                        e.endMinute = 59;
                    } else {
                        e.endHour = e.startHour;
                        e.endMinute = e.startMinute;
                    }
                }
            } else if (key == "REPEATRULE") {
                int32_t result = readRepeatRule(record, value);
                if (result != kSyncReadOk) return result;
            } else if (key == "EXCEPTION") {
                // Must be exactly eight digits, MMDDYYYY: "03152024" is 15 March 2024. A duplicate
                // date is not added twice.
                if (value.size() != 8 || !allDigits(value)) return UnknownField;
                ExceptionDate x{numberValue(value.substr(0, 2)), numberValue(value.substr(2, 2)),
                                numberValue(value.substr(4, 4))};
                if (!isValidDate(x.month, x.day, x.year)) return InvalidException;
                if (!hasException(record, x)) record.exceptions.push_back(x);
                record.syncCounts();
            } else if (key == "REMINDER") {
                int32_t n = numberValue(value);
                e.alarmAtTime = 0;
                // Reverses reminderMinutes: n minutes before the start (midnight for all-day),
                // wrapped into one day. Example: timed start 09:00 and n 15 give 08:45; all-day
                // with n 960 gives 08:00.
                if (n >= 0) {
                    int64_t start = e.timed ? 60 * e.startHour + e.startMinute : 0;
                    int64_t at = ((start - n) % 1440 + 1440) % 1440;
                    e.alarmAtTime = 1;
                    e.alarmHour = static_cast<int32_t>(at / 60);
                    e.alarmMinute = static_cast<int32_t>(at % 60);
                } else if (n == -2 && !e.timed) {
                    // -2 on an all-day event takes the new-event alarm defaults from settings; any
                    // other negative value leaves the alarm off.
                    e.alarmAtTime = settingInt("newevent", "alarmtime", 0);
                    e.alarmHour = settingInt("newevent", "alarmhour", 8);
                    e.alarmMinute = settingInt("newevent", "alarmmin", 0);
                }
            } else if (key == "DELETED" || key == "ONETIME" || key == "STARTTIMEZONE" ||
                       key == "ENDTIMEZONE") {
                // Informational only.
            } else {
                return UnknownField;
            }
        }
        return kSyncReadOk;
    } catch (const std::bad_alloc&) {
        return NoMemory;
    } catch (...) {
        return ReadFault;
    }
}

// An exceptions-only record (Scheduled, OneTime, named kExceptionOnlyName) only adds its new
// exception dates. Any other record replaces the name, comment, date, type, repeat block, times
// and exception list, while the ID and stamps stay.
void mergeGoogleUpdate(StoredEvent& event, const StoredEvent& record) {
    const Event& r = record.ev;
    Event& e = event.ev;
    if (r.type == Scheduled && r.frequency == OneTime && fieldText(r.name) == kExceptionOnlyName) {
        for (const ExceptionDate& x : record.exceptions)
            if (!hasException(event, x)) event.exceptions.push_back(x);
        event.syncCounts();
        return;
    }
    std::memcpy(e.name, r.name, sizeof e.name);
    event.comment = record.comment;
    e.month = r.month;
    e.day = r.day;
    e.year = r.year;
    e.type = r.type;
    std::memcpy(&e.frequency, &r.frequency,
                offsetof(Event, endYear) + sizeof(int32_t) - offsetof(Event, frequency));
    e.timed = r.timed;
    e.startHour = r.startHour;
    e.startMinute = r.startMinute;
    e.endHour = r.endHour;
    e.endMinute = r.endMinute;
    event.exceptions = record.exceptions;
    e.alarmAtTime = r.alarmAtTime;
    // Alarm hour and minute are copied only when the alarm is on, so the event's earlier alarm
    // time survives an alarm that is off.
    if (r.alarmAtTime == 1) {
        e.alarmHour = r.alarmHour;
        e.alarmMinute = r.alarmMinute;
    }
    event.syncCounts();
}

}  // namespace tavrin::google
