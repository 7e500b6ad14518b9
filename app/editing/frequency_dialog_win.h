// The Event Frequency dialog: edits the rule of the Event Information
// dialog's working copy; Cancel puts the copy back as it was.
#pragma once

#include <windows.h>

#include <functional>

#include "common/event_table.h"

namespace tavrin::editing {

// Modal over `owner`; true on OK. F1 calls `help` when there is one.
bool openFrequencyDialog(HINSTANCE instance, HWND owner, int dialogId, StoredEvent& work,
                         const std::function<void()>& help = {});
// The open Event Frequency dialog, or null.
HWND frequencyDialogWindow();

}  // namespace tavrin::editing
