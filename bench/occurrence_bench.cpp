// Occurrence engine speed: 100,000 mixed events over one year, the lists'
// next dates, a month grid, and the same recurring rules expanded by libical
// (when it is installed) with the ratio of the two rates.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "common/holidays.h"
#include "common/occurrence.h"

#ifdef TAVRIN_HAVE_LIBICAL
#include <libical/ical.h>
#endif

using namespace tavrin;

namespace {

// The measured span, inclusive at both ends: every one-year expansion below counts occurrences
// from January 1 to December 31, 2025, and makeEvents draws its deleted dates and end dates
// relative to kYearFirst.
const Date kYearFirst{1, 1, 2025};
const Date kYearLast{12, 31, 2025};

// The base every generated event starts from: a Scheduled event with no holiday rule (-1), every
// interval 1, so a rule switched on below repeats at 1 unless an interval is picked, and no end
// date (-1 in all three end fields).
StoredEvent blank() {
    StoredEvent s;
    Event& e = s.ev;
    e.type = Scheduled;
    e.holidayRule = -1;
    e.dailyInterval = e.weeklyInterval = e.monthlyPositionInterval = e.monthlyDateInterval =
        e.yearlyInterval = 1;
    e.endMonth = e.endDay = e.endYear = -1;
    return s;
}

// A calendar's worth of mixed events: birthdays and anniversaries, holidays,
// one-time events and every recurring form, some with deleted dates and ends.
// With recurringOnly, only recurring rules an RFC 5545 library can expand as
// such (start dates in 2024 on an occurrence, no deleted dates, no end).
std::vector<StoredEvent> makeEvents(size_t count, bool recurringOnly, uint32_t seed = 7) {
    // A fixed seed gives the same events on every run of one build, so rates from separate runs
    // compare the same calendar.
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<StoredEvent> out;
    out.reserve(count);
    while (out.size() < count) {
        StoredEvent s = blank();
        Event& e = s.ev;
        e.year = pick(1990, 2024);
        e.month = pick(1, 12);
        e.day = pick(1, 28);
        // Kinds 0 to 2 are the non-recurring forms (type 1 or 2, a built-in holiday, a one-time
        // event); recurringOnly draws only kinds 3 to 9, the recurring rules.
        int kind = recurringOnly ? pick(3, 9) : pick(0, 9);
        switch (kind) {
        case 0: e.type = pick(1, 2); break;
        case 1: e.type = Holiday; e.holidayRule = pick(0, kHolidayCount - 1);
                // The holiday takes its rule's fields through applyHolidayRule, then its own start
                // date is cleared to month and day 0 and year -1.
                applyHolidayRule(e.holidayRule, e); e.month = e.day = 0; e.year = -1; break;
        case 2: e.frequency = OneTime; e.year = pick(2024, 2026); break;
        case 3: e.frequency = Daily; e.dailyInterval = pick(1, 30); break;
        case 4: e.frequency = Daily; e.dailyWeekdaysOnly = 1; break;
        case 5: e.frequency = Weekly; e.weeklyInterval = pick(1, 4); e.weeklyDays = pick(1, 127); break;
        case 6: e.frequency = Monthly; e.monthlyDate = pick(1, 31); e.monthlyDateInterval = pick(1, 6); break;
        case 7: e.frequency = Monthly; e.monthlyByPosition = 1; e.monthlyPosition = pick(0, 4);
                e.monthlyDayKind = pick(3, 9); e.monthlyPositionInterval = pick(1, 6); break;
        case 8: e.frequency = Yearly; e.yearlyMonth = pick(1, 12); e.yearlyDate = pick(1, 28);
                e.yearlyInterval = pick(1, 3); break;
        default: e.frequency = Yearly; e.yearlyByPosition = 1; e.yearlyPositionMonth = pick(1, 12);
                 e.yearlyPosition = pick(0, 4); e.yearlyDayKind = pick(3, 9); break;
        }
        // The rule is placed at a 2024 start and moved to the date nextRuleOccurrence gives from
        // there, so both engines begin on a date the rule itself produces; a rule with none is
        // skipped by continue without being stored, and the while loop keeps drawing until count
        // events exist.
        if (recurringOnly) {
            // Starts in the year before the measured one, so that both sides
            // expand about the same span from the start date.
            e.year = 2024;
            std::optional<Date> first = nextRuleOccurrence(e, e.startDate());
            if (!first) continue;
            e.month = first->month;
            e.day = first->day;
            e.year = first->year;
        } else if (e.type == Scheduled && e.frequency != OneTime) {
            // About one recurring event in five gets 1 to 12 deleted dates, each 0 to 364 days
            // after January 1, so all fall inside 2025; a date may be drawn twice.
            if (pick(0, 4) == 0) {
                for (int i = pick(1, 12); i > 0; --i) {
                    Date x = addDays(kYearFirst, pick(0, 364));
                    s.exceptions.push_back(ExceptionDate{x.month, x.day, x.year});
                }
            }
            // About one in six gets an end date from 400 days before to 700 days after January 1,
            // 2025: -400 gives November 28, 2023 and 700 gives December 2, 2026, so rules end
            // before, inside or after the measured year.
            if (pick(0, 5) == 0) {
                Date end = addDays(kYearFirst, pick(-400, 700));
                e.endMonth = end.month;
                e.endDay = end.day;
                e.endYear = end.year;
            }
        }
        s.syncCounts();
        out.push_back(std::move(s));
    }
    return out;
}

// Built on first use and shared by every benchmark that reads it; each caller asks for it before
// its timed loop, so generation is never timed.
const std::vector<StoredEvent>& mixed() {
    static const std::vector<StoredEvent> events = makeEvents(100000, false);
    return events;
}

// 5,000 recurring-only rules with their own seed, shared by both engines' benchmarks so that each
// expands exactly the same rules.
const std::vector<StoredEvent>& recurring() {
    static const std::vector<StoredEvent> events = makeEvents(5000, true, 11);
    return events;
}

// Every event's occurrences in 2025, once per iteration; the occurrences of one pass.
int64_t expandOneYear(benchmark::State& state, const std::vector<StoredEvent>& events) {
    // Reused for every event; only its size after each call is counted.
    std::vector<int64_t> days;
    int64_t total = 0;
    for (auto _ : state) {
        // Reset each iteration, so the returned value is one pass's occurrences rather than a sum
        // over iterations; callers multiply it by the iteration count for a rate.
        total = 0;
        for (const StoredEvent& s : events) {
            occurrenceDaysInRange(s, kYearFirst, kYearLast, days);
            total += int64_t(days.size());
        }
        benchmark::DoNotOptimize(total);
    }
    return total;
}

void BM_MixedEventsOneYear(benchmark::State& state) {
    const auto& events = mixed();
    int64_t total = expandOneYear(state, events);
    state.counters["events"] = double(events.size());
    // One pass's total times the iterations, divided by the measured time through kIsRate, gives
    // occurrences per second.
    state.counters["occurrences"] =
        benchmark::Counter(double(total) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixedEventsOneYear)->Unit(benchmark::kMillisecond);

void BM_MixedEventsNextDate(benchmark::State& state) {
    const auto& events = mixed();
    for (auto _ : state) {
        int64_t found = 0;
        // Counts the events that still have a next date; DoNotOptimize keeps the loop from being
        // removed as unused work.
        for (const StoredEvent& s : events) found += nextDate(s).has_value();
        benchmark::DoNotOptimize(found);
    }
    state.counters["events"] =
        benchmark::Counter(double(events.size()) * double(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixedEventsNextDate)->Unit(benchmark::kMillisecond);

// One month grid of 42 days for every event: the range pass against asking
// each day (how a grid must not be drawn).
void BM_MonthGridByRange(benchmark::State& state) {
    const auto& events = mixed();
    std::vector<int64_t> days;
    for (auto _ : state) {
        int64_t n = 0;
        for (const StoredEvent& s : events) {
            // February 23 to April 5, 2025 is 42 days inclusive: 6 in February (23 to 28), 31 in
            // March and 5 in April.
            occurrenceDaysInRange(s, {2, 23, 2025}, {4, 5, 2025}, days);
            n += int64_t(days.size());
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_MonthGridByRange)->Unit(benchmark::kMillisecond);

void BM_MonthGridByOccursOn(benchmark::State& state) {
    const auto& events = mixed();
    for (auto _ : state) {
        int64_t n = 0;
        // The same 42 days asked one at a time, 42 occursOn calls per event instead of one range
        // call.
        for (const StoredEvent& s : events)
            for (Date d{2, 23, 2025}; isOnOrBefore(d, {4, 5, 2025}); d = nextDay(d))
                n += occursOn(s, d);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_MonthGridByOccursOn)->Unit(benchmark::kMillisecond);

void BM_RecurringRulesOurs(benchmark::State& state) {
    const auto& events = recurring();
    int64_t total = expandOneYear(state, events);
    // per_pass is one pass's occurrence count, comparable with the libical run's per_pass to check
    // that both expand the same occurrences.
    state.counters["per_pass"] = double(total);
    state.counters["occurrences"] =
        benchmark::Counter(double(total) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecurringRulesOurs)->Unit(benchmark::kMillisecond);

#ifdef TAVRIN_HAVE_LIBICAL

// The same rules as RFC 5545 RRULEs (weeks start on Sunday; a monthly day past
// the month's end means the last day).
std::string rruleOf(const Event& e) {
    static const char* const days[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    auto nth = [](int32_t pos, int32_t kind) {
        // Position Last becomes -1 and positions 0 to 3 become 1 to 4; the kind, offset from
        // KindSunday, picks the day name, so position 1 with KindSunday + 2 gives 2TU.
        int n = pos == Last ? -1 : pos + 1;
        return std::to_string(n) + days[kind - KindSunday];
    };
    char b[256];
    switch (e.frequency) {
    case Daily:
        if (e.dailyWeekdaysOnly) return "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR";
        std::snprintf(b, sizeof b, "FREQ=DAILY;INTERVAL=%d", e.dailyInterval);
        return b;
    case Weekly: {
        std::string list;
        // Bit i of weeklyDays selects days[i], bit 0 being Sunday; weeklyDays 34 (bits 1 and 5)
        // gives MO,FR.
        for (int i = 0; i < 7; ++i)
            if (e.weeklyDays & (1 << i)) list += (list.empty() ? "" : ",") + std::string(days[i]);
        std::snprintf(b, sizeof b, "FREQ=WEEKLY;INTERVAL=%d;WKST=SU;BYDAY=%s", e.weeklyInterval,
                      list.c_str());
        return b;
    }
    case Monthly:
        if (e.monthlyByPosition) {
            std::snprintf(b, sizeof b, "FREQ=MONTHLY;INTERVAL=%d;BYDAY=%s",
                          e.monthlyPositionInterval,
                          nth(e.monthlyPosition, e.monthlyDayKind).c_str());
        } else if (e.monthlyDate <= 28) {
            std::snprintf(b, sizeof b, "FREQ=MONTHLY;INTERVAL=%d;BYMONTHDAY=%d",
                          e.monthlyDateInterval, e.monthlyDate);
        } else {
            // A monthly date of 29 to 31 lists every day from 28 up to it and keeps the last one
            // the month has with BYSETPOS=-1: 31 gives the 28th or 29th in February and the 30th
            // in April.
            std::string list;
            for (int d = 28; d <= e.monthlyDate; ++d) list += (d > 28 ? "," : "") + std::to_string(d);
            std::snprintf(b, sizeof b, "FREQ=MONTHLY;INTERVAL=%d;BYMONTHDAY=%s;BYSETPOS=-1",
                          e.monthlyDateInterval, list.c_str());
        }
        return b;
    default:
        if (e.yearlyByPosition) {
            std::snprintf(b, sizeof b, "FREQ=YEARLY;INTERVAL=%d;BYMONTH=%d;BYDAY=%s",
                          e.yearlyInterval, e.yearlyPositionMonth,
                          nth(e.yearlyPosition, e.yearlyDayKind).c_str());
        } else {
            std::snprintf(b, sizeof b, "FREQ=YEARLY;INTERVAL=%d;BYMONTH=%d;BYMONTHDAY=%d",
                          e.yearlyInterval, e.yearlyMonth, e.yearlyDate);
        }
        return b;
    }
}

// One rule parsed once, outside the timed loop, so only the iteration is measured.
struct IcalRule {
    icalrecurrencetype recur;
    icaltimetype start;
};

void BM_RecurringRulesLibical(benchmark::State& state) {
    std::vector<IcalRule> rules;
    for (const StoredEvent& s : recurring()) {
        IcalRule r;
        r.recur = icalrecurrencetype_from_string(rruleOf(s.ev).c_str());
        char text[16];
        // The event's start date as eight digits (YYYYMMDD), which makeEvents placed on the rule's
        // first occurrence.
        std::snprintf(text, sizeof text, "%04d%02d%02d", s.ev.year, s.ev.month, s.ev.day);
        r.start = icaltime_from_string(text);
        rules.push_back(r);
    }
    icaltimetype from = icaltime_from_string("20250101");
    icaltimetype to = icaltime_from_string("20251231");
    int64_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const IcalRule& r : rules) {
            icalrecur_iterator* it = icalrecur_iterator_new(r.recur, r.start);
            // A rule libical could not turn into an iterator is skipped and adds no occurrences.
            if (!it) continue;
            for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                 t = icalrecur_iterator_next(it)) {
                // Stops at the first occurrence after December 31, 2025, and counts only those
                // from January 1 on; occurrences between the 2024 start and 2025 are walked but
                // not counted.
                if (icaltime_compare(t, to) > 0) break;
                if (icaltime_compare(t, from) >= 0) ++total;
            }
            icalrecur_iterator_free(it);
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["per_pass"] = double(total);
    state.counters["occurrences"] =
        benchmark::Counter(double(total) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecurringRulesLibical)->Unit(benchmark::kMillisecond);

#endif

// Prints the console report and, at the end, how many times faster our
// expansion of the recurring rules is than libical's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The occurrences counter of each run, keyed by its full benchmark name; a later run with the
    // same name overwrites the earlier one.
    std::map<std::string, double> rates;
    // Runs without an occurrences counter, such as the grid benchmarks, are not recorded; every
    // run is still printed by the console reporter.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("occurrences");
            if (it != r.counters.end()) rates[r.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = 0, theirs = 0;
    for (const auto& [name, rate] : reporter.rates) {
        // Matched by substring because the reported name can carry more than the function name.
        if (name.find("RecurringRulesOurs") != std::string::npos) ours = rate;
        if (name.find("RecurringRulesLibical") != std::string::npos) theirs = rate;
    }
    // Prints the ratio only when both rates were recorded; without libical in the build there is
    // no theirs rate and no line, and the check also keeps the division away from zero.
    if (ours > 0 && theirs > 0)
        std::printf("\nRecurring rules, occurrences per second: ours %.3g, libical %.3g, "
                    "ratio %.1fx\n", ours, theirs, ours / theirs);
    benchmark::Shutdown();
    return 0;
}
