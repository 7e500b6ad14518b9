/*
 * Tests the event table: the defaults newEvent fills in and how it treats out-of-range settings,
 * unique ids handed out from the table's counter, single and bulk deletion with Outlook tombstones
 * and the Google delete hook, the sort order, and the parsing and text helpers for categories,
 * colors and enumerations. Each test first builds a TestEnv, which supplies the fake clock and
 * settings and the hooks that env() exposes. The helpers below make all-day or timed events on
 * January 1, 2024 and add them through addEvent, so every id comes from the table's counter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "common/event_table.h"
#include "support/test_env.h"

using namespace tavrin;

namespace {

// Passing -1 as the minute makes newEvent build an untimed event, and the alarm time is set
// afterwards because the sort tests order all-day events by it.
StoredEvent allDay(const char* name, int alarmHour, int alarmMinute) {
    StoredEvent s;
    newEvent(s, 1, 1, 2024, -1);
    setField(s.ev.name, name);
    s.ev.alarmHour = alarmHour;
    s.ev.alarmMinute = alarmMinute;
    return s;
}

// The start is passed as a minute of the day, so 9:00 becomes 540; 1439 and -1 both give an
// all-day event, so a timed event must start no later than 23:58.
StoredEvent timedAt(const char* name, int hour, int minute) {
    StoredEvent s;
    newEvent(s, 1, 1, 2024, hour * 60 + minute);
    setField(s.ev.name, name);
    return s;
}

// addEvent returns the row index of the new event, for example 0 for the first event added to an
// empty table.
int add(EventTable& t, const StoredEvent& s) { return addEvent(t, s.ev, s.comment, s.exceptions); }

// Collects the display names in table order, so a whole sort result can be compared in one
// assertion.
std::vector<std::string> names(const EventTable& t) {
    std::vector<std::string> out;
    for (const auto& s : t.events) out.push_back(fieldText(s.ev.name));
    return out;
}

}  // namespace

// Minute 1438 is 23:58, so the event is timed and its end is capped at 23:59. January 31 is the
// last day of its month, so both positions are Last. The acknowledged-through date is the day
// before the fake clock's date.
TEST(NewEvent, TimedAndAllDayDefaults) {
    test::TestEnv t;
    // The arguments are month, day, year, hour and minute: 3/1/2024 at 14:05 gives an ack date of
    // 2/29, since 2024 is a leap year, and an ack stamp hour of 14.
    t.clock.set(3, 1, 2024, 14, 5);
    Event e;
    newEvent(e, 1, 31, 2024, 1438);
    EXPECT_EQ(e.timed, 1);
    EXPECT_EQ(e.startHour, 23);
    EXPECT_EQ(e.startMinute, 58);
    EXPECT_EQ(e.endHour, 23);
    EXPECT_EQ(e.endMinute, 59);
    EXPECT_EQ(e.monthlyPosition, Last);
    EXPECT_EQ(e.yearlyPosition, Last);
    EXPECT_EQ(e.weeklyDays, 1 << 3);          // January 31, 2024 was a Wednesday
    EXPECT_EQ(e.monthlyDayKind, KindWednesday);
    EXPECT_EQ(e.ackThroughDate(), (Date{2, 29, 2024}));   // yesterday
    EXPECT_EQ(e.ackStampHour, 14);
    EXPECT_EQ(e.type, Scheduled);
    EXPECT_EQ(e.holidayRule, -1);
    EXPECT_EQ(e.alarmDaysPrior, 3);
    EXPECT_EQ(e.alarmHour, 8);
    EXPECT_EQ(e.emailPrompt, 1);
    EXPECT_EQ(e.outlookReminderAdvance, 5);
    EXPECT_EQ(e.handheldSyncFlags, 1);
    EXPECT_EQ(e.commentLength, 1);
    EXPECT_FALSE(e.hasEndDate());
    EXPECT_EQ(e.modified.hour, 18);           // UTC = local + 4 h in the fake clock
    // Both 1439 and -1 give an all-day event with every time field zero; June 28 counts as the
    // Fourth position.
    for (int minute : {1439, -1}) {
        newEvent(e, 6, 28, 2024, minute);
        EXPECT_EQ(e.timed, 0);
        EXPECT_EQ(e.startHour + e.startMinute + e.endHour + e.endMinute, 0);
        EXPECT_EQ(e.monthlyPosition, Fourth);
    }
    // June 29 already counts as Last, and with no duration setting a 10:00 start ends at 10:30, a
    // 30-minute default.
    newEvent(e, 6, 29, 2024, 600);
    EXPECT_EQ(e.monthlyPosition, Last);
    EXPECT_EQ(e.endHour * 60 + e.endMinute, 630);
}

// Out-of-range settings do not all fall back to the default: alarm days 150 becomes 0 and minute
// 75 becomes 0, while hour 24 returns to the default 8.
TEST(NewEvent, SettingsAndTheirRanges) {
    test::TestEnv t;
    t.settings.ints["newevent/alarmdays"] = 150;
    t.settings.ints["newevent/alarmhour"] = 24;
    t.settings.ints["newevent/alarmmin"] = 75;
    t.settings.ints["newevent/lastnewtype"] = Birthday;
    t.settings.ints["newevent/defaultduration"] = 90;
    t.settings.texts["newevent/emailto"] = "someone@example.org";
    Event e;
    // A 90-minute duration from 23:20 (minute 1400) would pass midnight, so the end stops at
    // 23:59, minute 1439.
    newEvent(e, 5, 5, 2024, 1400);
    EXPECT_EQ(e.alarmDaysPrior, 0);
    EXPECT_EQ(e.alarmHour, 8);
    EXPECT_EQ(e.alarmMinute, 0);
    EXPECT_EQ(e.type, Birthday);
    EXPECT_EQ(e.endHour * 60 + e.endMinute, 1439);
    EXPECT_EQ(fieldText(e.emailTo), "someone@example.org");
}

// addEvent ignores the incoming uniqueId of 500 and assigns lastUniqueId + 1. In this case 10
// becomes 11, and findEventByUniqueId returns the row index, or -1 for an id no row has.
TEST(EventTable, UniqueIdsComeFromTheCounter) {
    test::TestEnv t;
    EventTable table;
    table.lastUniqueId = 10;
    StoredEvent s = allDay("A", 8, 0);
    s.ev.uniqueId = 500;
    EXPECT_EQ(add(table, s), 0);
    EXPECT_EQ(table.events[0].ev.uniqueId, 11);
    EXPECT_EQ(table.lastUniqueId, 11);
    EXPECT_EQ(findEventByUniqueId(table, 11), 0);
    EXPECT_EQ(findEventByUniqueId(table, 500), -1);
    // The counter is not rewound when a row is deleted, so the next event gets 12 and never reuses
    // 11.
    deleteEvent(table, 0, false);
    add(table, s);
    EXPECT_EQ(table.events[0].ev.uniqueId, 12);   // deleted IDs are not handed out again
}

// With Outlook installed, deleting an event that has an outlookRecordId keeps its row as a
// tombstone with its handheld sync flags cleared, and the Google hook is not called. An event
// unknown to Outlook is removed outright and its uniqueId is logged.
TEST(EventTable, DeleteRemovesOrLeavesAnOutlookTombstone) {
    test::TestEnv t;
    std::vector<int32_t> googleLog;
    env().logGoogleDelete = [&](int32_t id) { googleLog.push_back(id); };
    EventTable table;
    add(table, allDay("never synced", 8, 0));
    StoredEvent synced = allDay("synced", 8, 0);
    synced.ev.outlookRecordId = 77;
    add(table, synced);
    add(table, allDay("third", 8, 0));
    table.selected = 2;

    t.settings.ints["conduit/outinst"] = 1;
    deleteEvent(table, 1, true);
    ASSERT_EQ(table.count(), 3);
    EXPECT_TRUE(table.events[1].ev.isTombstone());
    EXPECT_EQ(table.events[1].ev.handheldSyncFlags, 0);
    EXPECT_TRUE(googleLog.empty());

    // Removing row 0 shifts the selected index from 2 down to 1, so the selection keeps naming the
    // same event.
    deleteEvent(table, 0, true);
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(googleLog, std::vector<int32_t>{1});
    EXPECT_EQ(table.selected, 1);   // the selection still names "third"
    EXPECT_EQ(fieldText(table.events[size_t(table.selected)].ev.name), "third");

    // With Outlook switched off, the tombstone in row 0 is removed outright even though its record
    // id is still set.
    t.settings.ints["conduit/outen"] = 0;   // Outlook installed but switched off
    deleteEvent(table, 0, false);
    EXPECT_EQ(table.count(), 1);
}

// findEventsByUniqueIds keeps the order of the ids it is given and drops unknown ones, so ids 5, 1
// and 3 map to rows 4, 0 and 2, and 999 is skipped.
TEST(EventTable, DeleteManyAtOnceKeepsTombstonesOrderAndSelection) {
    test::TestEnv t;
    std::vector<int32_t> googleLog;
    env().logGoogleDelete = [&](int32_t id) { googleLog.push_back(id); };
    EventTable table;
    for (const char* name : {"a", "b", "c", "d", "e"}) add(table, allDay(name, 8, 0));
    table.events[3].ev.outlookRecordId = 9;   // "d" is known to Outlook
    table.selected = 4;                       // "e"
    t.settings.ints["conduit/outinst"] = 1;

    EXPECT_EQ(findEventsByUniqueIds(table, {5, 999, 1, 3}), (std::vector<int32_t>{4, 0, 2}));
    // Rows 0, 2 and 3 are deleted once each. "d" survives as a tombstone, and "a" and "c" are
    // logged by id in ascending order. The selection moves from 4 to 2.
    deleteEvents(table, {3, 0, 2, 0, 17}, true);   // any order, repeats and strays ignored
    std::vector<std::string> names;
    for (const StoredEvent& s : table.events) names.push_back(fieldText(s.ev.name));
    EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "e"}));
    EXPECT_TRUE(table.events[1].ev.isTombstone());
    EXPECT_EQ(googleLog, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(table.selected, 2);   // still "e"

    // Deleting the selected row itself clears the selection to -1.
    deleteEvents(table, {2}, false);
    EXPECT_EQ(table.selected, -1);
}

// All-day events come before timed ones, even one at 18:00, and are ordered by alarm time, so Beta
// at 7:00 comes first. Among equal alarm times they are ordered by name ignoring case, and alpha
// and ALPHA keep their insertion order. The selection follows "late" from row 0 to row 6.
TEST(EventTable, SortOrder) {
    test::TestEnv t;
    EventTable table;
    add(table, timedAt("late", 18, 0));
    add(table, allDay("zeta", 9, 0));
    add(table, timedAt("first at nine", 9, 0));
    add(table, allDay("Beta", 7, 0));
    add(table, timedAt("second at nine", 9, 0));
    add(table, allDay("alpha", 9, 0));
    add(table, allDay("ALPHA", 9, 0));
    table.selected = 0;
    sortEventTable(table);
    EXPECT_EQ(names(table),
              (std::vector<std::string>{"Beta", "alpha", "ALPHA", "zeta", "first at nine",
                                        "second at nine", "late"}));
    EXPECT_EQ(table.selected, 6);
}

// The stable sort must give exactly the order of the bubble sort it replaces.
TEST(EventTable, SortEqualsBubbleSort) {
    test::TestEnv t;
    std::mt19937 rng(7);
    // A bubble pass swaps only when sortsBefore is strictly true, so it is stable, and 59 passes
    // fully sort 60 rows. The five-name pool with case variants and the few times make ties
    // common, so stability is really tested.
    for (int round = 0; round < 20; ++round) {
        EventTable table;
        for (int i = 0; i < 60; ++i) {
            StoredEvent s = (rng() % 2) ? timedAt("t", int(rng() % 3), int(rng() % 2) * 30)
                                        : allDay("x", int(rng() % 3), 0);
            const char* pool[] = {"a", "B", "b", "c", "A"};
            setField(s.ev.name, pool[rng() % 5]);
            add(table, s);
        }
        table.selected = int32_t(rng() % 60);
        int32_t selectedId = table.events[size_t(table.selected)].ev.uniqueId;
        std::vector<StoredEvent> bubble = table.events;
        for (size_t pass = 0; pass + 1 < bubble.size(); ++pass)
            for (size_t i = 0; i + 1 < bubble.size(); ++i)
                if (sortsBefore(bubble[i + 1].ev, bubble[i].ev)) std::swap(bubble[i], bubble[i + 1]);
        sortEventTable(table);
        for (size_t i = 0; i < bubble.size(); ++i)
            ASSERT_EQ(table.events[i].ev.uniqueId, bubble[i].ev.uniqueId);
        EXPECT_EQ(table.events[size_t(table.selected)].ev.uniqueId, selectedId);
    }
}

// resetUniqueIds renumbers the rows 1..n in table order and sets the counter to n. stampAll takes
// its times from the clock, and the modified hour is 3 local + 4 = 7 UTC.
TEST(EventTable, ResetIdsStampAndDefaultCategories) {
    test::TestEnv t;
    EventTable table;
    for (int i = 0; i < 3; ++i) add(table, allDay("x", 8, 0));
    table.events[1].ev.uniqueId = 40;
    resetUniqueIds(table);
    EXPECT_EQ(table.events[1].ev.uniqueId, 2);
    EXPECT_EQ(table.lastUniqueId, 3);
    t.clock.set(1, 2, 2030, 3, 4);
    stampAll(table);
    EXPECT_EQ(table.events[2].ev.created.year, 2030);
    EXPECT_EQ(table.events[2].ev.modified.hour, 7);
    table.categoryReserved[3] = 9;
    // The existing category list is replaced by exactly Business and Personal, with Personal
    // filter-selected, and the reserved bytes are cleared.
    defaultCategories(table);
    ASSERT_EQ(table.categories.size(), 2u);
    EXPECT_EQ(fieldText(table.categories[0].name), "Business");
    EXPECT_EQ(fieldText(table.categories[1].name), "Personal");
    EXPECT_EQ(table.categories[1].filterSelected, 1);
    EXPECT_EQ(table.categoryReserved[3], 0);
}

// Splits on commas and trims each name. An empty middle entry stays, but empty or whitespace-only
// input gives no entries. Runs of spaces, tabs and newlines inside a name collapse to one space,
// and names are cut to 15 characters.
TEST(Categories, Parsing) {
    EXPECT_EQ(parseCategoryList(" Work ,  home,,x"),
              (std::vector<std::string>{"Work", "home", "", "x"}));
    EXPECT_TRUE(parseCategoryList("").empty());
    EXPECT_TRUE(parseCategoryList(" \t\r\n").empty());
    EXPECT_EQ(parseCategoryList("a  \t b\n c, averyveryverylongname"),
              (std::vector<std::string>{"a b c", "averyveryverylo"}));
}

// firstKnownCategory matches names ignoring case and returns the table index of the first listed
// name it knows: "personal" gives 1, and a list with no known name gives -1.
TEST(Categories, FirstKnownAndDuplicates) {
    EventTable table;
    defaultCategories(table);
    EXPECT_EQ(firstKnownCategory(table, "golf, personal, business"), 1);
    EXPECT_EQ(firstKnownCategory(table, ", golf"), -1);
    Event e{};
    setField(e.categories, "Work, home, WORK, Home, x");
    // removeDuplicateCategories keeps the first spelling of each name ignoring case, rejoins the
    // names with ", ", and returns true only if the list changed, which is why a second call
    // returns false.
    EXPECT_TRUE(removeDuplicateCategories(e));
    EXPECT_EQ(fieldText(e.categories), "Work, home, x");
    EXPECT_FALSE(removeDuplicateCategories(e));
}

// Six hex digits of either case are accepted, with or without a leading '#'. Three digits, non-hex
// characters and a seventh digit are rejected.
TEST(Colors, Parsing) {
    struct Case { const char* text; bool ok; uint32_t rgb; } cases[] = {
        {"FF8000", true, 0xFF8000}, {"#ff8000", true, 0xFF8000}, {"", false, 0},
        {"FFF", false, 0},          {"GG8000", false, 0},        {"FF80001", false, 0},
    };
    for (const auto& c : cases) {
        // strncpy copies at most 7 characters into 8 bytes that start zeroed, so even the
        // seven-character case stays null-terminated.
        char field[8] = {};
        std::strncpy(field, c.text, 7);
        uint32_t rgb = 0;
        EXPECT_EQ(parseColor(field, sizeof field, rgb), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(rgb, c.rgb);
    }
    // formatColor writes two upper-case hex digits per channel, padding 8 to "08".
    EXPECT_EQ(formatColor(255, 8, 0), "FF0800");
}

// For a Scheduled event the type column shows its frequency, and other types show their type name;
// eventTypeText returns an empty string for 9.
TEST(Texts, Enumerations) {
    Event e{};
    e.type = Scheduled;
    e.frequency = Monthly;
    EXPECT_STREQ(typeColumnText(e), "Monthly");
    e.type = Anniversary;
    EXPECT_STREQ(typeColumnText(e), "Anniversary");
    EXPECT_STREQ(dayKindText(WeekendDay), "weekend day");
    EXPECT_STREQ(positionText(Last), "last");
    EXPECT_STREQ(eventTypeText(9), "");
}
