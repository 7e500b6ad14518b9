// Small dialogs of the main window: File Properties and the start-up question
// about acknowledgments stamped in the future.
#pragma once

#include <windows.h>

#include <string>

#include "app/store/backups.h"

namespace tavrin {

// The user's long date and time formats for the file times.
FileTimeFormat userFileTimeFormat();

// The "File Properties" window (dialog template id given in its size variant).
void showFilePropertiesDialog(HINSTANCE instance, HWND owner, int dialogId,
                              const FileProperties& properties);

// "Future Notifications Detected": true when the user answers Yes.
bool askFutureNotificationsDialog(HINSTANCE instance, HWND owner, int dialogId,
                                  const std::string& text, const std::string& question);

}  // namespace tavrin
