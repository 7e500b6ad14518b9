// The rules of the Event Frequency dialog: which values each of its five
// control sets shows for a working copy, and how a set is checked and stored
// back. The dialog procedure only moves these values to and from controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/event.h"

namespace tavrin::editing {

// The controls of the dialog that a message can put the focus on.
enum class FrequencyField {
    DailyInterval, WeeklyInterval, WeeklySunday, MonthlyDate, MonthlyDateInterval,
    MonthlyPositionInterval, YearlyInterval, YearlyDate,
};

// What the controls of all five sets hold (numbers as the edit fields' text,
// combos as the stored values: positions 0..4, day kinds 0..9, months 1..12).
struct FrequencyControls {
    int32_t frequency = OneTime;
    bool dailyWeekdaysOnly = false;
    std::string dailyInterval;
    std::string weeklyInterval;
    int32_t weeklyDays = 0;   // bit 0 Sunday .. bit 6 Saturday
    bool monthlyByPosition = false;
    std::string monthlyDate, monthlyDateInterval;
    int32_t monthlyPosition = 0, monthlyDayKind = 0;
    std::string monthlyPositionInterval;
    std::string yearlyInterval;
    bool yearlyByPosition = false;
    int32_t yearlyMonth = 1;
    std::string yearlyDate;
    int32_t yearlyPosition = 0, yearlyDayKind = 0, yearlyPositionMonth = 1;
};

// The controls filled from the working copy (a Holiday always shows Yearly).
FrequencyControls frequencyControlsOf(const Event& e);

// Checks the set of `frequency` and stores it into the event. The first
// failure shows its message (OK box) and returns the field to focus; the
// notices of the monthly date form are shown and the values accepted. Nothing
// is stored when a check fails.
std::optional<FrequencyField> storeFrequencySet(int32_t frequency, const FrequencyControls& c,
                                                Event& e);

// The frequencies the combo offers: all five for a Scheduled event, only
// Yearly for a Holiday.
bool frequencyOffered(int32_t type, int32_t frequency);

// The radio an edit of one field selects (automatic radio selection): for the
// field's control id class. True = the second alternative ("The", Weekday,
// the yearly position form).
enum class PatternInput {
    DailyInterval, MonthlyDate, MonthlyDateInterval, MonthlyPosition, MonthlyDayKind,
    MonthlyPositionInterval, YearlyMonth, YearlyDate, YearlyPosition, YearlyDayKind,
    YearlyPositionMonth,
};
// Applies the automatic radio selection of an input to the controls; does
// nothing while the dialog fills its own controls.
void selectAlternativeFor(PatternInput input, bool fillingPattern, FrequencyControls& c);

}  // namespace tavrin::editing
