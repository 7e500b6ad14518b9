#include "app/ical/ical_dialogs.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>

namespace tavrin::ical {

namespace {

const char kFilter[] = "iCalendar (*.ics)\0*.ics\0All (*.*)\0*.*\0";

void reportFailure() {
    DWORD code = CommDlgExtendedError();
    if (code == 0) return;   // cancelled
    char text[32];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(code));
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONWARNING);
}

}  // namespace

bool askSaveIcsPath(void* owner, const std::string& defaultPath, std::string& chosen) {
    char file[MAX_PATH] = {};
    std::string folder = folderOf(defaultPath);
    std::string name = defaultPath.substr(folder.size() + (folder.size() < defaultPath.size() ? 1 : 0));
    std::snprintf(file, sizeof file, "%s", name.c_str());
    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = static_cast<HWND>(owner);
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = "Save iCalendar File As";
    ofn.lpstrDefExt = "ICS";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&ofn)) {
        reportFailure();
        return false;
    }
    chosen = file;
    return true;
}

bool askOpenIcsPath(void* owner, const std::string& folder, std::string& chosen) {
    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = static_cast<HWND>(owner);
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = "Browse for iCalendar File";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&ofn)) {
        reportFailure();
        return false;
    }
    chosen = file;
    return true;
}

}  // namespace tavrin::ical
