/*
 * Translates between an event's stored repeat fields and the text and choices of the Event
 * Frequency dialog's five control sets. frequencyControlsOf fills a FrequencyControls from the
 * event, the dialog edits that struct, and storeFrequencySet checks and writes back only the set
 * for the chosen frequency, returning the field to focus when a check fails. frequencyOffered
 * limits the frequency combo by event type. selectAlternativeFor flips a set's radio to match the
 * form the user last edited.
 */
#include "frequency_form.h"

#include <cstdio>

#include "common/env.h"
#include "field_text.h"

namespace tavrin::editing {

namespace {

// Both ends are included: with low 1 and high 999, "999" passes and "1000" fails. Text that does
// not parse is judged by whatever number numberFromText returns for it.
bool inRange(const std::string& text, int32_t low, int32_t high) {
    int32_t v = numberFromText(text);
    return v >= low && v <= high;
}

// Shows the warning and hands back the field in one step, so each check can return directly;
// callers read a filled optional as failure.
std::optional<FrequencyField> fail(const char* message, FrequencyField field) {
    showMessage(message, PromptButtons::Ok, PromptIcon::Warning);
    return field;
}

}  // namespace

FrequencyControls frequencyControlsOf(const Event& e) {
    FrequencyControls c;
    // A Holiday shows Yearly whatever frequency it has stored, matching frequencyOffered, which
    // offers holidays nothing else.
    c.frequency = e.type == Holiday ? Yearly : e.frequency;
    c.dailyWeekdaysOnly = e.dailyWeekdaysOnly != 0;
    // Numbers become edit text here and are parsed back by numberFromText in storeFrequencySet.
    c.dailyInterval = std::to_string(e.dailyInterval);
    c.weeklyInterval = std::to_string(e.weeklyInterval);
    // Only the seven weekday bits reach the checkboxes; any higher bits of the stored value are
    // dropped.
    c.weeklyDays = e.weeklyDays & 0x7F;
    c.monthlyByPosition = e.monthlyByPosition != 0;
    c.monthlyDate = std::to_string(e.monthlyDate);
    c.monthlyDateInterval = std::to_string(e.monthlyDateInterval);
    c.monthlyPosition = e.monthlyPosition;
    c.monthlyDayKind = e.monthlyDayKind;
    c.monthlyPositionInterval = std::to_string(e.monthlyPositionInterval);
    c.yearlyInterval = std::to_string(e.yearlyInterval);
    c.yearlyByPosition = e.yearlyByPosition != 0;
    c.yearlyMonth = e.yearlyMonth;
    c.yearlyDate = std::to_string(e.yearlyDate);
    c.yearlyPosition = e.yearlyPosition;
    c.yearlyDayKind = e.yearlyDayKind;
    c.yearlyPositionMonth = e.yearlyPositionMonth;
    return c;
}

// Every check of a set runs before any field of that set is written, so a failure leaves the event
// untouched. Sets other than `frequency` are neither checked nor stored, and OneTime or an unknown
// value reaches default and succeeds with nothing stored.
std::optional<FrequencyField> storeFrequencySet(int32_t frequency, const FrequencyControls& c,
                                                Event& e) {
    switch (frequency) {
    case Daily:
        if (!inRange(c.dailyInterval, 1, 999))
            return fail("Please enter a value between 1 and 999 for repeating days",
                        FrequencyField::DailyInterval);
        e.dailyWeekdaysOnly = c.dailyWeekdaysOnly ? 1 : 0;
        e.dailyInterval = numberFromText(c.dailyInterval);
        break;
    case Weekly:
        if (!inRange(c.weeklyInterval, 1, 999))
            return fail("Please enter a value for repeating weeks between 1 and 999",
                        FrequencyField::WeeklyInterval);
        // At least one day bit must be set; the focus goes to the Sunday box, the first of the
        // seven.
        if ((c.weeklyDays & 0x7F) == 0)
            return fail("Please select at least one day of the week", FrequencyField::WeeklySunday);
        e.weeklyInterval = numberFromText(c.weeklyInterval);
        e.weeklyDays = c.weeklyDays & 0x7F;
        break;
    case Monthly: {
        const char* months = "Please enter a value for repeating months between 1 and 999";
        // Both the date form and the position form are checked and stored whichever radio is
        // chosen, so a bad value in the unselected form also blocks OK.
        if (!inRange(c.monthlyDate, 1, 31))
            return fail("Please enter a valid day within the specified month",
                        FrequencyField::MonthlyDate);
        if (!inRange(c.monthlyDateInterval, 1, 999))
            return fail(months, FrequencyField::MonthlyDateInterval);
        if (!inRange(c.monthlyPositionInterval, 1, 999))
            return fail(months, FrequencyField::MonthlyPositionInterval);
        e.monthlyByPosition = c.monthlyByPosition ? 1 : 0;
        e.monthlyDate = numberFromText(c.monthlyDate);
        e.monthlyDateInterval = numberFromText(c.monthlyDateInterval);
        e.monthlyPosition = c.monthlyPosition;
        e.monthlyDayKind = c.monthlyDayKind;
        e.monthlyPositionInterval = numberFromText(c.monthlyPositionInterval);
        // These notices are information only: the day is kept as entered. Example: 30 shows the
        // February notice and 31 shows the fewer-than-31-days notice.
        if (!c.monthlyByPosition) {
            if (e.monthlyDate == 31)
                showMessage("For months with fewer than 31 days, the occurrence will fall on the "
                            "last day of the month.",
                            PromptButtons::Ok, PromptIcon::Information);
            else if (e.monthlyDate >= 29)
                showMessage("For February, the occurrence will fall on the last day of the month.",
                            PromptButtons::Ok, PromptIcon::Information);
        }
        break;
    }
    case Yearly: {
        if (!inRange(c.yearlyInterval, 1, 999))
            return fail("Please enter a value for repeating years between 1 and 999",
                        FrequencyField::YearlyInterval);
        // A month outside 1..12 falls back to January, both for the day check and for the value
        // stored.
        int32_t month = c.yearlyMonth >= 1 && c.yearlyMonth <= 12 ? c.yearlyMonth : 1;
        // February 29 is a valid yearly date: the leap year's length counts.
        if (!inRange(c.yearlyDate, 1, daysInMonth(month, 2000)))
            return fail("Please enter a valid day within the specified month",
                        FrequencyField::YearlyDate);
        e.yearlyInterval = numberFromText(c.yearlyInterval);
        e.yearlyByPosition = c.yearlyByPosition ? 1 : 0;
        e.yearlyMonth = month;
        e.yearlyDate = numberFromText(c.yearlyDate);
        // The position-form combos are stored without checks; only the interval and the date form
        // are range checked.
        e.yearlyPosition = c.yearlyPosition;
        e.yearlyDayKind = c.yearlyDayKind;
        e.yearlyPositionMonth = c.yearlyPositionMonth;
        break;
    }
    default: break;
    }
    return std::nullopt;
}

// OneTime through Yearly are treated as one contiguous range of constants; anything outside it is
// not offered.
bool frequencyOffered(int32_t type, int32_t frequency) {
    if (type == Holiday) return frequency == Yearly;
    return frequency >= OneTime && frequency <= Yearly;
}

// Editing a date-form field sets the radio to false and editing a position-form field sets it to
// true, so the radio follows the form last touched. Weekly has no alternatives and so no inputs
// here. fillingPattern suppresses this while the dialog writes its own controls, whose change
// notifications would otherwise set the radios to match whichever field was filled last.
void selectAlternativeFor(PatternInput input, bool fillingPattern, FrequencyControls& c) {
    if (fillingPattern) return;
    switch (input) {
    case PatternInput::DailyInterval: c.dailyWeekdaysOnly = false; break;
    case PatternInput::MonthlyDate:
    case PatternInput::MonthlyDateInterval: c.monthlyByPosition = false; break;
    case PatternInput::MonthlyPosition:
    case PatternInput::MonthlyDayKind:
    case PatternInput::MonthlyPositionInterval: c.monthlyByPosition = true; break;
    case PatternInput::YearlyMonth:
    case PatternInput::YearlyDate: c.yearlyByPosition = false; break;
    case PatternInput::YearlyPosition:
    case PatternInput::YearlyDayKind:
    case PatternInput::YearlyPositionMonth: c.yearlyByPosition = true; break;
    }
}

}  // namespace tavrin::editing
