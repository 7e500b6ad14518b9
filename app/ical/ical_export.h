// Writing events as an iCalendar file (RFC 5545, CR LF line ends).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ical/local_zone.h"
#include "common/event_table.h"

namespace tavrin::ical {

struct ExportOptions {
    bool utc = false;        // google/icalutc, or forced when the zone is unknown
    bool alarms = true;      // folders/icalalmexp
    LocalZone zone;          // localTzid / localVtimezone
    std::string computerName = "DefCompNameTVHL";
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
};

// The options as the settings give them (google/icalutc, folders/icalalmexp)
// for the zone; the shell fills in the computer name and version.
ExportOptions exportOptionsFromSettings(const LocalZone& zone);

// The building blocks, each appending to out.
void writeCalendarHeader(std::string& out, const ExportOptions& options, bool withZone);
// False (nothing written) for an event without any occurrence.
bool writeVevent(std::string& out, const StoredEvent& event, const ExportOptions& options);
void writeEscapedValue(std::string& out, const std::string& text, size_t prefixLength);

// The RRULE value (without "RRULE:") of a computed holiday that a yearly
// rule can express, "" for those written as a date list.
std::string computedHolidayRule(int32_t code);

// Whether a timed recurring event is written with the local TZID even in UTC
// mode: its local start and its UTC start fall on different days, so a rule
// read in UTC would name other days than the event has.
bool needsLocalZone(const StoredEvent& event, const ExportOptions& options);

// The whole calendar text for the events at the indexes, in that order; an
// index outside the table ends the list. written = events written.
std::string exportEventsToText(const EventTable& table, const std::vector<int32_t>& indexes,
                               const ExportOptions& options, int32_t& written);

// Writes the file; the number of events written, or -1 after "Failed to open
// file for writing:\n\n%s" was shown.
int32_t exportEventsToFile(const EventTable& table, const std::vector<int32_t>& indexes,
                           const std::string& path, const ExportOptions& options);

// The command's whole export: writes the file and tells the user "Exported 1
// Event" (one event from a calendar view) or "Exported %d Event%s to:\n\n%s"
// (a selection or the whole calendar). The number written, or -1.
int32_t exportAndReport(const EventTable& table, const std::vector<int32_t>& indexes,
                        const std::string& path, const ExportOptions& options, bool selection);

// The repeat rule as the Google sync helper takes it: "RRULE:" and the rule
// for a start in floating local time (UNTIL in the same form), monthly rules
// without INTERVAL=1 and with a single weekday as an ordinal day; "" for an
// event that does not repeat.
std::string helperRepeatRule(const StoredEvent& s);
// Every event of the table in table order.
std::vector<int32_t> allEventIndexes(const EventTable& table);

// The default path of an export: folder (trailing backslash removed; "C:\"
// when empty) + "\" + the event's cleaned name, or "Multiple_Events", + ".ics",
// kept under 255 characters.
std::string defaultExportPath(std::string folder, const EventTable& table,
                              const std::vector<int32_t>& indexes);
// The default path of "Export Entire Calendar": "Tavrin Calendar.ics" in the
// folder ("C:\" when the folder is empty or too long).
std::string entireCalendarExportPath(std::string folder);
// "Exported 1 Event" or "Exported %d Event%s to:\n\n%s".
std::string exportedMessage(int32_t count, const std::string& path, bool selection);

}  // namespace tavrin::ical
