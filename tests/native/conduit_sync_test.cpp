// The sync engine end to end: OpenConduit over the add-in's record
// operations and the in-memory Outlook, on a calendar file in a temporary
// folder. Expectations are the names each side must hold afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <iterator>
#include <set>

#include "support/conduit_harness.h"

using namespace tavrin;
using test::ConduitHarness;
using test::addTo;
using test::findByName;
using test::timedEvent;

namespace {

using Names = std::vector<std::string>;
const Date kDay{3, 12, 2025};

// Tavrin holds A and B, Outlook holds B (same content) and C; one two-way run.
void pairedStart(ConduitHarness& h) {
    EventTable t;
    addTo(t, timedEvent("A", kDay, 9, 60));
    addTo(t, timedEvent("B", kDay, 11, 30));
    h.saveCalendarFile(t);
    h.addAppointment("B", kDay, 11, 30);
    h.addAppointment("C", kDay, 14, 45);
}

}  // namespace

TEST(ConduitSync, FirstTwoWayRunIsASlowSyncThatJoinsBothSides) {
    ConduitHarness h;
    pairedStart(h);
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
    EXPECT_EQ(h.eventNames(), (Names{"A", "B", "C"}));
    EXPECT_EQ(h.appointmentNames(), (Names{"A", "B", "C"}));
    auto mark = h.fs.bytes(h.paths.lastOut);
    EXPECT_EQ(std::string(mark.begin(), mark.end()), "1");
    // Every event is paired and nothing is left marked for Outlook.
    for (const auto& s : h.calendar().events) {
        EXPECT_NE(s.ev.outlookRecordId, 0) << fieldText(s.ev.name);
        EXPECT_EQ(s.ev.outlookSyncFlags, 0) << fieldText(s.ev.name);
    }
    std::string log = h.logText();
    EXPECT_EQ(log.rfind("Outlook sync started (3/10/2025) Conduit Version: 22 [09:00:00]\n", 0), 0u) << log;
    EXPECT_NE(log.find("Sync finished [09:00:00]\n\n"), std::string::npos) << log;
    EXPECT_EQ(h.warnings, 0);
    EXPECT_TRUE(h.fs.bytes(h.paths.calendarBackup).size() > 0);
    EXPECT_FALSE(h.fs.exists(h.paths.logPrevious));

    // A second run with nothing changed is a fast sync that changes nothing.
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
    EXPECT_EQ(h.eventNames(), (Names{"A", "B", "C"}));
    EXPECT_EQ(h.appointmentNames(), (Names{"A", "B", "C"}));
    // The log grows newest first.
    std::string two = h.logText();
    EXPECT_EQ(two.find("Outlook sync started"), 0u);
    EXPECT_NE(two.find("Outlook sync started", 10), std::string::npos);
    EXPECT_NE(two.find("Retrieving modified/deleted"), 0u);
}

namespace {

// A paired start: after one clean run both sides hold A, B and C.
void synced(ConduitHarness& h) {
    pairedStart(h);
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
}

// Edits the calendar file as the program would between runs.
template <class F> void editCalendar(ConduitHarness& h, F f) {
    EventTable t = h.calendar();
    f(t);
    h.saveCalendarFile(t);
}

void rename(EventTable& t, const std::string& from, const std::string& to) {
    int32_t i = findByName(t, from);
    ASSERT_GE(i, 0) << from;
    setField(t.events[size_t(i)].ev.name, to);
    markChanged(t.events[size_t(i)].ev);
}

void tombstone(EventTable& t, const std::string& name) {
    int32_t i = findByName(t, name);
    ASSERT_GE(i, 0) << name;
    t.events[size_t(i)].ev.outlookSyncFlags = 2;
}

}  // namespace

TEST(ConduitSync, FastSyncCarriesEditsAdditionsAndDeletionsBothWays) {
    ConduitHarness h;
    synced(h);
    editCalendar(h, [](EventTable& t) {
        rename(t, "A", "A2");
        addTo(t, timedEvent("E", kDay, 16, 30));
        tombstone(t, "B");
    });
    h.renameAppointment("C", "C2");
    h.addAppointment("D", kDay, 8, 15);
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
    EXPECT_EQ(h.eventNames(), (Names{"A2", "C2", "D", "E"}));
    EXPECT_EQ(h.appointmentNames(), (Names{"A2", "C2", "D", "E"}));
    EXPECT_EQ(h.calendar().count(), 4);   // the tombstone is gone
    EXPECT_EQ(h.logText().find("Retrieving"), std::string::npos);   // status texts are not logged

    // Outlook deletes; Tavrin follows.
    h.deleteAppointment("D");
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
    EXPECT_EQ(h.eventNames(), (Names{"A2", "C2", "E"}));
    EXPECT_EQ(h.appointmentNames(), (Names{"A2", "C2", "E"}));
}

TEST(ConduitSync, ConflictsKeepBothVersions) {
    struct Case {
        const char* what;
        bool outlookDeletes;       // else Outlook renames C to "C-outlook"
        bool tavrinEdits;          // Tavrin renames C to "C-tavrin"
        bool tavrinDeletes;        // Tavrin deletes C (without an edit)
        Names events, appointments;
    } cases[] = {
        {"edited on both sides", false, true, false,
         {"A", "B", "C-outlook", "C-tavrin"}, {"A", "B", "C-outlook", "C-tavrin"}},
        {"deleted in Outlook, edited in Tavrin", true, true, false,
         {"A", "B", "C-tavrin"}, {"A", "B", "C-tavrin"}},
        {"edited in Outlook, deleted in Tavrin", false, false, true,
         {"A", "B", "C-outlook"}, {"A", "B", "C-outlook"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConduitHarness h;
        synced(h);
        editCalendar(h, [&](EventTable& t) {
            if (c.tavrinEdits) rename(t, "C", "C-tavrin");
            if (c.tavrinDeletes) tombstone(t, "C");
        });
        if (c.outlookDeletes)
            h.deleteAppointment("C");
        else
            h.renameAppointment("C", "C-outlook");
        ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
        EXPECT_EQ(h.eventNames(), c.events);
        EXPECT_EQ(h.appointmentNames(), c.appointments);
        // Every event has its own unique ID and is paired.
        EventTable t = h.calendar();
        std::set<int32_t> uids;
        for (const auto& s : t.events) {
            EXPECT_TRUE(uids.insert(s.ev.uniqueId).second);
            EXPECT_NE(s.ev.outlookRecordId, 0);
        }
    }
}

TEST(ConduitSync, OverwriteModes) {
    {
        SCOPED_TRACE("Tavrin overwrites Outlook");
        ConduitHarness h;
        synced(h);
        editCalendar(h, [](EventTable& t) { rename(t, "A", "A2"); });
        h.addAppointment("X", kDay, 7, 30);
        ASSERT_EQ(h.run(SyncTavrinOverwritesOutlook), 0) << h.logText();
        EXPECT_EQ(h.appointmentNames(), (Names{"A2", "B", "C"}));
        EXPECT_EQ(h.eventNames(), (Names{"A2", "B", "C"}));
        // The new pairing holds: a later edit in Outlook reaches the event.
        h.renameAppointment("B", "B2");
        ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
        EXPECT_EQ(h.eventNames(), (Names{"A2", "B2", "C"}));
        EXPECT_EQ(h.appointmentNames(), (Names{"A2", "B2", "C"}));
    }
    {
        SCOPED_TRACE("Outlook overwrites Tavrin");
        ConduitHarness h;
        synced(h);
        editCalendar(h, [](EventTable& t) {
            rename(t, "A", "A2");
            addTo(t, timedEvent("E", kDay, 16, 30));
        });
        h.addAppointment("X", kDay, 7, 30);
        ASSERT_EQ(h.run(SyncOutlookOverwritesTavrin), 0) << h.logText();
        EXPECT_EQ(h.eventNames(), (Names{"A", "B", "C", "X"}));
        EXPECT_EQ(h.appointmentNames(), (Names{"A", "B", "C", "X"}));
    }
}

TEST(ConduitSync, RunsThatDoNothingOrRefuse) {
    {
        SCOPED_TRACE("sync type 0");
        ConduitHarness h;
        pairedStart(h);
        auto before = h.fs.bytes(h.paths.calendar);
        ASSERT_EQ(h.run(0), 0);
        EXPECT_EQ(h.fs.bytes(h.paths.calendar), before);
        EXPECT_EQ(h.appointmentNames(), (Names{"B", "C"}));
        EXPECT_TRUE(h.fs.exists(h.paths.lastOut));
        EXPECT_EQ(h.logText().rfind("Outlook sync started", 0), 0u);
    }
    {
        SCOPED_TRACE("a version-8 calendar");
        ConduitHarness h;
        pairedStart(h);
        auto bytes = h.fs.bytes(h.paths.calendar);
        bytes[4] = 8;
        h.fs.files[h.paths.calendar] = bytes;
        EXPECT_NE(h.run(SyncTwoWay), 0);
        EXPECT_EQ(h.fs.bytes(h.paths.calendar), bytes);
        EXPECT_NE(h.logText().find("mydata.bdy file version number invalid\n"), std::string::npos);
        EXPECT_EQ(h.warnings, 1);
        EXPECT_FALSE(h.fs.exists(h.paths.lastOut));
    }
    {
        SCOPED_TRACE("an encrypted calendar");
        ConduitHarness h;
        pairedStart(h);
        auto bytes = h.fs.bytes(h.paths.calendar);
        bytes[8] = 1;
        h.fs.files[h.paths.calendar] = bytes;
        EXPECT_NE(h.run(SyncTwoWay), 0);
        EXPECT_NE(h.logText().find("mydata.bdy file encrypted, not supported with Outlook sync\n"),
                  std::string::npos);
    }
    {
        SCOPED_TRACE("no calendar file: Outlook's appointments become the calendar");
        ConduitHarness h;
        h.addAppointment("C", kDay, 14, 45);
        ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
        EXPECT_EQ(h.eventNames(), (Names{"C"}));
    }
    {
        SCOPED_TRACE("the log cannot be opened");
        ConduitHarness h;
        pairedStart(h);
        h.fs.calls = 0;
        h.fs.failAtCall = 3;   // the emptying write of ollog.txt, after the read of the old log and the copy aside
        EXPECT_EQ(h.engine.openConduit(h.status, &h.warnings, SyncTwoWay, nullptr), 0);
        EXPECT_TRUE(h.env.prompt.sawText(
            "Cannot open log file for writing.  Syncing cancelled.  Please try re-starting Outlook "
            "to fix the problem.\n\nLog File: " + h.paths.log + "\n"));
        EXPECT_EQ(h.appointmentNames(), (Names{"B", "C"}));
        EXPECT_FALSE(h.fs.exists(h.paths.logPrevious));
    }
}

TEST(ConduitSync, CancelWhileStoringRestoresTheCalendar) {
    ConduitHarness h;
    synced(h);
    editCalendar(h, [](EventTable& t) {
        for (int i = 0; i < 25; ++i) addTo(t, timedEvent("N" + std::to_string(i), kDay, 10, 30));
    });
    auto before = h.fs.bytes(h.paths.calendar);
    int32_t cancel = 0;
    h.host.cancelFlag = &cancel;
    h.host.cancelAtRefresh = 15;   // some way into the writes
    EXPECT_NE(h.run(SyncTwoWay, &cancel), 0);
    EXPECT_EQ(h.fs.bytes(h.paths.calendar), before);
    EXPECT_FALSE(h.fs.exists(h.paths.lastOut));
    EXPECT_NE(h.logText().find("Sync cancelled [09:00:00]\n\n"), std::string::npos) << h.logText();
    // The next run re-pairs by content: each event once on each side.
    cancel = 0;
    h.host.cancelFlag = nullptr;
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
    Names expect{"A", "B", "C"};
    for (int i = 0; i < 25; ++i) expect.push_back("N" + std::to_string(i));
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(h.eventNames(), expect);
    EXPECT_EQ(h.appointmentNames(), expect);
}

TEST(ConduitSync, LeftoversOfACrashedRunAreUndoneFirst) {
    ConduitHarness h;
    synced(h);
    auto good = h.fs.bytes(h.paths.calendar);
    // A run that died half-way: the previous log moved aside, the marker of
    // a completed run gone, and a calendar that is not the backup.
    h.fs.files[h.paths.calendarBackup] = good;
    h.fs.files[h.paths.logPrevious] = {'o', 'l', 'd', '\n'};
    h.fs.remove(h.paths.lastOut);
    editCalendar(h, [](EventTable& t) { rename(t, "A", "half-written"); });
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
    EXPECT_EQ(h.eventNames(), (Names{"A", "B", "C"}));
    EXPECT_EQ(h.appointmentNames(), (Names{"A", "B", "C"}));
    std::string log = h.logText();
    EXPECT_NE(log.find("restored from its backup"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 4), "old\n");
    EXPECT_FALSE(h.fs.exists(h.paths.logPrevious));
}

TEST(ConduitSync, SlowSyncPairsEachAppointmentWithOneEventOnly) {
    ConduitHarness h;
    EventTable t;
    addTo(t, timedEvent("Twin", kDay, 9, 60));
    addTo(t, timedEvent("Twin", kDay, 9, 60));
    h.saveCalendarFile(t);
    h.addAppointment("Twin", kDay, 9, 60);
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
    EXPECT_EQ(h.eventNames(), (Names{"Twin", "Twin"}));
    EXPECT_EQ(h.appointmentNames(), (Names{"Twin", "Twin"}));
    std::set<int32_t> ids;
    for (const auto& s : h.calendar().events) EXPECT_TRUE(ids.insert(s.ev.outlookRecordId).second);
}

TEST(ConduitSync, DeletionsPassTheCategoryFilter) {
    ConduitHarness h;
    synced(h);
    // Only appointments in "Work" come in, and a failing one is ignored whole.
    h.env.settings.ints["outlook/catfiltertype"] = 1;
    h.env.settings.ints["outlook/catfiltercount"] = 1;
    h.env.settings.texts["outlook/catfilter0"] = "Work";
    h.env.settings.ints["outlook/catfilteroption"] = 0;
    h.deleteAppointment("C");
    h.renameAppointment("B", "B-outside");
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
    EXPECT_EQ(h.eventNames(), (Names{"A", "B"}));   // the rename is filtered, the deletion is not
}

TEST(ConduitSync, AFailedRecordReadFailsTheRunInsteadOfDroppingEvents) {
    ConduitHarness h;
    synced(h);
    auto before = h.fs.bytes(h.paths.calendar);
    h.outlook.failOn("Appointment.Subject", 2);
    EXPECT_NE(h.run(SyncOutlookOverwritesTavrin), 0);
    EXPECT_EQ(h.fs.bytes(h.paths.calendar), before);
    EXPECT_NE(h.logText().find("OutlookReadRecordByIndex failed: 30\n"), std::string::npos);
    EXPECT_EQ(h.warnings, 1);
}

// ---- faults ------------------------------------------------------------------

namespace {

// A paired start with a weekly series whose one occurrence was moved in
// Outlook; then Tavrin renames A, adds E and deletes B, and Outlook gains D.
// With slow set, lasthh.snc makes the run a slow sync.
void faultScenario(ConduitHarness& h, bool slow = false) {
    pairedStart(h);
    standin::AppointmentData s;
    s.subject = "S";
    s.start = toOleDate(kDay, 8, 0);
    s.end = toOleDate(kDay, 8, 30);
    standin::PatternData p;
    p.type = ol::RecursWeekly;
    p.dayOfWeekMask = 1 << dayOfWeek(kDay);
    p.patternStart = toOleDate(kDay);
    p.noEndDate = false;
    p.patternEnd = toOleDate(addDays(kDay, 28));
    p.startTime = s.start;
    p.endTime = s.end;
    auto series = h.outlook.addSeries(h.outlook.calendar(), s, p);
    standin::ExceptionData moved;
    moved.originalDate = addDays(kDay, 7);
    moved.modified = s;
    moved.modified.subject = "S-moved";
    moved.modified.start = toOleDate(addDays(kDay, 8), 8, 0);
    moved.modified.end = toOleDate(addDays(kDay, 8), 8, 30);
    series->exceptions.push_back(moved);
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
    editCalendar(h, [](EventTable& t) {
        rename(t, "A", "A2");
        addTo(t, timedEvent("E", kDay, 16, 30));
        tombstone(t, "B");
    });
    h.addAppointment("D", kDay, 8, 15);
    if (slow) h.fs.files[h.paths.slowMark] = {'x'};
}

const Names kSynced{"A2", "C", "D", "E", "S", "S-moved"};
// A slow sync pairs by content: the renamed A comes in both versions, the
// deleted B comes back from Outlook.
const Names kSlowSynced{"A", "A2", "B", "C", "D", "E", "S", "S-moved"};

bool hasRepeats(const Names& n) { return std::adjacent_find(n.begin(), n.end()) != n.end(); }

// After a failed run the next one is a slow sync, which pairs by content.
// Then both sides hold the synced names once each; B is back on both sides
// when its deletion never reached Outlook, and when Tavrin's rename of A had
// not reached Outlook either, the slow sync keeps both versions, A and A2.
void expectRecovered(ConduitHarness& h) {
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
    Names events = h.eventNames(), appointments = h.appointmentNames();
    EXPECT_EQ(events, appointments);
    EXPECT_FALSE(hasRepeats(events)) << ::testing::PrintToString(events);
    Names extra;
    std::set_difference(events.begin(), events.end(), kSynced.begin(), kSynced.end(),
                        std::back_inserter(extra));
    for (const auto& name : extra) EXPECT_TRUE(name == "A" || name == "B") << name;
    EXPECT_TRUE(std::includes(events.begin(), events.end(), kSynced.begin(), kSynced.end()))
        << ::testing::PrintToString(events);
}

// Checks right after the faulted run.
void expectIntact(ConduitHarness& h, int32_t result, const std::vector<uint8_t>& before,
                  bool slow) {
    Names appointments = h.appointmentNames();
    EXPECT_FALSE(hasRepeats(appointments)) << ::testing::PrintToString(appointments);
    for (const char* kept : {"C", "D", "S", "S-moved"})
        EXPECT_TRUE(std::count(appointments.begin(), appointments.end(), kept) == 1) << kept;
    bool refused = !h.env.prompt.shown.empty();   // the log could not be opened: no run
    if (result != 0 || refused) {
        EXPECT_EQ(h.fs.bytes(h.paths.calendar), before) << "the calendar was not restored";
        if (!refused) EXPECT_FALSE(h.fs.exists(h.paths.lastOut));
    } else {
        EXPECT_EQ(h.eventNames(), slow ? kSlowSynced : kSynced);
    }
}

}  // namespace

TEST(ConduitSyncFaults, ACleanRunOfTheFaultScenario) {
    for (bool slow : {false, true}) {
        ConduitHarness h;
        faultScenario(h, slow);
        ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
        EXPECT_EQ(h.eventNames(), slow ? kSlowSynced : kSynced);
        EXPECT_EQ(h.appointmentNames(), slow ? kSlowSynced : kSynced);
        EXPECT_FALSE(h.fs.exists(h.paths.slowMark));
    }
}

TEST(ConduitSyncFaults, EveryOutlookCallFailingInTurn) {
    const char* members[] = {
        "Appointment.AllDayEvent", "Appointment.Body", "Appointment.Categories", "Appointment.Class",
        "Appointment.ClearRecurrencePattern", "Appointment.Delete", "Appointment.End",
        "Appointment.EntryID", "Appointment.GetRecurrencePattern", "Appointment.IsRecurring",
        "Appointment.Location", "Appointment.RecurrenceState", "Appointment.ReminderMinutesBeforeStart",
        "Appointment.ReminderSet", "Appointment.Save", "Appointment.Sensitivity", "Appointment.Start",
        "Appointment.Subject", "Exception.AppointmentItem", "Exception.Deleted",
        "Exception.OriginalDate", "Exceptions.Count", "Exceptions.Item", "Folder.Items", "Items.Add",
        "Items.Count", "Items.Item", "Items.Remove", "RecurrencePattern.DayOfWeekMask",
        "RecurrencePattern.Duration", "RecurrencePattern.EndTime", "RecurrencePattern.Exceptions",
        "RecurrencePattern.GetOccurrence", "RecurrencePattern.Instance", "RecurrencePattern.Interval",
        "RecurrencePattern.MonthOfYear", "RecurrencePattern.NoEndDate",
        "RecurrencePattern.PatternEndDate", "RecurrencePattern.PatternStartDate",
        "RecurrencePattern.RecurrenceType", "RecurrencePattern.StartTime",
        "Session.GetDefaultFolder", "Session.GetFolderFromID", "Session.GetItemFromID",
    };
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow sync" : "fast sync");
    // How often the clean run calls each member.
    std::map<std::string, int> calls;
    {
        ConduitHarness h;
        faultScenario(h, slow);
        std::map<std::string, int> before;
        for (const char* m : members) before[m] = h.outlook.callCount(m);
        ASSERT_EQ(h.run(SyncTwoWay), 0);
        for (const char* m : members) calls[m] = h.outlook.callCount(m) - before[m];
    }
    int faults = 0, failedRuns = 0;
    for (const char* m : members)
        for (int n = 1; n <= calls[m]; ++n) {
            SCOPED_TRACE(std::string(m) + " call " + std::to_string(n));
            ConduitHarness h;
            faultScenario(h, slow);
            auto before = h.fs.bytes(h.paths.calendar);
            h.outlook.failOn(m, n);
            int32_t r = h.run(SyncTwoWay);
            expectIntact(h, r, before, slow);
            if (r != 0 && slow) EXPECT_TRUE(h.fs.exists(h.paths.slowMark));
            expectRecovered(h);
            ++faults;
            failedRuns += r != 0;
            if (::testing::Test::HasFailure()) return;
        }
    EXPECT_GT(faults, 40);
    EXPECT_GT(failedRuns, 0);
  }
}

TEST(ConduitSyncFaults, EveryFileOperationFailingInTurn) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow sync" : "fast sync");
    int total = 0;
    {
        ConduitHarness h;
        faultScenario(h, slow);
        ASSERT_EQ(h.run(SyncTwoWay), 0);
        total = h.fs.calls;
    }
    ASSERT_GT(total, 5);
    for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE("file call " + std::to_string(n));
        ConduitHarness h;
        faultScenario(h, slow);
        auto before = h.fs.bytes(h.paths.calendar);
        h.fs.failAtCall = n;
        int32_t r = h.run(SyncTwoWay);
        expectIntact(h, r, before, slow);
        EXPECT_FALSE(h.fs.exists(h.paths.logPrevious) && r != 0);
        expectRecovered(h);
        // No run's log was lost: the set-up run's and the recovery run's at least.
        std::string log = h.logText();
        size_t runs = 0;
        for (size_t at = log.find("Outlook sync started"); at != std::string::npos;
             at = log.find("Outlook sync started", at + 1))
            ++runs;
        EXPECT_GE(runs, 2u) << log;
        if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(ConduitSync, TombstonesForTheHandheldSide) {
    struct Case {
        const char* what;
        bool handheldPaired;       // the event also has a handheld record ID
        bool tavrinDeletes;        // deleted in Tavrin for both channels
        bool outlookDeletes;
        bool eventStays;           // as a tombstone the handheld side still has to see
    } cases[] = {
        {"deleted in Tavrin, paired with the handheld", true, true, false, true},
        {"deleted in Outlook, paired with the handheld", true, false, true, true},
        {"deleted in Outlook, Outlook only", false, false, true, false},
        {"deleted in Tavrin, Outlook only", false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConduitHarness h;
        synced(h);
        editCalendar(h, [&](EventTable& t) {
            Event& e = t.events[size_t(findByName(t, "C"))].ev;
            if (c.handheldPaired) e.handheldRecordId = 77;
            // The handheld side's deletion mark only matters to an event it pairs.
            if (c.tavrinDeletes) {
                e.outlookSyncFlags = 2;
                e.handheldSyncFlags = c.handheldPaired ? 2 : 0;
            }
        });
        if (c.outlookDeletes) h.deleteAppointment("C");
        ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
        EXPECT_EQ(h.appointmentNames(), (Names{"A", "B"}));
        EXPECT_EQ(h.eventNames(), (Names{"A", "B"}));
        EventTable t = h.calendar();
        int32_t i = findByName(t, "C");
        ASSERT_EQ(i >= 0, c.eventStays);
        if (i < 0) continue;
        const Event& e = t.events[size_t(i)].ev;
        EXPECT_EQ(e.outlookSyncFlags, 0);
        EXPECT_EQ(e.outlookRecordId, 0);
        EXPECT_EQ(e.handheldSyncFlags & 3, 2);
        EXPECT_EQ(e.handheldRecordId, 77);
    }
}

TEST(ConduitSync, ProgressTextsAndTheWarningFlag) {
    ConduitHarness h;
    synced(h);
    EXPECT_STREQ(h.status, "Saving Tavrin data");
    EXPECT_EQ(h.warnings, 0);
    // A yearly event every two years is written with Outlook's interval 1,
    // with a warning that sets the flag.
    editCalendar(h, [](EventTable& t) {
        StoredEvent s = timedEvent("Biennial", kDay, 12, 60);
        s.ev.frequency = Yearly;
        s.ev.yearlyMonth = kDay.month;
        s.ev.yearlyDate = kDay.day;
        s.ev.yearlyInterval = 2;
        addTo(t, s);
    });
    ASSERT_EQ(h.run(SyncTwoWay), 0) << h.logText();
    EXPECT_EQ(h.warnings, 1);
    EXPECT_NE(h.logText().find("Mapping Warning: Biennial"), std::string::npos) << h.logText();
}
