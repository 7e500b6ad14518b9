// The iCalendar side of the differential tests.
//
//   ical_tool export DIR [utc]   stdin: "id|first|last|rule" lines (rule as in
//       event_text_form.h, plus "at=HH:MM-HH:MM" for a timed event). Writes DIR/id.ics
//       with the event and prints "id|occurrences" of our engine in first..last:
//       "YYYY-MM-DD" for all-day events, "YYYY-MM-DD HH:MM" (local) for timed ones.
//   ical_tool import FILE FIRST LAST   imports FILE and prints every event's
//       occurrences in FIRST..LAST (m/d/yyyy) in the same form, one line each:
//       "name|occurrences".
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/ical/ical_export.h"
#include "app/ical/ical_import.h"
#include "common/holidays.h"
#include "common/occurrence.h"
#include "tools/event_text_form.h"

using namespace tavrin;

namespace {

// Builds the engine's space-separated list for s in first..last from occurrencesInRange. For a
// timed event, the event's start hour and minute are appended to every date, so all occurrences
// show the same clock time.
std::string occurrenceList(const StoredEvent& s, const Date& first, const Date& last) {
    std::string out;
    for (const Date& d : occurrencesInRange(s, first, last)) {
        if (!isValidDate(d)) continue;   // February 29 birthdays in common years
        char buf[40];
        if (s.ev.timed)
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day,
                          s.ev.startHour, s.ev.startMinute);
        else
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

// Handles one "id|first|last|rule" line at a time. It takes any "at=" token out of the rule before
// parsing, writes the single event to DIR/id.ics, and prints our own occurrences for comparison. A
// line that fails to parse prints "id|ERROR ..." and writes no file.
int exportMode(const std::string& dir, bool utc) {
    // The local zone is computed once and shared by every exported event.
    ical::LocalZone zone = ical::computeLocalZone();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string id, first, last, rule;
        std::getline(in, id, '|');
        std::getline(in, first, '|');
        std::getline(in, last, '|');
        std::getline(in, rule);
        // sh stays -1 when the rule has no "at=" token, which keeps the event all-day below. A
        // partial sscanf match leaves the later fields at their defaults.
        int sh = -1, sm = 0, eh = 0, em = 0;
        size_t at = rule.find("at=");
        if (at != std::string::npos) {
            std::sscanf(rule.c_str() + at, "at=%d:%d-%d:%d", &sh, &sm, &eh, &em);
            size_t end = rule.find(' ', at);
            // Erases from "at=" up to the next space or the end of the rule, keeping the space. "A
            // at=09:00-10:00 B" becomes "A  B" before parseRuleEvent sees it.
            rule.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
        StoredEvent s;
        std::string error;
        Date d1, d2;
        if (!test::parseRuleEvent(rule, s, error) || !test::parseDate(first, d1) ||
            !test::parseDate(last, d2)) {
            std::cout << id << "|ERROR " << error << "\n";
            continue;
        }
        // For a holiday with a rule, applyHolidayRule fills the event from that rule. The fixed
        // month and day are then set to 0 and the year to -1.
        if (s.ev.type == Holiday && s.ev.holidayRule >= 0) {
            applyHolidayRule(s.ev.holidayRule, s.ev);
            s.ev.month = 0;
            s.ev.day = 0;
            s.ev.year = -1;
        }
        if (sh >= 0) {
            s.ev.timed = 1;
            s.ev.startHour = sh;
            s.ev.startMinute = sm;
            s.ev.endHour = eh;
            s.ev.endMinute = em;
        }
        // Each event is exported alone from a one-entry table, with index 0 selected. Alarms are
        // turned off, so the file holds only the event.
        EventTable table;
        table.events.push_back(s);
        ical::ExportOptions options;
        options.zone = zone;
        options.utc = utc;
        options.alarms = false;
        int32_t written = 0;
        std::string text = ical::exportEventsToText(table, {0}, options, written);
        // Binary mode keeps the exporter's line ends unchanged on disk.
        std::ofstream(dir + "/" + id + ".ics", std::ios::binary) << text;
        std::cout << id << "|" << occurrenceList(s, d1, d2) << "\n";
    }
    return 0;
}

// Reads FILE whole in binary mode, parses it with default import options, and prints each imported
// event's name with its occurrences. An unreadable file gives an empty byte string. Bad FIRST or
// LAST dates return 2.
int importMode(const std::string& path, const std::string& first, const std::string& last) {
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Date d1, d2;
    if (!test::parseDate(first, d1) || !test::parseDate(last, d2)) return 2;
    auto events = ical::parseIcs(bytes.data(), bytes.size(), ical::ImportOptions{});
    for (const auto& s : events)
        std::cout << fieldText(s.ev.name) << "|" << occurrenceList(s, d1, d2) << "\n";
    return 0;
}

}  // namespace

// export needs DIR and takes "utc" as an optional third argument. import needs exactly FILE, FIRST
// and LAST. Anything else prints the usage and returns 2.
int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "export" && argc >= 3) return exportMode(argv[2], argc > 3 && std::string(argv[3]) == "utc");
    if (mode == "import" && argc == 5) return importMode(argv[2], argv[3], argv[4]);
    std::fprintf(stderr, "usage: ical_tool export DIR [utc] | import FILE FIRST LAST\n");
    return 2;
}
