// The rules of the "Sync" options page and its "Advanced Sync Options"
// dialog: what the page shows, what applying it stores or refuses.
#pragma once

#include <cstdint>
#include <string>

namespace tavrin::google {

// The section google of the settings, as the page reads and stores it.
struct SyncSettings {
    int32_t enable = 0;
    int32_t type = 0;
    std::string user;
    int32_t autoSync = 0;
    int32_t minutes = 60;
    int32_t log = 0;
    int32_t advopt = 5;
    int32_t filterType = 0;
    std::string categories;
    std::string calendar;   // gsync_cal
};

// What the page's controls hold (the advanced values are the page's working
// copies).
struct SyncPageForm {
    bool enable = false;
    std::string user;
    int32_t type = 0;
    bool autoSync = false;
    std::string minutes;   // as typed
    int32_t log = 0;
    int32_t advopt = 5;
    int32_t filterType = 0;
    std::string categories;
};

// The typed number of minutes: 0 or less becomes 1, 10000 or more 9999.
int32_t syncMinutes(const std::string& typed);

// The form of the stored values; "enable" is checked when sync is configured.
SyncPageForm syncPageForm(const SyncSettings& stored, bool configured);

enum class SyncPageResult { Refused, Unchanged, Stored };
struct SyncPageApply {
    SyncPageResult result = SyncPageResult::Unchanged;
    std::string refusal;          // the message of a refusal
    SyncSettings values;          // what to store (Stored)
    bool accountChanged = false;  // the old account's token file goes
};
// Applying the page: the refusal for "Tavrin Overwrites Google" with
// automatic sync under 480 minutes; nothing when no value differs (the
// account exactly, the bound calendar against the open one ignoring case) and
// Outlook sync is not active; else every value, bound to the open calendar.
SyncPageApply applySyncPage(const SyncPageForm& form, const SyncSettings& stored, const std::string& openCalendar,
                            bool outlookSyncActive);

// "Advanced Sync Options" OK: bit 1 from the box, bit 2 for "5 PM" or bit 4
// for "Midnight", every other bit kept.
int32_t advancedOptionsAfterOk(int32_t advopt, bool skipNonEditable, bool fivePm);

// The helper's stored authorisation of an account, below the GSync folder.
std::string tokenFileName(const std::string& account);

}  // namespace tavrin::google
