/*
 * Helpers shared by the e-mail tests, each working on its own: a registry value, a log file read
 * as lines, a build subfolder, and the event dialog's E-Mail page, reached by selecting, posting
 * Edit and clicking like a user.
 */
#include "driver/mail_setup.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>

#include "app/shell/logic/commands.h"
#include "resources/dialogs/event_info_ids.h"

namespace tavrin::driver {

bool setMapiFlag(const char* value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the terminating null; the write's result is not checked, so true only means
    // the key opened.
    RegSetValueExA(key, "MAPI", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
    RegCloseKey(key);
    return true;
}

std::vector<std::string> fileLines(const std::string& path) {
    std::vector<uint8_t> bytes = readFile(path);
    std::vector<std::string> out;
    std::string cur;
    // A '\r' before '\n' stays in the line; for "a\nb" the result is {"a"}.
    for (uint8_t b : bytes) {
        if (b == '\n') out.push_back(cur), cur.clear();
        else cur += char(b);
    }
    return out;
}

std::string buildSubfolder(const std::string& name) {
    const char* build = std::getenv("TAVRIN_BUILD");
    if (!build) return std::string();
    std::string folder = windowsPath(std::string(build) + "/" + name);
    // An existing folder makes this fail, which is ignored, so the path is returned either way.
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

HWND openEventEmailPage(const Process& p, HWND mainWindow, HWND& page, DWORD milliseconds) {
    page = nullptr;
    if (!selectListRows(p, GetDlgItem(mainWindow, 20100), {0})) return nullptr;
    PostMessageA(mainWindow, WM_COMMAND, cmd::Edit, 0);
    HWND d = waitForDialogStartingWith(p, "Event Information", milliseconds);
    if (!d) return nullptr;
    Sleep(300);
    HWND tabs = GetDlgItem(d, IDC_EVENT_TABS);
    RECT r{};
    bool ok = false;
    // Tab index 1 is the second tab; its rectangle is read from the other process's memory.
    sendWithData(p, tabs, TCM_GETITEMRECT, 1, &r, sizeof r, &ok);
    if (!ok) return nullptr;
    // The click lands on the tab's centre: left 60, right 120 gives x 90.
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(tabs, WM_LBUTTONUP, 0, at);
    // The timeout is not checked: page may still be the dialog's first child without the Test
    // button.
    waitFor([&] { return GetDlgItem(FindWindowExA(d, nullptr, "#32770", nullptr), IDC_EMAIL_TEST) != nullptr; },
            milliseconds);
    page = FindWindowExA(d, nullptr, "#32770", nullptr);
    return d;
}

}  // namespace tavrin::driver
