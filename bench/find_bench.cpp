// Find "*" over 100,000 mixed events for one year, one row per event and one
// row per occurrence (the "(all occurrences)" scope), and the result rows
// sorted by date. Target: the expanded search under 100 ms.
#include <benchmark/benchmark.h>

#include <random>

#include "app/editing/find_events.h"
#include "common/env.h"

using namespace tavrin;
using namespace tavrin::editing;

namespace {

class NoPrompt : public Prompt {
public:
    // Answers Ok to any prompt, so findEvents never waits for a dialog.
    PromptAnswer show(const std::string&, PromptButtons, PromptIcon) override { return PromptAnswer::Ok; }
};

// A large calendar: mostly birthdays, anniversaries and one-time events, with
// yearly, monthly, weekly and some daily rules.
EventTable makeTable(size_t count) {
    EventTable t;
    // A fixed seed of 11 makes every run search the same calendar. pick includes both of its ends.
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    t.events.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        StoredEvent s;
        Event& e = s.ev;
        e.month = pick(1, 12);
        // Days run 1 to 28 only, so every month and yearly date exists in every year.
        e.day = pick(1, 28);
        e.year = pick(1950, 2025);
        e.holidayRule = -1;
        e.dailyInterval = e.weeklyInterval = e.monthlyPositionInterval = e.monthlyDateInterval =
            e.yearlyInterval = 1;
        e.endMonth = e.endDay = e.endYear = -1;
        e.yearlyMonth = e.month;
        e.yearlyDate = e.monthlyDate = e.day;
        // Each event gets exactly one weekday bit, from 1<<0 to 1<<6.
        e.weeklyDays = 1 << pick(0, 6);
        e.shown = 1;
        e.uniqueId = int32_t(i + 1);
        snprintf(e.name, sizeof e.name, "Event %zu", i);
        // kind is 0 to 99, so the mix is 40% birthdays or anniversaries, 30% one-time events in
        // 2024 to 2026, 10% scheduled yearly, 10% monthly, 7% weekly and 3% daily.
        const int kind = pick(0, 99);
        if (kind < 40) { e.type = pick(Birthday, Anniversary); e.frequency = Yearly; }
        else if (kind < 70) { e.type = Scheduled; e.frequency = OneTime; e.year = pick(2024, 2026); }
        else if (kind < 80) { e.type = Scheduled; e.frequency = Yearly; }
        else if (kind < 90) { e.type = Scheduled; e.frequency = Monthly; e.year = 2024; }
        else if (kind < 97) { e.type = Scheduled; e.frequency = Weekly; e.year = 2024; }
        else { e.type = Scheduled; e.frequency = Daily; e.year = 2024; }
        s.comment = "comment";
        s.syncCounts();
        t.events.push_back(std::move(s));
    }
    t.lastUniqueId = int32_t(count);
    return t;
}

void run(benchmark::State& state, FindScope scope, bool sorted) {
    NoPrompt prompt;
    EnvOverride saved;
    env().prompt = &prompt;
    // The table is built once, on the first call, and shared by all three benchmarks. Generation
    // stays outside every timed loop.
    static const EventTable table = makeTable(100000);
    // "*" on names only, from January 1 to December 31, 2025, with AckFilter::Both.
    FindQuery q{"*", FindIn::NameOnly, {1, 1, 2025}, {12, 31, 2025}, scope, AckFilter::Both};
    std::vector<FindRow> rows;
    for (auto _ : state) {
        findEvents(table, q, {}, rows);
        // In the sorted run, the rows from the same search are ordered by occurrence, ascending.
        // The difference from BM_FindAllOccurrences is the sort cost.
        if (sorted) sortFindRows(table, rows, FindSort{FindOccurrence, true});
        benchmark::DoNotOptimize(rows.data());
    }
    // The count comes from the last iteration, which equals that of every iteration because the
    // table and query never change.
    state.counters["rows"] = double(rows.size());
}

void BM_FindAllEvents(benchmark::State& s) { run(s, FindScope::AllEvents, false); }
void BM_FindAllOccurrences(benchmark::State& s) { run(s, FindScope::AllOccurrences, false); }
void BM_FindAllOccurrencesSorted(benchmark::State& s) { run(s, FindScope::AllOccurrences, true); }

}  // namespace

BENCHMARK(BM_FindAllEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAllOccurrences)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAllOccurrencesSorted)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
