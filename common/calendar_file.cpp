#include "calendar_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "env.h"
#include "holidays.h"
#include "occurrence.h"

namespace tavrin {

namespace {

BodyCipher* g_cipher = nullptr;

constexpr size_t kCategoryBlock = 20;   // category count + 16 reserved bytes

// Bounds-checked little-endian reader over a byte image or over a file read
// in pieces (so a large calendar is never held in memory twice). Every length
// is checked against what is left before anything is allocated.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    // Reads the file from its start; a file too large to address is unreadable.
    explicit Reader(FileReader& file) : file_(&file) {
        if (file.size() > uint64_t(kMaxFileBytes)) failed_ = true;
        else left_ = size_t(file.size());
    }
    // Bytes still to come (by the size the file had when opened).
    size_t remaining() const { return failed_ ? 0 : size_t(end_ - p_) + left_; }
    bool failed() const { return failed_; }
    bool bytes(void* dst, size_t n) {
        if (n > remaining()) return false;
        uint8_t* out = static_cast<uint8_t*>(dst);
        while (n > 0) {
            if (p_ == end_ && !refill(0)) return false;
            size_t k = std::min(n, size_t(end_ - p_));
            std::memcpy(out, p_, k);
            p_ += k;
            out += k;
            n -= k;
        }
        return true;
    }
    bool i32(int32_t& v) {
        uint8_t b[4];
        if (!bytes(b, 4)) return false;
        v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                    uint32_t(b[3]) << 24);
        return true;
    }
    // The next n bytes in one piece (n at most a record); null when short.
    const uint8_t* take(size_t n) {
        if (n > remaining()) return nullptr;
        if (size_t(end_ - p_) < n && !refill(n)) return nullptr;
        const uint8_t* at = p_;
        p_ += n;
        return at;
    }
    // True when count records of the given size can still be in the data.
    bool fits(int32_t count, size_t size) const {
        return count >= 0 && size_t(count) <= remaining() / size;
    }
private:
    static constexpr size_t kChunk = 256 * 1024;
    static constexpr size_t kMaxFileBytes = 0x7FFFFFFF;

    // Brings more of the file into the buffer, keeping the unread bytes in
    // front, until at least `need` bytes (at least one) are there.
    bool refill(size_t need) {
        if (!file_ || need > kChunk) return false;
        size_t kept = size_t(end_ - p_);
        if (buffer_.empty()) buffer_.resize(kChunk);
        if (kept) std::memmove(buffer_.data(), p_, kept);
        size_t have = kept;
        if (need == 0) need = 1;
        while (have < need) {
            size_t want = std::min(buffer_.size() - have, left_);
            size_t got = 0;
            if (want == 0 || !file_->read(buffer_.data() + have, want, got) || got == 0) {
                failed_ = true;   // a read error, or the file shrank meanwhile
                return false;
            }
            have += got;
            left_ -= got;
        }
        p_ = buffer_.data();
        end_ = p_ + have;
        return true;
    }

    const uint8_t* p_ = nullptr;
    const uint8_t* end_ = nullptr;
    FileReader* file_ = nullptr;
    size_t left_ = 0;        // bytes of the file not yet in the buffer
    bool failed_ = false;
    std::vector<uint8_t> buffer_;
};

void putI32(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = uint32_t(v);
    uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    out.insert(out.end(), b, b + 4);
}

void putBytes(std::vector<uint8_t>& out, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

std::string formatted(const char* pattern, const std::string& arg) {
    std::vector<char> buffer(std::strlen(pattern) + arg.size() + 1);
    std::snprintf(buffer.data(), buffer.size(), pattern, arg.c_str());
    return buffer.data();
}

// ---- Old record layouts ---------------------------------------------------

// Copies n int32 fields starting at the old record's offset to the current
// record starting at field `to`.
void copyInts(Event& e, int32_t* to, const uint8_t* rec, size_t from, size_t n) {
    (void)e;
    std::memcpy(to, rec + from, n * 4);
}

void copyText(char* to, size_t toSize, const uint8_t* rec, size_t from, size_t n) {
    std::memset(to, 0, toSize);
    std::memcpy(to, rec + from, n < toSize - 1 ? n : toSize - 1);
}

// Versions 1 to 3: the record carries its own 130-byte comment.
struct OldRecordLayout {
    size_t size;
    // Offsets in the old record; 0 where the version lacks the group.
    size_t typeGroup;        // type, holidayRule, frequency (V1, V2: 3 ints) or 19 ints (V3)
    size_t typeGroupCount;
    size_t endGroup;         // from endMonth on
    size_t endGroupCount;    // V1: endMonth..ackYear (6 ints) then ackPinned, shown, email (4)
    size_t emailTo, emailIncludeEnabled, emailIncludeFile, emailAttachEnabled, emailAttachFile;
    size_t tenInts, alarmSoundFile;
    size_t taskEnabled, taskProgram;   // 0 = none
};

constexpr OldRecordLayout kV1{1152, 192, 3, 204, 0, 244, 324, 328, 588, 592, 852, 892, 0, 0};
constexpr OldRecordLayout kV2{1172, 192, 3, 204, 15, 264, 344, 348, 608, 612, 872, 912, 0, 0};
constexpr OldRecordLayout kV3{1500, 192, 19, 268, 15, 328, 408, 412, 672, 676, 936, 976, 1236, 1240};

// A built-in Holiday takes the yearly fields of its rule; a Holiday the user
// entered (no rule, code -1) keeps the date derived from its own start date.
void fillDerivedRecurrence(Event& e) {
    fillRecurrenceFromDate(e, e.day >= 0 ? e.day / 7 : 0);
    if (e.type == Holiday && e.holidayRule >= 0 && e.holidayRule < kHolidayCount)
        applyHolidayRule(e.holidayRule, e);
}

StoredEvent convertOldRecord(const uint8_t* rec, int32_t version) {
    const OldRecordLayout& L = version == 1 ? kV1 : version == 2 ? kV2 : kV3;
    StoredEvent s;
    Event& e = s.ev;
    std::memset(&e, 0, sizeof e);
    copyInts(e, &e.month, rec, 0, 3);
    copyText(e.name, sizeof e.name, rec, 12, 50);
    s.comment = fieldText(reinterpret_cast<const char*>(rec + 62), 130);
    copyInts(e, &e.type, rec, L.typeGroup, L.typeGroupCount);
    if (version == 1) {
        copyInts(e, &e.endMonth, rec, 204, 6);         // end date, acknowledged-through date
        copyInts(e, &e.ackPinned, rec, 228, 4);        // ackPinned, shown, emailEnabled, emailDaysPrior
        DateTime now = localNow();
        e.ackStampMonth = now.date.month;
        e.ackStampDay = now.date.day;
        e.ackStampYear = now.date.year;
        e.ackStampHour = now.hour;
        e.ackStampMinute = now.minute;
    } else {
        copyInts(e, &e.endMonth, rec, L.endGroup, L.endGroupCount);
    }
    copyText(e.emailTo, sizeof e.emailTo, rec, L.emailTo, 80);
    copyInts(e, &e.emailIncludeEnabled, rec, L.emailIncludeEnabled, 1);
    copyText(e.emailIncludeFile, sizeof e.emailIncludeFile, rec, L.emailIncludeFile, 260);
    copyInts(e, &e.emailAttachEnabled, rec, L.emailAttachEnabled, 1);
    copyText(e.emailAttachFile, sizeof e.emailAttachFile, rec, L.emailAttachFile, 260);
    copyInts(e, &e.emailPrompt, rec, L.tenInts, 10);
    copyText(e.alarmSoundFile, sizeof e.alarmSoundFile, rec, L.alarmSoundFile, 260);
    if (L.taskEnabled) {
        copyInts(e, &e.taskEnabled, rec, L.taskEnabled, 1);
        copyText(e.taskProgram, sizeof e.taskProgram, rec, L.taskProgram, 260);
    }

    e.yearlyInterval = 1;
    e.handheldSyncFlags = 1;
    e.outlookSyncFlags = 1;
    e.outlookReminderAdvance = 5;
    if (version <= 2) fillDerivedRecurrence(e);
    if (e.type == Birthday || e.type == Anniversary) {
        e.frequency = Yearly;
        e.yearlyByPosition = 0;
        e.yearlyMonth = e.month;
        e.yearlyDate = e.day;
        e.yearlyInterval = 1;
    } else if (e.type == Holiday) {
        e.frequency = Yearly;
        e.yearlyInterval = 1;
    }
    s.syncCounts();
    return s;
}

size_t recordSizeOf(int32_t version) {
    switch (version) {
    case 1: return kV1.size;
    case 2: return kV2.size;
    case 3: return kV3.size;
    case 4: return 1644;
    case 5: return 1664;
    case 6: return 1764;
    case 7: return 2020;
    default: return sizeof(Event);
    }
}

// Reads the part of a file after the 8-byte signature and version (for
// version 9: after the 16-byte header, the plain body) into t.
bool readContent(Reader& r, int32_t version, EventTable& t) {
    int32_t eventCount = 0;
    if (!r.i32(eventCount)) return false;
    if (version >= 6 && !r.i32(t.lastUniqueId)) return false;
    if (version >= 7) {
        int32_t categoryCount = 0;
        if (!r.i32(categoryCount) || !r.bytes(t.categoryReserved, 16)) return false;
        if (!r.fits(categoryCount, sizeof(Category))) return false;
        t.categories.resize(size_t(categoryCount));
        for (Category& c : t.categories) {
            if (!r.bytes(&c, sizeof c)) return false;
            c.name[sizeof c.name - 1] = 0;
            c.textColor[sizeof c.textColor - 1] = 0;
            c.backgroundColor[sizeof c.backgroundColor - 1] = 0;
        }
    }
    const size_t recordSize = recordSizeOf(version);
    if (!r.fits(eventCount, recordSize)) return false;
    t.events.reserve(size_t(eventCount));
    for (int32_t i = 0; i < eventCount; ++i) {
        const uint8_t* rec = r.take(recordSize);
        if (!rec) return false;
        if (version <= 3) {
            t.events.push_back(convertOldRecord(rec, version));
        } else if (recordSize == sizeof(Event)) {
            t.events.emplace_back(rec);   // the current record: one copy, no clearing first
        } else {
            t.events.emplace_back();   // zeroed: the fields the version lacks stay 0
            std::memcpy(&t.events.back().ev, rec, recordSize);
        }
    }
    if (version <= 3) return true;
    // Comments and deleted occurrences follow the records in table order.
    for (StoredEvent& s : t.events) {
        Event& e = s.ev;
        if (e.commentLength < 1 || size_t(e.commentLength) > r.remaining()) return false;
        // The last stored byte is the terminator, whatever it held.
        s.comment.resize(size_t(e.commentLength) - 1);
        if (!s.comment.empty() && !r.bytes(&s.comment[0], s.comment.size())) return false;
        uint8_t terminator;
        if (!r.bytes(&terminator, 1)) return false;
        if (!r.fits(e.exceptionCount, sizeof(ExceptionDate))) return false;
        s.exceptions.resize(size_t(e.exceptionCount));
        if (!s.exceptions.empty() &&
            !r.bytes(s.exceptions.data(), s.exceptions.size() * sizeof(ExceptionDate)))
            return false;
        e.name[sizeof e.name - 1] = 0;
    }
    return true;
}

// Finds the first pair (in index order) of events sharing a unique ID. The
// usual answer (none) comes from one sorted copy of the IDs, without a table
// node per event.
bool findDuplicateIds(const EventTable& t, int32_t& first, int32_t& second) {
    std::vector<int32_t> ids;
    ids.reserve(t.events.size());
    for (const StoredEvent& s : t.events) ids.push_back(s.ev.uniqueId);
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) == ids.end()) return false;
    auto shared = [&ids](int32_t id) {
        auto range = std::equal_range(ids.begin(), ids.end(), id);
        return range.second - range.first > 1;
    };
    for (int32_t i = 0; i < t.count(); ++i) {
        int32_t id = t.events[size_t(i)].ev.uniqueId;
        if (!shared(id)) continue;
        for (int32_t j = i + 1; j < t.count(); ++j)
            if (t.events[size_t(j)].ev.uniqueId == id) {
                first = i;
                second = j;
                return true;
            }
    }
    return false;
}

// In restore mode (a backup being tried out) the repair stays in memory: the
// caller saves and discards the Google identities only once the user keeps it.
bool repairDuplicateIds(EventTable& t, const std::string& path, bool restoreMode) {
    int32_t a = 0, b = 0;
    if (!findDuplicateIds(t, a, b)) return false;
    std::string nameA = fieldText(t.events[size_t(a)].ev.name);
    std::string nameB = fieldText(t.events[size_t(b)].ev.name);
    std::vector<char> text(nameA.size() + nameB.size() + 200);
    std::snprintf(text.data(), text.size(),
                  "ERROR MA: 2 events with the same unique ID! 1) %s; 2) %s\n\n"
                  "Please notify Dorvex Software and let us know what you were doing.",
                  nameA.c_str(), nameB.c_str());
    showMessage(text.data(), PromptButtons::Ok, PromptIcon::Warning);
    if (!restoreMode && env().discardGoogleIdentities) env().discardGoogleIdentities();
    resetUniqueIds(t);
    sortEventTable(t);
    if (!restoreMode) saveCalendar(t, path);
    showMessage("Unique IDs have been reset.");
    return true;
}

bool busyRefusal(bool forLoad) {
    const BusyState& busy = env().busy;
    if (busy.outlookSync) {
        showMessage("Action not allowed while a Sync is in progress.");
        return true;
    }
    if (!forLoad) return false;
    if (busy.subscriptionDownload) {
        showMessage("Action not allowed while a calendar subscription download is in progress");
        return true;
    }
    if (busy.googleSync) {
        showMessage("Sync with Google in progress.  Operation not allowed.");
        return true;
    }
    return false;
}

std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Failed: the user cancelled, or (restore mode) the file could not be read.
// Undecryptable: an encrypted file whose decryption failed for a reason other
// than a wrong password or damage (no memory, the crypto library, no cipher in
// this build); the file itself may be intact, so it is never replaced.
enum class Outcome { Loaded, Corrupt, Missing, Unknown, Failed, Undecryptable };

// Steps 3..7 of a load: reads and converts the file into t.
Outcome readCalendarFile(const std::string& path, bool restoreMode, EventTable& t,
                         int32_t& version) {
    FileSystem& fs = *env().fs;
    FileSystem::ReadResult rr;
    std::unique_ptr<FileReader> file = fs.openForReading(path, rr);
    if (!file) {
        if (restoreMode) return Outcome::Failed;
        fs.copyFile(path, path + "_new", false);
        if (env().migrateOldData && env().migrateOldData(path)) file = fs.openForReading(path, rr);
        if (!file) {
            // A file that is there but cannot be read is never replaced
            // without the user's Yes: it goes through the corruption question.
            return fs.exists(path) ? Outcome::Corrupt : Outcome::Missing;
        }
    }
    Reader r(*file);
    uint8_t signature[2];
    if (!r.bytes(signature, 2) || signature[0] != 'b' || signature[1] != 'a') return Outcome::Corrupt;
    if (!r.bytes(t.header.reserved, 2) || !r.i32(version)) return Outcome::Corrupt;

    if (version == 9) {
        int32_t encrypted = 0, unused = 0;
        if (!r.i32(encrypted) || !r.i32(unused)) return Outcome::Corrupt;
        t.header.encrypted = encrypted != 0 ? 1 : 0;
        if (!encrypted) return readContent(r, version, t) ? Outcome::Loaded : Outcome::Corrupt;
        BodyCipher* cipher = g_cipher;
        if (!cipher) return Outcome::Undecryptable;
        std::vector<uint8_t> sealed(r.remaining());
        if (!r.bytes(sealed.data(), sealed.size())) return Outcome::Corrupt;
        const uint8_t* body = sealed.data();
        const size_t bodySize = sealed.size();
        for (bool retry = false;; retry = true) {
            std::string password;
            if (!env().prompt->askPassword(fileNameOf(path), retry, password)) {
                secureWipe(&password[0], password.size());
                return Outcome::Failed;
            }
            std::vector<uint8_t> plain;
            BodyCipher::Result result = cipher->decrypt(body, bodySize, password, plain);
            if (result == BodyCipher::Result::WrongPasswordOrDamaged) {
                secureWipe(&password[0], password.size());
                continue;
            }
            if (result != BodyCipher::Result::Ok) {
                secureWipe(&password[0], password.size());
                return Outcome::Undecryptable;
            }
            t.password.assign(password);
            secureWipe(&password[0], password.size());
            Reader plainReader(plain.data(), plain.size());
            bool ok = readContent(plainReader, version, t);
            if (!plain.empty()) secureWipe(plain.data(), plain.size());
            return ok ? Outcome::Loaded : Outcome::Corrupt;
        }
    }
    if (version < 1 || version > 9) return Outcome::Unknown;

    if (version <= 7 && !restoreMode) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".backup%d", version);
        fs.copyFile(path, path + suffix, true);
    }
    t.header.encrypted = 0;
    t.password.clear();
    return readContent(r, version, t) ? Outcome::Loaded : Outcome::Corrupt;
}

}  // namespace

void setBodyCipher(BodyCipher* cipher) { g_cipher = cipher; }
BodyCipher* bodyCipher() { return g_cipher; }

void newCalendar(EventTable& table) {
    table.clear();
    table.header.reserved[0] = table.header.reserved[1] = 0;
    table.header.version = kCalendarVersion;
    table.header.encrypted = 0;
    addBuiltInHolidays(table, false);
    defaultCategories(table);
    sortEventTable(table);
}

bool loadCalendar(EventTable& table, const std::string& path, bool restoreMode,
                  CalendarLoadReport* report) {
    if (busyRefusal(true)) return false;
    EventTable loaded;
    int32_t version = 0;
    Outcome outcome;
    try {
        outcome = readCalendarFile(path, restoreMode, loaded, version);
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.");
        outcome = Outcome::Corrupt;
    }

    if (outcome == Outcome::Loaded) {
        if (version <= 5) {
            defaultCategories(loaded);
            resetUniqueIds(loaded);
            stampAll(loaded);
            sortEventTable(loaded);
        } else if (version == 6) {
            defaultCategories(loaded);
        }
        loaded.header.version = kCalendarVersion;
        loaded.selected = -1;
        table = std::move(loaded);
        if (!restoreMode && env().calendarWritten) env().calendarWritten(true);
        bool repaired = repairDuplicateIds(table, path, restoreMode);
        if (report) {
            report->version = version;
            report->idsRepaired = repaired;
        }
        if (version == 6 || version == 7) stampAll(table);
        if (version != kCalendarVersion && !restoreMode) saveCalendar(table, path);
        return true;
    }

    // Failure: the table keeps what it held before the call.
    if (outcome == Outcome::Undecryptable) {
        showMessage(formatted("The encrypted data file could not be decrypted:\n\n%s\n\n"
                              "The file has not been changed.",
                              path),
                    PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    if (outcome == Outcome::Failed || (restoreMode && outcome != Outcome::Unknown)) return false;
    if (outcome == Outcome::Unknown) {
        if (restoreMode) {
            showMessage("Data file has an unknown version number, created with a later version of "
                        "Tavrin");
            return false;
        }
        if (showMessage("Data file has an unknown version number, created with a later version "
                        "of Tavrin.  Would you like to overwrite the data file with a new data "
                        "file?",
                        PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
            return false;
    } else if (outcome == Outcome::Corrupt) {
        if (showMessage("Existing data file corrupt.  Would you like to overwrite it with a new "
                        "data file?",
                        PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
            return false;
    }
    EventTable fresh;
    newCalendar(fresh);
    table = std::move(fresh);
    saveCalendar(table, path);
    return true;
}

namespace {

size_t bodySize(const EventTable& t) {
    size_t size = 28 + t.categories.size() * sizeof(Category) + t.events.size() * sizeof(Event);
    for (const StoredEvent& s : t.events)
        size += s.comment.size() + 1 + s.exceptions.size() * sizeof(ExceptionDate);
    return size;
}

void appendBody(std::vector<uint8_t>& out, const EventTable& t) {
    putI32(out, t.count());
    putI32(out, t.lastUniqueId);
    putI32(out, int32_t(t.categories.size()));
    putBytes(out, t.categoryReserved, 16);
    for (const Category& c : t.categories) putBytes(out, &c, sizeof c);
    for (const StoredEvent& s : t.events) {
        Event e = s.ev;
        e.commentLength = int32_t(s.comment.size() + 1);
        e.exceptionCount = int32_t(s.exceptions.size());
        putBytes(out, &e, sizeof e);
    }
    for (const StoredEvent& s : t.events) {
        putBytes(out, s.comment.data(), s.comment.size());
        out.push_back(0);
        if (!s.exceptions.empty())
            putBytes(out, s.exceptions.data(), s.exceptions.size() * sizeof(ExceptionDate));
    }
}

void putHeader(std::vector<uint8_t>& out, const EventTable& t) {
    out.push_back('b');
    out.push_back('a');
    out.push_back(t.header.reserved[0]);
    out.push_back(t.header.reserved[1]);
    putI32(out, kCalendarVersion);
    putI32(out, t.header.encrypted ? 1 : 0);
    putI32(out, 0);
}
}  // namespace

std::vector<uint8_t> serializeBody(const EventTable& t) {
    std::vector<uint8_t> out;
    out.reserve(bodySize(t));
    appendBody(out, t);
    return out;
}

std::vector<uint8_t> serializeCalendar(const EventTable& t) {
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + bodySize(t));
    putHeader(out, t);
    appendBody(out, t);
    return out;
}

bool parseBody(const uint8_t* data, size_t size, EventTable& table) {
    EventTable t;
    Reader r(data, size);
    try {
        if (!readContent(r, kCalendarVersion, t)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    t.header = table.header;
    t.password = table.password;
    table = std::move(t);
    return true;
}

bool saveCalendar(const EventTable& t, const std::string& path) {
    if (busyRefusal(false)) return false;
    FileSystem& fs = *env().fs;
    if (fs.isReadOnly(path)) {
        showMessage(formatted("Could not open data file %s for writing.", path), PromptButtons::Ok,
                    PromptIcon::Warning);
        showMessage("File is marked with the Read-Only attribute.", PromptButtons::Ok,
                    PromptIcon::Warning);
        return false;
    }
    bool written = false, openFailed = false;
    try {
        std::vector<uint8_t> image;
        if (!t.header.encrypted) {
            image = serializeCalendar(t);
            written = fs.writeAtomic(path, image.data(), image.size(), &openFailed);
        } else if (t.password.size() >= 8 && g_cipher) {
            std::vector<uint8_t> plain = serializeBody(t);
            std::vector<uint8_t> sealed;
            bool ok = g_cipher->encrypt(plain, t.password.text(), sealed);
            if (!plain.empty()) secureWipe(plain.data(), plain.size());
            if (ok) {
                putHeader(image, t);
                image.insert(image.end(), sealed.begin(), sealed.end());
                written = fs.writeAtomic(path, image.data(), image.size(), &openFailed);
            }
        }
    } catch (const std::bad_alloc&) {
        written = false;
    }
    if (!written) {
        if (openFailed)
            showMessage(formatted("Could not open data file %s for writing.", path),
                        PromptButtons::Ok, PromptIcon::Warning);
        else
            showMessage("Could not write to data file.", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    if (env().calendarWritten) env().calendarWritten(false);
    return true;
}

}  // namespace tavrin
