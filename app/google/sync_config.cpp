/*
 * Decides whether Google sync applies to the open calendar, reads a run's options from settings,
 * and points the event table's delete hooks at the delete log.
 */
#include "app/google/sync_config.h"

#include "app/google/delete_log.h"
#include "app/ical/ical_text.h"
#include "common/env.h"

namespace tavrin::google {

bool isGoogleSyncConfigured(bool helperPresent, int32_t enable, const std::string& bound,
                            const std::string& open) {
    // An empty open path never matches, even when the bound path is empty too.
    return helperPresent && enable == 1 && !open.empty() && ical::equalsNoCase(bound, open);
}

SyncOptions syncOptionsFromSettings() {
    SyncOptions o;
    o.advancedOptions = settingInt("google", "gsync_advopt", 5);
    // Bit 4 clears bit 2, so the two are never kept together. Example: a stored 6 reads as 4.
    if (o.advancedOptions & 4) o.advancedOptions &= ~2;
    o.filterType = settingInt("google", "gsync_catflttype", 0);
    o.categories = settingText("google", "gsync_categories", "");
    return o;
}

void installDeleteLogHook(std::function<bool()> configured, std::function<std::string()> logPath) {
    env().logGoogleDeletes = [configured = std::move(configured),
                              logPath = std::move(logPath)](const std::vector<int32_t>& ids) {
        // configured() is asked at each deletion rather than at install time. An empty
        // `configured` function logs nothing.
        if (!ids.empty() && configured && configured()) appendDeleteLog(logPath(), ids, utcNow());
    };
    // The single-ID hook goes through the batch hook, so both share the same checks.
    env().logGoogleDelete = [](int32_t id) { env().logGoogleDeletes({id}); };
}

}  // namespace tavrin::google
