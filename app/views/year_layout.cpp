/*
 * Builds the twelve month grids of a year, fills each used cell with the indices of the events
 * that fall on its day, lays out the year view's title band and four-by-three month blocks over a
 * content that may be scrolled, and maps points to months, cells and buttons and scroll actions to
 * positions. BuildYearGrids must run before FillYearEvents, which takes its date span from the
 * built grids; YearEventCache::update runs both, only when its inputs changed. LayoutYear works
 * from the same font metrics that yearMinimumSize uses, so the content is never smaller than that
 * minimum size.
 */
#include "app/views/year_layout.h"

#include <algorithm>
#include <new>

#include "common/env.h"
#include "common/occurrence.h"

#include "app/views/day_week_layout.h"

namespace tavrin::views {

void BuildYearGrids(int32_t year, int32_t startWeek, YearGrids& grids) {
    grids.year = year;
    // Brings any start day into 0 .. 6, negatives included: -1 gives ((-1) + 7) % 7 = 6.
    grids.startWeek = ((startWeek % 7) + 7) % 7;
    for (int32_t m = 1; m <= 12; ++m) BuildMonthGrid(m, year, grids.startWeek, grids.months[size_t(m - 1)]);
}

bool FillYearEvents(const EventTable& table, YearGrids& grids, const EventFilter& filter,
                    bool hideOtherDays) {
    // The span runs from January's first grid date to December's last, so it can reach into the
    // previous and the next year.
    const Date first = grids.months[0].firstDate();
    const Date last = grids.months[11].lastDate();
    const int64_t firstDay = dayNumber(first);
    const int64_t lastDay = dayNumber(last);
    const int32_t span = int32_t(lastDay - firstDay + 1);
    // Each day of the span lies in at most two used cells: its own month's and
    // a neighbour month's leading or trailing row. The lists are filled in
    // place (they keep their room from the last build).
    std::vector<std::array<std::vector<int32_t>*, 2>> targets(size_t(span), {nullptr, nullptr});
    for (MonthGrid& g : grids.months) {
        const int32_t used = g.rowCount * kMonthColumns;
        for (int32_t k = 0; k < kMonthRows * kMonthColumns; ++k) {
            MonthCell& c = g.cells[size_t(k)];
            // Every cell is cleared, unused rows too, so no list keeps events from the previous
            // build.
            c.events.clear();
            // Cells below the month's used rows, and other-month cells when those are hidden, get
            // no events and no target.
            if (k >= used || (hideOtherDays && !c.inShownMonth)) continue;
            int64_t d = dayNumber(c.date) - firstDay;
            if (d < 0 || d >= span) continue;
            auto& t = targets[size_t(d)];
            (t[0] ? t[1] : t[0]) = &c.events;
        }
    }
    // One list is reused for every event, so its room is reserved only once.
    std::vector<int64_t> hits;
    try {
        hits.reserve(64);
        for (int32_t i = 0; i < table.count(); ++i) {
            const StoredEvent& s = table.events[size_t(i)];
            if (s.ev.isTombstone()) continue;
            // An empty filter lets every event through.
            if (filter && !filter(s)) continue;
            occurrenceDaysInRange(s, firstDay, lastDay, hits);
            for (int64_t d : hits) {   // all within first .. last
                const auto& t = targets[size_t(d - firstDay)];
                // Indices are pushed in table order, so each cell's list is ascending.
                if (t[0]) t[0]->push_back(i);
                if (t[1]) t[1]->push_back(i);
            }
        }
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.");
        return false;
    }
    return true;
}

bool YearEventCache::update(const EventTable& table, int32_t year, int32_t startWeek,
                            bool hideOtherDays, const EventFilter& filter) {
    // The table is identified only by its data pointer and size, and the filter not at all, so an
    // edit in place or a new filter needs eventsChanged or filterChanged first.
    bool same = !dirty_ && grids_.year == year && grids_.startWeek == ((startWeek % 7) + 7) % 7 &&
                hideOtherDays_ == hideOtherDays &&
                tableData_ == static_cast<const void*>(table.events.data()) &&
                tableSize_ == table.events.size();
    if (same) return false;
    BuildYearGrids(year, startWeek, grids_);
    hideOtherDays_ = hideOtherDays;
    tableData_ = table.events.data();
    tableSize_ = table.events.size();
    // A failed fill keeps the cache dirty, so the next call retries instead of returning the
    // partial grids.
    dirty_ = !FillYearEvents(table, grids_, filter, hideOtherDays);
    ++builds_;
    return true;
}

// ---- Layout ----------------------------------------------------------------------

Rect YearMonthBlock::cellRect(int32_t row, int32_t column) const {
    // The last column and row reach the edge of the day area and take the pixels left over by the
    // division: with a width of 100 and cells of 14, column 6 spans 84 .. 100.
    Rect r;
    r.left = days.left + column * cellWidth;
    r.right = column == kMonthColumns - 1 ? days.right : r.left + cellWidth;
    r.top = days.top + row * rowHeight;
    r.bottom = row == kMonthRows - 1 ? days.bottom : r.top + rowHeight;
    return r;
}

namespace {
constexpr int32_t kMargin = 4;   // around and between the blocks

int32_t titleBandHeight(const YearLayoutMetrics& m) {
    // The band fits the taller of the year line and the drop-down, with 8 pixels to spare.
    return std::max(m.titleLine, m.dropDownHeight) + 8;
}
int32_t blockMinimumHeight(const YearLayoutMetrics& m) {
    return m.monthLine + 4 + m.weekdayLine + 2 + kMonthRows * m.dayLine + 2 * kMargin;
}
}  // namespace

void yearMinimumSize(const YearLayoutMetrics& m, int32_t& width, int32_t& height) {
    // With the default metrics: 28 * (6 * 2 + 7) + 196 = 728 wide; the band is 19 + 8 = 27 and a
    // block is 16 + 4 + 14 + 2 + 84 + 8 = 128, so the height is 27 + 3 * 128 = 411.
    width = 28 * (m.dayCharWidth * 2 + m.dayLine / 2) + 196;
    height = titleBandHeight(m) + kYearRows * blockMinimumHeight(m);
}

YearLayout LayoutYear(const Rect& visible, int32_t scrollX, int32_t scrollY,
                      const YearLayoutMetrics& m) {
    YearLayout l;
    yearMinimumSize(m, l.minimumWidth, l.minimumHeight);
    const int32_t width = std::max(visible.width(), l.minimumWidth);
    const int32_t height = std::max(visible.height(), l.minimumHeight);
    // The content starts the scroll offsets above and left of the visible area, so scrolled-off
    // parts get negative positions.
    l.content = {visible.left - scrollX, visible.top - scrollY, visible.left - scrollX + width,
                 visible.top - scrollY + height};
    const Rect& c = l.content;

    const int32_t band = titleBandHeight(m);
    l.title = {c.left, c.top, c.right, c.top + band};
    const int32_t button = std::max(m.titleHeight, 12);
    const int32_t buttonTop = l.title.top + (band - button) / 2;
    // The drop-down stands kMargin in from the right edge, centred in the band, and its left edge
    // never goes past the content's left.
    l.dropDown = {std::max(c.left, c.right - kMargin - m.dropDownWidth),
                  l.title.top + (band - m.dropDownHeight) / 2, c.right - kMargin,
                  l.title.top + (band - m.dropDownHeight) / 2 + m.dropDownHeight};
    l.titleText = {c.left, c.top, l.dropDown.left, l.title.bottom};
    // The two buttons sit either side of the centred year.
    const int32_t centre = (l.titleText.left + l.titleText.right) / 2;
    // The buttons stand this far either side of the centre; with the defaults 2 * 19 + 16 = 54.
    const int32_t half = 2 * m.titleLine + button;
    l.buttons[0] = {centre - half - button, buttonTop, centre - half, buttonTop + button};
    l.buttons[1] = {centre + half, buttonTop, centre + half + button, buttonTop + button};

    // Four blocks of seven day columns each: the width per day column is the
    // content width less the margins, over 28.
    const int32_t innerWidth = c.width() - (kYearColumns + 1) * kMargin;
    // For a width of 728: 728 - 5 * 4 = 708, 708 / 28 = 25 per column, so each block is 175 wide
    // and the remainder stays unused at the right.
    const int32_t dayColumn = std::max(1, innerWidth / (kYearColumns * kMonthColumns));
    const int32_t blockWidth = dayColumn * kMonthColumns;
    const int32_t blocksTop = l.title.bottom;
    const int32_t blockHeight = std::max(1, (c.bottom - blocksTop) / kYearRows);
    for (int32_t i = 0; i < 12; ++i) {
        const int32_t row = i / kYearColumns, column = i % kYearColumns;
        YearMonthBlock& b = l.months[size_t(i)];
        const int32_t left = c.left + kMargin + column * (blockWidth + kMargin);
        const int32_t top = blocksTop + row * blockHeight;
        // The bottom row of blocks stretches to the content's bottom and takes the rest of the
        // division.
        const int32_t bottom = row == kYearRows - 1 ? c.bottom : top + blockHeight;
        b.block = {left, top, left + blockWidth, bottom};
        b.title = {left, top + kMargin, left + blockWidth, top + kMargin + m.monthLine + 4};
        b.weekdays = {left, b.title.bottom, left + blockWidth, b.title.bottom + m.weekdayLine + 2};
        // The day area's bottom is never above the weekday row's, so its height never goes
        // negative.
        b.days = {left, b.weekdays.bottom, left + blockWidth, std::max(b.weekdays.bottom, bottom - kMargin)};
        b.cellWidth = dayColumn;
        b.rowHeight = std::max(1, b.days.height() / kMonthRows);
    }
    return l;
}

int32_t YearLayout::monthAt(int32_t x, int32_t y) const {
    for (int32_t i = 0; i < 12; ++i)
        if (months[size_t(i)].block.contains(x, y)) return i + 1;
    return 0;
}

bool YearLayout::cellAt(int32_t x, int32_t y, int32_t& month, int32_t& row, int32_t& column) const {
    month = monthAt(x, y);
    if (!month) return false;
    const YearMonthBlock& b = months[size_t(month - 1)];
    if (!b.days.contains(x, y)) return false;
    // Points in the last column's or row's extra pixels are clamped into that column or row; a
    // point in a block's title or weekday row gives false, but month is still set.
    column = std::min((x - b.days.left) / std::max(b.cellWidth, 1), kMonthColumns - 1);
    row = std::min((y - b.days.top) / std::max(b.rowHeight, 1), kMonthRows - 1);
    return true;
}

int32_t YearLayout::buttonAt(int32_t x, int32_t y) const {
    for (int32_t i = 0; i < 2; ++i)
        if (buttons[size_t(i)].contains(x, y)) return i;
    return -1;
}

ScrollRange yearScrollRange(int32_t contentExtent, int32_t visibleExtent, int32_t line) {
    ScrollRange r;
    // For a content of 728 and a view of 600: maximum 128, page 600; a view at least as large as
    // the content gives maximum 0.
    r.maximum = std::max(0, contentExtent - std::max(visibleExtent, 0));
    r.page = std::max(visibleExtent, 0);
    r.line = std::max(line, 1);
    return r;
}

int32_t applyScroll(const ScrollRange& r, int32_t position, ScrollAction action, int32_t thumb) {
    // The sum is taken in 64 bits, so a large page or line cannot overflow before the clamp.
    int64_t p = position;
    switch (action) {
    case ScrollAction::LineBack: p -= r.line; break;
    case ScrollAction::LineOn: p += r.line; break;
    case ScrollAction::PageBack: p -= r.page; break;
    case ScrollAction::PageOn: p += r.page; break;
    case ScrollAction::ThumbPosition: p = thumb; break;
    case ScrollAction::Home: p = 0; break;
    case ScrollAction::End: p = r.maximum; break;
    // Tracking and unknown actions keep the position, which is still clamped into 0 .. maximum.
    case ScrollAction::ThumbTrack:
    case ScrollAction::None: break;
    }
    return int32_t(std::clamp<int64_t>(p, 0, r.maximum));
}

}  // namespace tavrin::views
