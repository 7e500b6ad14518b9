// The day and week calendars' model: which dates are columns, which events
// each column shows (untimed in the band at the top, timed on the time grid),
// how the band and the grid share the height, how overlapping timed events
// share a column's width, where each box lies, and the hour labels and titles.
//
// Nothing here draws; day_week_view_win.cpp paints from it. The layout is
// computed once per rebuild (events, dates, options, size), never per paint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/views/month_grid.h"
#include "app/views/range_events.h"
#include "common/dates.h"
#include "common/event_table.h"

namespace tavrin::views {

// ---- Dates and events ----------------------------------------------------------------

// The week view's dates: the seven days of the week holding `shown` from
// startWeek on; without weekends the two weekend days (startWeekend and the day
// after) are left out.
std::vector<Date> weekViewDates(const Date& shown, int32_t startWeek, bool showWeekends,
                                int32_t startWeekend);

struct DayColumn {
    Date date;
    std::vector<int32_t> untimed;   // table indices, table order
    std::vector<int32_t> timed;
};
// The columns of the dates (consecutive or with weekend gaps), filled in one
// pass over the table from the first to the last date.
bool BuildDayColumns(const EventTable& table, const std::vector<Date>& dates,
                     const EventFilter& filter, std::vector<DayColumn>& columns);

// ---- The time grid and the untimed band -------------------------------------------------

// rows = 1440 / g; a g other than 5, 10, 15, 30 or 60 counts as 30.
int32_t validGridMinutes(int32_t g);
int32_t gridRows(int32_t gridMinutes);
// The first visible row at start-up and after a change of the grid minutes:
// (workdayStart - 60) / g, not below 0.
int32_t initialFirstRow(int32_t workdayStart, int32_t gridMinutes);

// How the untimed band and the time grid share the height A below the column
// titles, with n untimed lines, pitch p and `rows` grid rows.
struct BandSizes {
    int32_t bandHeight = 0;       // visible height of the band (A - G - 2)
    int32_t gridHeight = 0;       // visible height of the grid (G)
    int32_t bandLines = 1;        // lines the band shows
    int32_t bandRange = 0;        // first lines it scrolls over (0 = no scroll bar)
    int32_t gridRowsShown = 1;    // rows the grid shows
    int32_t gridRange = 0;        // first rows it scrolls over
};
BandSizes sizeDayWeekBands(int32_t available, int32_t untimedCount, int32_t pitch, int32_t rows);

// ---- Overlap layout of one column ----------------------------------------------------

// Minutes after midnight; end lies after start.
struct TimedInterval {
    int32_t start = 0;
    int32_t end = 0;
};
// start = startHour:startMinute, end = endHour:endMinute, at least start + g
// (every box is at least one row high; an end before the start counts as short).
TimedInterval effectiveInterval(const Event& e, int32_t gridMinutes);
// Touching intervals do not overlap.
inline bool intervalsOverlap(const TimedInterval& a, const TimedInterval& b) {
    return a.end > b.start && b.end > a.start;
}

struct OverlapSlot {
    int32_t columnsNeeded = 1;   // the largest group of mutual overlaps the event is in
    int32_t totalColumns = 1;    // the largest columnsNeeded of its component
    int32_t column = 1;          // 1 .. totalColumns
};
// Lays out one column's timed events. The events are taken in start order
// (ties by end, then by their place in the input), whatever order the input
// has, so that overlapping events never share a column. The result is in
// input order.
std::vector<OverlapSlot> layoutOverlaps(const std::vector<TimedInterval>& events);

// ---- Geometry -----------------------------------------------------------------------

struct TimeGridGeometry {
    int32_t gridTop = 0;       // y of the top of the visible grid
    int32_t pitch = 16;        // p
    int32_t gridMinutes = 30;  // g
    int32_t firstRow = 0;
};
// The y of a time (minutes after midnight) on the grid.
int32_t timeToY(const TimeGridGeometry& g, int32_t minutes);
// The box of an event in the column area x0 .. x1.
Rect timedBoxRect(const TimeGridGeometry& g, int32_t x0, int32_t x1, const OverlapSlot& slot,
                  const TimedInterval& interval);
// The grid time under y (minutes after midnight, the start of its row), kept in
// 0 .. 1440 - g.
int32_t yToTime(const TimeGridGeometry& g, int32_t y);
// The corner size of the boxes: min(p / 2, 8).
inline int32_t boxCornerSize(int32_t pitch) { return pitch / 2 < 8 ? pitch / 2 : 8; }

// ---- Labels and titles ------------------------------------------------------------------

// The label of a full hour: `number` with the small `suffix` when the hour is
// tall enough (am/pm on a 12-hour clock, "00" on a 24-hour one), else one line
// in `number` ("%d:00", "12 am", "%d pm", ...) and an empty suffix.
struct HourLabel {
    std::string number;
    std::string suffix;
};
HourLabel hourLabel(int32_t hour, bool uses24Hour, bool tall);
// Whether an hour's rows are tall enough for the two-font label.
inline bool hourLabelIsTall(int32_t gridMinutes, int32_t pitch, int32_t labelFontHeight) {
    return (60 / gridMinutes) * pitch >= labelFontHeight;
}

// The week view's title: "%s %d - %d, %d" within one month, "%s %d - %s %d, %d"
// across two months, "%s %d, %d - %s %d, %d" across two years.
std::string weekTitle(const Date& first, const Date& last);
// The day view's title: "Sunday, December 13, 2026".
std::string dayTitle(const Date& date);
const char* weekdayLongName(int32_t weekday);
const char* weekdayShortName(int32_t weekday);

// ---- The whole view ----------------------------------------------------------------

struct DayWeekMetrics {
    int32_t headerLine = 22;     // header font line height
    int32_t columnTitleLine = 15;// DayOfWeek font line height
    int32_t pitch = 17;          // row pitch: the larger event/comment line + 2
    int32_t labelWidth = 48;     // the widest hour label plus margins
    int32_t dropDownsWidth = 0;  // the two drop-down lists side by side
    int32_t scrollBarWidth = 16;
};

struct DayWeekColumnLayout {
    Date date;
    Rect title;      // its column title (week view)
    Rect band;       // its part of the untimed band
    Rect grid;       // its part of the visible time grid (the event area)
};

// A laid-out day or week view: places and scroll ranges. firstRow and
// firstUntimedRow are kept by the caller and clamped here.
struct DayWeekLayout {
    Rect calendar;
    Rect header;          // title band
    Rect titleText;
    Rect dropDowns;
    Rect weekendsCheck;   // the week view's "Show Weekends" box (empty in the day view)
    Rect labels;          // the hour label column beside the grid
    Rect bandArea;        // the whole untimed band (columns, without labels)
    Rect gridArea;        // the whole visible grid (columns, without labels)
    Rect bandScroll;      // the untimed band's scroll bar (20800)
    Rect gridScroll;      // the grid's scroll bar (20900)
    std::vector<DayWeekColumnLayout> columns;
    BandSizes sizes;
    TimeGridGeometry grid;
    int32_t rows = 48;
    int32_t firstUntimedRow = 0;
    // The column under x, or -1.
    int32_t columnAt(int32_t x) const;
};

DayWeekLayout LayoutDayWeek(const Rect& calendar, bool weekView, const std::vector<Date>& dates,
                            int32_t untimedCount, int32_t gridMinutes, int32_t firstRow,
                            int32_t firstUntimedRow, const DayWeekMetrics& m);

// Hit testing and drawing order of one column's timed events.
struct TimedBox {
    Rect rect;
    int32_t event = -1;       // table index
    Date date;
    int32_t corner = 0;
    TimedInterval interval;
    OverlapSlot slot;
};
// Every timed box of the columns (in column order, each column's events in
// table order).
std::vector<TimedBox> layoutTimedBoxes(const EventTable& table, const std::vector<DayColumn>& columns,
                                       const DayWeekLayout& layout);

// The scroll keys of the grid (and the wheel): the new first row.
int32_t scrollGridRow(int32_t firstRow, int32_t range, int32_t delta);

}  // namespace tavrin::views
