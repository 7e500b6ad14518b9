// The change journal (moddel.trk), the folder lists (current.trk) and the
// completed-run marker.
#include <gtest/gtest.h>

#include "addin/change_journal.h"
#include "conduit/sync_markers.h"
#include "support/test_env.h"

using namespace tavrin;

namespace {

// Views the string's bytes as the unsigned buffer the journal parser takes, so table rows can be
// written as text literals with tabs, line feeds or an embedded NUL.
ChangeList parse(const std::string& text) {
    return parseChangeJournal(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::vector<std::string> lines(const std::string& text) {
    return parseLineList(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// One expected journal entry: the ID and the two flags the parser should report for it, each 0 or
// 1 in the table below.
struct Expected {
    std::string id;
    int changed, deleted;
};

}  // namespace

// Each row gives journal text and the entries expected, in list order. A later line for the same
// ID replaces both flags. Flags must be exactly 0 or 1, and a line needs three fields. Blanks and
// a CR around fields are trimmed. IDs longer than 255 characters are skipped without stopping the
// rest of the file. A NUL cuts its line short, so "00AB\t1" keeps only two values and is dropped
// while the next line still counts.
TEST(ChangeJournal, ParsingTable) {
    const std::string id255(255, 'A'), id256(256, 'B');
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> expected;
    } cases[] = {
        {"empty", "", {}},
        {"one change", "00AB\t1\t0\n", {{"00AB", 1, 0}}},
        {"latest line wins, flags not combined", "00AB\t1\t0\n00AB\t0\t1\n", {{"00AB", 0, 1}}},
        {"back to changed", "00AB\t0\t1\n00AB\t1\t0\n", {{"00AB", 1, 0}}},
        {"order of first appearance", "B\t1\t0\nA\t1\t0\nB\t0\t1\n", {{"B", 0, 1}, {"A", 1, 0}}},
        {"IDs are case-sensitive", "ab\t1\t0\nAB\t0\t1\n", {{"ab", 1, 0}, {"AB", 0, 1}}},
        {"changed flag 2 is skipped", "00AB\t2\t0\n", {}},
        {"deleted flag -1 is skipped", "00AB\t0\t-1\n", {}},
        {"two values are not enough", "00AB\t1\n", {}},
        {"a word for a flag", "00AB\tx\t0\n", {}},
        {"no final line feed", "00AB\t1\t0", {{"00AB", 1, 0}}},
        {"carriage returns and blanks", "  00AB \t 1 \t 0\r\n", {{"00AB", 1, 0}}},
        {"empty lines", "\n\n00AB\t1\t0\n\n", {{"00AB", 1, 0}}},
        {"255 characters are kept", id255 + "\t1\t0\n", {{id255, 1, 0}}},
        {"256 characters are skipped", id256 + "\t1\t0\nC\t1\t0\n", {{"C", 1, 0}}},
        {"huge flag", "00AB\t100000000000000000000\t0\n", {}},
        {"trailing text after the flags", "00AB\t1\t0 more\n", {{"00AB", 1, 0}}},
        {"a NUL ends the line", std::string("00AB\t1\0\t0\nC\t0\t1\n", 17), {{"C", 0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeList list = parse(c.text);
        // ASSERT rather than EXPECT, so a wrong count stops the row before entryIdAt is asked for
        // an index past the end of the list.
        ASSERT_EQ(list.count(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(list.entryIdAt(i), c.expected[i].id);
            ChangeFlags f = list.changeFlagsFor(c.expected[i].id);
            EXPECT_EQ(f.changed, c.expected[i].changed);
            EXPECT_EQ(f.deleted, c.expected[i].deleted);
        }
    }
    // An ID that never appears in the journal gets both flags zero, so their sum is 0.
    ChangeFlags none = parse("A\t1\t0\n").changeFlagsFor("B");
    EXPECT_EQ(none.changed + none.deleted, 0);
}

TEST(ChangeJournal, FilesAppendAndLoad) {
    test::TestEnv env;
    test::TempDir dir;
    std::string path = dir.file("moddel.trk");
    ChangeList list;
    // A journal that does not exist is reported as Missing, not Error, and leaves the list empty.
    EXPECT_EQ(loadChangeList(path, list), TrackRead::Missing);
    EXPECT_EQ(list.count(), 0u);

    ASSERT_TRUE(appendToFile(path, changedJournalLine("0001")));
    ASSERT_TRUE(appendToFile(path, changedJournalLine("0002")));
    ASSERT_TRUE(appendToFile(path, deletedJournalLine("0001")));
    std::vector<uint8_t> bytes = test::readFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0001\t1\t0\n0002\t1\t0\n0001\t0\t1\n");

    ASSERT_EQ(loadChangeList(path, list), TrackRead::Ok);
    // Three lines name two IDs; the later deleted line for 0001 replaces its earlier changed
    // flags.
    ASSERT_EQ(list.count(), 2u);
    EXPECT_EQ(list.changeFlagsFor("0001").deleted, 1);
    EXPECT_EQ(list.changeFlagsFor("0001").changed, 0);
    EXPECT_EQ(list.changeFlagsFor("0002").changed, 1);

    // A failed append leaves the journal as it was.
    env.fs.failAtCall = env.fs.calls + 2;   // the read passes, the write fails
    EXPECT_FALSE(appendToFile(path, changedJournalLine("0003")));
    // bytes still holds the content read before the failed call, so equality shows that nothing
    // was partly written.
    EXPECT_EQ(test::readFileBytes(path), bytes);
}

TEST(ChangeJournal, OversizedFileIsNotRead) {
    test::TestEnv env;
    test::TempDir dir;
    std::string path = dir.file("moddel.trk");
    // One byte over kMaxTrackFileSize is enough for the file to be refused.
    test::writeFileBytes(path, std::vector<uint8_t>(kMaxTrackFileSize + 1, 'A'));
    ChangeList list;
    EXPECT_EQ(loadChangeList(path, list), TrackRead::Error);
    EXPECT_EQ(list.count(), 0u);
    // The size limit also blocks appending, so an oversized journal is not grown any further.
    EXPECT_FALSE(appendToFile(path, changedJournalLine("0001")));
}

// Unlike the journal, line lists keep a carriage return and split long lines instead of skipping
// them: 300 characters give pieces of 254 and 46.
TEST(LineList, ReadingTable) {
    std::string id254(254, 'C'), id300(300, 'D');
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"plain", "A\nB\n", {"A", "B"}},
        {"no final line feed", "A\nB", {"A", "B"}},
        {"empty lines dropped", "\nA\n\n\nB\n\n", {"A", "B"}},
        {"254 characters fit", id254 + "\nE\n", {id254, "E"}},
        {"longer lines come in 254-character pieces", id300 + "\n", {std::string(254, 'D'), std::string(46, 'D')}},
        {"carriage return is kept", "A\r\n", {"A\r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines(c.text), c.expected);
    }
    // Each entry is followed by a line feed, the last one included, and reading that text back
    // gives the same entries.
    EXPECT_EQ(lineListText({"A", "B"}), "A\nB\n");
    EXPECT_EQ(lines(lineListText({"X1", "X2", "X3"})), (std::vector<std::string>{"X1", "X2", "X3"}));
}

// vanishedEntryIds returns the IDs in before that are missing from now, in before's order.
// Reordering removes nothing, and IDs that are new in now are ignored.
TEST(LineList, VanishedEntries) {
    struct Case {
        std::vector<std::string> before, now, gone;
    } cases[] = {
        {{"A", "B", "C"}, {"A", "C"}, {"B"}},
        {{"A", "B", "C"}, {"C", "B", "A"}, {}},
        {{"A", "B"}, {}, {"A", "B"}},
        {{}, {"A"}, {}},
        {{"A", "B", "C", "D"}, {"D", "X"}, {"A", "B", "C"}},
    };
    for (const auto& c : cases) EXPECT_EQ(vanishedEntryIds(c.before, c.now), c.gone);
}

TEST(SyncMarker, CompletedRunMark) {
    test::TestEnv env;
    test::TempDir dir;
    std::string path = dir.file("lastout.snc");
    // With no marker file, the last run counts as not completed.
    EXPECT_FALSE(lastRunCompleted(path));
    ASSERT_TRUE(writeCompletedRunMark(path));
    // The mark is the single byte '1'.
    EXPECT_EQ(test::readFileBytes(path), std::vector<uint8_t>{'1'});
    EXPECT_TRUE(lastRunCompleted(path));

    // A leading '1' followed only by blanks or CR LF counts as completed. Another digit, a
    // character before the '1', a NUL after it, or a file longer than kMaxMarkerSize does not.
    struct Case { std::string bytes; bool completed; } cases[] = {
        {"1", true}, {"1\r\n", true}, {"1 ", true}, {"", false}, {"0", false}, {"11", false},
        {"x1", false}, {std::string("1\0", 2), false}, {"1" + std::string(kMaxMarkerSize, ' '), false},
    };
    for (const auto& c : cases) {
        test::writeFileBytes(path, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        // The streamed bytes make a failing row identifiable in the output.
        EXPECT_EQ(lastRunCompleted(path), c.completed) << "[" << c.bytes << "]";
    }
}
