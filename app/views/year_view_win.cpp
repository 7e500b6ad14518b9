/*
 * Runs the year view on Windows: it creates the scroll bars, the year drop-down and the day panel,
 * measures the fonts, keeps the event grids and the layout up to date, paints through an
 * off-screen bitmap and turns mouse, key and scroll messages into state changes. attach must come
 * first, because configure and relayout use the main window and the controls it creates. configure
 * sets the fonts and metrics, and rebuild then refreshes the cached grids and calls relayout,
 * which picks the scroll bars, lays out the content and places the controls and the day panel over
 * it. Scroll positions and pressed buttons live in the view and feed both the layout and the
 * painting.
 */
#include "app/views/year_view_win.h"
#include "app/views/gdi_draw_win.h"

#include <algorithm>
#include <string>

#include "common/recurrence_text.h"

namespace tavrin::views {

namespace {

void drawCentred(HDC dc, const std::string& text, RECT r) {
    // Draws one line centred both ways, with ampersands shown as they are and an ellipsis when the
    // text is too wide.
    DrawTextA(dc, text.c_str(), int(text.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Indexed by (startWeek + column) % 7 when the weekday row is painted.
const char kWeekdayLetters[7] = {'S', 'M', 'T', 'W', 'T', 'F', 'S'};

ScrollAction actionOf(int32_t code) {
    switch (code) {
    case SB_LINEUP: return ScrollAction::LineBack;
    case SB_LINEDOWN: return ScrollAction::LineOn;
    case SB_PAGEUP: return ScrollAction::PageBack;
    case SB_PAGEDOWN: return ScrollAction::PageOn;
    case SB_THUMBTRACK: return ScrollAction::ThumbTrack;
    case SB_THUMBPOSITION: return ScrollAction::ThumbPosition;
    case SB_TOP: return ScrollAction::Home;
    case SB_BOTTOM: return ScrollAction::End;
    // Other scroll codes map to None, which leaves the position unchanged.
    default: return ScrollAction::None;
    }
}

}  // namespace

MonthFonts yearFontsOf(const ViewFonts& fonts) {
    MonthFonts f;
    f.title = HFONT(fonts.font(fontYearTitle));
    f.weekday = HFONT(fonts.font(fontYearWeekday));
    f.day = HFONT(fonts.font(fontYearDay));
    f.event = HFONT(fonts.font(fontYearEvent));
    f.eventSmall = HFONT(fonts.derived(fontYearEventSmall));
    return f;
}

// The controls are created hidden at placeholder sizes; relayout later moves and shows them.
bool YearView::attach(HWND main) {
    main_ = main;
    HINSTANCE inst = HINSTANCE(GetWindowLongPtrA(main, GWLP_HINSTANCE));
    vBar_ = CreateWindowExA(0, "SCROLLBAR", nullptr, WS_CHILD | SBS_VERT, 0, 0, 10, 10, main,
                            HMENU(INT_PTR(kYearVScrollBarId)), inst, nullptr);
    hBar_ = CreateWindowExA(0, "SCROLLBAR", nullptr, WS_CHILD | SBS_HORZ, 0, 0, 10, 10, main,
                            HMENU(INT_PTR(kYearHScrollBarId)), inst, nullptr);
    yearList_ = CreateWindowExA(0, "COMBOBOX", nullptr, WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 80, 300,
                                main, HMENU(INT_PTR(kYearDropDownId)), inst, nullptr);
    if (yearList_) {
        SendMessageA(yearList_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        // Item i is year kFirstViewYear + i, which rebuild relies on when it selects year -
        // kFirstViewYear.
        for (int y = kFirstViewYear; y <= kLastViewYear; ++y)
            SendMessageA(yearList_, CB_ADDSTRING, 0, LPARAM(std::to_string(y).c_str()));
    }
    // Because the checks short-circuit, the day panel is created only if all three controls were
    // created.
    return vBar_ && hBar_ && yearList_ && panel_.create(main);
}

YearLayoutMetrics measureYearFonts(HDC dc, const MonthFonts& fonts, HFONT monthFont,
                                   const MonthMetrics& metrics) {
    YearLayoutMetrics m;
    m.titleLine = metrics.layout.titleLine;
    m.titleHeight = metrics.layout.titleHeight;
    m.weekdayLine = metrics.layout.weekdayLine;
    m.dayLine = metrics.layout.dayLine;
    TEXTMETRICA tm{};
    // A missing font falls back to the stock GUI font; the first font selected is put back at the
    // end.
    HGDIOBJ old = SelectObject(dc, fonts.day ? HGDIOBJ(fonts.day) : GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetricsA(dc, &tm);
    m.dayCharWidth = tm.tmAveCharWidth;
    SelectObject(dc, monthFont ? HGDIOBJ(monthFont) : GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetricsA(dc, &tm);
    m.monthLine = tm.tmHeight + tm.tmExternalLeading;
    SelectObject(dc, old);
    return m;
}

void YearView::configure(const YearViewConfig& config) {
    // The cache is marked dirty only when a filter is added or removed.
    const bool filterSwap = bool(config.filter) != bool(config_.filter);
    config_ = config;
    if (filterSwap) cache_.filterChanged();
    // This needs the main window set by attach.
    HDC screen = GetDC(main_);
    metrics_ = measureMonthFonts(screen, config_.fonts);
    YearLayoutMetrics m = measureYearFonts(screen, config_.fonts, config_.monthFont, metrics_);
    ReleaseDC(main_, screen);
    if (yearList_) {
        RECT r{}, client{};
        GetWindowRect(yearList_, &r);
        GetClientRect(yearList_, &client);
        m.dropDownWidth = r.right - r.left;
        // The layout height of the drop-down is at most its client height plus 6.
        m.dropDownHeight = std::min<int32_t>(r.bottom - r.top, client.bottom + 6);
    }
    layoutMetrics_ = m;
    DayPanelConfig pc = dayPanelConfigOf(config_, metrics_.block);
    // Drops from the day panel come back to finishDrop through this view pointer.
    pc.dropped = [this](POINT client, int32_t index, bool copy) { finishDrop(client, index, copy); };
    panel_.configure(pc);
}

void YearView::rebuild() {
    // Until the table and state are set and the view is shown, nothing is built or laid out.
    if (!config_.table || !config_.state || !visible_) return;
    cache_.update(*config_.table, config_.state->shownDate.year, config_.prefs.startWeek,
                  (config_.prefs.displayOptions & kHidePriorNextDays) != 0, config_.filter);
    // Keeps the drop-down on the shown year.
    if (yearList_) SendMessageA(yearList_, CB_SETCURSEL, WPARAM(config_.state->shownDate.year - kFirstViewYear), 0);
    relayout();
}

void YearView::layout(const RECT& calendar) {
    calendar_ = calendar;
    if (visible_) relayout();
}

void YearView::relayout() {
    // Which scroll bars the content needs (a vertical bar narrows the area,
    // which may then need the horizontal one, and the other way round).
    int32_t minW = 0, minH = 0;
    yearMinimumSize(layoutMetrics_, minW, minH);
    const int32_t bw = GetSystemMetrics(SM_CXVSCROLL), bh = GetSystemMetrics(SM_CYHSCROLL);
    int32_t w = calendar_.right - calendar_.left, h = calendar_.bottom - calendar_.top;
    bool needH = false, needV = false;
    // Two passes settle the bars: if the height is short, pass 0 gives needV; pass 1 then checks
    // the width less the bar's width, which may add needH, and checks the height again with that
    // bar.
    for (int pass = 0; pass < 2; ++pass) {
        needH = minW > w - (needV ? bw : 0);
        needV = minH > h - (needH ? bh : 0);
    }
    visibleArea_ = calendar_;
    if (needV) visibleArea_.right -= bw;
    if (needH) visibleArea_.bottom -= bh;
    const int32_t vw = visibleArea_.right - visibleArea_.left, vh = visibleArea_.bottom - visibleArea_.top;
    // This line step is provisional and is replaced after layout with the laid-out column width.
    hRange_ = yearScrollRange(std::max(minW, vw), vw, std::max(1, (vw - 20) / 28));
    vRange_ = yearScrollRange(std::max(minH, vh), vh, std::max(1, layoutMetrics_.dayLine));
    // A larger window can shrink the ranges, so the positions are pulled back inside them.
    scrollX_ = std::clamp(scrollX_, 0, hRange_.maximum);
    scrollY_ = std::clamp(scrollY_, 0, vRange_.maximum);
    layout_ = LayoutYear(toRect(visibleArea_), scrollX_, scrollY_, layoutMetrics_);
    // The line step is one day column of the laid-out content.
    hRange_.line = std::max(1, layout_.months[0].cellWidth);

    // The panel is placed before the bars are raised to the top, so the bars end up over it.
    movePanel();   // under the scroll bars, which come on top below

    auto setBar = [](HWND bar, bool show, const RECT& r, const ScrollRange& range, int32_t pos) {
        if (!bar) return;
        if (!show) {
            ShowWindow(bar, SW_HIDE);
            return;
        }
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // nMax is maximum + page - 1, so the thumb's last position equals maximum: 128 + 600 - 1 =
        // 727 allows positions 0 .. 128.
        si.nMax = range.maximum + range.page - 1;
        si.nPage = UINT(range.page);
        si.nPos = pos;
        SetScrollInfo(bar, SB_CTL, &si, TRUE);
        SetWindowPos(bar, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
    };
    // The vertical bar stops at the visible area's bottom and the horizontal bar at its right, so
    // the corner is left free for paint to fill.
    setBar(vBar_, visible_ && needV, RECT{visibleArea_.right, calendar_.top, calendar_.right, visibleArea_.bottom},
           vRange_, scrollY_);
    setBar(hBar_, visible_ && needH, RECT{calendar_.left, visibleArea_.bottom, visibleArea_.right, calendar_.bottom},
           hRange_, scrollX_);
    if (yearList_) {
        // The drop-down is hidden when the layout leaves it no width.
        if (visible_ && layout_.dropDown.width() > 0)
            SetWindowPos(yearList_, HWND_TOP, layout_.dropDown.left, layout_.dropDown.top, 0, 0,
                         SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        else
            ShowWindow(yearList_, SW_HIDE);
    }
    // The background is not erased, because paint covers the whole visible area from its bitmap.
    if (main_) InvalidateRect(main_, &calendar_, FALSE);
}

void YearView::show(bool visible) {
    visible_ = visible;
    if (!visible) {
        for (HWND w : {vBar_, hBar_, yearList_})
            if (w) ShowWindow(w, SW_HIDE);
        panel_.hide();
        return;
    }
    rebuild();
}

void PaintYearView(HDC dc, const YearPaintInput& in) {
    // Without grids, layout, colours or table nothing is painted; black-and-white output uses a
    // white background.
    if (!in.grids || !in.layout || !in.cells.colors || !in.cells.table) return;
    const MonthPaintInput& cells = in.cells;
    const ColorSet& c = *cells.colors;
    const YearLayout& layout = *in.layout;
    fillRect(dc, in.background, in.cells.blackAndWhite ? RGB(255, 255, 255) : c[colorSegment]);
    SetBkMode(dc, TRANSPARENT);

    // Title band: the year between its two buttons.
    HGDIOBJ oldFont = SelectObject(dc, cells.fonts.title ? HGDIOBJ(cells.fonts.title) : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, c[colorMonthHeader]);
    const YearGrids& grids = *in.grids;
    drawCentred(dc, std::to_string(grids.year), toRECT(layout.titleText));
    // The previous and next buttons are drawn only when forScreen is set.
    if (cells.forScreen) {
        DrawNavButton(dc, toRECT(layout.buttons[0]), NavButton::PreviousYear, in.pressed[0], c);
        DrawNavButton(dc, toRECT(layout.buttons[1]), NavButton::NextYear, in.pressed[1], c);
    }

    const Date selected = in.selected;
    for (int32_t m = 0; m < 12; ++m) {
        const YearMonthBlock& b = layout.months[size_t(m)];
        RECT br = toRECT(b.block);
        RECT hit;
        // Blocks outside the area to paint are skipped.
        if (!IntersectRect(&hit, &br, &in.area)) continue;
        const MonthGrid& g = grids.months[size_t(m)];
        SelectObject(dc, in.monthFont ? HGDIOBJ(in.monthFont) : GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, c[colorMonthHeader]);
        drawCentred(dc, monthName(m + 1), toRECT(b.title));
        SelectObject(dc, cells.fonts.weekday ? HGDIOBJ(cells.fonts.weekday) : GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, c[colorMonthDayOfWeek]);
        for (int32_t col = 0; col < kMonthColumns; ++col) {
            Rect cell = b.cellRect(0, col);
            drawCentred(dc, std::string(1, kWeekdayLetters[(g.startWeek + col) % 7]),
                        RECT{cell.left, b.weekdays.top, cell.right, b.weekdays.bottom});
        }
        for (int32_t row = 0; row < kMonthRows; ++row)
            for (int32_t col = 0; col < kMonthColumns; ++col) {
                RECT r = toRECT(b.cellRect(row, col));
                // Rows below the month's used rows get only the background fill.
                if (row >= g.rowCount) {
                    fillRect(dc, r, cells.blackAndWhite ? RGB(255, 255, 255) : c[colorSegment]);
                    continue;
                }
                const MonthCell& cell = g.cell(row, col);
                PaintMonthCell(dc, cells, cell, r);
                // The selected day in the look of the day panel: a sunken frame.
                if (cell.inShownMonth && cell.date == selected) {
                    line(dc, r.left, r.bottom - 1, r.left, r.top, c[colorDayBorderDk]);
                    line(dc, r.left, r.top, r.right, r.top, c[colorDayBorderDk]);
                    line(dc, r.left + 1, r.bottom - 1, r.left + 1, r.top + 1, c[colorDayBorderDk]);
                    line(dc, r.left + 1, r.top + 1, r.right, r.top + 1, c[colorDayBorderDk]);
                    line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, c[colorDayBorderLt]);
                    line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, c[colorDayBorderLt]);
                }
            }
    }
    SelectObject(dc, oldFont);
}

// The day panel lies over the selected day's cell while that day is in the
// shown year and its cell within the visible area.
void YearView::movePanel() {
    const YearGrids& grids = cache_.grids();
    int32_t row = -1, col = -1;
    const Date d = config_.state ? config_.state->selectedDate : Date{};
    // The month range check guards the grid index below.
    const bool inYear = visible_ && config_.state && d.year == grids.year && d.month >= 1 && d.month <= 12;
    const MonthGrid* g = inYear ? &grids.months[size_t(d.month - 1)] : nullptr;
    // The panel is shown only for a date found in its month's used rows and inside the shown
    // month.
    if (!g || !g->find(d, row, col) || row >= g->rowCount || !g->cell(row, col).inShownMonth) {
        panel_.hide();
        return;
    }
    RECT cell = toRECT(layout_.months[size_t(d.month - 1)].cellRect(row, col));
    RECT seen;
    // A selected cell scrolled fully out of the visible area hides the panel.
    if (!IntersectRect(&seen, &cell, &visibleArea_)) {
        panel_.hide();
        return;
    }
    panel_.place(cell, d, g->cell(row, col).events);
}

void YearView::selectionChanged() {
    if (!visible_ || !config_.state) return;
    // A selection in another year needs new grids; otherwise only the panel moves and the view is
    // repainted.
    if (config_.state->shownDate.year != cache_.grids().year) {
        rebuild();
        return;
    }
    movePanel();
    InvalidateRect(main_, &visibleArea_, FALSE);
}

bool YearView::onKeyDown(WPARAM key) {
    // Escape is used only to close the panel's tooltip; any other key is left to the caller.
    if (key == VK_ESCAPE && panel_.tooltipShown()) {
        panel_.hideTooltip();
        return true;
    }
    return false;
}

// A drag from the day panel ended at a point of the main window: on a day
// cell of the year, a movable event moves there (or is copied with Ctrl).
void YearView::finishDrop(POINT client, int32_t index, bool copy) {
    int32_t month = 0, row = 0, col = 0;
    if (index < 0 || !config_.table || !config_.state || !PtInRect(&visibleArea_, client) ||
        !layout_.cellAt(client.x, client.y, month, row, col))
        return;
    const MonthGrid& g = cache_.grids().months[size_t(month - 1)];
    if (row >= g.rowCount) return;
    const MonthCell& cell = g.cell(row, col);
    // Other-month cells that are hidden are blank and take no drops.
    if (!cell.inShownMonth && (config_.prefs.displayOptions & kHidePriorNextDays)) return;   // blank
    // A copy onto the same day still goes ahead.
    if (!copy && cell.date == panel_.date()) return;   // moved onto its own day: nothing to do
    // The mayChangeEvents hook can stop the drop before the table is touched.
    if (config_.mayChangeEvents && !config_.mayChangeEvents()) return;
    DropOutcome out =
        dropEventOnDate(*config_.table, index, cell.date, config_.state->shownDate.year, copy);
    // Only a move or a copy changes anything; every other result is ignored.
    if (out.result != DropResult::Moved && out.result != DropResult::Copied) return;
    // The table may change in place with the same data and size, which update would not see, so
    // the cache is marked dirty.
    cache_.eventsChanged();
    if (config_.eventsDropped) config_.eventsDropped(out);
    rebuild();
}

void YearView::paint(HDC dc, const RECT& update) {
    if (!visible_ || !config_.table || !config_.state) return;
    RECT area;
    if (!IntersectRect(&area, &update, &visibleArea_)) return;
    const int32_t w = visibleArea_.right - visibleArea_.left, h = visibleArea_.bottom - visibleArea_.top;
    if (w <= 0 || h <= 0) return;
    // The bitmap matches the visible area, and the viewport origin is shifted so that layout
    // coordinates in the main window land at the bitmap's origin.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    SetViewportOrgEx(mem, -visibleArea_.left, -visibleArea_.top, nullptr);
    YearPaintInput yin;
    yin.grids = &cache_.grids();
    yin.layout = &layout_;
    yin.area = area;
    yin.background = visibleArea_;
    yin.monthFont = config_.monthFont;
    yin.pressed = {pressed_[0], pressed_[1]};
    // No cell is framed as selected here, because the day panel already covers the selected day.
    yin.selected = Date{};   // the day panel shows the selected day
    MonthPaintInput& in = yin.cells;
    in.table = config_.table;
    in.colors = &config_.colors;
    in.prefs = config_.prefs;
    in.fonts = config_.fonts;
    in.metrics = metrics_;
    in.today = config_.state->today;
    in.timeFormat = config_.timeFormat;
    PaintYearView(mem, yin);
    // The origin is reset before copying, so the bitmap's origin maps to the visible area's
    // top-left.
    SetViewportOrgEx(mem, 0, 0, nullptr);
    BitBlt(dc, visibleArea_.left, visibleArea_.top, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
    // The corner between two scroll bars.
    if (visibleArea_.right < calendar_.right && visibleArea_.bottom < calendar_.bottom) {
        RECT corner{visibleArea_.right, visibleArea_.bottom, calendar_.right, calendar_.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
}

YearMouseResult YearView::onLButtonDown(int32_t x, int32_t y) {
    YearMouseResult r;
    if (!visible_ || !PtInRect(&visibleArea_, POINT{x, y}) || !config_.state) return r;
    r.handled = true;
    const int32_t button = layout_.buttonAt(x, y);
    if (button >= 0) {
        // The button stays held, with the mouse captured, until the button-up message, which
        // decides whether the year changes.
        held_ = button;
        pressed_[size_t(button)] = true;
        SetCapture(main_);
        RECT br = toRECT(layout_.buttons[size_t(button)]);
        InvalidateRect(main_, &br, FALSE);
        return r;
    }
    int32_t month = 0, row = 0, column = 0;
    // Clicks on cells below the month's used rows are ignored.
    if (layout_.cellAt(x, y, month, row, column) && row < cache_.grids().months[size_t(month - 1)].rowCount) {
        const MonthCell& cell = cache_.grids().months[size_t(month - 1)].cell(row, column);
        r.update = GoToDate(*config_.state, cell.date, false);
        movePanel();
        InvalidateRect(main_, &calendar_, FALSE);
    }
    return r;
}

YearMouseResult YearView::onLButtonUp(int32_t x, int32_t y) {
    YearMouseResult r;
    // Only a press that began on a year button is handled here.
    if (held_ < 0) return r;
    const int32_t button = held_;
    held_ = -1;
    pressed_ = {};
    ReleaseCapture();
    r.handled = true;
    // The year changes only if the mouse is released over the button that was pressed and the new
    // year is in the view's range.
    if (layout_.buttonAt(x, y) == button && config_.state) {
        const int32_t year = config_.state->shownDate.year + (button == 0 ? -1 : 1);
        if (year >= kFirstViewYear && year <= kLastViewYear)
            r.update = SetShownYear(*config_.state, year - kFirstViewYear);
    }
    InvalidateRect(main_, &calendar_, FALSE);
    return r;
}

YearMouseResult YearView::onDoubleClick(int32_t x, int32_t y) {
    YearMouseResult r;
    if (!visible_ || !PtInRect(&visibleArea_, POINT{x, y})) return r;
    // A double click on a button counts as one more press, so fast clicking still steps the year.
    if (layout_.buttonAt(x, y) >= 0) return onLButtonDown(x, y);   // a second quick press
    const int32_t month = layout_.monthAt(x, y);
    if (month) {
        r.handled = true;
        // A double click anywhere else in a month block asks the caller to show that month.
        r.showMonth = month;
    }
    return r;
}

bool YearView::onScroll(HWND bar, int32_t code) {
    if (!visible_ || (bar != hBar_ && bar != vBar_)) return false;
    const bool horizontal = bar == hBar_;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // Only the track position is read; applyScroll uses it for ThumbPosition alone.
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(bar, SB_CTL, &si);
    int32_t& pos = horizontal ? scrollX_ : scrollY_;
    const int32_t next = applyScroll(horizontal ? hRange_ : vRange_, pos, actionOf(code), si.nTrackPos);
    // The view is laid out again only when the position really changes; the message still counts
    // as handled.
    if (next != pos) {
        pos = next;
        relayout();
    }
    return true;
}

}  // namespace tavrin::views
