/*
 * Holds the 37 built-in holiday rules and turns them into dates and event rule fields. Each code
 * is an index into kRules. applyHolidayRule stores fixed and nth-weekday codes as the event's
 * yearly rule fields, while holidayDate works out computed codes for each year, mostly as offsets
 * from easterSunday. makeComputedHoliday shapes an event for one code, and addBuiltInHolidays
 * appends one such event per code.
 */
#include "holidays.h"

#include <cstdio>
#include <new>

#include "env.h"

namespace tavrin {

namespace {

enum class RuleKind { Fixed, Nth, Computed };

struct HolidayRule {
    const char* name;
    RuleKind kind;
    int32_t month;      // fixed date or nth weekday: the month
    int32_t day;        // fixed date: the day
    int32_t position;   // nth weekday: 0 first .. 4 last
    int32_t dayKind;    // nth weekday: 3 Sunday .. 9 Saturday
};

// Indexed by holiday code, so the order of entries is the numbering that holidayDate's switch and
// the holidayRule of stored events rely on; moving an entry changes which holiday an event names.
constexpr HolidayRule kRules[kHolidayCount] = {
    {"April Fool's Day", RuleKind::Fixed, 4, 1, 0, 0},
    {"Armed Forces Day", RuleKind::Nth, 5, 0, Third, KindSaturday},
    {"Ash Wednesday", RuleKind::Computed, 0, 0, 0, 0},
    {"Canada Day", RuleKind::Fixed, 7, 1, 0, 0},
    {"Canadian Thanksgiving", RuleKind::Nth, 10, 0, Second, KindMonday},
    {"Christmas", RuleKind::Fixed, 12, 25, 0, 0},
    {"Cinco de Mayo", RuleKind::Fixed, 5, 5, 0, 0},
    {"Columbus Day", RuleKind::Nth, 10, 0, Second, KindMonday},
    // The two daylight-saving codes are computed; their yearly fields hold
    // the rule that applied up to 2006.
    {"Daylight Saving Begins", RuleKind::Computed, 4, 0, First, KindSunday},
    {"Daylight Saving Ends", RuleKind::Computed, 10, 0, Last, KindSunday},
    {"Easter", RuleKind::Computed, 0, 0, 0, 0},
    {"Easter Monday", RuleKind::Computed, 0, 0, 0, 0},
    {"Election Day", RuleKind::Computed, 0, 0, 0, 0},
    {"Father's Day", RuleKind::Nth, 6, 0, Third, KindSunday},
    {"Flag Day", RuleKind::Fixed, 6, 14, 0, 0},
    {"Good Friday", RuleKind::Computed, 0, 0, 0, 0},
    {"Grandparents' Day", RuleKind::Computed, 0, 0, 0, 0},
    {"Groundhog Day", RuleKind::Fixed, 2, 2, 0, 0},
    {"Halloween", RuleKind::Fixed, 10, 31, 0, 0},
    {"Independence Day", RuleKind::Fixed, 7, 4, 0, 0},
    {"Labor Day", RuleKind::Nth, 9, 0, First, KindMonday},
    {"Lincoln's Birthday", RuleKind::Fixed, 2, 12, 0, 0},
    {"Martin Luther King, Jr. Day", RuleKind::Nth, 1, 0, Third, KindMonday},
    {"Memorial Day", RuleKind::Nth, 5, 0, Last, KindMonday},
    {"Mother's Day", RuleKind::Nth, 5, 0, Second, KindSunday},
    {"New Year's Day", RuleKind::Fixed, 1, 1, 0, 0},
    {"New Year's Eve", RuleKind::Fixed, 12, 31, 0, 0},
    {"Palm Sunday", RuleKind::Computed, 0, 0, 0, 0},
    {"Presidents' Day", RuleKind::Nth, 2, 0, Third, KindMonday},
    {"Remembrance Day (Canada)", RuleKind::Fixed, 11, 11, 0, 0},
    {"Secretaries' Day", RuleKind::Computed, 0, 0, 0, 0},
    {"St. Patrick's Day", RuleKind::Fixed, 3, 17, 0, 0},
    {"Thanksgiving Day", RuleKind::Nth, 11, 0, Fourth, KindThursday},
    {"Valentine's Day", RuleKind::Fixed, 2, 14, 0, 0},
    {"Veterans' Day", RuleKind::Fixed, 11, 11, 0, 0},
    {"Victoria Day (Canada)", RuleKind::Computed, 0, 0, 0, 0},
    {"Washington's Birthday", RuleKind::Fixed, 2, 22, 0, 0},
};

bool validCode(int32_t code) { return code >= 0 && code < kHolidayCount; }

}  // namespace

const char* holidayName(int32_t code) { return validCode(code) ? kRules[code].name : ""; }

bool isComputedHoliday(int32_t code) {
    return validCode(code) && kRules[code].kind == RuleKind::Computed;
}

Date easterSunday(int32_t y) {
    int32_t c = y / 100;
    int32_t b = (3 * c + 3) / 4 - 12;
    int32_t e = ((8 * c + 13) / 25 + 11 * (y % 19) - b + 26) % 30;
    // C++ % keeps the sign of a negative left side, so the remainder is brought back into 0..29.
    if (e < 0) e += 30;
    if (e == 24 || (e == 25 && y % 19 > 10)) e += 1;
    // d counts days from the end of February, so 1..31 are March days and larger values fall in
    // April. For 2000: c 20, b 3, e 24 bumped to 25, d 49, r 2, final d 54, which gives April 23.
    int32_t d = 44 - e > 20 ? 44 - e : 74 - e;
    int32_t r = ((5 * y) / 4 + d - b - 10) % 7;
    if (r < 0) r += 7;
    d = d + 7 - r;
    return d <= 31 ? Date{3, d, y} : Date{4, d - 31, y};
}

Date holidayDate(int32_t code, int32_t year) {
    auto w = [year](int32_t m, int32_t d) { return dayOfWeek(m, d, year); };
    switch (code) {
    case 2: return addDays(easterSunday(year), -46);
    case 15: return addDays(easterSunday(year), -2);
    case 27: return addDays(easterSunday(year), -7);
    case 10: return easterSunday(year);
    case 11: return addDays(easterSunday(year), 1);
    case 8:
        // Second Sunday of March, with weekdays counted from 0 = Sunday. March 1 on weekday w
        // makes the first Sunday 1 + (7 - w) % 7; w 3 gives March 5, so this returns March 12.
        if (year > 2006) return {3, 8 + (7 - w(3, 1)) % 7, year};
        return {4, 1 + (7 - w(4, 1)) % 7, year};
    case 9:
        if (year > 2006) return {11, 1 + (7 - w(11, 1)) % 7, year};
        // Last Sunday of October: step back from October 31 by its weekday.
        return {10, 31 - w(10, 31), year};
    case 12: {
        // First Monday of November, so the holiday is the Tuesday after it; November 1 on a Sunday
        // (w 0) gives Monday the 2nd and Tuesday the 3rd.
        int32_t monday = 9 - w(11, 1) - (w(11, 1) < 2 ? 7 : 0);
        return {11, monday + 1, year};
    }
    case 16: {
        // Sunday after the first Monday of September.
        int32_t monday = 9 - w(9, 1) - (w(9, 1) < 2 ? 7 : 0);
        return {9, monday + 6, year};
    }
    // Wednesday of the last full Sunday-to-Saturday week of April. 33 - w is the Wednesday of
    // April 30's own week, and a week earlier unless April 30 is a Saturday; April 30 on a
    // Thursday (w 4) gives April 22.
    case 30: return {4, 33 - w(4, 30) - (w(4, 30) < 6 ? 7 : 0), year};
    // Monday on or before May 24: May 24 on a Sunday (w 0) gives May 18.
    case 35: return {5, 25 - w(5, 24) - (w(5, 24) < 1 ? 7 : 0), year};
    // Fixed and nth-weekday codes, and codes out of range, get no date here.
    default: return {0, 0, year};
    }
}

void applyHolidayRule(int32_t code, Event& e) {
    e.yearlyByPosition = 0;
    e.yearlyMonth = 1;
    e.yearlyDate = 1;
    e.yearlyPosition = First;
    e.yearlyDayKind = 0;
    e.yearlyPositionMonth = 1;
    if (!validCode(code)) return;
    const HolidayRule& r = kRules[code];
    if (r.kind == RuleKind::Fixed) {
        e.yearlyMonth = r.month;
        e.yearlyDate = r.day;
    } else if (r.kind == RuleKind::Nth || code == 8 || code == 9) {
        e.yearlyByPosition = 1;
        e.yearlyPosition = r.position;
        e.yearlyDayKind = r.dayKind;
        e.yearlyPositionMonth = r.month;
    }
}

void makeComputedHoliday(Event& e, int32_t code) {
    e.type = Holiday;
    e.holidayRule = code;
    e.frequency = Yearly;
    e.yearlyInterval = 1;
    e.month = 0;
    e.day = 0;
    e.year = -1;
    e.endMonth = e.endDay = e.endYear = -1;
    applyHolidayRule(code, e);
}

int32_t addBuiltInHolidays(EventTable& table, bool ask) {
    bool present[kHolidayCount] = {};
    int32_t already = 0;
    for (const StoredEvent& s : table.events) {
        // already counts events, not codes, so two Easter events count twice while marking a
        // single code present.
        if (s.ev.type == Holiday && validCode(s.ev.holidayRule) && !s.ev.isTombstone()) {
            ++already;
            present[s.ev.holidayRule] = true;
        }
    }
    bool onlyMissing = false;
    if (ask && already > 0) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "Do you want to add all %d holiday events to your calendar?\n"
                      "You already have %d of these events on your calendar.\n\n"
                      "Choose 'Yes' to add all %d.\nChoose 'No' to only add missing ones.\n"
                      "Choose 'Cancel' to abort.",
                      kHolidayCount, already, kHolidayCount);
        PromptAnswer a = showMessage(text, PromptButtons::YesNoCancel, PromptIcon::Question);
        if (a == PromptAnswer::Cancel) return 0;
        onlyMissing = a == PromptAnswer::No;
    }
    Date now = today();
    int32_t added = 0;
    for (int32_t code = 0; code < kHolidayCount; ++code) {
        if (onlyMissing && present[code]) continue;
        Event e;
        // Minute -1 makes the base event all-day; makeComputedHoliday then replaces its date and
        // rule.
        newEvent(e, now.month, now.day, now.year, -1);
        makeComputedHoliday(e, code);
        setField(e.name, kRules[code].name);
        if (addEvent(table, e, "", {}) < 0) return 0;
        ++added;
    }
    return added;
}

}  // namespace tavrin
