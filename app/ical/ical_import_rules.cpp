#include "app/ical/ical_import_rules.h"

#include <algorithm>

#include "app/ical/ical_export.h"
#include "app/ical/ical_import_vevent.h"
#include "common/holidays.h"
#include "common/occurrence.h"

namespace tavrin::ical::detail {

namespace {

int32_t positionFrom(int32_t n) {
    if (n >= 1 && n <= 4) return n - 1;
    if (n == -1) return Last;
    return -1;
}

// The day kind of a BYDAY set; -1 when no kind matches.
int32_t kindFrom(std::string_view byday) {
    int32_t mask = 0, count = 0;
    for (auto item : listItems(byday)) {
        int32_t d = weekdayCode(item);
        if (d < 0) return -1;
        if (!(mask & (1 << d))) ++count;
        mask |= 1 << d;
    }
    if (mask == 0x7F) return AnyDay;
    if (mask == 0x3E) return Weekday;
    if (mask == 0x41) return WeekendDay;
    if (count == 1) {
        for (int d = 0; d < 7; ++d)
            if (mask == (1 << d)) return KindSunday + d;
    }
    return -1;
}

// The position part of a monthly or yearly rule (BYSETPOS, else the number in
// front of the first BYDAY entry). False when the rule does not say one.
bool positionRule(std::string_view rule, int32_t& position, int32_t& kind) {
    std::string_view byday = rulePart(rule, "BYDAY");
    auto items = listItems(byday);
    if (items.empty()) return false;
    int32_t n = 0;
    bool found = false;
    std::string_view setpos = rulePart(rule, "BYSETPOS", &found);
    if (found) {
        auto sp = listItems(setpos);
        if (sp.empty() || !leadingInt(sp[0], n)) return false;
    } else {
        std::string_view first = items[0];
        if (first.size() <= 2 || !leadingInt(first.substr(0, first.size() - 2), n)) {
            // "BYDAY=TU;BYMONTHDAY=8,...,14": a weekday in a run of seven days.
            auto days = listItems(rulePart(rule, "BYMONTHDAY"));
            int32_t d0 = 0;
            if (items.size() != 1 || days.size() != 7 || !leadingInt(days[0], d0) ||
                !(d0 == 1 || d0 == 8 || d0 == 15 || d0 == 22))
                return false;
            for (size_t i = 1; i < 7; ++i) {
                int32_t d;
                if (!leadingInt(days[i], d) || d != d0 + static_cast<int32_t>(i)) return false;
            }
            n = (d0 + 6) / 7;
        }
    }
    position = positionFrom(n);
    kind = kindFrom(byday);
    return position >= 0 && kind >= 0;
}

int32_t intervalOf(std::string_view rule) {
    int32_t n = 1;
    if (!leadingInt(rulePart(rule, "INTERVAL"), n)) return 1;
    return std::clamp(n, 1, 999);
}

// Day-of-month part of a monthly rule: the date (1..31), -1 for the last day,
// 0 when the rule names no usable day. "28,29,30,31;BYSETPOS=-1" (a day cut
// to the month's length) counts as its last value.
int32_t monthDayOf(std::string_view rule, bool& present) {
    auto days = listItems(rulePart(rule, "BYMONTHDAY", &present));
    if (!present || days.empty()) {
        present = false;
        return 0;
    }
    int32_t first;
    if (!leadingInt(days[0], first)) return 0;
    if (first == 28 && days.size() > 1 && rulePart(rule, "BYSETPOS") == "-1") {
        int32_t expected = 28, last = 28;
        for (auto item : days) {
            if (!leadingInt(item, last) || last != expected++) return 0;
        }
        return last <= 31 ? last : 0;
    }
    if (first >= 1) return std::min(first, 31);
    if (first == -1) return -1;
    return 0;
}


// Whether a rule has parts the record has no place for (BYHOUR, BYWEEKNO, ...).
bool hasUnknownPart(std::string_view rule) {
    static const char* const known[] = {"FREQ", "UNTIL", "COUNT", "INTERVAL", "WKST",
                                        "BYDAY", "BYMONTHDAY", "BYMONTH", "BYSETPOS"};
    size_t i = 0;
    while (i <= rule.size()) {
        size_t j = rule.find(';', i);
        if (j == std::string_view::npos) j = rule.size();
        std::string_view part = trim(rule.substr(i, j - i));
        i = j + 1;
        if (part.empty()) continue;
        std::string_view name = trim(part.substr(0, part.find('=')));
        bool ok = false;
        for (const char* k : known) ok = ok || equalsNoCase(name, k);
        if (!ok) return true;
    }
    return false;
}

// The weekdays of a BYDAY list as bits (Sunday = bit 0); ordinals are ignored.
int32_t weekdayMask(std::string_view byday) {
    int32_t mask = 0;
    for (auto item : listItems(byday)) {
        int32_t d = weekdayCode(item);
        if (d >= 0) mask |= 1 << d;
    }
    return mask;
}

// A rule's day within the month, as the record can hold it.
struct DayChoice {
    enum Form { None, OnDate, LastDay, Position, EveryWeekday } form = None;
    bool exact = true;
    int32_t day = 0;
    int32_t position = 0;
    int32_t kind = 0;
};

// The nearest position form that keeps the start: the start's weekday at
// the start's place in its month (from the end when the rule counts from
// the end and the start lies in the last week).
DayChoice closestPosition(std::string_view rule, const Date& start) {
    DayChoice c;
    c.form = DayChoice::Position;
    c.exact = false;
    c.kind = KindSunday + dayOfWeek(start);
    bool fromEnd = rulePart(rule, "BYDAY").find('-') != std::string_view::npos ||
                   rulePart(rule, "BYSETPOS").find('-') != std::string_view::npos;
    bool lastWeek = start.day + 7 > daysInMonth(start.month, start.year);
    int32_t n = (start.day - 1) / 7;
    c.position = (lastWeek && (fromEnd || n >= 4)) ? Last : n;
    return c;
}

// The day part of a monthly rule or of a yearly rule's month, start being
// the start date (for a yearly rule, its day in the rule's month). An exact
// choice where the record can hold the rule; else the closest form that
// keeps the start as an occurrence.
DayChoice dayChoice(std::string_view rule, const Date& start) {
    bool hasDay = false, hasByday = false, hasSetpos = false;
    auto days = listItems(rulePart(rule, "BYMONTHDAY", &hasDay));
    auto bydays = listItems(rulePart(rule, "BYDAY", &hasByday));
    auto setpos = listItems(rulePart(rule, "BYSETPOS", &hasSetpos));
    DayChoice c;
    if (days.empty()) hasDay = false;
    if (bydays.empty()) hasByday = false;
    if (!hasDay && !hasByday) {
        c.exact = !hasSetpos;
        return c;
    }
    if (hasByday) {
        bool ordinal = false;
        for (auto item : bydays) ordinal = ordinal || item.size() > 2;
        if (!hasSetpos && !ordinal && !hasDay) {
            c.form = DayChoice::EveryWeekday;   // every such weekday of the month
            return c;
        }
        // One position: "2TU", "BYSETPOS=-1;BYDAY=MO,...,FR", or a weekday
        // within a run of seven month days ("BYDAY=TU;BYMONTHDAY=8,...,14").
        bool shape = hasSetpos ? (setpos.size() == 1 && !ordinal && !hasDay)
                               : (bydays.size() == 1 && (ordinal != hasDay));
        int32_t pos = 0, kind = 0;
        if (shape && positionRule(rule, pos, kind)) {
            c.form = DayChoice::Position;
            c.position = pos;
            c.kind = kind;
            return c;
        }
        return closestPosition(rule, start);
    }
    bool present = false;
    int32_t d = monthDayOf(rule, present);
    bool cutToMonth = days.size() > 1 && hasSetpos && d >= 28;   // "28,...,31;BYSETPOS=-1"
    if ((days.size() == 1 && !hasSetpos) || cutToMonth) {
        int32_t first = 0;
        leadingInt(days[0], first);
        if (d >= 1) {
            c.form = DayChoice::OnDate;
            c.day = d;
            c.exact = first <= 31;
            return c;
        }
        if (d == -1) {
            c.form = DayChoice::LastDay;
            return c;
        }
    }
    // Several days (or one the record has no form for): the one that names
    // the start.
    c.exact = false;
    int32_t length = daysInMonth(start.month, start.year);
    for (auto item : days) {
        int32_t v = 0;
        if (!leadingInt(item, v)) continue;
        if (v == -1 && start.day == length) {
            c.form = DayChoice::LastDay;
            return c;
        }
        if (v == start.day || (v < 0 && length + v + 1 == start.day)) break;
    }
    c.form = DayChoice::OnDate;
    c.day = start.day;
    return c;
}

// Writes the day choice into the monthly or the yearly fields; false when
// the rule names no day (the start's day is taken later).
bool setMonthDay(Event& e, const DayChoice& c, bool monthly) {
    int32_t byPosition = 0, date = 0, position = 0, kind = 0;
    switch (c.form) {
        case DayChoice::OnDate:
            date = c.day;
            break;
        case DayChoice::LastDay:
            byPosition = 1;
            position = Last;
            kind = AnyDay;
            break;
        case DayChoice::Position:
            byPosition = 1;
            position = c.position;
            kind = c.kind;
            break;
        default:
            return false;
    }
    if (monthly) {
        e.monthlyByPosition = byPosition;
        if (byPosition) {
            e.monthlyPosition = position;
            e.monthlyDayKind = kind;
        } else {
            e.monthlyDate = std::min(date, 31);
        }
    } else {
        e.yearlyByPosition = byPosition;
        if (byPosition) {
            e.yearlyPosition = position;
            e.yearlyDayKind = kind;
        } else {
            e.yearlyDate = std::min(date, daysInMonth(e.yearlyMonth, 2000));
        }
    }
    return true;
}

// A rule every few weeks counts its weeks from WKST (Monday unless the rule
// says otherwise); the record's weeks begin on Sunday. When every day of the
// rule lies on the same side of that difference, the record holds the rule,
// with its start on the rule's first date when the weeks fall one apart.
// Otherwise the days on the start's side are kept (false: not exact).
bool weekStart(Event& e, std::string_view rule, const Date& start) {
    bool found = false;
    std::string_view code = rulePart(rule, "WKST", &found);
    int32_t w = found && code.size() == 2 ? weekdayCode(code) : 1;
    if (w < 0) w = 1;
    if (w == 0) return true;
    int32_t mask = e.weeklyDays & 0x7F;
    int32_t below = mask & ((1 << w) - 1);   // Sunday .. the day before WKST
    int32_t above = mask & ~((1 << w) - 1);
    int32_t ws = dayOfWeek(start);
    if (below && above) {
        e.weeklyDays = ws < w ? below : above;
        return false;
    }
    // Weeks of the rule against the record's: the same, or one apart.
    int32_t apart = (above ? 0 : -1) + (ws >= w ? 0 : 1);
    if (apart == 0) return true;
    int64_t s = dayNumber(start);
    int64_t ruleWeek = s - ((ws - w + 7) % 7);
    int64_t interval = e.weeklyInterval;
    for (int64_t d = s; d < s + 7 * (interval + 2); ++d) {
        int32_t wd = static_cast<int32_t>((ws + (d - s)) % 7);
        if (!(mask & (1 << wd)) || ((d - ruleWeek) / 7) % interval != 0) continue;
        Date moved = addDays(e.startDate(), d - s);
        e.month = moved.month;
        e.day = moved.day;
        e.year = moved.year;
        break;
    }
    return true;
}

int32_t rotateMask(int32_t mask, int32_t shift) {
    int32_t s = ((shift % 7) + 7) % 7;
    return ((mask << s) | (mask >> (7 - s))) & 0x7F;
}

int32_t rotateKind(int32_t kind, int32_t shift) {
    if (kind < KindSunday || kind > KindSaturday) return kind;
    return KindSunday + (((kind - KindSunday + shift) % 7) + 7) % 7;
}

}  // namespace

void VeventParser::applyRule(Event& e, bool& present, bool& complete, bool& hasCount, int64_t& count) {
    present = complete = hasCount = false;
    for (const auto& rrule : st_.rrules) {
        std::string_view rule = rrule;
        std::string_view freq = rulePart(rule, "FREQ");
        int32_t f = equalsNoCase(freq, "DAILY") ? Daily : equalsNoCase(freq, "WEEKLY") ? Weekly
                    : equalsNoCase(freq, "MONTHLY") ? Monthly : equalsNoCase(freq, "YEARLY") ? Yearly : 0;
        if (f == 0) continue;
        present = true;
        e.frequency = f;
        // The end: a date of the start's zone (a UTC end is moved into it).
        e.endMonth = e.endDay = e.endYear = -1;
        bool found = false;
        std::string_view until = rulePart(rule, "UNTIL", &found);
        TimeValue u;
        if (found && parseTimeValue(until, u)) {
            Date end = u.date;
            if (u.hasTime && st_.startValue.hasTime) {
                DateTime zoneEnd{u.date, u.hour, u.minute, 0};
                if (u.utc && !st_.startValue.utc) {
                    // The end as a wall time of the start's zone.
                    const ZoneRule* z = nullptr;
                    ZoneResolver::Kind kind = st_.startTzid.empty() ? ZoneResolver::Local
                                                                   : zones_.find(st_.startTzid, z);
                    if (kind == ZoneResolver::Rule) zoneEnd = utcToZone(*z, zoneEnd);
                    else if (kind != ZoneResolver::Utc) zoneEnd = utcToLocal(zoneEnd);
                }
                end = zoneEnd.date;
                if (isTimeBefore(zoneEnd.hour, zoneEnd.minute, st_.startValue.hour, st_.startValue.minute))
                    end = previousDay(end);
            } else if (u.hasTime && u.utc && !st_.startValue.hasTime) {
                end = utcToLocal(DateTime{u.date, u.hour, u.minute, 0}).date;
            }
            if (isValidDate(end)) {
                e.endMonth = end.month;
                e.endDay = end.day;
                e.endYear = end.year;
            }
        }
        std::string_view countText = rulePart(rule, "COUNT", &found);
        int32_t n;
        if (found && leadingInt(countText, n) && n >= 1) {
            hasCount = true;
            count = n;
        }
        // Parts the record has no place for (hours, week numbers, ...).
        if (hasUnknownPart(rule) || st_.rrules.size() > 1) st_.inexact = true;
        const Date start = st_.start.zone.date;   // the rule's own calendar
        const int32_t interval = intervalOf(rule);
        bool hasByday = false;
        std::string_view byday = rulePart(rule, "BYDAY", &hasByday);
        switch (f) {
            case Daily: {
                e.dailyInterval = interval;
                e.dailyWeekdaysOnly = 0;
                complete = true;
                if (!hasByday) break;
                int32_t mask = weekdayMask(byday);
                if (mask == 0) {
                    st_.inexact = true;
                } else if (interval == 1) {
                    // Every day of some weekdays: the weekdays flag or a weekly rule.
                    if (mask == 0x3E) {
                        e.dailyWeekdaysOnly = 1;
                    } else if (mask != 0x7F) {
                        e.frequency = Weekly;
                        e.weeklyInterval = 1;
                        e.weeklyDays = mask;
                    }
                } else {
                    // Every n-th day on some weekdays: the weekdays every week.
                    e.frequency = Weekly;
                    e.weeklyInterval = 1;
                    e.weeklyDays = mask;
                    st_.inexact = true;
                }
                break;
            }
            case Weekly: {
                e.weeklyInterval = interval;
                int32_t mask = weekdayMask(byday);
                if (!mask) break;
                e.weeklyDays = mask;
                complete = true;
                if (interval > 1 && !weekStart(e, rule, start)) st_.inexact = true;
                break;
            }
            case Monthly: {
                e.monthlyDateInterval = e.monthlyPositionInterval = interval;
                DayChoice c = dayChoice(rule, start);
                if (!c.exact) st_.inexact = true;
                if (c.form == DayChoice::EveryWeekday && interval == 1) {
                    // Every Monday and Wednesday of every month: a weekly rule.
                    e.frequency = Weekly;
                    e.weeklyInterval = 1;
                    e.weeklyDays = weekdayMask(byday);
                    complete = true;
                    break;
                }
                if (c.form == DayChoice::EveryWeekday) {
                    st_.inexact = true;
                    c = closestPosition(rule, start);
                }
                complete = setMonthDay(e, c, true);
                break;
            }
            case Yearly: {
                e.yearlyInterval = interval;
                auto months = listItems(rulePart(rule, "BYMONTH"));
                int32_t month = 0;
                bool monthFound = false;
                for (auto item : months) {
                    int32_t m = 0;
                    if (!leadingInt(item, m) || m < 1 || m > 12) continue;
                    if (!monthFound || m == start.month) month = m;
                    monthFound = true;
                }
                if (!monthFound) {
                    // Without a month the start's month and day are taken
                    // later; day parts without a month cannot be kept.
                    bool d = false, p = false;
                    rulePart(rule, "BYMONTHDAY", &d);
                    rulePart(rule, "BYSETPOS", &p);
                    if (d || hasByday || p || !months.empty()) st_.inexact = true;
                    break;
                }
                if (months.size() > 1) st_.inexact = true;
                e.yearlyMonth = e.yearlyPositionMonth = month;
                // The day in the chosen month: the start's, when the start lies in it.
                Date inMonth = start.month == month
                                   ? start
                                   : Date{month, std::min(start.day, daysInMonth(month, 2000)), start.year};
                DayChoice c = dayChoice(rule, inMonth);
                if (!c.exact) st_.inexact = true;
                if (c.form == DayChoice::EveryWeekday) {
                    st_.inexact = true;
                    c = closestPosition(rule, inMonth);
                }
                if (c.form == DayChoice::None) {
                    // "FREQ=YEARLY;BYMONTH=6": the start's day in that month.
                    c.form = DayChoice::OnDate;
                    c.day = inMonth.day;
                }
                complete = setMonthDay(e, c, false);
                break;
            }
        }
        if (complete && !(f == Yearly && e.yearlyInterval == 1)) e.type = Scheduled;
        break;   // the first usable rule counts
    }
}


void shiftRule(Event& e, int32_t shift) {
    if (shift == 0) return;
    switch (e.frequency) {
        case Daily:
            if (e.dailyWeekdaysOnly) {
                e.frequency = Weekly;
                e.weeklyInterval = 1;
                e.weeklyDays = rotateMask(0x3E, shift);
                e.dailyWeekdaysOnly = 0;
            }
            break;
        case Weekly:
            e.weeklyDays = rotateMask(e.weeklyDays, shift);
            break;
        case Monthly:
            if (!e.monthlyByPosition) {
                int32_t d = e.monthlyDate + shift;
                if (d < 1) d = 31;         // the day before the 1st is the last day
                else if (d > 31) d = 1;    // the day after the last day is the 1st
                e.monthlyDate = d;
            } else if (e.monthlyDayKind == AnyDay && e.monthlyPosition == Last && shift == 1) {
                e.monthlyPosition = First;
            } else if (e.monthlyDayKind == AnyDay && e.monthlyPosition == First && shift == -1) {
                e.monthlyPosition = Last;
            } else {
                e.monthlyDayKind = rotateKind(e.monthlyDayKind, shift);
            }
            break;
        case Yearly:
            if (!e.yearlyByPosition) {
                int32_t year = e.yearlyMonth == 2 && e.yearlyDate == 29 ? 2000 : 2001;
                if (isValidDate(e.yearlyMonth, e.yearlyDate, year)) {
                    Date d = addDays(Date{e.yearlyMonth, e.yearlyDate, year}, shift);
                    e.yearlyMonth = e.yearlyPositionMonth = d.month;
                    e.yearlyDate = d.day;
                }
            } else if (e.yearlyDayKind == AnyDay && e.yearlyPosition == Last && shift == 1) {
                e.yearlyPosition = First;
                e.yearlyPositionMonth = e.yearlyPositionMonth % 12 + 1;
                e.yearlyMonth = e.yearlyPositionMonth;
            } else if (e.yearlyDayKind == AnyDay && e.yearlyPosition == First && shift == -1) {
                e.yearlyPosition = Last;
                e.yearlyPositionMonth = (e.yearlyPositionMonth + 10) % 12 + 1;
                e.yearlyMonth = e.yearlyPositionMonth;
            } else {
                e.yearlyDayKind = rotateKind(e.yearlyDayKind, shift);
            }
            break;
        default:
            break;
    }
}

int32_t computedHolidayOf(const Date& start, const std::vector<std::string>& rrules,
                          const std::vector<std::string>& rdates) {
    std::vector<Date> dates{start};
    for (const auto& line : rdates) {
        for (auto item : listItems(line)) {
            TimeValue v;
            if (!parseTimeValue(item, v)) return -1;
            dates.push_back(v.date);
        }
    }
    for (int32_t code = 0; code < kHolidayCount; ++code) {
        if (!isComputedHoliday(code)) continue;
        bool all = true;
        for (const Date& d : dates) all = all && holidayDate(code, d.year) == d;
        if (!all) continue;
        std::string rule = computedHolidayRule(code);
        if (rule.empty() ? (rrules.empty() && dates.size() > 1)
                         : (rrules.size() == 1 && equalsNoCase(rrules[0], rule)))
            return code;
    }
    return -1;
}

}  // namespace tavrin::ical::detail
