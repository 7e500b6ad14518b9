/*
 * Windows side of the day and week views. It measures the fonts into layout metrics and paints the
 * calendar area from the layout model into an off-screen bitmap. DayWeekView owns the built
 * columns, layout and boxes, plus its scroll bars, "Show Weekends" check box and tracking tooltip.
 * rebuild refills the columns only when the dates, the table's storage or dirty_ changed. relayout
 * then recomputes the geometry, moves the child controls, updates the scroll bars and invalidates.
 * The mouse handlers hit-test boxes and band lines and report edits, adds, menus and drag drops
 * through the result or the config callbacks.
 */
#include "app/views/day_week_view_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/views/month_view_win.h"
#include "app/views/gdi_draw_win.h"

namespace tavrin::views {

namespace {

// A null font selects the stock GUI font. The previous object is returned so the caller can
// restore it.
HGDIOBJ selectFont(HDC dc, HFONT f) {
    return SelectObject(dc, f ? HGDIOBJ(f) : GetStockObject(DEFAULT_GUI_FONT));
}

// Selects the font only long enough to read its metrics, then puts the previous object back.
TEXTMETRICA metricsOf(HDC dc, HFONT font) {
    HGDIOBJ old = selectFont(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    return tm;
}

int32_t textWidth(HDC dc, const std::string& s) {
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &sz);
    return sz.cx;
}

// Draws a single line, and "&" is shown as a character instead of an underline marker.
void drawText(HDC dc, const std::string& text, RECT r, UINT flags) {
    DrawTextA(dc, text.c_str(), int(text.size()), &r, flags | DT_SINGLELINE | DT_NOPREFIX);
}

// A format that tests false falls back to one built from localeTimeFormat on first use.
const TimeFormat& formatOf(const TimeFormat& f) {
    static const TimeFormat locale(localeTimeFormat);
    return f ? f : locale;
}

// The view that the static timer callback forwards to. setHovered sets it, and the destructor
// clears it.
DayWeekView* g_hoverOwner = nullptr;

}  // namespace

// In the Win32 locale data, LOCALE_ITIME is "1" for a 24-hour clock. A failed lookup counts as a
// 12-hour clock.
bool Uses24HourClock() {
    char buf[4] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ITIME, buf, sizeof buf) <= 0) return false;
    return buf[0] == '1';
}

DayWeekFonts dayWeekFontsOf(const ViewFonts& fonts) {
    DayWeekFonts f;
    f.header = HFONT(fonts.font(fontDayWeekHeader));
    f.dayOfWeek = HFONT(fonts.font(fontDayWeekDayOfWeek));
    f.event = HFONT(fonts.font(fontDayWeekEvent));
    f.notes = HFONT(fonts.font(fontDayWeekEventNotes));
    f.timeLabels = HFONT(fonts.font(fontDayWeekTimeLabels));
    f.timeSmall = HFONT(fonts.derived(fontTimeLabelsSmall));
    return f;
}

// Line heights include external leading. The row pitch is the taller of the event and notes lines
// plus 2, so 15 and 13 give 17.
DayWeekFontMetrics measureDayWeekFonts(HDC dc, const DayWeekFonts& fonts, bool uses24Hour) {
    DayWeekFontMetrics m;
    TEXTMETRICA header = metricsOf(dc, fonts.header), dow = metricsOf(dc, fonts.dayOfWeek);
    TEXTMETRICA event = metricsOf(dc, fonts.event), notes = metricsOf(dc, fonts.notes);
    TEXTMETRICA labels = metricsOf(dc, fonts.timeLabels);
    m.layout.headerLine = header.tmHeight + header.tmExternalLeading;
    m.layout.columnTitleLine = dow.tmHeight + dow.tmExternalLeading;
    m.layout.pitch = std::max(event.tmHeight + event.tmExternalLeading,
                              notes.tmHeight + notes.tmExternalLeading) + 2;
    m.eventAscent = event.tmAscent;
    m.labelHeight = labels.tmHeight;
    // The label column fits the widest label of either form.
    int32_t widest = 0;
    HGDIOBJ old = selectFont(dc, fonts.timeLabels);
    // The tall form's number is measured in the time-label font, the font paint uses for it.
    for (int32_t h = 0; h < 24; ++h) widest = std::max(widest, textWidth(dc, hourLabel(h, uses24Hour, true).number));
    int32_t number = widest;
    selectFont(dc, fonts.timeSmall);
    // The suffix room fits the widest of "am", "pm" and "00", whichever clock is in use.
    int32_t suffix = std::max({textWidth(dc, "am"), textWidth(dc, "pm"), textWidth(dc, "00")});
    selectFont(dc, fonts.event);
    int32_t single = 0;
    // The short form is measured in the event font, because paint draws short labels in that font.
    for (int32_t h = 0; h < 24; ++h) single = std::max(single, textWidth(dc, hourLabel(h, uses24Hour, false).number));
    SelectObject(dc, old);
    // Adds 10 pixels of margin. For example, number 20 + suffix 14 and a short form of 40 give 50.
    m.layout.labelWidth = std::max(number + suffix, single) + 10;
    m.layout.scrollBarWidth = GetSystemMetrics(SM_CXVSCROLL);
    return m;
}

// ---- Painting -----------------------------------------------------------------------

namespace {

void paintBox(HDC dc, const DayWeekPaintInput& in, const TimedBox& b, bool selected) {
    const ColorSet& c = *in.colors;
    const StoredEvent& e = in.table->events[size_t(b.event)];
    // Fill and outline: the event's colours, its category's, else the defaults.
    EventStyle own = resolveEventStyle(*in.table, e.ev, 0xFFFFFFFF);
    const bool definesText = own.text != 0xFFFFFFFF;
    COLORREF fill = own.hasBackground ? own.background : c[colorDWTimedBack];
    COLORREF outline = definesText ? own.text : c[colorDWTimedBorder];
    COLORREF text = definesText ? own.text
                                : isAcknowledged(e.ev, b.date) ? c[colorMonthAckEvent] : c[colorMonthEvent];
    if (in.blackAndWhite) {
        fill = RGB(255, 255, 255);
        text = outline = RGB(0, 0, 0);
    }
    // The selected box gets the highlight colour and a 2-pixel pen, even in black and white.
    if (selected) outline = c[colorDWHighlite];
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, selected ? 2 : 1, outline);
    HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
    // The left edge is moved in one pixel. The bottom is extended by one because timedBoxRect
    // makes the bottom inclusive.
    RoundRect(dc, b.rect.left + 1, b.rect.top, b.rect.right, b.rect.bottom + 1, b.corner, b.corner);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(brush);
    DeleteObject(pen);

    const int32_t p = in.metrics.layout.pitch;
    OccurrenceCaption cap =
        occurrenceCaption(e.ev, b.date, in.prefs.displayOptions & kTimedFormatBits, formatOf(in.timeFormat));
    // The box's place tells its time: the line is the caption alone.
    const std::string& caption = cap.caption;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    // The text is inset by half a pitch plus one and is a pitch narrower than the box, which keeps
    // it off the rounded corners.
    const int32_t x = b.rect.left + p / 2 + 1;
    const int32_t width = std::max(0, b.rect.width() - p);
    const int32_t lineTop = b.rect.top + 1;
    HGDIOBJ old = selectFont(dc, in.fonts.event);
    RECT r{x, lineTop, x + width, lineTop + p};
    std::string comment;
    // A comment is read only when commentLength exceeds 1, and it stops at the first NUL.
    if (e.ev.commentLength > 1) comment = std::string(e.comment.c_str());
    // The height is inclusive, hence the +1. With p = 17, a one-row box is 17 high, under 34, so
    // the comment follows the caption on the same line after "; " in the notes font.
    const bool twoRows = b.rect.height() + 1 >= 2 * p;
    if (!comment.empty() && !twoRows) {
        // The caption's width is capped at the text width, so the comment starts right after the
        // caption or not at all.
        int32_t w = std::min(textWidth(dc, caption), width);
        drawText(dc, caption, r, DT_LEFT | DT_TOP | DT_END_ELLIPSIS);
        selectFont(dc, in.fonts.notes);
        RECT rest{x + w, lineTop, x + width, lineTop + p};
        if (rest.right > rest.left) drawText(dc, "; " + comment, rest, DT_LEFT | DT_TOP | DT_END_ELLIPSIS);
    } else {
        drawText(dc, caption, r, DT_LEFT | DT_TOP | DT_END_ELLIPSIS);
        if (!comment.empty()) {
            selectFont(dc, in.fonts.notes);
            // The comment line is clipped at the box's bottom, and its line breaks become spaces
            // because drawText draws one line.
            RECT next{x, lineTop + p, x + width, std::min<LONG>(lineTop + 2 * p, b.rect.bottom)};
            for (char& ch : comment)
                if (ch == '\r' || ch == '\n') ch = ' ';
            drawText(dc, comment, next, DT_LEFT | DT_TOP | DT_END_ELLIPSIS);
        }
    }
    SelectObject(dc, old);
}

}  // namespace

// Does nothing when any input pointer is null. It paints the background, title, column fills,
// untimed band and then the time grid, each clipped to its part.
void PaintDayWeekView(HDC dc, const DayWeekPaintInput& in) {
    if (!in.table || !in.columns || !in.layout || !in.boxes || !in.colors) return;
    const DayWeekLayout& l = *in.layout;
    const ColorSet& c = *in.colors;
    const int32_t p = std::max(l.grid.pitch, 1);
    const int32_t g = l.grid.gridMinutes;
    // An invalid today gives -1, and each column's day number is compared against it.
    const int64_t todayNumber = isValidDate(in.today) ? dayNumber(in.today) : -1;
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = selectFont(dc, in.fonts.header);

    // The whole area first, then the header with its title.
    fillRect(dc, toRECT(l.calendar), c[colorSegment]);
    SetTextColor(dc, c[colorMonthHeader]);
    // A caller-supplied title wins. Otherwise the week view uses the first and last columns, the
    // day view uses its single date, and no columns gives an empty title.
    std::string title = !in.title.empty() ? in.title
                        : l.columns.empty() ? std::string()
                        : in.weekView ? weekTitle(l.columns.front().date, l.columns.back().date)
                                      : dayTitle(l.columns.front().date);
    drawText(dc, title, toRECT(l.titleText), DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);

    // Column titles, backgrounds and the band's lines.
    for (size_t i = 0; i < l.columns.size(); ++i) {
        const DayWeekColumnLayout& col = l.columns[i];
        const bool isToday = dayNumber(col.date) == todayNumber;
        const bool weekend = isWeekendDay(dayOfWeek(col.date), in.prefs.startWeekend);
        // Today gets its own colour only when that colour differs from the normal segment colour.
        // Otherwise a weekend today shows the weekend colour.
        COLORREF back = isToday && c[colorTodaySegment] != c[colorSegment] ? c[colorTodaySegment]
                        : weekend ? c[colorWeekendSegment] : c[colorSegment];
        if (in.blackAndWhite) back = RGB(255, 255, 255);
        fillRect(dc, toRECT(col.band), back);
        fillRect(dc, toRECT(col.grid), back);
        selectFont(dc, in.fonts.dayOfWeek);
        SetTextColor(dc, isToday ? c[colorMonthToday] : c[colorMonthDayOfWeek]);
        char text[48];
        // The default column title is the short weekday name and month/day. A columnTitle callback
        // replaces it.
        std::snprintf(text, sizeof text, "%s %d/%d", weekdayShortName(dayOfWeek(col.date)), col.date.month,
                      col.date.day);
        drawText(dc, in.columnTitle ? in.columnTitle(col.date) : std::string(text), toRECT(col.title),
                 DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
        // Each column's left separator runs from its title down to the calendar's bottom.
        line(dc, col.title.left, col.title.top, col.title.left, l.calendar.bottom, c[colorDWHourGrid]);
    }
    line(dc, l.bandArea.left, l.bandArea.top, l.bandArea.right, l.bandArea.top, c[colorDWHourGrid]);
    // Drawn one pixel above the grid, across the label column too, filling the gap
    // sizeDayWeekBands leaves.
    line(dc, l.calendar.left, l.gridArea.top - 1, l.bandArea.right, l.gridArea.top - 1, c[colorDWHourGrid]);

    // Untimed events, one a line, clipped to the band.
    {
        // Saves the DC and clips to the band so long lists cannot spill onto the grid. RestoreDC
        // removes the clip.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, l.bandArea.left, l.bandArea.top, l.bandArea.right, l.bandArea.bottom);
        selectFont(dc, in.fonts.event);
        for (size_t i = 0; i < in.columns->size() && i < l.columns.size(); ++i) {
            const DayColumn& col = (*in.columns)[i];
            const Rect& band = l.columns[i].band;
            for (size_t k = 0; k < col.untimed.size(); ++k) {
                // Lines are offset by firstUntimedRow. With 2, line k = 2 sits at the band's top,
                // and earlier ones are skipped.
                const int32_t top = band.top + (int32_t(k) - l.firstUntimedRow) * p;
                if (top + p <= band.top) continue;
                if (top >= band.bottom) break;
                const StoredEvent& e = in.table->events[size_t(col.untimed[k])];
                // The acknowledged or normal colour is passed as the default, so the event's own
                // style colour wins when it has one.
                uint32_t def = isAcknowledged(e.ev, col.date) ? c[colorMonthAckEvent] : c[colorMonthEvent];
                EventStyle s = resolveEventStyle(*in.table, e.ev, def);
                RECT r{band.left + 2, top + 1, band.right - 2, top + p - 1};
                if (s.hasBackground && !in.blackAndWhite) fillRect(dc, r, s.background);
                SetTextColor(dc, in.blackAndWhite ? RGB(0, 0, 0) : s.text);
                OccurrenceCaption cap = occurrenceCaption(e.ev, col.date, in.prefs.displayOptions & kTimedFormatBits,
                                                          formatOf(in.timeFormat));
                RECT t{r.left + (s.border ? 3 : 2), r.top, r.right - 2, r.bottom};
                drawText(dc, cap.caption, t, DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS);
                if (s.border) frameRect(dc, r, s.text);
            }
        }
        RestoreDC(dc, saved);
    }

    // The time grid: lines, labels, the current time, the boxes.
    int saved = SaveDC(dc);
    // The clip includes the label column, so labels and hour lines stay inside the grid's height.
    IntersectClipRect(dc, l.calendar.left, l.gridArea.top, l.gridArea.right, l.gridArea.bottom);
    fillRect(dc, toRECT(l.labels), in.blackAndWhite ? RGB(255, 255, 255) : c[colorSegment]);
    const bool todayShown = std::any_of(l.columns.begin(), l.columns.end(),
                                        [&](const DayWeekColumnLayout& col) { return dayNumber(col.date) == todayNumber; });
    const bool tall = hourLabelIsTall(g, p, in.metrics.labelHeight);
    // Line k is the bottom edge of row k - 1. Hour lines start in the label column, and minor
    // lines cover only the event area. With g = 15, k = 4 is the first hour line.
    for (int32_t k = 1; k <= l.rows; ++k) {
        const int32_t y = l.grid.gridTop + (k - l.grid.firstRow) * p;
        // Lines more than a pitch outside the visible grid are skipped.
        if (y < l.gridArea.top - p || y > l.gridArea.bottom + p) continue;
        const bool hour = (k * g) % 60 == 0;
        if (hour)
            line(dc, l.labels.left + 4, y, l.gridArea.right, y, c[colorDWHourGrid]);
        else
            line(dc, l.gridArea.left, y, l.gridArea.right, y, c[colorDWMinorGrid]);
    }
    // Labels take the today colour only in the day view and only when that day is today.
    SetTextColor(dc, todayShown && !in.weekView ? c[colorMonthToday] : c[colorMonthDay]);
    for (int32_t h = 0; h < 24; ++h) {
        const int32_t y = timeToY(l.grid, h * 60);
        // An hour covers 60 / g rows. It is skipped when those rows all lie above or below the
        // visible grid.
        if (y + 60 / g * p < l.gridArea.top || y > l.gridArea.bottom) continue;
        HourLabel label = hourLabel(h, in.uses24Hour, tall);
        const int32_t right = l.labels.right - 4;
        // The tall form right-aligns the small suffix, then right-aligns the number just left of
        // it, one pixel higher.
        if (tall) {
            selectFont(dc, in.fonts.timeSmall);
            int32_t sw = textWidth(dc, label.suffix);
            RECT s{right - sw, y + 2, right, y + 2 + p};
            drawText(dc, label.suffix, s, DT_RIGHT | DT_TOP);
            selectFont(dc, in.fonts.timeLabels);
            RECT n{l.labels.left, y + 1, right - sw, y + 1 + in.metrics.labelHeight};
            drawText(dc, label.number, n, DT_RIGHT | DT_TOP);
        } else {
            selectFont(dc, in.fonts.event);
            RECT n{l.labels.left, y + 1, right, y + 1 + p};
            drawText(dc, label.number, n, DT_RIGHT | DT_TOP);
        }
    }
    // Narrowing the clip to the event area keeps the current-time line and the boxes out of the
    // label column.
    IntersectClipRect(dc, l.gridArea.left, l.gridArea.top, l.gridArea.right, l.gridArea.bottom);
    // The current time is a 2-pixel line drawn only in today's column, and not at all when
    // nowMinutes is negative.
    if (in.nowMinutes >= 0)
        for (const DayWeekColumnLayout& col : l.columns)
            if (dayNumber(col.date) == todayNumber) {
                const int32_t y = timeToY(l.grid, in.nowMinutes);
                line(dc, col.grid.left, y, col.grid.right, y, c[colorDWCurrentTime]);
                line(dc, col.grid.left, y + 1, col.grid.right, y + 1, c[colorDWCurrentTime]);
            }
    // Boxes are drawn in list order, so later ones cover earlier ones, the order boxAt searches in
    // reverse.
    for (size_t i = 0; i < in.boxes->size(); ++i) {
        const TimedBox& b = (*in.boxes)[i];
        if (b.rect.bottom < l.gridArea.top || b.rect.top > l.gridArea.bottom) continue;
        // Skips a box whose table index is outside the table.
        if (b.event < 0 || b.event >= in.table->count()) continue;
        paintBox(dc, in, b, int32_t(i) == in.selectedBox);
    }
    RestoreDC(dc, saved);
    SelectObject(dc, oldFont);
}

// ---- DayWeekView ---------------------------------------------------------------------

DayWeekView::~DayWeekView() {
    // Clearing the hover owner keeps the timer callback off a destroyed view. Then the timer is
    // stopped and the tooltip window destroyed.
    if (g_hoverOwner == this) g_hoverOwner = nullptr;
    if (timerOn_ && main_) KillTimer(main_, kHoverTimerId);
    if (tooltip_) DestroyWindow(tooltip_);
}

// The controls are created without WS_VISIBLE. placeControls later sizes and shows them. Their ids
// route WM_VSCROLL and WM_COMMAND to onVScroll and onCommand.
bool DayWeekView::attach(HWND main) {
    main_ = main;
    HINSTANCE inst = HINSTANCE(GetWindowLongPtrA(main, GWLP_HINSTANCE));
    bandBar_ = CreateWindowExA(0, "SCROLLBAR", nullptr, WS_CHILD | SBS_VERT, 0, 0, 10, 10, main,
                               HMENU(INT_PTR(kUntimedScrollBarId)), inst, nullptr);
    gridBar_ = CreateWindowExA(0, "SCROLLBAR", nullptr, WS_CHILD | SBS_VERT, 0, 0, 10, 10, main,
                               HMENU(INT_PTR(kGridScrollBarId)), inst, nullptr);
    weekends_ = CreateWindowExA(0, "BUTTON", "Show Weekends", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 110, 20,
                                main, HMENU(INT_PTR(kShowWeekendsId)), inst, nullptr);
    if (weekends_) SendMessageA(weekends_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    tooltip_ = createTrackingTooltip(main, main);
    // Succeeds when the three controls exist, whether or not the tooltip was created.
    return bandBar_ && gridBar_ && weekends_;
}

void DayWeekView::setDropDowns(HWND monthList, HWND yearList) {
    monthList_ = monthList;
    yearList_ = yearList;
}

void DayWeekView::configure(const DayWeekViewConfig& config) {
    // Only a change in whether a filter is set marks the columns dirty, not a change between two
    // filters.
    const bool filterSwap = bool(config.filter) != bool(config_.filter);
    config_ = config;
    if (filterSwap) dirty_ = true;
    HDC screen = GetDC(main_);
    // The fonts are measured on a screen DC on every call, so new fonts take effect at the next
    // relayout.
    metrics_ = measureDayWeekFonts(screen, config_.fonts, config_.uses24Hour);
    ReleaseDC(main_, screen);
    // A new grid size starts again from the working day.
    const int32_t g = validGridMinutes(config_.prefs.gridMinutes);
    // A new grid size, or a firstRow_ that is still negative, puts the first row back one hour
    // before the working day.
    if (g != gridMinutes_ || firstRow_ < 0) {
        gridMinutes_ = g;
        firstRow_ = initialFirstRow(config_.prefs.workdayStart, g);
    }
    // Keeps the check box in step with the preference passed in.
    if (weekends_) SendMessageA(weekends_, BM_SETCHECK, config_.prefs.showWeekends ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::vector<Date> DayWeekView::shownDates() const {
    // Without state there are no dates. The week view gives its week, and the day view gives only
    // the shown date.
    if (!config_.state) return {};
    const Date& shown = config_.state->shownDate;
    if (view_ == CalendarView::Week)
        return weekViewDates(shown, config_.prefs.startWeek, config_.prefs.showWeekends, config_.prefs.startWeekend);
    return {shown};
}

void DayWeekView::rebuild() {
    // Does nothing without a table, without state, or while the view is hidden.
    if (!config_.table || !config_.state || !visible()) return;
    std::vector<Date> dates = shownDates();
    // The table counts as unchanged while its vector keeps the same storage and size. Edits that
    // keep both must set dirty_, as onLButtonUp does.
    const bool same = !dirty_ && dates == dates_ &&
                      tableData_ == static_cast<const void*>(config_.table->events.data()) &&
                      tableSize_ == config_.table->events.size();
    if (!same) {
        dates_ = dates;
        tableData_ = config_.table->events.data();
        tableSize_ = config_.table->events.size();
        // dirty_ stays true when BuildDayColumns fails, so the next rebuild tries again.
        dirty_ = !BuildDayColumns(*config_.table, dates_, config_.filter, columns_);
        ++builds_;
        // Box and event indices refer to the old columns, so hover and press are cleared.
        hoveredBox_ = pressedBox_ = -1;
        hoveredEvent_ = -1;
    }
    relayout();
}

void DayWeekView::layout(const RECT& calendar) {
    calendar_ = calendar;
    if (visible()) relayout();
}

void DayWeekView::relayout() {
    // The drop-downs' width is read from their windows with a 4-pixel gap, the same gap
    // placeControls uses.
    DayWeekMetrics m = metrics_.layout;
    RECT mr{}, yr{};
    if (monthList_ && yearList_) {
        GetWindowRect(monthList_, &mr);
        GetWindowRect(yearList_, &yr);
        m.dropDownsWidth = (mr.right - mr.left) + 4 + (yr.right - yr.left);
    }
    int32_t untimed = 0;
    // The band is sized by the untimed events of all columns added together.
    for (const DayColumn& c : columns_) untimed += int32_t(c.untimed.size());
    layout_ = LayoutDayWeek(toRect(calendar_), view_ == CalendarView::Week, dates_, untimed, gridMinutes_,
                            firstRow_, firstUntimedRow_, m);
    // Takes back the positions LayoutDayWeek clamped, so the scroll bars and later scrolling start
    // from values in range.
    firstRow_ = layout_.grid.firstRow;
    firstUntimedRow_ = layout_.firstUntimedRow;
    if (config_.table) boxes_ = layoutTimedBoxes(*config_.table, columns_, layout_);
    placeControls();
    updateScrollBars();
    if (main_) InvalidateRect(main_, &calendar_, FALSE);
}

void DayWeekView::placeControls() {
    const bool on = visible();
    // A control is shown only when it is wanted and its rectangle has area. Otherwise it is
    // hidden.
    auto place = [&](HWND w, const Rect& r, bool show) {
        if (!w) return;
        if (show && r.width() > 0 && r.height() > 0)
            SetWindowPos(w, HWND_TOP, r.left, r.top, r.width(), r.height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
        else
            ShowWindow(w, SW_HIDE);
    };
    place(bandBar_, layout_.bandScroll, on);
    place(gridBar_, layout_.gridScroll, on);
    place(weekends_, layout_.weekendsCheck, on && view_ == CalendarView::Week);
    if (on && monthList_ && yearList_) {
        RECT mr{};
        GetWindowRect(monthList_, &mr);
        // The drop-downs keep their size. The year list goes 4 pixels right of the month list,
        // matching the width relayout measured.
        int32_t x = layout_.dropDowns.left, y = layout_.dropDowns.top;
        SetWindowPos(monthList_, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        SetWindowPos(yearList_, HWND_TOP, x + (mr.right - mr.left) + 4, y, 0, 0,
                     SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

void DayWeekView::updateScrollBars() {
    // nMax = range + page - 1 makes the largest thumb position equal range. For example, range 28
    // with page 20 gives 0..47. With no range the bar stays visible but disabled.
    auto set = [](HWND bar, int32_t range, int32_t page, int32_t pos) {
        if (!bar) return;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = range > 0 ? range + page - 1 : 0;
        si.nPage = UINT(range > 0 ? page : 0);
        si.nPos = pos;
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
        EnableScrollBar(bar, SB_CTL, range > 0 ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    };
    set(bandBar_, layout_.sizes.bandRange, layout_.sizes.bandLines, firstUntimedRow_);
    set(gridBar_, layout_.sizes.gridRange, layout_.sizes.gridRowsShown, firstRow_);
}

void DayWeekView::show(CalendarView view) {
    // Any view other than Day or Week hides the controls and the tooltip and leaves the state
    // alone.
    const bool on = view == CalendarView::Day || view == CalendarView::Week;
    const bool changed = view != view_;
    view_ = on ? view : CalendarView::None;
    if (!on) {
        hideTooltip();
        for (HWND w : {bandBar_, gridBar_, weekends_})
            if (w) ShowWindow(w, SW_HIDE);
        return;
    }
    // Switching between day and week marks the columns dirty, because the dates differ.
    if (changed) dirty_ = true;
    rebuild();
}

void DayWeekView::paint(HDC dc, const RECT& update) {
    if (!visible()) return;
    RECT area;
    // Paints nothing when the update region misses the calendar or the calendar has no area.
    if (!IntersectRect(&area, &update, &calendar_)) return;
    const int32_t w = calendar_.right - calendar_.left, h = calendar_.bottom - calendar_.top;
    if (w <= 0 || h <= 0) return;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    // Shifting the viewport lets PaintDayWeekView use client coordinates while drawing into a
    // bitmap the calendar's size. The whole bitmap is then copied in one BitBlt, which avoids
    // flicker.
    SetViewportOrgEx(mem, -calendar_.left, -calendar_.top, nullptr);
    DayWeekPaintInput in;
    in.table = config_.table;
    in.columns = &columns_;
    in.layout = &layout_;
    in.boxes = &boxes_;
    in.colors = &config_.colors;
    in.prefs = config_.prefs;
    in.fonts = config_.fonts;
    in.metrics = metrics_;
    in.weekView = view_ == CalendarView::Week;
    in.today = config_.state ? config_.state->today : Date{};
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The current time is read on every paint, so each repaint moves the current-time line.
    in.nowMinutes = now.wHour * 60 + now.wMinute;
    in.timeFormat = config_.timeFormat;
    in.uses24Hour = config_.uses24Hour;
    // The hovered box is drawn as the selected one.
    in.selectedBox = hoveredBox_;
    PaintDayWeekView(mem, in);
    SetViewportOrgEx(mem, 0, 0, nullptr);
    BitBlt(dc, calendar_.left, calendar_.top, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
}

int32_t DayWeekView::boxAt(int32_t x, int32_t y) const {
    // Only points inside the visible grid can hit a box. Hit tests include the bottom edge and
    // exclude the right, matching the inclusive bottom of timedBoxRect.
    if (!layout_.gridArea.contains(x, y)) return -1;
    // Later boxes are drawn over earlier ones: the topmost wins.
    for (size_t i = boxes_.size(); i-- > 0;)
        if (x >= boxes_[i].rect.left && x < boxes_[i].rect.right && y >= boxes_[i].rect.top &&
            y <= boxes_[i].rect.bottom)
            return int32_t(i);
    return -1;
}

bool DayWeekView::untimedAt(int32_t x, int32_t y, int32_t& event, Date& date) const {
    if (!layout_.bandArea.contains(x, y)) return false;
    const int32_t c = layout_.columnAt(x);
    if (c < 0 || size_t(c) >= columns_.size()) return false;
    // The line index adds the scroll offset. With pitch 17, y 40 below the band's top and
    // firstUntimedRow 2, it is 2 + 2 = 4.
    const int32_t k = (y - layout_.bandArea.top) / std::max(layout_.grid.pitch, 1) + layout_.firstUntimedRow;
    const DayColumn& col = columns_[size_t(c)];
    if (k < 0 || size_t(k) >= col.untimed.size()) return false;
    event = col.untimed[size_t(k)];
    date = col.date;
    return true;
}

void DayWeekView::setHovered(int32_t event, const Date& date, const RECT& r) {
    // Hovering the same event on the same date again changes nothing, which keeps the rest timer
    // running.
    if (event == hoveredEvent_ && date == hoveredDate_) return;
    hoveredEvent_ = event;
    hoveredDate_ = date;
    hideTooltip();
    if (config_.statusText) {
        std::string text;
        if (event >= 0 && config_.table) {
            OccurrenceCaption cap = occurrenceCaption(config_.table->events[size_t(event)].ev, date,
                                                      config_.prefs.displayOptions & kTimedFormatBits,
                                                      formatOf(config_.timeFormat));
            // The status line puts the time line before the caption when there is one.
            text = cap.timeLine.empty() ? cap.caption : cap.timeLine + " " + cap.caption;
        }
        config_.statusText(text);
    }
    // Repaints so the highlight follows the hovered box.
    if (main_) InvalidateRect(main_, &calendar_, FALSE);
    if (event < 0) return;
    tipRect_ = r;
    // restSince_ starts the rest that hoverTimer measures before it shows the tooltip.
    restSince_ = GetTickCount();
    if (eventTooltip(config_.prefs.displayOptions) != EventTooltip::Never && main_) {
        g_hoverOwner = this;
        // The 100 ms timer polls the pointer. It runs only when tooltips are not set to Never.
        SetTimer(main_, kHoverTimerId, 100, hoverTimerProc);
        timerOn_ = true;
    }
}

void CALLBACK DayWeekView::hoverTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    if (g_hoverOwner) g_hoverOwner->hoverTimer();
}

void DayWeekView::hoverTimer() {
    POINT p;
    GetCursorPos(&p);
    POINT local = p;
    ScreenToClient(main_, &local);
    // The hover holds only while the pointer is over the main window and inside the hovered
    // rectangle, with no drag, and the window neither minimised nor disabled.
    const bool still = WindowFromPoint(p) == main_ && PtInRect(&tipRect_, local) && !dragging_ &&
                       !IsIconic(main_) && IsWindowEnabled(main_) && hoveredEvent_ >= 0 && visible();
    const EventTooltip mode = eventTooltip(config_.prefs.displayOptions);
    if (!still || mode == EventTooltip::Never) {
        hideTooltip();
        // Losing the hover stops both the tooltip and the timer.
        if (timerOn_) KillTimer(main_, kHoverTimerId);
        timerOn_ = false;
        return;
    }
    bool want = tipShown_;
    if (mode == EventTooltip::Always) {
        // In Always mode the tip appears after resting for the double-click time and then stays.
        // In the other mode it shows only while Ctrl is held.
        want = tipShown_ || GetTickCount() - restSince_ >= GetDoubleClickTime();
    } else {
        want = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    }
    if (want == tipShown_) return;
    if (!want) {
        hideTooltip();
        return;
    }
    if (!tooltip_ || !config_.table) return;
    // The text is built when the tip is shown, from the hovered event and date.
    const StoredEvent& e = config_.table->events[size_t(hoveredEvent_)];
    OccurrenceCaption cap = occurrenceCaption(e.ev, hoveredDate_, config_.prefs.displayOptions & kTimedFormatBits,
                                              formatOf(config_.timeFormat));
    tipText_ = hoverTooltipText(&cap, e);
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = main_;
    ti.uId = UINT_PTR(main_);
    ti.lpszText = const_cast<char*>(tipText_.c_str());
    SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, LPARAM(&ti));
    SendMessageA(tooltip_, TTM_TRACKACTIVATE, TRUE, LPARAM(&ti));
    RECT tr;
    GetWindowRect(tooltip_, &tr);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoA(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &mi);
    // The tip is placed near the pointer, using the cursor height, the tip's size and the work
    // area of the pointer's monitor.
    Rect place = placeHoverTooltip(p.x, p.y, GetSystemMetrics(SM_CYCURSOR), tr.right - tr.left,
                                   tr.bottom - tr.top, toRect(mi.rcWork));
    SendMessageA(tooltip_, TTM_TRACKPOSITION, 0, MAKELPARAM(place.left, place.top));
    tipShown_ = true;
}

void DayWeekView::hideTooltip() {
    // Deactivates the tip only if it is shown. tipShown_ ends false either way.
    if (tooltip_ && tipShown_) {
        TOOLINFOA ti{};
        ti.cbSize = TTTOOLINFOA_V1_SIZE;
        ti.hwnd = main_;
        ti.uId = UINT_PTR(main_);
        SendMessageA(tooltip_, TTM_TRACKACTIVATE, FALSE, LPARAM(&ti));
    }
    tipShown_ = false;
}

DayWeekMouseResult DayWeekView::onMouseMove(int32_t x, int32_t y) {
    DayWeekMouseResult r;
    if (!visible() || !PtInRect(&calendar_, POINT{x, y})) {
        // Leaving the calendar clears the hover, except during a drag, which keeps it until the
        // button comes up.
        if (visible() && hoveredEvent_ >= 0 && !dragging_) setHovered(-1, {}, {});
        return r;
    }
    r.handled = true;
    // A drag starts only after the pointer moves beyond the system's drag distance from the press
    // point. Capturing the mouse then keeps events coming outside the window.
    if (pressedBox_ >= 0 && !dragging_ &&
        (std::abs(x - pressPoint_.x) > GetSystemMetrics(SM_CXDRAG) ||
         std::abs(y - pressPoint_.y) > GetSystemMetrics(SM_CYDRAG))) {
        dragging_ = true;
        hideTooltip();
        SetCapture(main_);
    }
    if (dragging_) {
        // Holding Ctrl shows the copy cursor when one is configured. Otherwise the drag cursor
        // shows, or the arrow when neither is set.
        const bool copy = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        HCURSOR cursor = copy && config_.copyCursor ? config_.copyCursor : config_.dragCursor;
        SetCursor(cursor ? cursor : LoadCursor(nullptr, IDC_ARROW));
        return r;
    }
    // Boxes are tested before the band, and the grid and band do not overlap, so at most one of
    // them hits.
    const int32_t b = boxAt(x, y);
    if (b >= 0) {
        hoveredBox_ = b;
        setHovered(boxes_[size_t(b)].event, boxes_[size_t(b)].date, toRECT(boxes_[size_t(b)].rect));
        return r;
    }
    hoveredBox_ = -1;
    int32_t event = -1;
    Date date;
    if (untimedAt(x, y, event, date)) {
        const int32_t p = std::max(layout_.grid.pitch, 1);
        const int32_t c = layout_.columnAt(x);
        // The row is taken without the scroll offset, so the tooltip rectangle lines up with the
        // visible line.
        const int32_t row = (y - layout_.bandArea.top) / p;
        Rect band = layout_.columns[size_t(c)].band;
        setHovered(event, date, RECT{band.left, band.top + row * p, band.right, band.top + row * p + p});
        return r;
    }
    setHovered(-1, {}, {});
    return r;
}

DayWeekMouseResult DayWeekView::onLButtonDown(int32_t x, int32_t y) {
    DayWeekMouseResult r;
    if (!visible() || !PtInRect(&calendar_, POINT{x, y})) return r;
    r.handled = true;
    const int32_t c = layout_.columnAt(x);
    // A click in a column's grid, band or title selects that column's date, unless it is already
    // selected. GoToDate's result goes back in r.update.
    if (c >= 0 && (layout_.gridArea.contains(x, y) || layout_.bandArea.contains(x, y) ||
                   layout_.columns[size_t(c)].title.contains(x, y)) && config_.state &&
        !(layout_.columns[size_t(c)].date == config_.state->selectedDate)) {
        r.update = GoToDate(*config_.state, layout_.columns[size_t(c)].date, false);
    }
    // The press point and box are kept so onMouseMove can start a drag.
    pressedBox_ = boxAt(x, y);
    pressPoint_ = {x, y};
    dragging_ = false;
    return r;
}

DayWeekMouseResult DayWeekView::onLButtonUp(int32_t x, int32_t y) {
    DayWeekMouseResult r;
    // The press and drag state is cleared and the capture released before any early return, so
    // every button-up ends the drag.
    const int32_t pressed = pressedBox_;
    const bool wasDragging = dragging_;
    pressedBox_ = -1;
    dragging_ = false;
    if (wasDragging) ReleaseCapture();
    if (!visible() || !wasDragging || pressed < 0 || size_t(pressed) >= boxes_.size()) return r;
    r.handled = true;
    // Dropped on a column of the grid: the event moves (or with Ctrl is copied)
    // to that day and, keeping its length, to the row under the pointer.
    const int32_t c = layout_.columnAt(x);
    if (c < 0 || !layout_.gridArea.contains(x, y) || !config_.table || !config_.state) return r;
    if (config_.mayChangeEvents && !config_.mayChangeEvents()) return r;
    const TimedBox box = boxes_[size_t(pressed)];
    const Date target = layout_.columns[size_t(c)].date;
    // Subtracting the grab offset keeps the pointer's spot within the box. yToTime then snaps the
    // new top to the start of its row.
    const int32_t minutes = yToTime(layout_.grid, y - (pressPoint_.y - box.rect.top));
    const StoredEvent& src = config_.table->events[size_t(box.event)];
    if (!isDragMovable(src.ev, src.exceptions)) return r;
    const Event before = src.ev;
    // Dropping on the same date and start changes nothing.
    if (target == box.date && minutes == box.interval.start) return r;
    const bool copy = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    // dropEventOnDate moves or copies the event to the target day, with the shown year passed
    // along. Only a move or a copy goes on to set the time.
    DropOutcome out = dropEventOnDate(*config_.table, box.event, target, config_.state->shownDate.year, copy);
    if (out.result != DropResult::Moved && out.result != DropResult::Copied) return r;
    if (out.index >= 0 && out.index < config_.table->count()) {
        Event& e = config_.table->events[size_t(out.index)].ev;
        // The length comes from the event as it was before the drop. The end is held to 23:59, so
        // a two-hour event dropped at 23:00 ends at 23:59.
        const int32_t length = std::max(0, (before.endHour * 60 + before.endMinute) -
                                               (before.startHour * 60 + before.startMinute));
        const int32_t start = std::clamp(minutes, 0, 1439);
        const int32_t end = std::min(start + length, 1439);
        e.startHour = start / 60;
        e.startMinute = start % 60;
        e.endHour = end / 60;
        e.endMinute = end % 60;
    }
    // dirty_ makes the next rebuild refill the columns even if the table's storage and size are
    // unchanged.
    dirty_ = true;
    if (config_.eventsDropped) config_.eventsDropped(out);
    return r;
}

DayWeekMouseResult DayWeekView::onDoubleClick(int32_t x, int32_t y) {
    DayWeekMouseResult r;
    if (!visible() || !PtInRect(&calendar_, POINT{x, y})) return r;
    const int32_t b = boxAt(x, y);
    int32_t event = -1;
    Date date;
    // Double-clicking a box or an untimed line asks to edit that event on that date.
    if (b >= 0) {
        r.handled = r.edit = true;
        r.eventIndex = boxes_[size_t(b)].event;
        r.date = boxes_[size_t(b)].date;
        return r;
    }
    if (untimedAt(x, y, event, date)) {
        r.handled = r.edit = true;
        r.eventIndex = event;
        r.date = date;
        return r;
    }
    const int32_t c = layout_.columnAt(x);
    if (c < 0) return r;
    // An empty spot on the grid asks to add an event at that row's time. An empty band spot adds
    // one without minutes, and anywhere else does nothing.
    if (layout_.gridArea.contains(x, y)) {
        r.minutes = yToTime(layout_.grid, y);
    } else if (!layout_.bandArea.contains(x, y)) {
        return r;
    }
    r.handled = r.addAt = true;
    r.date = layout_.columns[size_t(c)].date;
    return r;
}

bool DayWeekView::onRButtonUp(int32_t x, int32_t y) {
    if (!visible() || !PtInRect(&calendar_, POINT{x, y}) || !config_.table) return false;
    int32_t event = -1;
    Date date;
    const int32_t b = boxAt(x, y);
    // The menu targets the box, the untimed line, or else just the column's date with no event.
    if (b >= 0) {
        event = boxes_[size_t(b)].event;
        date = boxes_[size_t(b)].date;
    } else if (!untimedAt(x, y, event, date)) {
        const int32_t c = layout_.columnAt(x);
        if (c < 0) return false;
        date = layout_.columns[size_t(c)].date;
    }
    bool dayHasEvents = false;
    // dayHasEvents is true when the matching column holds any untimed or timed event.
    for (const DayColumn& col : columns_)
        if (col.date == date) dayHasEvents = !col.untimed.empty() || !col.timed.empty();
    const int32_t menu =
        dayPanelMenu(event >= 0 ? &config_.table->events[size_t(event)].ev : nullptr, date, dayHasEvents);
    hideTooltip();
    POINT screen{x, y};
    // The menu callback gets screen coordinates.
    if (main_) ClientToScreen(main_, &screen);
    if (config_.contextMenu) config_.contextMenu(menu, screen, event, date);
    return true;
}

void DayWeekView::onGridScroll(GridScroll scroll) {
    if (!visible()) return;
    const int32_t page = layout_.sizes.gridRowsShown;
    const int32_t range = layout_.sizes.gridRange;
    // Line and page steps go through scrollGridRow's clamp. Top and Bottom set the ends directly,
    // and relayout then updates the bar.
    switch (scroll) {
    case GridScroll::LineUp: firstRow_ = scrollGridRow(firstRow_, range, -1); break;
    case GridScroll::LineDown: firstRow_ = scrollGridRow(firstRow_, range, 1); break;
    case GridScroll::PageUp: firstRow_ = scrollGridRow(firstRow_, range, -page); break;
    case GridScroll::PageDown: firstRow_ = scrollGridRow(firstRow_, range, page); break;
    case GridScroll::Top: firstRow_ = 0; break;
    case GridScroll::Bottom: firstRow_ = range; break;
    case GridScroll::None: return;
    }
    relayout();
}

bool DayWeekView::onVScroll(HWND bar, int32_t code) {
    if (!visible() || (bar != bandBar_ && bar != gridBar_)) return false;
    const bool grid = bar == gridBar_;
    // first refers to the bar's own position, so one switch serves both bars.
    int32_t& first = grid ? firstRow_ : firstUntimedRow_;
    const int32_t range = grid ? layout_.sizes.gridRange : layout_.sizes.bandRange;
    const int32_t page = grid ? layout_.sizes.gridRowsShown : layout_.sizes.bandLines;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_TRACKPOS | SIF_POS;
    GetScrollInfo(bar, SB_CTL, &si);
    switch (code) {
    case SB_LINEUP: first = scrollGridRow(first, range, -1); break;
    case SB_LINEDOWN: first = scrollGridRow(first, range, 1); break;
    case SB_PAGEUP: first = scrollGridRow(first, range, -page); break;
    case SB_PAGEDOWN: first = scrollGridRow(first, range, page); break;
    case SB_THUMBTRACK:
    // The thumb position is clamped by passing a delta of 0.
    case SB_THUMBPOSITION: first = scrollGridRow(si.nTrackPos, range, 0); break;
    case SB_TOP: first = 0; break;
    case SB_BOTTOM: first = range; break;
    // Other codes, such as the end of a scroll, are claimed without a relayout.
    default: return true;
    }
    relayout();
    return true;
}

bool DayWeekView::onCommand(int32_t id, int32_t notification) {
    if (id != kShowWeekendsId || notification != BN_CLICKED || !weekends_) return false;
    // The preference follows the box's new state and is reported before the rebuild recomputes the
    // dates.
    config_.prefs.showWeekends = SendMessageA(weekends_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (config_.showWeekendsChanged) config_.showWeekendsChanged(config_.prefs.showWeekends);
    rebuild();
    // Focus goes back to the main window, so keys reach it and not the check box.
    SetFocus(main_);
    return true;
}

bool DayWeekView::onKeyDown(WPARAM key) {
    // Escape is used only to close a visible tooltip. Otherwise it is left to the caller.
    if (key == VK_ESCAPE && tipShown_) {
        hideTooltip();
        return true;
    }
    return false;
}

}  // namespace tavrin::views
