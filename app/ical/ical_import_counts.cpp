// Counted ends of imported rules: the COUNT-th occurrence found by jumping
// whole periods instead of walking every occurrence.
#include <vector>

#include "app/ical/ical_import_rules.h"
#include "common/occurrence.h"

namespace tavrin::ical::detail {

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


std::optional<Date> nthOccurrence(const Event& e, int64_t count) {
    const int64_t lastDay = dayNumber(Date{12, 31, kLastYear});
    if (count < 1) return std::nullopt;
    if (e.frequency == Daily && !e.dailyWeekdaysOnly) {
        int64_t last = dayNumber(e.startDate()) + (count - 1) * e.dailyInterval;
        if (last > lastDay) return std::nullopt;
        return dateFromDayNumber(last);
    }
    if (e.frequency == Weekly || e.frequency == Daily) return nthWeeklyOccurrence(e, count);
    std::optional<Date> first = nextRuleOccurrence(e, e.startDate());
    if (!first || count == 1) return first;
    // Monthly and yearly rules fall once in every period of their interval
    // (a day past the month's end is its last day), except February 29,
    // which falls in the leap years among the rule's years.
    if (e.frequency == Monthly) {
        int64_t interval = e.monthlyByPosition ? e.monthlyPositionInterval : e.monthlyDateInterval;
        int64_t month = int64_t(first->year) * 12 + (first->month - 1) + (count - 1) * interval;
        if (month / 12 > kLastYear) return std::nullopt;
        Date from{static_cast<int32_t>(month % 12) + 1, 1, static_cast<int32_t>(month / 12)};
        auto d = nextRuleOccurrence(e, from);
        if (d && d->year == from.year && d->month == from.month) return d;
    } else if (e.frequency == Yearly) {
        int64_t interval = e.yearlyInterval;
        int64_t year = 0;
        if (!e.yearlyByPosition && e.yearlyMonth == 2 && e.yearlyDate == 29) {
            // The leap years among first, first + interval, ... repeat every
            // 400 years: count within one such cycle, jump whole cycles.
            int64_t g = interval, b = 400;
            while (b) { int64_t t = g % b; g = b; b = t; }
            int64_t period = 400 / g;
            std::vector<int64_t> leaps;
            for (int64_t k = 0; k < period; ++k)
                if (isLeapYear(static_cast<int32_t>((first->year + k * interval) % 400 + 400))) leaps.push_back(k);
            if (leaps.empty()) return std::nullopt;
            int64_t n = count - 1, per = static_cast<int64_t>(leaps.size());
            year = first->year + ((n / per) * period + leaps[static_cast<size_t>(n % per)]) * interval;
        } else {
            year = first->year + (count - 1) * interval;
        }
        if (year > kLastYear) return std::nullopt;
        auto d = nextRuleOccurrence(e, Date{1, 1, static_cast<int32_t>(year)});
        if (d && d->year == year) return d;
    }
    // Any other rule: one occurrence after the other, up to the end of 2200.
    std::optional<Date> d = first;
    for (int64_t i = 1; d && i < count; ++i) {
        if (dayNumber(*d) >= lastDay) return std::nullopt;
        d = nextRuleOccurrence(e, nextDay(*d));
    }
    return d;
}

}  // namespace tavrin::ical::detail
