/*
 * Keeps the table that pairs Outlook entry IDs, plus a date for child entries, with the sync
 * engine's numeric record IDs, and reads and writes it as a little-endian file. Entries live in
 * one vector. Two lookup maps, entry ID to positions and ID to position, are built lazily and
 * dropped whenever an erase or edit could shift or change positions, so every query calls
 * buildIndex first. New IDs come from nextId_, which only rises until the table is reset. Loading
 * either parses the file or starts and writes an empty table. Saving writes the table and then
 * unloads it, so each run must load again.
 */
#include "addin/record_id_table.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>

#include "addin/change_journal.h"
#include "common/env.h"

namespace tavrin {

namespace {

// The buffer is sized as pattern plus string plus 32 bytes of slack, which leaves room for the one
// number the two-argument form adds.
std::string format(const char* pattern, const std::string& s) {
    std::vector<char> buf(std::strlen(pattern) + s.size() + 32);
    std::snprintf(buf.data(), buf.size(), pattern, s.c_str());
    return buf.data();
}
std::string format(const char* pattern, long long n) {
    char buf[160];
    std::snprintf(buf, sizeof buf, pattern, n);
    return buf;
}
std::string format(const char* pattern, const std::string& s, long long n) {
    std::vector<char> buf(std::strlen(pattern) + s.size() + 32);
    std::snprintf(buf.data(), buf.size(), pattern, s.c_str(), n);
    return buf.data();
}

// Compares only the date fields; callers check the child flag themselves.
bool sameDate(const RecordIdEntry& e, int32_t month, int32_t day, int32_t year) {
    return e.month == month && e.day == day && e.year == year;
}

}  // namespace

// Marks the table loaded with no entries, so the first ID handed out is 1.
void RecordIdTable::startEmpty() {
    entries_.clear();
    nextId_ = 1;
    loaded_ = true;
    dropIndex();
}

// Takes entries that have already been parsed and checked; the maps are rebuilt on the next query.
void RecordIdTable::assign(std::vector<RecordIdEntry> entries, int32_t nextId) {
    entries_ = std::move(entries);
    nextId_ = nextId;
    loaded_ = true;
    dropIndex();
}

// Unlike resetIdTable, this also releases the vector's memory and clears the loaded flag, so every
// later query returns 0 or false until a load.
void RecordIdTable::unload() {
    entries_.clear();
    entries_.shrink_to_fit();
    nextId_ = 1;
    loaded_ = false;
    dropIndex();
    byEntryId_.clear();
    byId_.clear();
}

// byEntryId_ lists every position of an entry ID in vector order, because a master and its
// children share one entry ID. byId_ keeps the first position of a repeated ID because emplace
// never overwrites. The maps are a cache, which is why a const method may fill them.
void RecordIdTable::buildIndex() const {
    if (indexed_) return;
    byEntryId_.clear();
    byId_.clear();
    byEntryId_.reserve(entries_.size());
    byId_.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        byEntryId_[entries_[i].entryId].push_back(i);
        byId_.emplace(entries_[i].id, i);   // the first entry of an ID wins
    }
    indexed_ = true;
}

int32_t RecordIdTable::append(const std::string& entryId, int32_t child, int32_t month, int32_t day,
                              int32_t year, const char* failText) {
    // IDs are handed out once each and never reused: when the last one the
    // record can hold is gone, nothing more can be added.
    if (nextId_ < 1 || nextId_ == std::numeric_limits<int32_t>::max()) return 0;
    try {
        buildIndex();
        RecordIdEntry e;
        e.entryId = entryId;
        e.id = nextId_;
        e.child = child;
        e.month = month;
        e.day = day;
        e.year = year;
        entries_.push_back(std::move(e));
        // Updating the maps in place keeps the index valid without a rebuild. If that allocation
        // fails, the index is dropped so the next query rebuilds it instead of trusting a partial
        // one.
        try {
            byEntryId_[entryId].push_back(entries_.size() - 1);
            byId_.emplace(nextId_, entries_.size() - 1);
        } catch (const std::bad_alloc&) {
            dropIndex();
        }
    } catch (const std::bad_alloc&) {
        // Reports the size the grown table would need: with 10 entries it asks for 11 times the
        // version-2 entry size.
        showMessage(format(failText, (long long)((entries_.size() + 1) * kLutEntrySizeV2)));
        return 0;
    }
    // Returns the ID and then advances the counter: with nextId_ at 5 this call gets 5 and the
    // next one gets 6.
    return nextId_++;
}

// Returns 0 when the table is not loaded, the entry ID is over the limit, or the append fails.
int32_t RecordIdTable::findOrAddId(const std::string& entryId, int32_t isChild, int32_t month,
                                   int32_t day, int32_t year) {
    if (!loaded_) return 0;
    if (entryId.size() > kMaxEntryIdLength) {
        showMessage(format("EntryID too long: %d", (long long)entryId.size()));
        return 0;
    }
    buildIndex();
    auto it = byEntryId_.find(entryId);
    if (it != byEntryId_.end())
        for (size_t i : it->second) {
            const RecordIdEntry& e = entries_[i];
            // For a master lookup any entry of that entry ID matches, so a child entry listed
            // first is returned as well.
            if (isChild ? (e.child != 0 && sameDate(e, month, day, year)) : true) return e.id;
        }
    if (isChild) return append(entryId, 1, month, day, year, "Failed to reallocate %d memory");
    return append(entryId, 0, 0, 0, 0, "Failed to reallocate %d memory");
}

bool RecordIdTable::findById(int32_t id, RecordIdEntry& out) const {
    if (!loaded_) return false;
    buildIndex();
    auto it = byId_.find(id);
    if (it == byId_.end()) return false;
    out = entries_[it->second];
    return true;
}

// Appends without looking for an existing entry, so the same entry ID can end up with more than
// one master entry.
int32_t RecordIdTable::addMasterId(const std::string& entryId) {
    if (!loaded_ || entryId.size() > kMaxEntryIdLength) return 0;
    return append(entryId, 0, 0, 0, 0, "Failed to create %d memory");
}

// Removes only the first match: a master needs child flag 0, and a child also needs the same date.
// The erase shifts later positions, so the index is dropped and the loop is left at once.
bool RecordIdTable::removeIdEntry(const std::string& entryId, int32_t child, int32_t month,
                                  int32_t day, int32_t year) {
    if (!loaded_) return false;
    buildIndex();
    auto it = byEntryId_.find(entryId);
    if (it == byEntryId_.end()) return false;
    for (size_t i : it->second) {
        const RecordIdEntry& e = entries_[i];
        if (e.child != child) continue;
        if (child && !sameDate(e, month, day, year)) continue;
        entries_.erase(entries_.begin() + long(i));
        dropIndex();
        return true;
    }
    return false;
}

// Compacts the vector in one pass, keeping order, and returns how many entries were removed. With
// both sets empty it returns 0 without scanning.
int32_t RecordIdTable::removeIdsFor(const std::unordered_set<std::string>& entryIds,
                                    const std::unordered_set<int32_t>& ids) {
    if (!loaded_ || (entryIds.empty() && ids.empty())) return 0;
    size_t before = entries_.size();
    size_t out = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entryIds.count(entries_[i].entryId) || ids.count(entries_[i].id)) continue;
        if (out != i) entries_[out] = std::move(entries_[i]);
        ++out;
    }
    entries_.resize(out);
    if (out != before) dropIndex();
    return int32_t(before - out);
}

int32_t RecordIdTable::removeIdsForEntryId(const std::string& entryId) {
    return removeIdsFor({entryId}, {});
}

int32_t RecordIdTable::removeIdsById(int32_t id) {
    return removeIdsFor({}, {id});
}

// Turns the matching child entry into a master under newEntryId. Its numeric ID is kept, so the
// engine's record keeps the same number.
bool RecordIdTable::detachChildId(const std::string& masterEntryId, const std::string& newEntryId,
                                  int32_t month, int32_t day, int32_t year) {
    if (!loaded_ || newEntryId.size() > kMaxEntryIdLength) return false;
    buildIndex();
    auto it = byEntryId_.find(masterEntryId);
    if (it == byEntryId_.end()) return false;
    for (size_t i : it->second) {
        RecordIdEntry& e = entries_[i];
        if (e.child != 0 && sameDate(e, month, day, year)) {
            e.entryId = newEntryId;
            e.child = 0;
            e.month = e.day = e.year = 0;
            dropIndex();
            return true;
        }
    }
    return false;
}

int32_t RecordIdTable::countChildIds(const std::string& entryId) const {
    if (!loaded_) return 0;
    buildIndex();
    auto it = byEntryId_.find(entryId);
    if (it == byEntryId_.end()) return 0;
    int32_t n = 0;
    for (size_t i : it->second)
        if (entries_[i].child != 0) ++n;
    return n;
}

// k counts only child entries, from 0, in vector order: k = 1 returns the second child of that
// entry ID.
bool RecordIdTable::childIdAt(const std::string& entryId, int32_t k, RecordIdEntry& out) const {
    if (!loaded_ || k < 0) return false;
    buildIndex();
    auto it = byEntryId_.find(entryId);
    if (it == byEntryId_.end()) return false;
    for (size_t i : it->second)
        if (entries_[i].child != 0 && k-- == 0) {
            out = entries_[i];
            return true;
        }
    return false;
}

// Empties the table but leaves it loaded, with IDs starting again at 1.
void RecordIdTable::resetIdTable() {
    if (!loaded_) return;
    entries_.clear();
    nextId_ = 1;
    dropIndex();
}

// ---- the file ---------------------------------------------------------------

namespace {

// Little-endian: the bytes 01 02 00 00 read as 513.
int32_t get32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
void put32(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(u >> (8 * i)));
}

}  // namespace

// The header holds version, count and next ID. Each entry is a zero-terminated entry ID in a fixed
// field, 64 bytes in version 1 and 256 in version 2, followed by five 32-bit fields. version is
// set before it is checked, so the caller can report an unsupported value.
LutParse parseRecordIdTable(const uint8_t* data, size_t size, std::vector<RecordIdEntry>& entries,
                            int32_t& nextId, int32_t& version) {
    entries.clear();
    if (!data || size < kLutHeaderSize) return LutParse::BadHeader;
    version = get32(data);
    int32_t count = get32(data + 4);
    nextId = get32(data + 8);
    if (version != 1 && version != 2) return LutParse::BadVersion;
    size_t entrySize = version == 1 ? kLutEntrySizeV1 : kLutEntrySizeV2;
    size_t idField = version == 1 ? 64 : 256;
    // The count is checked against the bytes present before anything is allocated.
    if (count < 0 || size_t(count) > (size - kLutHeaderSize) / entrySize) return LutParse::ShortEntries;
    entries.reserve(size_t(count));
    std::unordered_set<int32_t> ids;
    int32_t highest = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The count check above guarantees this entry lies wholly inside the data.
        const uint8_t* p = data + kLutHeaderSize + size_t(i) * entrySize;
        const char* text = reinterpret_cast<const char*>(p);
        size_t length = 0;
        while (length < idField && text[length] != '\0') ++length;
        if (length == idField) return LutParse::Corrupt;   // no terminator in the field
        RecordIdEntry e;
        e.entryId.assign(text, length);
        const uint8_t* n = p + idField;
        e.id = get32(n);
        e.child = get32(n + 4);
        e.month = get32(n + 8);
        e.day = get32(n + 12);
        e.year = get32(n + 16);
        // IDs must be at least 1 and unique, because lookups by ID return only one entry.
        if (e.id < 1 || !ids.insert(e.id).second) return LutParse::Corrupt;
        if (e.id > highest) highest = e.id;
        entries.push_back(std::move(e));
    }
    // A next ID at or below an ID in use would hand that ID out twice.
    if (nextId < 1 || nextId <= highest) return LutParse::Corrupt;
    return LutParse::Ok;
}

// Always writes version 2, whatever version was read. Each entry ID is cut to kMaxEntryIdLength
// bytes and placed in a zero-filled 256-byte field.
std::vector<uint8_t> serializeRecordIdTable(const RecordIdTable& table) {
    std::vector<uint8_t> out;
    out.reserve(kLutHeaderSize + table.entries().size() * kLutEntrySizeV2);
    put32(out, 2);
    put32(out, int32_t(table.entries().size()));
    put32(out, table.nextId());
    for (const auto& e : table.entries()) {
        size_t at = out.size();
        out.resize(at + 256, 0);
        std::memcpy(&out[at], e.entryId.data(), std::min(e.entryId.size(), kMaxEntryIdLength));
        put32(out, e.id);
        put32(out, e.child);
        put32(out, e.month);
        put32(out, e.day);
        put32(out, e.year);
    }
    return out;
}

// Unloads first. A missing file gives Created, and a read or parse failure gives Reset; both then
// start an empty table and write it to disk. Only an allocation failure or a failed write returns
// Failed.
LutLoad loadRecordIdTable(const std::string& path, const std::string& lastOutPath,
                          RecordIdTable& table) {
    FileSystem& fs = *env().fs;
    table.unload();
    std::vector<uint8_t> bytes;
    FileSystem::ReadResult read = fs.readAll(path, bytes);
    LutLoad outcome = LutLoad::Loaded;
    if (read == FileSystem::ReadResult::NotFound) {
        outcome = LutLoad::Created;
    } else {
        std::vector<RecordIdEntry> entries;
        int32_t nextId = 1, version = 0;
        LutParse parsed = LutParse::BadHeader;
        try {
            // A read result other than Ok or NotFound leaves parsed at BadHeader, so it is
            // reported as an unreadable header.
            if (read == FileSystem::ReadResult::Ok)
                parsed = parseRecordIdTable(bytes.data(), bytes.size(), entries, nextId, version);
        } catch (const std::bad_alloc&) {
            showMessage(format(version == 1 ? "1A Failed to allocate %d memory for: '%s'"
                                            : "Failed to allocate %d memory for: '%s'",
                               path, (long long)bytes.size()));
            showMessage("read_eidlut_file failed");
            showMessage("load_eid failed");
            return LutLoad::Failed;
        }
        switch (parsed) {
        case LutParse::Ok:
            table.assign(std::move(entries), nextId);
            return LutLoad::Loaded;
        case LutParse::BadHeader:
            showMessage(format("Failed to read header from: '%s'", path));
            break;
        case LutParse::BadVersion:
            showMessage(format("Unsupported version for file '%s': %d", path, (long long)version));
            break;
        case LutParse::ShortEntries:
            showMessage(format("Failed to read aliases from: '%s'", path));
            break;
        case LutParse::Corrupt:
            showMessage(format("Corrupt index file: '%s'", path));
            break;
        }
        outcome = LutLoad::Reset;
    }
    // A new table: the pairing of the last sync is gone, so the next sync must
    // be a slow one.
    fs.remove(lastOutPath);
    table.startEmpty();
    std::vector<uint8_t> image = serializeRecordIdTable(table);
    // If the empty table cannot be written, it is unloaded so that later calls see no table rather
    // than one that is not on disk.
    if (!fs.writeAtomic(path, image.data(), image.size())) {
        showMessage("create_eidlut_file failed");
        table.unload();
        return LutLoad::Failed;
    }
    return outcome;
}

// Returns false without writing when nothing is loaded. Otherwise it writes the image atomically
// and unloads the table even when the write fails.
bool saveRecordIdTable(const std::string& path, RecordIdTable& table) {
    if (!table.isLoaded()) return false;
    std::vector<uint8_t> image = serializeRecordIdTable(table);
    bool openFailed = false;
    bool ok = env().fs->writeAtomic(path, image.data(), image.size(), &openFailed);
    if (!ok) {
        showMessage(openFailed ? format("Failed to open file for writing: '%s'", path)
                               : std::string("Date write to lut failed"));
        showMessage("write_eidlut_file failed");
    }
    table.unload();
    return ok;
}

}  // namespace tavrin
