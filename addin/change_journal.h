// The add-in's change tracking files.
//
// moddel.trk is an append-only journal, one line per added, changed or
// deleted appointment ("<entry ID>\t<changed>\t<deleted>\n"); at the start of
// a sync it is read into a ChangeList, one entry per distinct entry ID, the
// latest line winning. current.trk lists the entry IDs of the sync folder,
// one per line, and current_orig.trk keeps the previous list, so that a
// removal (which Outlook reports without saying which item went) can be found
// by comparing the two.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrin {

// Entry IDs are stored in 256-byte fields: at most 255 characters.
constexpr size_t kMaxEntryIdLength = 255;
// Longest line the line lists hold; a longer line is read in pieces of this size.
constexpr size_t kTrackLineLength = 254;
// The tracking files are never larger than this; a larger file is not read.
constexpr size_t kMaxTrackFileSize = 64u << 20;

struct ChangeFlags {
    int32_t changed = 0;
    int32_t deleted = 0;
};

struct ChangeEntry {
    std::string entryId;
    ChangeFlags flags;
};

class ChangeList {
public:
    // Sets the flags of the entry ID (replacing earlier ones) or appends it.
    void record(const std::string& entryId, ChangeFlags flags);
    // The flags of the first entry with that ID, (0, 0) when absent.
    ChangeFlags changeFlagsFor(const std::string& entryId) const;
    size_t count() const { return entries_.size(); }
    const std::string& entryIdAt(size_t k) const { return entries_[k].entryId; }
    const std::vector<ChangeEntry>& entries() const { return entries_; }
    void clear() {
        entries_.clear();
        index_.clear();
    }

private:
    std::vector<ChangeEntry> entries_;
    std::unordered_map<std::string, size_t> index_;   // entry ID -> position
};

// Parses journal bytes: lines giving an entry ID and two flags, each flag 0 or
// 1, the ID shorter than 256 characters; other lines are skipped.
ChangeList parseChangeJournal(const uint8_t* data, size_t size);
inline ChangeList parseChangeJournal(const std::vector<uint8_t>& bytes) {
    return parseChangeJournal(bytes.data(), bytes.size());
}

enum class TrackRead { Ok, Missing, Error };

// Reads moddel.trk (a missing file gives an empty list).
TrackRead loadChangeList(const std::string& path, ChangeList& out);

// The journal lines of an added or changed and of a deleted appointment.
std::string changedJournalLine(const std::string& entryId);
std::string deletedJournalLine(const std::string& entryId);

// Appends text to a file, creating it; the file is replaced whole, so a
// failure leaves it as it was.
bool appendToFile(const std::string& path, const std::string& text);

// Line lists (current.trk): lines of at most 254 characters (a longer line
// is read in 254-character pieces), line feeds removed, empty lines dropped.
std::vector<std::string> parseLineList(const uint8_t* data, size_t size);
TrackRead readLineList(const std::string& path, std::vector<std::string>& out);
// The list as file bytes, one "%s\n" per entry.
std::string lineListText(const std::vector<std::string>& lines);

// The entry IDs of the old list that the new one no longer holds, in the old
// list's order.
std::vector<std::string> vanishedEntryIds(const std::vector<std::string>& before,
                                          const std::vector<std::string>& now);

}  // namespace tavrin
