/*
 * Decides which events the Google sync helper is offered. A repeat-rule check runs first, then a
 * category filter, and each appends a skip line to an optional log when it rejects an event.
 * isGoogleSyncEligible passes the SkipNonEditableRepeats bit to the rule check and calls the
 * category filter only when that check passes, so an event logs at most one line.
 */
#include "app/google/sync_filters.h"

#include "app/categories/categories.h"
#include "app/google/sync_event.h"
#include "common/holidays.h"

namespace tavrin::google {

bool passesGoogleCategoryFilter(const Event& e, int32_t filterType, const std::string& listed,
                                std::string* log) {
    // Any filter type other than 1 or 2, not only 0, passes without looking at categories.
    if (filterType != OnlyListed && filterType != ExcludeListed) return true;
    std::vector<std::string> names = parseCategoryList(listed);
    bool any = false;
    // The loop does not stop at the first match; any ends true if at least one of the event's
    // categories is listed. An event without categories leaves any false, so it fails OnlyListed
    // and passes ExcludeListed.
    for (const std::string& c : parseCategoryList(fieldText(e.categories)))
        if (categories::containsCategoryName(names, c)) any = true;
    bool passes = filterType == OnlyListed ? any : !any;
    if (!passes && log) *log += "Skipped event due to category filter: " + fieldText(e.name) + "\n";
    return passes;
}

namespace {

bool repeatIsEditable(const Event& e, bool skip) {
    if (e.type == Birthday || e.type == Anniversary) return true;
    if (e.type == Holiday) return !isComputedHoliday(e.holidayRule) && !e.yearlyByPosition;
    // Types other than the four named here are never offered, whatever their rule.
    if (e.type != Scheduled) return false;
    switch (e.frequency) {
        case OneTime:
        case Daily:
        case Weekly:
            return true;
        case Monthly:
            // Date-form monthly rules with an interval of 30 or fewer always pass; one every 36
            // months is left out only when skip is set.
            if (!e.monthlyByPosition) return e.monthlyDateInterval <= 30 || !skip;
            // Without skip every position-form monthly rule passes; with it, an interval over 30
            // or a day kind of any day, weekday or weekend day leaves the event out.
            if (skip && (e.monthlyPositionInterval > 30 || e.monthlyDayKind == AnyDay ||
                         e.monthlyDayKind == Weekday || e.monthlyDayKind == WeekendDay))
                return false;
            return true;
        case Yearly:
            return !e.yearlyByPosition;
        default:
            return false;
    }
}

}  // namespace

bool isGoogleSyncEligible(const Event& e, int32_t options, int32_t filterType,
                          const std::string& listed, std::string* log) {
    if (!repeatIsEditable(e, (options & SkipNonEditableRepeats) != 0)) {
        if (log)
            *log += "Skipped event due to advanced sync option: \"Skip syncing events with a repeat "
                    "frequency that cannot be edited with Google\":\n\t" +
                    fieldText(e.name) + "\n";
        return false;
    }
    return passesGoogleCategoryFilter(e, filterType, listed, log);
}

}  // namespace tavrin::google
