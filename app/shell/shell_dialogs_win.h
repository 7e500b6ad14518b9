// Small dialogs of the main window: File Properties and the start-up question
// about acknowledgments stamped in the future.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/store/backups.h"

namespace tavrin {

// The user's long date and time formats for the file times.
FileTimeFormat userFileTimeFormat();

// The "File Properties" window (dialog template id given in its size variant);
// F1 calls `help`.
void showFilePropertiesDialog(HINSTANCE instance, HWND owner, int dialogId,
                              const FileProperties& properties, const std::function<void()>& help);

// "Future Notifications Detected": true when the user answers Yes. "&Help"
// and F1 call `help` and leave the question open.
bool askFutureNotificationsDialog(HINSTANCE instance, HWND owner, int dialogId,
                                  const std::string& text, const std::string& question,
                                  const std::function<void()>& help);

}  // namespace tavrin
