// Puts the running Tavrin's Options sheet on a page for a picture
// (scripts/screenshot-options-pages.sh):
//   options_page_shot open          opens the sheet ("&Options...")
//   options_page_shot page CAPTION  shows the page with that caption
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <string>

namespace {

HWND waitFor(const char* cls, const char* caption) {
    for (int i = 0; i < 100; ++i) {
        if (HWND w = FindWindowA(cls, caption)) return w;
        Sleep(100);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    HWND main = waitFor("Tavrin", nullptr);
    if (!main) return 1;
    if (std::strcmp(argv[1], "open") == 0) {
        PostMessageA(main, WM_COMMAND, 40043, 0);
        return waitFor("#32770", "Options") ? 0 : 1;
    }
    if (std::strcmp(argv[1], "page") == 0 && argc > 2) {
        HWND sheet = waitFor("#32770", "Options");
        if (!sheet) return 1;
        HWND tab = HWND(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
        int count = int(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
            HWND page = HWND(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            char text[128] = {};
            GetWindowTextA(page, text, sizeof text);
            if (std::string(text) == argv[2]) return 0;
        }
    }
    return 1;
}
