/*
 * Wraps the Windows common open and save dialogs. chooseFileWithDialog builds an OPENFILENAMEA
 * from a FileDialogRequest and runs the save or open dialog according to r.save. When the dialog
 * returns false, reportCommonDialogFailure stays silent on a plain cancel.
 */
#include "common/file_dialog_win.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdio>

namespace tavrin {

void reportCommonDialogFailure(void* owner) {
    DWORD code = CommDlgExtendedError();
    if (code == 0) return;   // cancelled
    char text[32];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(code));
    MessageBoxA(static_cast<HWND>(owner), text, "Error", MB_OK | MB_ICONWARNING);
}

bool chooseFileWithDialog(const FileDialogRequest& r, std::string& chosen) {
    std::string filter;
    // The filter is a run of NUL-terminated strings closed by one extra NUL, the layout
    // lpstrFilter expects; an empty list still gives the closing NULs.
    for (const std::string& part : r.filters) filter.append(part).push_back('\0');
    filter.push_back('\0');
    char file[MAX_PATH] = {};
    std::snprintf(file, sizeof file, "%s", r.initialName.c_str());
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = static_cast<HWND>(r.owner);
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = r.initialFolder.empty() ? nullptr : r.initialFolder.c_str();
    ofn.lpstrTitle = r.title.c_str();
    ofn.lpstrDefExt = r.defaultExtension.empty() ? nullptr : r.defaultExtension.c_str();
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                (r.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    if (!(r.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) {
        reportCommonDialogFailure(r.owner);
        return false;
    }
    // chosen is left untouched when the dialog fails or is cancelled.
    chosen = file;
    return true;
}

}  // namespace tavrin
