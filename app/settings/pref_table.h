// The one table of every preference key: section, key, kind, size, default,
// and where its value lives in AppSettings. Loading, saving, the copy between
// registry and INI file and the tests all walk it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app_settings.h"

namespace tavrin {

enum class PrefKind {
    Int,             // decimal text
    Text,            // text of at most size - 1 characters
    Font,            // 60-byte font block
    IntBlock,        // block of size / 4 little-endian int32 (alarmlist/colmord)
    LegacyFontText,  // "%d,%d,%d,%s": height, weight, italic, face (old font keys)
    Subscriptions,   // subscriptions/v1Data: nCount records
};

enum PrefFlag : uint32_t {
    kPrefCurrent = 1,     // the default is the value already in AppSettings
    kPrefLegacy = 2,      // read into the field of the key that replaced it; never written
    kPrefDirect = 4,      // lives only in the store: read and written by its user when needed
    kPrefSecret = 8,      // stored protected (hex of the protected block)
    kPrefWriteOnly = 16,  // never read; written with the table's default
    kPrefWriteConst = 32, // read as usual; written as the entry's written constant
};

// Defaults that come from the machine rather than the table.
enum class PrefDefaultFrom {
    Table, SysButtonFace, SysWindowText, SysWindow, WavFolder, IncludeFolder, DocumentsFolder
};

struct PrefEntry {
    const char* section;
    const char* key;        // "%d" in it = the index, from first to first + count - 1
    int first;
    int count;
    PrefKind kind;
    uint32_t flags;
    int32_t defInt;         // integer default
    const int32_t* defInts; // per-index integer defaults, when they differ
    const char* defText;
    size_t size;            // text buffer size (terminator included) or block size
    PrefDefaultFrom from;
    int32_t* (*intRef)(AppSettings&, int i);
    std::string* (*textRef)(AppSettings&, int i);
    uint8_t* (*blockRef)(AppSettings&, int i);
    int32_t writtenInt = 0; // kPrefWriteConst: the value every save writes
};

// One concrete key: a table row and the index within it.
struct PrefKey {
    const PrefEntry* entry;
    int index;              // 0-based within the row
    std::string name;       // the key name with the index filled in

    const char* section() const { return entry->section; }
    PrefKind kind() const { return entry->kind; }
    bool has(uint32_t flag) const { return (entry->flags & flag) != 0; }
    int32_t tableInt() const { return entry->defInts ? entry->defInts[index] : entry->defInt; }
    int32_t* intField(AppSettings& s) const { return entry->intRef ? entry->intRef(s, index) : nullptr; }
    std::string* textField(AppSettings& s) const { return entry->textRef ? entry->textRef(s, index) : nullptr; }
    uint8_t* blockField(AppSettings& s) const { return entry->blockRef ? entry->blockRef(s, index) : nullptr; }
    // Whether the key is stored as a binary block.
    bool binary() const {
        return entry->kind == PrefKind::Font || entry->kind == PrefKind::IntBlock ||
               entry->kind == PrefKind::Subscriptions;
    }
};

const std::vector<PrefEntry>& prefTable();
// Every key of the table, in load order.
const std::vector<PrefKey>& prefKeys();
// The key of (section, key) without regard to case, or null.
const PrefKey* findPrefKey(const std::string& section, const std::string& key);
// The sections that belong to the application (every section of the table;
// the add-in's "outlook" section is not one of them).
const std::vector<std::string>& applicationSections();
bool isApplicationSection(const std::string& section);

// Longest stored text of a protected secret (hex of the protected block).
constexpr size_t kSecretStoredMax = 8192;

}  // namespace tavrin
