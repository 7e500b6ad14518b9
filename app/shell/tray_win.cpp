// The notification-area icon: today's day number, its alarm colour, the tip.
#include "shell_win.h"

#include <shellapi.h>

#include "app/alarms/alarm_window_win.h"
#include "app/shell/logic/main_window_rules.h"

namespace tavrin::shell {

// Today's day number, coloured while alarm windows are open.
int wantedTrayIcon(const Date& day) {
    const AppSettings::View& v = appSettings().view;
    return trayIconResource(day.day, AlarmWindows::count() > 0, v.colorizeiconalarm == 1,
                            v.coloriconalarm);
}

HICON trayIcon(Program& p, int resource) {
    int size = GetSystemMetrics(SM_CXSMICON);
    HICON icon = static_cast<HICON>(LoadImageA(p.instance, MAKEINTRESOURCEA(resource), IMAGE_ICON,
                                               size, size, LR_DEFAULTCOLOR));
    if (!icon)
        icon = static_cast<HICON>(LoadImageA(p.instance, MAKEINTRESOURCEA(101), IMAGE_ICON, size,
                                             size, LR_DEFAULTCOLOR));
    return icon ? icon : LoadIconA(nullptr, IDI_APPLICATION);
}

bool trayCall(Program& p, DWORD message, int attempts) {
    NOTIFYICONDATAA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = p.mainWindow;
    nid.uID = kTrayIconId;
    nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    nid.uCallbackMessage = kTrayCallback;
    nid.hIcon = trayIcon(p, p.trayIconId);
    lstrcpynA(nid.szTip, "Tavrin", sizeof nid.szTip);
    for (int i = 0; i < attempts; ++i) {
        if (Shell_NotifyIconA(message, &nid)) return true;
        Sleep(100);
    }
    return false;
}

void addTrayIcon(Program& p) {
    p.trayIconId = wantedTrayIcon(p.today);
    p.trayIconPresent = trayCall(p, NIM_ADD, 20);
}

void setTrayTip(Program& p, const std::string& tip) {
    if (!p.trayIconPresent) return;
    NOTIFYICONDATAA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = p.mainWindow;
    nid.uID = kTrayIconId;
    nid.uFlags = NIF_TIP;
    lstrcpynA(nid.szTip, tip.empty() ? "Tavrin" : tip.c_str(), sizeof nid.szTip);
    Shell_NotifyIconA(NIM_MODIFY, &nid);
}

void removeTrayIcon(Program& p) {
    if (!p.trayIconPresent) return;
    NOTIFYICONDATAA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = p.mainWindow;
    nid.uID = kTrayIconId;
    Shell_NotifyIconA(NIM_DELETE, &nid);
    p.trayIconPresent = false;
}

void hideToTray(Program& p) {
    ShowWindow(p.mainWindow, SW_HIDE);
    if (!p.trayIconPresent) addTrayIcon(p);
}

void restoreFromTray(Program& p) {
    if (IsIconic(p.mainWindow)) ShowWindow(p.mainWindow, SW_RESTORE);
    ShowWindow(p.mainWindow, SW_SHOW);
    SetForegroundWindow(p.mainWindow);
}

}  // namespace tavrin::shell
