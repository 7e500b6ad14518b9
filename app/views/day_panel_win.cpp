/*
 * Runs the day panel child window. create registers the class once and makes the hidden panel and
 * its tracking tooltip, configure supplies table, colours and callbacks, and place sizes it over a
 * cell, lays out the event blocks and shows it. Messages reach onMessage through panelProc, which
 * finds the object from the pointer stored at creation. hovered_ is a position shared by events_
 * and blocks_, which eventIndex turns into a table index for commands, drops and tooltips. A press
 * captures the mouse and becomes a click or a drag, while a 100 ms timer polls the resting pointer
 * for the tooltip.
 */
#include "app/views/day_panel_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

#include "app/views/gdi_draw_win.h"
#include "app/views/month_view_win.h"

namespace tavrin::views {

// Destroys only what create made; both handles stay null if create was never called or failed
// early.
DayPanel::~DayPanel() {
    if (tooltip_) DestroyWindow(tooltip_);
    if (panel_) DestroyWindow(panel_);
}

// The class is registered only when GetClassInfoA finds none, so several panels share one
// registration. The object pointer goes in as the creation parameter for panelProc to store at
// WM_NCCREATE. A failed tooltip leaves tooltip_ null, which every tooltip call checks, and create
// still succeeds.
bool DayPanel::create(HWND main) {
    main_ = main;
    HINSTANCE inst = HINSTANCE(GetWindowLongPtrA(main, GWLP_HINSTANCE));
    WNDCLASSA wc{};
    if (!GetClassInfoA(inst, kDayPanelClass, &wc)) {
        wc = WNDCLASSA{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = panelProc;
        wc.hInstance = inst;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kDayPanelClass;
        if (!RegisterClassA(&wc)) return false;
    }
    // Created 10 by 10 and without WS_VISIBLE: nothing shows until place sizes it and passes
    // SWP_SHOWWINDOW.
    panel_ = CreateWindowExA(0, kDayPanelClass, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 10, 10, main,
                             nullptr, inst, this);
    if (!panel_) return false;
    // The common controls are registered before the tooltip is made from them.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    tooltip_ = createTrackingTooltip(main, panel_);
    return true;
}

void DayPanel::place(const RECT& cell, const Date& date, const std::vector<int32_t>& events) {
    // The hover is dropped only when the date or the event list differs, so placing the same day
    // again keeps the highlighted block. layoutBlocks runs after width_, height_ and shown_ are
    // set because it reads all three.
    if (!(date == date_) || events != events_) hovered_ = -1;
    date_ = date;
    events_ = events;
    width_ = cell.right - cell.left;
    height_ = cell.bottom - cell.top;
    shown_ = true;
    layoutBlocks();
    if (panel_) {
        // HWND_TOP lifts the panel over the view's drawing and SWP_NOACTIVATE leaves activation
        // with the main window. The invalidation skips erasing because WM_ERASEBKGND is swallowed
        // and paint covers the whole client area.
        SetWindowPos(panel_, HWND_TOP, cell.left, cell.top, width_ + 1, height_ + 1,
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        InvalidateRect(panel_, nullptr, FALSE);
    }
}

// Clearing events_ and blocks_ makes blockAt and eventIndex report nothing until the next place,
// so a command arriving after hiding finds no event.
void DayPanel::hide() {
    hideTooltip();
    shown_ = false;
    hovered_ = -1;
    events_.clear();
    blocks_ = CellBlocks{};
    if (panel_) ShowWindow(panel_, SW_HIDE);
}

// Example: events_ {7, 12} with hovered_ 1 gives table index 12; a hovered_ left over from a
// longer list gives -1 instead of reading past the end.
int32_t DayPanel::eventIndex() const {
    if (!shown_ || hovered_ < 0 || hovered_ >= int32_t(events_.size())) return -1;
    return events_[size_t(hovered_)];
}

// The blocks in the panel's own coordinates, measured as they are drawn.
void DayPanel::layoutBlocks() {
    // One request is pushed per entry of events_, an empty one for an index outside the table, so
    // block i always belongs to events_[i], which blockAt, setHovered and paint rely on. Without a
    // table or while hidden the layout stays empty.
    blocks_ = CellBlocks{};
    if (!shown_ || !config_.table) return;
    // An empty configured format falls back to the locale format; the conditional yields a
    // temporary copy, kept alive by the const reference for the whole function.
    const TimeFormat& fmt = config_.timeFormat ? config_.timeFormat : TimeFormat(localeTimeFormat);
    std::vector<BlockRequest> requests;
    for (int32_t k : events_) {
        if (k < 0 || k >= config_.table->count()) {
            requests.push_back({});
            continue;
        }
        const StoredEvent& e = config_.table->events[size_t(k)];
        OccurrenceCaption cap =
            occurrenceCaption(e.ev, date_, config_.prefs.displayOptions & kTimedFormatBits, fmt);
        EventStyle s = resolveEventStyle(*config_.table, e.ev, 0);
        requests.push_back({!cap.timeLine.empty(), s.border});
    }
    blocks_ = fitEventBlocks(config_.metrics, Rect{0, 0, width_, height_}, requests);
}

// Returns the first drawn block holding the point, as a position in events_; blocks that did not
// fit are never hit.
int32_t DayPanel::blockAt(int32_t x, int32_t y) const {
    for (size_t i = 0; i < blocks_.blocks.size(); ++i) {
        const BlockPlacement& b = blocks_.blocks[i];
        if (b.drawn && b.rect.contains(x, y)) return int32_t(i);
    }
    return -1;
}

// Until CreateWindowExA returns, panel_ is still null, so every message of the creation,
// WM_NCCREATE included, goes to DefWindowProcA; later messages for this panel go to onMessage.
LRESULT CALLBACK DayPanel::panelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<DayPanel*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self || self->panel_ != hwnd) return DefWindowProcA(hwnd, msg, wp, lp);
    return self->onMessage(msg, wp, lp);
}

LRESULT DayPanel::onMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // The casts to short sign-extend, so while the mouse is captured a point left of or above the
    // panel arrives negative instead of near 65535.
    const int32_t x = short(LOWORD(lp)), y = short(HIWORD(lp));
    switch (msg) {
    // Nothing is erased because paint fills the whole client area first.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(panel_, &ps);
        RECT rc;
        GetClientRect(panel_, &rc);
        HDC mem = CreateCompatibleDC(dc);
        // Paints into an offscreen bitmap of at least 1 by 1 and copies it in one blit; if the
        // memory DC or bitmap cannot be made it paints straight to the window. The old bitmap is
        // selected back before the bitmap is deleted.
        HBITMAP bmp = mem ? CreateCompatibleBitmap(dc, std::max<LONG>(1, rc.right), std::max<LONG>(1, rc.bottom)) : nullptr;
        if (mem && bmp) {
            HGDIOBJ old = SelectObject(mem, bmp);
            paint(mem);
            BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
        } else {
            paint(dc);
        }
        if (bmp) DeleteObject(bmp);
        if (mem) DeleteDC(mem);
        EndPaint(panel_, &ps);
        return 0;
    }
    case WM_MOUSEMOVE: mouseMove(x, y); return 0;
    case WM_MOUSELEAVE:
        // While a press or drag is under way the leave is ignored so the pressed block stays
        // highlighted.
        if (!dragging_ && pressed_ < 0) setHovered(-1);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: buttonDown(x, y); return 0;
    case WM_LBUTTONUP: buttonUp(x, y); return 0;
    case WM_RBUTTONUP: rightClick(x, y); return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels the press, so a later button-up finds
        // pressed_ at -1 and does nothing; ReleaseCapture in buttonUp also lands here with no new
        // owner.
        if (HWND(lp) != panel_) {
            pressed_ = -1;
            dragging_ = false;
        }
        return 0;
    case WM_TIMER:
        if (wp == kHoverTimerId) hoverTimer();
        return 0;
    // Keys only hide the tooltip and still go on to the default handling.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        hideTooltip();
        break;
    case WM_KILLFOCUS: hideTooltip(); break;
    }
    return DefWindowProcA(panel_, msg, wp, lp);
}

void DayPanel::paint(HDC dc) {
    RECT rc;
    GetClientRect(panel_, &rc);
    const ColorSet& c = config_.colors;
    // The background is filled before the early return, so a hidden panel or one without a table
    // still paints plain.
    fillRect(dc, rc, c[colorDaySegment]);
    if (!shown_ || !config_.table) return;
    // The sunken frame.
    line(dc, rc.left, rc.bottom - 1, rc.left, rc.top, c[colorDayBorderDk]);
    line(dc, rc.left, rc.top, rc.right, rc.top, c[colorDayBorderDk]);
    line(dc, rc.left + 1, rc.bottom - 2, rc.left + 1, rc.top + 1, c[colorDayBorderDk]);
    line(dc, rc.left + 1, rc.top + 1, rc.right - 1, rc.top + 1, c[colorDayBorderDk]);
    // The right and bottom edges get one light line against the two dark lines on the top and
    // left.
    line(dc, rc.right - 1, rc.top, rc.right - 1, rc.bottom - 1, c[colorDayBorderLt]);
    line(dc, rc.right - 1, rc.bottom - 1, rc.left, rc.bottom - 1, c[colorDayBorderLt]);

    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, config_.dayFont ? HGDIOBJ(config_.dayFont) : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, c[colorDayDay]);
    std::string day = std::to_string(date_.day);
    TextOutA(dc, 4, 3, day.c_str(), int(day.size()));
    // Blocks and the week number draw within a cell one pixel smaller than the client, the same
    // width_ by height_ that layoutBlocks measured, so drawn and hit-tested blocks line up.
    RECT cell{0, 0, rc.right - 1, rc.bottom - 1};
    if (std::optional<int32_t> week = cellWeekNumber(date_, config_.prefs.weekNumbers))
        DrawWeekNumber(dc, cell, *week, config_.metrics.dayLine, c[colorMonthWeeknum], c[colorMonthWeeknumBk]);

    EventBlockStyle style;
    style.table = config_.table;
    style.eventFont = config_.eventFont;
    style.smallFont = config_.smallFont;
    style.metrics = config_.metrics;
    style.displayOptions = config_.prefs.displayOptions;
    style.moreArrowColor = c[colorMoreArrow];
    style.timeFormat = config_.timeFormat;
    // y carries the height of the blocks drawn so far; the loop stops at the first block that does
    // not fit, so the events after it are not drawn.
    int32_t y = 0;
    for (size_t i = 0; i < events_.size(); ++i) {
        int32_t k = events_[i];
        if (k < 0 || k >= config_.table->count()) continue;
        const StoredEvent& e = config_.table->events[size_t(k)];
        // Acknowledgement is checked against the panel's date, so one event may change colour from
        // day to day.
        style.defaultText = isAcknowledged(e.ev, date_) ? c[colorDayAckEvent] : c[colorDayEvent];
        bool drawn = false;
        y += DrawEventBlock(dc, style, e, date_, cell, y, &drawn);
        if (!drawn) break;
        // The hovered block gets a raised outline one pixel outside its measured rectangle, light
        // on top and left and dark on right and bottom, the reverse of the panel's sunken frame.
        if (int32_t(i) == hovered_ && i < blocks_.blocks.size()) {
            RECT b = toRECT(blocks_.blocks[i].rect);
            line(dc, b.left - 1, b.bottom, b.left - 1, b.top - 1, c[colorDayBorderLt]);
            line(dc, b.left - 1, b.top - 1, b.right + 1, b.top - 1, c[colorDayBorderLt]);
            line(dc, b.right, b.top - 1, b.right, b.bottom, c[colorDayBorderDk]);
            line(dc, b.right, b.bottom, b.left - 2, b.bottom, c[colorDayBorderDk]);
        }
    }
    SelectObject(dc, oldFont);
}

// Acts only when the position differs, so moving inside the same block does not restart the rest
// time. The status text is sent on every change, empty when nothing is hovered, and any shown
// tooltip is hidden first.
void DayPanel::setHovered(int32_t k) {
    if (k == hovered_) return;
    hovered_ = k;
    if (panel_) InvalidateRect(panel_, nullptr, FALSE);
    if (config_.statusText) {
        std::string text;
        int32_t index = eventIndex();
        if (index >= 0 && config_.table) {
            const TimeFormat& fmt = config_.timeFormat ? config_.timeFormat : TimeFormat(localeTimeFormat);
            OccurrenceCaption cap = occurrenceCaption(config_.table->events[size_t(index)].ev, date_,
                                                      config_.prefs.displayOptions & kTimedFormatBits, fmt);
            text = cap.timeLine.empty() ? cap.caption : cap.timeLine + " " + cap.caption;
        }
        config_.statusText(text);
    }
    // A position with no block only hides the tooltip; no rest is timed.
    if (k < 0 || size_t(k) >= blocks_.blocks.size()) {
        hideTooltip();
        return;
    }
    // The pointer came to rest on an event: remember its block and watch it.
    hideTooltip();
    // restSince_ marks when the pointer came to rest, from which the Always mode counts. SetTimer
    // with the same id replaces a running timer, so each new block restarts the 100 ms polling.
    tipRect_ = toRECT(blocks_.blocks[size_t(k)].rect);
    restSince_ = GetTickCount();
    if (eventTooltip(config_.prefs.displayOptions) != EventTooltip::Never && panel_) {
        SetTimer(panel_, kHoverTimerId, 100, nullptr);
        timerOn_ = true;
    }
}

void DayPanel::mouseMove(int32_t x, int32_t y) {
    // Leave tracking is asked for on every move, so WM_MOUSELEAVE arrives once the pointer leaves
    // the panel.
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, panel_, 0};
    TrackMouseEvent(&tme);
    if (pressed_ >= 0) {
        // A drag starts once the pointer passes the system drag threshold on either axis: with a
        // threshold of 4, a move of 5 pixels from the press point starts it. leftPanel_ stays set
        // once the pointer has been outside and cancels the click in buttonUp.
        int dx = GetSystemMetrics(SM_CXDRAG), dy = GetSystemMetrics(SM_CYDRAG);
        if (!dragging_ && (std::abs(x - pressPoint_.x) > dx || std::abs(y - pressPoint_.y) > dy)) {
            dragging_ = true;
            hideTooltip();
        }
        RECT rc;
        GetClientRect(panel_, &rc);
        POINT p{x, y};
        if (!PtInRect(&rc, p)) leftPanel_ = true;
        if (dragging_) {
            // The high bit of GetKeyState is set while Ctrl is down; the copy cursor is used only
            // if one is configured.
            bool copy = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
            HCURSOR move = config_.dragCursor ? config_.dragCursor : LoadCursor(nullptr, IDC_ARROW);
            SetCursor(copy && config_.copyCursor ? config_.copyCursor : move);
        }
        // During a press the hover stays on the pressed block.
        return;
    }
    setHovered(blockAt(x, y));
}

void DayPanel::buttonDown(int32_t x, int32_t y) {
    // Focus goes back to the main window so the keyboard keeps working there.
    SetFocus(main_);
    hideTooltip();
    POINT screen{x, y};
    ClientToScreen(panel_, &screen);
    DWORD now = GetTickCount();
    // Double clicks are detected here from press time and screen position within one pixel; the
    // DWORD subtraction stays correct across a GetTickCount wraparound. After a double click the
    // record is invalidated so a third press starts a new pair.
    bool doubleClick = lastPressValid_ && now - lastPressTime_ <= GetDoubleClickTime() &&
                       std::abs(screen.x - lastPressScreen_.x) <= 1 &&
                       std::abs(screen.y - lastPressScreen_.y) <= 1;
    lastPressValid_ = !doubleClick;
    lastPressTime_ = now;
    lastPressScreen_ = screen;
    int32_t k = blockAt(x, y);
    if (k < 0) {
        // Off any block a double click asks the main window to add an event on this day; a single
        // press does nothing.
        if (doubleClick) SendMessageA(main_, WM_COMMAND, MAKEWPARAM(kCommandAddEventOnDay, 0), 0);
        return;
    }
    setHovered(k);
    // On a block the press is recorded and the mouse captured, so moves and the release reach the
    // panel even outside it.
    pressed_ = k;
    pressPoint_ = {x, y};
    dragging_ = false;
    leftPanel_ = false;
    SetCapture(panel_);
}

void DayPanel::buttonUp(int32_t x, int32_t y) {
    if (pressed_ < 0) return;
    // The press state is copied and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED
    // and would reset it anyway.
    int32_t k = pressed_;
    bool wasDragging = dragging_;
    bool left = leftPanel_;
    pressed_ = -1;
    dragging_ = false;
    if (GetCapture() == panel_) ReleaseCapture();
    if (wasDragging) {
        POINT client{x, y};
        MapWindowPoints(panel_, main_, &client, 1);
        // hovered_ is set directly, without the repaint and status update of setHovered, so that
        // eventIndex names the dragged event for the drop callback.
        hovered_ = k;
        const int32_t index = eventIndex();
        if (index >= 0 && config_.dropped)
            config_.dropped(client, index, (GetKeyState(VK_CONTROL) & 0x8000) != 0);
        return;
    }
    // A click edits only when the pointer never left the panel and is released over the block it
    // pressed; the edit command reads eventIndex, which setHovered has just pointed at this block.
    if (!left && blockAt(x, y) == k) {
        setHovered(k);
        SendMessageA(main_, WM_COMMAND, MAKEWPARAM(kCommandEditEvent, 0), 0);
    }
}

// The block under the pointer becomes the hovered one first, so menu commands that use eventIndex
// act on it. Off a block the event passed is null and the hover is left as it was.
void DayPanel::rightClick(int32_t x, int32_t y) {
    hideTooltip();
    int32_t k = blockAt(x, y);
    if (k >= 0) setHovered(k);
    int32_t index = k >= 0 ? eventIndex() : -1;
    const Event* e = index >= 0 && config_.table ? &config_.table->events[size_t(index)].ev : nullptr;
    POINT screen{x, y};
    ClientToScreen(panel_, &screen);
    if (config_.contextMenu) config_.contextMenu(dayPanelMenu(e, date_, !events_.empty()), screen);
}

// Polls while a block is hovered. The rest holds only while the pointer is over this panel inside
// the remembered block, no press or drag is under way, and the main window is enabled and not
// minimised; otherwise, or when tooltips are off, the tooltip is hidden and the timer stopped.
void DayPanel::hoverTimer() {
    POINT p;
    GetCursorPos(&p);
    POINT local = p;
    ScreenToClient(panel_, &local);
    bool still = WindowFromPoint(p) == panel_ && PtInRect(&tipRect_, local) && !dragging_ &&
                 pressed_ < 0 && !IsIconic(main_) && IsWindowEnabled(main_) && hovered_ >= 0;
    EventTooltip mode = eventTooltip(config_.prefs.displayOptions);
    if (!still || mode == EventTooltip::Never) {
        hideTooltip();
        if (timerOn_) KillTimer(panel_, kHoverTimerId);
        timerOn_ = false;
        return;
    }
    // Always shows once the pointer has rested for the double-click time; any other mode shows the
    // tooltip while Ctrl is held and hides it once Ctrl is released.
    if (mode == EventTooltip::Always) {
        if (!tipShown_ && GetTickCount() - restSince_ >= GetDoubleClickTime()) showTooltip();
    } else {
        bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if (ctrl && !tipShown_) showTooltip();
        else if (!ctrl && tipShown_) hideTooltip();
    }
}

void DayPanel::showTooltip() {
    int32_t index = eventIndex();
    if (!tooltip_ || index < 0 || !config_.table) return;
    const StoredEvent& e = config_.table->events[size_t(index)];
    const TimeFormat& fmt = config_.timeFormat ? config_.timeFormat : TimeFormat(localeTimeFormat);
    OccurrenceCaption cap =
        occurrenceCaption(e.ev, date_, config_.prefs.displayOptions & kTimedFormatBits, fmt);
    // tipText_ is a member because the tool info points into it when the text is sent.
    tipText_ = hoverTooltipText(&cap, e);
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = panel_;
    ti.uId = UINT_PTR(panel_);
    ti.lpszText = const_cast<char*>(tipText_.c_str());
    SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, LPARAM(&ti));
    SendMessageA(tooltip_, TTM_TRACKACTIVATE, TRUE, LPARAM(&ti));
    POINT p;
    GetCursorPos(&p);
    RECT tr;
    GetWindowRect(tooltip_, &tr);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoA(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &mi);
    // The tooltip's size is read after the new text is set; placeHoverTooltip gets the pointer,
    // the cursor height, that size and the work area of the monitor nearest the pointer.
    Rect place = placeHoverTooltip(p.x, p.y, GetSystemMetrics(SM_CYCURSOR), tr.right - tr.left,
                                   tr.bottom - tr.top, toRect(mi.rcWork));
    SendMessageA(tooltip_, TTM_TRACKPOSITION, 0, MAKELPARAM(place.left, place.top));
    SetWindowPos(tooltip_, HWND_TOPMOST, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    tipShown_ = true;
}

void DayPanel::hideTooltip() {
    // Deactivates only a shown tooltip but always clears tipShown_; the hover timer is left
    // running.
    if (tooltip_ && tipShown_) {
        TOOLINFOA ti{};
        ti.cbSize = TTTOOLINFOA_V1_SIZE;
        ti.hwnd = panel_;
        ti.uId = UINT_PTR(panel_);
        SendMessageA(tooltip_, TTM_TRACKACTIVATE, FALSE, LPARAM(&ti));
    }
    tipShown_ = false;
}

}  // namespace tavrin::views
