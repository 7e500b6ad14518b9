// The file dialogs of the iCalendar commands (Windows only; the owner is the
// HWND of the window that opens them).
#pragma once

#include <string>

namespace tavrin::ical {

// "Save iCalendar File As": filters "iCalendar (*.ics)" and "All (*.*)",
// default extension "ICS", starting at defaultPath (folder and name), asking
// before overwriting. False when cancelled; a dialog failure shows its
// extended error code ("%d") in a box captioned "Error".
bool askSaveIcsPath(void* owner, const std::string& defaultPath, std::string& chosen);

// "Browse for iCalendar File": the same filters, starting in folder; the file
// must exist. False when cancelled.
bool askOpenIcsPath(void* owner, const std::string& folder, std::string& chosen);

// The folder part of a chosen path (what becomes folders/lastexp or
// folders/icalendar).
std::string folderOf(const std::string& path);

}  // namespace tavrin::ical
