// The record-ID table: its operations and the eid.lut files, from fixtures
// written independently of the reader.
#include <gtest/gtest.h>

#include <limits>

#include "addin/record_id_table.h"
#include "support/test_env.h"

using namespace tavrin;

namespace {

// Fixture files are found under TAVRIN_SOURCE_DIR, in tests/native/data/eidlut.
std::string fixture(const std::string& name) {
    return std::string(TAVRIN_SOURCE_DIR) + "/tests/native/data/eidlut/" + name;
}

// A table marked as loaded but empty, so operations work without any file.
RecordIdTable loaded() {
    RecordIdTable t;
    t.startEmpty();
    return t;
}

}  // namespace

// A fresh table is not loaded: every call returns 0 or false and shows no prompt.
TEST(RecordIdTable, EveryOperationFailsWhileNotLoaded) {
    test::TestEnv env;
    RecordIdTable t;
    RecordIdEntry e;
    EXPECT_EQ(t.findOrAddId("A", 0, 0, 0, 0), 0);
    EXPECT_EQ(t.addMasterId("A"), 0);
    EXPECT_FALSE(t.findById(1, e));
    EXPECT_FALSE(t.removeIdEntry("A", 0, 0, 0, 0));
    EXPECT_EQ(t.removeIdsForEntryId("A"), 0);
    EXPECT_EQ(t.removeIdsById(1), 0);
    EXPECT_FALSE(t.detachChildId("A", "B", 1, 1, 2024));
    EXPECT_EQ(t.countChildIds("A"), 0);
    EXPECT_FALSE(t.childIdAt("A", 0, e));
    EXPECT_TRUE(env.prompt.shown.empty());
}

TEST(RecordIdTable, MastersChildrenAndRemoval) {
    test::TestEnv env;
    RecordIdTable t = loaded();
    // IDs start at 1 and rise by one per entry added. The arguments are entry ID, child flag,
    // month, day and year, and a child is matched by its date.
    EXPECT_EQ(t.findOrAddId("S", 0, 0, 0, 0), 1);            // the series
    EXPECT_EQ(t.findOrAddId("S", 1, 7, 4, 2024), 2);         // two children
    EXPECT_EQ(t.findOrAddId("S", 1, 7, 11, 2024), 3);
    EXPECT_EQ(t.findOrAddId("P", 0, 0, 0, 0), 4);            // a plain appointment
    // Found again, not added.
    EXPECT_EQ(t.findOrAddId("S", 0, 0, 0, 0), 1);
    EXPECT_EQ(t.findOrAddId("S", 1, 7, 11, 2024), 3);
    // Entry IDs compare case-sensitively, so "s" gets a new ID.
    EXPECT_EQ(t.findOrAddId("s", 0, 0, 0, 0), 5);            // case matters
    EXPECT_EQ(t.nextId(), 6);

    RecordIdEntry e;
    ASSERT_TRUE(t.findById(3, e));
    EXPECT_EQ(e.entryId, "S");
    EXPECT_EQ(e.child, 1);
    EXPECT_EQ(e.day, 11);
    EXPECT_FALSE(t.findById(99, e));

    // childIdAt counts the children from 0, so index 1 is ID 3 and index 2 is past the end.
    EXPECT_EQ(t.countChildIds("S"), 2);
    ASSERT_TRUE(t.childIdAt("S", 1, e));
    EXPECT_EQ(e.id, 3);
    EXPECT_FALSE(t.childIdAt("S", 2, e));

    // Removing a child removes only that child.
    EXPECT_TRUE(t.removeIdEntry("S", 1, 7, 4, 2024));
    EXPECT_FALSE(t.findById(2, e));
    EXPECT_TRUE(t.findById(1, e));
    // A date with no matching child removes nothing.
    EXPECT_FALSE(t.removeIdEntry("S", 1, 7, 5, 2024));
    // Removing the series removes its children too.
    EXPECT_EQ(t.removeIdsForEntryId("S"), 2);
    EXPECT_EQ(t.countChildIds("S"), 0);
    EXPECT_TRUE(t.findById(4, e));
    // IDs are not reused.
    EXPECT_EQ(t.findOrAddId("S", 0, 0, 0, 0), 6);
    EXPECT_EQ(t.removeIdsById(4), 1);
    EXPECT_EQ(t.addMasterId("Q"), 7);
    // After a reset the table is empty and IDs begin again at 1.
    t.resetIdTable();
    EXPECT_TRUE(t.entries().empty());
    EXPECT_EQ(t.addMasterId("Q"), 1);
}

TEST(RecordIdTable, DetachingAChildKeepsItsId) {
    test::TestEnv env;
    RecordIdTable t = loaded();
    t.findOrAddId("S", 0, 0, 0, 0);
    int32_t child = t.findOrAddId("S", 1, 3, 9, 2025);
    // Detach matches the child by date, so day 10 misses the child stored for day 9.
    EXPECT_FALSE(t.detachChildId("S", "N", 3, 10, 2025));
    // The child moves under "N" as a plain entry with its date zeroed and its ID kept, and "S" is
    // left with no children.
    ASSERT_TRUE(t.detachChildId("S", "N", 3, 9, 2025));
    RecordIdEntry e;
    ASSERT_TRUE(t.findById(child, e));
    EXPECT_EQ(e.entryId, "N");
    EXPECT_EQ(e.child, 0);
    EXPECT_EQ(e.month + e.day + e.year, 0);
    EXPECT_EQ(t.countChildIds("S"), 0);
    // A master lookup of "N" now finds the detached ID instead of adding a new one.
    EXPECT_EQ(t.findOrAddId("N", 0, 0, 0, 0), child);
}

TEST(RecordIdTable, EntryIdLengthLimit) {
    test::TestEnv env;
    RecordIdTable t = loaded();
    // 255 characters is the longest entry ID accepted. The saved entry holds it in 256 bytes with
    // a zero terminator, as the image test below shows.
    EXPECT_EQ(t.findOrAddId(std::string(255, 'A'), 0, 0, 0, 0), 1);
    // An entry ID one character longer gets ID 0 and a prompt naming the length. addMasterId and
    // detachChildId refuse long IDs too, so one entry remains.
    EXPECT_EQ(t.findOrAddId(std::string(256, 'A'), 0, 0, 0, 0), 0);
    EXPECT_TRUE(env.prompt.sawText("EntryID too long: 256"));
    EXPECT_EQ(t.addMasterId(std::string(300, 'B')), 0);
    EXPECT_FALSE(t.detachChildId("A", std::string(256, 'C'), 0, 0, 0));
    EXPECT_EQ(t.entries().size(), 1u);
}

// A table whose next ID is the largest the record holds adds nothing more
// (the counter never wraps into IDs already in use).
TEST(RecordIdTable, NoIdsLeftAddsNothing) {
    test::TestEnv env;
    RecordIdTable t;
    // assign sets the entries and next ID directly. With INT32_MAX as the next ID, every add
    // returns 0 and the table stays empty.
    t.assign({}, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(t.findOrAddId("A", 0, 0, 0, 0), 0);
    EXPECT_EQ(t.addMasterId("B"), 0);
    EXPECT_TRUE(t.entries().empty());
}

TEST(RecordIdFile, Fixtures) {
    // Each case gives the load outcome, the prompt with %s for the eid.lut path, and the expected
    // entry count and next ID.
    struct Case {
        const char* file;
        LutLoad outcome;
        const char* message;   // %s = the path
        size_t entries;
        int32_t nextId;
    } cases[] = {
        {"v2_two.lut", LutLoad::Loaded, "", 2, 12},
        {"v2_empty.lut", LutLoad::Loaded, "", 0, 1},
        {"v1_three.lut", LutLoad::Loaded, "", 3, 9},
        {"corrupt_duplicate_id.lut", LutLoad::Reset, "Corrupt index file: '%s'", 0, 1},
        {"bad_version.lut", LutLoad::Reset, "Unsupported version for file '%s': 3", 0, 1},
        {"short_header.lut", LutLoad::Reset, "Failed to read header from: '%s'", 0, 1},
        {"short_entries.lut", LutLoad::Reset, "Failed to read aliases from: '%s'", 0, 1},
        {"huge_count.lut", LutLoad::Reset, "Failed to read aliases from: '%s'", 0, 1},
        {"negative_count.lut", LutLoad::Reset, "Failed to read aliases from: '%s'", 0, 1},
        {"unterminated_id.lut", LutLoad::Reset, "Corrupt index file: '%s'", 0, 1},
        {"next_id_in_use.lut", LutLoad::Reset, "Corrupt index file: '%s'", 0, 1},
        {"zero_id.lut", LutLoad::Reset, "Corrupt index file: '%s'", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::TestEnv env;
        test::TempDir dir;
        // Each case copies its fixture to a fresh temp dir as eid.lut, beside a lastout.snc marker
        // holding '1'.
        std::string lut = dir.file("eid.lut"), lastOut = dir.file("lastout.snc");
        test::writeFileBytes(lut, test::readFileBytes(fixture(c.file)));
        test::writeFileBytes(lastOut, {'1'});
        RecordIdTable t;
        ASSERT_EQ(loadRecordIdTable(lut, lastOut, t), c.outcome);
        // The table counts as loaded after every outcome here, Reset included.
        EXPECT_TRUE(t.isLoaded());
        EXPECT_EQ(t.entries().size(), c.entries);
        EXPECT_EQ(t.nextId(), c.nextId);
        std::string msg = c.message;
        // Only the first %s is replaced, with the path of the copy.
        size_t at = msg.find("%s");
        if (at != std::string::npos) msg.replace(at, 2, lut);
        // A clean load shows nothing and leaves the marker as it was.
        if (msg.empty()) {
            EXPECT_TRUE(env.prompt.shown.empty());
            EXPECT_EQ(test::readFileBytes(lastOut), std::vector<uint8_t>{'1'});
        } else {
            // A Reset shows exactly one prompt and deletes the marker.
            EXPECT_EQ(env.prompt.shown, std::vector<std::string>{msg});
            EXPECT_FALSE(env.fs.exists(lastOut));
            // The new table is on disk at once.
            EXPECT_EQ(test::readFileBytes(lut), (std::vector<uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
            // and starts handing out IDs at 1.
            EXPECT_EQ(t.findOrAddId("X", 0, 0, 0, 0), 1);
        }
    }
}

TEST(RecordIdFile, VersionOneIsReadAndWrittenAsVersionTwo) {
    test::TestEnv env;
    test::TempDir dir;
    std::string lut = dir.file("eid.lut");
    test::writeFileBytes(lut, test::readFileBytes(fixture("v1_three.lut")));
    RecordIdTable t;
    ASSERT_EQ(loadRecordIdTable(lut, dir.file("lastout.snc"), t), LutLoad::Loaded);
    ASSERT_EQ(t.entries().size(), 3u);
    const RecordIdEntry& child = t.entries()[1];
    EXPECT_EQ(child.entryId, "0000000011AA");
    EXPECT_EQ(child.id, 5);
    EXPECT_EQ(child.child, 1);
    // Packing month * 10^6 + day * 10^4 + year checks the whole date in one comparison.
    EXPECT_EQ(child.month * 1000000 + child.day * 10000 + child.year, 7 * 1000000 + 4 * 10000 + 2024);
    // The save also unloads the table, so isLoaded is false afterwards.
    ASSERT_TRUE(saveRecordIdTable(lut, t));
    EXPECT_FALSE(t.isLoaded());

    std::vector<uint8_t> image = test::readFileBytes(lut);
    // The image is a 12-byte header with version, count and next ID at bytes 0, 4 and 8, plus 276
    // bytes per entry. Each entry holds 256 bytes of entry ID, 4 bytes of ID, 4 of child flag and
    // 12 of month, day and year.
    ASSERT_EQ(image.size(), 12u + 3 * 276u);
    EXPECT_EQ(image[0], 2);   // version 2
    EXPECT_EQ(image[4], 3);   // count
    EXPECT_EQ(image[8], 9);   // next ID
    // Second entry: ID at 256, child at 260, date at 264..275.
    const uint8_t* e = &image[12 + 276];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e)), "0000000011AA");
    EXPECT_EQ(e[255], 0);
    EXPECT_EQ(e[256], 5);
    EXPECT_EQ(e[260], 1);
    EXPECT_EQ(e[264], 7);
    EXPECT_EQ(e[268], 4);
    // Year 2024 needs two bytes, read low byte first.
    EXPECT_EQ(e[272] | e[273] << 8, 2024);

    RecordIdTable again;
    ASSERT_EQ(loadRecordIdTable(lut, dir.file("lastout.snc"), again), LutLoad::Loaded);
    ASSERT_EQ(again.entries().size(), 3u);
    EXPECT_EQ(again.entries()[2].entryId, "0000000022BB");
    // The reloaded table keeps next ID 9, so the next new entry gets 9.
    EXPECT_EQ(again.findOrAddId("0000000033CC", 0, 0, 0, 0), 9);
}

TEST(RecordIdFile, MissingFileStartsANewTable) {
    test::TestEnv env;
    test::TempDir dir;
    std::string lut = dir.file("eid.lut"), lastOut = dir.file("lastout.snc");
    test::writeFileBytes(lastOut, {'1'});
    RecordIdTable t;
    // With no eid.lut, the load writes a new one, removes the marker and shows no prompt.
    EXPECT_EQ(loadRecordIdTable(lut, lastOut, t), LutLoad::Created);
    EXPECT_TRUE(t.isLoaded());
    EXPECT_FALSE(env.fs.exists(lastOut));
    EXPECT_TRUE(env.fs.exists(lut));
    EXPECT_TRUE(env.prompt.shown.empty());
}

TEST(RecordIdFile, FailedWritesKeepTheOldFile) {
    test::TestEnv env;
    test::TempDir dir;
    std::string lut = dir.file("eid.lut");
    std::vector<uint8_t> original = test::readFileBytes(fixture("v2_two.lut"));
    test::writeFileBytes(lut, original);
    RecordIdTable t;
    ASSERT_EQ(loadRecordIdTable(lut, dir.file("lastout.snc"), t), LutLoad::Loaded);
    t.addMasterId("NEW");
    // Setting failAtCall one past the current call count makes the next file-system call fail,
    // which is the save's first call.
    env.fs.failAtCall = env.fs.calls + 1;
    EXPECT_FALSE(saveRecordIdTable(lut, t));
    EXPECT_EQ(env.prompt.shown.back(), "write_eidlut_file failed");
    // A failed save keeps the old bytes on disk but still unloads the table.
    EXPECT_EQ(test::readFileBytes(lut), original);
    EXPECT_FALSE(t.isLoaded());

    // A new table that cannot be written stops the run.
    std::string missing = dir.file("none.lut");
    env.fs.failAtCall = env.fs.calls + 3;   // read (not found), remove marker, then the write
    RecordIdTable u;
    // A new table that cannot be written gives Failed and leaves the table unloaded.
    EXPECT_EQ(loadRecordIdTable(missing, dir.file("lastout.snc"), u), LutLoad::Failed);
    EXPECT_EQ(env.prompt.shown.back(), "create_eidlut_file failed");
    EXPECT_FALSE(u.isLoaded());
}

TEST(RecordIdFile, SavedImageRoundTrips) {
    test::TestEnv env;
    RecordIdTable t = loaded();
    t.findOrAddId(std::string(255, 'Z'), 0, 0, 0, 0);
    t.findOrAddId(std::string(255, 'Z'), 1, 2, 29, 2028);
    t.addMasterId("M");
    // The round trip runs in memory: the image parses back as version 2 with next ID 4 after three
    // adds. The 255-character entry ID and the child's year both survive.
    std::vector<uint8_t> image = serializeRecordIdTable(t);
    std::vector<RecordIdEntry> entries;
    int32_t nextId = 0, version = 0;
    ASSERT_EQ(parseRecordIdTable(image.data(), image.size(), entries, nextId, version), LutParse::Ok);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(nextId, 4);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].entryId, std::string(255, 'Z'));
    EXPECT_EQ(entries[1].year, 2028);
    EXPECT_EQ(entries[2].entryId, "M");
}

// The table keeps an index for its lookups; a long mixed sequence of
// operations must answer exactly as a plain scan of the entries would.
TEST(RecordIdTable, IndexedLookupsAgreeWithAScanAfterMixedOperations) {
    test::TestEnv env;
    RecordIdTable t = loaded();
    // A fixed-seed linear congruential generator, so all 3000 steps repeat identically on each
    // run; next(n) returns (seed >> 16) % n.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    // The reference answer comes from a linear scan in table order. With child false it takes the
    // first entry with that entry ID, child or not. With child true it needs a child dated day d
    // in the month and year this test uses.
    auto scanFirst = [&](const std::string& eid, bool child, int d) -> int32_t {
        for (const auto& e : t.entries())
            if (e.entryId == eid && (!child || (e.child && e.day == d && e.month == 1 && e.year == 2025)))
                return e.id;
        return 0;
    };
    for (int step = 0; step < 3000; ++step) {
        // Only 40 entry IDs and 5 days, so operations often hit existing entries.
        std::string eid = "E" + std::to_string(next(40));
        int d = 1 + int(next(5));
        switch (next(7)) {
        case 0: case 1: {
            int32_t expect = scanFirst(eid, false, 0);
            int32_t got = t.findOrAddId(eid, 0, 0, 0, 0);
            // A new master must get the ID the counter just handed out, nextId() - 1.
            if (expect) EXPECT_EQ(got, expect) << step;
            else EXPECT_EQ(got, t.nextId() - 1) << step;
            break;
        }
        case 2: {
            int32_t expect = scanFirst(eid, true, d);
            int32_t got = t.findOrAddId(eid, 1, 1, d, 2025);
            // A child add is checked only when the scan already held that child.
            if (expect) EXPECT_EQ(got, expect) << step;
            break;
        }
        case 3: t.removeIdEntry(eid, 1, 1, d, 2025); break;
        // Whole-entry removal happens only one time in four, so entries build up.
        case 4: if (next(4) == 0) t.removeIdsForEntryId(eid); break;
        // Each detach goes to a fresh entry ID, "D" plus the step number.
        case 5: t.detachChildId(eid, "D" + std::to_string(step), 1, d, 2025); break;
        default: {
            // Picks an ID from 1 to nextId(). nextId() itself is never assigned, so some lookups
            // must miss.
            int32_t id = 1 + int32_t(next(uint32_t(t.nextId())));
            RecordIdEntry got;
            const RecordIdEntry* expect = nullptr;
            for (const auto& e : t.entries())
                if (e.id == id) { expect = &e; break; }
            ASSERT_EQ(t.findById(id, got), expect != nullptr) << step;
            if (expect) EXPECT_EQ(got.entryId, expect->entryId) << step;
            int32_t children = 0;
            for (const auto& e : t.entries()) children += e.entryId == eid && e.child;
            EXPECT_EQ(t.countChildIds(eid), children) << step;
        }
        }
    }
    // The batch removal drops exactly the named entry IDs and IDs.
    std::vector<RecordIdEntry> before = t.entries();
    ASSERT_FALSE(before.empty());
    int32_t someId = before.back().id;
    size_t expectGone = 0;
    // Counts each entry once, even when it matches both the entry ID and the ID.
    for (const auto& e : before) expectGone += (e.entryId == "E3" || e.id == someId);
    EXPECT_EQ(size_t(t.removeIdsFor({"E3"}, {someId})), expectGone);
    for (const auto& e : t.entries()) {
        EXPECT_NE(e.entryId, "E3");
        EXPECT_NE(e.id, someId);
    }
}
