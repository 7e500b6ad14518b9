// The month calendar's model: which dates the grid shows, which events fall
// into each cell, how the cells, bands and buttons are laid out, how event
// blocks are stacked in a cell, and the hover tooltip's text and place.
//
// Nothing here draws; month_view_win.cpp paints from it, and printing, the
// wallpaper and the year view use the same pieces.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/views/display_options.h"
#include "app/views/range_events.h"
#include "app/views/view_state.h"
#include "common/dates.h"
#include "common/event_table.h"
#include "common/occurrence.h"

namespace tavrin::views {

constexpr int32_t kMonthRows = 6;
constexpr int32_t kMonthColumns = 7;

struct MonthCell {
    Date date;
    bool inShownMonth = false;
    std::vector<int32_t> events;   // indices into the EventTable, in table order
};

// One month as weeks (rows) by weekdays (columns). Only the first rowCount rows
// are in use; cells of the other rows keep their dates but never any events.
struct MonthGrid {
    int32_t month = 1;
    int32_t year = 2000;
    int32_t startWeek = 0;   // weekday of column 0, 0 Sunday .. 6 Saturday
    int32_t lead = 0;        // days of the previous month in row 0
    int32_t rowCount = 1;    // 1 .. 6
    std::array<MonthCell, kMonthRows * kMonthColumns> cells;

    MonthCell& cell(int32_t row, int32_t column) { return cells[size_t(row * kMonthColumns + column)]; }
    const MonthCell& cell(int32_t row, int32_t column) const {
        return cells[size_t(row * kMonthColumns + column)];
    }
    Date firstDate() const { return cells[0].date; }
    Date lastDate() const { return cells[size_t(rowCount * kMonthColumns - 1)].date; }
    // Row and column of the date among the used rows, or false.
    bool find(const Date& date, int32_t& row, int32_t& column) const;
};

// Leading days of the previous month: (weekday of the 1st - startWeek) mod 7.
int32_t monthLeadingDays(int32_t month, int32_t year, int32_t startWeek);
// Week rows the month needs with that start of the week (1 .. 6).
int32_t monthRowCount(int32_t month, int32_t year, int32_t startWeek);

// Fills the dates of the grid (all 42 cells) and empties every event list. A
// month outside 1 .. 12 or a start of the week outside 0 .. 6 is put into range
// first.
void BuildMonthGrid(int32_t month, int32_t year, int32_t startWeek, MonthGrid& grid);


// Fills the event lists of the used cells: every event that passes the filter
// is asked once for its occurrences over the grid's span. With hideOtherDays
// (display option "Hide Prior/Next Month Days") cells outside the shown month
// receive nothing. False after "Insufficient memory error." (the lists then
// hold what was built so far).
bool FillMonthEvents(const EventTable& table, MonthGrid& grid, const EventFilter& filter,
                     bool hideOtherDays);

// The week number drawn in the cell: ISO-8601 numbers on Mondays, North
// American ones on Sundays, nothing on other days, with WeekNumbers::None or
// beyond week 53.
std::optional<int32_t> cellWeekNumber(const Date& date, WeekNumbers numbers);

// The grid of the shown month with its event lists, rebuilt only when what it
// depends on changed: the shown month, the start of the week, the hiding of
// other-month days, the filter (filterChanged) or the events (eventsChanged, or
// a table that grew, shrank or moved in memory).
class MonthEventCache {
public:
    void eventsChanged() { dirty_ = true; }
    void filterChanged() { dirty_ = true; }
    // Brings the grid up to date; true when it was rebuilt.
    bool update(const EventTable& table, int32_t month, int32_t year, int32_t startWeek,
                bool hideOtherDays, const EventFilter& filter);
    const MonthGrid& grid() const { return grid_; }
    int32_t buildCount() const { return builds_; }

private:
    MonthGrid grid_;
    bool dirty_ = true;
    bool hideOtherDays_ = false;
    const void* tableData_ = nullptr;
    size_t tableSize_ = 0;
    int32_t builds_ = 0;
};

// ---- Layout ----------------------------------------------------------------------

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const Rect& a, const Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

enum class NavButton : int32_t { PreviousYear = 0, PreviousMonth = 1, NextMonth = 2, NextYear = 3, None = -1 };

// The font measures the layout is made from (line heights in pixels).
struct MonthLayoutMetrics {
    int32_t titleLine = 19;     // month/year font
    int32_t titleHeight = 16;   // its character height (button size)
    int32_t weekdayLine = 14;
    int32_t dayLine = 16;
    int32_t dropDownsWidth = 0;   // the two drop-down lists side by side
    int32_t dropDownHeight = 0;
};

struct MonthLayout {
    Rect calendar;       // the whole view
    Rect title;          // title band
    Rect titleText;      // where the title is centred: left edge .. drop-downs
    Rect dropDowns;      // the drop-down lists' place at the title band's right end
    std::array<Rect, 4> buttons;   // NavButton order
    Rect weekdays;       // weekday band
    Rect grid;           // the cells
    int32_t rowCount = 1;
    int32_t cellWidth = 1;
    int32_t rowHeight = 1;
    int32_t minimumWidth = 0;
    int32_t minimumHeight = 0;

    Rect cellRect(int32_t row, int32_t column) const;
    Rect weekdayRect(int32_t column) const;
    // The cell under the point among the used rows, or false.
    bool cellAt(int32_t x, int32_t y, int32_t& row, int32_t& column) const;
    NavButton buttonAt(int32_t x, int32_t y) const;
};

MonthLayout LayoutMonth(const Rect& calendar, int32_t rowCount, const MonthLayoutMetrics& m);

// The shown month one year or month back or on (months wrap into years, the
// year stays in 1800 .. 2200, the shown day is cut to the new month's length);
// asks for a rebuild and both drop-downs. The selection does not move.
CalendarUpdate NavigateMonth(ViewState& state, NavButton button);

// ---- Event blocks ------------------------------------------------------------------

// The colours and frame of one event block, 0x00BBGGRR.
struct EventStyle {
    bool border = false;
    bool hasBackground = false;
    uint32_t background = 0;
    uint32_t text = 0;
};
// Event colour, else its first known category's, else defaultText (text) or
// none (background); a border when the event or that category has one.
EventStyle resolveEventStyle(const EventTable& table, const Event& e, uint32_t defaultText);
// "RRGGBB" or "#RRGGBB" as 0x00BBGGRR, or nothing.
std::optional<uint32_t> colorFieldToColorRef(const char* field, size_t size);

struct BlockMetrics {
    int32_t dayLine = 16;     // day-number font line height
    int32_t eventLine = 16;   // event font line height
    int32_t smallLine = 12;   // small event font (time line) line height
};

// Height of a block: time line (when present) + caption line + 1, + 4 with a border.
int32_t eventBlockHeight(const BlockMetrics& m, bool hasTimeLine, bool border);
// Whether a block of that height still fits below yOffset in the cell.
bool eventBlockFits(const BlockMetrics& m, const Rect& cell, int32_t yOffset, int32_t blockHeight);
// Width available to a text of the block.
int32_t eventTextWidth(const Rect& cell, bool border);

struct MoreArrowSize {
    int32_t width = 0;
    int32_t height = 0;
};
// The "more events" triangle: the day line height rounded down to a multiple of
// 4, less 4 from 13 up; width half of it, height three eighths.
MoreArrowSize moreArrowSize(int32_t dayLine);

struct BlockRequest {
    bool hasTimeLine = false;
    bool border = false;
};
struct BlockPlacement {
    bool drawn = false;
    Rect rect;   // the block's area (x from cell left + 4 to cell right - 4)
};
struct CellBlocks {
    std::vector<BlockPlacement> blocks;
    bool more = false;   // the more-events marker is drawn
};
// Stacks the blocks of a cell from one day line below its top. Once one block
// finds no room it and every later one is left out and the marker shown.
CellBlocks fitEventBlocks(const BlockMetrics& m, const Rect& cell,
                          const std::vector<BlockRequest>& requests);

// The day panel's context menus.
constexpr int32_t kMenuEvent = 116;           // "&Edit...", "&Delete", "&Acknowledge", ...
constexpr int32_t kMenuEventAcknowledged = 126;   // ... with "&Undo Acknowledgment"
constexpr int32_t kMenuHoliday = 128;         // no acknowledgment item
constexpr int32_t kMenuDayWithEvents = 132;   // "&Add...", "&Print Day's Events"
constexpr int32_t kMenuEmptyDay = 114;        // "&Add..."
// Commands the panel sends.
constexpr int32_t kCommandEditEvent = 40022;
constexpr int32_t kCommandAddEventOnDay = 40027;

// The context menu of the day panel for a right click on `e` (nullptr: off an
// event) on `date`.
int32_t dayPanelMenu(const Event* e, const Date& date, bool dayHasEvents);

// ---- Hover tooltip -------------------------------------------------------------------

constexpr size_t kTooltipMaxText = 2000;
// The tooltip's text: time line and caption ("%s %s"; the caption alone when
// there is no time line), then the comment on a new line; cut to 1997
// characters and "..." beyond 2000.
std::string hoverTooltipText(const OccurrenceCaption* caption, const StoredEvent& e);
// Where the tooltip goes: 2 pixels right of the pointer, half the pointer's
// height + 4 below it, kept inside the work area (moved left, never left of
// it; above the pointer when it would cross the bottom).
Rect placeHoverTooltip(int32_t pointerX, int32_t pointerY, int32_t cursorHeight,
                       int32_t width, int32_t height, const Rect& workArea);

}  // namespace tavrin::views
