// The day, week and year calendars in the main window: creation, the messages
// they take (paint, mouse, double clicks, keys, scroll bars, the "Show
// Weekends" box, the year view's drop-down) and the rebuild of whichever view
// is shown.
#include "shell_win.h"

#include <commctrl.h>

#include "app/shell/logic/commands.h"
#include "app/views/calendar_keys.h"
#include "menus_win.h"

namespace tavrin::shell {

namespace {

// Non-empty text is shown in status part 0 and kept in statusTexts[0]. Empty text clears it and
// lets updateStatusBar refill the bar.
void statusText(const std::string& text) {
    Program& q = *g_program;
    if (!text.empty()) {
        q.statusTexts[0] = text;
        SendMessageA(q.status, SB_SETTEXTA, 0, LPARAM(text.c_str()));
    } else {
        q.statusTexts[0].clear();
        updateStatusBar(q);
    }
}

void applyDayWeekMouse(Program& p, const views::DayWeekMouseResult& r) {
    // Unhandled results are ignored. For handled ones the view update is applied before any add or
    // edit dialog opens.
    if (!r.handled) return;
    applyCalendarUpdate(p, r.update);
    if (r.addAt) openNewEventAt(p, r.date, r.minutes);
    if (r.edit) editEventFromView(p, r.eventIndex, r.date);
}

void applyYearMouse(Program& p, const views::YearMouseResult& r) {
    if (!r.handled) return;
    applyCalendarUpdate(p, r.update);
    // showMonth is a month number that GoToDate takes with day 1. It is computed before the switch
    // to Month and applied after it, so the Month view lands on that month.
    if (r.showMonth) {
        // A double click on a month block shows that month in the Month view.
        views::CalendarUpdate u = views::GoToDate(p.view, r.showMonth, 1, p.view.shownDate.year, false);
        applyViewSwitch(p, views::SelectView(p.view, views::CalendarView::Month));
        applyCalendarUpdate(p, u);
    }
}

}  // namespace

void configureCalendarViews(Program& p) {
    // The day/week configuration copies shared fields from monthConfig, so createCalendar must
    // have filled monthConfig first. Only the status text callback is this file's own.
    views::DayWeekViewConfig& d = p.dayWeekConfig;
    d.table = &p.table;
    d.state = &p.view;
    d.colors = p.monthConfig.colors;
    d.prefs = p.monthConfig.prefs;
    d.fonts = views::dayWeekFontsOf(*p.fonts);
    d.filter = p.monthConfig.filter;
    d.uses24Hour = views::Uses24HourClock();
    d.dragCursor = p.monthConfig.dragCursor;
    d.copyCursor = p.monthConfig.copyCursor;
    d.mayChangeEvents = p.monthConfig.mayChangeEvents;
    d.eventsDropped = p.monthConfig.eventsDropped;
    d.statusText = statusText;
    // With an event (index >= 0) the event menu is shown and its commands run on that occurrence.
    // Without one, the day panel menu is shown, plus Paste when the clipboard can be pasted on a
    // day.
    d.contextMenu = [](int32_t menuId, POINT screen, int32_t event, const Date& date) {
        Program& q = *g_program;
        std::vector<MenuItem> items = event >= 0 ? viewEventMenuItems(menuId) : dayPanelMenuItems(menuId);
        if (event < 0 && canPasteOnDay(q)) items.push_back(MenuItem{cmd::ViewPaste, "Paste", {}});
        HMENU menu = buildMenu(items, true);
        int32_t id = int32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                                            q.mainWindow, nullptr));
        DestroyMenu(menu);
        if (!id) return;
        if (event >= 0) runEventCommand(q, id, event, date);
        else if (id == views::kCommandAddEventOnDay) openNewEventAt(q, date, -1);
        else if (id == cmd::ViewPaste) pasteFromClipboard(q, date);
    };
    // The weekend choice is written to the month and day/week preferences and to AppSettings.
    d.showWeekendsChanged = [](bool on) {
        Program& q = *g_program;
        q.monthConfig.prefs.showWeekends = on;
        q.dayWeekConfig.prefs.showWeekends = on;
        appSettings().view.showweekends = on ? 1 : 0;
    };
    p.dayWeek.configure(d);

    // The year view shares the month view's callbacks. Its context menu therefore goes through
    // runPanelCommand, which picks the year panel while the year view is visible.
    views::YearViewConfig& y = p.yearConfig;
    y.table = &p.table;
    y.state = &p.view;
    y.colors = p.monthConfig.colors;
    y.prefs = p.monthConfig.prefs;
    y.fonts = views::yearFontsOf(*p.fonts);
    y.monthFont = HFONT(p.fonts->font(views::fontYearMonth));
    y.filter = p.monthConfig.filter;
    y.dragCursor = p.monthConfig.dragCursor;
    y.copyCursor = p.monthConfig.copyCursor;
    y.mayChangeEvents = p.monthConfig.mayChangeEvents;
    y.eventsDropped = p.monthConfig.eventsDropped;
    y.statusText = p.monthConfig.statusText;
    y.contextMenu = p.monthConfig.contextMenu;   // runPanelCommand on the shown view's panel
    p.year.configure(y);
}

void createCalendarViews(Program& p) {
    // Both views are attached and given the drop-downs before configureCalendarViews hands them
    // their configurations.
    p.dayWeek.attach(p.mainWindow);
    p.dayWeek.setDropDowns(p.monthList, p.yearList);
    p.year.attach(p.mainWindow);
    configureCalendarViews(p);
}

void showCalendarViews(Program& p) {
    using views::CalendarView;
    const CalendarView v = p.view.calendarView;
    // The day/week view gets the whole view value and decides itself whether it shows.
    p.dayWeek.show(v);
    p.year.show(v == CalendarView::Year);
}

void rebuildCalendar(Program& p) {
    // Day and Week share one view object; None rebuilds nothing.
    switch (p.view.calendarView) {
    case views::CalendarView::Month: p.month.rebuild(); break;
    case views::CalendarView::Day:
    case views::CalendarView::Week: p.dayWeek.rebuild(); break;
    case views::CalendarView::Year: p.year.rebuild(); break;
    case views::CalendarView::None: break;
    }
}

void calendarViewsEventsChanged(Program& p) {
    p.dayWeek.eventsChanged();
    p.year.eventsChanged();
}

void calendarViewsFilterChanged(Program& p) {
    p.dayWeek.filterChanged();
    p.year.filterChanged();
}

void layoutCalendarViews(Program& p, const RECT& calendar) {
    p.dayWeek.layout(calendar);
    p.year.layout(calendar);
}

// A double click on an empty place of a view: the Event dialog opens on
// `date` at `minutes` after midnight (-1: no start time).
void openNewEventAt(Program& p, const Date& date, int32_t minutes) {
    addEventOn(p, date, minutes);
}

// A double click on an event of the day or week view edits it.
void editEventFromView(Program& p, int32_t index, const Date&) {
    editEventAt(p, index);
}

bool calendarViewsMessage(Program& p, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Visibility is read once, before the message is handled.
    const bool dayWeek = p.dayWeek.visible();
    const bool year = p.year.visible();
    result = 0;
    switch (message) {
    case WM_PAINT: {
        // Returning false leaves painting to the main window's own handler, as in the month view.
        if (!dayWeek && !year) return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dayWeek) p.dayWeek.paint(dc, ps.rcPaint);
        if (year) p.year.paint(dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        return true;
    }
    case WM_ERASEBKGND: {
        if (!dayWeek && !year) return false;
        HDC dc = HDC(wParam);
        RECT box;
        GetClipBox(dc, &box);
        int saved = SaveDC(dc);
        // The calendar rectangle is cut out only when the DC belongs to the main window, so the
        // button-face fill leaves the views' area untouched.
        if (WindowFromDC(dc) == hwnd)
            ExcludeClipRect(dc, p.calendarRect.left, p.calendarRect.top, p.calendarRect.right,
                            p.calendarRect.bottom);
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
        RestoreDC(dc, saved);
        // Returning 1 tells Windows the background has been erased.
        result = 1;
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK: {
        // The short casts keep negative coordinates, so 0xFFFF gives -1.
        const int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
        if (dayWeek) {
            applyDayWeekMouse(p, message == WM_LBUTTONDOWN   ? p.dayWeek.onLButtonDown(x, y)
                                 : message == WM_LBUTTONUP   ? p.dayWeek.onLButtonUp(x, y)
                                 : message == WM_MOUSEMOVE   ? p.dayWeek.onMouseMove(x, y)
                                                             : p.dayWeek.onDoubleClick(x, y));
            return true;
        }
        if (year) {
            // The year view ignores mouse moves but still claims them.
            if (message == WM_MOUSEMOVE) return true;
            applyYearMouse(p, message == WM_LBUTTONDOWN ? p.year.onLButtonDown(x, y)
                              : message == WM_LBUTTONUP ? p.year.onLButtonUp(x, y)
                                                        : p.year.onDoubleClick(x, y));
            return true;
        }
        return false;
    }
    case WM_RBUTTONDOWN:
        return dayWeek;   // the menu comes with the button's release
    case WM_RBUTTONUP:
        return dayWeek && p.dayWeek.onRButtonUp(short(LOWORD(lParam)), short(HIWORD(lParam)));
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The scroll bar is the control in lParam. The day/week view is asked first and then the
        // year view; each claims only its own bars.
        if (p.dayWeek.onVScroll(HWND(lParam), LOWORD(wParam))) return true;
        if (p.year.onScroll(HWND(lParam), LOWORD(wParam))) return true;
        return false;
    case WM_COMMAND:
        // A new selection in the year view's year drop-down becomes the shown year, and focus
        // returns to the main window so the keys keep working.
        if (HIWORD(wParam) == CBN_SELCHANGE && HWND(lParam) == p.year.yearList()) {
            int index = int(SendMessageA(HWND(lParam), CB_GETCURSEL, 0, 0));
            applyCalendarUpdate(p, views::SetShownYear(p.view, index));
            InvalidateRect(hwnd, nullptr, FALSE);
            SetFocus(hwnd);
            return true;
        }
        if (p.dayWeek.onCommand(LOWORD(wParam), HIWORD(wParam))) return true;
        return false;
    case WM_KEYDOWN: {
        // Keys are handled only while the day/week view is visible. The view's own handler comes
        // first; otherwise the shared calendar key rules apply, using the Shift and Ctrl state and
        // the message time.
        if (!dayWeek) return false;
        if (p.dayWeek.onKeyDown(wParam)) return true;
        views::KeyResult r = views::HandleCalendarKey(
            p.view, views::keyFromVirtualKey(uint32_t(wParam), GetKeyState(VK_SHIFT) < 0,
                                             GetKeyState(VK_CONTROL) < 0, uint32_t(GetMessageTime())));
        if (r.handled) {
            applyCalendarUpdate(p, r.update);
            p.dayWeek.onGridScroll(r.scroll);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        // Delete and list focus requests are acted on whether or not the key was otherwise
        // handled, and the key counts as handled in every case.
        if (r.deleteListSelection) SendMessageA(hwnd, WM_COMMAND, cmd::ListDelete, 0);
        if (r.focusList) SetFocus(p.list);
        return true;
    }
    default: return false;
    }
}

}  // namespace tavrin::shell
