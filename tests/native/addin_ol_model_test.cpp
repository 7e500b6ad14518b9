// The Outlook object-model stand-in (items, entry IDs, item events,
// recurrence with exceptions, GetOccurrence, faults), automation dates, the
// appointment rules and the item-event tracking over the stand-in.
#include <gtest/gtest.h>

#include <cmath>

#include "addin/appointment_rules.h"
#include "addin/change_journal.h"
#include "addin/item_tracker.h"
#include "addin/ole_date.h"
#include "standins/outlook/outlook_fake.h"
#include "support/test_env.h"

using namespace tavrin;
using standin::AppointmentData;
using standin::FakeOutlook;
using standin::PatternData;

namespace {

// The start is the given hour with minute 0, and the end adds minutes as a fraction of a day: 30
// minutes adds 30 / 1440 ≈ 0.0208.
AppointmentData appt(const char* subject, const Date& d, int hour, int minutes) {
    AppointmentData a;
    a.subject = subject;
    a.start = toOleDate(d, hour, 0);
    a.end = a.start + minutes / 1440.0;
    return a;
}

// The mask has one bit per weekday. From the cases in this file, 0x01 is Sunday, 0x02 Monday, 0x08
// Wednesday and 0x40 Saturday.
PatternData weeklyFrom(const Date& start, int mask) {
    PatternData p;
    p.type = ol::RecursWeekly;
    p.dayOfWeekMask = mask;
    p.patternStart = toOleDate(start);
    return p;
}

// Records each item event as text so the tests can compare the sequence. Add and change carry the
// item's subject; remove receives no item, so it is logged bare.
class EventLog : public ol::ItemsSink {
public:
    std::vector<std::string> events;
    void itemAdd(const ol::AppointmentPtr& a) override { events.push_back("add " + subject(a)); }
    void itemChange(const ol::AppointmentPtr& a) override { events.push_back("change " + subject(a)); }
    void itemRemove() override { events.push_back("remove"); }
    static std::string subject(const ol::AppointmentPtr& a) {
        std::string s;
        a->getSubject(s);
        return s;
    }
};

}  // namespace

// Dates are Date{month, day, year}. The value counts days from 12/30/1899, and the time is added
// as a fraction of a day, so noon on 5/3/2024 is 45415.5. Each row is also read back through
// fromOleDate.
TEST(OleDate, KnownValues) {
    struct Case { Date date; int hour, minute; double value; } cases[] = {
        {{12, 30, 1899}, 0, 0, 0.0},
        {{1, 1, 1900}, 0, 0, 2.0},
        {{1, 1, 1904}, 0, 0, 1462.0},
        {{5, 3, 2024}, 12, 0, 45415.5},
        {{12, 31, 2200}, 23, 59, 109939.0 + 1439.0 / 1440.0},
        {{1, 1, 1}, 0, 0, -693593.0},
        {{12, 29, 1899}, 6, 0, -1.25},   // before the epoch the fraction still counts forward
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(toOleDate(c.date, c.hour, c.minute), c.value, 1e-9);
        DateTime t = fromOleDate(c.value);
        EXPECT_EQ(t.date, c.date);
        EXPECT_EQ(t.hour * 60 + t.minute, c.hour * 60 + c.minute);
    }
    // A value a hair below midnight is midnight of the next day.
    DateTime t = fromOleDate(45415.0 - 1e-9);
    // 1e-9 days is under 0.1 ms, so rounding lands on the next midnight rather than 23:59:59 of
    // 5/2.
    EXPECT_EQ(t.date, (Date{5, 3, 2024}));
    EXPECT_EQ(t.hour + t.minute + t.second, 0);
    // 30 / 86400 of a day is exactly 30 seconds.
    EXPECT_EQ(fromOleDate(45415.0 + 30.0 / 86400).second, 30);
}

// Walks one appointment through add, save, change and delete, checking the entry ID, the item
// count and the events the advised sink receives at each step.
TEST(OutlookStandin, ItemsEntryIdsAndEvents) {
    FakeOutlook outlook;
    EventLog sink;
    ol::FolderPtr folder;
    ASSERT_TRUE(outlook.session()->getDefaultFolder(ol::kFolderCalendar, folder));
    ol::FolderPtr none;
    // Only the calendar default folder is supplied here; folder 6 is refused.
    EXPECT_FALSE(outlook.session()->getDefaultFolder(6, none));
    std::string cls;
    ASSERT_TRUE(folder->getDefaultMessageClass(cls));
    EXPECT_EQ(cls, "IPM.Appointment");
    ol::ItemsPtr items;
    ASSERT_TRUE(folder->getItems(items));
    ASSERT_TRUE(items->advise(&sink));

    ol::AppointmentPtr a;
    // add creates an unsaved item. It has no entry ID, is not counted and raises no event until
    // save, which raises the single "add" event.
    ASSERT_TRUE(items->add(a));
    std::string id;
    EXPECT_FALSE(a->getEntryId(id));   // not saved yet
    int32_t count = -1;
    items->getCount(count);
    EXPECT_EQ(count, 0);
    a->setSubject("Dentist");
    a->setStart(toOleDate({5, 3, 2024}, 9, 0));
    a->setDuration(45);
    ASSERT_TRUE(a->save());
    ASSERT_TRUE(a->getEntryId(id));
    items->getCount(count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(sink.events, std::vector<std::string>{"add Dentist"});

    // Stable: the same ID from every handle, after changes too.
    ol::AppointmentPtr again;
    // A second handle fetched by ID changes the subject. Its save raises "change" and keeps the
    // same entry ID.
    ASSERT_TRUE(outlook.session()->getItemFromId(id, again));
    again->setSubject("Dentist (moved)");
    ASSERT_TRUE(again->save());
    std::string id2;
    again->getEntryId(id2);
    EXPECT_EQ(id2, id);
    EXPECT_EQ(sink.events.back(), "change Dentist (moved)");
    // An unsaved change is not seen by other handles.
    again->setSubject("pending");
    ol::AppointmentPtr third;
    // Items are indexed from 1. The fresh handle still sees the last saved subject, not the
    // pending one.
    ASSERT_TRUE(items->item(1, third));
    EXPECT_EQ(EventLog::subject(third), "Dentist (moved)");
    int32_t minutes = 0;
    third->getDuration(minutes);
    EXPECT_EQ(minutes, 45);

    // Deleting raises "remove". Afterwards the ID no longer resolves and index 1 is past the end.
    ASSERT_TRUE(third->deleteItem());
    EXPECT_EQ(sink.events.back(), "remove");
    EXPECT_FALSE(outlook.session()->getItemFromId(id, again));
    items->getCount(count);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(items->item(1, third));
}

TEST(OutlookStandin, OccurrencesAndExceptions) {
    FakeOutlook outlook;
    // The first occurrence is Monday 5/6/2024 from 9:00 for 15 minutes, repeating every Monday and
    // Wednesday.
    auto series = outlook.addSeries(outlook.calendar(), appt("Standup", {5, 6, 2024}, 9, 15),
                                    weeklyFrom({5, 6, 2024}, 0x02 | 0x08));   // Mon, Wed
    ol::AppointmentPtr master = outlook.appointment(series);
    bool recurring = false;
    master->getIsRecurring(recurring);
    EXPECT_TRUE(recurring);
    ol::RecurrencePatternPtr pattern;
    ASSERT_TRUE(master->getRecurrencePattern(pattern));

    // getOccurrence needs both the pattern day and the series start time, and nothing before the
    // pattern start is found: Tuesday, 10:00 and 4/29 all fail.
    struct Probe { Date date; int hour; bool found; } probes[] = {
        {{5, 6, 2024}, 9, true}, {{5, 8, 2024}, 9, true}, {{5, 7, 2024}, 9, false},
        {{5, 13, 2024}, 10, false},   // right day, wrong time
        {{4, 29, 2024}, 9, false},    // before the pattern
    };
    for (const auto& p : probes) {
        ol::AppointmentPtr occ;
        EXPECT_EQ(pattern->getOccurrence(toOleDate(p.date, p.hour, 0), occ), p.found)
            << p.date.month << "/" << p.date.day;
    }

    // Delete one occurrence, move another.
    ol::AppointmentPtr occ;
    ASSERT_TRUE(pattern->getOccurrence(toOleDate({5, 8, 2024}, 9, 0), occ));
    std::string seriesId, occId;
    master->getEntryId(seriesId);
    occ->getEntryId(occId);
    // An occurrence reports the entry ID of its series, not an ID of its own.
    EXPECT_EQ(occId, seriesId);
    ASSERT_TRUE(occ->deleteItem());
    // Moving the 5/13 occurrence to Tuesday 5/14 at 11:00 and saving turns it into an exception.
    ASSERT_TRUE(pattern->getOccurrence(toOleDate({5, 13, 2024}, 9, 0), occ));
    occ->setStart(toOleDate({5, 14, 2024}, 11, 0));
    occ->setSubject("Standup (Tuesday)");
    ASSERT_TRUE(occ->save());
    int32_t state = -1;
    occ->getRecurrenceState(state);
    EXPECT_EQ(state, ol::ApptException);

    EXPECT_FALSE(pattern->getOccurrence(toOleDate({5, 8, 2024}, 9, 0), occ));   // deleted
    EXPECT_FALSE(pattern->getOccurrence(toOleDate({5, 13, 2024}, 9, 0), occ));  // moved away
    ASSERT_TRUE(pattern->getOccurrence(toOleDate({5, 14, 2024}, 11, 0), occ));  // found where it went
    EXPECT_EQ(EventLog::subject(occ), "Standup (Tuesday)");

    // Two exceptions now exist. Index 1 is the deletion of 5/8 at 9:00, and index 2 is the moved
    // occurrence.
    ol::ExceptionsPtr exceptions;
    ASSERT_TRUE(pattern->getExceptions(exceptions));
    int32_t n = 0;
    exceptions->getCount(n);
    ASSERT_EQ(n, 2);
    ol::ExceptionPtr x;
    bool deleted = false;
    double original = 0;
    ASSERT_TRUE(exceptions->item(1, x));
    x->getDeleted(deleted);
    x->getOriginalDate(original);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(fromOleDate(original).date, (Date{5, 8, 2024}));
    EXPECT_EQ(fromOleDate(original).hour, 9);
    // A deleted exception has no appointment item to return.
    EXPECT_FALSE(x->getAppointmentItem(occ));
    ASSERT_TRUE(exceptions->item(2, x));
    x->getDeleted(deleted);
    EXPECT_FALSE(deleted);
    ASSERT_TRUE(x->getAppointmentItem(occ));
    EXPECT_EQ(EventLog::subject(occ), "Standup (Tuesday)");
    EXPECT_FALSE(exceptions->item(3, x));

    // Between 5/1 and 5/16 the series falls on 5/6 and 5/15 as planned, 5/8 is gone, and 5/13
    // shows up on 5/14.
    EXPECT_EQ(outlook.occurrenceDates(*series, {5, 1, 2024}, {5, 16, 2024}),
              (std::vector<Date>{{5, 6, 2024}, {5, 14, 2024}, {5, 15, 2024}}));

    // A new pattern drops the exceptions when saved.
    pattern->setDayOfWeekMask(0x04);
    // After the mask changes to Tuesday (0x04), saving the master leaves zero exceptions.
    ASSERT_TRUE(master->save());
    exceptions->getCount(n);
    EXPECT_EQ(n, 0);
    // And clearing the pattern makes a single appointment again.
    master->clearRecurrencePattern();
    // Once cleared and saved, the series is no longer recurring.
    master->save();
    EXPECT_FALSE(series->recurring);
}

// patternDates lists the dates a pattern falls on within [first, last]. Each case checks one
// pattern kind against hand-counted dates.
TEST(OutlookStandin, PatternTypes) {
    struct Case {
        const char* name;
        PatternData pattern;
        Date first, last;
        std::vector<Date> dates;
    };
    // Defaults: no weekday mask, instance 1 and January. The callers set only what their pattern
    // kind uses.
    auto make = [](int type, int interval, Date start, int mask = 0, int instance = 1, int month = 1) {
        PatternData p;
        p.type = type;
        p.interval = interval;
        p.patternStart = toOleDate(start);
        p.dayOfWeekMask = mask;
        p.instance = instance;
        p.monthOfYear = month;
        return p;
    };
    // Every 2 days from 1/30/2024 with an end of 2/3 gives 1/30, 2/1 and 2/3, and nothing past the
    // end.
    PatternData ended = make(ol::RecursDaily, 2, {1, 30, 2024});
    ended.noEndDate = false;
    ended.patternEnd = toOleDate({2, 3, 2024});
    // 2024 is a leap year, so every 3 days from 2/27 gives 3/1. The fortnightly weeks run Sunday
    // to Saturday: 5/12 and 5/18 fall in one week and 5/5–5/11 is skipped. Day 31 and February 29
    // clamp to the month's last day. Instance 5 means the last match. Masks 62, 65 and 127 mean
    // weekdays, weekend days and any day, so June's first weekend day, 6/1, is dropped because it
    // falls before the start on 6/2.
    const Case cases[] = {
        {"daily every 3", make(ol::RecursDaily, 3, {2, 27, 2024}), {2, 1, 2024}, {3, 6, 2024},
         {{2, 27, 2024}, {3, 1, 2024}, {3, 4, 2024}}},
        {"daily with end", ended, {1, 1, 2024}, {3, 1, 2024}, {{1, 30, 2024}, {2, 1, 2024}, {2, 3, 2024}}},
        {"weekly every 2 on Sunday and Saturday", make(ol::RecursWeekly, 2, {5, 1, 2024}, 0x41),
         {5, 1, 2024}, {5, 31, 2024}, {{5, 4, 2024}, {5, 12, 2024}, {5, 18, 2024}, {5, 26, 2024}}},
        {"monthly on the 31st", make(ol::RecursMonthly, 1, {1, 31, 2024}), {1, 1, 2024}, {4, 30, 2024},
         {{1, 31, 2024}, {2, 29, 2024}, {3, 31, 2024}, {4, 30, 2024}}},
        {"second Tuesday every 2 months", make(ol::RecursMonthNth, 2, {1, 1, 2024}, 0x04, 2),
         {1, 1, 2024}, {6, 30, 2024}, {{1, 9, 2024}, {3, 12, 2024}, {5, 14, 2024}}},
        {"last weekday", make(ol::RecursMonthNth, 1, {3, 1, 2024}, 62, 5), {3, 1, 2024}, {6, 30, 2024},
         {{3, 29, 2024}, {4, 30, 2024}, {5, 31, 2024}, {6, 28, 2024}}},
        {"first weekend day", make(ol::RecursMonthNth, 1, {6, 2, 2024}, 65, 1), {6, 1, 2024}, {8, 31, 2024},
         {{7, 6, 2024}, {8, 3, 2024}}},
        {"fourth day", make(ol::RecursMonthNth, 1, {1, 1, 2024}, 127, 4), {1, 1, 2024}, {2, 28, 2024},
         {{1, 4, 2024}, {2, 4, 2024}}},
        {"yearly February 29", make(ol::RecursYearly, 12, {2, 29, 2024}), {1, 1, 2024}, {12, 31, 2028},
         {{2, 29, 2024}, {2, 28, 2025}, {2, 28, 2026}, {2, 28, 2027}, {2, 29, 2028}}},
        {"last Thursday of November", make(ol::RecursYearNth, 1, {1, 1, 2023}, 0x10, 5, 11),
         {1, 1, 2023}, {12, 31, 2025}, {{11, 30, 2023}, {11, 28, 2024}, {11, 27, 2025}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(standin::patternDates(c.pattern, c.first, c.last), c.dates);
    }
}

// failOn(member, n) fails only the nth call to that member. With the third argument true, every
// call fails until clearFaults.
TEST(OutlookStandin, FaultsPerMember) {
    FakeOutlook outlook;
    outlook.addAppointment(outlook.calendar(), appt("A", {5, 3, 2024}, 9, 30));
    outlook.addAppointment(outlook.calendar(), appt("B", {5, 4, 2024}, 9, 30));
    ol::FolderPtr folder;
    ASSERT_TRUE(outlook.session()->getDefaultFolder(ol::kFolderCalendar, folder));
    ol::ItemsPtr items;
    folder->getItems(items);
    // Items.Item is asked to fail on its second call.
    outlook.failOn("Items.Item", 2);
    ol::AppointmentPtr a;
    EXPECT_TRUE(items->item(1, a));
    EXPECT_FALSE(items->item(2, a));   // the second call fails
    EXPECT_TRUE(items->item(2, a));    // and only that one
    outlook.failOn("Appointment.Subject", 1, true);
    std::string s;
    EXPECT_FALSE(a->getSubject(s));
    EXPECT_FALSE(a->getSubject(s));
    outlook.clearFaults();
    EXPECT_TRUE(a->getSubject(s));
    EXPECT_EQ(s, "B");
    // The count includes the failed call: three calls to Items.Item in all. The handle from the
    // third call is item 2, hence subject "B".
    EXPECT_EQ(outlook.callCount("Items.Item"), 3);
}

// The item starts private. Applying records with isPrivate 0, 1 and then 0 again must set normal,
// private and normal, so the rule clears private as well as setting it.
TEST(AppointmentRules, SensitivityFollowsTheRecordBothWays) {
    FakeOutlook outlook;
    AppointmentData d = appt("Private", {5, 3, 2024}, 9, 30);
    d.sensitivity = ol::kSensitivityPrivate;
    auto item = outlook.addAppointment(outlook.calendar(), d);
    struct Case { int32_t isPrivate, expected; } cases[] = {
        {0, ol::kSensitivityNormal}, {1, ol::kSensitivityPrivate}, {0, ol::kSensitivityNormal},
    };
    for (const auto& c : cases) {
        SyncRecord r{};
        r.isPrivate = c.isPrivate;
        ol::AppointmentPtr a = outlook.appointment(item);
        ASSERT_TRUE(applyRecordSensitivity(*a, r));
        ASSERT_TRUE(a->save());
        EXPECT_EQ(item->data.sensitivity, c.expected);
    }
}

TEST(AppointmentRules, DayKindMasks) {
    // Kind 0 is any day (127), 1 weekdays (62), 2 weekend days (65), and 3–9 the single days from
    // Sunday (1) to Saturday (64).
    const int32_t masks[] = {127, 62, 65, 1, 2, 4, 8, 16, 32, 64};
    for (int32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(dayOfWeekMaskForKind(k), masks[k]);
        EXPECT_EQ(dayKindForMask(masks[k]), k);
    }
    // Kinds past 9, masks with several days not in the table (3) and the empty mask all map to -1.
    EXPECT_EQ(dayOfWeekMaskForKind(10), -1);
    EXPECT_EQ(dayKindForMask(3), -1);
    EXPECT_EQ(dayKindForMask(0), -1);
}

// ---- item-event tracking over the stand-in ----------------------------------

namespace {

struct TrackingRig {
    test::TestEnv env;
    test::TempDir dir;
    FakeOutlook outlook;
    bool syncing = false;
    int retries = 0;
    std::vector<std::string> logged;
    // journal is moddel.trk, current is the folder's ID list, and currentOrig is where the tests
    // find the list as it stood before a removal.
    TrackingFiles files{dir.file("moddel.trk"), dir.file("current.trk"), dir.file("current_orig.trk")};
    ItemTracker tracker{files, ItemTracker::Hooks{
        [this] { return syncing; }, [this] { ++retries; },
        [this] {
            ol::FolderPtr f;
            outlook.session()->getDefaultFolder(ol::kFolderCalendar, f);
            return f;
        },
        [this](int, const std::string& t) { logged.push_back(t); }}};
    ol::ItemsPtr items;

    // Advising the tracker on the calendar's items makes every save and delete below reach it as
    // an item event.
    TrackingRig() {
        ol::FolderPtr f;
        outlook.session()->getDefaultFolder(ol::kFolderCalendar, f);
        f->getItems(items);
        items->advise(&tracker);
    }
    std::string text(const std::string& path) {
        if (!env.fs.exists(path)) return "<none>";
        auto b = test::readFileBytes(path);
        return std::string(b.begin(), b.end());
    }
    // Saving the new item raises itemAdd on the tracker. Its entry ID is returned for later
    // lookups.
    std::string add(const char* subject) {
        ol::AppointmentPtr a;
        items->add(a);
        a->setSubject(subject);
        a->setStart(toOleDate({5, 3, 2024}, 9, 0));
        a->save();
        std::string id;
        a->getEntryId(id);
        return id;
    }
    // The folder list as a completed sync leaves it.
    void syncDone() {
        ol::FolderPtr f;
        outlook.session()->getDefaultFolder(ol::kFolderCalendar, f);
        // Writes the folder's present IDs and drops the journal, so later removals are measured
        // against this list.
        writeCurrentList(f.get(), files.current, {});
        env.fs.remove(files.journal);
    }
};

}  // namespace

// Each journal line is "ID\tchanged\tdeleted". An add writes changed 1 and deleted 0, and appends
// the ID to the current list. Each add also calls the retry hook once.
TEST(ItemTracking, AddChangeAndRemoveAreJournalled) {
    TrackingRig rig;
    std::string a = rig.add("A"), b = rig.add("B");
    EXPECT_EQ(rig.text(rig.files.journal), a + "\t1\t0\n" + b + "\t1\t0\n");
    EXPECT_EQ(rig.text(rig.files.current), a + "\n" + b + "\n");
    EXPECT_EQ(rig.retries, 2);

    ol::AppointmentPtr item;
    rig.outlook.session()->getItemFromId(a, item);
    item->setSubject("A2");
    item->save();
    EXPECT_EQ(rig.text(rig.files.current), a + "\n" + b + "\n");   // a change is no new entry
    ChangeList list;
    loadChangeList(rig.files.journal, list);
    // Changing A again adds no second line, so the journal still holds two entries.
    EXPECT_EQ(list.count(), 2u);

    // Removing an item added since the last sync journals its deletion.
    rig.outlook.session()->getItemFromId(b, item);
    item->deleteItem();
    EXPECT_EQ(rig.text(rig.files.current), a + "\n");
    // The list as it stood before the removal goes to currentOrig.
    EXPECT_EQ(rig.text(rig.files.currentOrig), a + "\n" + b + "\n");
    loadChangeList(rig.files.journal, list);
    // B's line is rewritten as deleted only, while A stays changed.
    EXPECT_EQ(list.changeFlagsFor(b).deleted, 1);
    EXPECT_EQ(list.changeFlagsFor(b).changed, 0);
    EXPECT_EQ(list.changeFlagsFor(a).changed, 1);
    EXPECT_TRUE(rig.env.prompt.shown.empty());
}

// While syncing, an add writes no journal and does not call the retry hook. Out of sync, an item
// with itemClass 43 is skipped but still calls the retry hook.
TEST(ItemTracking, IgnoredEvents) {
    TrackingRig rig;
    rig.syncing = true;
    rig.add("during a run");
    EXPECT_EQ(rig.text(rig.files.journal), "<none>");
    EXPECT_EQ(rig.retries, 0);
    rig.syncing = false;
    // Not an appointment.
    standin::AppointmentData note;
    note.itemClass = 43;
    auto item = rig.outlook.addAppointment(rig.outlook.calendar(), note);
    // The item is added directly to the store, so the event is raised by hand.
    rig.tracker.itemAdd(rig.outlook.appointment(item));
    EXPECT_EQ(rig.text(rig.files.journal), "<none>");
    EXPECT_EQ(rig.retries, 1);
}

// When the entry ID cannot be read, the add path shows "error 1" and the change path "error 2",
// and neither writes to the journal.
TEST(ItemTracking, FailuresOfTheAddPath) {
    struct Case {
        const char* member;
        bool added;
        const char* message;
    } cases[] = {
        {"Appointment.EntryID", true, "failed to get EntryID error 1"},
        {"Appointment.EntryID", false, "failed to get EntryID error 2"},
    };
    for (const auto& c : cases) {
        TrackingRig rig;
        auto item = rig.outlook.addAppointment(rig.outlook.calendar(), appt("X", {5, 3, 2024}, 9, 30));
        rig.outlook.failOn(c.member);
        if (c.added)
            rig.tracker.itemAdd(rig.outlook.appointment(item));
        else
            rig.tracker.itemChange(rig.outlook.appointment(item));
        EXPECT_EQ(rig.env.prompt.shown, std::vector<std::string>{c.message});
        EXPECT_EQ(rig.text(rig.files.journal), "<none>");
    }
    // A failed journal write loses that change and says so; the journal stays.
    TrackingRig rig;
    std::string a = rig.add("A");
    // failAtCall counts filesystem calls, so the next call (the journal read) passes and the one
    // after it (the write) fails.
    rig.env.fs.failAtCall = rig.env.fs.calls + 2;   // read passes, write fails
    ol::AppointmentPtr item;
    rig.outlook.session()->getItemFromId(a, item);
    item->setSubject("A2");
    item->save();
    // The change is lost with the message shown, and the earlier journal line is kept.
    EXPECT_EQ(rig.env.prompt.shown, std::vector<std::string>{"append error 2"});
    EXPECT_EQ(rig.text(rig.files.journal), a + "\t1\t0\n");
}

// When one item cannot be read during the list rebuild, no deletions are journalled and the stored
// list is kept. The next removal, with the folder read in full, journals every item gone since the
// last complete list.
TEST(ItemTracking, PartialFolderListNeverJournalsDeletions) {
    struct Case {
        const char* member;
        int nth;
    } cases[] = {
        {"Items.Item", 2},            // an item that cannot be fetched
        {"Appointment.EntryID", 2},   // an item without its entry ID
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        TrackingRig rig;
        // d holds C's ID.
        std::string a = rig.add("A"), b = rig.add("B"), d = rig.add("C");
        rig.syncDone();
        std::string before = rig.text(rig.files.current);
        // C goes; while the folder is read again one item cannot be read.
        ol::AppointmentPtr item;
        rig.outlook.session()->getItemFromId(d, item);
        rig.outlook.failOn(c.member, c.nth);
        item->deleteItem();
        EXPECT_EQ(rig.text(rig.files.journal), "<none>");   // nothing journalled, A or B least of all
        EXPECT_EQ(rig.text(rig.files.current), before);     // the last complete list stays
        // The next removal, read completely, finds both that went since.
        rig.outlook.session()->getItemFromId(b, item);
        item->deleteItem();
        ChangeList list;
        loadChangeList(rig.files.journal, list);
        // Compared with the list kept from the sync, B and C are both gone, and they are
        // journalled in that order.
        ASSERT_EQ(list.count(), 2u);
        EXPECT_EQ(list.entryIdAt(0), b);
        EXPECT_EQ(list.entryIdAt(1), d);
        EXPECT_EQ(list.changeFlagsFor(a).deleted, 0);
        EXPECT_EQ(rig.text(rig.files.current), a + "\n");
    }
}

// When the folder's items or their count cannot be read, the list is not written, the matching
// message is shown and the file stays as the last sync left it.
TEST(ItemTracking, CurrentListFailures) {
    struct Case {
        const char* member;
        const char* message;
    } cases[] = {
        {"Folder.Items", "WCE: Unable to find calendar folder's items"},
        {"Items.Count", "WCE: Caught Error at line number 3"},
    };
    for (const auto& c : cases) {
        TrackingRig rig;
        rig.add("A");
        rig.syncDone();
        std::string before = rig.text(rig.files.current);
        ol::FolderPtr f;
        rig.outlook.session()->getDefaultFolder(ol::kFolderCalendar, f);
        rig.outlook.failOn(c.member);
        CurrentListResult r = writeCurrentList(f.get(), rig.files.current, {});
        EXPECT_FALSE(r.written);
        EXPECT_EQ(rig.env.prompt.shown, std::vector<std::string>{c.message});
        EXPECT_EQ(rig.text(rig.files.current), before);
    }
    TrackingRig rig;
    // A null folder is refused with its own message and nothing is written.
    EXPECT_FALSE(writeCurrentList(nullptr, rig.files.current, {}).written);
    EXPECT_EQ(rig.env.prompt.shown, std::vector<std::string>{"WCE: Unable to find calendar folder"});
}
