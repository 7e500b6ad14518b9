// The "Add Moon Phases" dialog's rules: the checks of its OK, and the full
// and new moons of a range added as one-time events named with the local time
// of the phase, in a category ("Moon" is created when missing).
#pragma once

#include <cstdint>
#include <string>

#include "common/dates.h"
#include "common/event_table.h"
#include "common/occurrence.h"

namespace tavrin::options {

struct MoonPhaseRequest {
    enum Field : int32_t { WhatToAdd = 1, From, To };
    bool fullMoons = true;
    bool newMoons = false;
    Date from;                       // initially today
    Date to;                         // initially December 31 ten years ahead
    std::string category = "Moon";   // at most 255 characters
};
MoonPhaseRequest initialMoonPhaseRequest(const Date& today);

extern const char* const kSelectSomethingToAdd;   // "Select something to add"
extern const char* const kEndBeforeStart;
extern const char* const kFromBefore2000;

// "" when the request may run, else the message; field names the control.
std::string checkMoonPhaseRequest(const MoonPhaseRequest& r, int32_t& field);

// The category text without repeated names (what the dialog then shows).
std::string cleanedCategoryText(const std::string& text);

// Appends the phases of the range that are not there yet (the same date,
// scheduled, one-time, all-day and the same name) in date order, full moons
// first; creates the "Moon" category when the text is exactly "Moon", one
// was added and no such category exists. The number added; -1 after
// "Insufficient memory error." (what was added stays).
int32_t addMoonPhaseEvents(EventTable& table, const MoonPhaseRequest& r, const TimeFormat& time);

// "Added %d Moon Phase Event%s".
std::string moonPhasesAddedText(int32_t count);
// "Imported %d Holidays".
std::string holidaysImportedText(int32_t count);

}  // namespace tavrin::options
