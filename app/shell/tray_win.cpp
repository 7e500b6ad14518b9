// The notification-area icon: today's day number, its alarm colour, the tip.
#include "shell_win.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/alarms/alarm_window_win.h"
#include "app/shell/logic/main_window_rules.h"

namespace tavrin::shell {

namespace {

// Every call to the notification area goes through here. Test builds also
// append what was asked to the file TAVRIN_TEST_TRAY_LOG names, one line per
// call: "ADD|MODIFY|DELETE <NIF flags> <ok 0/1> <tip, line feeds as \n>".
BOOL notifyIcon(DWORD message, NOTIFYICONDATAA& nid) {
    BOOL ok = Shell_NotifyIconA(message, &nid);
#ifdef TAVRIN_TEST_HOOKS
    if (const char* log = std::getenv("TAVRIN_TEST_TRAY_LOG")) {
        if (FILE* f = std::fopen(log, "ab")) {
            std::string tip;
            for (const char* c = nid.szTip; *c; ++c) {
                if (*c == '\n')
                    tip += "\\n";
                else
                    tip += *c;
            }
            const char* name = message == NIM_ADD ? "ADD" : message == NIM_MODIFY ? "MODIFY" : "DELETE";
            std::fprintf(f, "%s %u %d %s\n", name, unsigned(nid.uFlags), ok ? 1 : 0, tip.c_str());
            std::fclose(f);
        }
    }
#endif
    return ok;
}

// The tip is always the due list's text; "Tavrin" only before the first
// due list exists.
void copyTip(NOTIFYICONDATAA& nid, const std::string& tip) {
    lstrcpynA(nid.szTip, tip.empty() ? "Tavrin" : tip.c_str(), sizeof nid.szTip);
}

}  // namespace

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
    copyTip(nid, alarmScheduler().trayTip());
    for (int i = 0; i < attempts; ++i) {
        if (notifyIcon(message, nid)) return true;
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
    copyTip(nid, tip);
    notifyIcon(NIM_MODIFY, nid);
}

void removeTrayIcon(Program& p) {
    if (!p.trayIconPresent) return;
    NOTIFYICONDATAA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = p.mainWindow;
    nid.uID = kTrayIconId;
    notifyIcon(NIM_DELETE, nid);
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
