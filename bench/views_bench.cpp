// Day, week and year calendar speed for 10,000 and 100,000 mixed events
// (target: under 50 ms each at 100,000): the week view's columns with the
// overlap layout and boxes of every column, the day view's, and the year
// view's twelve grids with their event lists. Painting reads only these.
#include <benchmark/benchmark.h>

#include <random>

#include "app/views/day_week_layout.h"
#include "app/views/year_layout.h"
#include "bench/support/random_calendar.h"

using namespace tavrin;
using namespace tavrin::views;

namespace {

// Half of the scheduled events timed.
EventTable mixedTable(size_t count, uint32_t seed) { return bench::randomCalendar(count, seed); }

void buildDayWeek(benchmark::State& state, bool week) {
    EventTable table = mixedTable(size_t(state.range(0)), 5);
    const Date shown{3, 18, 2026};
    DayWeekMetrics m;
    m.pitch = 17;
    size_t boxes = 0;
    for (auto _ : state) {
        std::vector<Date> dates = week ? weekViewDates(shown, 0, true, 6) : std::vector<Date>{shown};
        std::vector<DayColumn> columns;
        BuildDayColumns(table, dates, nullptr, columns);
        int32_t untimed = 0;
        for (const DayColumn& c : columns) untimed += int32_t(c.untimed.size());
        DayWeekLayout l = LayoutDayWeek({0, 0, 1000, 700}, week, dates, untimed, 30, 14, 0, m);
        std::vector<TimedBox> b = layoutTimedBoxes(table, columns, l);
        boxes = b.size();
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["events"] = double(table.count());
    state.counters["boxes"] = double(boxes);
    state.SetLabel("target < 50 ms at 100000");
}

void BM_WeekViewBuild(benchmark::State& state) { buildDayWeek(state, true); }
void BM_DayViewBuild(benchmark::State& state) { buildDayWeek(state, false); }
BENCHMARK(BM_WeekViewBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayViewBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_YearViewBuild(benchmark::State& state) {
    EventTable table = mixedTable(size_t(state.range(0)), 5);
    YearGrids grids;
    size_t listed = 0;
    YearLayoutMetrics m;
    for (auto _ : state) {
        BuildYearGrids(2026, 0, grids);
        FillYearEvents(table, grids, nullptr, false);
        YearLayout l = LayoutYear({0, 0, 1200, 900}, 0, 0, m);
        benchmark::DoNotOptimize(l.months.data());
        listed = 0;
        for (const MonthGrid& g : grids.months)
            for (const MonthCell& c : g.cells) listed += c.events.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["events"] = double(table.count());
    state.counters["listed"] = double(listed);
    state.SetLabel("target < 50 ms at 100000");
}
BENCHMARK(BM_YearViewBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The overlap layout of one crowded day: many timed events in the working hours.
void BM_OverlapLayoutCrowdedDay(benchmark::State& state) {
    std::mt19937 rng(9);
    std::vector<TimedInterval> v;
    for (int64_t i = 0; i < state.range(0); ++i) {
        int32_t s = int32_t(480 + rng() % 600);
        v.push_back({s, s + int32_t(15 + rng() % 120)});
    }
    for (auto _ : state) {
        std::vector<OverlapSlot> s = layoutOverlaps(v);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_OverlapLayoutCrowdedDay)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
