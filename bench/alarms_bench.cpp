// The alarm scheduler at scale: a full rebuild over 100,000 events, and one
// alarm check over 5,000 due items (silent, and with every item firing into
// one window that is closed at once).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "app/alarms/alarm_scheduler.h"
#include "common/env.h"

namespace tavrin {
namespace {

class BenchClock : public Clock {
public:
    DateTime now{{6, 15, 2024}, 8, 0, 0};
    DateTime localNow() const override { return now; }
    DateTime utcNow() const override { return now; }
    void nextMinute() {
        if (++now.minute == 60) now.minute = 0, now.hour = (now.hour + 1) % 24;
    }
};

// count events: birthdays spread over the year with start-up alarms three
// days ahead, every tenth a daily event with a time alarm.
void fill(EventTable& table, int count) {
    table.clear();
    table.events.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        StoredEvent s;
        Date d = addDays(Date{1, 1, 2024}, i % 366);
        newEvent(s, d.month, d.day, 1970 + i % 50, -1);
        std::snprintf(s.ev.name, sizeof s.ev.name, "Event %d", i);
        s.ev.type = Birthday;
        s.ev.alarmDaysPrior = 3;
        s.ev.alarmAtStartup = 1;
        if (i % 10 == 0) {
            s.ev.type = Scheduled;
            s.ev.frequency = Daily;
            s.ev.alarmAtTime = 1;
            s.ev.alarmHour = 23;
            s.ev.alarmMinute = 59;
        }
        s.ev.setAckThroughDate(Date{6, 14, 2024});
        s.ev.uniqueId = i + 1;
        table.events.push_back(s);
    }
    table.lastUniqueId = count;
}

// 5,000 due items, none of which fires before 23:59.
void fillDue(EventTable& table, int count) {
    fill(table, count);
    for (StoredEvent& s : table.events) {
        s.ev.type = Scheduled;
        s.ev.frequency = Daily;
        s.ev.alarmAtStartup = 0;
        s.ev.alarmAtTime = 1;
        s.ev.alarmHour = 23;
        s.ev.alarmMinute = 59;
        s.ev.month = 1, s.ev.day = 1, s.ev.year = 2024;
    }
}

void BM_RebuildDueList(benchmark::State& state) {
    EnvOverride saved;
    BenchClock clock;
    env().clock = &clock;
    EventTable table;
    fill(table, int(state.range(0)));
    AlarmScheduler sched;
    sched.attach(table, AlarmHost{});
    for (auto _ : state) {
        sched.rebuildDueList();
        benchmark::DoNotOptimize(sched.dueList().count());
    }
    state.counters["due"] = sched.dueList().count();
}
BENCHMARK(BM_RebuildDueList)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SilentTick(benchmark::State& state) {
    EnvOverride saved;
    BenchClock clock;
    env().clock = &clock;
    EventTable table;
    fillDue(table, int(state.range(0)));
    AlarmScheduler sched;
    sched.attach(table, AlarmHost{});
    sched.rebuildDueList();
    for (auto _ : state) {
        clock.nextMinute();
        sched.alarmTick();
    }
    state.counters["due"] = sched.dueList().count();
}
BENCHMARK(BM_SilentTick)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Every item fires at 09:00; the window claims them all and is closed.
void BM_TickWithEveryItemFiring(benchmark::State& state) {
    EnvOverride saved;
    BenchClock clock;
    env().clock = &clock;
    EventTable table;
    fillDue(table, int(state.range(0)));
    for (StoredEvent& s : table.events) s.ev.alarmHour = 9, s.ev.alarmMinute = 0;
    AlarmScheduler sched;
    AlarmHost host;
    size_t claimed = 0;
    host.openAlarmWindow = [&](AlarmWindowMode) {
        auto w = reinterpret_cast<AlarmWindowHandle>(1);
        sched.alarmWindowOpened(w);
        claimed = sched.claimFiringItems(w, sched.checkMoment(), false).size();
        sched.alarmCheckFilled();
        sched.dismissWindowItems(w, 0, 0, false);
        sched.alarmWindowClosed(w);
    };
    sched.attach(table, host);
    for (auto _ : state) {
        state.PauseTiming();
        for (StoredEvent& s : table.events) s.ev.ackStampYear = 2023;   // not yet dismissed
        clock.now.hour = 9;
        clock.now.minute = 0;
        clock.now.date.year = clock.now.date.year == 2024 ? 2025 : 2024;
        sched.rebuildDueList();
        state.ResumeTiming();
        sched.alarmTick();
    }
    state.counters["claimed"] = double(claimed);
}
BENCHMARK(BM_TickWithEveryItemFiring)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin

BENCHMARK_MAIN();
