// The Google delete log of a calendar: one line per deleted event,
// "month-day-year-hour-minute-second-uniqueId" with the UTC time of the
// deletion, so that the helper learns what was deleted since its last run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/dates.h"
#include "common/event.h"

namespace tavrin::google {

// dataFolder (ending in a backslash) + "DelLogs\" + the calendar path with
// every character other than an ASCII letter, digit or "_" made "x" + ".txt".
std::string deleteLogPath(const std::string& dataFolder, const std::string& calendarPath);

// One log line, with its line feed.
std::string deleteLogLine(const DateTime& utc, int32_t uniqueId);

// Appends one line per ID, all stamped nowUtc. False after "Unable to open %s
// for appending" was shown (nothing written).
bool appendDeleteLog(const std::string& path, const std::vector<int32_t>& ids, const DateTime& nowUtc);

// The IDs of the lines stamped at or after the time, in file order. A line
// without six "-" separators shows "Bad format in delete log" and is skipped;
// a missing log gives none.
std::vector<int32_t> deletedIdsSince(const std::string& path, const UtcStamp& since);

// Keeps only the lines dated after today minus 30 days; lines with fewer than
// three "-" go. Works on a copy beside the log ("%s.tmp"): when the copy
// cannot be made nothing changes. "Error trimming deletion logs" when either
// file cannot be opened.
void trimDeleteLog(const std::string& path, const Date& todayLocal);

// The time stamp of a ListChangesSince request: six numbers joined by "-"
// (month, day, year, hour, minute, second). False with fewer separators.
bool parseDeleteLogStamp(const std::string& text, UtcStamp& stamp, int32_t* id = nullptr);

// Whether stamp a is at or after b (year, month, day, hour, minute, second).
bool stampAtOrAfter(const UtcStamp& a, const UtcStamp& b);

}  // namespace tavrin::google
