// The year calendar's model: twelve month grids of one year with their event
// lists, the title band and the twelve month blocks (four across, three down),
// the minimum content size and the scrolling of a content larger than the
// calendar area.
//
// Nothing here draws; year_view_win.cpp paints from it with the month view's
// cell and event-block rules.
#pragma once

#include <array>
#include <cstdint>

#include "app/views/month_grid.h"

namespace tavrin::views {

constexpr int32_t kYearColumns = 4;   // month blocks across
constexpr int32_t kYearRows = 3;      // and down

// The twelve grids of a year, filled in one pass over the table from the first
// grid date to the last.
struct YearGrids {
    int32_t year = 2000;
    int32_t startWeek = 0;
    std::array<MonthGrid, 12> months;
};
void BuildYearGrids(int32_t year, int32_t startWeek, YearGrids& grids);
bool FillYearEvents(const EventTable& table, YearGrids& grids, const EventFilter& filter,
                    bool hideOtherDays);

// The grids, rebuilt only when the year, the start of the week, the hiding of
// other-month days, the filter or the events changed.
class YearEventCache {
public:
    void eventsChanged() { dirty_ = true; }
    void filterChanged() { dirty_ = true; }
    bool update(const EventTable& table, int32_t year, int32_t startWeek, bool hideOtherDays,
                const EventFilter& filter);
    const YearGrids& grids() const { return grids_; }
    int32_t buildCount() const { return builds_; }

private:
    YearGrids grids_;
    bool dirty_ = true;
    bool hideOtherDays_ = false;
    const void* tableData_ = nullptr;
    size_t tableSize_ = 0;
    int32_t builds_ = 0;
};

// The font measures of the year layout.
struct YearLayoutMetrics {
    int32_t titleLine = 19;      // year font
    int32_t titleHeight = 16;    // its character height (button size)
    int32_t monthLine = 16;      // month-name font
    int32_t weekdayLine = 14;    // weekday-letter font
    int32_t dayLine = 14;        // day-number font
    int32_t dayCharWidth = 6;    // its average character width
    int32_t dropDownWidth = 0;   // the year drop-down
    int32_t dropDownHeight = 0;
};

struct YearMonthBlock {
    Rect block;      // the whole block
    Rect title;      // the month's name
    Rect weekdays;   // the one-letter weekday row
    Rect days;       // six rows of seven cells
    int32_t cellWidth = 1;
    int32_t rowHeight = 1;
    Rect cellRect(int32_t row, int32_t column) const;
};

// The year view over its content (which may be larger than the visible
// calendar and scrolled; the content's origin already includes the shift).
struct YearLayout {
    Rect content;
    Rect title;
    Rect titleText;
    std::array<Rect, 2> buttons;   // previous year, next year
    Rect dropDown;                 // the year view's year drop-down
    std::array<YearMonthBlock, 12> months;
    int32_t minimumWidth = 0;
    int32_t minimumHeight = 0;
    // Which month block and cell the point falls in (month 1 .. 12, or 0).
    int32_t monthAt(int32_t x, int32_t y) const;
    bool cellAt(int32_t x, int32_t y, int32_t& month, int32_t& row, int32_t& column) const;
    int32_t buttonAt(int32_t x, int32_t y) const;   // 0 previous, 1 next, -1 none
};

// The minimum content size from the fonts: 28 day columns of (average width x 2
// + half a line) plus 196 pixels across; three block heights (title, weekday
// row, six day rows, margins) plus the title band down.
void yearMinimumSize(const YearLayoutMetrics& m, int32_t& width, int32_t& height);

// Lays out the content: `visible` is the calendar area, scrolled by (scrollX,
// scrollY); the content is the larger of the visible size and the minimum.
YearLayout LayoutYear(const Rect& visible, int32_t scrollX, int32_t scrollY,
                      const YearLayoutMetrics& m);

// One scroll bar of the year view (and any content scroll): what a scroll
// message does to the position.
enum class ScrollAction { LineBack, LineOn, PageBack, PageOn, ThumbTrack, ThumbPosition, Home, End, None };
struct ScrollRange {
    int32_t maximum = 0;   // content - visible, not below 0 (0: no scroll bar)
    int32_t page = 0;      // the visible extent
    int32_t line = 1;      // one day-column width (or one row)
};
ScrollRange yearScrollRange(int32_t contentExtent, int32_t visibleExtent, int32_t line);
// The new position; dragging the thumb (ThumbTrack) does not scroll.
int32_t applyScroll(const ScrollRange& r, int32_t position, ScrollAction action, int32_t thumb);

}  // namespace tavrin::views
