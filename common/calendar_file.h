// The calendar file: a 16-byte header (signature "ba", version, encryption
// block) followed by the body: counts, categories, event records, then each
// event's comment and deleted occurrences. Versions 1..8 are read and
// converted; only version 9 is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "event_table.h"

namespace tavrin {

constexpr int32_t kCalendarVersion = 9;
constexpr size_t kHeaderSize = 16;

// Encryption of the body behind the plain header. The calendar code only
// hands bytes over; the password store installs the implementation.
class BodyCipher {
public:
    enum class Result { Ok, WrongPasswordOrDamaged, Failed };
    virtual ~BodyCipher() = default;
    virtual Result decrypt(const uint8_t* data, size_t size, const std::string& password,
                           std::vector<uint8_t>& plain) = 0;
    virtual bool encrypt(const std::vector<uint8_t>& plain, const std::string& password,
                         std::vector<uint8_t>& out) = 0;
};
void setBodyCipher(BodyCipher* cipher);
BodyCipher* bodyCipher();

// Replaces the table with the file's content. restoreMode (a backup being
// tried out): no file is ever created or overwritten and failures only report.
// On failure the table is as it was before the call.
struct CalendarLoadReport {
    int32_t version = 0;        // the version the file had
    bool idsRepaired = false;   // two events shared a unique ID: all were renumbered
};
bool loadCalendar(EventTable& table, const std::string& path, bool restoreMode,
                  CalendarLoadReport* report = nullptr);

// Writes the whole table to path as version 9. The previous file stays intact
// until the new one is completely written.
bool saveCalendar(const EventTable& table, const std::string& path);

// A new, empty calendar with the built-in holidays and default categories.
void newCalendar(EventTable& table);

// The plain body bytes of a table (what follows the 16-byte header).
std::vector<uint8_t> serializeBody(const EventTable& table);
// The whole version-9 file image of a table (header and plain body).
std::vector<uint8_t> serializeCalendar(const EventTable& table);

// Reads a plain version-9 (or 8) body into table. False when the bytes are
// short, inconsistent or claim more than they hold; table is then unchanged.
bool parseBody(const uint8_t* data, size_t size, EventTable& table);

}  // namespace tavrin
