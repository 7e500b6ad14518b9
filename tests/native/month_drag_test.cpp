// Dragging events to another day: which events move, what the moved or
// copied event looks like to the sync partners, acknowledgment and deletion.
#include <gtest/gtest.h>

#include <cstring>

#include "app/views/month_drag.h"
#include "common/occurrence.h"
#include "support/test_env.h"

namespace tavrin::views {
namespace {

// Tests dropEventOnDate, which moves or copies an event from the month view onto another day, and
// isDragMovable, which decides which events may take part. A move adds a fresh event under a new
// unique id and deletes the old one, reporting its id through the logGoogleDelete hook. With the
// conduit/outinst setting on, the old one stays as a tombstone instead. A copy leaves the original
// untouched. The tests check the new event's start date and year, sync flags, record ids,
// timestamps, comment and acknowledgment. They also check that a bad index, an invalid date or a
// shown year without an occurrence changes nothing.
StoredEvent makeEvent(const std::string& name, int32_t type, int32_t frequency, int32_t month,
                      int32_t day, int32_t year) {
    StoredEvent s;
    newEvent(s, month, day, year, -1);
    setField(s.ev.name, name);
    s.ev.type = type;
    s.ev.frequency = frequency;
    // -1 keeps a holiday tied to its date. A rule such as the 3 used below makes it built-in and
    // not movable.
    s.ev.holidayRule = -1;
    // Sets every kind of recurrence to repeat each time on the given month and day, so the
    // frequency alone decides how the event recurs.
    s.ev.dailyInterval = 1;
    s.ev.weeklyInterval = 1;
    s.ev.weeklyDays = 0x7F;
    s.ev.monthlyDateInterval = 1;
    s.ev.monthlyDate = day;
    s.ev.yearlyInterval = 1;
    s.ev.yearlyMonth = month;
    s.ev.yearlyDate = day;
    // Brings the stored counts in line once the fields are set. The move test calls it again after
    // changing the comment.
    s.syncCounts();
    return s;
}

class MonthDrag : public testing::Test {
protected:
    void SetUp() override {
        env_.clock.set(3, 1, 2026, 9, 0);   // UTC 13:00
        // Collects the ids a move reports through the delete hook; a copy adds none.
        env().logGoogleDelete = [this](int32_t id) { googleLog.push_back(id); };
    }
    // Returns the index addEvent reports, not the unique id.
    int32_t add(const StoredEvent& s) { return addEvent(table, s.ev, s.comment, s.exceptions); }
    // Looks events up by unique id, since a move changes both indexes and ids.
    const StoredEvent& byId(int32_t id) { return table.events[size_t(findEventByUniqueId(table, id))]; }

    test::TestEnv env_;
    EventTable table;
    std::vector<int32_t> googleLog;
};

TEST_F(MonthDrag, WhichEventsMayMove) {
    struct Case {
        const char* what;
        StoredEvent event;
        bool movable;
    };
    // Takes the event by value and returns the changed copy, so each case starts from a fresh
    // event.
    auto with = [](StoredEvent s, auto change) { change(s); return s; };
    // A deleted occurrence on this date makes a yearly event unmovable.
    ExceptionDate ex{3, 10, 2027};
    Case cases[] = {
        {"birthday", makeEvent("b", Birthday, OneTime, 3, 10, 1990), true},
        {"anniversary", makeEvent("a", Anniversary, Yearly, 3, 10, 2000), true},
        {"one time", makeEvent("o", Scheduled, OneTime, 3, 10, 2026), true},
        {"yearly by date", makeEvent("y", Scheduled, Yearly, 3, 10, 2020), true},
        {"yearly by position",
         with(makeEvent("y", Scheduled, Yearly, 3, 10, 2020), [](StoredEvent& s) { s.ev.yearlyByPosition = 1; }),
         false},
        {"yearly with a deleted occurrence",
         with(makeEvent("y", Scheduled, Yearly, 3, 10, 2020), [&](StoredEvent& s) { s.exceptions = {ex}; }),
         false},
        {"daily", makeEvent("d", Scheduled, Daily, 3, 10, 2026), false},
        {"weekly", makeEvent("w", Scheduled, Weekly, 3, 10, 2026), false},
        {"monthly", makeEvent("m", Scheduled, Monthly, 3, 10, 2026), false},
        {"holiday by date", makeEvent("h", Holiday, Yearly, 3, 10, 1900), true},
        {"built-in holiday",
         with(makeEvent("h", Holiday, Yearly, 12, 25, 1900), [](StoredEvent& s) { s.ev.holidayRule = 3; }),
         false},
        {"holiday by position",
         with(makeEvent("h", Holiday, Yearly, 3, 10, 1900), [](StoredEvent& s) { s.ev.yearlyByPosition = 1; }),
         false},
        {"tombstone",
         with(makeEvent("t", Scheduled, OneTime, 3, 10, 2026), [](StoredEvent& s) { s.ev.outlookSyncFlags = 3; }),
         false},
    };
    for (const Case& c : cases) {
        // The predicate and an actual drop on March 20, 2026 must agree in every case.
        EXPECT_EQ(isDragMovable(c.event.ev, c.event.exceptions), c.movable) << c.what;
        EventTable t;
        addEvent(t, c.event.ev, c.event.comment, c.event.exceptions);
        // Each event sits alone in its own table, at index 0.
        DropOutcome o = dropEventOnDate(t, 0, {3, 20, 2026}, 2026, false);
        EXPECT_EQ(o.result == DropResult::Ignored, !c.movable) << c.what;
    }
}

TEST_F(MonthDrag, MoveIsADeleteAndAnAddForTheSyncPartners) {
    StoredEvent s = makeEvent("dentist", Scheduled, OneTime, 3, 10, 2026);
    s.comment = "bring the card";
    // Zeroed flags and nonzero record ids let the checks below show that the move resets both.
    s.ev.handheldSyncFlags = 0;
    s.ev.outlookSyncFlags = 0;
    s.ev.handheldRecordId = 41;
    s.ev.outlookRecordId = 42;
    s.ev.outlookChild = 1;
    s.ev.created = {1, 2, 2020, 3, 4, 5};
    s.ev.modified = {1, 2, 2021, 3, 4, 5};
    // Updates the counts after the comment is set. commentLength 15 below is one more than the
    // comment's 14 characters.
    s.syncCounts();
    // Added first, so it takes unique id 1 and the dentist takes id 2; the moved event then gets
    // 3.
    add(makeEvent("other", Scheduled, OneTime, 3, 1, 2026));
    int32_t index = add(s);
    int32_t oldId = table.events[size_t(index)].ev.uniqueId;

    DropOutcome o = dropEventOnDate(table, index, {4, 2, 2027}, 2026, false);
    ASSERT_EQ(o.result, DropResult::Moved);
    ASSERT_EQ(table.count(), 2);   // Outlook sync is off: the original is gone
    EXPECT_EQ(findEventByUniqueId(table, oldId), -1);
    // The old id reaches the delete hook exactly once.
    EXPECT_EQ(googleLog, std::vector<int32_t>{oldId});
    EXPECT_EQ(o.uniqueId, 3);
    EXPECT_EQ(findEventByUniqueId(table, o.uniqueId), o.index);

    const Event& e = byId(o.uniqueId).ev;
    EXPECT_EQ(e.startDate(), (Date{4, 2, 2027}));   // one time: the year moves too
    EXPECT_EQ(e.handheldSyncFlags, 1);
    EXPECT_EQ(e.outlookSyncFlags, 1);
    EXPECT_EQ(e.handheldRecordId, 0);
    EXPECT_EQ(e.outlookRecordId, 0);
    EXPECT_EQ(e.outlookChild, 0);
    // The clock reads 9:00 local time, stored as 13:00 UTC. Both stamps must equal this moment,
    // compared byte for byte.
    UtcStamp now{3, 1, 2026, 13, 0, 0};
    EXPECT_EQ(std::memcmp(&e.created, &now, sizeof now), 0);
    EXPECT_EQ(std::memcmp(&e.modified, &now, sizeof now), 0);
    EXPECT_EQ(byId(o.uniqueId).comment, "bring the card");
    EXPECT_EQ(e.commentLength, 15);
}

TEST_F(MonthDrag, MoveOfAnOutlookEventLeavesATombstoneBesideTheNewEvent) {
    // With this setting on, the original stays in the table as a tombstone that keeps its record
    // id.
    env_.settings.ints["conduit/outinst"] = 1;
    StoredEvent s = makeEvent("synced", Birthday, OneTime, 3, 10, 1990);
    s.ev.outlookRecordId = 42;
    int32_t index = add(s);
    int32_t oldId = table.events[size_t(index)].ev.uniqueId;
    DropOutcome o = dropEventOnDate(table, index, {3, 12, 2026}, 2026, false);
    ASSERT_EQ(o.result, DropResult::Moved);
    ASSERT_EQ(table.count(), 2);
    EXPECT_TRUE(byId(oldId).ev.isTombstone());   // Outlook deletes its appointment
    EXPECT_EQ(byId(oldId).ev.outlookRecordId, 42);
    EXPECT_EQ(byId(o.uniqueId).ev.outlookRecordId, 0);   // and adds a new one
    EXPECT_FALSE(byId(o.uniqueId).ev.isTombstone());
    EXPECT_EQ(byId(o.uniqueId).ev.startDate(), (Date{3, 12, 1990}));   // the birth year stays
}

TEST_F(MonthDrag, CopyKeepsTheOriginalAndGetsItsOwnIdentity) {
    StoredEvent s = makeEvent("Fair", Scheduled, Yearly, 6, 1, 2020);
    s.ev.outlookRecordId = 7;
    s.comment = "tickets";
    s.syncCounts();
    int32_t index = add(s);
    int32_t oldId = table.events[size_t(index)].ev.uniqueId;
    // The copy flag is true: the original stays and no delete is reported.
    DropOutcome o = dropEventOnDate(table, index, {6, 8, 2026}, 2026, true);
    ASSERT_EQ(o.result, DropResult::Copied);
    ASSERT_EQ(table.count(), 2);
    EXPECT_TRUE(googleLog.empty());
    const Event& orig = byId(oldId).ev;
    EXPECT_EQ(orig.outlookRecordId, 7);
    EXPECT_EQ(orig.startDate(), (Date{6, 1, 2020}));
    const StoredEvent& copy = byId(o.uniqueId);
    EXPECT_NE(o.uniqueId, oldId);
    EXPECT_EQ(copy.ev.outlookRecordId, 0);
    EXPECT_EQ(copy.ev.startDate(), (Date{6, 8, 2020}));   // yearly: the start year stays
    EXPECT_EQ(copy.ev.yearlyMonth, 6);
    EXPECT_EQ(copy.ev.yearlyDate, 8);
    // The copy's yearly month and date now point at June 8, so it recurs there and not on June 1.
    EXPECT_TRUE(occursOn(copy, {6, 8, 2026}));
    EXPECT_FALSE(occursOn(copy, {6, 1, 2026}));
    EXPECT_EQ(copy.comment, "tickets");
}

TEST_F(MonthDrag, DropOnFebruary29KeepsAValidDate) {
    // The kinds that keep their own year take the target's year only when
    // their year has no February 29; the moved event then falls on the day
    // it was dropped on.
    struct Case {
        const char* what;
        StoredEvent event;
        int32_t shownYear;
        Date target;
        Date expectedStart;
    };
    Case cases[] = {
        {"birthday from a common year", makeEvent("b", Birthday, OneTime, 3, 1, 1990), 2028,
         {2, 29, 2028}, {2, 29, 2028}},
        {"birthday from a leap year", makeEvent("b", Birthday, OneTime, 3, 1, 1988), 2028,
         {2, 29, 2028}, {2, 29, 1988}},
        {"anniversary from a common year", makeEvent("a", Anniversary, Yearly, 2, 10, 2001), 2024,
         {2, 29, 2024}, {2, 29, 2024}},
        {"yearly scheduled from a common year", makeEvent("y", Scheduled, Yearly, 4, 2, 2021), 2032,
         {2, 29, 2032}, {2, 29, 2032}},
        {"own holiday from a common year", makeEvent("h", Holiday, Yearly, 1, 15, 1900), 2028,
         {2, 29, 2028}, {2, 29, 2028}},
        {"one time takes the whole date", makeEvent("o", Scheduled, OneTime, 3, 1, 2027), 2027,
         {2, 29, 2028}, {2, 29, 2028}},
        {"birthday onto February 28 keeps its year", makeEvent("b", Birthday, OneTime, 3, 1, 1990),
         2028, {2, 28, 2028}, {2, 28, 1990}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs as a move and as a copy, with the same expected start.
        for (bool copy : {false, true}) {
            EventTable t;
            addEvent(t, c.event.ev, c.event.comment, c.event.exceptions);
            DropOutcome o = dropEventOnDate(t, 0, c.target, c.shownYear, copy);
            ASSERT_EQ(o.result, copy ? DropResult::Copied : DropResult::Moved);
            const StoredEvent& moved = t.events[size_t(o.index)];
            EXPECT_TRUE(isValidDate(moved.ev.startDate()));
            EXPECT_EQ(moved.ev.startDate(), c.expectedStart);
            // Searching from January 1 of the target year must land exactly on the dropped date.
            std::optional<Date> next = nextOccurrence(moved, Date{1, 1, c.target.year});
            ASSERT_TRUE(next.has_value());
            EXPECT_EQ(*next, c.target);
        }
    }
}

TEST_F(MonthDrag, AcknowledgmentFollowsTheOccurrenceOfTheShownYear) {
    struct Case {
        // ack is the acknowledged-through date before the drop; want is the copy's date after a
        // drop on March 20, 2026.
        Date ack;
        Date want;
    } cases[] = {
        {{3, 10, 2026}, {3, 20, 2026}},   // the 2026 occurrence was acknowledged
        {{3, 9, 2026}, {3, 19, 2026}},    // it was not: the day before the target
        {{0, 0, 0}, {3, 19, 2026}},
    };
    for (const Case& c : cases) {
        EventTable t;
        StoredEvent s = makeEvent("b", Birthday, OneTime, 3, 10, 1990);
        s.ev.setAckThroughDate(c.ack);
        addEvent(t, s.ev, s.comment, s.exceptions);
        DropOutcome o = dropEventOnDate(t, 0, {3, 20, 2026}, 2026, true);
        ASSERT_EQ(o.result, DropResult::Copied);
        // The copy is read at the new index the outcome reports, not at the original's index 0.
        EXPECT_EQ(t.events[size_t(o.index)].ev.ackThroughDate(), c.want) << c.ack.day;
    }
}

TEST_F(MonthDrag, NothingHappensWithoutAnOccurrenceInTheShownYear) {
    // A one-time event in 2025 has no occurrence in the shown year 2026.
    add(makeEvent("past", Scheduled, OneTime, 3, 10, 2025));
    EXPECT_EQ(dropEventOnDate(table, 0, {3, 20, 2026}, 2026, false).result, DropResult::NoOccurrence);
    // February 30 is not a valid date, so the drop is ignored even though the event occurs in the
    // shown year 2025.
    EXPECT_EQ(dropEventOnDate(table, 0, {2, 30, 2026}, 2025, false).result, DropResult::Ignored);
    // Index 5 lies past the single stored event.
    EXPECT_EQ(dropEventOnDate(table, 5, {3, 20, 2026}, 2026, false).result, DropResult::Ignored);
    EXPECT_EQ(table.count(), 1);
    // The failed drops used up no unique id.
    EXPECT_EQ(table.lastUniqueId, 1);
}

}  // namespace
}  // namespace tavrin::views
