// Month calendar speed: building the grid with its per-cell event lists for
// 10,000 and 100,000 mixed events (target: under 50 ms for 100,000), and the
// per-paint work (captions and block fitting of the visible cells), which must
// not grow with the events that lie outside the month.
#include <benchmark/benchmark.h>

#include <random>

#include "app/views/month_grid.h"
#include "bench/support/random_calendar.h"
#include "common/occurrence.h"

using namespace tavrin;
using namespace tavrin::views;

namespace {

// Untimed events only.
EventTable mixedTable(size_t count, uint32_t seed) {
    bench::RandomCalendarOptions options;
    options.timed = false;
    return bench::randomCalendar(count, seed, options);
}

void BM_MonthGridBuild(benchmark::State& state) {
    EventTable table = mixedTable(size_t(state.range(0)), 5);
    MonthGrid grid;
    size_t listed = 0;
    for (auto _ : state) {
        BuildMonthGrid(3, 2026, 0, grid);
        FillMonthEvents(table, grid, nullptr, false);
        listed = 0;
        for (const MonthCell& c : grid.cells) listed += c.events.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["events"] = double(table.count());
    state.counters["listed"] = double(listed);
    state.SetLabel("target < 50 ms at 100000");
}
BENCHMARK(BM_MonthGridBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What a paint does with the model: the caption and block of every listed
// event of every cell. 300 events fall into March 2026; the rest lie in
// other years and must cost nothing here.
void BM_MonthPaintModel(benchmark::State& state) {
    EventTable table;
    std::mt19937 rng(9);
    for (int64_t i = 0; i < state.range(0); ++i) {
        StoredEvent s = bench::randomRuleBase(rng);
        s.ev.frequency = OneTime;
        s.ev.year = i < 300 ? 2026 : 1990 + int32_t(i % 30);
        s.ev.month = 3;
        s.syncCounts();
        table.events.push_back(std::move(s));
    }
    MonthEventCache cache;
    cache.update(table, 3, 2026, 0, false, nullptr);
    BlockMetrics m{16, 16, 12};
    std::vector<BlockRequest> requests;
    size_t drawn = 0;
    for (auto _ : state) {
        drawn = 0;
        cache.update(table, 3, 2026, 0, false, nullptr);   // cached: no rebuild
        const MonthGrid& g = cache.grid();
        for (int32_t i = 0; i < g.rowCount * kMonthColumns; ++i) {
            const MonthCell& c = g.cells[size_t(i)];
            requests.clear();
            for (int32_t k : c.events) {
                OccurrenceCaption cap = occurrenceCaption(table.events[size_t(k)].ev, c.date, tavrin::kTimeAboveEvent);
                requests.push_back({!cap.timeLine.empty(), false});
                benchmark::DoNotOptimize(cap);
            }
            CellBlocks b = fitEventBlocks(m, {0, 0, 140, 110}, requests);
            for (const BlockPlacement& p : b.blocks) drawn += p.drawn;
        }
        benchmark::DoNotOptimize(drawn);
    }
    state.counters["events"] = double(table.count());
    state.counters["builds"] = double(cache.buildCount());
}
BENCHMARK(BM_MonthPaintModel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
