/*
 * Win32 helpers shared by the editing dialogs: a time picker format taken from the user's locale,
 * and centring a dialog on its owner's monitor.
 */
#include "dialog_controls_win.h"

#include "app/editing/field_text.h"

namespace tavrin::editing::win {

void applyTimeFormat(HWND picker) {
    char format[128] = {};
    // If the locale lookup fails, the picker keeps the format it already has.
    if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, format, sizeof format)) return;
    std::string shown = timeFormatWithoutSeconds(format);
    SendMessageA(picker, DTM_SETFORMATA, 0, LPARAM(shown.c_str()));
}

void centreOnOwnerMonitor(HWND window, HWND owner) {
    HMONITOR monitor = MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info)) return;
    RECT r;
    GetWindowRect(window, &r);
    const RECT& w = info.rcWork;
    int width = r.right - r.left, height = r.bottom - r.top;
    int x = w.left + ((w.right - w.left) - width) / 2;
    int y = w.top + ((w.bottom - w.top) - height) / 2;
    // A window larger than the work area is pinned to the top-left. With a 1000-pixel work area
    // and a 1200-pixel window, x is (1000 - 1200) / 2 = -100, which becomes w.left.
    if (y < w.top) y = w.top;
    if (x < w.left) x = w.left;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tavrin::editing::win
