// Loading and saving whole calendars, beside reading and writing the same
// number of raw bytes; and sorting a large table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <unistd.h>

#include "app/store/calendar_cipher.h"
#include "common/calendar_file.h"
#include "common/env.h"

using namespace tavrin;

namespace {

// Gives a fixed answer to any question the load path asks: Ok when the buttons offered are
// PromptButtons::Ok, and No for every other button set, so no dialog waits for a user.
class SilentPrompt : public Prompt {
public:
    PromptAnswer show(const std::string&, PromptButtons b, PromptIcon) override {
        return b == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
    }
};

// Builds count random events with a fixed seed of 42, so each benchmark gets the same table for
// the same count. Months run 1 to 12 and days 1 to 28, which keeps every date valid in every
// month. The last newEvent argument is -1 for two draws in three, otherwise 0 to 1438. Each event
// also gets a comment of 0 to 63 'c' characters and 0 to 2 exception dates, all on the same date.
EventTable makeTable(int count) {
    EventTable t;
    defaultCategories(t);
    std::mt19937 rng(42);
    for (int i = 0; i < count; ++i) {
        Event e;
        newEvent(e, 1 + int(rng() % 12), 1 + int(rng() % 28), 1950 + int(rng() % 80),
                 (rng() % 3) ? -1 : int(rng() % 1439));
        std::snprintf(e.name, sizeof e.name, "Event %d", int(rng() % 100000));
        std::string comment(rng() % 64, 'c');
        std::vector<ExceptionDate> ex(rng() % 3, ExceptionDate{1, 1, 2024});
        addEvent(t, e, comment, ex);
    }
    return t;
}

// Adds the process id to the temporary path so that separate runs do not write the same file. The
// name follows the id directly, with no separator.
std::string benchPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("tavrin-bench-") + std::to_string(getpid()) + name)).string();
}

// Every iteration saves the whole table over the same file. The byte count is taken from one
// serializeCalendar call after the timed loop, so that extra serialization is not timed.
void BM_SaveCalendar(benchmark::State& state) {
    EventTable t = makeTable(int(state.range(0)));
    std::string path = benchPath("save.bdy");
    for (auto _ : state) benchmark::DoNotOptimize(saveCalendar(t, path));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(serializeCalendar(t).size()));
    std::remove(path.c_str());
}

void BM_LoadCalendar(benchmark::State& state) {
    SilentPrompt prompt;
    // The prompt is installed before any load, so a question raised while reading gets
    // SilentPrompt's answer.
    env().prompt = &prompt;
    EventTable t = makeTable(int(state.range(0)));
    std::string path = benchPath("load.bdy");
    saveCalendar(t, path);
    for (auto _ : state) {
        // A fresh empty table on each iteration means every load starts from nothing, and freeing
        // it is part of the timed work.
        EventTable loaded;
        benchmark::DoNotOptimize(loadCalendar(loaded, path, false));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(serializeCalendar(t).size()));
    std::remove(path.c_str());
}

// The same number of bytes through the same file layer, without the format.
void BM_RawWrite(benchmark::State& state) {
    // The table is built and serialized once, outside timing, so the loop times only writeAtomic
    // on bytes of the same size a save produces.
    std::vector<uint8_t> bytes = serializeCalendar(makeTable(int(state.range(0))));
    std::string path = benchPath("raw.bin");
    for (auto _ : state)
        benchmark::DoNotOptimize(realFileSystem().writeAtomic(path, bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    std::remove(path.c_str());
}

void BM_RawRead(benchmark::State& state) {
    std::vector<uint8_t> bytes = serializeCalendar(makeTable(int(state.range(0))));
    std::string path = benchPath("rawr.bin");
    // The file is written once before the loop. Each iteration then reads it into a new vector, so
    // the vector's allocation is timed along with the read.
    realFileSystem().writeAtomic(path, bytes.data(), bytes.size());
    for (auto _ : state) {
        std::vector<uint8_t> in;
        benchmark::DoNotOptimize(realFileSystem().readAll(path, in));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    std::remove(path.c_str());
}

// The same with the body encrypted: the password comes from the prompt.
class PasswordPrompt : public SilentPrompt {
public:
    // Supplies the same password that makeEncryptedTable stores and reports success, so the
    // encrypted load can open the file. show is inherited from SilentPrompt.
    bool askPassword(const std::string&, bool, std::string& password) override {
        password = "a password of moderate length";
        return true;
    }
};

EventTable makeEncryptedTable(int count) {
    EventTable t = makeTable(count);
    // Marks the header encrypted and puts the password in the table, which is where the save takes
    // them from.
    t.header.encrypted = 1;
    t.password.assign("a password of moderate length");
    return t;
}

void BM_SaveEncryptedCalendar(benchmark::State& state) {
    // Each encrypted benchmark installs the body cipher itself before saving, so its result does
    // not depend on which benchmarks ran before it.
    setBodyCipher(&calendarCipher());
    EventTable t = makeEncryptedTable(int(state.range(0)));
    std::string path = benchPath("save-enc.bdy");
    for (auto _ : state) benchmark::DoNotOptimize(saveCalendar(t, path));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(serializeCalendar(t).size()));
    std::remove(path.c_str());
}

void BM_LoadEncryptedCalendar(benchmark::State& state) {
    setBodyCipher(&calendarCipher());
    PasswordPrompt prompt;
    env().prompt = &prompt;
    EventTable t = makeEncryptedTable(int(state.range(0)));
    std::string path = benchPath("load-enc.bdy");
    saveCalendar(t, path);
    for (auto _ : state) {
        EventTable loaded;
        // A failed load stops the benchmark with an error, so a quick failure path is never
        // reported as a load time.
        if (!loadCalendar(loaded, path, false)) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(serializeCalendar(t).size()));
    std::remove(path.c_str());
}

void BM_SortEventTable(benchmark::State& state) {
    EventTable base = makeTable(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // The copy is made while timing is paused. Every iteration then sorts base's original
        // order, not the output of the previous sort.
        EventTable t = base;
        state.ResumeTiming();
        sortEventTable(t);
    }
}

}  // namespace

// Each raw benchmark is registered right after its calendar counterpart, at the same 10,000 and
// 100,000 events, so their times sit side by side.
BENCHMARK(BM_SaveCalendar)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCalendar)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEncryptedCalendar)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEncryptedCalendar)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortEventTable)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
