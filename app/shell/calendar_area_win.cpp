// The calendar area of the main window: the month view, its drop-down lists,
// the view and Include check marks, the context menus.
#include "shell_win.h"

#include <commctrl.h>

#include "app/ical/ical_dialogs.h"
#include "app/ical/ical_export.h"
#include "app/shell/logic/commands.h"
#include "app/shell/logic/main_window_rules.h"
#include "app/shell/logic/options_appearance.h"
#include "app/shell/logic/view_font_settings.h"
#include "app/views/calendar_keys.h"
#include "app/views/display_options.h"
#include "common/recurrence_text.h"
#include "menus_win.h"

namespace tavrin::shell {

// Drop-down selections are set first. Then either the whole calendar is rebuilt, or a pure
// selection change goes to just one target: the visible month view, else the visible year view,
// else an invalidation of the calendar rectangle.
void applyCalendarUpdate(Program& p, const views::CalendarUpdate& u) {
    if (u.setMonthDropDown) SendMessageA(p.monthList, CB_SETCURSEL, WPARAM(u.monthIndex), 0);
    if (u.setYearDropDowns) SendMessageA(p.yearList, CB_SETCURSEL, WPARAM(u.yearIndex), 0);
    if (u.rebuild) rebuildCalendar(p);
    else if (u.selectionChanged && p.month.visible()) p.month.selectionChanged();
    else if (u.selectionChanged && p.year.visible()) p.year.selectionChanged();
    else if (u.selectionChanged) InvalidateRect(p.mainWindow, &p.calendarRect, FALSE);
}

// After any change of the events: the month grid re-reads them.
void calendarEventsChanged(Program& p) {
    // The month view and the other views each drop what they derived from the events. The rebuild
    // then redraws only the view that is shown.
    p.month.eventsChanged();
    calendarViewsEventsChanged(p);
    rebuildCalendar(p);
}

void syncViewChecks(Program& p) {
    using views::CalendarView;
    // Each command's check state is applied to both the main menu and the toolbar button of the
    // same id.
    struct { int32_t id; bool on; } checks[] = {
        {cmd::ToggleList, p.view.listShown},
        {cmd::DayView, p.view.calendarView == CalendarView::Day},
        {cmd::WeekView, p.view.calendarView == CalendarView::Week},
        {cmd::MonthView, p.view.calendarView == CalendarView::Month},
        {cmd::YearView, p.view.calendarView == CalendarView::Year},
    };
    for (const auto& c : checks) {
        CheckMenuItem(p.mainMenu, UINT(c.id), MF_BYCOMMAND | (c.on ? MF_CHECKED : MF_UNCHECKED));
        SendMessageA(p.toolbar, TB_CHECKBUTTON, WPARAM(c.id), MAKELPARAM(c.on, 0));
    }
    // Every sync also records the list flag and the current view in AppSettings, so the stored
    // view follows each switch.
    appSettings().view.list = p.view.listShown ? 1 : 0;
    appSettings().view.calendarView = int32_t(p.view.calendarView);
}

// The Include menu: event types and hidden events shown in the list and the calendar.
int32_t* includeSetting(int32_t id) {
    AppSettings::Include& in = appSettings().include;
    // The returned pointer refers into AppSettings, so writing through it changes the setting
    // directly; ids outside the Include commands give null.
    switch (id) {
    case cmd::IncludeBirthdays: return &in.birthdays;
    case cmd::IncludeAnniversaries: return &in.anniversaries;
    case cmd::IncludeScheduled: return &in.scheduled;
    case cmd::IncludeHolidays: return &in.holidays;
    case cmd::IncludeHidden: return &in.disabled;
    default: return nullptr;
    }
}

void syncIncludeChecks(Program& p) {
    // The loop walks the id range IncludeBirthdays..IncludeHidden and dereferences
    // includeSetting's result, so every id in that range needs a case there.
    for (int32_t id = cmd::IncludeBirthdays; id <= cmd::IncludeHidden; ++id)
        CheckMenuItem(p.mainMenu, UINT(id),
                      MF_BYCOMMAND | (*includeSetting(id) ? MF_CHECKED : MF_UNCHECKED));
}

void toggleInclude(Program& p, int32_t id) {
    // id must be one of the Include commands, since the pointer is used unchecked. Any nonzero
    // value becomes 0, and 0 becomes 1.
    int32_t* setting = includeSetting(id);
    *setting = *setting ? 0 : 1;
    // The new filter then reaches the menu checks, the list, the month view and the other views,
    // before layout, rebuild and a repaint of the whole window.
    syncIncludeChecks(p);
    refillList(p);
    p.month.filterChanged();
    calendarViewsFilterChanged(p);
    layout(p);
    rebuildCalendar(p);
    InvalidateRect(p.mainWindow, nullptr, FALSE);
}

// The calendar area's child controls that go with the current view.
void showViewControls(Program& p) {
    uint32_t visible = views::visibleControls(p.view.calendarView);
    // SW_SHOWNA shows a drop-down without activating it.
    ShowWindow(p.monthList, (visible & views::kMonthDropDown) ? SW_SHOWNA : SW_HIDE);
    ShowWindow(p.yearList, (visible & views::kYearDropDown) ? SW_SHOWNA : SW_HIDE);
}

void applyViewSwitch(Program& p, const views::ViewSwitch& s) {
    // The matching view is shown before syncViewChecks stores the view and before the drop-downs
    // for that view are shown or hidden.
    p.month.show(p.view.calendarView == views::CalendarView::Month);
    showCalendarViews(p);
    ShowWindow(p.list, p.view.listShown ? SW_SHOW : SW_HIDE);
    syncViewChecks(p);
    showViewControls(p);
    // The window takes the stored size of the view's kind; the size handler
    // lays it out. Otherwise it is laid out here.
    const AppSettings::Windows& w = appSettings().windows;
    // viewSwitchSize gets whether the switch asks for a resize, the stored month and year sizes,
    // and whether the window is maximised or minimised. An empty result leaves the size alone.
    std::optional<std::pair<int32_t, int32_t>> size =
        viewSwitchSize(s.resize, w.monthsize, w.yearsize,
                       IsZoomed(p.mainWindow) || IsIconic(p.mainWindow));
    if (size)
        SetWindowPos(p.mainWindow, nullptr, 0, 0, size->first, size->second,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    layout(p);
    // The switch's own refresh is applied, then the shown view is rebuilt and the whole window
    // erased and repainted.
    applyCalendarUpdate(p, s.refresh);
    rebuildCalendar(p);
    InvalidateRect(p.mainWindow, nullptr, TRUE);
}

// The calendar colours: the Windows scheme follows the system colours; the
// others are read from their keys by name.
views::ColorSet calendarColors() {
    if (appSettings().windows.colorScheme == views::kWindowsScheme)
        return views::DeriveWindowsSchemeColors(views::readSystemColors());
    return options::colorSetFromSettings(appSettings());
}

// The drop-down lists take no typed characters; their arrow and page keys
// move the calendar like the main window's.
LRESULT CALLBACK dropDownProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) {
    switch (message) {
    // Swallowing WM_CHAR keeps typed characters from changing the selection.
    case WM_CHAR: return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
        case VK_HOME: case VK_END:
            // The navigation keys go to the parent window instead of the box, so the box's
            // selection does not move by itself.
            SendMessageA(GetParent(box), WM_KEYDOWN, wParam, lParam);
            return 0;
        }
        break;
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

void createCalendar(Program& p) {
    // The start state from today is then overridden by the saved list flag and calendar view.
    p.view = views::startViewState(p.today);
    p.view.listShown = appSettings().view.list != 0;
    int32_t cv = appSettings().view.calendarView;
    // A stored view outside 0..4 falls back to Month.
    p.view.calendarView = cv >= 0 && cv <= 4 ? views::CalendarView(cv) : views::CalendarView::Month;
    // The year view never shows beside the list.
    if (p.view.calendarView == views::CalendarView::Year && p.view.listShown)
        p.view.calendarView = views::CalendarView::None;
    p.monthList = CreateWindowExA(0, "COMBOBOX", nullptr,
                                  WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 120, 300,
                                  p.mainWindow, HMENU(INT_PTR(2010)), p.instance, nullptr);
    p.yearList = CreateWindowExA(0, "COMBOBOX", nullptr, WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST,
                                 0, 0, 80, 300, p.mainWindow, HMENU(INT_PTR(2011)), p.instance,
                                 nullptr);
    for (int m = 1; m <= 12; ++m) SendMessageA(p.monthList, CB_ADDSTRING, 0, LPARAM(monthName(m)));
    // Entry i of the year list is year kFirstViewYear + i, which the initial selection below
    // relies on.
    for (int y = kFirstViewYear; y <= kLastViewYear; ++y)
        SendMessageA(p.yearList, CB_ADDSTRING, 0, LPARAM(std::to_string(y).c_str()));
    HFONT gui = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(p.monthList, WM_SETFONT, WPARAM(gui), FALSE);
    SetWindowSubclass(p.monthList, dropDownProc, 0, 0);
    SetWindowSubclass(p.yearList, dropDownProc, 0, 0);
    SendMessageA(p.yearList, WM_SETFONT, WPARAM(gui), FALSE);
    // Months 1..12 map to list indexes 0..11.
    SendMessageA(p.monthList, CB_SETCURSEL, WPARAM(p.view.shownDate.month - 1), 0);
    SendMessageA(p.yearList, CB_SETCURSEL, WPARAM(p.view.shownDate.year - kFirstViewYear), 0);

    // Fonts must exist before monthFontsOf here and before createCalendarViews, whose
    // configuration reads p.fonts.
    p.fonts = std::make_unique<views::ViewFonts>(p.fontEngine);
    p.fonts->records = viewFontsFromSettings(appSettings());
    p.fonts->CreateViewFonts();
    // monthConfig is the template the day, week and year configurations copy from (colours,
    // preferences, filter, cursors and callbacks), so it is complete before createCalendarViews
    // runs.
    views::MonthViewConfig& c = p.monthConfig;
    c.table = &p.table;
    c.state = &p.view;
    c.colors = calendarColors();
    c.prefs = views::readViewPreferences();
    c.fonts = views::monthFontsOf(*p.fonts);
    c.filter = [](const StoredEvent& s) { return listed(s.ev); };
    c.dragCursor = LoadCursorA(p.instance, MAKEINTRESOURCEA(426));
    c.copyCursor = LoadCursorA(p.instance, MAKEINTRESOURCEA(427));
    c.mayChangeEvents = [] { return !refusedWhileBusy(); };
    // After a drag-and-drop change, the table is saved, the list refilled and the alarm due list
    // rebuilt before the views re-read the events.
    c.eventsDropped = [](const views::DropOutcome&) {
        Program& q = *g_program;
        saveTable(q);
        refillList(q);
        alarmScheduler().rebuildDueList();
        calendarEventsChanged(q);
    };
    // An empty text releases status part 0; any other text holds it.
    c.statusText = [](const std::string& text) {
        Program& q = *g_program;
        if (!text.empty()) holdStatusPart0(q, text);
        else releaseStatusPart0(q);
    };
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen id, and 0 means nothing was chosen.
    c.contextMenu = [](int32_t menuId, POINT screen) {
        Program& q = *g_program;
        HMENU menu = buildMenu(dayPanelMenuItems(menuId), true);
        int32_t id = int32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y,
                                            0, q.mainWindow, nullptr));
        DestroyMenu(menu);
        if (id) runPanelCommand(q, id);
    };
    // The view is attached to the main window before the drop-downs and configuration are handed
    // to it and it is shown.
    p.month.attach(p.mainWindow);
    p.month.setDropDowns(p.monthList, p.yearList);
    p.month.configure(c);
    p.month.show(p.view.calendarView == views::CalendarView::Month);
    createCalendarViews(p);
    showCalendarViews(p);
    showViewControls(p);
}

int32_t dayPanelEvent(Program& p) {
    // The year view's panel answers while it is visible; otherwise the month view's panel does.
    return p.year.visible() ? p.year.panelEventIndex() : p.month.panelEventIndex();
}

Date dayPanelDate(Program& p) { return p.year.visible() ? p.year.panelDate() : p.month.panelDate(); }

// A command of the day panel's context menu, for the panel's event and date.
void runPanelCommand(Program& p, int32_t id) {
    // Adding and printing on a day need only the panel's date. Every other id is run for the
    // panel's event and date.
    if (id == panel::AddOnDay && commandAvailable(id)) {
        addEventOn(p, dayPanelDate(p));
        return;
    }
    if (id == panel::PrintDay && commandAvailable(id)) {
        printDayEvents(p, dayPanelDate(p));
        return;
    }
    runEventCommand(p, id, dayPanelEvent(p), dayPanelDate(p));
}

// A command of an event's context menu (day panel, day and week views) for the
// occurrence of the event at `index` on `date`.
void runEventCommand(Program& p, int32_t id, int32_t index, const Date& date) {
    // An index outside the table or an unavailable command does nothing.
    if (index < 0 || index >= p.table.count() || !commandAvailable(id)) return;
    switch (id) {
    case panel::Edit: editEventAt(p, index); break;
    case panel::Delete: {
        if (refusedWhileBusy()) return;
        // deleteOccurrence may ask for the scope through the dialog. Only when an occurrence or
        // the whole event was deleted is the table re-sorted, saved and shown again; any other
        // result changes nothing here.
        DeleteOccurrenceResult r = deleteOccurrence(p.table, index, date, askDeleteScopeDialog);
        if (r != DeleteOccurrenceResult::OccurrenceDeleted && r != DeleteOccurrenceResult::EventDeleted)
            return;
        sortEventTable(p.table);
        saveTable(p);
        refillList(p);
        alarmScheduler().rebuildDueList();
        calendarEventsChanged(p);
        break;
    }
    case panel::Acknowledge:
        if (refusedWhileBusy()) return;
        alarmScheduler().acknowledgeOccurrence(index, date);   // refreshes the views
        break;
    case panel::UndoAck:
        if (refusedWhileBusy()) return;
        alarmScheduler().clearAcknowledgmentAt(index, date);   // refreshes the views
        break;
    case panel::SaveEvent: exportEvents(p, {index}, false); break;
    case panel::MailEvent: forwardEvents(p, {index}); break;
    case panel::PrintEvent:
    // ViewPrint prints the same way as the panel's print command.
    case cmd::ViewPrint: printEventAt(p, index, date); break;
    case panel::CopyEvent: copyEvents(p, p.mainWindow, {index}); break;
    default: break;
    }
}

// Right click in the calendar area: a day (menu 133 with events, else 115) or
// the weekday header (menu 131). Commands come back as WM_COMMAND.
void calendarContextMenu(Program& p, int32_t x, int32_t y) {
    // Only the month view offers this menu.
    if (!p.month.visible()) return;
    const views::MonthLayout& l = p.month.monthLayout();
    std::vector<MenuItem> items;
    int32_t row = 0, column = 0;
    if (l.cellAt(x, y, row, column)) {
        const views::MonthCell& cell =
            p.month.grid().cells[size_t(row * views::kMonthColumns + column)];
        items = dayMenu(!cell.events.empty(), canPasteOnDay(p));
        // contextDay keeps the clicked day for the WM_COMMAND that follows.
        p.contextDay = cell.date;
    } else if (l.weekdays.contains(x, y)) {
        items = {MenuItem{cmd::WeekStartsOn, findCommand(cmd::WeekStartsOn)->menuText, {}}};
    } else {
        return;
    }
    HMENU menu = buildMenu(items, true);
    // Item states come from commandEnabled before the menu is shown.
    refreshMenuStates(menu, commandEnabled);
    POINT pt{x, y};
    ClientToScreen(p.mainWindow, &pt);
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, pt.x, pt.y, 0, p.mainWindow, nullptr);
    DestroyMenu(menu);
}

}  // namespace tavrin::shell
