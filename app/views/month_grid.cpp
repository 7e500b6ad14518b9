/*
 * Builds the month calendar's model without drawing. BuildMonthGrid dates all 42 cells, starting
 * `lead` days before the 1st. FillMonthEvents distributes FillRangeEvents' per-day lists into the
 * used rows. MonthEventCache combines the two and rebuilds only when its inputs differ.
 * LayoutMonth turns a view rectangle and font metrics into bands, buttons and cells, and
 * MonthLayout maps points back to cells and buttons. The remaining functions compute event-block
 * colours and stacking, the hover tooltip's text and position, and the day panel's menu.
 */
#include "app/views/month_grid.h"

#include <algorithm>
#include <new>

#include "common/env.h"
#include "common/event.h"

namespace tavrin::views {

namespace {

// The double modulo maps negatives into 0 .. 6, so -3 becomes 4.
int32_t wrapWeekday(int32_t d) { return ((d % 7) + 7) % 7; }

}  // namespace

bool MonthGrid::find(const Date& date, int32_t& row, int32_t& column) const {
    if (!isValidDate(date)) return false;
    // The offset counts days from the top-left cell; row 2, column 3 has offset 17.
    int64_t offset = dayNumber(date) - dayNumber(firstDate());
    // Dates in the unused rows are not found, even though those cells hold dates.
    if (offset < 0 || offset >= int64_t(rowCount) * kMonthColumns) return false;
    row = int32_t(offset / kMonthColumns);
    column = int32_t(offset % kMonthColumns);
    return true;
}

int32_t monthLeadingDays(int32_t month, int32_t year, int32_t startWeek) {
    // Example: a 1st on Wednesday (3) gives lead 2 with startWeek 1, and (3 - 4) wrapped, which is
    // 6, with startWeek 4.
    return wrapWeekday(dayOfWeek(month, 1, year) - startWeek);
}

int32_t monthRowCount(int32_t month, int32_t year, int32_t startWeek) {
    int32_t lead = monthLeadingDays(month, year, startWeek);
    int32_t n = daysInMonth(month, year);
    // This is the number of days of the month that fit in row 0.
    int32_t firstRow = 7 - lead;
    if (n <= firstRow) return 1;
    // The remaining days are rounded up to whole weeks. With 31 days and lead 6: 1 + (30 + 6) / 7
    // = 6 rows. With 28 days and lead 0: 1 + 27 / 7 = 4 rows.
    return 1 + (n - firstRow + 6) / 7;
}

void BuildMonthGrid(int32_t month, int32_t year, int32_t startWeek, MonthGrid& grid) {
    month = std::clamp(month, 1, 12);
    startWeek = wrapWeekday(startWeek);
    grid.month = month;
    grid.year = year;
    grid.startWeek = startWeek;
    grid.lead = monthLeadingDays(month, year, startWeek);
    grid.rowCount = monthRowCount(month, year, startWeek);
    // This is the day number of row 0, column 0.
    int64_t first = dayNumber(month, 1, year) - grid.lead;
    // All 42 cells get dates, including the unused rows.
    for (int32_t i = 0; i < kMonthRows * kMonthColumns; ++i) {
        MonthCell& c = grid.cells[size_t(i)];
        c.date = dateFromDayNumber(first + i);
        c.inShownMonth = c.date.month == month && c.date.year == year;
        c.events.clear();
    }
}

bool FillMonthEvents(const EventTable& table, MonthGrid& grid, const EventFilter& filter,
                     bool hideOtherDays) {
    std::vector<std::vector<int32_t>> days;
    // Only the used rows are asked for events.
    const int32_t used = grid.rowCount * kMonthColumns;
    bool ok = FillRangeEvents(table, grid.firstDate(), used, filter, days);
    for (int32_t k = 0; k < kMonthRows * kMonthColumns; ++k) {
        MonthCell& c = grid.cells[size_t(k)];
        c.events.clear();
        // The size check covers a days vector that came back short. Cells of other months stay
        // empty when hidden.
        if (k < used && size_t(k) < days.size() && !(hideOtherDays && !c.inShownMonth))
            c.events = std::move(days[size_t(k)]);
    }
    return ok;
}

std::optional<int32_t> cellWeekNumber(const Date& date, WeekNumbers numbers) {
    std::optional<WeekNumbering> w = weekNumbering(numbers);
    if (!w) return std::nullopt;
    std::optional<int32_t> n = weekNumber(date, *w);
    // No numbering, no number, or a number outside 1 .. 53 draws nothing.
    if (!n || *n < 1 || *n > 53) return std::nullopt;
    return n;
}

bool MonthEventCache::update(const EventTable& table, int32_t month, int32_t year,
                             int32_t startWeek, bool hideOtherDays, const EventFilter& filter) {
    // The table's data pointer and size are compared, so a reallocation or a change in size forces
    // a rebuild even without eventsChanged. startWeek is compared after wrapping, because the grid
    // stores it wrapped.
    bool same = !dirty_ && grid_.month == month && grid_.year == year &&
                grid_.startWeek == wrapWeekday(startWeek) && hideOtherDays_ == hideOtherDays &&
                tableData_ == static_cast<const void*>(table.events.data()) &&
                tableSize_ == table.events.size();
    if (same) return false;
    BuildMonthGrid(month, year, startWeek, grid_);
    hideOtherDays_ = hideOtherDays;
    tableData_ = table.events.data();
    tableSize_ = table.events.size();
    // A failed fill keeps the cache dirty so that the next update tries again.
    dirty_ = !FillMonthEvents(table, grid_, filter, hideOtherDays);
    // Every rebuild is counted, including one whose fill failed.
    ++builds_;
    return true;
}

// ---- Layout ----------------------------------------------------------------------

Rect MonthLayout::cellRect(int32_t row, int32_t column) const {
    Rect r;
    r.left = grid.left + column * cellWidth;
    // The last column and the last row reach the grid edge and absorb the division remainder: a
    // 703-pixel width gives columns of 100, and the last one runs from 600 to 703.
    r.right = column == kMonthColumns - 1 ? grid.right : r.left + cellWidth;
    r.top = grid.top + row * rowHeight;
    r.bottom = row == rowCount - 1 ? grid.bottom : r.top + rowHeight;
    return r;
}

Rect MonthLayout::weekdayRect(int32_t column) const {
    Rect r = cellRect(0, column);
    r.top = weekdays.top;
    r.bottom = weekdays.bottom;
    return r;
}

bool MonthLayout::cellAt(int32_t x, int32_t y, int32_t& row, int32_t& column) const {
    if (!grid.contains(x, y) || cellWidth <= 0 || rowHeight <= 0) return false;
    // min() places points in the remainder strip into the last column or row.
    column = std::min((x - grid.left) / cellWidth, kMonthColumns - 1);
    row = std::min((y - grid.top) / rowHeight, rowCount - 1);
    return true;
}

NavButton MonthLayout::buttonAt(int32_t x, int32_t y) const {
    // A button's index equals its NavButton value.
    for (int32_t i = 0; i < 4; ++i)
        if (buttons[size_t(i)].contains(x, y)) return NavButton(i);
    return NavButton::None;
}

MonthLayout LayoutMonth(const Rect& calendar, int32_t rowCount, const MonthLayoutMetrics& m) {
    MonthLayout l;
    l.calendar = calendar;
    l.rowCount = std::clamp(rowCount, 1, kMonthRows);
    // The title band is the taller of the title font and the drop-downs, plus 8; with the defaults
    // that is 19 + 8 = 27.
    const int32_t titleHeight = std::max(m.titleLine, m.dropDownHeight) + 8;
    const int32_t weekdayHeight = m.weekdayLine + 4;

    l.title = {calendar.left, calendar.top, calendar.right, calendar.top + titleHeight};
    // The buttons are square and at least 12 pixels wide.
    const int32_t button = std::max(m.titleHeight, 12);
    const int32_t buttonTop = l.title.top + (titleHeight - button) / 2;
    for (int32_t i = 0; i < 4; ++i) {
        // The buttons are 2 pixels apart, with 6 more between the two back buttons and the two
        // forward ones. At size 16 their offsets are 4, 22, 46, 64.
        int32_t left = l.title.left + 4 + i * (button + 2) + (i >= 2 ? 6 : 0);
        l.buttons[size_t(i)] = {left, buttonTop, left + button, buttonTop + button};
    }
    // The drop-downs are right-aligned 4 pixels from the edge and centred vertically, and never
    // start left of the title band.
    l.dropDowns = {std::max(l.title.left, l.title.right - 4 - m.dropDownsWidth),
                   l.title.top + (titleHeight - m.dropDownHeight) / 2, l.title.right - 4,
                   l.title.top + (titleHeight - m.dropDownHeight) / 2 + m.dropDownHeight};
    l.titleText = {l.title.left, l.title.top, l.dropDowns.left, l.title.bottom};

    l.weekdays = {calendar.left, l.title.bottom, calendar.right, l.title.bottom + weekdayHeight};
    // The bottom is at least the weekday band's bottom, so the grid's height is never negative.
    l.grid = {calendar.left, l.weekdays.bottom, calendar.right, std::max(calendar.bottom, l.weekdays.bottom)};
    l.cellWidth = std::max(1, l.grid.width() / kMonthColumns);
    l.rowHeight = std::max(1, l.grid.height() / l.rowCount);

    // The larger of a weekday-name estimate and the title row's needs; with the defaults, max(84,
    // 246) = 246.
    l.minimumWidth = std::max(6 * m.weekdayLine * kMonthColumns / 7,
                              4 * (button + 2) + 6 + 16 + m.dropDownsWidth + 8 * m.titleLine);
    // Six rows of 9/4 day lines each; with the defaults, 27 + 18 + 216 = 261.
    l.minimumHeight = titleHeight + weekdayHeight + (kMonthRows * m.dayLine * 9) / 4;
    return l;
}

CalendarUpdate NavigateMonth(ViewState& state, NavButton button) {
    Date& s = state.shownDate;
    int32_t month = std::clamp(s.month, 1, 12);
    int32_t year = s.year;
    switch (button) {
    case NavButton::PreviousYear: --year; break;
    case NavButton::NextYear: ++year; break;
    case NavButton::PreviousMonth:
        if (--month < 1) { month = 12; --year; }
        break;
    case NavButton::NextMonth:
        if (++month > 12) { month = 1; ++year; }
        break;
    // No button means an empty update, and nothing changes.
    case NavButton::None: return {};
    }
    // The state is written only after this check, so an out-of-range year leaves it untouched.
    if (year < kFirstViewYear || year > kLastViewYear) return {};   // stays where it is
    s.month = month;
    s.year = year;
    // Moving from 31 January to February cuts the day to 28 or 29.
    s.day = std::clamp(s.day, 1, daysInMonth(month, year));
    return RefreshCalendar(state);
}

// ---- Event blocks ------------------------------------------------------------------

std::optional<uint32_t> colorFieldToColorRef(const char* field, size_t size) {
    uint32_t rgb = 0;
    if (!parseColor(field, size, rgb)) return std::nullopt;
    // The bytes are swapped from 0xRRGGBB into COLORREF order: 0x112233 becomes 0x332211.
    uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r | (g << 8) | (b << 16);
}

EventStyle resolveEventStyle(const EventTable& table, const Event& e, uint32_t defaultText) {
    EventStyle s;
    // A negative or out-of-range category index means no category.
    int32_t k = firstKnownCategory(table, fieldText(e.categories));
    const Category* cat =
        (k >= 0 && k < int32_t(table.categories.size())) ? &table.categories[size_t(k)] : nullptr;
    // A border comes from either the event or its category.
    s.border = e.border == 1 || (cat && cat->border == 1);
    std::optional<uint32_t> back = colorFieldToColorRef(e.backgroundColor, sizeof e.backgroundColor);
    if (!back && cat) back = colorFieldToColorRef(cat->backgroundColor, sizeof cat->backgroundColor);
    if (back) {
        s.hasBackground = true;
        s.background = *back;
    }
    std::optional<uint32_t> text = colorFieldToColorRef(e.foregroundColor, sizeof e.foregroundColor);
    if (!text && cat) text = colorFieldToColorRef(cat->textColor, sizeof cat->textColor);
    s.text = text ? *text : defaultText;
    return s;
}

int32_t eventBlockHeight(const BlockMetrics& m, bool hasTimeLine, bool border) {
    // Example with the default metrics, a time line and a border: 12 + 16 + 1 + 4 = 33.
    return (hasTimeLine ? m.smallLine : 0) + m.eventLine + 1 + (border ? 4 : 0);
}

bool eventBlockFits(const BlockMetrics& m, const Rect& cell, int32_t yOffset, int32_t blockHeight) {
    // The cell must hold the day line, the blocks above, this block and 6 pixels. With height 100,
    // dayLine 16 and h 33: offset 33 fits (88), but offset 66 does not (121).
    return cell.bottom - cell.top >= m.dayLine + yOffset + blockHeight + 6;
}

int32_t eventTextWidth(const Rect& cell, bool border) {
    // The margin is 11 pixels with a border and 7 without; the width is never negative.
    return std::max(0, cell.width() - 11 + (border ? 0 : 4));
}

MoreArrowSize moreArrowSize(int32_t dayLine) {
    // A dayLine of 16 becomes 16, then 12, giving width 6 and height 4. A dayLine of 10 becomes 8,
    // giving width 4 and height 3.
    int32_t h = std::max(0, dayLine) / 4 * 4;
    if (h >= 13) h -= 4;
    return {h / 2, h * 3 / 8};
}

CellBlocks fitEventBlocks(const BlockMetrics& m, const Rect& cell,
                          const std::vector<BlockRequest>& requests) {
    CellBlocks out;
    out.blocks.resize(requests.size());
    int32_t yOffset = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        int32_t h = eventBlockHeight(m, requests[i].hasTimeLine, requests[i].border);
        // Once `more` is set, every later block is skipped, even a smaller one that would fit.
        if (!out.more && eventBlockFits(m, cell, yOffset, h)) {
            BlockPlacement& b = out.blocks[i];
            b.drawn = true;
            // The block starts 3 pixels below the day line plus the blocks above it.
            int32_t top = cell.top + m.dayLine + yOffset + 3;
            // The right edge is kept from falling left of the left edge in narrow cells.
            b.rect = {cell.left + 4, top, std::max(cell.left + 4, cell.right - 4), top + h};
        } else {
            out.more = true;
        }
        yOffset += h;
    }
    return out;
}

// ---- Hover tooltip -------------------------------------------------------------------

std::string hoverTooltipText(const OccurrenceCaption* caption, const StoredEvent& e) {
    std::string text;
    if (caption) {
        text = caption->timeLine.empty() ? caption->caption
                                         : caption->timeLine + " " + caption->caption;
    }
    // The comment is used only when commentLength exceeds 1 and the string is non-empty.
    if (e.ev.commentLength > 1 && !e.comment.empty()) {
        // The copy stops at the first NUL, so bytes after an embedded NUL are dropped.
        std::string comment(e.comment.c_str());   // up to the first NUL
        if (!comment.empty()) {
            if (!text.empty()) text += "\r\n";
            text += comment;
        }
    }
    if (text.size() > kTooltipMaxText) {
        // 1997 characters plus "..." make exactly kTooltipMaxText.
        text.resize(kTooltipMaxText - 3);
        text += "...";
    }
    return text;
}

Rect placeHoverTooltip(int32_t pointerX, int32_t pointerY, int32_t cursorHeight, int32_t width,
                       int32_t height, const Rect& workArea) {
    int32_t x = pointerX + 2;
    int32_t y = pointerY + cursorHeight / 2 + 4;
    // The tip is shifted left to clear the right edge, then clamped so the left edge wins.
    if (x + width > workArea.right) x = workArea.right - width;
    if (x < workArea.left) x = workArea.left;
    // When the tip would cross the bottom, it flips to 4 pixels above the pointer.
    if (y + height > workArea.bottom) y = pointerY - 4 - height;
    if (y < workArea.top) y = workArea.top;
    return {x, y, x + width, y + height};
}

}  // namespace tavrin::views

namespace tavrin::views {

int32_t dayPanelMenu(const Event* e, const Date& date, bool dayHasEvents) {
    // Off an event, the menu depends only on whether the day has events.
    if (!e) return dayHasEvents ? kMenuDayWithEvents : kMenuEmptyDay;
    if (e->type == Holiday) return kMenuHoliday;
    // Holidays are tested first, so they never get an acknowledgment menu.
    return isAcknowledged(*e, date) ? kMenuEventAcknowledged : kMenuEvent;
}

}  // namespace tavrin::views
