// The iCalendar reader over arbitrary bytes: no crash, no hang, no unbounded
// allocation. What it accepts is written out and read once more.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/ical/ical_export.h"
#include "app/ical/ical_import.h"
#include "app/ical/ical_text.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    auto events = ical::parseIcs(text, size, ical::ImportOptions{});
    if (events.empty()) return 0;
    EventTable table;
    for (auto& s : events) table.events.push_back(std::move(s));
    ical::ExportOptions options;
    options.zone.tzid = "Fuzz/Zone";
    options.zone.vtimezone = "BEGIN:VTIMEZONE\nTZID:Fuzz/Zone\nEND:VTIMEZONE";
    int32_t written = 0;
    std::string out = ical::exportEventsToText(table, ical::allEventIndexes(table), options, written);
    auto again = ical::parseIcs(out.data(), out.size(), ical::ImportOptions{});
    (void)again;
    return 0;
}
