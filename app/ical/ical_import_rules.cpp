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
        switch (f) {
            case Daily: {
                e.dailyInterval = intervalOf(rule);
                e.dailyWeekdaysOnly = kindFrom(rulePart(rule, "BYDAY")) == Weekday ? 1 : 0;
                complete = true;
                break;
            }
            case Weekly: {
                e.weeklyInterval = intervalOf(rule);
                int32_t mask = 0;
                for (auto item : listItems(rulePart(rule, "BYDAY"))) {
                    int32_t d = weekdayCode(item);
                    if (d >= 0) mask |= 1 << d;
                }
                if (mask) {
                    e.weeklyDays = mask;
                    complete = true;
                }
                break;
            }
            case Monthly: {
                e.monthlyDateInterval = e.monthlyPositionInterval = intervalOf(rule);
                bool hasDay = false;
                int32_t day = monthDayOf(rule, hasDay);
                if (hasDay) {
                    if (day >= 1) {
                        e.monthlyByPosition = 0;
                        e.monthlyDate = day;
                        complete = true;
                    } else if (day == -1) {
                        e.monthlyByPosition = 1;
                        e.monthlyPosition = Last;
                        e.monthlyDayKind = AnyDay;
                        complete = true;
                    }
                    if (!complete) {
                        int32_t pos, kind;
                        if (positionRule(rule, pos, kind)) {
                            e.monthlyByPosition = 1;
                            e.monthlyPosition = pos;
                            e.monthlyDayKind = kind;
                            complete = true;
                        }
                    }
                } else {
                    int32_t pos, kind;
                    if (positionRule(rule, pos, kind)) {
                        e.monthlyByPosition = 1;
                        e.monthlyPosition = pos;
                        e.monthlyDayKind = kind;
                        complete = true;
                    }
                }
                break;
            }
            case Yearly: {
                e.yearlyInterval = intervalOf(rule);
                int32_t month = 0;
                auto months = listItems(rulePart(rule, "BYMONTH"));
                if (months.empty() || !leadingInt(months[0], month) || month < 1 || month > 12) break;
                e.yearlyMonth = e.yearlyPositionMonth = month;
                int32_t pos, kind;
                bool hasDay = false;
                int32_t day = monthDayOf(rule, hasDay);
                if (positionRule(rule, pos, kind)) {
                    e.yearlyByPosition = 1;
                    e.yearlyPosition = pos;
                    e.yearlyDayKind = kind;
                    complete = true;
                } else if (hasDay && day >= 1) {
                    e.yearlyByPosition = 0;
                    e.yearlyDate = std::min(day, daysInMonth(month, 2000));
                    complete = true;
                } else if (hasDay && day == -1) {
                    e.yearlyByPosition = 1;
                    e.yearlyPosition = Last;
                    e.yearlyDayKind = AnyDay;
                    complete = true;
                }
                break;
            }
        }
        if (complete && !(f == Yearly && (e.yearlyInterval == 1 || e.type == Scheduled || e.type == Holiday)))
            e.type = Scheduled;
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

std::optional<Date> nthWeeklyOccurrence(const Event& e, int64_t count) {
    bool weekdays = e.frequency == Daily;
    int32_t mask = weekdays ? 0x3E : e.weeklyDays & 0x7F;
    int64_t interval = weekdays ? 1 : e.weeklyInterval;
    int32_t perWeek = 0;
    for (int b = 0; b < 7; ++b) perWeek += (mask >> b) & 1;
    if (perWeek == 0 || interval < 1) return std::nullopt;
    std::optional<Date> first = nextRuleOccurrence(e, e.startDate());
    if (!first) return std::nullopt;
    int32_t wd = dayOfWeek(*first);
    int64_t inFirstWeek = 0;
    for (int b = wd; b < 7; ++b) inFirstWeek += (mask >> b) & 1;
    int64_t sunday = dayNumber(*first) - wd;
    int64_t lastDay = dayNumber(Date{12, 31, kLastYear});
    auto nthInWeek = [&](int64_t weekStart, int64_t n, int from) -> std::optional<Date> {
        for (int b = from; b < 7; ++b) {
            if (((mask >> b) & 1) && --n == 0) {
                if (weekStart + b > lastDay) return std::nullopt;
                return dateFromDayNumber(weekStart + b);
            }
        }
        return std::nullopt;
    };
    if (count <= inFirstWeek) return nthInWeek(sunday, count, wd);
    int64_t rest = count - inFirstWeek;
    int64_t cycles = (rest - 1) / perWeek;
    int64_t weekStart = sunday + (cycles + 1) * interval * 7;
    if (weekStart > lastDay) return std::nullopt;
    return nthInWeek(weekStart, (rest - 1) % perWeek + 1, 0);
}


}  // namespace tavrin::ical::detail
