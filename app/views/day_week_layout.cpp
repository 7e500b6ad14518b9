/*
 * Builds the day and week views' model without drawing anything. It picks the column dates and
 * sorts each date's events into untimed and timed lists. It splits the height below the column
 * titles between the untimed band and the time grid, and gives overlapping timed events
 * side-by-side columns. It also converts between grid minutes and pixels and formats the hour
 * labels and titles. The view calls BuildDayColumns, then LayoutDayWeek, whose clamped scroll
 * positions and rectangles layoutTimedBoxes uses to place each box.
 */
#include "app/views/day_week_layout.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <numeric>
#include <queue>

#include "app/views/display_options.h"
#include "common/env.h"
#include "common/event.h"
#include "common/occurrence.h"
#include "common/recurrence_text.h"

namespace tavrin::views {

// ---- Dates and events ----------------------------------------------------------------

std::vector<Date> weekViewDates(const Date& shown, int32_t startWeek, bool showWeekends,
                                int32_t startWeekend) {
    // weekStartDate gives the week's first day for startWeek. The loop always walks seven
    // consecutive days, and any day isWeekendDay reports is dropped when weekends are hidden.
    Date first = weekStartDate(shown, startWeek);
    std::vector<Date> dates;
    for (int32_t i = 0; i < 7; ++i) {
        Date d = addDays(first, i);
        if (!showWeekends && isWeekendDay(dayOfWeek(d), startWeekend)) continue;
        dates.push_back(d);
    }
    return dates;
}

bool BuildDayColumns(const EventTable& table, const std::vector<Date>& dates,
                     const EventFilter& filter, std::vector<DayColumn>& columns) {
    columns.clear();
    if (dates.empty()) return true;
    // span counts calendar days from the first to the last date inclusive, so skipped weekend days
    // inside the range still get a list. For example, Mon, Tue, Fri gives span 5, and the columns
    // read lists 0, 1 and 4.
    const int64_t first = dayNumber(dates.front());
    const int32_t span = int32_t(dayNumber(dates.back()) - first + 1);
    std::vector<std::vector<int32_t>> days;
    // The result of FillRangeEvents is returned only at the end, so the columns are still filled
    // from whatever days holds when it reports failure.
    bool ok = FillRangeEvents(table, dates.front(), span, filter, days);
    columns.resize(dates.size());
    for (size_t c = 0; c < dates.size(); ++c) {
        DayColumn& col = columns[c];
        col.date = dates[c];
        int64_t k = dayNumber(dates[c]) - first;
        // Skips a date that lies before the first date or after the last one, which can only
        // happen when dates are not in ascending order.
        if (k < 0 || k >= span) continue;
        // Each table index keeps the order of its day's list and goes to exactly one list, chosen
        // by ev.timed.
        for (int32_t i : days[size_t(k)])
            (table.events[size_t(i)].ev.timed ? col.timed : col.untimed).push_back(i);
    }
    return ok;
}

// ---- The time grid and the untimed band -------------------------------------------------

int32_t validGridMinutes(int32_t g) {
    // Any other value counts as 30, so for example 20 gives 48 rows, the same as 30.
    return g == 5 || g == 10 || g == 15 || g == 30 || g == 60 ? g : 30;
}

// For example, 15 gives 96 rows, and an invalid value gives 48.
int32_t gridRows(int32_t gridMinutes) { return 1440 / validGridMinutes(gridMinutes); }

// workdayStart is in minutes, and the view opens one hour earlier. For example, 540 with g = 30
// gives (540 - 60) / 30 = 16, the 8:00 row. A start before 1:00 gives a negative value, which
// becomes 0.
int32_t initialFirstRow(int32_t workdayStart, int32_t gridMinutes) {
    return std::max(0, (workdayStart - 60) / validGridMinutes(gridMinutes));
}

// The band starts at n lines (at least one) and the grid at all its rows, with 2 pixels left
// between them. The band shrinks a line at a time first, but never below one line or a quarter of
// A. Then the grid shrinks. For example, A = 400, p = 17, n = 3, rows = 48: U = 51 is already
// under the quarter (100), so G goes from 816 to 340. That gives a 58-pixel band of 3 lines, 20
// rows shown and gridRange 28.
BandSizes sizeDayWeekBands(int32_t available, int32_t untimedCount, int32_t pitch, int32_t rows) {
    BandSizes s;
    const int32_t A = available;
    const int32_t p = std::max(pitch, 1);
    const int32_t n = std::max(untimedCount, 0);
    int32_t U = std::max(n, 1) * p;
    int32_t G = rows * p;
    const int32_t quarter = int32_t(0.25 * A);
    while (U + G + 2 > A && U > p && U > quarter) U -= p;
    while (U + G + 2 > A && G > p) G -= p;
    s.gridHeight = G;
    // The band takes all the height the grid leaves, so it can be taller than the n lines it
    // holds.
    s.bandHeight = std::max(0, A - G - 2);
    s.bandLines = std::max(1, s.bandHeight / p);
    // bandRange and gridRange are the largest first line or row, so the last line or row can reach
    // the bottom of the visible area.
    s.bandRange = std::max(0, n - s.bandLines);
    s.gridRowsShown = std::max(1, G / p);
    s.gridRange = std::max(0, rows - s.gridRowsShown);
    return s;
}

// ---- Overlap layout ------------------------------------------------------------------

TimedInterval effectiveInterval(const Event& e, int32_t gridMinutes) {
    // Clamps each field separately: the start is at most 23:59 and the end at most 24:59. An end
    // hour of 24 lets an event end at midnight (1440).
    const int32_t g = validGridMinutes(gridMinutes);
    TimedInterval t;
    t.start = std::clamp(e.startHour, 0, 23) * 60 + std::clamp(e.startMinute, 0, 59);
    t.end = std::clamp(e.endHour, 0, 24) * 60 + std::clamp(e.endMinute, 0, 59);
    // An end less than one grid step after the start, including an end before it, is stretched to
    // start + g. For example, 10:00 to 10:05 with g = 30 becomes 600 to 630.
    if (t.end - t.start < g) t.end = t.start + g;
    return t;
}

std::vector<OverlapSlot> layoutOverlaps(const std::vector<TimedInterval>& events) {
    const size_t n = events.size();
    std::vector<OverlapSlot> out(n);
    if (n == 0) return out;
    // Work in start order (ties: the shorter first, then input order), so the
    // result does not depend on the order the events come in.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (events[a].start != events[b].start) return events[a].start < events[b].start;
        return events[a].end < events[b].end;
    });
    std::vector<TimedInterval> iv(n);
    for (size_t k = 0; k < n; ++k) iv[k] = events[order[k]];

    // How many events cover the k-th start instant. The events that all overlap
    // each other share an instant, and the latest start among them is one, so
    // the largest group an event is in is the largest cover at a start inside
    // its interval.
    std::vector<int32_t> cover(n, 0);
    {
        // A min-heap of the ends of the events started so far. Popping every end that is at or
        // before this start means touching events do not count as overlapping.
        std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> ends;
        for (size_t k = 0; k < n; ++k) {
            while (!ends.empty() && ends.top() <= iv[k].start) ends.pop();
            ends.push(iv[k].end);
            // This counts the events running at this start, this one included, but only those
            // earlier in start order.
            cover[k] = int32_t(ends.size());
            // Later events with the same start cover this instant too.
        }
        // A backward pass copies the last tied count onto the earlier ties, because every event
        // with the same start runs at that instant. Three events at 9:00 go from 1, 2, 3 to 3, 3,
        // 3.
        for (size_t k = n - 1; k > 0; --k)
            if (iv[k - 1].start == iv[k].start) cover[k - 1] = cover[k];
    }
    // Range maxima of the covers (sparse table): the starts inside [start, end)
    // of event k are the run k .. last(k) in start order.
    std::vector<std::vector<int32_t>> table(1, cover);
    // Level j holds the maximum of each window of 2^j covers, built from two halves of level j -
    // 1. The levels stop when a window would be longer than n.
    for (size_t w = 1; 2 * w <= n; w *= 2) {
        const std::vector<int32_t>& prev = table.back();
        std::vector<int32_t> next(n - 2 * w + 1);
        for (size_t i = 0; i < next.size(); ++i) next[i] = std::max(prev[i], prev[i + w]);
        table.push_back(std::move(next));
    }
    auto rangeMax = [&](size_t lo, size_t hi) {   // inclusive
        size_t level = 0;
        while ((size_t(2) << level) <= hi - lo + 1) ++level;
        return std::max(table[level][lo], table[level][hi + 1 - (size_t(1) << level)]);
    };
    std::vector<int32_t> needed(n, 1), total(n, 1), column(n, 0);
    // last is the index before the first event starting at or after this one's end. Its own start
    // lies before its end, so the search passes over k itself.
    for (size_t k = 0; k < n; ++k) {
        // The first event starting at or after this one's end.
        size_t last = size_t(std::lower_bound(iv.begin() + long(k), iv.end(), iv[k].end,
                                              [](const TimedInterval& t, int32_t e) {
                                                  return t.start < e;
                                              }) - iv.begin()) - 1;
        // Events with the same start before k share its start instant.
        size_t first = k;
        while (first > 0 && iv[first - 1].start == iv[k].start) --first;
        // Worked case: A 9:00–10:00, B 9:30–10:30 and C 10:00–11:00 have covers 1, 2, 2, because
        // A's end pops at 10:00. A reads covers 0..1, B reads 1..2 and C reads 2, so all three
        // need 2.
        needed[k] = rangeMax(first, std::max(last, k));
    }

    // Components: runs whose events each start before the latest end so far.
    for (size_t lo = 0; lo < n;) {
        size_t hi = lo + 1;
        int32_t reach = iv[lo].end;
        while (hi < n && iv[hi].start < reach) reach = std::max(reach, iv[hi++].end);
        int32_t most = *std::max_element(needed.begin() + long(lo), needed.begin() + long(hi));
        // Every event of a component gets the same total, so the boxes of one cluster share one
        // column width.
        for (size_t k = lo; k < hi; ++k) total[k] = most;
        lo = hi;
    }

    // Columns: in start order each event takes the lowest column no running
    // event holds. An event given column c starts while c - 1 others run, so
    // no component needs more than its largest cover.
    {
        using Running = std::pair<int32_t, int32_t>;   // end, column
        // running is a min-heap by end, and freeColumns hands out the lowest released column
        // first.
        std::priority_queue<Running, std::vector<Running>, std::greater<Running>> running;
        std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> freeColumns;
        int32_t used = 0;
        for (size_t k = 0; k < n; ++k) {
            // Releases the columns of events that end at or before this start. In the example, C
            // reuses A's column 1 and B keeps column 2.
            while (!running.empty() && running.top().first <= iv[k].start) {
                freeColumns.push(running.top().second);
                running.pop();
            }
            if (running.empty()) {   // a new component starts over at column 1
                freeColumns = {};
                used = 0;
            }
            int32_t c;
            if (!freeColumns.empty()) {
                c = freeColumns.top();
                freeColumns.pop();
            } else {
                // A new column is opened only when every column opened so far in this component is
                // held by a running event.
                c = ++used;
            }
            column[k] = c;
            running.push({iv[k].end, c});
        }
    }

    for (size_t k = 0; k < n; ++k) {
        // order maps the sorted position back to the input position, so the result lines up with
        // the caller's intervals.
        OverlapSlot& s = out[order[k]];
        s.columnsNeeded = needed[k];
        s.totalColumns = total[k];
        // The clamp holds the column to 1..totalColumns, the range OverlapSlot documents.
        s.column = std::clamp(column[k], 1, total[k]);
    }
    return out;
}

// ---- Geometry -----------------------------------------------------------------------

int32_t timeToY(const TimeGridGeometry& g, int32_t minutes) {
    const int32_t gm = validGridMinutes(g.gridMinutes);
    // Whole rows give multiples of the pitch, and the rest of a row adds a proportional, truncated
    // part. Then the scrolled-off rows are subtracted. For example, g = 30, p = 17, firstRow = 16
    // and 9:15 (555) give 18·17 + 15·17/30 − 16·17 = 306 + 8 − 272 = 42 below gridTop.
    return g.gridTop + (minutes / gm) * g.pitch + (minutes % gm) * g.pitch / gm - g.firstRow * g.pitch;
}

Rect timedBoxRect(const TimeGridGeometry& g, int32_t x0, int32_t x1, const OverlapSlot& slot,
                  const TimedInterval& interval) {
    Rect r;
    const int32_t total = std::max(slot.totalColumns, 1);
    const int32_t column = std::clamp(slot.column, 1, total);
    // Every column gets the truncated width, and the last one takes the remainder. For example,
    // 101 pixels in 3 columns gives 33, 33 and 35.
    const int32_t w = (x1 - x0) / total;
    r.left = x0 + w * (column - 1);
    r.right = column == total ? x1 : r.left + w;
    r.top = timeToY(g, interval.start);
    // The bottom is inclusive, and a box is always at least one pitch tall, even when its interval
    // maps to less.
    r.bottom = std::max(timeToY(g, interval.end), r.top + g.pitch) - 1;
    return r;
}

int32_t yToTime(const TimeGridGeometry& g, int32_t y) {
    const int32_t gm = validGridMinutes(g.gridMinutes);
    const int32_t p = std::max(g.pitch, 1);
    int32_t dy = y - g.gridTop;
    // This is floor division, so a y above gridTop falls into an earlier row instead of rounding
    // toward the first visible row. With p = 17, dy = -1 gives row firstRow - 1.
    int32_t row = (dy >= 0 ? dy / p : -((-dy + p - 1) / p)) + g.firstRow;
    row = std::clamp(row, 0, 1440 / gm - 1);
    return row * gm;
}

// ---- Labels and titles ------------------------------------------------------------------

HourLabel hourLabel(int32_t hour, bool uses24Hour, bool tall) {
    HourLabel l;
    // Wraps any int into 0..23, negatives included, so -1 becomes 23.
    hour = ((hour % 24) + 24) % 24;
    // 0 and 12 both show as 12. In the tall form, 13 gives "1" with "pm" on a 12-hour clock and
    // "13" with "00" on a 24-hour one. In the short form it gives "1 pm" or "13:00".
    const int32_t twelve = hour % 12 == 0 ? 12 : hour % 12;
    const char* half = hour < 12 ? "am" : "pm";
    if (tall) {
        l.number = std::to_string(uses24Hour ? hour : twelve);
        l.suffix = uses24Hour ? "00" : half;
    } else if (uses24Hour) {
        l.number = std::to_string(hour) + ":00";
    } else {
        l.number = std::to_string(twelve) + " " + half;
    }
    return l;
}

namespace {
const char* const kWeekdayLong[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
const char* const kWeekdayShort[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
}  // namespace

// The index wraps any int into 0..6, so -1 gives "Saturday".
const char* weekdayLongName(int32_t weekday) { return kWeekdayLong[((weekday % 7) + 7) % 7]; }
const char* weekdayShortName(int32_t weekday) { return kWeekdayShort[((weekday % 7) + 7) % 7]; }

// Chooses the shortest form that stays clear: the year is repeated only across years, and the
// month only across months. snprintf cuts anything over 127 characters.
std::string weekTitle(const Date& first, const Date& last) {
    char buf[128];
    if (first.year != last.year)
        std::snprintf(buf, sizeof buf, "%s %d, %d - %s %d, %d", monthName(first.month), first.day,
                      first.year, monthName(last.month), last.day, last.year);
    else if (first.month != last.month)
        std::snprintf(buf, sizeof buf, "%s %d - %s %d, %d", monthName(first.month), first.day,
                      monthName(last.month), last.day, last.year);
    else
        std::snprintf(buf, sizeof buf, "%s %d - %d, %d", monthName(first.month), first.day, last.day,
                      last.year);
    return buf;
}

std::string dayTitle(const Date& date) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s, %s %d, %d", weekdayLongName(dayOfWeek(date)),
                  monthName(date.month), date.day, date.year);
    return buf;
}

// ---- The whole view ----------------------------------------------------------------

int32_t DayWeekLayout::columnAt(int32_t x) const {
    // Returns the first column whose grid spans x, with the left edge inside and the right edge
    // outside.
    for (size_t i = 0; i < columns.size(); ++i)
        if (x >= columns[i].grid.left && x < columns[i].grid.right) return int32_t(i);
    return -1;
}

// The header sits at the top, the column titles below it, and the untimed band below those. The
// grid is pinned to the calendar's bottom. The label column runs down the left side and the scroll
// bars down the right.
DayWeekLayout LayoutDayWeek(const Rect& calendar, bool weekView, const std::vector<Date>& dates,
                            int32_t untimedCount, int32_t gridMinutes, int32_t firstRow,
                            int32_t firstUntimedRow, const DayWeekMetrics& m) {
    DayWeekLayout l;
    l.calendar = calendar;
    const int32_t g = validGridMinutes(gridMinutes);
    l.rows = 1440 / g;
    // The header is at least 26 pixels tall, whatever the font.
    const int32_t headerHeight = std::max(m.headerLine + 8, 26);
    l.header = {calendar.left, calendar.top, calendar.right, calendar.top + headerHeight};
    // The drop-downs end 4 pixels in from the right edge, and their left edge never passes the
    // calendar's left.
    l.dropDowns = {std::max(calendar.left, calendar.right - m.dropDownsWidth - 4), calendar.top + 2,
                   calendar.right - 4, l.header.bottom - 2};
    if (weekView) {
        // The weekend check box sits 8 pixels left of the drop-downs and stays empty in the day
        // view. The title then ends at whichever control is leftmost.
        const int32_t checkWidth = 110;
        l.weekendsCheck = {std::max(calendar.left, l.dropDowns.left - checkWidth - 8),
                           calendar.top + 3, l.dropDowns.left - 8, l.header.bottom - 3};
    }
    const int32_t titleRight = weekView ? l.weekendsCheck.left : l.dropDowns.left;
    l.titleText = {calendar.left, calendar.top, std::max(calendar.left, titleRight), l.header.bottom};

    const int32_t titlesTop = l.header.bottom;
    const int32_t titlesBottom = titlesTop + m.columnTitleLine + 4;
    const int32_t scrollLeft = std::max(calendar.left, calendar.right - m.scrollBarWidth);
    // x0 is clamped to the scroll bar, so a very narrow calendar gives an event area of zero width
    // instead of a negative one.
    const int32_t x0 = std::min(calendar.left + m.labelWidth, scrollLeft);
    const int32_t x1 = scrollLeft;

    const int32_t A = std::max(0, calendar.bottom - titlesBottom);
    l.sizes = sizeDayWeekBands(A, untimedCount, m.pitch, l.rows);
    // sizeDayWeekBands leaves 2 pixels between bandHeight and gridHeight, so the separator line
    // drawn at gridTop - 1 falls between the band and the grid.
    const int32_t gridTop = calendar.bottom - l.sizes.gridHeight;
    l.bandArea = {x0, titlesBottom, x1, titlesBottom + l.sizes.bandHeight};
    l.gridArea = {x0, gridTop, x1, calendar.bottom};
    l.labels = {calendar.left, gridTop, x0, calendar.bottom};
    l.bandScroll = {scrollLeft, l.bandArea.top, calendar.right, l.bandArea.bottom};
    l.gridScroll = {scrollLeft, gridTop, calendar.right, calendar.bottom};

    l.grid.gridTop = gridTop;
    l.grid.pitch = m.pitch;
    l.grid.gridMinutes = g;
    // The clamped positions are returned in the layout, and relayout writes them back, so a shrink
    // in the scroll range pulls the caller's stored value back in range.
    l.grid.firstRow = std::clamp(firstRow, 0, l.sizes.gridRange);
    l.firstUntimedRow = std::clamp(firstUntimedRow, 0, l.sizes.bandRange);

    const int32_t count = int32_t(dates.size());
    // Columns share the width equally, and the last one takes the remainder. With no dates there
    // are no columns.
    const int32_t w = count ? (x1 - x0) / count : 0;
    for (int32_t c = 0; c < count; ++c) {
        DayWeekColumnLayout col;
        col.date = dates[size_t(c)];
        const int32_t left = x0 + c * w;
        const int32_t right = c == count - 1 ? x1 : left + w;
        col.title = {left, titlesTop, right, titlesBottom};
        col.band = {left, l.bandArea.top, right, l.bandArea.bottom};
        col.grid = {left, gridTop, right, calendar.bottom};
        l.columns.push_back(col);
    }
    return l;
}

// The intervals are built in each column's timed order, so iv, slots and col.timed stay
// index-aligned. Columns beyond the shorter of the two lists are skipped.
std::vector<TimedBox> layoutTimedBoxes(const EventTable& table, const std::vector<DayColumn>& columns,
                                       const DayWeekLayout& layout) {
    std::vector<TimedBox> boxes;
    std::vector<TimedInterval> iv;
    for (size_t c = 0; c < columns.size() && c < layout.columns.size(); ++c) {
        const DayColumn& col = columns[c];
        iv.clear();
        for (int32_t i : col.timed)
            iv.push_back(effectiveInterval(table.events[size_t(i)].ev, layout.grid.gridMinutes));
        std::vector<OverlapSlot> slots = layoutOverlaps(iv);
        const Rect& area = layout.columns[c].grid;
        for (size_t k = 0; k < col.timed.size(); ++k) {
            TimedBox b;
            b.event = col.timed[k];
            b.date = col.date;
            b.interval = iv[k];
            b.slot = slots[k];
            b.rect = timedBoxRect(layout.grid, area.left, area.right, slots[k], iv[k]);
            b.corner = boxCornerSize(layout.grid.pitch);
            boxes.push_back(b);
        }
    }
    return boxes;
}

// The sum is taken in 64 bits so a large delta cannot overflow, and a negative range counts as 0.
// For example, row 3 with delta -20 gives 0.
int32_t scrollGridRow(int32_t firstRow, int32_t range, int32_t delta) {
    int64_t r = int64_t(firstRow) + delta;
    return int32_t(std::clamp<int64_t>(r, 0, std::max(range, 0)));
}

}  // namespace tavrin::views
