/*
 * Works out a calendar print job's page count, each page's period and the headings printed on the
 * pages, plus the printer status line. Pages are numbered from the first day, week, month or year
 * the range touches: calendarPageCount gives how many there are and calendarPage turns an index
 * back into a period, so both must be given the same kind, start date and week rule. The local
 * helper format builds every heading text.
 */
#include "app/print/print_job.h"

#include <cstdarg>
#include <cstdio>

#include "app/views/day_week_layout.h"
#include "common/recurrence_text.h"

namespace tavrin::print {

namespace {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 255 characters is cut at the buffer's end; vsnprintf always ends it with a
// terminator.
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// The first day of the week holding d.
Date weekStart(const Date& d, int32_t startWeek) {
    // The days to step back to the week's first day, kept in 0..6 by adding 7 before the modulo.
    // Example: dayOfWeek 3 with startWeek 1 gives (3 - 1 + 7) % 7 = 2, so two days back.
    int32_t back = (dayOfWeek(d) - startWeek % 7 + 7) % 7;
    return addDays(d, -back);
}

// Months counted from year 0 so two dates' difference is their distance in months. Example: year
// 10, month 3 gives 122.
int64_t monthIndex(const Date& d) { return int64_t(d.year) * 12 + (d.month - 1); }

}  // namespace

bool validCalendarRange(const Date& from, const Date& to) {
    return isValidDate(from) && isValidDate(to) && dayNumber(from) <= dayNumber(to);
}

int64_t calendarPageCount(PrintKind kind, const Date& from, const Date& to, const WeekRule& week) {
    // An invalid or reversed range yields no pages, so callers need no separate check before
    // drawing.
    if (!validCalendarRange(from, to)) return 0;
    switch (kind) {
    case PrintKind::Day: return dayNumber(to) - dayNumber(from) + 1;
    case PrintKind::Week:
        // Both ends are moved to their week's first day, so the difference is a whole number of
        // weeks. A range from the last day of one week to the first of the next spans two pages.
        return (dayNumber(weekStart(to, week.startWeek)) - dayNumber(weekStart(from, week.startWeek))) / 7 + 1;
    case PrintKind::Month: return monthIndex(to) - monthIndex(from) + 1;
    case PrintKind::Year: return int64_t(to.year) - from.year + 1;
    default: return 0;
    }
}

CalendarPage calendarPage(PrintKind kind, const Date& from, int64_t index, const WeekRule& week) {
    switch (kind) {
    case PrintKind::Day: {
        Date d = addDays(from, index);
        return {d, d};
    }
    case PrintKind::Week: {
        // Pages step in whole weeks from the week holding `from`, matching the count above.
        Date first = addDays(weekStart(from, week.startWeek), index * 7);
        std::vector<Date> dates =
            views::weekViewDates(first, week.startWeek, week.showWeekends, week.startWeekend);
        // Falls back to seven plain days when the week view yields no dates.
        if (dates.empty()) return {first, addDays(first, 6)};
        return {dates.front(), dates.back()};
    }
    case PrintKind::Month: {
        int64_t m = monthIndex(from) + index;
        // Splits the index back into year and month. Example: 122 gives year 10, month 3. Dates
        // are built as {month, day, year}.
        int32_t year = int32_t(m / 12), month = int32_t(m % 12) + 1;
        return {{month, 1, year}, {month, daysInMonth(month, year), year}};
    }
    case PrintKind::Year: {
        int32_t year = int32_t(from.year + index);
        return {{1, 1, year}, {12, 31, year}};
    }
    default: return {from, from};
    }
}

std::vector<Date> weekPageDates(const CalendarPage& page, const WeekRule& week) {
    return views::weekViewDates(page.first, week.startWeek, week.showWeekends, week.startWeekend);
}

std::string calendarPageHeading(PrintKind kind, const CalendarPage& page) {
    const Date& a = page.first;
    switch (kind) {
    case PrintKind::Day: return format("%s %d, %d", monthName(a.month), a.day, a.year);
    case PrintKind::Week: return views::weekTitle(page.first, page.last);
    case PrintKind::Month: return format("%s %d", monthName(a.month), a.year);
    case PrintKind::Year: return format("%d", a.year);
    default: return "";
    }
}

std::string weekColumnHeading(const Date& date) {
    return format("%s (%d)", views::weekdayShortName(dayOfWeek(date)), date.day);
}

std::string listHeading(const Date& today) {
    return format("Event List for %s %d, %d", monthName(today.month), today.day, today.year);
}

std::string printerStatusText(uint32_t status) {
    // Every set bit adds its text in this table's order, not in bit order.
    static const struct { uint32_t bit; const char* text; } kBits[] = {
        {0x200, "Busy"}, {0x400000, "Door is open"}, {0x2, "Error state"},
        {0x8000, "Initializing"}, {0x100, "Active input/output state"}, {0x20, "Manual feed state"},
        {0x40000, "Out of toner"}, {0x1000, "Not available"}, {0x80, "The printer is offline"},
        {0x200000, "Out of memory"}, {0x800, "Output bin is full"},
        {0x80000, "Cannot print the current page"}, {0x8, "Paper is jammed"}, {0x10, "Out of paper"},
        {0x40, "Paper problem"}, {0x1, "Paused"}, {0x4, "Deleting a print job"},
        {0x1000000, "Power save mode"}, {0x400, "Printing"}, {0x4000, "Processing a print job"},
        {0x800000, "Unknown"}, {0x20000, "Low on toner"}, {0x100000, "Error, requires attention"},
        {0x2000, "Waiting"}, {0x10000, "Warming up"},
    };
    std::string out;
    for (const auto& b : kBits) {
        if (!(status & b.bit)) continue;
        if (!out.empty()) out += ", ";
        out += b.text;
    }
    return out.empty() ? "Ready" : out;
}

}  // namespace tavrin::print
