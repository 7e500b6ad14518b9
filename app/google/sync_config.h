// Whether Google sync is set up for the open calendar, the options a run
// uses, and the table's delete-log hook.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tavrin::google {

// Configured: the helper exists, google/gsync_enable is 1 and google/gsync_cal
// names the open calendar file (ignoring case).
bool isGoogleSyncConfigured(bool helperPresent, int32_t enable, const std::string& boundCalendar,
                            const std::string& openCalendar);

// What a run reads from the settings (section google).
struct SyncOptions {
    int32_t advancedOptions = 5;   // gsync_advopt
    int32_t filterType = 0;        // gsync_catflttype
    std::string categories;        // gsync_categories
};
SyncOptions syncOptionsFromSettings();

// Installs the event table's delete-log hook: while configured() holds, each
// deleted event's unique ID is appended to the log at logPath(), stamped with
// the current UTC time.
void installDeleteLogHook(std::function<bool()> configured, std::function<std::string()> logPath);

}  // namespace tavrin::google
