// The "Add Moon Phases" rules: the OK checks, the events added (names with
// the local time, category, no duplicates on a second run) and the "Moon"
// category.
#include <gtest/gtest.h>

#include "app/shell/logic/moon_phase_events.h"
#include "common/env.h"

using namespace tavrin;
using namespace tavrin::options;

namespace {

// Leaves times unchanged, so phase times come out in UTC.
class UtcZone : public TimeZone {
public:
    DateTime localToUtc(const DateTime& t) const override { return t; }
    DateTime utcToLocal(const DateTime& t) const override { return t; }
};

// Writes 24-hour "HH:MM" and ignores the marker flag, so names read like "Full moon 04:42".
std::string hhmm(int32_t h, int32_t m, bool) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d:%02d", int(h), int(m));
    return b;
}

class MoonEvents : public ::testing::Test {
protected:
    // Each test in the fixture runs with the UTC zone installed in the shared environment.
    void SetUp() override { env().timeZone = &zone; }
    EnvOverride saved;
    UtcZone zone;
    EventTable table;
};

MoonPhaseRequest january2000(bool full, bool fresh, const std::string& category) {
    MoonPhaseRequest r;
    r.fullMoons = full;
    r.newMoons = fresh;
    r.from = {1, 1, 2000};
    r.to = {1, 31, 2000};
    r.category = category;
    return r;
}

}  // namespace

TEST(MoonEventsChecks, OkRefusals) {
    // An empty message accepts the request, including a one-day range. field tells which input a
    // refusal concerns: the kinds, the end date, or a start before January 1, 2000.
    struct Case { bool full, fresh; Date from, to; const char* message; int32_t field; };
    const Case cases[] = {
        {true, false, {1, 1, 2000}, {1, 31, 2000}, "", 0},
        {false, true, {1, 1, 2000}, {1, 1, 2000}, "", 0},
        {false, false, {1, 1, 2000}, {1, 31, 2000}, "Select something to add", MoonPhaseRequest::WhatToAdd},
        {true, true, {2, 1, 2000}, {1, 31, 2000}, "The ending date can not be earlier than the starting date", MoonPhaseRequest::To},
        {true, false, {12, 31, 1999}, {1, 31, 2000}, "\"From\" date cannot be before January 1, 2000", MoonPhaseRequest::From},
    };
    for (const Case& c : cases) {
        MoonPhaseRequest r;
        r.fullMoons = c.full;
        r.newMoons = c.fresh;
        r.from = c.from;
        r.to = c.to;
        int32_t field = -1;
        EXPECT_EQ(checkMoonPhaseRequest(r, field), c.message);
        EXPECT_EQ(field, c.field);
    }
}

TEST(MoonEventsChecks, InitialRequest) {
    // The request starts on the given date, ends December 31, 2037, asks for full moons only and
    // uses the category "Moon".
    MoonPhaseRequest r = initialMoonPhaseRequest({3, 14, 2027});
    EXPECT_TRUE(r.fullMoons);
    EXPECT_FALSE(r.newMoons);
    EXPECT_EQ(r.from, (Date{3, 14, 2027}));
    EXPECT_EQ(r.to, (Date{12, 31, 2037}));
    EXPECT_EQ(r.category, "Moon");
}

TEST_F(MoonEvents, BothKindsOfJanuary2000AreAddedOnceWithTheMoonCategory) {
    // The count of events added is returned, full moons entered before new moons. month * 100 +
    // day packs the date: 121 is January 21, 106 January 6.
    ASSERT_EQ(addMoonPhaseEvents(table, january2000(true, true, "Moon"), hhmm), 2);
    ASSERT_EQ(table.events.size(), 2u);
    const Event& full = table.events[0].ev;
    EXPECT_STREQ(full.name, "Full moon 04:42");
    EXPECT_EQ(full.month * 100 + full.day, 121);
    const Event& fresh = table.events[1].ev;
    EXPECT_STREQ(fresh.name, "New moon 18:15");
    EXPECT_EQ(fresh.month * 100 + fresh.day, 106);
    for (const StoredEvent& s : table.events) {
        EXPECT_EQ(s.ev.type, Scheduled);
        EXPECT_EQ(s.ev.frequency, OneTime);
        EXPECT_EQ(s.ev.timed, 0);
        EXPECT_STREQ(s.ev.categories, "Moon");
    }
    // The two events get consecutive unique ids, and the "Moon" category is created with its
    // colour, border and filter selection.
    EXPECT_EQ(table.events[1].ev.uniqueId, table.events[0].ev.uniqueId + 1);
    ASSERT_EQ(table.categories.size(), 1u);
    EXPECT_STREQ(table.categories[0].name, "Moon");
    EXPECT_STREQ(table.categories[0].backgroundColor, "B7B7FF");
    EXPECT_EQ(table.categories[0].border, 1);
    EXPECT_EQ(table.categories[0].filterSelected, 1);
    // A second run adds nothing and no second category.
    EXPECT_EQ(addMoonPhaseEvents(table, january2000(true, true, "Moon"), hhmm), 0);
    EXPECT_EQ(table.events.size(), 2u);
    EXPECT_EQ(table.categories.size(), 1u);
}

TEST_F(MoonEvents, CategoryRules) {
    struct Case { const char* category; const char* stored; size_t categoriesAfter; };
    // Repeated names are removed regardless of case, keeping the first spelling, so "Sky, sky,
    // Moon" becomes "Sky, Moon". A category is created only when the list names exactly "Moon".
    const Case cases[] = {
        {"", "", 0},                       // no category, none created
        {"moon", "moon", 0},               // only exactly "Moon" creates it
        {"Moon, Moon", "Moon", 1},          // repeated names removed first
        {"Sky, sky, Moon", "Sky, Moon", 0},
    };
    for (const Case& c : cases) {
        EventTable t;
        ASSERT_EQ(addMoonPhaseEvents(t, january2000(true, false, c.category), hhmm), 1) << c.category;
        EXPECT_STREQ(t.events[0].ev.categories, c.stored) << c.category;
        EXPECT_EQ(t.categories.size(), c.categoriesAfter) << c.category;
    }
    // An existing "MOON" category is not duplicated.
    EventTable t;
    Category existing{};
    std::strcpy(existing.name, "MOON");
    t.categories.push_back(existing);
    // The lookup of existing categories ignores case, so "MOON" prevents a second one.
    addMoonPhaseEvents(t, january2000(true, false, "Moon"), hhmm);
    EXPECT_EQ(t.categories.size(), 1u);
}

TEST_F(MoonEvents, OnlyTheCheckedKind) {
    ASSERT_EQ(addMoonPhaseEvents(table, january2000(false, true, "Moon"), hhmm), 1);
    EXPECT_STREQ(table.events[0].ev.name, "New moon 18:15");
}

TEST(MoonEventsTexts, Reports) {
    // Singular for one, plural otherwise.
    EXPECT_EQ(moonPhasesAddedText(1), "Added 1 Moon Phase Event");
    EXPECT_EQ(moonPhasesAddedText(25), "Added 25 Moon Phase Events");
    EXPECT_EQ(holidaysImportedText(37), "Imported 37 Holidays");
}
