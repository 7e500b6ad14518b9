// The "Options" property sheet's window side: the sheet built from the page
// table (options_sheet_win.cpp) and each page's handlers
// (options_pages_win.cpp). The pages' rules are in app/shell/logic.
#pragma once

#include "shell_win.h"

#include "app/shell/logic/options_pages.h"
#include "app/shell/logic/options_sheet.h"

namespace tavrin::shell {

// What applying a page came to: refused pages name the control that takes
// the focus.
struct PageApplyOutcome {
    options::ApplyResult result;
    int focusControl = 0;
};

// A page in its window: fill the controls from the settings (init), follow a
// command of one of its controls (enabling, browse, test; may be null), and
// write the values on the sheet's OK (apply; only when the page changed).
struct OptionsPageHandlers {
    void (*init)(HWND page);
    void (*command)(HWND page, int id, int code);
    PageApplyOutcome (*apply)(HWND page);
};

// The three fonts pages and the Colors page (options_appearance_win.cpp).
const OptionsPageHandlers& appearancePageHandlers(options::PageId id);
// The Import page (options_import_win.cpp).
const OptionsPageHandlers& importPageHandlers();
// The Sync page (google_sync_page_win.cpp).
const OptionsPageHandlers& syncPageHandlers();
// The Subscribe page (subscriptions_win.cpp).
const OptionsPageHandlers& subscribePageHandlers();

// The handlers of a page, null when this program has no such page yet.
const OptionsPageHandlers* optionsPageHandlers(options::PageId id);

// A page's push button brought back a new value (a chosen font or colour,
// restored defaults): the page is marked changed and applies on OK.
void markOptionsPageChanged(HWND page);

// Opens the sheet at the page of index `requestedPage` of the complete sheet
// (the first page when it is not shown). Refused while a Google sync runs.
void openOptionsSheet(Program& p, int32_t requestedPage);

// After a page applied (message 1131): fonts, view preferences, layout, repaint.
void relayoutAfterOptions(Program& p);

}  // namespace tavrin::shell
