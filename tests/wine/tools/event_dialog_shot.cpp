// Puts the running Tavrin's Event Information dialog into the state a picture
// shows: event_dialog_shot open | collapsed | page <0..3> | frequency |
// email-config | email-subject.
// Used by scripts/screenshot-event-dialogs.sh; never part of a test.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "resources/dialogs/email_config_ids.h"
#include "resources/dialogs/event_frequency_ids.h"
#include "resources/dialogs/event_info_ids.h"

namespace {

HWND g_found = nullptr;

// EnumWindows callback; lParam carries the caption prefix as a pointer. It matches on the first
// strlen(p) characters, so "Event Information" also finds a caption that goes on after it. Hidden
// windows are skipped, and returning FALSE stops the enumeration at the first match.
BOOL CALLBACK findDialog(HWND w, LPARAM prefix) {
    char caption[256] = {};
    GetWindowTextA(w, caption, sizeof caption);
    const char* p = reinterpret_cast<const char*>(prefix);
    if (IsWindowVisible(w) && std::strncmp(caption, p, std::strlen(p)) == 0) {
        g_found = w;
        return FALSE;
    }
    return TRUE;
}

// Polls 100 times with 100 ms sleeps, so it gives up with nullptr after about ten seconds. g_found
// is reset before each pass so a handle from an earlier pass is never returned. EnumWindows only
// visits top-level windows.
HWND waitForDialog(const char* prefix) {
    for (int i = 0; i < 100; ++i) {
        g_found = nullptr;
        EnumWindows(findDialog, LPARAM(prefix));
        if (g_found) return g_found;
        Sleep(100);
    }
    return nullptr;
}

// The options part counts as shown when the tab control is visible.
bool optionsShown(HWND d) { return IsWindowVisible(GetDlgItem(d, IDC_EVENT_TABS)) != FALSE; }

// Each click flips the options part between shown and hidden, so callers check optionsShown before
// toggling.
void toggleOptions(HWND d) {
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_EVENT_OPTIONS, BN_CLICKED), 0);
}

// Clicks a tab; the rectangle comes from the program's memory.
void clickTab(HWND d, int index) {
    HWND tabs = GetDlgItem(d, IDC_EVENT_TABS);
    DWORD pid = 0;
    GetWindowThreadProcessId(tabs, &pid);
    // TCM_GETITEMRECT writes through the pointer in lParam inside the tab control's own process.
    // The buffer must therefore be allocated there and read back with ReadProcessMemory. If the
    // process cannot be opened, nothing is clicked.
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) return;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    RECT r{};
    SIZE_T n = 0;
    if (remote && SendMessageA(tabs, TCM_GETITEMRECT, WPARAM(index), LPARAM(remote)) &&
        ReadProcessMemory(process, remote, &r, sizeof r, &n)) {
        // Clicks the middle of the tab in the tab control's client coordinates. For example, left
        // 10, right 90, top 2, bottom 22 gives (50, 12).
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(tabs, WM_LBUTTONUP, 0, at);
    }
    // The remote buffer is released whether or not the click happened.
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
}

}  // namespace

// Exit codes: 2 for missing arguments or an unknown step, 1 when an expected window never
// appeared, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string step = argv[1];
    if (step == "open") {
        HWND main = nullptr;
        for (int i = 0; i < 100 && !main; ++i, Sleep(100)) main = FindWindowA("Tavrin", nullptr);
        if (!main) return 1;
        // Posted, not sent, so the tool is not held up while the program runs the dialog modally.
        PostMessageA(main, WM_COMMAND, 40019, 0);
        HWND d = waitForDialog("Event Information");
        if (!d) return 1;
        SendDlgItemMessageA(d, IDC_EVENT_NAME, WM_SETTEXT, 0, LPARAM("Book club"));
        SendDlgItemMessageA(d, IDC_EVENT_COMMENTS, WM_SETTEXT, 0,
                            LPARAM("Chapter 4 to 6. Notes at https://example.org/club"));
        return 0;
    }
    // Every step except "open" works on an Event Information dialog that is already open.
    HWND d = waitForDialog("Event Information");
    if (!d) return 1;
    if (step == "collapsed") {
        if (optionsShown(d)) toggleOptions(d);
    } else if (step == "page" && argc > 2) {
        if (!optionsShown(d)) toggleOptions(d);
        clickTab(d, std::atoi(argv[2]));
    } else if (step == "frequency") {
        // Posted because the frequency dialog is modal and a send would block until it closes.
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_EVENT_FREQUENCY, BN_CLICKED), 0);
        HWND f = waitForDialog("Event Frequency");
        if (!f) return 1;
        HWND combo = GetDlgItem(f, IDC_FREQ_COMBO);
        SendMessageA(combo, CB_SETCURSEL, 3, 0);
        // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand to make
        // the dialog react to the new choice.
        SendMessageA(f, WM_COMMAND, MAKEWPARAM(IDC_FREQ_COMBO, CBN_SELCHANGE), LPARAM(combo));
    } else if (step == "email-config") {
        if (!optionsShown(d)) toggleOptions(d);
        clickTab(d, 1);
        // Gives the page time to be created after the tab click. FindWindowExA then takes the
        // first dialog-class child of d as that page.
        Sleep(300);
        HWND page = FindWindowExA(d, nullptr, "#32770", nullptr);
        if (!page) return 1;
        // BM_CLICK toggles a check box, so it is clicked only when it is not already checked.
        if (IsDlgButtonChecked(page, IDC_EMAIL_SEND) != BST_CHECKED)
            SendDlgItemMessageA(page, IDC_EMAIL_SEND, BM_CLICK, 0, 0);
        SendDlgItemMessageA(page, IDC_EMAIL_TO, WM_SETTEXT, 0, LPARAM("club@example.org"));
        PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_EMAIL_CONFIGURE, BN_CLICKED), 0);
        HWND c = waitForDialog("E-Mail Configuration");
        if (!c) return 1;
        SendDlgItemMessageA(c, IDC_EMC_DIRECT, BM_CLICK, 0, 0);
        SendDlgItemMessageA(c, IDC_EMC_SERVER, WM_SETTEXT, 0, LPARAM("smtp.example.org"));
        SendDlgItemMessageA(c, IDC_EMC_FROM, WM_SETTEXT, 0, LPARAM("me@example.org"));
        if (IsDlgButtonChecked(c, IDC_EMC_AUTH) != BST_CHECKED)
            SendDlgItemMessageA(c, IDC_EMC_AUTH, BM_CLICK, 0, 0);
        SendDlgItemMessageA(c, IDC_EMC_USER, WM_SETTEXT, 0, LPARAM("me"));
        if (IsDlgButtonChecked(c, IDC_EMC_SECURE) != BST_CHECKED)
            SendDlgItemMessageA(c, IDC_EMC_SECURE, BM_CLICK, 0, 0);
    } else if (step == "email-subject") {
        // Expects the E-Mail Configuration dialog that the email-config step left open.
        HWND c = waitForDialog("E-Mail Configuration");
        if (!c) return 1;
        PostMessageA(c, WM_COMMAND, MAKEWPARAM(IDC_EMC_SUBJECT, BN_CLICKED), 0);
        if (!waitForDialog("Default E-Mail Subject")) return 1;
    } else {
        return 2;
    }
    return 0;
}
