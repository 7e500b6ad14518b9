// Event list speed for 100,000 mixed events (target: under 50 ms for a fill
// and under 50 ms for a re-sort on any column): the fill finds every listed
// event's next occurrence through the display filter (with the category
// filter) and sorts by Next Date; the re-sort orders the filled rows by one
// column. The list control asks only for the texts of the rows it shows.
#include <benchmark/benchmark.h>

#include "app/categories/category_filter.h"
#include "app/list/list_columns.h"
#include "app/list/list_rows.h"
#include "bench/support/random_calendar.h"

using namespace tavrin;
using namespace tavrin::list;

namespace {

// The calendar the list shows: half of the scheduled events timed, names,
// categories, comments and stamps, acknowledged through yesterday.
EventTable mixedTable(size_t count, uint32_t seed) {
    bench::RandomCalendarOptions options;
    options.listFields = true;
    return bench::randomCalendar(count, seed, options);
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
