// The add-in's record operations over the in-memory Outlook: counting and
// reading records (children of series included), writing records into
// appointments, deleting, purging, and their result codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "support/conduit_harness.h"

using namespace tavrin;
using standin::AppointmentData;
using standin::ExceptionData;
using standin::PatternData;
using test::ConduitHarness;

namespace {

const Date kMonday{3, 10, 2025};

// A record with reader-sized buffers.
struct Buffered {
    OwnedSyncRecord o;
    // Sizes the note to kSyncNoteBufferSize zero bytes and the exception list to
    // kSyncMaxExceptions slots, then calls bind() once both are at their final size. A read into
    // get() therefore has room for the longest note and exception list.
    Buffered() {
        o.note.assign(size_t(kSyncNoteBufferSize), '\0');
        o.exceptions.resize(size_t(kSyncMaxExceptions));
        o.bind();
    }
    // Both accessors return the inner record, so r->field and readRecordByIndex(i, r.get()) use
    // the same bound SyncRecord.
    SyncRecord* operator->() { return &o.rec; }
    SyncRecord* get() { return &o.rec; }
};

// Always starts on the hour, since the minute argument is 0, and ends the given minutes later. OLE
// dates count whole days, so 60 minutes adds 60 / 1440 ≈ 0.0417.
AppointmentData appt(const std::string& subject, const Date& d, int hour, int minutes) {
    AppointmentData a;
    a.subject = subject;
    a.start = toOleDate(d, hour, 0);
    a.end = a.start + minutes / 1440.0;
    return a;
}

// A weekly series on Mondays at 10:00 for eight weeks with three moved
// occurrences (weeks 2, 3 and 5) and one deleted (week 4).
std::shared_ptr<standin::ItemState> weeklyWithExceptions(ConduitHarness& h) {
    PatternData p;
    p.type = ol::RecursWeekly;
    // 2 is the Monday flag in Outlook's day-of-week mask, which matches kMonday.
    p.dayOfWeekMask = 2;
    p.patternStart = toOleDate(kMonday);
    p.noEndDate = false;
    // Weeks count from 0, so 49 days on is week 7, the eighth Monday.
    p.patternEnd = toOleDate(addDays(kMonday, 49));
    auto a = appt("Weekly", kMonday, 10, 60);
    p.startTime = a.start;
    p.endTime = a.end;
    auto s = h.outlook.addSeries(h.outlook.calendar(), a, p);
    // These week numbers start at 0, so 1, 2 and 4 are the second, third and fifth Mondays named
    // above. Each occurrence moves to the next day, 15:00 to 15:30, and is named after its number.
    // For example, "Moved 2" first fell 14 days after kMonday and now starts 15 days after.
    for (int week : {1, 2, 4}) {
        ExceptionData x;
        x.originalDate = addDays(kMonday, 7 * week);
        x.modified = appt("Moved " + std::to_string(week), addDays(kMonday, 7 * week + 1), 15, 30);
        s->exceptions.push_back(x);
    }
    // The fourth Monday, 21 days on, is deleted outright. It yields no record of its own but still
    // appears among the master's exception dates.
    ExceptionData gone;
    gone.originalDate = addDays(kMonday, 21);
    gone.deleted = true;
    s->exceptions.push_back(gone);
    return s;
}

// Builds a timed record with only the description and note flagged. The end carries just an hour
// and a minute, so its date comes from the start date; the 23:00 to 00:30 case below shows it
// rolling over.
SyncRecord timedRecord(const std::string& name, const Date& d, int sh, int sm, int eh, int em) {
    SyncRecord r{};
    setField(r.description, name);
    r.timed = 1;
    r.startYear = d.year;
    r.startMonth = d.month;
    r.startDay = d.day;
    r.startHour = sh;
    r.startMinute = sm;
    r.endHour = eh;
    r.endMinute = em;
    r.attributes = AttrDescription | AttrNote;
    return r;
}

}  // namespace

TEST(RecordApi, ASeriesWithThreeModifiedOccurrencesReadsAsFourRecords) {
    ConduitHarness h;
    weeklyWithExceptions(h);
    h.outlook.addAppointment(h.outlook.calendar(), appt("Single", kMonday, 9, 30));
    int32_t count = 0;
    ASSERT_EQ(h.api.getTotalRecCount(&count), 0);
    EXPECT_EQ(count, 5);   // two items and three children

    std::map<std::string, SyncRecord> byName;
    std::vector<ExceptionDate> masterDates;
    // Record numbers run from 1 to count here, while the mod/del list later in this file starts at
    // 0.
    for (int32_t i = 1; i <= count; ++i) {
        Buffered r;
        ASSERT_EQ(h.api.readRecordByIndex(i, r.get()), 0) << i;
        byName[fieldText(r->description)] = *r.get();
        if (fieldText(r->description) == "Weekly") masterDates = recordExceptions(*r.get());
    }
    const SyncRecord& m = byName.at("Weekly");
    // Only the master adds the repeating and exception flags to the description and note flags.
    EXPECT_EQ(m.attributes, AttrDescription | AttrNote | AttrRepeating | AttrExceptions);
    EXPECT_EQ(m.repeatType, RepeatWeekly);
    EXPECT_EQ(m.repeatOn, 2);
    EXPECT_EQ(m.hasEndDate, 1);
    // The pattern end, 49 days on, comes back as the record's end date with hasEndDate set.
    EXPECT_EQ((Date{m.endMonth, m.endDay, m.endYear}), addDays(kMonday, 49));
    ASSERT_EQ(masterDates.size(), 4u);   // every original date, the deleted one too
    // "Moved 2" is week 2 counted from 0. Its moved start is 15 days after kMonday, from 15:00 to
    // 15:30.
    const SyncRecord& c = byName.at("Moved 2");
    EXPECT_EQ(c.repeatType, RepeatNone);
    EXPECT_EQ(c.attributes & (AttrRepeating | AttrExceptions), 0);
    EXPECT_EQ((Date{c.startMonth, c.startDay, c.startYear}), addDays(kMonday, 15));
    EXPECT_EQ(c.startHour, 15);
    EXPECT_EQ(c.endMinute, 30);
    // Each record has its own ID, and a child's ID is kept for its original date.
    std::set<int32_t> ids;
    // insert reports false on a repeated ID, so any shared ID fails here and names the record.
    for (auto& [name, r] : byName) EXPECT_TRUE(ids.insert(r.recordId).second) << name;
    RecordIdEntry e;
    // The child's table entry keeps the original Monday (14 days on), not the moved date (15 days
    // on).
    ASSERT_TRUE(h.ids.findById(c.recordId, e));
    EXPECT_EQ(e.child, 1);
    EXPECT_EQ((Date{e.month, e.day, e.year}), addDays(kMonday, 14));
    // A record number past the list is no record.
    Buffered r;
    // Code 3 means a record number past the end of the list.
    EXPECT_EQ(h.api.readRecordByIndex(count + 1, r.get()), 3);
}

TEST(RecordApi, RecurrenceReadRefusals) {
    // Each case builds a calendar holding one series and checks the code returned by reading
    // record 1, where 0 means the record was read.
    struct Case {
        const char* what;
        int32_t type, mask, instance;
        int32_t code;
    } cases[] = {
        {"month-nth on an odd set of days", ol::RecursMonthNth, 3, 1, 12},
        {"year-nth of instance 6", ol::RecursYearNth, 2, 6, 13},
        {"month-nth weekday, last", ol::RecursMonthNth, 62, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConduitHarness h;
        PatternData p;
        // In Outlook's day flags, 3 is Sunday plus Monday and 62 is Monday to Friday. Instance 5
        // is Outlook's "last", as the year-nth write below also maps it.
        p.type = c.type;
        p.dayOfWeekMask = c.mask;
        p.instance = c.instance;
        // monthOfYear is set for every case so that the year-nth pattern has a month.
        p.monthOfYear = 3;
        p.patternStart = toOleDate(kMonday);
        h.outlook.addSeries(h.outlook.calendar(), appt("R", kMonday, 10, 60), p);
        int32_t count = 0;
        // Each test in this file takes the total count before reading by index.
        ASSERT_EQ(h.api.getTotalRecCount(&count), 0);
        Buffered r;
        EXPECT_EQ(h.api.readRecordByIndex(1, r.get()), c.code);
        // This follows the code of the year-nth write below: tens digit 4 is the last position,
        // and units digit 1 is what this Monday-to-Friday mask reads as.
        if (c.code == 0) EXPECT_EQ(r->repeatOn, 1 + 40);
    }
}

TEST(RecordApi, WritingRecordsIntoAppointments) {
    ConduitHarness h;
    // 23:00 to 00:30 ends the next day.
    SyncRecord late = timedRecord("Late", kMonday, 23, 0, 0, 30);
    // writeRec fills in recordId for a new record, so it can be looked up right away.
    ASSERT_EQ(h.api.writeRec(&late), 0);
    ASSERT_NE(late.recordId, 0);
    // The lambda runs at once and turns the record ID into the item's entry ID through the ID
    // table.
    auto item = h.outlook.findItem([&] {
        RecordIdEntry e;
        h.ids.findById(late.recordId, e);
        return e.entryId;
    }());
    ASSERT_TRUE(item);
    // The 00:30 end falls before the 23:00 start, so the end moves to the next day.
    EXPECT_EQ(fromOleDate(item->data.end).date, addDays(kMonday, 1));
    EXPECT_EQ(fromOleDate(item->data.end).minute, 30);

    // The same times as a daily series: Duration 90.
    SyncRecord daily = timedRecord("Late daily", kMonday, 23, 0, 0, 30);
    daily.attributes |= AttrRepeating;
    daily.repeatType = RepeatDaily;
    daily.repeatFrequency = 2;
    // In a series the span becomes a duration: 23:00 to 00:30 is 60 + 30 = 90 minutes.
    // repeatFrequency 2 becomes interval 2.
    ASSERT_EQ(h.api.writeRec(&daily), 0);
    RecordIdEntry e;
    ASSERT_TRUE(h.ids.findById(daily.recordId, e));
    auto series = h.outlook.findItem(e.entryId);
    EXPECT_EQ(series->pattern.type, ol::RecursDaily);
    EXPECT_EQ(series->pattern.interval, 2);
    EXPECT_EQ(series->pattern.duration, 90);

    // Yearly every 3 years: a yearly pattern of interval 1.
    SyncRecord yearly = timedRecord("Yearly", kMonday, 9, 0, 10, 0);
    yearly.attributes |= AttrRepeating;
    yearly.repeatType = RepeatYearlyByDate;
    yearly.repeatFrequency = 3;
    // A frequency of 3 still gives interval 1, as the comment above expects.
    ASSERT_EQ(h.api.writeRec(&yearly), 0);
    ASSERT_TRUE(h.ids.findById(yearly.recordId, e));
    EXPECT_EQ(h.outlook.findItem(e.entryId)->pattern.type, ol::RecursYearly);
    EXPECT_EQ(h.outlook.findItem(e.entryId)->pattern.interval, 1);

    // Year-nth, code 44: the last (position 4) Monday (day kind 4; kind 3
    // is Sunday) of the month.
    SyncRecord nth = timedRecord("Nth", kMonday, 9, 0, 10, 0);
    nth.attributes |= AttrRepeating;
    nth.repeatType = RepeatYearlyByPosition;
    nth.repeatOn = 44;
    nth.repeatMonth = 5;
    nth.isPrivate = 1;
    // Position 4 becomes Outlook instance 5, and day kind 4 becomes Monday flag 2. repeatMonth 5
    // becomes monthOfYear, and isPrivate becomes private sensitivity.
    ASSERT_EQ(h.api.writeRec(&nth), 0);
    ASSERT_TRUE(h.ids.findById(nth.recordId, e));
    auto n = h.outlook.findItem(e.entryId);
    EXPECT_EQ(n->pattern.type, ol::RecursYearNth);
    EXPECT_EQ(n->pattern.instance, 5);
    EXPECT_EQ(n->pattern.dayOfWeekMask, 2);
    EXPECT_EQ(n->pattern.monthOfYear, 5);
    EXPECT_EQ(n->data.sensitivity, ol::kSensitivityPrivate);

    // No longer private: the appointment is not private either.
    nth.isPrivate = 0;
    // Writing again with the same recordId changes the same appointment, found through the same
    // entry ID.
    ASSERT_EQ(h.api.writeRec(&nth), 0);
    EXPECT_EQ(h.outlook.findItem(e.entryId)->data.sensitivity, ol::kSensitivityNormal);

    // A record Outlook cannot express and an unknown ID change nothing.
    size_t items = h.outlook.calendar().items.size();
    SyncRecord odd = timedRecord("Odd", kMonday, 9, 0, 10, 0);
    odd.attributes |= AttrRepeating;
    odd.repeatType = 7;
    // 200 is the refusal code for repeat type 7.
    EXPECT_EQ(h.api.writeRec(&odd), 200);
    SyncRecord unknown = timedRecord("Unknown", kMonday, 9, 0, 10, 0);
    unknown.recordId = 999;
    // 11 is the code for a recordId that is not in the ID table.
    EXPECT_EQ(h.api.writeRec(&unknown), 11);
    EXPECT_EQ(h.outlook.calendar().items.size(), items);
}

TEST(RecordApi, EditingAChildMakesItAStandaloneAppointmentWithTheSameId) {
    ConduitHarness h;
    auto series = weeklyWithExceptions(h);
    int32_t count = 0;
    ASSERT_EQ(h.api.getTotalRecCount(&count), 0);
    int32_t childId = 0;
    // The full read gives each child its ID; without it, childId would stay 0.
    for (int32_t i = 1; i <= count; ++i) {
        Buffered r;
        ASSERT_EQ(h.api.readRecordByIndex(i, r.get()), 0);
        if (fieldText(r->description) == "Moved 1") childId = r->recordId;
    }
    ASSERT_NE(childId, 0);
    // The edit targets the moved date, 8 days on, from 16:00 to 17:00, and reuses the child's ID.
    SyncRecord edit = timedRecord("Moved 1, edited", addDays(kMonday, 8), 16, 0, 17, 0);
    edit.recordId = childId;
    ASSERT_EQ(h.api.writeRec(&edit), 0);
    EXPECT_EQ(edit.recordId, childId);
    RecordIdEntry e;
    // The ID now belongs to a plain appointment (child 0) under an entry ID of its own, apart from
    // the series.
    ASSERT_TRUE(h.ids.findById(childId, e));
    EXPECT_EQ(e.child, 0);
    EXPECT_NE(e.entryId, series->data.entryId);
    EXPECT_EQ(h.outlook.findItem(e.entryId)->data.subject, "Moved 1, edited");
    // The series no longer has that occurrence.
    auto dates = h.outlook.occurrenceDates(*series, kMonday, addDays(kMonday, 60));
    EXPECT_EQ(std::count(dates.begin(), dates.end(), addDays(kMonday, 8)), 0);
    EXPECT_EQ(std::count(dates.begin(), dates.end(), addDays(kMonday, 7)), 0);
}

TEST(RecordApi, RewritingASeriesMovesItsModifiedOccurrencesOut) {
    ConduitHarness h;
    auto series = weeklyWithExceptions(h);
    int32_t count = 0;
    ASSERT_EQ(h.api.getTotalRecCount(&count), 0);
    std::map<std::string, int32_t> ids;
    Buffered master;
    for (int32_t i = 1; i <= count; ++i) {
        Buffered r;
        ASSERT_EQ(h.api.readRecordByIndex(i, r.get()), 0);
        ids[fieldText(r->description)] = r->recordId;
        // The master is kept so it can be renamed and written back whole.
        if (fieldText(r->description) == "Weekly") master = r;
    }
    setField(master->description, "Weekly, renamed");
    // Writing the master moves each modified occurrence out into its own appointment. Each one
    // keeps its record ID and its subject, as the loop checks.
    ASSERT_EQ(h.api.writeRec(master.get()), 0);
    EXPECT_EQ(series->data.subject, "Weekly, renamed");
    for (const char* moved : {"Moved 1", "Moved 2", "Moved 4"}) {
        RecordIdEntry e;
        ASSERT_TRUE(h.ids.findById(ids[moved], e)) << moved;
        EXPECT_EQ(e.child, 0) << moved;
        EXPECT_EQ(h.outlook.findItem(e.entryId)->data.subject, moved);
    }
}

TEST(RecordApi, DeletingAndPurging) {
    ConduitHarness h;
    SyncRecord a = timedRecord("A", kMonday, 9, 0, 10, 0);
    SyncRecord b = timedRecord("B", kMonday, 11, 0, 12, 0);
    ASSERT_EQ(h.api.writeRec(&a), 0);
    ASSERT_EQ(h.api.writeRec(&b), 0);
    // Delete removes both the appointment and its table entry, so deleting the same ID again
    // returns 1.
    EXPECT_EQ(h.api.deleteRec(a.recordId), 0);
    EXPECT_EQ(h.outlook.calendar().items.size(), 1u);
    RecordIdEntry e;
    EXPECT_FALSE(h.ids.findById(a.recordId, e));
    EXPECT_EQ(h.api.deleteRec(a.recordId), 1);   // the ID is gone

    // Already removed in Outlook: the delete succeeds and drops the ID.
    ASSERT_TRUE(h.ids.findById(b.recordId, e));
    // The items are cleared directly in the in-memory Outlook, without the add-in.
    h.outlook.calendar().items.clear();
    EXPECT_EQ(h.api.deleteRec(b.recordId), 0);
    EXPECT_FALSE(h.ids.findById(b.recordId, e));

    // Purging everything: cancel stops it and keeps the IDs.
    for (int i = 0; i < 30; ++i) {
        SyncRecord r = timedRecord("P" + std::to_string(i), kMonday, 9, 0, 10, 0);
        ASSERT_EQ(h.api.writeRec(&r), 0);
    }
    struct CancelHost : test::RecordingHost {
        int asked = 0;
        // The count rises on each call, and only the twelfth call asks to cancel.
        bool cancelRequested() override { return ++asked == 12; }
    } cancelling;
    // A second RecordApi shares the harness's session, ID table and change log but uses the
    // cancelling host.
    RecordApi api(*h.session, h.ids, h.changes, cancelling);
    // When cancel comes on its twelfth check, 30 - 19 = 11 items are gone. The purge returns 4,
    // and all 30 IDs remain.
    EXPECT_EQ(api.purgeAllRecs(), 4);
    EXPECT_EQ(h.outlook.calendar().items.size(), 19u);
    EXPECT_EQ(h.ids.entries().size(), 30u);
    // A purge that runs to the end empties the calendar and the ID table, and IDs restart at 1.
    EXPECT_EQ(h.api.purgeAllRecs(), 0);
    EXPECT_TRUE(h.outlook.calendar().items.empty());
    EXPECT_TRUE(h.ids.entries().empty());
    EXPECT_EQ(h.ids.nextId(), 1);
}

TEST(RecordApi, ChangedRecordsWithDeletedAppointmentsAndVanishedChildren) {
    ConduitHarness h;
    auto series = weeklyWithExceptions(h);
    auto single = h.outlook.addAppointment(h.outlook.calendar(), appt("Single", kMonday, 9, 30));
    // A full read gives every record its ID.
    int32_t count = 0;
    ASSERT_EQ(h.api.getTotalRecCount(&count), 0);
    std::map<std::string, int32_t> ids;
    for (int32_t i = 1; i <= count; ++i) {
        Buffered r;
        ASSERT_EQ(h.api.readRecordByIndex(i, r.get()), 0);
        ids[fieldText(r->description)] = r->recordId;
    }
    // Outlook drops one moved occurrence back into the series (its
    // exception goes) and deletes the single appointment.
    series->exceptions.erase(series->exceptions.begin());   // "Moved 1"
    // Erasing the first exception returns week 1's "Moved 1" to the series. The single appointment
    // is then deleted, and each change is logged with its own flag pair.
    h.outlook.appointment(single)->deleteItem();
    h.changes.record(series->data.entryId, {1, 0});
    h.changes.record(single->data.entryId, {0, 1});

    ASSERT_EQ(h.api.getModDelRecCount(&count), 0);
    EXPECT_EQ(count, 2 + 2 + 1);   // two entries, two children, one vanished child
    std::map<int32_t, SyncRecord> got;
    // Mod/del records are numbered from 0, unlike readRecordByIndex.
    for (int32_t i = 0; i < count; ++i) {
        Buffered r;
        ASSERT_EQ(h.api.readRecordByModDelIndex(i, r.get()), 0) << i;
        got[r->recordId] = *r.get();
    }
    // The deleted appointment and the vanished child read as deleted. The child that still exists
    // reads as not deleted, and the master reads as changed.
    EXPECT_EQ(got.at(ids["Single"]).deleted, 1);
    EXPECT_EQ(got.at(ids["Moved 1"]).deleted, 1);
    EXPECT_EQ(got.at(ids["Moved 2"]).deleted, 0);
    EXPECT_EQ(got.at(ids["Weekly"]).changed, 1);

    // The end of the run forgets the deleted and vanished IDs.
    EXPECT_EQ(h.api.purgeDeletedAndResetSyncFlags(), 0);
    // Only the child that still exists keeps its ID after this, and the change log ends up empty.
    RecordIdEntry e;
    EXPECT_FALSE(h.ids.findById(ids["Single"], e));
    EXPECT_FALSE(h.ids.findById(ids["Moved 1"], e));
    EXPECT_TRUE(h.ids.findById(ids["Moved 2"], e));
    EXPECT_EQ(h.changes.count(), 0u);
}
