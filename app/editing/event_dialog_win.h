// The Event Information dialog on Windows: opened by every Add and Edit of
// the program, modal, one at a time. The rules live in event_form.h; what the
// program does after a save is the host's.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/editing/event_form.h"

namespace tavrin::editing {

struct EventDialogHost {
    HINSTANCE instance = nullptr;
    HWND owner = nullptr;                 // the main window
    EventTable* table = nullptr;
    std::function<int(int base)> dialogId;   // the dialog-size variant of a dialog
    // True (after the refusal's message) while a sync or download owns the data.
    std::function<bool()> refusedWhileBusy;
    // After OK wrote the event and sorted the table: refresh the views (select
    // the new event), rebuild the due list when asked, move the calendar, save.
    std::function<void(const OkOutcome& outcome, DialogMode mode, bool rebuildDueList)> saved;
    // Opens a link of the comments (only http, https and mailto reach it).
    std::function<void(const std::string& link)> openLink;
    std::function<void()> help;            // "&Help" and F1, also on the option pages
    std::function<void()> frequencyHelp;   // F1 in the Event Frequency dialog
    // The E-Mail page's "Config&ure..." and "Test" (see PageContext).
    std::function<void(HWND owner, int32_t type)> configureEmail;
    std::function<bool(HWND owner, const StoredEvent& work)> testEmail;
};

struct EventDialogRequest {
    DialogMode mode = DialogMode::New;
    int32_t uniqueId = 0;        // edit mode
    Date date;                   // new mode
    int32_t minuteOfDay = -1;    // new mode: -1 = all-day
    int32_t type = Scheduled;    // new mode
    bool rebuildDueListOnOk = true;
};

// Runs the dialog; true when OK saved the event.
bool openEventDialog(const EventDialogHost& host, const EventDialogRequest& request);
// Whether the dialog is open (the alarm check waits meanwhile).
bool eventDialogOpen();
// The close request (message 1036): the Event Frequency dialog first, then
// the Event Information dialog end as if cancelled.
void closeEventDialogs();

constexpr UINT kCloseRequestMessage = 1036;

}  // namespace tavrin::editing
