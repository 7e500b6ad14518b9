// Which events the Google sync helper is offered.
#pragma once

#include <cstdint>
#include <string>

#include "common/event_table.h"

namespace tavrin::google {

// Category filter types (google/gsync_catflttype).
enum CategoryFilterType : int32_t { AllEvents = 0, OnlyListed = 1, ExcludeListed = 2 };

// The category part: type 0 passes everything, 1 an event with a category in
// the list, 2 an event with none (also one without categories). Names compare
// ignoring case. A failing event appends its line to log.
bool passesGoogleCategoryFilter(const Event& e, int32_t filterType, const std::string& listed,
                                std::string* log = nullptr);

// Whether the helper can hold the event's rule: one-time, daily, weekly,
// birthdays and anniversaries always; monthly rules unless the option
// SkipNonEditableRepeats leaves out the kinds it cannot edit; yearly rules in
// the date form; holidays with a plain yearly date. Then the category filter.
// Every event left out appends its reason to log.
bool isGoogleSyncEligible(const Event& e, int32_t advancedOptions, int32_t filterType,
                          const std::string& listed, std::string* log = nullptr);

}  // namespace tavrin::google
