// The four option pages of the Event Information dialog (Alarm, E-Mail,
// Task, Display): child dialogs laid over the tab control, one at a time.
#pragma once

#include <windows.h>

#include <functional>

#include "app/editing/event_form.h"

namespace tavrin::editing {

struct PageContext {
    HINSTANCE instance = nullptr;
    std::function<int(int base)> dialogId;
    StoredEvent* work = nullptr;        // the working copy the page shows
    const EventTable* table = nullptr;  // for the categories' colours of the preview
    HWND eventDialog = nullptr;         // for the name and categories of the preview
    // The E-Mail page's "Config&ure..." (the event's type) and "Test" (the
    // working copy; true when sent); null leaves the button disabled.
    std::function<void(HWND owner, int32_t type)> configureEmail;
    std::function<bool(HWND owner, const StoredEvent& work)> testEmail;
};

// Creates the page over `area` (client coordinates of the Event Information
// dialog), filled from the working copy, and shows it.
HWND createPage(const PageContext& context, Page page, const RECT& area);
// What the page's controls hold now.
PageValues readPage(HWND pageWindow, Page page);
// The control of a page that a message names.
int pageControlOf(Field field);
// The preview of the Display page follows the name and categories.
void refreshPreview(HWND pageWindow);

}  // namespace tavrin::editing
