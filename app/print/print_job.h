// A print job: what is printed (a list, details, or day, week, month or year
// calendars over a range), its calendar pages and their headings, and the
// printer description lines of the Print dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/dates.h"

namespace tavrin::print {

// In the order of the Print dialog's option buttons.
enum class PrintKind : int32_t { List, Details, Day, Week, Month, Year };
// Which events the detailed view shows.
enum class DetailSource : int32_t { Selected, Displayed, OnDate };

struct PrintJob {
    PrintKind kind = PrintKind::Month;
    DetailSource details = DetailSource::Selected;
    Date detailDate;
    Date from, to;   // the calendar range
};

inline bool isCalendarKind(PrintKind k) {
    return k == PrintKind::Day || k == PrintKind::Week || k == PrintKind::Month || k == PrintKind::Year;
}

inline constexpr const char* kInvalidRangeMessage = "Invalid calendar date range settings";
// Both dates valid and from not after to.
bool validCalendarRange(const Date& from, const Date& to);

// How the week pages are cut: the week view's first day and weekend.
struct WeekRule {
    int32_t startWeek = 0;       // 0 Sunday .. 6 Saturday
    int32_t startWeekend = 6;
    bool showWeekends = true;
};

// One calendar page: the period it shows (a day, the week's shown days, a
// whole month or year).
struct CalendarPage {
    Date first, last;
};

// The number of pages of the kind over the range (0 for an invalid range or
// a kind that is no calendar): one per day, week, month or year the range
// touches.
int64_t calendarPageCount(PrintKind kind, const Date& from, const Date& to, const WeekRule& week);
// Page `index` (0-based) of the same range; index must be below the count.
CalendarPage calendarPage(PrintKind kind, const Date& from, int64_t index, const WeekRule& week);
// The dates of a week page's columns (weekend columns only when shown).
std::vector<Date> weekPageDates(const CalendarPage& page, const WeekRule& week);

// Page headings: a day "%s %d, %d", a week "%s %d - %d, %d" within one month,
// "%s %d - %s %d, %d" across two months, "%s %d, %d - %s %d, %d" across two
// years, a month "%s %d", a year "%d".
std::string calendarPageHeading(PrintKind kind, const CalendarPage& page);
// A week page's column heading: the short weekday name and " (%d)" with the day.
std::string weekColumnHeading(const Date& date);
// The list's heading: "Event List for %s %d, %d" with today's month, day, year.
std::string listHeading(const Date& today);

// The "Status:" line: the texts of every set bit of the spooler's printer
// status, joined with ", " in the dialog's order; "Ready" when none is set.
std::string printerStatusText(uint32_t status);

}  // namespace tavrin::print
