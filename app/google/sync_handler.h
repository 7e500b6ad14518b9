// Answering the Google sync helper's requests. The helper writes the data of
// a request to "TVGsync2.txt" and sends the request code and a tag; the
// answer goes to "TVGsync.txt", starting with "STARTRESPONSE:code,tag" and
// ending with "ENDRESPONSE" unless the request failed before its data was read.
//
// A request either changes the table as a whole or not at all: when the
// program cannot keep the change (the calendar cannot be saved) the table is
// put back as it was and the answer carries no "SUCCESS".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/google/sync_config.h"
#include "common/event_table.h"

namespace tavrin::google {

// What one run of the helper works with besides the table.
struct SyncRun {
    std::string folder;          // the "GSync" folder, ending in a separator
    std::string deleteLogPath;   // the open calendar's delete log
    bool logDeletions = false;   // Google sync is configured for the open calendar
    SyncOptions options;
    std::string localTzid;
};

// The file names inside the GSync folder.
constexpr const char* kAnswerFile = "TVGsync.txt";
constexpr const char* kRequestFile = "TVGsync2.txt";
constexpr const char* kSkipLogFile = "LogAppend.txt";

// commit() is called after the table changed: refresh what shows it, rebuild
// the due list and save. False when the change could not be kept.
using CommitChanges = std::function<bool()>;

// The answer to one request. requestData is the content of the request file
// (nullptr when it could not be read). The table changes only for codes 1, 2,
// 4 and 5 and only when commit() succeeds. skipLog receives the lines of
// events that were not offered.
std::string answerGoogleRequest(EventTable& table, int32_t code, int32_t tag, const std::string* requestData,
                                const SyncRun& run, const CommitChanges& commit, std::string& skipLog);

// Reads the request file, answers and writes the answer file; the skipped
// events' lines are appended to "LogAppend.txt". Nothing happens when the
// answer file cannot be created.
void handleGoogleRequest(EventTable& table, int32_t code, int32_t tag, const SyncRun& run,
                         const CommitChanges& commit);

// Deletes the events at the indexes (any order, repeats ignored) and, when
// the run logs deletions, appends their unique IDs to the delete log with one
// time stamp. The table is restored and nothing logged when commit fails.
bool deleteEventsForGoogle(EventTable& table, const std::vector<int32_t>& indexes, const SyncRun& run,
                           const CommitChanges& commit);

}  // namespace tavrin::google
