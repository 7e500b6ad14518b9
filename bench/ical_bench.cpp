// Importing a 50 MB iCalendar file (generated once, in the style of a large
// exported calendar: a New York zone, weekly and monthly rules, deleted
// dates, folded descriptions and alarms): our whole import (read, parse,
// convert, add and sort) beside libical parsing the same text. Two hostile
// files of the same size: counted rules that run to the end of 2200 from the
// year 1 (every event's end is its COUNT-th occurrence), and long lines of
// deleted dates. Every file of 50 MB should import in under 3 s.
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
    // The file is generated only once per process, on the first call, through the static's
    // initializer. Both the import benchmark and the libical one then read it. Its fixed name in
    // the temporary directory means each process overwrites it.
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "tavrin_ical_bench_50mb.ics").string();
        std::mt19937 rng(42);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // The calendar opens with one New York time zone, whose daylight and standard rules every
        // event's TZID refers to.
        std::string text =
            "BEGIN:VCALENDAR\r\nPRODID:-//Bench//EN\r\nVERSION:2.0\r\n"
            "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:-0500\r\n"
            "TZOFFSETTO:-0400\r\nTZNAME:EDT\r\nDTSTART:19700308T020000\r\n"
            "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
            "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\nDTSTART:19701101T020000\r\n"
            "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
        // Events cycle through these five rules by n % 5. The fourth is empty, so one event in
        // five has no RRULE.
        const char* rules[] = {"RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n", "RRULE:FREQ=MONTHLY;BYDAY=2TU;COUNT=24\r\n",
                               "RRULE:FREQ=DAILY;INTERVAL=2;UNTIL=20301231T235959Z\r\n", "",
                               "RRULE:FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=15\r\n"};
        char buf[512];
        int n = 0;
        while (text.size() < 50u * 1024 * 1024) {
            // Hours run 0 to 22 so DTEND's h + 1 stays on the same day: h = 22 ends at 23. Days
            // run 1 to 28 so every month accepts them.
            int y = pick(2000, 2030), m = pick(1, 12), d = pick(1, 28), h = pick(0, 22);
            std::snprintf(buf, sizeof buf,
                          "BEGIN:VEVENT\r\nUID:event-%d@bench.example\r\nDTSTAMP:20240101T000000Z\r\n"
                          "DTSTART;TZID=America/New_York:%04d%02d%02dT%02d%02d00\r\n"
                          "DTEND;TZID=America/New_York:%04d%02d%02dT%02d%02d00\r\n"
                          "SUMMARY:Meeting number %d about the quarterly plan\\, part %d\r\n",
                          n, y, m, d, h, pick(0, 59), y, m, d, h + 1, pick(0, 59), n, pick(1, 9));
            text += buf;
            // The description is folded: the line break plus the leading space joins "a" and "nd"
            // back into "and" when unfolded.
            text += "DESCRIPTION:Agenda:\\n1. Review of the numbers\\n2. Next steps for the team a\r\n"
                    " nd the budget\\; questions welcome\\n3. Anything else\r\n";
            text += rules[n % 5];
            // The events with n % 5 == 0 are the weekly ones, and each gets two deleted dates: the
            // day after the start and the same date a year later. The first is capped at 28, so a
            // start on the 28th deletes its own day.
            if (n % 5 == 0) {
                std::snprintf(buf, sizeof buf, "EXDATE;TZID=America/New_York:%04d%02d%02dT090000,%04d%02d%02dT090000\r\n",
                              y, m, d + 1 > 28 ? 28 : d + 1, y + 1, m, d);
                text += buf;
            }
            // One event in three carries a display alarm 15 minutes before its start.
            if (n % 3 == 0) text += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
            text += "END:VEVENT\r\n";
            ++n;
        }
        text += "END:VCALENDAR\r\n";
        // Binary mode writes the CRLF line ends unchanged on every platform.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }();
    return path;
}

// Events "every last Friday of the month, 999999 times" from the year 1, in
// the mix of rules such a file may use.
const std::string& hostileCountFile() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "tavrin_ical_bench_count.ics").string();
        // Events cycle through these six rules by n % 6. Each starts in year 1 on month n % 12 + 1
        // and day n % 28 + 1.
        const char* rules[] = {"FREQ=MONTHLY;BYDAY=-1FR;COUNT=999999", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;COUNT=999999",
                               "FREQ=MONTHLY;BYMONTHDAY=31;COUNT=99999", "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH;COUNT=2199",
                               "FREQ=WEEKLY;INTERVAL=3;BYDAY=MO,FR;COUNT=999999", "FREQ=MONTHLY;BYDAY=-2FR;COUNT=26000"};
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n";
        char buf[256];
        int n = 0;
        while (text.size() < 50u * 1024 * 1024) {
            std::snprintf(buf, sizeof buf,
                          "BEGIN:VEVENT\r\nUID:c%d\r\nDTSTART;VALUE=DATE:0001%02d%02d\r\nSUMMARY:Count %d\r\n"
                          "RRULE:%s\r\nEND:VEVENT\r\n",
                          n, n % 12 + 1, n % 28 + 1, n, rules[n % 6]);
            text += buf;
            ++n;
        }
        text += "END:VCALENDAR\r\n";
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }();
    return path;
}

// Daily events with long EXDATE lines (as the export writes every deleted
// date on one line), some dates given twice.
const std::string& hostileDeletedDatesFile() {
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "tavrin_ical_bench_exdates.ics").string();
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n";
        char buf[64];
        int n = 0;
        while (text.size() < 50u * 1024 * 1024) {
            // Every event starts on January 1, 1900 and repeats daily.
            std::snprintf(buf, sizeof buf, "BEGIN:VEVENT\r\nUID:x%d\r\nDTSTART;VALUE=DATE:19000101\r\n", n);
            text += buf;
            text += "SUMMARY:Deleted dates\r\nRRULE:FREQ=DAILY\r\nEXDATE;VALUE=DATE:";
            Date d{1, 2, 1900};
            // Each EXDATE line holds 40,000 dates, starting at January 2, 1900. The date is not
            // advanced after k % 5 == 0, so k = 0 and k = 1 both write January 2. The 40,000
            // entries therefore cover 32,000 distinct days, every fifth one twice.
            for (int k = 0; k < 40000; ++k) {
                std::snprintf(buf, sizeof buf, "%s%04d%02d%02d", k ? "," : "", d.year, d.month, d.day);
                text += buf;
                if (k % 5 != 0) d = nextDay(d);
            }
            text += "\r\nEND:VEVENT\r\n";
            ++n;
        }
        text += "END:VCALENDAR\r\n";
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }();
    return path;
}

// Reads the whole file into one string, which the libical benchmark parses.
std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void BM_TavrinImportFile(benchmark::State& state) {
    const std::string& path = benchFile();
    for (auto _ : state) {
        // A new table and result on each iteration make each import start empty. The events
        // counter shows how many events the import added.
        EventTable table;
        ical::ImportResult result;
        ical::importIcsFile(table, path, ical::ImportOptions{}, result);
        benchmark::DoNotOptimize(result.added);
        state.counters["events"] = result.added;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
// Three fixed iterations keep a 50 MB import from being repeated many times.
BENCHMARK(BM_TavrinImportFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same loop as BM_TavrinImportFile, for any generated file.
void importHostile(benchmark::State& state, const std::string& path) {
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

void BM_TavrinImportHostileCounts(benchmark::State& state) { importHostile(state, hostileCountFile()); }
BENCHMARK(BM_TavrinImportHostileCounts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TavrinImportHostileDeletedDates(benchmark::State& state) { importHostile(state, hostileDeletedDatesFile()); }
BENCHMARK(BM_TavrinImportHostileDeletedDates)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef TAVRIN_BENCH_LIBICAL
void BM_LibicalParseOnly(benchmark::State& state) {
    // The text is read once outside timing, so only icalparser_parse_string is measured, with no
    // conversion into events. Each parsed component is freed within the loop. A null result is
    // skipped.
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

// BENCHMARK_MAIN supplies main and runs every benchmark registered above.
BENCHMARK_MAIN();
