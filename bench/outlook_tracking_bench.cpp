// The add-in's per-run work on its tracking state: reading a long change
// journal and a large record-ID table, giving every appointment of a full
// read its ID (each lookup walks the table), finding the items that vanished
// from a folder list, and converting a calendar's events to sync records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "addin/change_journal.h"
#include "addin/record_id_table.h"
#include "conduit/event_mapping.h"

using namespace tavrin;

namespace {

// A fixed prefix followed by i in 30 hex digits, so every i gives a distinct ID of the same
// length.
std::string entryId(int i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "00000000D5A1C0FFEE%030X", i);
    return buf;
}

void BM_ParseChangeJournal(benchmark::State& state) {
    std::string text;
    // IDs repeat: i runs modulo half the count plus one, so 100 lines name 51 distinct IDs and
    // most appear twice.
    for (int i = 0; i < state.range(0); ++i) text += entryId(i % (state.range(0) / 2 + 1)) + "\t1\t0\n";
    for (auto _ : state) {
        ChangeList list = parseChangeJournal(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        benchmark::DoNotOptimize(list.count());
    }
    // Reports journal bytes parsed per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseChangeJournal)->Arg(100)->Arg(1000)->Arg(5000);

void BM_ParseRecordIdTable(benchmark::State& state) {
    RecordIdTable t;
    t.startEmpty();
    for (int i = 0; i < state.range(0); ++i) t.addMasterId(entryId(i));
    // The table image is built once; each pass parses it into fresh vectors.
    std::vector<uint8_t> image = serializeRecordIdTable(t);
    for (auto _ : state) {
        std::vector<RecordIdEntry> entries;
        int32_t nextId = 0, version = 0;
        benchmark::DoNotOptimize(parseRecordIdTable(image.data(), image.size(), entries, nextId, version));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_ParseRecordIdTable)->Arg(1000)->Arg(10000);

// A full read: every appointment looks up (and finds) its ID once.
void BM_FullReadIdLookups(benchmark::State& state) {
    RecordIdTable t;
    t.startEmpty();
    int n = int(state.range(0));
    // Every ID is added before timing, so each findOrAddId in the loop looks up an ID already
    // present.
    for (int i = 0; i < n; ++i) t.addMasterId(entryId(i));
    for (auto _ : state)
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(t.findOrAddId(entryId(i), 0, 0, 0, 0));
    // With Complexity(), the library fits the times at 500, 2000 and 8000 against n.
    state.SetComplexityN(n);
}
BENCHMARK(BM_FullReadIdLookups)->Arg(500)->Arg(2000)->Arg(8000)->Complexity();

void BM_VanishedEntryIds(benchmark::State& state) {
    std::vector<std::string> before, now;
    for (int i = 0; i < state.range(0); ++i) {
        before.push_back(entryId(i));
        // Every tenth ID (i divisible by 10) is left out of now, so 1000 IDs give 100 vanished.
        if (i % 10) now.push_back(entryId(i));
    }
    for (auto _ : state) benchmark::DoNotOptimize(vanishedEntryIds(before, now).size());
}
BENCHMARK(BM_VanishedEntryIds)->Arg(1000)->Arg(10000);

void BM_EventsToRecords(benchmark::State& state) {
    EventTable table;
    std::mt19937 rng(7);
    for (int i = 0; i < state.range(0); ++i) {
        StoredEvent s;
        s.ev.type = Scheduled;
        s.ev.month = 1 + int(rng() % 12);
        s.ev.day = 1 + int(rng() % 28);
        s.ev.year = 2000 + int(rng() % 30);
        s.ev.frequency = int32_t(rng() % 5);
        s.ev.dailyInterval = s.ev.weeklyInterval = s.ev.monthlyDateInterval = 1;
        s.ev.monthlyPositionInterval = s.ev.yearlyInterval = 1;
        // The rule fields are fixed and include dates some months lack (monthly day 31, yearly
        // month 2 day 29); only frequency varies.
        s.ev.weeklyDays = 2;
        s.ev.monthlyDate = 31;
        s.ev.yearlyMonth = 2;
        s.ev.yearlyDate = 29;
        s.ev.endMonth = s.ev.endDay = s.ev.endYear = -1;
        s.ev.shown = 1;
        std::snprintf(s.ev.name, sizeof s.ev.name, "Event %d", i);
        // Comments of 0 to 199 characters vary the size of each converted record.
        s.comment = std::string(rng() % 200, 'c');
        s.syncCounts();
        table.events.push_back(s);
    }
    MemoryConduitLog log;
    for (auto _ : state) {
        SyncRecordList list;
        list.reserve(table.events.size());
        for (int32_t i = 0; i < table.count(); ++i) addRecordForEvent(table, i, list, log);
        benchmark::DoNotOptimize(list.size());
        // Cleared each pass so the log does not grow across iterations.
        log.entries.clear();
    }
}
BENCHMARK(BM_EventsToRecords)->Arg(1000)->Arg(5000);

}  // namespace

BENCHMARK_MAIN();
