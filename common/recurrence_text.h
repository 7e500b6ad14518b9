// Recurrence rules in words: "every 2 weeks on: Monday/Friday" and the like.
#pragma once

#include <string>

#include "event.h"

namespace tavrin {

constexpr size_t kMaxRecurrenceText = 511;

// English name of month 1..12 ("" otherwise).
const char* monthName(int32_t month);

// A short English phrase for the event's repetition (at most 511 characters).
// Fields out of range never index past a table: their words come out empty.
std::string describeRecurrence(const Event& e);

}  // namespace tavrin
