/*
 * Converts between the stored google settings and the Sync options page. syncPageForm fills the
 * controls from the stored values; applySyncPage clamps and checks what the page holds, then
 * stores it, refuses it or does nothing. advancedOptionsAfterOk folds the Advanced dialog's two
 * choices into the option bits.
 */
#include "app/google/sync_page.h"

#include <cstdlib>

#include "app/ical/ical_text.h"

namespace tavrin::google {

int32_t syncMinutes(const std::string& typed) {
    // strtoll reads leading digits and stops at the first other character, and text with no number
    // gives 0. So "45min" gives 45, "abc" gives 1 and "20000" gives 9999.
    long long n = std::strtoll(typed.c_str(), nullptr, 10);
    if (n <= 0) return 1;
    if (n >= 10000) return 9999;
    return int32_t(n);
}

SyncPageForm syncPageForm(const SyncSettings& s, bool configured) {
    SyncPageForm f;
    f.enable = configured;
    f.user = s.user;
    // A type outside 0..2 is shown as 0; auto sync and log count as on only when exactly 1.
    f.type = s.type >= 0 && s.type <= 2 ? s.type : 0;
    f.autoSync = s.autoSync == 1;
    f.minutes = std::to_string(s.minutes);
    f.log = s.log == 1 ? 1 : 0;
    f.advopt = s.advopt;
    f.filterType = s.filterType;
    f.categories = s.categories;
    return f;
}

SyncPageApply applySyncPage(const SyncPageForm& f, const SyncSettings& stored, const std::string& openCalendar,
                            bool outlookSyncActive) {
    SyncPageApply out;
    const int32_t minutes = syncMinutes(f.minutes);
    // The check uses the clamped minutes, so a typed "0" counts as 1 and is refused.
    if (f.enable && f.type == 1 && f.autoSync && minutes < 480) {
        out.result = SyncPageResult::Refused;
        out.refusal = "For the \"Tavrin Overwrites Google\" sync type the minimum automatic sync frequency is 480 "
                      "minutes (8 hours).";
        return out;
    }
    // Starting from the stored values keeps any field the page does not set.
    SyncSettings v = stored;
    v.enable = f.enable ? 1 : 0;
    v.type = f.type;
    v.user = f.user.size() > 127 ? f.user.substr(0, 127) : f.user;
    v.autoSync = f.autoSync ? 1 : 0;
    v.minutes = minutes;
    v.log = f.log;
    v.advopt = f.advopt;
    v.filterType = f.filterType;
    v.categories = f.categories;
    v.calendar = openCalendar;
    // user has already been cut to 127 bytes, so a longer typed account compares by its first 127
    // bytes.
    const bool same = v.enable == stored.enable && v.type == stored.type && v.user == stored.user &&
                      v.autoSync == stored.autoSync && v.minutes == stored.minutes && v.log == stored.log &&
                      v.advopt == stored.advopt && v.filterType == stored.filterType &&
                      v.categories == stored.categories && ical::equalsNoCase(stored.calendar, openCalendar);
    // While Outlook sync is active the values are stored even when none differs.
    if (same && !outlookSyncActive) return out;
    out.result = SyncPageResult::Stored;
    out.accountChanged = v.user != stored.user;
    out.values = v;
    return out;
}

int32_t advancedOptionsAfterOk(int32_t advopt, bool skipNonEditable, bool fivePm) {
    // Bits 1, 2 and 4 are cleared and set again, so exactly one of 2 and 4 ends set: advopt 13
    // (8|4|1) with the box off and "5 PM" gives 8|2 = 10.
    int32_t v = advopt & ~(1 | 2 | 4);
    if (skipNonEditable) v |= 1;
    v |= fivePm ? 2 : 4;
    return v;
}

std::string tokenFileName(const std::string& account) {
    return "Google.Apis.Auth.OAuth2.Responses.TokenResponse-" + account;
}

}  // namespace tavrin::google
