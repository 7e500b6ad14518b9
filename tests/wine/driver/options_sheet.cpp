/*
 * Drives another process's property sheet: openOptionsPage posts the command, waits for "Options",
 * then showSheetPage walks the tabs by index until a page's caption matches.
 */
#include "driver/options_sheet.h"

#include <commctrl.h>
#include <prsht.h>

namespace tavrin::driver {

namespace {

std::string captionOf(HWND hwnd) {
    char text[256] = {};
    // Captions longer than 255 characters are cut, so they never match.
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

}  // namespace

HWND currentSheetPage(HWND sheet) { return HWND(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

HWND showSheetPage(HWND sheet, const std::string& caption) {
    HWND tab = HWND(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    int count = int(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // Each selection really switches the shown page; with no match the sheet stays on its last
        // tab.
        SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
        HWND page = currentSheetPage(sheet);
        if (captionOf(page) == caption) return page;
    }
    return nullptr;
}

HWND openOptionsPage(const Process& p, HWND mainWindow, const std::string& caption, HWND& sheet,
                     DWORD milliseconds) {
    PostMessageA(mainWindow, WM_COMMAND, 40043, 0);
    sheet = waitForDialog(p, "Options", milliseconds);
    if (!sheet) return nullptr;
    return showSheetPage(sheet, caption);
}

}  // namespace tavrin::driver
