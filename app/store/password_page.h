// The rules of the "Password" options page, apart from its window: the page
// fills a PasswordPageData when it opens and hands it to applyPasswordPage on
// Apply.
#pragma once

#include <string>

#include "app/store/outlook_switch.h"
#include "common/event_table.h"
#include "common/secret.h"

namespace tavrin {

// Texts of the page and of its Apply step.
extern const char* const kPasswordProtectCheck;      // "Password Protect &Calendar"
extern const char* const kPasswordFieldLabel;        // "&Password:"
extern const char* const kPasswordConfirmLabel;      // "&Re-Enter Password:"
extern const char* const kPasswordPageNote;
extern const char* const kPasswordsDiffer;           // "Entered passwords were not the same"
extern const char* const kPasswordTooShort;
extern const char* const kEnablePasswordWarning;

struct PasswordPageData {
    bool protect = false;   // the check box; the fields are enabled only while it is on
    Secret password;        // "&Password:" (at most 127 characters)
    Secret confirm;         // "&Re-Enter Password:"
};

// The page's initial state: the check box shows the current flag, both fields
// the current password. A calendar that is not encrypted drops any password.
void initPasswordPage(EventTable& table, PasswordPageData& page);

enum class PasswordApplyResult {
    Unchanged,   // nothing to do
    Changed,     // flag and password stored in the table: the caller saves the calendar
    Invalid,     // a message was shown; focus the first field, nothing changed
    Abandoned,   // the user cancelled the warning; nothing changed
};

struct PasswordApplyOutcome {
    PasswordApplyResult result = PasswordApplyResult::Unchanged;
    // After Changed: what switching Outlook sync off did (the caller sets
    // conduit/outen to 0 and reports snapshot files that stay behind).
    OutlookSwitchOff outlook;
};

// Apply: validates the entries ("Entered passwords were not the same", "The
// password must be at least 8 characters long"), warns before switching
// protection on (OK/Cancel), then stores the flag and the password in the
// table and switches Outlook sync off. The caller saves the calendar after
// Changed, which writes it in its new form.
PasswordApplyOutcome applyPasswordPage(EventTable& table, const PasswordPageData& page,
                                       const std::string& dataFolder);

}  // namespace tavrin
