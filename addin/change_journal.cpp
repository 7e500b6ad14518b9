/*
 * Reads and writes the change-tracking files. The journal is parsed line by line into a ChangeList
 * that keeps one entry per entry ID, in first-seen order, with the latest flags. Line lists are
 * split into bounded pieces, and an append rewrites the whole file. Every read goes through one
 * size-checked file read, so a missing file can be told apart from an unreadable or oversized one.
 * vanishedEntryIds compares two line lists to find the items that were removed.
 */
#include "addin/change_journal.h"

#include <unordered_set>

#include "common/env.h"

namespace tavrin {

// A repeated ID is updated in place through the index, so it keeps its first position; a new ID is
// appended and indexed by its slot.
void ChangeList::record(const std::string& entryId, ChangeFlags flags) {
    auto it = index_.find(entryId);
    if (it != index_.end()) {
        entries_[it->second].flags = flags;
        return;
    }
    // Grows the vector in steps of 100 entries instead of its own growth policy.
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() + 100);
    entries_.push_back({entryId, flags});
    index_.emplace(entryId, entries_.size() - 1);
}

ChangeFlags ChangeList::changeFlagsFor(const std::string& entryId) const {
    auto it = index_.find(entryId);
    // An ID never recorded reads as neither changed nor deleted.
    return it == index_.end() ? ChangeFlags{} : entries_[it->second].flags;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A decimal integer after optional blanks, as the C library reads "%d";
// values too large to matter come back as 2 (never a valid flag).
bool readFlag(const std::string& s, size_t& at, int32_t& value) {
    while (at < s.size() && isSpace(s[at])) ++at;
    bool negative = false;
    // One leading sign is allowed, as with %d.
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
    size_t digits = 0;
    int64_t v = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        // Accumulation stops at 1000 so long digit runs cannot overflow. Leading zeros do not
        // count toward that, so "0001" still reads as 1.
        if (v < 1000) v = v * 10 + (s[at] - '0');
        ++at;
        ++digits;
    }
    if (digits == 0) return false;
    if (v >= 1000) v = 2;
    value = int32_t(negative ? -v : v);
    return true;
}

bool parseJournalLine(const std::string& line, std::string& id, ChangeFlags& flags) {
    size_t at = 0;
    while (at < line.size() && isSpace(line[at])) ++at;
    size_t start = at;
    while (at < line.size() && !isSpace(line[at])) ++at;
    // A line of only blanks has no ID and is skipped.
    if (at == start) return false;
    id = line.substr(start, at - start);
    // Both flags must parse, each after any blanks including tabs, or the line is skipped; text
    // after the second flag is ignored.
    if (!readFlag(line, at, flags.changed) || !readFlag(line, at, flags.deleted)) return false;
    if (id.size() > kMaxEntryIdLength) return false;
    // A flag other than 0 or 1 rejects the whole line, including -1 and the 2 that an oversized
    // number becomes.
    return (flags.changed == 0 || flags.changed == 1) && (flags.deleted == 0 || flags.deleted == 1);
}

TrackRead readBounded(const std::string& path, std::vector<uint8_t>& bytes) {
    FileSystem& fs = *env().fs;
    switch (fs.readAll(path, bytes)) {
    case FileSystem::ReadResult::NotFound: return TrackRead::Missing;
    case FileSystem::ReadResult::Error: return TrackRead::Error;
    default: break;
    }
    // A file over kMaxTrackFileSize counts as an error even though it was read whole.
    return bytes.size() > kMaxTrackFileSize ? TrackRead::Error : TrackRead::Ok;
}

}  // namespace

ChangeList parseChangeJournal(const uint8_t* data, size_t size) {
    ChangeList list;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && text[end] != '\n') ++end;
        std::string line(text + start, end - start);
        // The C library stops a line at a NUL byte.
        size_t nul = line.find('\0');
        if (nul != std::string::npos) line.resize(nul);
        std::string id;
        ChangeFlags flags;
        if (parseJournalLine(line, id, flags)) list.record(id, flags);
        // Steps past the line feed. A last line without one is still parsed, and a carriage return
        // before the feed counts as a blank.
        start = end + 1;
    }
    return list;
}

TrackRead loadChangeList(const std::string& path, ChangeList& out) {
    // Cleared first, so a missing or failing file leaves an empty list.
    out.clear();
    std::vector<uint8_t> bytes;
    TrackRead r = readBounded(path, bytes);
    if (r == TrackRead::Ok) out = parseChangeJournal(bytes);
    return r;
}

std::string changedJournalLine(const std::string& entryId) { return entryId + "\t1\t0\n"; }
std::string deletedJournalLine(const std::string& entryId) { return entryId + "\t0\t1\n"; }

bool appendToFile(const std::string& path, const std::string& text) {
    std::vector<uint8_t> bytes;
    // A missing file starts from empty text; only a read error or an oversized file stops the
    // append.
    if (readBounded(path, bytes) == TrackRead::Error) return false;
    bytes.insert(bytes.end(), text.begin(), text.end());
    return env().fs->writeAtomic(path, bytes.data(), bytes.size());
}

std::vector<std::string> parseLineList(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    const char* text = reinterpret_cast<const char*>(data);
    size_t at = 0;
    while (at < size) {
        // One read: up to a line feed (kept, then removed) or 254 characters.
        size_t end = at;
        while (end < size && end - at < kTrackLineLength && text[end] != '\n') ++end;
        std::string piece(text + at, end - at);
        // The line feed ending a line is consumed, while a full 254-character piece leaves the
        // rest for the next read. For example, a 300-character line gives pieces of 254 and 46.
        if (end < size && text[end] == '\n') ++end;
        at = end;
        size_t nul = piece.find('\0');
        if (nul != std::string::npos) piece.resize(nul);
        // Empty pieces are dropped, including blank lines and pieces that begin with a NUL.
        if (!piece.empty()) {
            if (lines.size() == lines.capacity()) lines.reserve(lines.size() + 100);
            lines.push_back(piece);
        }
    }
    return lines;
}

TrackRead readLineList(const std::string& path, std::vector<std::string>& out) {
    out.clear();
    std::vector<uint8_t> bytes;
    TrackRead r = readBounded(path, bytes);
    if (r == TrackRead::Ok) out = parseLineList(bytes.data(), bytes.size());
    return r;
}

std::string lineListText(const std::vector<std::string>& lines) {
    std::string text;
    // Each entry gets its own line feed, so reading the text back gives the same list for
    // non-empty entries of at most 254 characters.
    for (const auto& l : lines) text += l + "\n";
    return text;
}

std::vector<std::string> vanishedEntryIds(const std::vector<std::string>& before,
                                          const std::vector<std::string>& now) {
    // A hash set keeps each lookup constant on average; an ID repeated in before is reported once
    // per occurrence.
    std::unordered_set<std::string> present(now.begin(), now.end());
    std::vector<std::string> gone;
    for (const auto& id : before)
        if (!present.count(id)) gone.push_back(id);
    return gone;
}

}  // namespace tavrin
