// The clipboard block of copied events and pasting it: the layout byte by
// byte, refusal of damaged or hostile blocks, and what a pasted copy keeps,
// loses and where it lands.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/editing/event_clipboard.h"
#include "common/occurrence.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::editing;

namespace {

// Reads a 32-bit value in host byte order; memcpy is used because block offsets such as 8 + 268
// are not aligned for int32_t.
int32_t i32At(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
// Overwrites a 32-bit field in place so a test can damage one header or record field and leave the
// rest of the block intact.
void setI32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

// Every test runs against fakes installed into env(), and the clock starts at 6/15/2024 10:30,
// with set() taking month, day, year, hour and minute. Pastes therefore get predictable stamps.
class ClipboardTest : public ::testing::Test {
protected:
    EnvOverride saved;
    test::FakeClock clock;
    test::ScriptedPrompt prompt;
    test::MapSettings settings;
    EventTable table;

    void SetUp() override {
        env().clock = &clock;
        env().prompt = &prompt;
        env().settings = &settings;
        clock.set(6, 15, 2024, 10, 30);
    }

    // Builds an event on date d and stores it with its comment and exception dates. The returned
    // value is used as the event's index in table.events and as a writeEventBlock index.
    int32_t add(const char* name, int type, Date d, const std::string& comment = "",
                std::vector<ExceptionDate> exceptions = {},
                const std::function<void(Event&)>& change = {}) {
        Event e;
        newEvent(e, d.month, d.day, d.year, -1);
        setField(e.name, name);
        e.type = type;
        // Every non-scheduled type is given a yearly rule on its own month and day, so birthdays,
        // anniversaries and holidays recur on their start date.
        if (type != Scheduled) {
            e.frequency = Yearly;
            e.yearlyMonth = d.month;
            e.yearlyDate = d.day;
        }
        // The change callback runs last, so a test can override anything set above, including the
        // yearly rule.
        if (change) change(e);
        return addEvent(table, e, comment, exceptions);
    }
};

}  // namespace

// Block layout: an 8-byte header holds the event count and the comment area size. Fixed 2044-byte
// records follow, then the comment area, then 12-byte exception dates.
TEST_F(ClipboardTest, BlockLayoutHoldsHeaderRecordsCommentsAndExceptionsInOrder) {
    add("First", Scheduled, {3, 1, 2024}, "abc", {{3, 8, 2024}},
        [](Event& e) { e.frequency = Weekly; e.weeklyDays = 1 << 5; });
    add("Second", Birthday, {4, 2, 1980});
    // The first event has a 3-character comment and one exception. The second has neither.
    const std::vector<uint8_t> block = writeEventBlock(table, {0, 1});

    // Two events, comments of 3 and 0 characters, one and no exception.
    ASSERT_EQ(block.size(), 8u + 2 * 2044 + 4 + 1 + 12);
    EXPECT_EQ(i32At(block, 0), 2);
    // The comment area is 5 bytes: "abc" plus its NUL is 4, and the empty comment still takes 1
    // byte for its NUL.
    EXPECT_EQ(i32At(block, 4), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[8 + 12])), "First");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[8 + 2044 + 12])), "Second");
    EXPECT_EQ(i32At(block, 8 + 268), 4);          // comment length with its NUL
    EXPECT_EQ(i32At(block, 8 + 1636), 1);         // exception count
    EXPECT_EQ(i32At(block, 8 + 2044 + 268), 1);
    // The comment area starts right after the last record, with comments packed in record order.
    const size_t comments = 8 + 2 * 2044;
    EXPECT_EQ(std::memcmp(&block[comments], "abc\0\0", 5), 0);
    // The exception follows the comment area as three int32 values: month 3, day 8, year 2024.
    EXPECT_EQ(i32At(block, comments + 5), 3);
    EXPECT_EQ(i32At(block, comments + 9), 8);
    EXPECT_EQ(i32At(block, comments + 13), 2024);

    // Only the indexes asked for, in the order asked; none left: no block.
    const std::vector<uint8_t> one = writeEventBlock(table, {1, 7, -1});
    EXPECT_EQ(one.size(), 8u + 2044 + 1);
    // If no asked index names an event, an empty vector is returned rather than a header with
    // count 0.
    EXPECT_TRUE(writeEventBlock(table, {5}).empty());
}

// Round trip: the events are written out of table order and read back. Trailing filler is
// accepted, and each field must match the table.
TEST_F(ClipboardTest, ReadingAWrittenBlockGivesTheSameEventsAndToleratesSlack) {
    add("Team meeting", Scheduled, {1, 8, 2024}, "room 4\r\nbring notes", {{1, 15, 2024}, {2, 5, 2024}},
        [](Event& e) { e.frequency = Weekly; e.weeklyDays = 1 << 1; });
    add("Gran", Birthday, {2, 29, 1940}, "");
    // The comment holds an embedded NUL. It is compared against whatever addEvent stored for it,
    // so the block must carry that stored comment exactly.
    add("Odd bytes", Scheduled, {5, 5, 2024}, std::string("a\0b", 3));
    std::vector<uint8_t> block = writeEventBlock(table, {2, 0, 1});
    block.resize(block.size() + 16, 0xCC);   // a global block may be rounded up

    std::vector<StoredEvent> read;
    ASSERT_EQ(readEventBlock(block.data(), block.size(), read), BlockError::None);
    ASSERT_EQ(read.size(), 3u);
    // Read results come back in the order the indexes were given to writeEventBlock, not in table
    // order.
    const int32_t order[] = {2, 0, 1};
    for (size_t i = 0; i < 3; ++i) {
        const StoredEvent& want = table.events[size_t(order[i])];
        SCOPED_TRACE(fieldText(want.ev.name));
        // The whole Event is compared byte for byte, so every record field must survive the trip.
        EXPECT_EQ(std::memcmp(&read[i].ev, &want.ev, sizeof(Event)), 0);
        EXPECT_EQ(read[i].comment, want.comment);
        ASSERT_EQ(read[i].exceptions.size(), want.exceptions.size());
        for (size_t k = 0; k < want.exceptions.size(); ++k)
            EXPECT_EQ(std::memcmp(&read[i].exceptions[k], &want.exceptions[k], 12), 0);
    }
}

// Each case damages a copy of a good two-event block. The reader must return the expected error
// and leave its output empty, and canPasteBlockOnDay must refuse the same bytes.
TEST_F(ClipboardTest, DamagedOrHostileBlocksAreRefusedWhole) {
    add("A", Scheduled, {3, 1, 2024}, "xy", {{3, 1, 2025}},
        [](Event& e) { e.frequency = Yearly; e.yearlyMonth = 3; e.yearlyDate = 1; });
    add("B", Scheduled, {3, 2, 2024}, "z");
    // Event A has a 2-character comment and one exception. B has a 1-character comment and none,
    // so the comment area is 3 + 2 = 5 bytes.
    const std::vector<uint8_t> good = writeEventBlock(table, {0, 1});
    // rec0 and rec1 are where the two records begin, one 2044-byte record apart.
    const size_t rec0 = 8, rec1 = 8 + 2044;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        BlockError expected;
    };
    // In this table, "count that wraps" uses 0x7FFFFFFF records, whose 2044-byte size overflows 32
    // bits, so the size check must not wrap. Setting A's comment length to 5 runs past the 5-byte
    // area. Setting it to 2 leaves 2 + 2 = 4 bytes, short of the 5 declared. Popping one byte cuts
    // the last exception. B is a scheduled event, yet holiday rule 37 is still refused.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, BlockError::TooShort},
        {"header only", [](auto& b) { b.resize(7); }, BlockError::TooShort},
        {"no events", [](auto& b) { setI32(b, 0, 0); }, BlockError::BadCount},
        {"negative count", [](auto& b) { setI32(b, 0, -2); }, BlockError::BadCount},
        {"negative comment area", [](auto& b) { setI32(b, 4, -1); }, BlockError::BadCount},
        {"count past the block", [](auto& b) { setI32(b, 0, 3); }, BlockError::TooShort},
        {"count that wraps 32 bits", [](auto& b) { setI32(b, 0, 0x7FFFFFFF); }, BlockError::TooShort},
        {"comment area past the block", [](auto& b) { setI32(b, 4, 0x7FFFFFF0); }, BlockError::TooShort},
        {"records cut", [&](auto& b) { b.resize(rec1 + 100); }, BlockError::TooShort},
        {"comment length 0", [&](auto& b) { setI32(b, rec0 + 268, 0); }, BlockError::BadComment},
        {"comment length negative", [&](auto& b) { setI32(b, rec1 + 268, -5); }, BlockError::BadComment},
        {"comment past the area", [&](auto& b) { setI32(b, rec0 + 268, 5); }, BlockError::BadComment},
        {"comments short of the area", [&](auto& b) { setI32(b, rec0 + 268, 2); },
         BlockError::CommentAreaMismatch},
        {"exceptions negative", [&](auto& b) { setI32(b, rec0 + 1636, -1); }, BlockError::BadExceptions},
        {"exceptions past the block", [&](auto& b) { setI32(b, rec1 + 1636, 2); }, BlockError::BadExceptions},
        {"exceptions huge", [&](auto& b) { setI32(b, rec0 + 1636, 0x7FFFFFFF); }, BlockError::BadExceptions},
        {"exceptions cut", [&](auto& b) { b.pop_back(); }, BlockError::BadExceptions},
        {"type 0", [&](auto& b) { setI32(b, rec1 + 276, 0); }, BlockError::BadField},
        {"type 5", [&](auto& b) { setI32(b, rec1 + 276, 5); }, BlockError::BadField},
        {"frequency 5", [&](auto& b) { setI32(b, rec1 + 284, 5); }, BlockError::BadField},
        {"holiday rule 37", [&](auto& b) { setI32(b, rec1 + 280, 37); }, BlockError::BadField},
        {"yearly interval 0", [&](auto& b) { setI32(b, rec0 + 352, 0); }, BlockError::BadField},
        {"yearly interval 1000", [&](auto& b) { setI32(b, rec0 + 352, 1000); }, BlockError::BadField},
        {"yearly month 13", [&](auto& b) { setI32(b, rec0 + 344, 13); }, BlockError::BadField},
    };
    // This confirms the undamaged block reads cleanly, so each failure below comes from its one
    // change.
    std::vector<StoredEvent> unchanged;
    ASSERT_EQ(readEventBlock(good.data(), good.size(), unchanged), BlockError::None);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = good;
        c.damage(b);
        // The output starts with one element so that a refusal is seen to clear it, not merely
        // leave it untouched.
        std::vector<StoredEvent> out(1);
        EXPECT_EQ(readEventBlock(b.data(), b.size(), out), c.expected);
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(canPasteBlockOnDay(b.data(), b.size()));
    }
    // A null buffer is refused as too short even when a nonzero size is passed.
    EXPECT_EQ(readEventBlock(nullptr, 100, unchanged), BlockError::TooShort);
}

// recordFieldsValid checks only the fields of the rule the event actually follows. Monthly by date
// ignores the position fields, and built-in holidays (rule 0 or above) ignore the rule fields.
// Birthdays ignore them too. A holiday with rule -1 follows its own yearly rule, so a yearly
// interval of 0 is refused.
TEST_F(ClipboardTest, RuleFieldsAreCheckedWhereTheRuleIsFollowed) {
    struct Case {
        const char* what;
        int type;
        std::function<void(Event&)> change;
        bool valid;
    };
    // weeklyDays 128 sets bit 7, above the seven day bits, and is refused. A daily interval of 999
    // is still accepted.
    const Case cases[] = {
        {"daily interval 0", Scheduled, [](Event& e) { e.frequency = Daily; e.dailyInterval = 0; }, false},
        {"daily interval 999", Scheduled, [](Event& e) { e.frequency = Daily; e.dailyInterval = 999; }, true},
        {"weekly days past Saturday", Scheduled,
         [](Event& e) { e.frequency = Weekly; e.weeklyDays = 128; }, false},
        {"monthly position 5", Scheduled,
         [](Event& e) { e.frequency = Monthly; e.monthlyByPosition = 1; e.monthlyPosition = 5; }, false},
        {"monthly day kind 10", Scheduled,
         [](Event& e) { e.frequency = Monthly; e.monthlyByPosition = 1; e.monthlyDayKind = 10; }, false},
        {"monthly by date interval 0", Scheduled,
         [](Event& e) { e.frequency = Monthly; e.monthlyDateInterval = 0; }, false},
        {"monthly by date ignores position", Scheduled,
         [](Event& e) { e.frequency = Monthly; e.monthlyPosition = 9; }, true},
        {"yearly position month 0", Scheduled,
         [](Event& e) { e.frequency = Yearly; e.yearlyByPosition = 1; e.yearlyPositionMonth = 0; }, false},
        {"holiday without rule checks its rule", Holiday,
         [](Event& e) { e.holidayRule = -1; e.yearlyInterval = 0; }, false},
        {"built-in holiday ignores the rule fields", Holiday,
         [](Event& e) { e.holidayRule = 4; e.yearlyInterval = 0; }, true},
        {"birthday ignores the rule fields", Birthday, [](Event& e) { e.dailyInterval = -7; }, true},
        {"holiday rule -2", Holiday, [](Event& e) { e.holidayRule = -2; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Event e;
        newEvent(e, 4, 10, 2024, -1);
        e.type = c.type;
        // Non-scheduled events get a yearly frequency before the change, matching how add() builds
        // them.
        if (c.type != Scheduled) e.frequency = Yearly;
        c.change(e);
        EXPECT_EQ(recordFieldsValid(e), c.valid);
    }
}

// The name, email, colour and category fields are filled with no terminator. Reading must put a
// NUL in each field's last byte, so the lengths become width minus one: 255 of 256, 79 of 80, 7 of
// 8 and 255 of 256.
TEST_F(ClipboardTest, TextFieldsOfAReadBlockAreTerminated) {
    add("x", Scheduled, {3, 1, 2024});
    std::vector<uint8_t> b = writeEventBlock(table, {0});
    std::memset(&b[8 + 12], 'N', 256);                 // name without a NUL
    std::memset(&b[8 + 416], 'E', 80);                 // emailTo
    // The 16 bytes at +1644 cover both 8-byte colour fields.
    std::memset(&b[8 + 1644], 'F', 16);                // both colours
    std::memset(&b[8 + 1764], 'C', 256);               // categories
    std::vector<StoredEvent> out;
    ASSERT_EQ(readEventBlock(b.data(), b.size(), out), BlockError::None);
    EXPECT_EQ(std::strlen(out[0].ev.name), 255u);
    EXPECT_EQ(std::strlen(out[0].ev.emailTo), 79u);
    EXPECT_EQ(std::strlen(out[0].ev.foregroundColor), 7u);
    EXPECT_EQ(std::strlen(out[0].ev.backgroundColor), 7u);
    EXPECT_EQ(std::strlen(out[0].ev.categories), 255u);
}

// Birthdays and anniversaries are single-date even with exceptions. Scheduled one-time and
// yearly-by-date events are single-date, except a yearly one with an exception. Own holidays (rule
// -1) are single-date only when yearly by date. Built-in holidays never are.
TEST_F(ClipboardTest, SingleDateEvents) {
    struct Case {
        const char* what;
        int type;
        std::function<void(Event&)> change;
        bool single;
    };
    const Case cases[] = {
        {"birthday", Birthday, [](Event&) {}, true},
        {"anniversary with exceptions", Anniversary, [](Event& e) { e.exceptionCount = 2; }, true},
        {"one time", Scheduled, [](Event& e) { e.frequency = OneTime; }, true},
        {"yearly by date", Scheduled, [](Event& e) { e.frequency = Yearly; }, true},
        {"yearly by date with an exception", Scheduled,
         [](Event& e) { e.frequency = Yearly; e.exceptionCount = 1; }, false},
        {"yearly by position", Scheduled, [](Event& e) { e.frequency = Yearly; e.yearlyByPosition = 1; }, false},
        {"weekly", Scheduled, [](Event& e) { e.frequency = Weekly; }, false},
        {"daily", Scheduled, [](Event& e) { e.frequency = Daily; }, false},
        {"monthly", Scheduled, [](Event& e) { e.frequency = Monthly; }, false},
        {"own holiday yearly by date", Holiday, [](Event& e) { e.holidayRule = -1; e.frequency = Yearly; }, true},
        {"built-in holiday", Holiday, [](Event& e) { e.holidayRule = 3; e.frequency = Yearly; }, false},
        {"own holiday by position", Holiday,
         [](Event& e) { e.holidayRule = -1; e.frequency = Yearly; e.yearlyByPosition = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Event e;
        newEvent(e, 4, 10, 2024, -1);
        e.type = c.type;
        c.change(e);
        EXPECT_EQ(isSingleDateEvent(e), c.single);
    }
}

// One event that is not single-date is enough to refuse pasting the whole block onto a day.
TEST_F(ClipboardTest, CanPasteOnADayOnlyWhenEveryEventIsSingleDate) {
    add("Birthday", Birthday, {3, 5, 1970});
    add("Weekly", Scheduled, {3, 5, 2024}, "", {}, [](Event& e) { e.frequency = Weekly; });
    const auto single = writeEventBlock(table, {0});
    const auto mixed = writeEventBlock(table, {0, 1});
    EXPECT_TRUE(canPasteBlockOnDay(single.data(), single.size()));
    EXPECT_FALSE(canPasteBlockOnDay(mixed.data(), mixed.size()));
}

// Pasting the same read events twice adds two independent copies. Each copy gets a new unique id,
// loses its sync identity and gets fresh stamps from the paste time. The original is left
// untouched.
TEST_F(ClipboardTest, PastedCopiesAreNewEventsWithoutSyncIdentities) {
    // The returned value is the new event's index, used below to copy its record and write the
    // block.
    const int32_t i = add("Synced", Scheduled, {7, 4, 2024}, "note", {{7, 11, 2024}}, [](Event& e) {
        e.frequency = Weekly;
        e.weeklyDays = 1 << 4;
        e.handheldSyncFlags = 0;
        e.outlookSyncFlags = 0;
        e.handheldRecordId = 77;
        e.outlookRecordId = 4242;
        e.outlookChild = 1;
        e.setAckThroughDate({7, 11, 2024});
        e.alarmDaysPrior = 9;
        setField(e.categories, "Work");
        e.created = {1, 2, 2020, 3, 4, 5};
    });
    const Event original = table.events[size_t(i)].ev;
    const auto block = writeEventBlock(table, {i});
    std::vector<StoredEvent> read;
    ASSERT_EQ(readEventBlock(block.data(), block.size(), read), BlockError::None);
    // The clock is moved past setup, so stamps on the pasted copies come from the paste time,
    // 8/1/2024 14:05.
    clock.set(8, 1, 2024, 14, 5);

    // No target day is given, so the copies keep their dates.
    const PasteOutcome first = pasteEvents(table, read, std::nullopt);
    const PasteOutcome second = pasteEvents(table, read, std::nullopt);
    ASSERT_EQ(first.added, 1);
    ASSERT_EQ(second.added, 1);
    EXPECT_FALSE(first.failed);
    ASSERT_EQ(table.count(), 3);
    // The original took unique id 1, so the two pastes get ids 2 and 3, and lastUniqueId follows
    // them.
    EXPECT_EQ(first.newIds, std::vector<int32_t>{2});
    EXPECT_EQ(second.newIds, std::vector<int32_t>{3});
    EXPECT_EQ(table.lastUniqueId, 3);

    // The original is untouched.
    const int32_t o = findEventByUniqueId(table, original.uniqueId);
    EXPECT_EQ(std::memcmp(&table.events[size_t(o)].ev, &original, sizeof(Event)), 0);

    for (int32_t id : {2, 3}) {
        SCOPED_TRACE(id);
        const StoredEvent& s = table.events[size_t(findEventByUniqueId(table, id))];
        // Both sync flags are set to 1 and the record ids are cleared, even though the original
        // had flags 0 and ids 77 and 4242.
        EXPECT_EQ(s.ev.handheldSyncFlags, 1);
        EXPECT_EQ(s.ev.outlookSyncFlags, 1);
        EXPECT_EQ(s.ev.handheldRecordId, 0);
        EXPECT_EQ(s.ev.outlookRecordId, 0);
        EXPECT_EQ(s.ev.outlookChild, 0);
        // The acknowledged-through date becomes the day before the paste day: 8/1 gives 7/31.
        EXPECT_EQ(s.ev.ackThroughDate(), (Date{7, 31, 2024}));
        EXPECT_EQ(s.ev.ackStampMonth, 8);
        EXPECT_EQ(s.ev.ackStampDay, 1);
        EXPECT_EQ(s.ev.ackStampHour, 14);
        EXPECT_EQ(s.ev.ackStampMinute, 5);
        // UTC is local + 4 hours in the fake clock.
        EXPECT_EQ(s.ev.created.hour, 18);
        EXPECT_EQ(s.ev.modified.hour, 18);
        EXPECT_EQ(s.ev.created.year, 2024);
        // Everything else as copied.
        EXPECT_STREQ(s.ev.name, "Synced");
        EXPECT_EQ(s.ev.startDate(), (Date{7, 4, 2024}));
        EXPECT_EQ(s.ev.weeklyDays, 1 << 4);
        EXPECT_EQ(s.ev.alarmDaysPrior, 9);
        EXPECT_STREQ(s.ev.categories, "Work");
        EXPECT_EQ(s.comment, "note");
        ASSERT_EQ(s.exceptions.size(), 1u);
        EXPECT_EQ(s.exceptions[0].day, 11);
        EXPECT_EQ(s.ev.exceptionCount, 1);
    }
}

// With a target day, single-date events are moved onto it and all others are pasted unchanged.
// Birthdays, anniversaries, yearly scheduled events and own holidays keep their start year and
// take the target month and day. One-time events take the whole target date.
TEST_F(ClipboardTest, PastingOnADayMovesSingleDateEventsOnly) {
    struct Case {
        const char* what;
        int type;
        Date start;
        std::function<void(Event&)> change;
        Date target;
        Date expectedStart;   // after the paste
        bool occursOnTarget;
    };
    auto none = [](Event&) {};
    // A birthday from 3/1/1990 cannot sit on February 29 in 1990, so it takes the target year
    // 2028. One from 1988, a leap year, keeps 1988. The invalid target 2/30 leaves the event as it
    // was.
    const Case cases[] = {
        {"birthday keeps its year", Birthday, {10, 9, 1970}, none, {3, 5, 2026}, {3, 5, 1970}, true},
        {"anniversary keeps its year", Anniversary, {6, 1, 1999}, none, {12, 31, 2025}, {12, 31, 1999}, true},
        {"one time takes the date", Scheduled, {1, 2, 2024}, none, {9, 9, 2027}, {9, 9, 2027}, true},
        {"yearly scheduled moves its day", Scheduled, {5, 20, 2020},
         [](Event& e) { e.frequency = Yearly; e.yearlyMonth = 5; e.yearlyDate = 20; },
         {8, 14, 2026}, {8, 14, 2020}, true},
        {"own holiday moves its day", Holiday, {11, 3, 2001},
         [](Event& e) { e.holidayRule = -1; }, {11, 7, 2024}, {11, 7, 2001}, true},
        {"birthday onto February 29 from a common year", Birthday, {3, 1, 1990}, none,
         {2, 29, 2028}, {2, 29, 2028}, true},
        {"birthday onto February 29 from a leap year", Birthday, {3, 1, 1988}, none,
         {2, 29, 2028}, {2, 29, 1988}, true},
        {"weekly is pasted unchanged", Scheduled, {4, 1, 2024},
         [](Event& e) { e.frequency = Weekly; e.weeklyDays = 1 << 1; }, {4, 5, 2024}, {4, 1, 2024}, false},
        {"built-in holiday is pasted unchanged", Holiday, {1, 1, 2000},
         [](Event& e) { e.holidayRule = 0; }, {3, 3, 2024}, {1, 1, 2000}, false},
        {"an invalid target changes nothing", Birthday, {10, 9, 1970}, none, {2, 30, 2024},
         {10, 9, 1970}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is reset for each case, so the pasted copy is always found by its new id
        // alone.
        table = EventTable{};
        add(c.what, c.type, c.start, "", {}, c.change);
        const auto block = writeEventBlock(table, {0});
        std::vector<StoredEvent> read;
        ASSERT_EQ(readEventBlock(block.data(), block.size(), read), BlockError::None);
        const PasteOutcome out = pasteEvents(table, read, c.target);
        ASSERT_EQ(out.added, 1);
        const StoredEvent& s = table.events[size_t(findEventByUniqueId(table, out.newIds[0]))];
        EXPECT_EQ(s.ev.startDate(), c.expectedStart);
        EXPECT_TRUE(isValidDate(s.ev.startDate()));
        // The yearly month and day are checked only for events that follow a yearly rule and were
        // actually moved.
        if (c.type != Scheduled || s.ev.frequency == Yearly) {
            if (c.occursOnTarget) {
                EXPECT_EQ(s.ev.yearlyMonth, c.target.month);
                EXPECT_EQ(s.ev.yearlyDate, c.target.day);
            }
        }
        // occursOn is asked only for a real date, so the 2/30 case checks just the unchanged
        // start.
        if (isValidDate(c.target))
            EXPECT_EQ(occursOn(s, c.target), c.occursOnTarget);
    }
}

// Cells are joined with tabs and each row ends with a newline, even when a cell is empty. In the
// second call the flags are {false, true}: the first cell is cut to 511 characters, while the
// second keeps all 600. No rows give an empty string.
TEST_F(ClipboardTest, PlainTextJoinsCellsWithTabsAndCutsLimitedCells) {
    const std::string long600(600, 'x');
    EXPECT_EQ(eventRowsText({{"Ann", "3/5/2026", "Birthday"}, {"B", "", "One Time"}}),
              "Ann\t3/5/2026\tBirthday\nB\t\tOne Time\n");
    EXPECT_EQ(eventRowsText({{long600, long600}}, {false, true}),
              std::string(511, 'x') + "\t" + long600 + "\n");
    EXPECT_EQ(eventRowsText({}), "");
}
