// Event list speed for 100,000 mixed events (target: under 50 ms for a fill
// and under 50 ms for a re-sort on any column): the fill finds every listed
// event's next occurrence through the display filter (with the category
// filter) and sorts by Next Date; the re-sort orders the filled rows by one
// column. The list control asks only for the texts of the rows it shows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "app/categories/category_filter.h"
#include "app/list/list_columns.h"
#include "app/list/list_rows.h"

using namespace tavrin;
using namespace tavrin::list;

namespace {

// Birthdays, anniversaries, one-time events around the shown year and every
// recurring form, half of them timed, some with deleted occurrences.
EventTable mixedTable(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    EventTable t;
    t.events.reserve(count);
    while (t.events.size() < count) {
        StoredEvent s;
        Event& e = s.ev;
        e.type = Scheduled;
        e.holidayRule = -1;
        e.month = pick(1, 12);
        e.day = pick(1, 28);
        e.year = pick(1980, 2026);
        e.dailyInterval = e.weeklyInterval = e.monthlyDateInterval = e.monthlyPositionInterval =
            e.yearlyInterval = 1;
        e.endMonth = e.endDay = e.endYear = -1;
        switch (pick(0, 8)) {
        case 0: e.type = Birthday; break;
        case 1: e.type = Anniversary; break;
        case 2: e.frequency = OneTime; e.year = pick(2025, 2027); break;
        case 3: e.frequency = Daily; e.dailyInterval = pick(1, 20); break;
        case 4: e.frequency = Weekly; e.weeklyDays = pick(1, 127); e.weeklyInterval = pick(1, 3); break;
        case 5: e.frequency = Monthly; e.monthlyDate = pick(1, 31); break;
        case 6: e.frequency = Monthly; e.monthlyByPosition = 1; e.monthlyPosition = pick(0, 4);
                e.monthlyDayKind = pick(0, 9); break;
        case 7: e.frequency = Yearly; e.yearlyMonth = pick(1, 12); e.yearlyDate = pick(1, 28); break;
        default: e.frequency = Yearly; e.yearlyByPosition = 1; e.yearlyPositionMonth = pick(1, 12);
                 e.yearlyPosition = pick(0, 4); e.yearlyDayKind = pick(3, 9); break;
        }
        if (e.type == Scheduled && pick(0, 1)) {
            e.timed = 1;
            e.startHour = pick(6, 20);
            e.startMinute = pick(0, 3) * 15;
            int32_t end = e.startHour * 60 + e.startMinute + pick(5, 180);
            e.endHour = std::min(end / 60, 23);
            e.endMinute = end / 60 > 23 ? 59 : end % 60;
        }
        if (e.frequency != OneTime && pick(0, 9) == 0)
            s.exceptions.push_back({pick(1, 12), pick(1, 28), 2026});
        e.setAckThroughDate({3, 17, 2026});   // acknowledged through yesterday
        e.shown = 1;
        setField(e.name, "Event " + std::to_string(pick(0, 99999)));
        if (pick(0, 3) == 0) setField(e.categories, pick(0, 1) ? "Business" : "Personal, golf");
        s.comment = pick(0, 4) == 0 ? "comment " + std::to_string(pick(0, 999)) : "";
        e.modified = UtcStamp{uint16_t(pick(1, 12)), uint16_t(pick(1, 28)), 2025, 10, 0, 0};
        e.created = e.modified;
        s.syncCounts();
        e.uniqueId = int32_t(t.events.size()) + 1;
        t.events.push_back(std::move(s));
    }
    t.lastUniqueId = int32_t(count);
    return t;
}

const CellContext& context() {
    static const ListFormats formats = defaultListFormats();
    static const CellContext c{Date{3, 18, 2026}, &formats};
    return c;
}

void fillList(benchmark::State& state) {
    EventTable table = mixedTable(size_t(state.range(0)), 7);
    defaultCategories(table);
    size_t rows = 0;
    for (auto _ : state) {
        categories::CategoryFilter filter(table, {0, 1});
        std::vector<ListRow> r =
            listRows(table, [&](const StoredEvent& s) { return filter.passes(s.ev); });
        sortRows(r, table, ColNextDate, SortDirection::Ascending, context());
        rows = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["rows"] = double(rows);
}

void resortList(benchmark::State& state) {
    EventTable table = mixedTable(100000, 7);
    const std::vector<ListRow> filled = listRows(table, nullptr);
    const int32_t column = int32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ListRow> rows = filled;
        state.ResumeTiming();
        sortRows(rows, table, column, SortDirection::Descending, context());
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetLabel(columnHeader(column));
}

}  // namespace

BENCHMARK(fillList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(resortList)->DenseRange(0, kColumnCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
