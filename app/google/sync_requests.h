// The files of a Google sync run: the start file the helper reads first, and
// the request data the helper writes before each request ("STARTDATA:code,tag",
// "1", then the request's own lines). Request data is outside input: its size
// is bounded and every line checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/google/sync_event.h"

namespace tavrin::google {

enum RequestCode : int32_t {
    ListAllEvents = 0,
    DeleteAllEvents = 1,
    AddEvents = 2,
    ListChangesSince = 3,
    DeleteEventsById = 4,
    UpdateEvents = 5,
};

// A request file larger than this is refused unread.
constexpr size_t kMaxRequestBytes = 64u << 20;

struct StartFile {
    std::string calendarPath;
    int32_t syncType = 0;     // google/gsync_type
    int32_t logLevel = 0;     // google/gsync_log
    std::string user;         // google/gsync_user
    bool automatic = false;   // started by the timer
};
// The seven lines: 3, path, type, log level, account, "unused", 1/0.
std::string startFileText(const StartFile& start);

// The first line of every answer.
std::string responseStart(int32_t code, int32_t tag);
// The block that tells the helper an event was deleted.
std::string deletedEventBlock(int32_t uniqueId);

// Whether the request comes with a data file (codes 2..5).
bool requestHasData(int32_t code);
// Checks "STARTDATA:code,tag" and "1" (trailing blanks, tabs, CR, LF
// removed) and, for codes 2, 4 and 5, reads the count into count.
bool readRequestHeader(SyncLineReader& in, int32_t code, int32_t tag, int32_t& count);

// Whether the line, trimmed at both ends, is "ENDDATA".
bool isEndData(const std::string& line);

// The N blocks of an AddEvents or UpdateEvents request followed by "ENDDATA".
// error is kSyncReadOk when every block was read; complete tells that ENDDATA
// followed. Each record starts as prepareSyncRecord makes it.
struct RequestBlocks {
    int32_t error = kSyncReadOk;
    bool complete = false;
    std::vector<StoredEvent> records;
};
RequestBlocks readRequestBlocks(SyncLineReader& in, int32_t count, SyncReadMode mode,
                                const EventTable& table, const DateTime& requestUtc);

// The N unique IDs of a DeleteEventsById request; false when the data ends
// before them or "ENDDATA" does not follow.
bool readRequestIds(SyncLineReader& in, int32_t count, std::vector<int32_t>& ids);

// Line 3 of ListChangesSince: "month-day-year-hour-minute-second" (UTC).
bool readChangeStamp(SyncLineReader& in, UtcStamp& stamp);

}  // namespace tavrin::google
