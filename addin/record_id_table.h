// The record-ID table (eid.lut): a small integer record ID for every Outlook
// appointment and every modified occurrence ("child") of a series.
//
// The file is little-endian: a 12-byte header (version, count, next ID) and
// `count` entries of 276 bytes (version 2: entry ID char[256], then ID, child
// flag, month, day, year as int32). Version 1 files (84-byte entries with a
// 64-byte entry ID) are read and converted; the table is always written as
// version 2. IDs come from nextId, which only grows.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavrin {

struct RecordIdEntry {
    std::string entryId;   // of the appointment; of its master series for a child
    int32_t id = 0;
    int32_t child = 0;
    int32_t month = 0, day = 0, year = 0;   // the child's original date; 0 for a master
};

constexpr size_t kLutHeaderSize = 12;
constexpr size_t kLutEntrySizeV1 = 84;
constexpr size_t kLutEntrySizeV2 = 276;

class RecordIdTable {
public:
    // Every operation fails (0 / false) while the table is not loaded.
    bool isLoaded() const { return loaded_; }
    // An empty loaded table: no entries, next ID 1.
    void startEmpty();
    // Loads entries as read from a file (checked by the reader).
    void assign(std::vector<RecordIdEntry> entries, int32_t nextId);
    // Releases the memory; the table is no longer loaded.
    void unload();

    // The ID of the master with that entry ID (the first in table order), or
    // of the child with that entry ID and date; appends a new entry when there
    // is none. 0 on failure (entry ID of 256 characters or more, no memory).
    int32_t findOrAddId(const std::string& entryId, int32_t isChild, int32_t month, int32_t day,
                        int32_t year);
    bool findById(int32_t id, RecordIdEntry& out) const;
    int32_t addMasterId(const std::string& entryId);
    bool removeIdEntry(const std::string& entryId, int32_t child, int32_t month, int32_t day,
                       int32_t year);
    int32_t removeIdsForEntryId(const std::string& entryId);
    int32_t removeIdsById(int32_t id);
    // One pass for the end of a run: drops every entry of those entry IDs and
    // every entry with one of those IDs. Returns how many went.
    int32_t removeIdsFor(const std::unordered_set<std::string>& entryIds,
                         const std::unordered_set<int32_t>& ids);
    // The child of the master with that date becomes a master of newEntryId,
    // keeping its ID.
    bool detachChildId(const std::string& masterEntryId, const std::string& newEntryId,
                       int32_t month, int32_t day, int32_t year);
    int32_t countChildIds(const std::string& entryId) const;
    bool childIdAt(const std::string& entryId, int32_t k, RecordIdEntry& out) const;
    void resetIdTable();

    const std::vector<RecordIdEntry>& entries() const { return entries_; }
    int32_t nextId() const { return nextId_; }

private:
    int32_t append(const std::string& entryId, int32_t child, int32_t month, int32_t day,
                   int32_t year, const char* failText);

    // Lookups go through an index (entry ID -> positions in table order, ID ->
    // first position), built on first use after a removal and kept up to date
    // by appends, so that a full read stays linear.
    void buildIndex() const;
    void dropIndex() const { indexed_ = false; }

    bool loaded_ = false;
    std::vector<RecordIdEntry> entries_;
    int32_t nextId_ = 1;
    mutable bool indexed_ = false;
    mutable std::unordered_map<std::string, std::vector<size_t>> byEntryId_;
    mutable std::unordered_map<int32_t, size_t> byId_;
};

enum class LutLoad {
    Loaded,     // the file's table
    Created,    // no file: a new empty table
    Reset,      // the file was damaged: a new empty table, lastout.snc deleted
    Failed,     // out of memory or the new table could not be written: the run stops
};

// Reads eid.lut into the table. A missing or damaged file starts a new empty
// table (written at once) and deletes the marker of a completed sync
// (lastOutPath), so that the next sync re-pairs everything.
LutLoad loadRecordIdTable(const std::string& path, const std::string& lastOutPath,
                          RecordIdTable& table);

// Parses the bytes of an eid.lut; the problem text (with %s for the file
// name) in `problem` when the bytes are no valid table.
enum class LutParse { Ok, BadHeader, BadVersion, ShortEntries, Corrupt };
LutParse parseRecordIdTable(const uint8_t* data, size_t size, std::vector<RecordIdEntry>& entries,
                            int32_t& nextId, int32_t& version);

// The version-2 image of the table.
std::vector<uint8_t> serializeRecordIdTable(const RecordIdTable& table);
// Writes the table (replacing the file whole) and releases it. False after
// the messages of a failed write.
bool saveRecordIdTable(const std::string& path, RecordIdTable& table);

}  // namespace tavrin
