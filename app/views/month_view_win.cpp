/*
 * Paints the month calendar into any device context and drives the interactive MonthView over it.
 * PaintMonthView draws the title band, the navigation buttons and the weekday names, then hands
 * each grid cell to PaintMonthCell. PaintMonthCell stacks DrawEventBlock results until a block
 * does not fit, at which point the "more events" arrow is drawn instead. MonthView keeps the
 * config, event cache, layout and font metrics together: configure measures the fonts and
 * configures the day panel, and rebuild refreshes the cache and then calls layout, which moves the
 * drop-downs and the panel and invalidates the calendar. paint double-buffers PaintMonthView and
 * skips the cell the visible panel covers, while the mouse handlers track a held navigation button
 * through capture and pressed_.
 */
#include "app/views/month_view_win.h"
#include "app/views/day_panel_win.h"
#include "app/views/gdi_draw_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tavrin::views {

namespace {

// Indexed by month minus one; PaintMonthView clamps the month to 1..12 before indexing.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first; PaintMonthView rotates by the grid's startWeek modulo 7, so a startWeek of 1
// puts "Mon" in column 0.
const char* const kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Fills and outlines in one colour with a temporary brush and pen, and puts the previous objects
// back before deleting the new ones, since GDI objects still selected into a DC must not be
// deleted.
void triangle(HDC dc, const POINT (&pts)[3], COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, pts, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// The step between stacked lines, including external leading; a null font is measured as the stock
// GUI font.
int32_t lineHeightOf(HDC dc, HFONT font) {
    HGDIOBJ old = SelectObject(dc, font ? HGDIOBJ(font) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    return tm.tmHeight + tm.tmExternalLeading;
}

// The glyph cell height without external leading, used for the title's height.
int32_t charHeightOf(HDC dc, HFONT font) {
    HGDIOBJ old = SelectObject(dc, font ? HGDIOBJ(font) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    return tm.tmHeight;
}

// Measured in whatever font is currently selected into the DC; stays 0,0 if the call fails.
SIZE textSize(HDC dc, const std::string& text) {
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &s);
    return s;
}

// Draws one line cut with an ellipsis to the width; returns the width drawn.
int32_t drawLine(HDC dc, const std::string& text, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Returning 0 for nothing to draw lets callers combine the result with max.
    if (width <= 0 || text.empty()) return 0;
    RECT r{x, y, x + width, y + height};
    DrawTextA(dc, text.c_str(), int(text.size()), &r,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // Reports the natural width capped at the box, so 140 px of text in a 100 px box reports 100
    // even though the ellipsis is what shows.
    return std::min<int32_t>(textSize(dc, text).cx, width);
}

void drawCentred(HDC dc, const std::string& text, const RECT& r) {
    RECT c = r;
    DrawTextA(dc, text.c_str(), int(text.size()), &c,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Bevel: light top and left edges and dark bottom and right edges, swapped when pressed so the
// button looks sunk, with the arrows shifted one pixel down and to the right.
void drawButton(HDC dc, const RECT& r, NavButton b, bool pressed, const ColorSet& c) {
    fillRect(dc, r, c[colorSegment]);
    COLORREF light = pressed ? c[colorBtnShadow] : c[colorBtnHigh];
    COLORREF dark = pressed ? c[colorBtnHigh] : c[colorBtnShadow];
    line(dc, r.left, r.bottom - 1, r.left, r.top, light);
    line(dc, r.left, r.top, r.right - 1, r.top, light);
    line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, dark);
    line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, dark);
    int32_t size = r.right - r.left;
    // A 20 px wide button gives half = 5, so each triangle spans x ± 2 horizontally and cy ± 5
    // vertically; the 2 keeps tiny buttons visible.
    int32_t half = std::max(2, size / 4);
    int32_t cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    int32_t cx = (r.left + r.right) / 2 + (pressed ? 1 : 0);
    // The previous buttons point left; the year buttons draw two triangles where the month buttons
    // draw one.
    bool left = b == NavButton::PreviousYear || b == NavButton::PreviousMonth;
    bool twice = b == NavButton::PreviousYear || b == NavButton::NextYear;
    COLORREF arrow = c[colorMonthDayOfWeek];
    auto draw = [&](int32_t x) {
        POINT p[3];
        if (left) p[0] = {x - half / 2, cy}, p[1] = {x + half / 2, cy - half}, p[2] = {x + half / 2, cy + half};
        else p[0] = {x + half / 2, cy}, p[1] = {x - half / 2, cy - half}, p[2] = {x - half / 2, cy + half};
        triangle(dc, p, arrow);
    };
    // The two arrows sit half/2 + 1 to either side of the centre, so they touch without
    // overlapping.
    if (twice) {
        draw(cx - half / 2 - 1);
        draw(cx + half / 2 + 1);
    } else {
        draw(cx);
    }
}

// The week-number box text: the widest of " 52 ", " 52", "52" that leaves
// room for the day number and the marker.
std::string weekBoxSample(HDC dc, const RECT& cell, int32_t dayLine) {
    // Each side reserves the wider of the two-digit day "30" plus padding and the more-arrow plus
    // padding. Both sides are reserved because the box is centred while the day number sits left
    // and the arrow sits right.
    int32_t dayWidth = textSize(dc, "30").cx + 4 + 2;
    int32_t arrow = moreArrowSize(dayLine).width + 4 + 2;
    // For example, a 100 px cell with 20 px reserved per side leaves 60 px of room.
    int32_t room = (cell.right - cell.left) - 2 * std::max(dayWidth, arrow);
    for (const char* s : {" 52 ", " 52", "52"})
        if (textSize(dc, s).cx <= room) return s;
    // No sample fits, so DrawWeekNumber draws nothing for this cell.
    return "";
}


}  // namespace

void DrawWeekNumber(HDC dc, const RECT& cell, int32_t number, int32_t dayLine, COLORREF text,
                    COLORREF back) {
    // The box is sized from the fixed sample rather than the actual number, so every week box in a
    // row of cells has the same width.
    std::string sample = weekBoxSample(dc, cell, dayLine);
    if (sample.empty()) return;
    SIZE box = textSize(dc, sample);
    int32_t cx = (cell.left + cell.right) / 2;
    // 3 px below the cell top, the same offset as the day number text.
    RECT r{cx - box.cx / 2, cell.top + 3, cx - box.cx / 2 + box.cx, cell.top + 3 + box.cy};
    fillRect(dc, r, back);
    SetTextColor(dc, text);
    drawCentred(dc, std::to_string(number), r);
}

// Formats a fixed, valid date at the clamped hour and minute through the user-locale Win32 time
// formatter; only the time part matters.
std::string localeTimeFormat(int32_t hour, int32_t minute, bool withMarker) {
    SYSTEMTIME st{};
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    st.wHour = WORD(std::clamp(hour, 0, 23));
    st.wMinute = WORD(std::clamp(minute, 0, 59));
    char buf[64] = {};
    DWORD flags = TIME_NOSECONDS | (withMarker ? 0 : TIME_NOTIMEMARKER);
    // On failure, formatting falls back to defaultTimeFormat with the unclamped arguments.
    if (GetTimeFormatA(LOCALE_USER_DEFAULT, flags, &st, nullptr, buf, sizeof buf) <= 0)
        return defaultTimeFormat(hour, minute, withMarker);
    return buf;
}

MonthFonts monthFontsOf(const ViewFonts& fonts) {
    MonthFonts f;
    f.title = HFONT(fonts.font(fontMonthTitle));
    f.weekday = HFONT(fonts.font(fontMonthWeekday));
    f.day = HFONT(fonts.font(fontMonthDay));
    f.event = HFONT(fonts.font(fontMonthEvent));
    // Taken from derived rather than font and may be null; measureMonthFonts then measures the
    // event font in its place.
    f.eventSmall = HFONT(fonts.derived(fontMonthEventSmall));
    return f;
}

MonthMetrics measureMonthFonts(HDC dc, const MonthFonts& fonts) {
    MonthMetrics m;
    // titleLine includes external leading, while titleHeight is the bare glyph height.
    m.layout.titleLine = lineHeightOf(dc, fonts.title);
    m.layout.titleHeight = charHeightOf(dc, fonts.title);
    m.layout.weekdayLine = lineHeightOf(dc, fonts.weekday);
    m.layout.dayLine = lineHeightOf(dc, fonts.day);
    // Event blocks use the same day line as the layout, so they start just below the day number.
    m.block.dayLine = m.layout.dayLine;
    m.block.eventLine = lineHeightOf(dc, fonts.event);
    m.block.smallLine = lineHeightOf(dc, fonts.eventSmall ? fonts.eventSmall : fonts.event);
    return m;
}

void DrawMoreArrow(HDC dc, const RECT& cell, int32_t dayLine, uint32_t color) {
    MoreArrowSize a = moreArrowSize(dayLine);
    // Nothing is drawn when the arrow size comes out empty for a small day line.
    if (a.width <= 0 || a.height <= 0) return;
    int32_t right = cell.right - 4;
    // 4 px in from the right edge, and centred vertically in the day line that starts 3 px below
    // the top.
    int32_t top = cell.top + 3 + (dayLine - a.height) / 2;
    POINT p[3] = {{right - a.width, top}, {right, top}, {right - a.width / 2, top + a.height}};
    triangle(dc, p, color);
}

int32_t DrawEventBlock(HDC dc, const EventBlockStyle& style, const StoredEvent& e, const Date& date,
                       const RECT& cell, int32_t yOffset, bool* drawn) {
    // The reference binds to the temporary TimeFormat when the style has none, which extends its
    // lifetime to the end of the function.
    const TimeFormat& fmt = style.timeFormat ? style.timeFormat : TimeFormat(localeTimeFormat);
    OccurrenceCaption cap =
        occurrenceCaption(e.ev, date, style.displayOptions & kTimedFormatBits, fmt);
    EventTable none;
    // When the style carries no table, resolveEventStyle is given an empty local table.
    EventStyle s = resolveEventStyle(style.table ? *style.table : none, e.ev, style.defaultText);
    bool timeLine = !cap.timeLine.empty();
    // The height is worked out before the fit test, so the caller's offset advances by it whether
    // or not the block is drawn.
    int32_t height = eventBlockHeight(style.metrics, timeLine, s.border);
    Rect cellRect = toRect(cell);
    // A block that does not fit is replaced by the more-arrow, reports drawn = false and still
    // returns its height.
    if (!eventBlockFits(style.metrics, cellRect, yOffset, height)) {
        DrawMoreArrow(dc, cell, style.metrics.dayLine, style.moreArrowColor);
        if (drawn) *drawn = false;
        return height;
    }
    if (drawn) *drawn = true;
    // Below the day line, the running offset and the cell's 3 px top padding.
    const int32_t top = cell.top + style.metrics.dayLine + yOffset + 3;
    // Text is inset 6 px inside a border (2 px inside the frame) and 4 px otherwise.
    const int32_t x = cell.left + (s.border ? 6 : 4);
    const int32_t width = eventTextWidth(cellRect, s.border);

    // Measure first: the background covers the texts' extent.
    int32_t extent = 0;
    // The time line uses the small font when there is one; the DC's original font is kept here and
    // restored at the end.
    HGDIOBJ old = SelectObject(dc, style.smallFont ? style.smallFont : style.eventFont);
    if (timeLine) extent = std::max(extent, std::min<int32_t>(textSize(dc, cap.timeLine).cx, width));
    SelectObject(dc, style.eventFont);
    extent = std::max(extent, std::min<int32_t>(textSize(dc, cap.caption).cx, width));
    // The background runs from 4 px inside the cell to the end of the wider text, plus 2 px for a
    // border, and is capped 2 px inside the cell's right edge. For example, with a border, x =
    // left + 6 and an extent of 50 give a right edge of left + 58.
    RECT block{cell.left + 4, top, x + extent + (s.border ? 2 : 0), top + height};
    block.right = std::min<LONG>(block.right, cell.right - 2);
    if (s.hasBackground) fillRect(dc, block, s.background);

    // Transparent text keeps the filled background visible behind the glyphs.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, s.text);
    // Inside a border the first line starts 2 px lower, matching the 2 px horizontal inset.
    int32_t y = top + (s.border ? 2 : 0);
    if (timeLine) {
        SelectObject(dc, style.smallFont ? style.smallFont : style.eventFont);
        drawLine(dc, cap.timeLine, x, y, width, style.metrics.smallLine);
        y += style.metrics.smallLine;
    }
    SelectObject(dc, style.eventFont);
    drawLine(dc, cap.caption, x, y, width, style.metrics.eventLine);
    // The frame is drawn after the text and in the text colour.
    if (s.border) frameRect(dc, block, s.text);
    SelectObject(dc, old);
    return height;
}

void DrawNavButton(HDC dc, const RECT& r, NavButton b, bool pressed, const ColorSet& colors) {
    drawButton(dc, r, b, pressed, colors);
}

void PaintMonthCell(HDC dc, const MonthPaintInput& in, const MonthCell& cell, const RECT& r) {
    // Without colours or a table the cell is left untouched.
    if (!in.colors || !in.table) return;
    const ColorSet& c = *in.colors;
    const int32_t options = in.prefs.displayOptions;
    const bool hideOther = (options & kHidePriorNextDays) != 0;
    const bool drawEvents = in.forScreen || in.showEvents;
    // When today is invalid, todayNumber is -1 for the today and past-day comparisons below.
    const int64_t todayNumber = isValidDate(in.today) ? dayNumber(in.today) : -1;
    EventBlockStyle style;
    style.table = in.table;
    style.eventFont = in.fonts.event;
    style.smallFont = in.fonts.eventSmall;
    style.metrics = in.metrics.block;
    style.displayOptions = options;
    // Black-and-white output draws the arrow in 0, which is black.
    style.moreArrowColor = in.blackAndWhite ? 0 : c[colorMoreArrow];
    style.timeFormat = in.timeFormat;

    const bool other = !cell.inShownMonth;
    const bool isToday = dayNumber(cell.date) == todayNumber;
    const bool weekend = isWeekendDay(dayOfWeek(cell.date), in.prefs.startWeekend);
    COLORREF fill = c[colorSegment];
    // Precedence is today (only when its colour differs from the normal segment colour), then
    // other-month, then weekend. A weekend today with an identical today colour therefore gets the
    // weekend fill.
    if (isToday && c[colorTodaySegment] != c[colorSegment]) fill = c[colorTodaySegment];
    else if (other) fill = c[colorOtherSegment];
    else if (weekend) fill = c[colorWeekendSegment];
    COLORREF high = c[colorBorderHigh];
    // Black-and-white forces a white fill and highlight, but the border is still drawn in its
    // colour.
    if (in.blackAndWhite) fill = high = RGB(255, 255, 255);
    fillRect(dc, r, fill);
    frameRect(dc, r, c[colorBorder]);
    line(dc, r.left + 1, r.bottom - 2, r.left + 1, r.top + 1, high);
    line(dc, r.left + 1, r.top + 1, r.right - 1, r.top + 1, high);
    // Hidden prior and next days keep only their background and frame.
    if (other && hideOther) return;

    // The day font, or the stock GUI font; the previous font is restored at the end.
    HGDIOBJ oldFont = SelectObject(dc, in.fonts.day ? HGDIOBJ(in.fonts.day) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, isToday ? c[colorMonthToday] : other ? c[colorMonthOtherDay] : c[colorMonthDay]);
    std::string day = std::to_string(cell.date.day);
    TextOutA(dc, r.left + 4, r.top + 3, day.c_str(), int(day.size()));
    // Drawn only when cellWeekNumber yields a number for this date under the week-number
    // preference.
    if (std::optional<int32_t> week = cellWeekNumber(cell.date, in.prefs.weekNumbers))
        DrawWeekNumber(dc, r, *week, in.metrics.block.dayLine, c[colorMonthWeeknum], c[colorMonthWeeknumBk]);

    if (drawEvents) {
        // The running offset below the day line, grown by each block's height.
        int32_t y = 0;
        for (int32_t k : cell.events) {
            // Indices outside the table are skipped rather than read.
            if (k < 0 || k >= in.table->count()) continue;
            const StoredEvent& e = in.table->events[size_t(k)];
            // Out-of-month days use their dimmed colour, acknowledged occurrences their own
            // colour, and everything else the event colour.
            style.defaultText = other ? c[colorMonthOtherDay]
                                      : isAcknowledged(e.ev, cell.date) ? c[colorMonthAckEvent]
                                                                        : c[colorMonthEvent];
            bool drawn = false;
            y += DrawEventBlock(dc, style, e, cell.date, r, y, &drawn);
            if (!drawn) break;   // no later block finds room either
        }
    }
    // The X is only drawn over days of the shown month that come before today, compared by day
    // number.
    if ((options & kDrawXOverPastDays) && !other && dayNumber(cell.date) < todayNumber) {
        line(dc, r.left, r.top, r.right - 1, r.bottom - 1, c[colorBorder]);
        line(dc, r.right - 1, r.top, r.left, r.bottom - 1, c[colorBorder]);
    }
    SelectObject(dc, oldFont);
}

void PaintMonthView(HDC dc, const MonthPaintInput& in) {
    if (!in.grid || !in.layout || !in.colors || !in.table) return;
    const MonthGrid& g = *in.grid;
    const MonthLayout& l = *in.layout;
    const ColorSet& c = *in.colors;
    SetBkMode(dc, TRANSPARENT);
    // The original font is kept and restored once the whole view is drawn.
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));

    // Title band and weekday band.
    fillRect(dc, toRECT(l.title), c[colorSegment]);
    fillRect(dc, toRECT(l.weekdays), c[colorSegment]);
    char title[64];
    // Month 3 gives "March " followed by the year.
    std::snprintf(title, sizeof title, "%s %d", kMonthNames[std::clamp(g.month, 1, 12) - 1], g.year);
    SelectObject(dc, in.fonts.title ? HGDIOBJ(in.fonts.title) : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, c[colorMonthHeader]);
    RECT titleRect = toRECT(l.titleText);
    // The title's left edge is kept 4 px right of the fourth button, so the centred text never
    // runs under the buttons.
    titleRect.left = std::max<LONG>(titleRect.left, l.buttons[3].right + 4);
    drawCentred(dc, title, titleRect);
    // The buttons are only drawn for the screen; the wallpaper never gets them.
    if (in.forScreen)
        for (int32_t i = 0; i < 4; ++i)
            drawButton(dc, toRECT(l.buttons[size_t(i)]), NavButton(i), in.pressed[size_t(i)], c);
    SelectObject(dc, in.fonts.weekday ? HGDIOBJ(in.fonts.weekday) : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, c[colorMonthDayOfWeek]);
    for (int32_t col = 0; col < kMonthColumns; ++col)
        drawCentred(dc, kWeekdayNames[(g.startWeek + col) % 7], toRECT(l.weekdayRect(col)));

    for (int32_t row = 0; row < g.rowCount; ++row) {
        for (int32_t col = 0; col < kMonthColumns; ++col) {
            // The default skipRow of -1 matches no row, so every cell is painted when no panel
            // covers one.
            if (row == in.skipRow && col == in.skipColumn) continue;
            PaintMonthCell(dc, in, g.cell(row, col), toRECT(l.cellRect(row, col)));
        }
    }
    SelectObject(dc, oldFont);
}

// ---- MonthView ---------------------------------------------------------------------------

MonthView::~MonthView() = default;

// main_ is stored before the panel is created; the return value is the panel's create result.
bool MonthView::attach(HWND main) {
    main_ = main;
    return panel_.create(main);
}

void MonthView::setDropDowns(HWND monthList, HWND yearList) {
    monthList_ = monthList;
    yearList_ = yearList;
}

void MonthView::configure(const MonthViewConfig& config) {
    // Only a change between having and not having a filter invalidates the cache here; changing an
    // existing filter needs filterChanged().
    bool filterSwap = bool(config.filter) != bool(config_.filter);
    config_ = config;
    if (filterSwap) cache_.filterChanged();
    // Measured on the main window's DC, so the metrics match the screen rendering used by layout
    // and paint.
    HDC screen = GetDC(main_);
    metrics_ = measureMonthFonts(screen, config_.fonts);
    ReleaseDC(main_, screen);
    DayPanelConfig pc = dayPanelConfigOf(config_, metrics_.block);
    // The lambda captures this; panel_ is a member, so it lives no longer than the view.
    pc.dropped = [this](POINT client, int32_t index, bool copy) { finishDrop(client, index, copy); };
    panel_.configure(pc);
}

void MonthView::rebuild() {
    // Without a table and state, neither the cache nor the layout is touched.
    if (!config_.table || !config_.state) return;
    const Date& shown = config_.state->shownDate;
    // Layout reruns afterwards with the stored calendar rect, because the grid's row count may
    // have changed.
    cache_.update(*config_.table, shown.month, shown.year, config_.prefs.startWeek,
                  (config_.prefs.displayOptions & kHidePriorNextDays) != 0, config_.filter);
    layout(calendar_);
}

void MonthView::layout(const RECT& calendar) {
    calendar_ = calendar;
    MonthLayoutMetrics m = metrics_.layout;
    RECT mr{}, yr{};
    // The width covers both lists plus the 4 px gap that the positioning below also uses.
    if (monthList_ && yearList_) {
        GetWindowRect(monthList_, &mr);
        GetWindowRect(yearList_, &yr);
        m.dropDownsWidth = (mr.right - mr.left) + 4 + (yr.right - yr.left);
        m.dropDownHeight = std::max(mr.bottom - mr.top, yr.bottom - yr.top);
        // A combo box reports its dropped height; its edit part is what shows.
        RECT ci{};
        // Dropped height 200 with a client height of 21 gives 27.
        if (GetClientRect(monthList_, &ci) && ci.bottom > 0)
            m.dropDownHeight = std::min<int32_t>(m.dropDownHeight, ci.bottom + 6);
    }
    layout_ = LayoutMonth(toRect(calendar), cache_.grid().rowCount, m);
    // The lists are only moved while the view is shown; the year list goes right of the month list
    // plus 4 px.
    if (visible_ && monthList_ && yearList_) {
        int32_t x = layout_.dropDowns.left, y = layout_.dropDowns.top;
        SetWindowPos(monthList_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(yearList_, nullptr, x + (mr.right - mr.left) + 4, y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    movePanel();
    // No erase: paint fills the whole calendar off screen.
    if (main_) InvalidateRect(main_, &calendar_, FALSE);
}

void MonthView::selectionChanged() {
    if (config_.state) {
        const Date& shown = config_.state->shownDate;
        const MonthGrid& g = cache_.grid();
        // A different shown month needs a new grid; rebuild also lays out and moves the panel.
        if (g.month != shown.month || g.year != shown.year) {
            rebuild();
            return;
        }
    }
    // The old panel cell was skipped while the panel covered it, so it must be repainted once the
    // panel moves away.
    int32_t oldRow = panelRow_, oldCol = panelColumn_;
    movePanel();
    // oldRow -1 means no panel was placed, so there is nothing to repaint.
    if (main_ && oldRow >= 0 && (oldRow != panelRow_ || oldCol != panelColumn_)) {
        RECT r = toRECT(layout_.cellRect(oldRow, oldCol));
        InvalidateRect(main_, &r, FALSE);
    }
}

// visible_ is set before rebuild, so movePanel inside it can place the panel.
void MonthView::show(bool visible) {
    visible_ = visible;
    if (!visible) {
        panel_.hide();
    } else {
        rebuild();
    }
}

void MonthView::movePanel() {
    int32_t row = -1, col = -1;
    // The panel only appears when the view is shown, the selected date is in the grid and its cell
    // belongs to the shown month; otherwise the -1 row and column stop paintInput skipping any
    // cell.
    bool inGrid = visible_ && config_.state && cache_.grid().find(config_.state->selectedDate, row, col) &&
                  cache_.grid().cell(row, col).inShownMonth;
    if (!inGrid) {
        panelRow_ = panelColumn_ = -1;
        panel_.hide();
        return;
    }
    panelRow_ = row;
    panelColumn_ = col;
    // The panel receives the cell's rect, the date and the cell's event indices.
    panel_.place(toRECT(layout_.cellRect(row, col)), config_.state->selectedDate,
                 cache_.grid().cell(row, col).events);
}

// A drag from the day panel ended at a point of the main window: on a day
// cell, a movable event moves there (or is copied with Ctrl).
void MonthView::finishDrop(POINT client, int32_t index, bool copy) {
    int32_t row, col;
    if (index < 0 || !config_.table || !config_.state || !layout_.cellAt(client.x, client.y, row, col))
        return;
    const MonthCell& cell = cache_.grid().cell(row, col);
    // A hidden out-of-month cell is blank and accepts no drop.
    if (!cell.inShownMonth && (config_.prefs.displayOptions & kHidePriorNextDays)) return;   // blank
    if (!copy && cell.date == panel_.date()) return;   // moved onto its own day: nothing to do
    // The callback is optional; when it is set and answers false, the drop is refused.
    if (config_.mayChangeEvents && !config_.mayChangeEvents()) return;
    DropOutcome out =
        dropEventOnDate(*config_.table, index, cell.date, config_.state->shownDate.year, copy);
    // Any other outcome leaves the cache and the grid as they were.
    if (out.result != DropResult::Moved && out.result != DropResult::Copied) return;
    // Marking the events changed first makes rebuild re-read the grid.
    cache_.eventsChanged();
    if (config_.eventsDropped) config_.eventsDropped(out);
    rebuild();
}

// Copies preferences, fonts, metrics and pressed states, but points into config_, cache_ and
// layout_, so the result must not outlive the view.
MonthPaintInput MonthView::paintInput(bool skipSelected) const {
    MonthPaintInput in;
    in.table = config_.table;
    in.grid = &cache_.grid();
    in.layout = &layout_;
    in.colors = &config_.colors;
    in.prefs = config_.prefs;
    in.fonts = config_.fonts;
    in.metrics = metrics_;
    in.today = config_.state ? config_.state->today : Date{};
    in.timeFormat = config_.timeFormat;
    in.pressed = pressed_;
    // Only a panel window that exists and is visible actually covers its cell.
    if (skipSelected && panel_.window() && IsWindowVisible(panel_.window())) {
        in.skipRow = panelRow_;
        in.skipColumn = panelColumn_;
    }
    return in;
}

void MonthView::paint(HDC dc, const RECT& update) {
    if (!visible_ || !config_.table) return;
    RECT r = calendar_;
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    RECT clip{};
    // Nothing is painted when the update rect misses the calendar; only the overlap is copied.
    if (!IntersectRect(&clip, &r, &update)) return;
    // Double-buffered: the whole calendar is drawn off screen and copied once.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
    // If the off-screen DC or bitmap cannot be made, the view is painted straight onto dc.
    if (!mem || !bmp) {
        if (bmp) DeleteObject(bmp);
        if (mem) DeleteDC(mem);
        PaintMonthView(dc, paintInput(true));
        return;
    }
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    // The origin shift lets client coordinates draw into the bitmap, so the fill of r covers
    // exactly the whole bitmap.
    SetViewportOrgEx(mem, -r.left, -r.top, nullptr);
    fillRect(mem, r, config_.colors[colorSegment]);
    PaintMonthView(mem, paintInput(true));
    // Reset before the copy, so the source offsets are bitmap-relative: clip.left - r.left.
    SetViewportOrgEx(mem, 0, 0, nullptr);
    BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, mem,
           clip.left - r.left, clip.top - r.top, SRCCOPY);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
}

MonthMouseResult MonthView::onLButtonDown(int32_t x, int32_t y) {
    MonthMouseResult res;
    // Points outside the calendar are left unhandled for the main window.
    if (!visible_ || !config_.state || !layout_.calendar.contains(x, y)) return res;
    res.handled = true;
    NavButton b = layout_.buttonAt(x, y);
    if (b != NavButton::None) {
        held_ = b;
        pressed_[size_t(b)] = true;
        // Capture keeps the button-up and moves coming here even when the pointer leaves the
        // window.
        SetCapture(main_);
        RECT r = toRECT(layout_.buttons[size_t(b)]);
        InvalidateRect(main_, &r, FALSE);
        return res;
    }
    int32_t row, col;
    // Any cell, including an out-of-month one, selects its date; selectionChanged then rebuilds if
    // the shown month changed.
    if (layout_.cellAt(x, y, row, col)) {
        const MonthCell& c = cache_.grid().cell(row, col);
        res.dateSelected = true;
        res.update = GoToDate(*config_.state, c.date, true);
        selectionChanged();
    }
    return res;
}

MonthMouseResult MonthView::onLButtonUp(int32_t x, int32_t y) {
    MonthMouseResult res;
    // Only a press that started on a navigation button is finished here.
    if (held_ == NavButton::None) return res;
    NavButton b = held_;
    held_ = NavButton::None;
    pressed_ = {};
    if (GetCapture() == main_) ReleaseCapture();
    res.handled = true;
    RECT r = toRECT(layout_.buttons[size_t(b)]);
    InvalidateRect(main_, &r, FALSE);
    // Releasing away from the held button cancels the navigation.
    if (layout_.buttonAt(x, y) == b && config_.state) {
        res.update = NavigateMonth(*config_.state, b);
        if (res.update.rebuild) rebuild();
    }
    return res;
}

MonthMouseResult MonthView::onMouseMove(int32_t x, int32_t y) {
    MonthMouseResult res;
    if (held_ == NavButton::None) return res;
    res.handled = true;
    // The pressed look follows the pointer onto and off the held button, and repaints only when
    // that changes.
    bool inside = layout_.buttonAt(x, y) == held_;
    if (pressed_[size_t(held_)] != inside) {
        pressed_[size_t(held_)] = inside;
        RECT r = toRECT(layout_.buttons[size_t(held_)]);
        InvalidateRect(main_, &r, FALSE);
    }
    return res;
}

bool MonthView::onKeyDown(WPARAM key) {
    // Escape is only consumed while the tooltip is shown.
    if (key == VK_ESCAPE && panel_.tooltipShown()) {
        panel_.hideTooltip();
        return true;
    }
    return false;
}

}  // namespace tavrin::views
