// What the alarm windows ask of the program: their context menus, the busy
// refusal, deleting and renaming events, iCalendar, help, the dialog size,
// the date and time formats, and the icons while alarm windows are open.
#include "shell_win.h"

#include "app/alarms/alarm_actions.h"
#include "app/alarms/alarm_window_rules.h"
#include "app/alarms/alarm_window_win.h"
#include "menus_win.h"

namespace tavrin::shell {

namespace {

void enableByRule(HMENU menu, const std::function<bool(int32_t)>& enabled) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            enableByRule(sub, enabled);
            continue;
        }
        UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == UINT(-1)) continue;
        EnableMenuItem(menu, UINT(i), MF_BYPOSITION | (enabled(int32_t(id)) ? MF_ENABLED : MF_GRAYED));
    }
}

}  // namespace

// The tray icon's colour and the main window's icon follow the open alarm
// windows at once (the tick retries a failed tray update).
void updateAlarmIcons(Program& p) {
    int icon = wantedTrayIcon(p.today);
    if (icon != p.trayIconId || p.trayUpdateFailed) {
        p.trayIconId = icon;
        p.trayUpdateFailed = p.trayIconPresent && !trayCall(p, NIM_MODIFY, 1);
    }
    const bool alarms = AlarmWindows::count() > 0 && appSettings().view.colorizeiconalarm == 1;
    const int resource = alarms ? 2052 : 101;
    if (resource == p.mainIconId) return;
    p.mainIconId = resource;
    for (int big : {ICON_BIG, ICON_SMALL}) {
        int size = GetSystemMetrics(big == ICON_BIG ? SM_CXICON : SM_CXSMICON);
        HANDLE h = LoadImageA(p.instance, MAKEINTRESOURCEA(resource), IMAGE_ICON, size, size, LR_DEFAULTCOLOR);
        if (h) SendMessageA(p.mainWindow, WM_SETICON, WPARAM(big), LPARAM(h));
    }
}

AlarmWindowHooks alarmWindowHooks() {
    AlarmWindowHooks h;
    h.dialogId = [](int base) { return dialogId(base); };
    h.contextMenu = [](int32_t menuId, POINT screen, HWND owner,
                       const std::function<bool(int32_t)>& enabled) {
        HMENU menu = buildMenu(alarmWindowMenu(menuId), true);
        enableByRule(menu, enabled);
        int32_t id = int32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y,
                                            0, owner, nullptr));
        DestroyMenu(menu);
        return id;
    };
    h.refusedWhileBusy = [] { return refusedWhileBusy(); };
    h.deleteEvent = [](int32_t index) {
        Program& p = *g_program;
        if (index < 0 || index >= p.table.count()) return;
        if (env().logGoogleDelete) env().logGoogleDelete(p.table.events[size_t(index)].ev.uniqueId);
        deleteEvent(p.table, index, false);
        sortEventTable(p.table);
        saveTable(p);
        refillList(p);
        calendarEventsChanged(p);
    };
    h.eventsChanged = [] {
        refillList(*g_program);
        calendarEventsChanged(*g_program);
    };
    h.icalSave = [](HWND, int32_t index) { exportEvents(*g_program, {index}, false); };
    h.icalMail = [](HWND, int32_t index) { forwardEvents(*g_program, {index}); };
    h.copyEvent = [](HWND owner, int32_t index) { copyEvents(*g_program, owner, {index}); };
    h.help = [](HWND) { openHelpKeyword(*g_program, "alarms"); };
    h.windowsChanged = [] { updateAlarmIcons(*g_program); };
    h.dateFormat = [](const Date& d) { return shortDate(d); };
    h.timeFormat = views::localeTimeFormat;
    h.editEvent = [](HWND owner, int32_t index) { return editEventFromAlarmWindow(*g_program, owner, index); };
    // Not in this build yet: printing; its menu items stay greyed.
    return h;
}

}  // namespace tavrin::shell
