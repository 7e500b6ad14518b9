/*
 * Holds the Password options page's rules: initPasswordPage fills the page from the table's
 * encrypted flag and password, and applyPasswordPage validates the entries, writes the new flag
 * and password back into the table and then switches Outlook sync off.
 */
#include "app/store/password_page.h"

#include "app/store/cryptfile.h"
#include "common/env.h"

namespace tavrin {

const char* const kPasswordProtectCheck = "Password Protect &Calendar";
const char* const kPasswordFieldLabel = "&Password:";
const char* const kPasswordConfirmLabel = "&Re-Enter Password:";
const char* const kPasswordPageNote =
    "Password will be required when starting Tavrin.\nData file is stored encrypted.";
const char* const kPasswordsDiffer = "Entered passwords were not the same";
const char* const kPasswordTooShort = "The password must be at least 8 characters long";
const char* const kEnablePasswordWarning =
    "WARNING:  Enabling password protection requires you to enter your password in order to "
    "open your calendar.  If you forget your password your data will be permanently lost.  "
    "Press OK to continue, or Cancel to abort.";

void initPasswordPage(EventTable& table, PasswordPageData& page) {
    page.protect = table.header.encrypted != 0;
    // Clearing the table's password here means both fields start empty for a calendar that is not
    // encrypted.
    if (!page.protect) table.password.clear();
    page.password = table.password;
    page.confirm = table.password;
}

PasswordApplyOutcome applyPasswordPage(EventTable& table, const PasswordPageData& page,
                                       const std::string& dataFolder) {
    PasswordApplyOutcome out;
    const bool wasEncrypted = table.header.encrypted != 0;
    Secret newPassword;
    if (page.protect) {
        // The mismatch is checked before the length, so two differing short entries report only
        // the mismatch.
        if (!(page.password == page.confirm)) {
            showMessage(kPasswordsDiffer, PromptButtons::Ok, PromptIcon::Warning);
            out.result = PasswordApplyResult::Invalid;
            return out;
        }
        if (page.password.size() < kMinPasswordLength) {
            showMessage(kPasswordTooShort, PromptButtons::Ok, PromptIcon::Warning);
            out.result = PasswordApplyResult::Invalid;
            return out;
        }
        // The warning appears only when protection is being switched on, not when an already
        // encrypted calendar changes its password.
        if (!wasEncrypted) {
            // OK and Cancel; Yes/No stand in until the prompt seam offers OK/Cancel.
            PromptAnswer a =
                showMessage(kEnablePasswordWarning, PromptButtons::OkCancel, PromptIcon::Warning);
            if (a != PromptAnswer::Ok) {
                out.result = PasswordApplyResult::Abandoned;
                return out;
            }
        }
        newPassword = page.password;
    }
    // With protect off newPassword stays empty, so switching protection off also drops the stored
    // password; when flag and password both equal the table's, nothing is stored and the result
    // stays Unchanged.
    const int32_t newFlag = page.protect ? 1 : 0;
    if (newFlag == table.header.encrypted && newPassword == table.password) return out;

    table.header.encrypted = newFlag;
    table.password = newPassword;
    // Every stored change, including a new password on an already encrypted calendar, switches
    // Outlook sync off.
    out.outlook = switchOutlookSyncOff(table, dataFolder);
    out.result = PasswordApplyResult::Changed;
    return out;
}

}  // namespace tavrin
