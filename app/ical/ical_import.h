// Reading iCalendar files into new events.
//
// The whole file is read and parsed before anything is added: a file that
// cannot be read adds nothing. Nothing imported can make the program run a
// program or send mail: procedure and e-mail alarms arrive switched off with
// their values kept for the user to review, and sound files must be local.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ical/zone_rules.h"
#include "common/event_table.h"

namespace tavrin::ical {

// One VTIMEZONE of the file.
struct ImportedZone {
    std::string tzid;
    ZoneRule rule;
    bool hasStandard = false;
    bool hasDaylight = false;
};

// The VTIMEZONE blocks of an unfolded text (unfoldText); blocks without a
// TZID or without a complete component are left out.
std::vector<ImportedZone> readVtimezones(std::string_view unfolded);

struct ImportOptions {
    int32_t yearlyAsType = Scheduled;   // 1..4; anything else counts as Scheduled
    std::string category;               // written into every event's categories
    // Progress texts ("Unwrapping ICS", "Reading Time Zones", "Reading Event %d",
    // "Importing Events"), when set.
    std::function<void(const std::string&)> progress;
};

// Converts a wall time of the named zone to local time: a zone of the file
// (ignoring case), UTC, or a zone of the system database (IANA names through
// the CLDR mapping, Windows key and display names). False, with t unchanged,
// when the zone is unknown: the time is then taken as local time.
bool zoneTimeToLocal(const std::string& tzid, const std::vector<ImportedZone>& zones, DateTime& t);

// Every accepted VEVENT of the bytes as a new event, in file order (overridden
// instances applied). The bytes are UTF-8 (or, when they are not valid UTF-8,
// Windows-1252) and arrive in the ANSI code page. inexact, when given,
// receives the names of the events that the record could not hold exactly
// (they were imported in the closest form). Touches no table.
std::vector<StoredEvent> parseIcs(const char* data, size_t size, const ImportOptions& options,
                                  std::vector<std::string>* inexact = nullptr);

struct ImportResult {
    int32_t added = 0;
    std::vector<int32_t> uniqueIds;   // of the added events
    std::vector<std::string> inexact;   // names of the events imported in the closest form
};

// Appends the events with new unique IDs and sorts the table once. Returns the
// number added; stops after "Insufficient memory error." when an append fails.
int32_t addImportedEvents(EventTable& table, std::vector<StoredEvent>& events, ImportResult& result);

// Reads, parses and adds the file. False (nothing added) after "Failed to open
// file for reading:\n%s" was shown. The caller refreshes the views, rebuilds
// the due list and saves the calendar when result.added > 0.
bool importIcsFile(EventTable& table, const std::string& path, const ImportOptions& options,
                   ImportResult& result);

// ---- The interactive entry points ---------------------------------------------

// Lines beginning with "BEGIN:VEVENT" (ignoring case); 0 for an unreadable file.
int32_t countIcsEvents(const std::string& path);
// Whether a path names an iCalendar file: longer than 4 characters, ends in ".ics".
bool isIcsFileName(const std::string& path);

// "iCalendar file contains 1 event.\n\nWould you like to import this event?" etc.
std::string importQuestion(int32_t events);
std::string droppedQuestion(int32_t files, int32_t events);
// "Imported %d Event%s".
std::string importedMessage(int32_t count);
// The same for an import, followed by the events that could not be imported
// exactly: "%d events could not be imported exactly: " and their names (at
// most ten, then "and %d more").
std::string importedMessage(const ImportResult& result);

// Import of the options page's "Import File..." after its question. Returns
// false when nothing was imported (no events: "No events found in iCalendar
// file"; the user said No; a read failure).
bool importFileAsked(EventTable& table, const std::string& path, const ImportOptions& options,
                     ImportResult& result);

// Dropped files: the .ics files among the paths are counted, the user asked,
// and every file imported as Scheduled without a category. eventDialogOpen
// refuses with "Please close the Event Information dialog before importing
// iCalendar file(s).".
bool importDroppedFiles(EventTable& table, const std::vector<std::string>& paths,
                        bool eventDialogOpen, ImportResult& result);
// The ".ics" path of the command line, asked and imported the same way.
bool importCommandLineFile(EventTable& table, const std::string& path, bool eventDialogOpen,
                           ImportResult& result);

}  // namespace tavrin::ical
