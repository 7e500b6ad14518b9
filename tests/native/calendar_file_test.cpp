/*
 * Tests loading and saving a calendar data file through loadCalendar, saveCalendar and
 * serializeCalendar, with the prompts, file system, clock and body cipher supplied by the test
 * environment. Helper functions build byte images of older file versions by hand, so conversion is
 * checked against bytes the code under test did not write. Most tests load a damaged, old,
 * encrypted or busy case into a table that already holds the two sample events. They then check
 * what was asked, whether that table changed and whether the file on disk stayed byte-for-byte the
 * same. Scripted prompt answers are queued in t.prompt before each load.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "common/calendar_file.h"
#include "common/holidays.h"
#include "common/occurrence.h"
#include "support/test_env.h"

using namespace tavrin;

namespace {

// Exact prompt text shown for a damaged file; the tests check for it and answer it with a queued
// Yes or No.
const char* kCorrupt =
    "Existing data file corrupt.  Would you like to overwrite it with a new data file?";

// Appends v as four little-endian bytes whatever the host order; for example 9 becomes 09 00 00
// 00.
void put32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// Overwrites n bytes in place; rec must already be at least offset + n long, since memcpy does not
// grow the vector.
void putAt(std::vector<uint8_t>& rec, size_t offset, const void* data, size_t n) {
    std::memcpy(rec.data() + offset, data, n);
}

// Unlike put32, copies the int's four bytes in memory order, to patch a field inside an existing
// image.
void put32At(std::vector<uint8_t>& rec, size_t offset, int32_t v) { putAt(rec, offset, &v, 4); }

// Eight-byte prefix shared by every version: the two magic bytes, two zero bytes, then the version
// number at offset 4.
std::vector<uint8_t> header(int32_t version) {
    std::vector<uint8_t> out{'b', 'a', 0, 0};
    put32(out, version);
    return out;
}

// Builds one dated event with the given name and comment; syncCounts is called last so the event's
// stored counts match the comment just set.
StoredEvent sample(const char* name, int month, int day, int year, const char* comment) {
    StoredEvent s;
    newEvent(s, month, day, year, -1);
    setField(s.ev.name, name);
    s.comment = comment;
    s.syncCounts();
    return s;
}

// A version 1..3 record of an event: the old layouts carry the comment inside.
std::vector<uint8_t> oldRecord(const Event& e, const std::string& comment, int version) {
    // These sizes equal sizes[1..3] in oldFile, so records line up when several are concatenated.
    size_t size = version == 1 ? 1152 : version == 2 ? 1172 : 1500;
    // Zero-filled, so a comment shorter than 129 bytes ends in a zero and unwritten fields read as
    // zero.
    std::vector<uint8_t> rec(size, 0);
    // Copies 12 bytes starting at e.month, so it takes month and whatever fields follow it in
    // Event's memory layout; the later runs work the same way.
    putAt(rec, 0, &e.month, 12);
    putAt(rec, 12, e.name, 49);
    // A comment longer than 129 bytes is cut to 129 and loses its terminator.
    putAt(rec, 62, comment.data(), std::min<size_t>(comment.size(), 129));
    size_t ten, sound, email;
    if (version == 1) {
        putAt(rec, 192, &e.type, 12);
        putAt(rec, 204, &e.endMonth, 24);
        putAt(rec, 228, &e.ackPinned, 16);
        // Version 2 moves these three blocks 20 bytes later (244 to 264), and version 3 moves them
        // a further 64 (264 to 328).
        email = 244; ten = 852; sound = 892;
    } else if (version == 2) {
        putAt(rec, 192, &e.type, 12);
        putAt(rec, 204, &e.endMonth, 60);
        email = 264; ten = 872; sound = 912;
    } else {
        putAt(rec, 192, &e.type, 76);
        putAt(rec, 268, &e.endMonth, 60);
        email = 328; ten = 936; sound = 976;
        // Only version 3 carries the task fields, which is why versions 1 and 2 load with an empty
        // task program.
        putAt(rec, 1236, &e.taskEnabled, 4);
        putAt(rec, 1240, e.taskProgram, 260);
    }
    // The email block is laid out identically in every old version, relative to its start offset.
    putAt(rec, email, e.emailTo, 80);
    putAt(rec, email + 80, &e.emailIncludeEnabled, 4);
    putAt(rec, email + 84, e.emailIncludeFile, 260);
    putAt(rec, email + 344, &e.emailAttachEnabled, 4);
    putAt(rec, email + 348, e.emailAttachFile, 260);
    putAt(rec, ten, &e.emailPrompt, 40);
    putAt(rec, sound, e.alarmSoundFile, 260);
    return rec;
}

// A whole file of the given version holding the events (categories: 7 and 8 only).
std::vector<uint8_t> oldFile(int version, const std::vector<StoredEvent>& events,
                             int32_t lastUniqueId, const std::vector<Category>& categories) {
    // Laid out in the order the version needs: header, event count, then from version 6 the last
    // unique ID, and from version 7 the categories.
    std::vector<uint8_t> out = header(version);
    put32(out, int32_t(events.size()));
    if (version >= 6) put32(out, lastUniqueId);
    if (version >= 7) {
        put32(out, int32_t(categories.size()));
        // Sixteen zero bytes follow the category count before the raw Category structs.
        out.insert(out.end(), 16, 0);
        for (const Category& c : categories) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&c);
            out.insert(out.end(), p, p + sizeof c);
        }
    }
    // Record size per version, indexed by version number; entry 0 is never read, and version 9 has
    // no entry because this builder is only used for versions 1 to 8.
    static const size_t sizes[] = {0, 1152, 1172, 1500, 1644, 1664, 1764, 2020, 2044};
    for (const StoredEvent& s : events) {
        if (version <= 3) {
            std::vector<uint8_t> rec = oldRecord(s.ev, s.comment, version);
            out.insert(out.end(), rec.begin(), rec.end());
        } else {
            // From version 4 a record is the first sizes[version] bytes of the in-memory Event,
            // copied raw.
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&s.ev);
            out.insert(out.end(), p, p + sizes[version]);
        }
    }
    // From version 4 comments and deleted occurrences follow all the records, in event order: each
    // comment with its zero terminator, then 12 bytes per exception. This section carries no
    // lengths of its own, so a reader must take them from each record.
    if (version >= 4) {
        for (const StoredEvent& s : events) {
            out.insert(out.end(), s.comment.begin(), s.comment.end());
            out.push_back(0);
            const uint8_t* p = reinterpret_cast<const uint8_t*>(s.exceptions.data());
            out.insert(out.end(), p, p + s.exceptions.size() * 12);
        }
    }
    return out;
}

// Each test gets a fresh test environment and temporary directory; path names a data file there
// that does not exist yet.
class CalendarFileTest : public ::testing::Test {
protected:
    test::TestEnv t;
    test::TempDir dir;
    std::string path = dir.file("mydata.bdy");

    // Two events, one with two deleted occurrences and a comment, one with an empty comment, plus
    // the default categories; used both as content to save and as a table that a failed load must
    // leave untouched.
    EventTable sampleTable() {
        EventTable table;
        defaultCategories(table);
        StoredEvent a = sample("Dentist", 3, 14, 2024, "bring the card");
        a.exceptions = {{4, 14, 2024}, {5, 14, 2024}};
        a.syncCounts();
        addEvent(table, a.ev, a.comment, a.exceptions);
        StoredEvent b = sample("Mum's birthday", 9, 2, 1950, "");
        b.ev.type = Birthday;
        addEvent(table, b.ev, b.comment, b.exceptions);
        sortEventTable(table);
        return table;
    }
};

}  // namespace

// An absent file is not an error: a new calendar of built-in holidays is created and written at
// once, with no prompt.
TEST_F(CalendarFileTest, MissingFileGivesANewCalendarWithoutAsking) {
    EventTable table;
    ASSERT_TRUE(loadCalendar(table, path, false));
    EXPECT_TRUE(t.prompt.shown.empty());
    EXPECT_EQ(table.count(), kHolidayCount);
    EXPECT_EQ(table.lastUniqueId, kHolidayCount);
    ASSERT_EQ(table.categories.size(), 2u);
    std::vector<uint8_t> bytes = test::readFileBytes(path);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(bytes[0], 'b');
    EXPECT_EQ(bytes[1], 'a');
    // Offset 4 holds the version, and offset 8 is the encryption flag in a version 9 file.
    EXPECT_EQ(bytes[4], 9);
    EXPECT_EQ(bytes[8], 0);   // not encrypted
    EXPECT_EQ(bytes, serializeCalendar(table));
}

TEST_F(CalendarFileTest, Version9RoundTripsByteForByte) {
    EventTable table = sampleTable();
    // Odd values in reserved or internal fields prove the file is copied raw and not rebuilt field
    // by field.
    table.header.reserved[0] = 0x5A;   // reserved header bytes are kept as read
    table.events[0].ev.commentSlot = 0xDEADBEEF;
    ASSERT_TRUE(saveCalendar(table, path));
    std::vector<uint8_t> first = test::readFileBytes(path);
    EventTable loaded;
    ASSERT_TRUE(loadCalendar(loaded, path, false));
    EXPECT_TRUE(t.prompt.shown.empty());
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(fieldText(loaded.events[0].ev.name), "Dentist");
    EXPECT_EQ(loaded.events[0].comment, "bring the card");
    ASSERT_EQ(loaded.events[0].exceptions.size(), 2u);
    EXPECT_EQ(loaded.events[0].exceptions[1].month, 5);
    ASSERT_TRUE(saveCalendar(loaded, dir.file("again.bdy")));
    // A second save of the loaded table must give the same bytes as the first.
    EXPECT_EQ(test::readFileBytes(dir.file("again.bdy")), first);
}

// A calendar far larger than the pieces the file is read in: records,
// comments (some longer than a piece) and deleted occurrences straddle every
// kind of boundary, and every field comes back as written. Cut anywhere, the
// same file is corrupt and changes nothing.
TEST_F(CalendarFileTest, LargeCalendarReadInPiecesRoundTripsAndCutsAreCorrupt) {
    // Lengths of the form i * 37 % 1500 spread comment sizes, for example i = 41 gives 1517 % 1500
    // = 17 letters and 41 % 4 = 1 deleted occurrence; event 350 gets 600000 letters, longer than a
    // 256 KiB piece.
    EventTable table;
    defaultCategories(table);
    for (int i = 0; i < 700; ++i) {
        StoredEvent s = sample(("Event " + std::to_string(i)).c_str(), 1 + i % 12, 1 + i % 28,
                               2000 + i % 30, "");
        size_t length = i == 350 ? 600000 : size_t(i * 37 % 1500);
        for (size_t k = 0; k < length; ++k) s.comment.push_back(char('a' + (i + k) % 26));
        for (int x = 0; x < i % 4; ++x) s.exceptions.push_back({1 + x, 1 + i % 28, 2024});
        s.ev.alarmMinute = i % 60;
        s.syncCounts();
        addEvent(table, s.ev, s.comment, s.exceptions);
    }
    ASSERT_TRUE(saveCalendar(table, path));
    const std::vector<uint8_t> image = test::readFileBytes(path);
    // More than three times 256 KiB, so a load must cross several piece boundaries.
    ASSERT_GT(image.size(), 3u * 256 * 1024);

    EventTable loaded;
    ASSERT_TRUE(loadCalendar(loaded, path, false));
    EXPECT_TRUE(t.prompt.shown.empty());
    ASSERT_EQ(loaded.count(), table.count());
    for (int i = 0; i < table.count(); ++i) {
        const StoredEvent& a = table.events[size_t(i)];
        const StoredEvent& b = loaded.events[size_t(i)];
        // Each event is compared as raw memory, so every field, padding included, must come back
        // exactly.
        ASSERT_EQ(std::memcmp(&a.ev, &b.ev, sizeof a.ev), 0) << i;
        ASSERT_EQ(a.comment, b.comment) << i;
        ASSERT_EQ(a.exceptions.size(), b.exceptions.size()) << i;
    }
    EXPECT_EQ(serializeCalendar(loaded), image);

    // Cuts: one byte short of the end, 700000 bytes before the end, 3 bytes past the first 256
    // KiB, and 5 bytes into record 300 when records are taken as 2044 bytes each.
    for (size_t cut : {image.size() - 1, image.size() - 700000, size_t(256 * 1024 + 3),
                       size_t(16 + 28 + 136 + 2044 * 300 + 5)}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> shortened(image.begin(), image.begin() + std::ptrdiff_t(cut));
        test::writeFileBytes(path, shortened);
        EventTable kept = sampleTable();
        t.prompt.shown.clear();
        // No to the overwrite question, so the load must fail and leave both the table and the
        // shortened file alone.
        t.prompt.answers = {PromptAnswer::No};
        EXPECT_FALSE(loadCalendar(kept, path, false));
        EXPECT_TRUE(t.prompt.sawText(kCorrupt));
        EXPECT_EQ(kept.count(), 2);
        EXPECT_EQ(test::readFileBytes(path), shortened);
    }
}

// A file that shrinks while it is read (another program rewriting it in
// place) or whose reads fail part of the way is corrupt, never half loaded.
TEST_F(CalendarFileTest, FileThatShrinksOrFailsWhileReadIsCorrupt) {
    // Wraps the real file system so each read can be capped, ended early or made to fail by its
    // call number.
    struct PieceFailure : test::FaultyFileSystem {
        int endAtRead = 0;
        int failAtRead = 0;
        std::unique_ptr<FileReader> openForReading(const std::string& p, ReadResult& r) override {
            struct Piecewise : FileReader {
                std::unique_ptr<FileReader> real;
                int endAt, failAt, reads = 0;
                // Still reports the full file length, so a read that ends early contradicts the
                // size the loader was told.
                uint64_t size() const override { return real->size(); }
                bool read(uint8_t* dst, size_t n, size_t& got) override {
                    got = 0;
                    if (++reads == failAt) return false;
                    // Returns success with nothing read from the given read onward, which looks
                    // like end of file before the reported size.
                    if (reads >= endAt && endAt > 0) return true;   // cut short: the end
                    // Caps each read at 1000 bytes, so the loader has to loop over many partial
                    // reads.
                    return real->read(dst, n < 1000 ? n : 1000, got);   // short pieces
                }
            };
            auto reader = std::make_unique<Piecewise>();
            reader->real = realFileSystem().openForReading(p, r);
            if (!reader->real) return nullptr;
            reader->endAt = endAtRead;
            reader->failAt = failAtRead;
            return reader;
        }
    } fs;
    // Every file access in this test goes through the wrapper.
    env().fs = &fs;
    ASSERT_TRUE(saveCalendar(sampleTable(), path));
    const std::vector<uint8_t> image = test::readFileBytes(path);
    {
        EventTable loaded;   // short pieces alone are fine
        ASSERT_TRUE(loadCalendar(loaded, path, false));
        EXPECT_EQ(serializeCalendar(loaded), image);
    }
    struct Case { const char* what; int endAt; int failAt; };
    // endAt and failAt are 1-based read counts; zero switches that fault off.
    const Case cases[] = {{"ends early", 3, 0}, {"first read fails", 0, 1}, {"third read fails", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs.endAtRead = c.endAt;
        fs.failAtRead = c.failAt;
        EventTable kept = sampleTable();
        t.prompt.shown.clear();
        t.prompt.answers = {PromptAnswer::No};
        EXPECT_FALSE(loadCalendar(kept, path, false));
        EXPECT_TRUE(t.prompt.sawText(kCorrupt));
        EXPECT_EQ(kept.count(), 2);
        EXPECT_EQ(test::readFileBytes(path), image);
    }
}

// Junk without the magic bytes is corrupt; No keeps the table and file, Yes replaces both with a
// new holiday calendar.
TEST_F(CalendarFileTest, CorruptFileAsksAndNoLeavesEverythingAlone) {
    std::vector<uint8_t> junk{'x', 'y', 1, 2, 3, 4, 5, 6, 7, 8};
    test::writeFileBytes(path, junk);
    EventTable table = sampleTable();
    t.prompt.answers = {PromptAnswer::No};
    EXPECT_FALSE(loadCalendar(table, path, false));
    EXPECT_TRUE(t.prompt.sawText(kCorrupt));
    EXPECT_EQ(table.count(), 2);             // previous table kept
    EXPECT_EQ(test::readFileBytes(path), junk);

    t.prompt.answers = {PromptAnswer::Yes};
    EXPECT_TRUE(loadCalendar(table, path, false));
    EXPECT_EQ(table.count(), kHolidayCount);
    EXPECT_EQ(test::readFileBytes(path), serializeCalendar(table));
}

// In restore mode a corrupt file fails silently, and an absent file is neither created nor loaded.
TEST_F(CalendarFileTest, RestoreModeNeverWrites) {
    test::writeFileBytes(path, {'x'});
    EventTable table = sampleTable();
    EXPECT_FALSE(loadCalendar(table, path, true));
    EXPECT_TRUE(t.prompt.shown.empty());
    EXPECT_FALSE(loadCalendar(table, dir.file("absent.bdy"), true));
    EXPECT_FALSE(std::filesystem::exists(dir.file("absent.bdy")));
    EXPECT_EQ(table.count(), 2);
}

TEST_F(CalendarFileTest, UnknownVersion) {
    std::vector<uint8_t> image = serializeCalendar(sampleTable());
    // Patches the version byte to 10, one above the version this code writes.
    image[4] = 10;
    test::writeFileBytes(path, image);
    EventTable table;
    // The unknown-version message is shown even in restore mode, where no overwrite is offered.
    EXPECT_FALSE(loadCalendar(table, path, true));
    EXPECT_TRUE(t.prompt.sawText(
        "Data file has an unknown version number, created with a later version of Tavrin"));
    t.prompt.answers = {PromptAnswer::No};
    EXPECT_FALSE(loadCalendar(table, path, false));
    EXPECT_EQ(test::readFileBytes(path), image);
    // Yes overwrites with a new calendar, and this path never shows the corrupt-file message.
    t.prompt.answers = {PromptAnswer::Yes};
    EXPECT_TRUE(loadCalendar(table, path, false));
    EXPECT_FALSE(t.prompt.sawText(kCorrupt));
    EXPECT_EQ(table.count(), kHolidayCount);
}

// A body cipher whose decryption gives a chosen result (encryption: the
// plain bytes as they are).
class ScriptedCipher : public BodyCipher {
public:
    Result result = Result::Ok;
    // Leaves plain untouched unless the scripted result is Ok, in which case the body passes
    // through unchanged.
    Result decrypt(const uint8_t* data, size_t size, const std::string&,
                   std::vector<uint8_t>& plain) override {
        if (result == Result::Ok) plain.assign(data, data + size);
        return result;
    }
    // Encryption is the identity, so the saved body is plain text behind a header that says
    // encrypted.
    bool encrypt(const std::vector<uint8_t>& plain, const std::string&,
                 std::vector<uint8_t>& out) override {
        out = plain;
        return true;
    }
};

// An encrypted calendar that fails to decrypt for any reason other than a
// wrong password or damage (out of memory, the crypto library, no cipher at
// all) is reported and the load fails; the intact file is never offered for
// overwriting, in start-up and in restore mode alike.
TEST_F(CalendarFileTest, EncryptedFileThatCannotBeDecryptedIsNeverOverwritten) {
    ScriptedCipher cipher;
    // Clears the globally installed cipher on every exit, including an early return from a failed
    // ASSERT.
    struct Guard { ~Guard() { setBodyCipher(nullptr); } } guard;
    EventTable encrypted = sampleTable();
    encrypted.header.encrypted = 1;
    encrypted.password.assign("a long password");
    setBodyCipher(&cipher);
    ASSERT_TRUE(saveCalendar(encrypted, path));
    const std::vector<uint8_t> image = test::readFileBytes(path);
    // The encryption flag at offset 8 is set in the saved image.
    ASSERT_EQ(image[8], 1);

    struct Case { const char* what; BodyCipher* installed; bool restoreMode; };
    const Case cases[] = {
        {"cipher failed", &cipher, false},
        {"cipher failed, restore", &cipher, true},
        {"no cipher", nullptr, false},
        {"no cipher, restore", nullptr, true},
    };
    cipher.result = BodyCipher::Result::Failed;
    for (const Case& c : cases) {
        setBodyCipher(c.installed);
        t.prompt.shown.clear();
        // Two Yes answers queued so any overwrite offer would be accepted and show up as a changed
        // file.
        t.prompt.answers = {PromptAnswer::Yes, PromptAnswer::Yes};   // would overwrite if asked
        t.prompt.passwords = {"a long password"};
        EventTable table;
        EXPECT_FALSE(loadCalendar(table, path, c.restoreMode)) << c.what;
        EXPECT_FALSE(t.prompt.sawText(kCorrupt)) << c.what;
        EXPECT_TRUE(t.prompt.sawText("The encrypted data file could not be decrypted:\n\n" + path +
                                     "\n\nThe file has not been changed."))
            << c.what;
        // The load fails without handing back any events.
        EXPECT_EQ(table.count(), 0) << c.what;
        EXPECT_EQ(test::readFileBytes(path), image) << c.what;
    }

    // The same file with a working cipher still loads.
    setBodyCipher(&cipher);
    cipher.result = BodyCipher::Result::Ok;
    t.prompt.passwords = {"a long password"};
    EventTable table;
    ASSERT_TRUE(loadCalendar(table, path, false));
    EXPECT_EQ(table.count(), 2);
    // A successful decryption keeps the password that was entered.
    EXPECT_EQ(table.password.text(), "a long password");
}

// Hostile or damaged files: every count is checked before use.
TEST_F(CalendarFileTest, TruncatedAndLyingFilesAreCorrupt) {
    // Offsets used below are into this version 9 image, with records starting at 16 + 28 + 136 =
    // 180 and taken as 2044 bytes each.
    std::vector<uint8_t> good = serializeCalendar(sampleTable());
    // Each case damages one copy of a good image; every one must be reported as corrupt and leave
    // the sample table alone.
    struct Case { const char* what; std::function<void(std::vector<uint8_t>&)> damage; } cases[] = {
        {"cut in the header", [](auto& b) { b.resize(12); }},
        {"cut in the records", [](auto& b) { b.resize(16 + 28 + 136 + 3000); }},
        {"cut in the comments", [](auto& b) { b.resize(b.size() - 20); }},
        {"huge event count", [](auto& b) { put32At(b, 16, 0x7FFFFFFF); }},
        {"negative event count", [](auto& b) { put32At(b, 16, -1); }},
        {"huge category count", [](auto& b) { put32At(b, 24, 0x10000000); }},
        {"zero comment length", [](auto& b) { put32At(b, 16 + 28 + 136 + 268, 0); }},
        {"huge comment length", [](auto& b) { put32At(b, 16 + 28 + 136 + 268, 0x7FFFFFF0); }},
        {"negative exception count", [](auto& b) { put32At(b, 16 + 28 + 136 + 2044 + 1636, -5); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        test::writeFileBytes(path, bad);
        EventTable table = sampleTable();
        t.prompt.shown.clear();
        t.prompt.answers = {PromptAnswer::No};
        EXPECT_FALSE(loadCalendar(table, path, false)) << c.what;
        EXPECT_TRUE(t.prompt.sawText(kCorrupt)) << c.what;
        EXPECT_EQ(table.count(), 2) << c.what;
    }
}

// The comment length covers the terminator, and the loader drops the last byte whatever it is, so
// an X there is lost and the text still reads the same.
TEST_F(CalendarFileTest, CommentWithoutTerminatorLosesItsLastByte) {
    EventTable one;
    StoredEvent a = sample("Note", 1, 1, 2024, "bring the card");
    addEvent(one, a.ev, a.comment, a.exceptions);
    std::vector<uint8_t> image = serializeCalendar(one);
    ASSERT_EQ(image.back(), 0);   // the file ends with the comment's terminator
    image.back() = 'X';
    test::writeFileBytes(path, image);
    EventTable table;
    ASSERT_TRUE(loadCalendar(table, path, false));
    EXPECT_EQ(table.events[0].comment, "bring the card");   // the X was the terminator
}

// The third event is given the first one's ID; loading reports both, renumbers every event 1 to n
// in table order and saves the result.
TEST_F(CalendarFileTest, DuplicateUniqueIdsAreRepaired) {
    EventTable table = sampleTable();
    StoredEvent c = sample("Third", 1, 1, 2024, "");
    addEvent(table, c.ev, c.comment, c.exceptions);
    table.events[2].ev.uniqueId = table.events[0].ev.uniqueId;
    table.lastUniqueId = 50;
    ASSERT_TRUE(saveCalendar(table, path));
    bool discarded = false;
    // The sync identities must be discarded because the IDs they refer to have changed.
    env().discardGoogleIdentities = [&] { discarded = true; };
    EventTable loaded;
    ASSERT_TRUE(loadCalendar(loaded, path, false));
    ASSERT_GE(t.prompt.shown.size(), 2u);
    EXPECT_NE(t.prompt.shown[0].find("ERROR MA: 2 events with the same unique ID! 1) "),
              std::string::npos);
    EXPECT_NE(t.prompt.shown[0].find("2) Third"), std::string::npos);
    EXPECT_EQ(t.prompt.shown.back(), "Unique IDs have been reset.");
    EXPECT_TRUE(discarded);
    for (int i = 0; i < loaded.count(); ++i) EXPECT_EQ(loaded.events[size_t(i)].ev.uniqueId, i + 1);
    // The inflated 50 becomes the new highest ID, and the second load shows the repair was written
    // to disk.
    EXPECT_EQ(loaded.lastUniqueId, 3);
    EventTable again;
    ASSERT_TRUE(loadCalendar(again, path, false));
    EXPECT_EQ(again.lastUniqueId, 3);
}

// A save to a file made read-only fails with an open error and a read-only note, and the old bytes
// stay in place.
TEST_F(CalendarFileTest, ReadOnlyFileGivesBothMessagesAndStaysUnchanged) {
    EventTable table = sampleTable();
    ASSERT_TRUE(saveCalendar(table, path));
    std::vector<uint8_t> before = test::readFileBytes(path);
    chmod(path.c_str(), 0444);
    StoredEvent c = sample("More", 1, 1, 2024, "");
    addEvent(table, c.ev, c.comment, c.exceptions);
    EXPECT_FALSE(saveCalendar(table, path));
    ASSERT_EQ(t.prompt.shown.size(), 2u);
    EXPECT_EQ(t.prompt.shown[0], "Could not open data file " + path + " for writing.");
    EXPECT_EQ(t.prompt.shown[1], "File is marked with the Read-Only attribute.");
    EXPECT_EQ(test::readFileBytes(path), before);
}

// Every failing write leaves the old file as it was, never a mixture.
TEST_F(CalendarFileTest, FailedSaveKeepsTheOldFile) {
    EventTable table = sampleTable();
    ASSERT_TRUE(saveCalendar(table, path));
    std::vector<uint8_t> before = test::readFileBytes(path);
    StoredEvent c = sample("More", 1, 1, 2024, "");
    addEvent(table, c.ev, c.comment, c.exceptions);
    // The first file system call of the save fails.
    t.fs.failAtCall = 1;
    t.fs.calls = 0;
    EXPECT_FALSE(saveCalendar(table, path));
    EXPECT_TRUE(t.prompt.sawText("Could not write to data file."));
    EXPECT_EQ(test::readFileBytes(path), before);
    // A failed save leaves no temporary file behind beside the data file.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp-save"));
    t.fs.failAtCall = 0;
    EXPECT_TRUE(saveCalendar(table, path));
    EXPECT_EQ(test::readFileBytes(path), serializeCalendar(table));
}

// A running sync blocks both saving and loading; a Google sync or a subscription download blocks
// loading, each with its own message.
TEST_F(CalendarFileTest, BusyStatesRefuse) {
    EventTable table = sampleTable();
    env().busy.outlookSync = true;
    EXPECT_FALSE(saveCalendar(table, path));
    EXPECT_FALSE(loadCalendar(table, path, false));
    EXPECT_EQ(t.prompt.shown, (std::vector<std::string>(
                                  2, "Action not allowed while a Sync is in progress.")));
    env().busy = {};
    env().busy.googleSync = true;
    EXPECT_FALSE(loadCalendar(table, path, false));
    EXPECT_TRUE(t.prompt.sawText("Sync with Google in progress.  Operation not allowed."));
    env().busy = {};
    env().busy.subscriptionDownload = true;
    EXPECT_FALSE(loadCalendar(table, path, false));
    EXPECT_TRUE(t.prompt.sawText(
        "Action not allowed while a calendar subscription download is in progress"));
    EXPECT_EQ(table.count(), 2);
}

// A seven-character password is refused for an encrypted save, and no file is created.
TEST_F(CalendarFileTest, EncryptedSaveWithShortPasswordFails) {
    EventTable table = sampleTable();
    table.header.encrypted = 1;
    table.password.assign("1234567");
    EXPECT_FALSE(saveCalendar(table, path));
    EXPECT_TRUE(t.prompt.sawText("Could not write to data file."));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A save replaces the file but keeps what the user set on it (here: its
// permissions), so the file stays the same file to its owner.
TEST_F(CalendarFileTest, SavingKeepsTheFilesPermissions) {
    // Real file system, so chmod and stat see the actual file.
    env().fs = &realFileSystem();
    EventTable table = sampleTable();
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604)}) {
        // Each round saves, sets the mode, saves again and checks the second save kept that mode.
        ASSERT_TRUE(saveCalendar(table, path));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(saveCalendar(table, path));
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode) << std::oct << mode;
    }
}

// Old versions: each is converted as written, gets its backup copy (1..7)
// and is saved as version 9 at once.
class OldVersionTest : public CalendarFileTest, public ::testing::WithParamInterface<int> {};

// Builds the same three events in each old layout, loads them and checks what each version's
// conversion fills in.
TEST_P(OldVersionTest, ConvertsAndSavesAsVersion9) {
    const int version = GetParam();
    // The clock is fixed in 2025; the stamps set during conversion are checked against that year
    // below.
    t.clock.set(8, 1, 2025, 9, 15);
    StoredEvent bday = sample("Grandpa", 7, 14, 1931, "born in a storm");
    bday.ev.type = Birthday;
    bday.ev.frequency = OneTime;
    bday.ev.ackMonth = 7; bday.ev.ackDay = 14; bday.ev.ackYear = 2024;
    bday.ev.emailEnabled = 1;
    setField(bday.ev.emailTo, "me@example.org");
    bday.ev.alarmHour = 6;
    setField(bday.ev.alarmSoundFile, "C:\\chime.wav");
    StoredEvent xmas = sample("Christmas", 12, 25, 2000, "");
    xmas.ev.type = Holiday;
    xmas.ev.holidayRule = 5;
    StoredEvent meet = sample("Meeting", 3, 21, 2024, "room 4");
    meet.ev.type = Scheduled;
    meet.ev.frequency = Weekly;
    // Bits 1 and 5; versions 1 and 2 have no weekly days and instead derive one bit from the start
    // date.
    meet.ev.weeklyDays = 0x22;
    meet.ev.taskEnabled = 1;
    setField(meet.ev.taskProgram, "notepad.exe");
    meet.ev.uniqueId = 7;
    xmas.ev.uniqueId = 8;
    bday.ev.uniqueId = 9;
    if (version >= 4) {
        meet.exceptions = {{3, 25, 2024}};   // a Monday: an occurrence of the rule
        meet.syncCounts();
    }
    Category golf{};
    setField(golf.name, "Golf");
    golf.filterSelected = 1;
    // Events written in file order meet, xmas, bday, with 9 as the last unique ID and one
    // category.
    std::vector<uint8_t> image = oldFile(version, {meet, xmas, bday}, 9, {golf});
    test::writeFileBytes(path, image);

    EventTable table;
    ASSERT_TRUE(loadCalendar(table, path, false));
    // Conversion, backup and resave happen with no prompt.
    EXPECT_TRUE(t.prompt.shown.empty()) << t.prompt.shown.size();
    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(table.header.version, 9);

    // The saved file is version 9 with an encryption block of zero.
    std::vector<uint8_t> saved = test::readFileBytes(path);
    EXPECT_EQ(saved, serializeCalendar(table));
    EXPECT_EQ(saved[4], 9);
    // Versions 1 to 7 leave a copy of the original bytes at path.backupN; version 8 leaves none.
    if (version <= 7) {
        std::string backup = path + ".backup" + std::to_string(version);
        EXPECT_EQ(test::readFileBytes(backup), image);
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".backup8"));

    const StoredEvent* g = nullptr;
    const StoredEvent* x = nullptr;
    const StoredEvent* m = nullptr;
    for (const auto& s : table.events) {
        std::string n = fieldText(s.ev.name);
        if (n == "Grandpa") g = &s;
        if (n == "Christmas") x = &s;
        if (n == "Meeting") m = &s;
    }
    ASSERT_TRUE(g && x && m);
    EXPECT_EQ(g->comment, "born in a storm");
    EXPECT_EQ(m->comment, "room 4");
    EXPECT_EQ(fieldText(g->ev.emailTo), "me@example.org");
    EXPECT_EQ(fieldText(g->ev.alarmSoundFile), "C:\\chime.wav");
    EXPECT_EQ(g->ev.alarmHour, 6);
    EXPECT_EQ(g->ev.ackThroughDate(), (Date{7, 14, 2024}));
    // Versions 1 and 2 take the day from the start date: Thursday gives 1 << 4.
    EXPECT_EQ(m->ev.weeklyDays, version <= 2 ? (1 << 4) : 0x22);   // 3/21/2024 is a Thursday
    EXPECT_EQ(m->exceptions.size(), version >= 4 ? 1u : 0u);
    EXPECT_EQ(fieldText(m->ev.taskProgram), version == 1 || version == 2 ? "" : "notepad.exe");

    if (version <= 3) {
        EXPECT_EQ(g->ev.frequency, Yearly);
        EXPECT_EQ(g->ev.yearlyMonth, 7);
        EXPECT_EQ(g->ev.yearlyDate, 14);
        EXPECT_EQ(x->ev.frequency, Yearly);
        EXPECT_EQ(x->ev.yearlyInterval, 1);
        // These defaults are filled in by the conversion of versions 1 to 3.
        EXPECT_EQ(g->ev.outlookReminderAdvance, 5);
        EXPECT_EQ(g->ev.handheldSyncFlags, 1);
    }
    if (version <= 2) {
        EXPECT_EQ(x->ev.yearlyMonth, 12);
        EXPECT_EQ(x->ev.yearlyDate, 25);
        // 21 / 7 = 3 is the monthly position derived from day 21.
        EXPECT_EQ(m->ev.monthlyPosition, 21 / 7);
        EXPECT_EQ(m->ev.monthlyDayKind, KindThursday);
    }
    // The acknowledgement stamp year comes from the fixed clock.
    if (version == 1) EXPECT_EQ(g->ev.ackStampYear, 2025);

    // Before version 7 the file has no categories, so the two defaults appear; versions 7 and 8
    // keep the file's own.
    if (version <= 6) {
        ASSERT_EQ(table.categories.size(), 2u);
        EXPECT_EQ(fieldText(table.categories[0].name), "Business");
    } else {
        ASSERT_EQ(table.categories.size(), 1u);
        EXPECT_EQ(fieldText(table.categories[0].name), "Golf");
    }
    if (version <= 5) {
        // Renumbered in file order, then sorted.
        EXPECT_EQ(m->ev.uniqueId, 1);
        EXPECT_EQ(x->ev.uniqueId, 2);
        EXPECT_EQ(g->ev.uniqueId, 3);
        EXPECT_EQ(table.lastUniqueId, 3);
    } else {
        EXPECT_EQ(table.lastUniqueId, 9);
        EXPECT_EQ(m->ev.uniqueId, 7);
    }
    // Creation dates are stamped from the clock for versions 1 to 7; version 8 keeps the record's
    // value.
    if (version <= 7) EXPECT_EQ(g->ev.created.year, 2025);   // stamped on conversion
    else EXPECT_EQ(g->ev.created.year, bday.ev.created.year);
}

// Range's upper bound is exclusive, so versions 1 to 8 are tested.
INSTANTIATE_TEST_SUITE_P(Versions, OldVersionTest, ::testing::Range(1, 9));

// A Holiday of the user's own (no built-in rule) keeps its date through the
// conversion of versions 1 and 2 (no recurrence fields); a built-in one takes
// its rule's date whatever its record says.
class OldHolidayTest : public CalendarFileTest, public ::testing::WithParamInterface<int> {};

// Every converted Holiday becomes yearly; only those with a built-in rule take their date from it.
TEST_P(OldHolidayTest, UserHolidayKeepsItsOwnDate) {
    struct Case {
        const char* name;
        int month, day, rule;
        Date next;   // the first occurrence from 1/1/2030
    };
    const Case cases[] = {
        {"Club day", 6, 15, -1, {6, 15, 2030}},
        {"Town fair", 9, 30, -1, {9, 30, 2030}},
        {"Christmas", 3, 3, 5, {12, 25, 2030}},   // built-in: its rule's date
    };
    std::vector<StoredEvent> events;
    for (const Case& c : cases) {
        StoredEvent s = sample(c.name, c.month, c.day, 2010, "");
        s.ev.type = Holiday;
        s.ev.holidayRule = c.rule;
        s.ev.frequency = OneTime;   // the old records carried no yearly rule
        events.push_back(s);
    }
    test::writeFileBytes(path, oldFile(GetParam(), events, 0, {}));
    EventTable table;
    ASSERT_TRUE(loadCalendar(table, path, false));
    ASSERT_EQ(table.count(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredEvent* found = nullptr;
        for (const auto& s : table.events)
            if (fieldText(s.ev.name) == c.name) found = &s;
        ASSERT_TRUE(found);
        EXPECT_EQ(found->ev.frequency, Yearly);
        EXPECT_EQ(found->ev.holidayRule, c.rule);
        // The first occurrence on or after 1/1/2030 shows which date the converted event follows.
        std::optional<Date> next = nextOccurrence(*found, Date{1, 1, 2030});
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(*next, c.next);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, OldHolidayTest, ::testing::Values(1, 2));

// The conversion of a version 5 file must not replace an existing path.backup5.
TEST_F(CalendarFileTest, ExistingBackupCopyIsNotOverwritten) {
    StoredEvent s = sample("x", 1, 1, 2024, "");
    test::writeFileBytes(path, oldFile(5, {s}, 0, {}));
    test::writeFileBytes(path + ".backup5", {1, 2, 3});
    EventTable table;
    ASSERT_TRUE(loadCalendar(table, path, false));
    EXPECT_EQ(test::readFileBytes(path + ".backup5"), (std::vector<uint8_t>{1, 2, 3}));
}

// A backup tried out by the restore command is never written to, and nothing
// appears beside it.
TEST_F(CalendarFileTest, RestoreModeConvertsAndRepairsOnlyInMemory) {
    // Both events share unique ID 4.
    StoredEvent a = sample("a", 1, 1, 2024, ""), b = sample("b", 1, 2, 2024, "");
    a.ev.uniqueId = b.ev.uniqueId = 4;
    std::vector<uint8_t> image = oldFile(7, {a, b}, 4, {});
    test::writeFileBytes(path, image);
    bool discarded = false;
    env().discardGoogleIdentities = [&] { discarded = true; };
    EventTable table;
    ASSERT_TRUE(loadCalendar(table, path, true));
    // Renumbered in memory to 1 and 2 (sum 3), yet no identities are discarded, the file is
    // unchanged and no backup is made.
    EXPECT_EQ(table.events[0].ev.uniqueId + table.events[1].ev.uniqueId, 3);   // renumbered 1, 2
    EXPECT_FALSE(discarded);
    EXPECT_EQ(test::readFileBytes(path), image);
    EXPECT_FALSE(std::filesystem::exists(path + ".backup7"));
}
