// A two-way slow sync of 10,000 events against 10,000 appointments through
// the real engine and the add-in's record operations over the in-memory
// Outlook, with the calendar file held in memory: half of each side pairs by
// content, the other half is new to the other side. Target: under 2 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "addin/ole_date.h"
#include "addin/record_api.h"
#include "common/calendar_file.h"
#include "common/env.h"
#include "conduit/sync_engine.h"
#include "fuzz/memory_fs.h"
#include "standins/outlook/outlook_fake.h"

using namespace tavrin;

namespace {

// Everything one sync needs, built fresh for each iteration; members initialize in declaration
// order, so session, api and engine each use members declared before them.
struct World {
    fuzzing::MemoryFileSystem fs;
    standin::FakeOutlook outlook;
    std::shared_ptr<ol::Session> session = outlook.session();
    RecordIdTable ids;
    ChangeList changes;
    RecordApiHost host;
    RecordApi api{*session, ids, changes, host};
    ConduitPaths paths = ConduitPaths::in("/bench");
    SyncEngine engine{api, paths, NewEventDefaults{}};

    explicit World(int n) {
        ids.startEmpty();
        // Sends the engine's file reads and writes to this world's in-memory file system.
        env().fs = &fs;
        EventTable t;
        for (int i = 0; i < n; ++i) {
            // Dates cycle over 700 days from January 1, 2025 and hours over 6 to 17: i = 703 gives
            // January 4 at 13:00.
            Date d = addDays(Date{1, 1, 2025}, i % 700);
            int hour = 6 + i % 12;
            std::string name = "Meeting " + std::to_string(i);
            // Even i puts the same subject, start and 30-minute end on both sides so the sync
            // pairs them by content; odd i gives differently named entries on each side and a
            // 45-minute appointment, so nothing pairs.
            if (i % 2 == 0) {   // both sides
                standin::AppointmentData a;
                a.subject = name;
                a.start = toOleDate(d, hour, 0);
                a.end = toOleDate(d, hour, 30);
                outlook.addAppointment(outlook.calendar(), a);
            }
            StoredEvent s;
            newEvent(s, d.month, d.day, d.year, hour * 60);
            setField(s.ev.name, i % 2 == 0 ? name : "Tavrin only " + std::to_string(i));
            s.ev.timed = 1;
            s.ev.startHour = hour;
            s.ev.endHour = hour;
            s.ev.endMinute = 30;
            s.ev.uniqueId = ++t.lastUniqueId;
            markChanged(s.ev);
            s.syncCounts();
            t.events.push_back(std::move(s));
            if (i % 2 == 1) {   // Outlook only
                standin::AppointmentData a;
                a.subject = "Outlook only " + std::to_string(i);
                a.start = toOleDate(d, hour, 0);
                a.end = toOleDate(d, hour, 45);
                outlook.addAppointment(outlook.calendar(), a);
            }
        }
        // The whole table becomes the calendar file the engine reads at the path it was given.
        fs.files[paths.calendar] = serializeCalendar(t);
    }
};

void BM_SlowSync10000(benchmark::State& state) {
    EnvOverride saved;
    int n = int(state.range(0));
    for (auto _ : state) {
        // Building and destroying the world are paused so that only openConduit is timed.
        state.PauseTiming();
        auto world = std::make_unique<World>(n);
        char status[kStatusTextSize];
        int32_t warnings = 0;
        state.ResumeTiming();
        int32_t r = world->engine.openConduit(status, &warnings, SyncTwoWay, nullptr);
        state.PauseTiming();
        // The fake calendar starts with n appointments and should gain the n/2 events found only
        // here: n = 10000 expects 15000 items.
        if (r != 0 || world->outlook.calendar().items.size() != size_t(n + n / 2))
            state.SkipWithError("the sync did not pair as expected");
        world.reset();
        state.ResumeTiming();
    }
}
// Three fixed iterations, since each builds a full 10,000-event world.
BENCHMARK(BM_SlowSync10000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
