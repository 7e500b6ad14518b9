// Sends a command to the running Tavrin's main window: post_command <id> [wait-ms].
// Used by scripts/screenshot.sh to open a dialog before the picture is taken.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    DWORD waitMs = argc > 2 ? DWORD(std::atoi(argv[2])) : 10000;
    for (DWORD waited = 0; waited <= waitMs; waited += 100) {
        if (HWND main = FindWindowA("Tavrin", nullptr)) {
            PostMessageA(main, WM_COMMAND, WPARAM(std::atoi(argv[1])), 0);
            return 0;
        }
        Sleep(100);
    }
    return 1;
}
