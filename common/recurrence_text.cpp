/*
 * Turns an event's repetition fields into one short English phrase. describeRecurrence chooses by
 * event type: birthdays and anniversaries get a fixed yearly phrase, holidays get a fixed text for
 * a computed rule code or else the yearly phrase, and scheduled events get a phrase by frequency.
 * Every phrase goes through format, which prints into a buffer of kMaxRecurrenceText + 1 bytes, so
 * longer text is cut short. The weekday and month tables are read only after a bit test or a range
 * check.
 */
#include "recurrence_text.h"

#include <cstdarg>
#include <cstdio>

namespace tavrin {

namespace {

// The attribute lets the compiler check each call's arguments against its printf-style format
// string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buffer[kMaxRecurrenceText + 1];
    va_list args;
    va_start(args, fmt);
    // vsnprintf cuts the output to fit the buffer and always ends it with a NUL, so the returned
    // string holds at most 511 characters.
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// Only 2 and up take the plural, so 1, 0 and negative intervals read as singular: "every 1 day",
// "every 0 day".
const char* plural(int32_t interval) { return interval >= 2 ? "s" : ""; }

// Holidays recur every year whatever their interval field holds, and are
// described so.
std::string yearlyPhrase(const Event& e) {
    // A holiday's interval is forced to 1, so it always reads "every year". For other events an
    // interval of 3 gives "every 3 years on March 5".
    int32_t interval = e.type == Holiday ? 1 : e.yearlyInterval;
    std::string period = interval < 2 ? std::string("year") : format("%d years", interval);
    if (e.yearlyByPosition == 1)
        return format("every %s on the %s %s of %s", period.c_str(),
                      positionText(e.yearlyPosition), dayKindText(e.yearlyDayKind),
                      monthName(e.yearlyPositionMonth));
    return format("every %s on %s %d", period.c_str(), monthName(e.yearlyMonth), e.yearlyDate);
}

// Codes that are not listed return nullptr, and describeRecurrence then falls back to the yearly
// phrase.
const char* computedHolidayPhrase(int32_t code) {
    switch (code) {
    case 2: return "every year, 46 days before Easter";
    case 8: return "every year, the 2nd Sunday of March (effective 2007)";
    case 9: return "every year, the 1st Sunday of November (effective 2007)";
    case 10:
        return "every year, the first Sunday following the first ecclesiastical full moon that "
               "occurs on or after the day of the vernal equinox";
    case 11: return "every year, the Monday after Easter";
    case 12: return "every year, the 1st Tuesday after 1st Monday of November";
    case 15: return "every year, the Friday before Easter";
    case 16: return "every year, the 1st Sunday after 1st Monday of September";
    case 27: return "every year, 7 days before Easter";
    case 30: return "every year, the Wednesday of last full week in April";
    case 35: return "every year, the Monday before May 25th";
    default: return nullptr;
    }
}

}  // namespace

const char* monthName(int32_t month) {
    static const char* const names[] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};
    // Out-of-range months such as 0 or 13 give "", so the phrase just leaves a gap instead of
    // reading past the table.
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::string describeRecurrence(const Event& e) {
    switch (e.type) {
    case Birthday:
    case Anniversary:
        return format("every year on %s %d", monthName(e.month), e.day);
    case Holiday:
        // A computed rule takes priority over the holiday's yearly fields.
        if (const char* phrase = computedHolidayPhrase(e.holidayRule)) return phrase;
        return yearlyPhrase(e);
    case Scheduled:
        break;
    default:
        return "";
    }
    switch (e.frequency) {
    case OneTime:
        return "none";
    case Daily:
        if (e.dailyWeekdaysOnly == 1) return "every weekday";
        return format("every %d day%s", e.dailyInterval, plural(e.dailyInterval));
    case Weekly: {
        static const char* const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
        std::string list;
        // Bit i of weeklyDays selects days[i], with bit 0 for Sunday. For example, a mask of 0x22
        // (bits 1 and 5) with interval 2 gives "every 2 weeks on: Monday/Friday". An empty mask
        // leaves the list blank.
        for (int i = 0; i < 7; ++i) {
            if (!(e.weeklyDays & (1 << i))) continue;
            if (!list.empty()) list += "/";
            list += days[i];
        }
        return format("every %d week%s on: %s", e.weeklyInterval, plural(e.weeklyInterval),
                      list.c_str());
    }
    case Monthly:
        // Only the exact value 1 selects the positional form; any other value falls through to the
        // day-of-month form.
        if (e.monthlyByPosition == 1)
            return format("%s %s of every %d month%s", positionText(e.monthlyPosition),
                          dayKindText(e.monthlyDayKind), e.monthlyPositionInterval,
                          plural(e.monthlyPositionInterval));
        return format("day %d of every %d month%s", e.monthlyDate, e.monthlyDateInterval,
                      plural(e.monthlyDateInterval));
    case Yearly:
        return yearlyPhrase(e);
    default:
        return "";
    }
}

}  // namespace tavrin
