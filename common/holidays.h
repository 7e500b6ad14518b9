// The built-in holidays: 37 fixed rules, eleven of them computed.
#pragma once

#include <cstdint>

#include "event_table.h"

namespace tavrin {

constexpr int32_t kHolidayCount = 37;

// Display name of the holiday code 0..36 ("" when out of range).
const char* holidayName(int32_t code);
bool isComputedHoliday(int32_t code);
// Gregorian Easter Sunday of the year.
Date easterSunday(int32_t year);
// Date of a computed holiday in the year; {0,0,year} for a code that is not computed.
Date holidayDate(int32_t code, int32_t year);
// Writes the yearly rule fields of the code into the event (reset to January 1,
// date form, first, day kind 0 first).
void applyHolidayRule(int32_t code, Event& e);
// Makes the event the computed holiday of the code: type Holiday, its yearly
// rule every year, no start date (month and day 0, year -1) and no end.
void makeComputedHoliday(Event& e, int32_t code);

// Appends the holidays to the table. With ask, and holidays already present,
// asks whether to add all (Yes), only the missing ones (No) or none (Cancel).
// Returns the number added.
int32_t addBuiltInHolidays(EventTable& table, bool ask);

}  // namespace tavrin
