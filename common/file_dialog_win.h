// The system's open and save dialogs, as every command of the program asks for
// a file (iCalendar files, backups).
#pragma once

#include <string>
#include <vector>

namespace tavrin {

struct FileDialogRequest {
    void* owner = nullptr;          // HWND of the window that opens the dialog
    bool save = false;              // save: asks before overwriting; open: the file must exist
    std::string title;
    // Filter pairs, each name then pattern: {"iCalendar (*.ics)", "*.ics", ...}.
    std::vector<std::string> filters;
    std::string defaultExtension;   // without the dot; empty = none
    std::string initialFolder;      // empty = the system's choice
    std::string initialName;        // the file name shown at first
};

// False when the user cancels; a failure of the dialog itself also shows its
// extended error code ("%d") in a box captioned "Error".
bool chooseFileWithDialog(const FileDialogRequest& request, std::string& chosen);

// After a common dialog (file, font) returned false: shows its extended error
// code under "Error" unless the user only cancelled.
void reportCommonDialogFailure(void* owner);

}  // namespace tavrin
