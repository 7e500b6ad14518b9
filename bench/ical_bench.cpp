// Importing a 50 MB iCalendar file (generated once, in the style of a large
// exported calendar: a New York zone, weekly and monthly rules, deleted
// dates, folded descriptions and alarms): our whole import (read, parse,
// convert, add and sort) beside libical parsing the same text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/ical/ical_import.h"

#ifdef TAVRIN_BENCH_LIBICAL
#include <libical/ical.h>
#endif

using namespace tavrin;

namespace {

const std::string& benchFile() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "tavrin_ical_bench_50mb.ics").string();
        std::mt19937 rng(42);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        std::string text =
            "BEGIN:VCALENDAR\r\nPRODID:-//Bench//EN\r\nVERSION:2.0\r\n"
            "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
            "TZOFFSETTO:-0400\r\nTZNAME:EDT\r\nDTSTART:19700308T020000\r\n"
            "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
            "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nDTSTART:19701101T020000\r\n"
            "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
        const char* rules[] = {"RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n", "RRULE:FREQ=MONTHLY;BYDAY=2TU;COUNT=24\r\n",
                               "RRULE:FREQ=DAILY;INTERVAL=2;UNTIL=20301231T235959Z\r\n", "",
                               "RRULE:FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=15\r\n"};
        char buf[512];
        int n = 0;
        while (text.size() < 50u * 1024 * 1024) {
            int y = pick(2000, 2030), m = pick(1, 12), d = pick(1, 28), h = pick(0, 22);
            std::snprintf(buf, sizeof buf,
                          "BEGIN:VEVENT\r\nUID:event-%d@bench.example\r\nDTSTAMP:20240101T000000Z\r\n"
                          "DTSTART;TZID=America/New_York:%04d%02d%02dT%02d%02d00\r\n"
                          "DTEND;TZID=America/New_York:%04d%02d%02dT%02d%02d00\r\n"
                          "SUMMARY:Meeting number %d about the quarterly plan\\, part %d\r\n",
                          n, y, m, d, h, pick(0, 59), y, m, d, h + 1, pick(0, 59), n, pick(1, 9));
            text += buf;
            text += "DESCRIPTION:Agenda:\\n1. Review of the numbers\\n2. Next steps for the team a\r\n"
                    " nd the budget\\; questions welcome\\n3. Anything else\r\n";
            text += rules[n % 5];
            if (n % 5 == 0) {
                std::snprintf(buf, sizeof buf, "EXDATE;TZID=America/New_York:%04d%02d%02dT090000,%04d%02d%02dT090000\r\n",
                              y, m, d + 1 > 28 ? 28 : d + 1, y + 1, m, d);
                text += buf;
            }
            if (n % 3 == 0) text += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
            text += "END:VEVENT\r\n";
            ++n;
        }
        text += "END:VCALENDAR\r\n";
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }();
    return path;
}

std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void BM_TavrinImportFile(benchmark::State& state) {
    const std::string& path = benchFile();
    for (auto _ : state) {
        EventTable table;
        ical::ImportResult result;
        ical::importIcsFile(table, path, ical::ImportOptions{}, result);
        benchmark::DoNotOptimize(result.added);
        state.counters["events"] = result.added;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_TavrinImportFile)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef TAVRIN_BENCH_LIBICAL
void BM_LibicalParseOnly(benchmark::State& state) {
    std::string text = readAll(benchFile());
    for (auto _ : state) {
        icalcomponent* cal = icalparser_parse_string(text.c_str());
        benchmark::DoNotOptimize(cal);
        if (cal) icalcomponent_free(cal);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LibicalParseOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace

BENCHMARK_MAIN();
