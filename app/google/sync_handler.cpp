/*
 * Answers one request of the Google sync helper. handleGoogleRequest first proves the answer file
 * can be written, loads the request file, lets answerGoogleRequest build the answer, writes it,
 * and appends skip lines to the log file. answerGoogleRequest checks the header, reads blocks, IDs
 * or a stamp through the sync_requests readers, then lists, adds, updates or deletes events. Every
 * table change goes through changeTable, which copies the table first and puts the copy back when
 * commit fails, so "SUCCESS" is written only for a kept change.
 */
#include "app/google/sync_handler.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "app/google/delete_log.h"
#include "app/google/sync_filters.h"
#include "app/google/sync_requests.h"
#include "app/ical/ical_import.h"
#include "common/env.h"

namespace tavrin::google {

namespace {

const char* const kEndResponse = "ENDRESPONSE\n";
const char* const kSuccess = "SUCCESS\n";

void warn(const std::string& text) { env().prompt->show(text, PromptButtons::Ok, PromptIcon::Warning); }

bool eligible(const StoredEvent& s, const SyncRun& run, std::string& skipLog) {
    return isGoogleSyncEligible(s.ev, run.options.advancedOptions, run.options.filterType,
                                run.options.categories, &skipLog);
}

void listEvents(const EventTable& table, const SyncRun& run, const UtcStamp* since, std::string& out,
                std::string& skipLog) {
    for (const StoredEvent& s : table.events) {
        // The stamp test comes before the eligibility test, so events unchanged since the stamp
        // add nothing to the skip log.
        if (since && !stampAtOrAfter(s.ev.modified, *since)) continue;
        if (!eligible(s, run, skipLog)) continue;
        // A false result from writeSyncEvent (no occurrence) is not checked, so such an event is
        // left out without a log line.
        writeSyncEvent(out, s, run.options.advancedOptions, run.localTzid);
    }
}

// Runs change on the table; keeps it when commit succeeds, else puts the
// table back as it was.
template <typename F> bool changeTable(EventTable& table, const CommitChanges& commit, F change) {
    // The whole table is copied before change runs, so a failing commit undoes every event a
    // request touched. An empty commit function keeps the change unchecked.
    EventTable before = table;
    change();
    if (commit && !commit()) {
        table = std::move(before);
        return false;
    }
    return true;
}

bool readBlocksOrWarn(SyncLineReader& in, int32_t count, SyncReadMode mode, const EventTable& table,
                      const DateTime& nowUtc, std::vector<StoredEvent>& records) {
    RequestBlocks blocks = readRequestBlocks(in, count, mode, table, nowUtc);
    if (blocks.error != kSyncReadOk) {
        // Running out of memory shows two messages: the general one, then the numbered error text.
        if (blocks.error == NoMemory) showMessage("Insufficient memory error.");
        showMessage(syncReadErrorText(blocks.error));
        return false;
    }
    // Data that ended early or lacks ENDDATA fails here without any message.
    if (!blocks.complete) return false;
    records = std::move(blocks.records);
    return true;
}

}  // namespace

bool deleteEventsForGoogle(EventTable& table, const std::vector<int32_t>& indexes, const SyncRun& run,
                           const CommitChanges& commit) {
    std::vector<int32_t> sorted = indexes;
    // Indexes are sorted in descending order so deleting one never shifts those still to delete.
    // unique only drops adjacent repeats, which is why it runs after the sort; {2, 5, 2} becomes
    // {5, 2}.
    std::sort(sorted.begin(), sorted.end(), [](int32_t a, int32_t b) { return a > b; });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<int32_t> ids;
    // IDs are taken before the deletion, because afterwards the indexes name other events.
    for (int32_t i : sorted)
        if (i >= 0 && i < table.count()) ids.push_back(table.events[size_t(i)].ev.uniqueId);
    bool kept = changeTable(table, commit, [&] { deleteEvents(table, sorted, false); });
    // The log names only deletions that were kept, all with one time stamp.
    if (kept && run.logDeletions && !ids.empty()) appendDeleteLog(run.deleteLogPath, ids, utcNow());
    return kept;
}

std::string answerGoogleRequest(EventTable& table, int32_t code, int32_t tag, const std::string* requestData,
                                const SyncRun& run, const CommitChanges& commit, std::string& skipLog) {
    std::string out = responseStart(code, tag);
    // Unknown codes get the start line alone, without ENDRESPONSE.
    if (code < ListAllEvents || code > UpdateEvents) return out;

    SyncLineReader in(requestData ? std::string_view(*requestData) : std::string_view());
    int32_t count = 0;
    if (requestHasData(code)) {
        // A missing request file or a header that does not match the code and tag also returns
        // just the start line.
        if (!requestData || !readRequestHeader(in, code, tag, count)) return out;
    }
    // One UTC time serves the whole request: it stamps the read records and every updated event's
    // modified time.
    const DateTime nowUtc = utcNow();

    try {
        switch (code) {
        case ListAllEvents:
            listEvents(table, run, nullptr, out, skipLog);
            break;
        case DeleteAllEvents: {
            std::vector<int32_t> all(size_t(table.count()));
            for (int32_t i = 0; i < table.count(); ++i) all[size_t(i)] = i;
            if (deleteEventsForGoogle(table, all, run, commit)) out += kSuccess;
            break;
        }
        case AddEvents: {
            std::vector<StoredEvent> records;
            if (!readBlocksOrWarn(in, count, SyncReadMode::Add, table, nowUtc, records)) break;
            ical::ImportResult result;
            const size_t wanted = records.size();
            bool kept = changeTable(table, commit, [&] { ical::addImportedEvents(table, records, result); });
            // "SUCCESS" and the new IDs, one per line, are written only when every record got a
            // unique ID; an import that was kept but gave fewer IDs answers without "SUCCESS".
            if (kept && result.uniqueIds.size() == wanted) {
                out += kSuccess;
                for (int32_t id : result.uniqueIds) out += std::to_string(id) + "\n";
            }
            break;
        }
        case ListChangesSince: {
            UtcStamp since{};
            // A bad change stamp also ends the answer without ENDRESPONSE.
            if (!readChangeStamp(in, since)) return out;
            listEvents(table, run, &since, out, skipLog);
            // Deleted events follow the changed ones as blocks with DELETED:1; without a delete
            // log path no deletions are reported.
            if (!run.deleteLogPath.empty())
                for (int32_t id : deletedIdsSince(run.deleteLogPath, since)) out += deletedEventBlock(id);
            break;
        }
        case DeleteEventsById: {
            std::vector<int32_t> ids;
            if (!readRequestIds(in, count, ids)) break;
            std::vector<int32_t> indexes;
            for (int32_t id : ids) {
                int32_t index = findEventByUniqueId(table, id);
                // Unknown IDs are skipped with a message; the other deletions still go ahead and
                // can answer "SUCCESS".
                if (index < 0) {
                    showMessage("Warning - Ignoring request to delete Tavrin event with unique ID (" +
                                std::to_string(id) + ") not in database");
                    continue;
                }
                indexes.push_back(index);
            }
            if (deleteEventsForGoogle(table, indexes, run, commit)) out += kSuccess;
            break;
        }
        case UpdateEvents: {
            std::vector<StoredEvent> records;
            if (!readBlocksOrWarn(in, count, SyncReadMode::Update, table, nowUtc, records)) break;
            std::vector<int32_t> indexes;
            for (const StoredEvent& r : records) {
                int32_t index = findEventByUniqueId(table, r.ev.uniqueId);
                // A single unknown ID stops the whole update: clearing indexes makes the size
                // check below fail, so nothing changes and no "SUCCESS" is written.
                if (index < 0) {
                    warn("ERROR: gsync_update_existing_bditems asked to update an event ID (" +
                         std::to_string(r.ev.uniqueId) + ") not in memory");
                    indexes.clear();
                    break;
                }
                indexes.push_back(index);
            }
            if (indexes.size() != records.size()) break;
            bool kept = changeTable(table, commit, [&] {
                // The selection is remembered by unique ID because the sort below can move the
                // selected event; 0 stands for no selection to restore.
                const int32_t selectedId =
                    table.selected >= 0 && table.selected < table.count() ? table.events[size_t(table.selected)].ev.uniqueId : 0;
                for (size_t k = 0; k < records.size(); ++k) {
                    StoredEvent& e = table.events[size_t(indexes[k])];
                    // modified is set before the merge, which leaves stamps alone, so each updated
                    // event carries the request's time.
                    e.ev.modified = utcStamp(nowUtc);
                    mergeGoogleUpdate(e, records[k]);
                    e.syncCounts();
                }
                sortEventTable(table);
                // When the selected event cannot be found, the selection becomes
                // findEventByUniqueId's negative result.
                if (selectedId) table.selected = findEventByUniqueId(table, selectedId);
            });
            if (kept) out += kSuccess;
            break;
        }
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.");
        // Running out of memory anywhere in the switch ends the answer without ENDRESPONSE.
        return out;
    }
    out += kEndResponse;
    return out;
}

void handleGoogleRequest(EventTable& table, int32_t code, int32_t tag, const SyncRun& run,
                         const CommitChanges& commit) {
    const std::string answerPath = run.folder + kAnswerFile;
    // The answer file must be creatable before anything is changed.
    std::string first = responseStart(code, tag);
    // Writing the start line first proves the answer file can be created; when it cannot, the
    // request file is not read and the table is not touched.
    if (!env().fs->writeAtomic(answerPath, reinterpret_cast<const uint8_t*>(first.data()), first.size()))
        return;

    std::string data;
    bool haveData = false;
    if (requestHasData(code)) {
        std::vector<uint8_t> bytes;
        // A request file over kMaxRequestBytes counts as unreadable, so a request that needs data
        // fails at its header.
        if (env().fs->readAll(run.folder + kRequestFile, bytes) == FileSystem::ReadResult::Ok &&
            bytes.size() <= kMaxRequestBytes) {
            data.assign(bytes.begin(), bytes.end());
            haveData = true;
        }
    }
    std::string skipLog;
    std::string answer = answerGoogleRequest(table, code, tag, haveData ? &data : nullptr, run, commit, skipLog);
    // This write replaces the start line with the full answer; its result is not checked.
    env().fs->writeAtomic(answerPath, reinterpret_cast<const uint8_t*>(answer.data()), answer.size());

    if (!skipLog.empty()) {
        const std::string logPath = run.folder + kSkipLogFile;
        std::vector<uint8_t> old;
        // An unreadable or oversized old log is dropped, so the file starts again with this run's
        // lines.
        if (env().fs->readAll(logPath, old) != FileSystem::ReadResult::Ok || old.size() > kMaxRequestBytes)
            old.clear();
        old.insert(old.end(), skipLog.begin(), skipLog.end());
        env().fs->writeAtomic(logPath, old.data(), old.size());
    }
}

}  // namespace tavrin::google
