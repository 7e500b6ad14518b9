/*
 * Reads and writes the text lines of the exchange with the Google sync helper: the start file, the
 * response start, deleted-event blocks, request headers, counted event blocks or ID lists that
 * must end in ENDDATA, and the change-stamp line. A request is read through one SyncLineReader in
 * a fixed order, header first, then its blocks, IDs or stamp, each reader taking over where the
 * previous one stopped.
 */
#include "app/google/sync_requests.h"

#include <cstdio>

#include "app/google/delete_log.h"

namespace tavrin::google {

namespace {

std::string trimmedRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}

std::string trimmed(std::string s) {
    s = trimmedRight(std::move(s));
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    return s.substr(i);
}

// A whole line that is a number (blanks around it allowed).
bool lineNumber(const std::string& line, int32_t& n) {
    std::string t = trimmed(line);
    // Eleven characters is the longest int32 with a sign ("-2147483648"), so the digit loop below
    // cannot overflow a long long.
    if (t.empty() || t.size() > 11) return false;
    size_t i = t[0] == '-' || t[0] == '+' ? 1 : 0;
    if (i == t.size()) return false;
    long long v = 0;
    for (size_t k = i; k < t.size(); ++k) {
        if (t[k] < '0' || t[k] > '9') return false;
        v = v * 10 + (t[k] - '0');
    }
    if (t[0] == '-') v = -v;
    // Eleven characters can still go beyond int32, as "99999999999" does.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    n = static_cast<int32_t>(v);
    return true;
}

}  // namespace

std::string startFileText(const StartFile& s) {
    return "3\n" + s.calendarPath + "\n" + std::to_string(s.syncType) + "\n" + std::to_string(s.logLevel) +
           "\n" + s.user + "\nunused\n" + (s.automatic ? "1" : "0") + "\n";
}

std::string responseStart(int32_t code, int32_t tag) {
    return "STARTRESPONSE:" + std::to_string(code) + "," + std::to_string(tag) + "\n";
}

std::string deletedEventBlock(int32_t id) {
    return "STARTEVENT\nID:" + std::to_string(id) + "\nDELETED:1\nENDEVENT\n";
}

bool requestHasData(int32_t code) {
    return code == AddEvents || code == ListChangesSince || code == DeleteEventsById || code == UpdateEvents;
}

bool readRequestHeader(SyncLineReader& in, int32_t code, int32_t tag, int32_t& count) {
    std::string line;
    if (in.next(line) != SyncLineReader::Result::Line) return false;
    // Only the end of the line is trimmed, so a leading blank fails the header; the next line must
    // be exactly "1".
    if (trimmedRight(line) != "STARTDATA:" + std::to_string(code) + "," + std::to_string(tag)) return false;
    if (in.next(line) != SyncLineReader::Result::Line || trimmedRight(line) != "1") return false;
    count = 0;
    // Change requests have no count line; their stamp line follows directly.
    if (code == AddEvents || code == DeleteEventsById || code == UpdateEvents) {
        if (in.next(line) != SyncLineReader::Result::Line || !lineNumber(line, count) || count < 0)
            return false;
    }
    return true;
}

bool isEndData(const std::string& line) { return trimmed(line) == "ENDDATA"; }

RequestBlocks readRequestBlocks(SyncLineReader& in, int32_t count, SyncReadMode mode,
                                const EventTable& table, const DateTime& requestUtc) {
    RequestBlocks result;
    for (int32_t i = 0; i < count; ++i) {
        // Data that has ended cannot hold the rest of the blocks nor ENDDATA.
        if (in.atEnd()) return result;
        StoredEvent record;
        // Each record is prepared afresh with the request time, so fields a block does not name
        // take the prepared values, not those of the block before.
        prepareSyncRecord(record, requestUtc);
        result.error = readSyncEvent(in, record, mode, table, requestUtc);
        if (result.error != kSyncReadOk) return result;
        result.records.push_back(std::move(record));
    }
    std::string line;
    // After count blocks the very next line must be ENDDATA; with a count of 0 that is the first
    // line after the header.
    result.complete = in.next(line) == SyncLineReader::Result::Line && isEndData(line);
    return result;
}

bool readRequestIds(SyncLineReader& in, int32_t count, std::vector<int32_t>& ids) {
    ids.clear();
    std::string line;
    for (int32_t i = 0; i < count; ++i) {
        if (in.next(line) != SyncLineReader::Result::Line) return false;
        int32_t id = 0;
        if (!lineNumber(line, id)) return false;
        ids.push_back(id);
    }
    // The same ENDDATA rule holds for IDs, so an ID line beyond count makes the request fail.
    return in.next(line) == SyncLineReader::Result::Line && isEndData(line);
}

bool readChangeStamp(SyncLineReader& in, UtcStamp& stamp) {
    std::string line;
    if (in.next(line) != SyncLineReader::Result::Line) return false;
    // The stamp line is trimmed at both ends and parsed with the delete log's stamp parser.
    return parseDeleteLogStamp(trimmed(line), stamp);
}

}  // namespace tavrin::google
