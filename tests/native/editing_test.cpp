// The Event Information and Event Frequency dialogs' rules, without windows:
// the OK checks with their messages and focus fields, the frequency sets,
// which edits mark an event changed for sync, the new-event defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "app/editing/event_form.h"
#include "app/editing/field_text.h"
#include "app/editing/frequency_form.h"
#include "common/occurrence.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::editing;

namespace {

// A Scheduled one-time event on June 20, 2024 as the dialog's controls show it.
MainValues scheduledValues() {
    // The other Readable and Checked flags keep MainValues' defaults, which the "nothing" case
    // later saves without complaint. The end time follows the start, so each failure case needs
    // only its one change.
    MainValues v;
    v.name = "Dentist";
    v.type = Scheduled;
    v.date = {6, 20, 2024};
    v.endDate = {6, 21, 2024};
    v.timed = true;
    v.start = {9, 0};
    v.end = {10, 0};
    v.comment = "bring card";
    v.categories = "Personal";
    return v;
}

// Unlike the day-week helper, this one leaves frequency and intervals as newEvent sets them and
// changes only the name and type before syncCounts.
StoredEvent storedEvent(const char* name, int month, int day, int year) {
    StoredEvent s;
    newEvent(s, month, day, year, -1);
    setField(s.ev.name, name);
    s.ev.type = Scheduled;
    s.syncCounts();
    return s;
}

}  // namespace

// ---- OK pipeline: every message and the field it focuses -------------------------

TEST(EventDialogOk, EachFailureShowsItsMessageAndFocusesItsField) {
    // Each case holds a mutation of state, values or page, whether the page is passed to runOk,
    // and the single message and focus field the failure must produce.
    struct Case {
        const char* what;
        std::function<void(EventDialogState&, MainValues&, PageValues&)> change;
        bool withPage;
        const char* message;
        Field focus;
    };
    const Case cases[] = {
        {"alarm days above 99", [](auto&, auto&, PageValues& p) { p.alarm.daysPrior = "100"; }, true,
         "Please enter a value between 0 and 99 for days in advance to start warning", Field::AlarmDays},
        {"alarm days not a number", [](auto&, auto&, PageValues& p) { p.alarm.daysPrior = "-1"; }, true,
         "Please enter a value between 0 and 99 for days in advance to start warning", Field::AlarmDays},
        {"unreadable start time", [](auto&, MainValues& v, auto&) { v.startReadable = false; }, false,
         "Invalid start time", Field::StartTime},
        {"unreadable end time", [](auto&, MainValues& v, auto&) { v.endReadable = false; }, false,
         "Invalid end time", Field::EndTime},
        {"end before start", [](auto&, MainValues& v, auto&) { v.end = {8, 59}; }, false,
         "End time can not be before start time", Field::EndTime},
        {"unreadable date", [](auto&, MainValues& v, auto&) { v.dateReadable = false; }, false,
         "Please enter a valid date", Field::Date},
        {"February 30", [](auto&, MainValues& v, auto&) { v.date = {2, 30, 2024}; }, false,
         "Please enter a valid date", Field::Date},
        {"unreadable end date",
         [](EventDialogState& s, MainValues& v, auto&) {
             // Setting a repeating frequency makes the end date apply, so its checks run.
             s.work.ev.frequency = Daily;
             v.endDateChecked = true;
             v.endDateReadable = false;
         },
         false, "Please enter a valid ending date, or \"NONE\" if there is no ending date", Field::EndDate},
        {"end date before start",
         [](EventDialogState& s, MainValues& v, auto&) {
             s.work.ev.frequency = Daily;
             v.endDateChecked = true;
             v.endDate = {6, 19, 2024};
         },
         false, "The ending date can not be earlier than the starting date", Field::EndDate},
        {"empty name", [](auto&, MainValues& v, auto&) { v.name.clear(); }, false,
         "Please enter a name for this event", Field::Name},
        {"unreadable comment", [](auto&, MainValues& v, auto&) { v.commentReadable = false; }, false,
         "Read bad comment", Field::Comments},
        {"weekly rule with no day left before its end",
         [](EventDialogState& s, MainValues& v, auto&) {
             // From Thursday the 20th through Sunday the 23rd there is no Monday, so the weekly
             // rule yields no occurrence before its end.
             s.work.ev.frequency = Weekly;
             s.work.ev.weeklyDays = 1 << 1;   // Mondays; June 20, 2024 is a Thursday
             v.endDateChecked = true;
             v.endDate = {6, 23, 2024};
         },
         false,
         "There will be no occurrences for the given settings.\nThere must be at least one occurrence.",
         Field::Frequency},
    };
    // Each case gets a fresh TestEnv, so exactly one prompt must appear. A failed OK must keep the
    // dialog open, add nothing, and leave lastUniqueId at 0, consuming no id.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestEnv t;
        EventTable table;
        // The second argument is a start minute (the defaults test passes 9 × 60); these cases
        // pass −1.
        EventDialogState s = newEventState({6, 20, 2024}, -1, Scheduled);
        MainValues v = scheduledValues();
        // The page is filled from the work event, so its untouched fields match the event.
        PageValues page = pageValuesOf(Page::Alarm, s.work.ev);
        c.change(s, v, page);
        // Without the page, runOk checks only the main values.
        OkOutcome out = runOk(s, v, c.withPage ? &page : nullptr, table);
        EXPECT_EQ(out.result, OkOutcome::Result::StayOpen);
        EXPECT_EQ(out.focus, c.focus);
        ASSERT_EQ(t.prompt.shown.size(), 1u);
        EXPECT_EQ(t.prompt.shown[0], c.message);
        EXPECT_EQ(table.count(), 0);          // nothing saved
        EXPECT_EQ(table.lastUniqueId, 0);
    }
}

// Each case gives the address, the days text, the alarm days limit, the answers for the Yes/No
// question, and the expected focus and last message. The days text may not exceed alarmDaysPrior
// (4 against 3 fails), and text that is not a number reads as 0. A Yes answer accepts an address
// that looks invalid.
TEST(EventDialogOk, EmailPageChecks) {
    struct Case {
        const char* to;
        const char* days;
        int alarmDays;
        std::vector<PromptAnswer> answers;
        std::optional<Field> focus;
        const char* lastMessage;
    };
    const char* question = "The specified E-mail address appears invalid.\nContinue anyway?";
    const Case cases[] = {
        {"me@example.org", "2", 3, {}, std::nullopt, nullptr},
        {"nobody", "0", 3, {PromptAnswer::No}, Field::EmailTo, question},
        {"a@b", "0", 3, {PromptAnswer::No}, Field::EmailTo, question},   // shorter than 5
        {"nobody", "0", 3, {PromptAnswer::Yes}, std::nullopt, question},
        {"me@example.org", "4", 3, {}, Field::EmailDays,
         "Please enter a value between 0 and 3 for days in advance to send e-mail.\n\nThis maximum can "
         "be adjusted under the \"Alarm\" settings."},
        {"me@example.org", "x", 3, {}, std::nullopt, nullptr},   // text counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.to) + " " + c.days);
        test::TestEnv t;
        // These are queued before storePage, which asks the "Continue anyway?" question.
        for (auto a : c.answers) t.prompt.answers.push_back(a);
        StoredEvent s = storedEvent("x", 6, 20, 2024);
        s.ev.alarmAtStartup = 1;
        s.ev.alarmDaysPrior = c.alarmDays;
        PageValues p = pageValuesOf(Page::Email, s.ev);
        p.email.enabled = true;
        p.email.to = c.to;
        p.email.daysPrior = c.days;
        // The copy lets a failed store be checked byte for byte against the event as it was.
        Event before = s.ev;
        auto f = storePage(p, s.ev);
        EXPECT_EQ(f, c.focus);
        if (c.lastMessage) {
            ASSERT_FALSE(t.prompt.shown.empty());
            EXPECT_EQ(t.prompt.shown.back(), c.lastMessage);
        } else {
            EXPECT_TRUE(t.prompt.shown.empty());
        }
        // A returned field means the page was rejected; no field means it was stored.
        if (f) {
            EXPECT_EQ(std::memcmp(&before, &s.ev, sizeof before), 0);   // nothing stored
        } else {
            EXPECT_EQ(s.ev.emailEnabled, 1);
            EXPECT_EQ(fieldText(s.ev.emailTo), c.to);
        }
    }
}

TEST(EventDialogOk, NewEventIsAddedWithTheNextIdAndSelected) {
    test::TestEnv t;
    // The clock sits at June 15, so the new event's ackThroughDate is expected to be the day
    // before, the 14th.
    t.clock.set(6, 15, 2024, 10, 30);
    EventTable table;
    StoredEvent other = storedEvent("Zeta", 1, 1, 2024);
    addEvent(table, other.ev, "", {});
    // lastUniqueId is forced to 41, so the new event must get id 42, which both the table and the
    // outcome report.
    table.lastUniqueId = 41;
    EventDialogState s = newEventState({6, 20, 2024}, -1, Scheduled);
    MainValues v = scheduledValues();
    v.start = {14, 0};
    v.end = {15, 45};
    // A repeat differing only in case is dropped and the first spelling kept, giving "Work, home".
    v.categories = "Work, home, work";
    OkOutcome out = runOk(s, v, nullptr, table);
    ASSERT_EQ(out.result, OkOutcome::Result::Saved);
    EXPECT_EQ(out.uniqueId, 42);
    EXPECT_EQ(table.lastUniqueId, 42);
    ASSERT_EQ(table.count(), 2);
    // The new event is found by unique id because its index in the table is not fixed; the table's
    // selection must point at that same index.
    int32_t index = findEventByUniqueId(table, 42);
    ASSERT_GE(index, 0);
    EXPECT_EQ(table.selected, index);
    const StoredEvent& added = table.events[size_t(index)];
    EXPECT_EQ(fieldText(added.ev.name), "Dentist");
    EXPECT_EQ(added.comment, "bring card");
    EXPECT_EQ(added.ev.timed, 1);
    EXPECT_EQ(added.ev.startHour, 14);
    EXPECT_EQ(added.ev.endMinute, 45);
    EXPECT_EQ(added.ev.startDate(), (Date{6, 20, 2024}));
    EXPECT_FALSE(added.ev.hasEndDate());
    EXPECT_EQ(added.ev.ackThroughDate(), (Date{6, 14, 2024}));
    EXPECT_EQ(fieldText(added.ev.categories), "Work, home");
    EXPECT_EQ(out.categoriesText, std::optional<std::string>("Work, home"));
    // The default duration is 15:45 − 14:00 = 105 minutes.
    EXPECT_EQ(out.defaultDuration, std::optional<int32_t>(105));   // 14:00-15:45
    EXPECT_EQ(out.lastNewType, std::optional<int32_t>(Scheduled));
    EXPECT_EQ(out.firstOccurrence, std::optional<Date>(Date{6, 20, 2024}));
}

TEST(EventDialogOk, BirthdayBecomesYearlyAndUntimed) {
    test::TestEnv t;
    EventTable table;
    // The Birthday is saved as a yearly rule on its own month and day, untimed, even though the
    // values carry times 9:00–10:00. It therefore reports no default duration.
    EventDialogState s = newEventState({3, 9, 1990}, 600, Birthday);
    MainValues v = scheduledValues();
    v.type = Birthday;
    v.name = "Ada";
    v.date = {3, 9, 1990};
    OkOutcome out = runOk(s, v, nullptr, table);
    ASSERT_EQ(out.result, OkOutcome::Result::Saved);
    const Event& e = table.events[0].ev;
    EXPECT_EQ(e.type, Birthday);
    EXPECT_EQ(e.timed, 0);
    EXPECT_EQ(e.frequency, Yearly);
    EXPECT_EQ(e.yearlyMonth, 3);
    EXPECT_EQ(e.yearlyDate, 9);
    EXPECT_EQ(e.yearlyInterval, 1);
    EXPECT_EQ(e.yearlyByPosition, 0);
    EXPECT_FALSE(out.defaultDuration.has_value());
}

// Ids are 1 for "A" and 2 for "B", and the dialog edits id 1. After "A" is deleted, runOk finds no
// event with that id, so it cancels and leaves "B" untouched.
TEST(EventDialogOk, EditOfAnEventRemovedMeanwhileWritesNothing) {
    test::TestEnv t;
    EventTable table;
    addEvent(table, storedEvent("A", 6, 1, 2024).ev, "", {});
    addEvent(table, storedEvent("B", 6, 2, 2024).ev, "", {});
    EventDialogState s;
    ASSERT_TRUE(editEventState(table, 1, s));
    deleteEvent(table, 0, false);   // a sync removed "A"; "B" is now at index 0
    MainValues v = scheduledValues();
    v.name = "A edited";
    v.timed = false;
    OkOutcome out = runOk(s, v, nullptr, table);
    EXPECT_EQ(out.result, OkOutcome::Result::Cancel);
    ASSERT_EQ(table.count(), 1);
    EXPECT_EQ(fieldText(table.events[0].ev.name), "B");
    EXPECT_FALSE(editEventState(table, 1, s));
}

// After the delete, the add (id 3) and the swap, the positions no longer match. The save must
// still find "B" by its id 2 and leave "C" alone.
TEST(EventDialogOk, EditFindsItsEventAfterTheTableMoved) {
    test::TestEnv t;
    EventTable table;
    addEvent(table, storedEvent("A", 6, 1, 2024).ev, "", {});
    addEvent(table, storedEvent("B", 6, 2, 2024).ev, "", {});
    EventDialogState s;
    ASSERT_TRUE(editEventState(table, 2, s));
    deleteEvent(table, 0, false);
    addEvent(table, storedEvent("C", 6, 3, 2024).ev, "", {});
    std::swap(table.events[0], table.events[1]);
    MainValues v = scheduledValues();
    v.name = "B edited";
    v.timed = false;
    v.date = {6, 2, 2024};
    ASSERT_EQ(runOk(s, v, nullptr, table).result, OkOutcome::Result::Saved);
    EXPECT_EQ(fieldText(table.events[size_t(findEventByUniqueId(table, 2))].ev.name), "B edited");
    EXPECT_EQ(fieldText(table.events[size_t(findEventByUniqueId(table, 3))].ev.name), "C");
}

// ---- Change detection ----------------------------------------------------------------

TEST(EventDialogOk, OnlyListedFieldsMarkAnEditChanged) {
    // Each case edits the values, a page or the rule and states whether the save marks the event
    // changed for sync. The base event matches scheduledValues, so "nothing" saves without
    // marking. Alarm, e-mail, task and category edits never mark the event.
    struct Case {
        const char* what;
        std::function<void(MainValues&, PageValues&, EventDialogState&)> edit;
        Page page;
        bool marks;
    };
    const Case cases[] = {
        {"nothing", [](auto&, auto&, auto&) {}, Page::Alarm, false},
        {"name", [](MainValues& v, auto&, auto&) { v.name = "Dentist 2"; }, Page::Alarm, true},
        {"start date", [](MainValues& v, auto&, auto&) { v.date = {6, 21, 2024}; }, Page::Alarm, true},
        {"comment", [](MainValues& v, auto&, auto&) { v.comment = "other"; }, Page::Alarm, true},
        {"start time", [](MainValues& v, auto&, auto&) { v.start = {9, 15}; }, Page::Alarm, true},
        {"end time", [](MainValues& v, auto&, auto&) { v.end = {11, 0}; }, Page::Alarm, true},
        {"untimed", [](MainValues& v, auto&, auto&) { v.timed = false; }, Page::Alarm, true},
        {"frequency", [](auto&, auto&, EventDialogState& s) { s.work.ev.frequency = Daily; }, Page::Alarm, true},
        {"end date",
         [](MainValues& v, auto&, EventDialogState& s) {
             s.work.ev.frequency = Daily;
             v.endDateChecked = true;
         },
         Page::Alarm, true},
        {"deleted occurrence",
         [](auto&, auto&, EventDialogState& s) {
             s.work.ev.frequency = Daily;
             s.work.exceptions.push_back({6, 22, 2024});
         },
         Page::Alarm, true},
        {"hidden", [](auto&, PageValues& p, auto&) { p.display.hidden = true; }, Page::Display, true},
        {"foreground", [](auto&, PageValues& p, auto&) { p.display.foreground = "FF0000"; }, Page::Display, true},
        {"background", [](auto&, PageValues& p, auto&) { p.display.background = "00FF00"; }, Page::Display, true},
        {"border", [](auto&, PageValues& p, auto&) { p.display.border = true; }, Page::Display, true},
        // An anniversary is never timed, so the times change with the type.
        {"type with the times", [](MainValues& v, auto&, auto&) { v.type = Anniversary; }, Page::Alarm, true},
        {"alarm time", [](auto&, PageValues& p, auto&) { p.alarm.atTime = true; p.alarm.time = {7, 5}; }, Page::Alarm, false},
        {"alarm days", [](auto&, PageValues& p, auto&) { p.alarm.daysPrior = "9"; }, Page::Alarm, false},
        {"sound", [](auto&, PageValues& p, auto&) { p.alarm.sound = true; p.alarm.soundFile = "C:\\a.wav"; }, Page::Alarm, false},
        {"e-mail", [](auto&, PageValues& p, auto&) { p.email.enabled = true; p.email.to = "me@example.org"; }, Page::Email, false},
        {"task", [](auto&, PageValues& p, auto&) { p.task.enabled = true; p.task.program = "C:\\x.exe"; }, Page::Task, false},
        {"categories", [](MainValues& v, auto&, auto&) { v.categories = "Business"; }, Page::Alarm, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestEnv t;
        EventTable table;
        StoredEvent base = storedEvent("Dentist", 6, 20, 2024);
        base.ev.timed = 1;
        base.ev.startHour = 9;
        base.ev.endHour = 10;
        base.ev.alarmAtStartup = 1;
        base.comment = "bring card";
        setField(base.ev.categories, "Personal");
        addEvent(table, base.ev, base.comment, {});
        // Clearing both flags after the add means only the save itself can set them to 1.
        table.events[0].ev.handheldSyncFlags = table.events[0].ev.outlookSyncFlags = 0;
        EventDialogState s;
        ASSERT_TRUE(editEventState(table, 1, s));
        MainValues v = scheduledValues();
        // The page is read from the edited event, so fields the case leaves alone store back
        // unchanged.
        PageValues p = pageValuesOf(c.page, s.work.ev);
        c.edit(v, p, s);
        OkOutcome out = runOk(s, v, &p, table);
        ASSERT_EQ(out.result, OkOutcome::Result::Saved);
        const Event& e = table.events[0].ev;
        EXPECT_EQ(out.markedChanged, c.marks);
        EXPECT_EQ(e.handheldSyncFlags, c.marks ? 1 : 0);
        EXPECT_EQ(e.outlookSyncFlags, c.marks ? 1 : 0);
    }
}

// The type, alarm days, categories and ackMonth all differ without counting as a sync change,
// while a different yearlyInterval does. The dialog's type case marks only because the times
// change with it.
TEST(EventDialogOk, TypeAloneDoesNotMarkChanged) {
    test::TestEnv t;
    StoredEvent a = storedEvent("Ada", 3, 9, 1990);
    StoredEvent b = a;
    b.ev.type = Anniversary;
    b.ev.alarmDaysPrior = 9;
    setField(b.ev.categories, "Business");
    b.ev.ackMonth = 1;
    EXPECT_FALSE(changedForSync(a, b));
    b.ev.yearlyInterval = 2;
    EXPECT_TRUE(changedForSync(a, b));
}

// Building a new-event state and dropping it without runOk must neither add an event nor take an
// id.
TEST(EventDialogOk, CancelLeavesNoTrace) {
    test::TestEnv t;
    EventTable table;
    table.lastUniqueId = 7;
    {
        EventDialogState s = newEventState({6, 20, 2024}, -1, Scheduled);
        setField(s.work.ev.name, "never saved");
    }
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.lastUniqueId, 7);
}

// ---- New-event defaults from the newevent settings ------------------------------------

TEST(EventDialogDefaults, NewEventTakesTheNewEventSettings) {
    // Each case stores one "newevent/" setting and reads back the field it fills. Out-of-range
    // values fall back: 150 alarm days gives 0, hour 24 gives 8, and minute 60 gives 0. The
    // default duration of 105 added to the 9:00 start ends the event at 10:45.
    struct Case {
        const char* key;
        int32_t value;
        std::function<int32_t(const Event&)> field;
        int32_t expected;
    };
    const Case cases[] = {
        {"alarmdays", 12, [](const Event& e) { return e.alarmDaysPrior; }, 12},
        {"alarmdays", 150, [](const Event& e) { return e.alarmDaysPrior; }, 0},
        {"alarmboot", 0, [](const Event& e) { return e.alarmAtStartup; }, 0},
        {"alarmtime", 1, [](const Event& e) { return e.alarmAtTime; }, 1},
        {"alarmhour", 17, [](const Event& e) { return e.alarmHour; }, 17},
        {"alarmhour", 24, [](const Event& e) { return e.alarmHour; }, 8},
        {"alarmmin", 45, [](const Event& e) { return e.alarmMinute; }, 45},
        {"alarmmin", 60, [](const Event& e) { return e.alarmMinute; }, 0},
        {"alarmsound", 1, [](const Event& e) { return e.alarmSoundEnabled; }, 1},
        {"email", 1, [](const Event& e) { return e.emailEnabled; }, 1},
        {"emaildays", 2, [](const Event& e) { return e.emailDaysPrior; }, 2},
        {"emailinc", 1, [](const Event& e) { return e.emailIncludeEnabled; }, 1},
        {"emailatt", 1, [](const Event& e) { return e.emailAttachEnabled; }, 1},
        {"emailprompt", 0, [](const Event& e) { return e.emailPrompt; }, 0},
        {"defaultduration", 105, [](const Event& e) { return e.endHour * 60 + e.endMinute; }, 9 * 60 + 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.value));
        test::TestEnv t;
        t.settings.ints[std::string("newevent/") + c.key] = c.value;
        EventDialogState s = newEventState({6, 20, 2024}, 9 * 60, Scheduled);
        EXPECT_EQ(c.field(s.work.ev), c.expected);
    }
    // Text settings fill the e-mail address and sound file, and a Birthday state stays untimed.
    test::TestEnv t;
    t.settings.texts["newevent/emailto"] = "me@example.org";
    t.settings.texts["newevent/alarmsoundfile"] = "C:\\ding.wav";
    EventDialogState s = newEventState({6, 20, 2024}, -1, Birthday);
    EXPECT_EQ(fieldText(s.work.ev.emailTo), "me@example.org");
    EXPECT_EQ(fieldText(s.work.ev.alarmSoundFile), "C:\\ding.wav");
    EXPECT_EQ(s.work.ev.type, Birthday);   // the caller's type wins over lastnewtype
    EXPECT_EQ(s.work.ev.timed, 0);
}

// ---- What the dialog shows ---------------------------------------------------------------

TEST(EventDialogView, TitleFollowsTypeAndRule) {
    test::TestEnv t;
    struct Case {
        int32_t type, frequency;
        const char* title;
    };
    const Case cases[] = {
        {Scheduled, OneTime, "Event Information (One Time)"},
        {Scheduled, Daily, "Event Information (every 1 day)"},
        {Scheduled, Weekly, "Event Information (every 1 week on: Thursday)"},
        {Birthday, Yearly, "Event Information"},
        {Holiday, Yearly, "Event Information"},
    };
    for (const Case& c : cases) {
        StoredEvent s = storedEvent("x", 6, 20, 2024);   // a Thursday
        s.ev.type = c.type;
        s.ev.frequency = c.frequency;
        EXPECT_EQ(eventDialogTitle(s.ev), c.title);
    }
}

// The clock is fixed before the controls are computed. Only the repeating Scheduled case shows an
// end date, and a Holiday's date is never editable.
TEST(EventDialogView, DateControlsPerType) {
    test::TestEnv t;
    t.clock.set(6, 15, 2024);
    struct Case {
        int32_t type, frequency, holidayRule;
        const char* label;
        bool dateEnabled, frequencyVisible, frequencyEnabled, typeLocked, times, endDate;
    };
    const Case cases[] = {
        {Birthday, OneTime, -1, "&Birth Date:", true, false, true, false, false, false},
        {Anniversary, OneTime, -1, "&Anniversary:", true, false, true, false, false, false},
        {Scheduled, OneTime, -1, "Start &Date:", true, true, true, false, true, false},
        {Scheduled, Monthly, -1, "Start &Date:", true, true, true, false, true, true},
        {Holiday, Yearly, 0, "Next Date:", false, true, true, false, false, false},   // fixed date
        {Holiday, Yearly, 10, "Next Date:", false, true, false, true, false, false},  // Easter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StoredEvent s = storedEvent("x", 6, 20, 2024);
        s.ev.type = c.type;
        s.ev.frequency = c.frequency;
        s.ev.holidayRule = c.holidayRule;
        DateControls d = dateControlsOf(s);
        EXPECT_EQ(d.label, c.label);
        EXPECT_EQ(d.dateEnabled, c.dateEnabled);
        EXPECT_EQ(d.frequencyVisible, c.frequencyVisible);
        EXPECT_EQ(d.frequencyEnabled, c.frequencyEnabled);
        EXPECT_EQ(d.typeLocked, c.typeLocked);
        EXPECT_EQ(d.timesVisible, c.times);
        EXPECT_EQ(d.endDateVisible, c.endDate);
        if (c.endDate) EXPECT_EQ(d.endDateShown, (Date{6, 21, 2024}));   // unchecked: the next day
    }
}

// durationBetween adds 1440 while the difference is negative: 60 − 1380 = −1320, plus 1440, is
// 120. endAfterStart wraps past midnight.
TEST(EventDialogView, TimeCoupling) {
    // 09:00-10:00 has 60 minutes; a start of 10:30 moves the end to 11:30.
    int32_t d = durationBetween({9, 0}, {10, 0});
    EXPECT_EQ(d, 60);
    EXPECT_EQ(endAfterStart({10, 30}, d), (TimeOfDay{11, 30}));
    EXPECT_EQ(endAfterStart({23, 30}, 45), (TimeOfDay{0, 15}));   // wraps at midnight
    EXPECT_EQ(durationBetween({23, 0}, {1, 0}), 120);            // plus 1440 while negative
    struct Case {
        int32_t hour, duration;
        TimeOfDay end;
    };
    // pickerTimes starts at the clicked hour with its minutes dropped (17 becomes 0). The end is
    // start + duration, capped at 23:59, so 22:00 + 180 stops at 23:59, and a zero duration ends
    // at the start.
    const Case cases[] = {{9, 30, {9, 30}}, {9, 105, {10, 45}}, {22, 180, {23, 59}},
                          {23, 60, {23, 59}}, {9, 0, {9, 0}}, {9, 60, {10, 0}}};
    for (const Case& c : cases) {
        StoredEvent s = storedEvent("x", 6, 20, 2024);
        TimeOfDay start, end;
        pickerTimes(s.ev, DateTime{{6, 20, 2024}, c.hour, 17, 0}, c.duration, start, end);
        EXPECT_EQ(start, (TimeOfDay{c.hour, 0}));
        EXPECT_EQ(end, c.end) << c.hour << " + " << c.duration;
    }
}

TEST(EventDialogView, PageEnabling) {
    AlarmPageValues a;
    // With default values the days field and sound box are off. Turning on atTime enables time,
    // days and sound box, and the sound path also needs sound on.
    AlarmPageEnabling ae = alarmPageEnabling(a);
    EXPECT_FALSE(ae.days);
    EXPECT_FALSE(ae.soundBox);
    a.atTime = true;
    ae = alarmPageEnabling(a);
    EXPECT_TRUE(ae.time && ae.days && ae.soundBox);
    EXPECT_FALSE(ae.soundPath);
    a.sound = true;
    EXPECT_TRUE(alarmPageEnabling(a).soundPath);

    EmailPageValues m;
    // The second argument decides the send box. With false, the notice shows and the box is off.
    // The address needs enabled, the include path needs include, and the attach path stays off
    // while attach is not set.
    EmailPageEnabling me = emailPageEnabling(m, false);
    EXPECT_TRUE(me.noticeShown);
    EXPECT_FALSE(me.sendBox);
    me = emailPageEnabling(m, true);
    EXPECT_TRUE(me.sendBox);
    EXPECT_FALSE(me.address);
    m.enabled = m.include = true;
    me = emailPageEnabling(m, true);
    EXPECT_TRUE(me.address && me.includePath);
    EXPECT_FALSE(me.attachPath);
}

// ---- Event Frequency: every set's checks ---------------------------------------------------

TEST(FrequencyDialog, EachSetChecksItsFields) {
    const char* repeatingMonths = "Please enter a value for repeating months between 1 and 999";
    const char* validDay = "Please enter a valid day within the specified month";
    // Each case gives the frequency whose set is stored, a change to the filled controls, the
    // expected focus, and the exact list of prompts. The list includes notices on success: day 31
    // warns about shorter months, and 29 or 30 warns about February. The position form gives no
    // notice.
    struct Case {
        const char* what;
        int32_t frequency;
        std::function<void(FrequencyControls&)> change;
        std::optional<FrequencyField> focus;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"one time", OneTime, [](auto&) {}, std::nullopt, {}},
        {"daily 1", Daily, [](FrequencyControls& c) { c.dailyInterval = "1"; }, std::nullopt, {}},
        {"daily 999", Daily, [](FrequencyControls& c) { c.dailyInterval = "999"; }, std::nullopt, {}},
        {"daily 0", Daily, [](FrequencyControls& c) { c.dailyInterval = "0"; }, FrequencyField::DailyInterval,
         {"Please enter a value between 1 and 999 for repeating days"}},
        {"daily text", Daily, [](FrequencyControls& c) { c.dailyInterval = "abc"; }, FrequencyField::DailyInterval,
         {"Please enter a value between 1 and 999 for repeating days"}},
        {"daily weekday radio still checks the number", Daily,
         [](FrequencyControls& c) { c.dailyWeekdaysOnly = true; c.dailyInterval = "1000"; },
         FrequencyField::DailyInterval, {"Please enter a value between 1 and 999 for repeating days"}},
        {"weekly 0", Weekly, [](FrequencyControls& c) { c.weeklyInterval = "0"; }, FrequencyField::WeeklyInterval,
         {"Please enter a value for repeating weeks between 1 and 999"}},
        {"weekly no day", Weekly, [](FrequencyControls& c) { c.weeklyDays = 0; }, FrequencyField::WeeklySunday,
         {"Please select at least one day of the week"}},
        {"monthly day 32", Monthly, [](FrequencyControls& c) { c.monthlyDate = "32"; }, FrequencyField::MonthlyDate,
         {validDay}},
        {"monthly day 0 with position form", Monthly,
         [](FrequencyControls& c) { c.monthlyByPosition = true; c.monthlyDate = "0"; },
         FrequencyField::MonthlyDate, {validDay}},
        {"monthly every 0", Monthly, [](FrequencyControls& c) { c.monthlyDateInterval = "0"; },
         FrequencyField::MonthlyDateInterval, {repeatingMonths}},
        {"monthly second every 1000", Monthly, [](FrequencyControls& c) { c.monthlyPositionInterval = "1000"; },
         FrequencyField::MonthlyPositionInterval, {repeatingMonths}},
        {"monthly day 31", Monthly, [](FrequencyControls& c) { c.monthlyDate = "31"; }, std::nullopt,
         {"For months with fewer than 31 days, the occurrence will fall on the last day of the month."}},
        {"monthly day 30", Monthly, [](FrequencyControls& c) { c.monthlyDate = "30"; }, std::nullopt,
         {"For February, the occurrence will fall on the last day of the month."}},
        {"monthly day 29", Monthly, [](FrequencyControls& c) { c.monthlyDate = "29"; }, std::nullopt,
         {"For February, the occurrence will fall on the last day of the month."}},
        {"monthly day 31 by position: no notice", Monthly,
         [](FrequencyControls& c) { c.monthlyDate = "31"; c.monthlyByPosition = true; }, std::nullopt, {}},
        {"yearly every 0", Yearly, [](FrequencyControls& c) { c.yearlyInterval = "0"; },
         FrequencyField::YearlyInterval, {"Please enter a value for repeating years between 1 and 999"}},
        {"yearly February 29", Yearly, [](FrequencyControls& c) { c.yearlyMonth = 2; c.yearlyDate = "29"; },
         std::nullopt, {}},
        {"yearly February 30", Yearly, [](FrequencyControls& c) { c.yearlyMonth = 2; c.yearlyDate = "30"; },
         FrequencyField::YearlyDate, {validDay}},
        {"yearly April 31", Yearly, [](FrequencyControls& c) { c.yearlyMonth = 4; c.yearlyDate = "31"; },
         FrequencyField::YearlyDate, {validDay}},
        {"yearly December 31", Yearly, [](FrequencyControls& c) { c.yearlyMonth = 12; c.yearlyDate = "31"; },
         std::nullopt, {}},
    };
    // A fresh TestEnv per case makes prompt.shown hold only this store's messages, and a rejected
    // set must leave the event byte-identical.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestEnv t;
        StoredEvent s = storedEvent("x", 6, 20, 2024);
        FrequencyControls controls = frequencyControlsOf(s.ev);
        c.change(controls);
        Event before = s.ev;
        auto focus = storeFrequencySet(c.frequency, controls, s.ev);
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(t.prompt.shown, c.messages);
        if (focus) EXPECT_EQ(std::memcmp(&before, &s.ev, sizeof before), 0);
    }
}

TEST(FrequencyDialog, StoresTheSetAndFillsFromTheEvent) {
    test::TestEnv t;
    // Filling from this event gives day 28, the fourth Friday, and weekday bit 5 for Friday (bit 1
    // is Monday).
    StoredEvent s = storedEvent("x", 6, 28, 2024);   // the fourth Friday
    FrequencyControls c = frequencyControlsOf(s.ev);
    EXPECT_EQ(c.monthlyDate, "28");
    EXPECT_EQ(c.monthlyPosition, Fourth);
    EXPECT_EQ(c.monthlyDayKind, KindFriday);
    EXPECT_EQ(c.weeklyDays, 1 << 5);
    // "The last Friday of every month".
    selectAlternativeFor(PatternInput::MonthlyPosition, false, c);
    EXPECT_TRUE(c.monthlyByPosition);
    c.monthlyPosition = Last;
    // The test sets the frequency itself before asking for an occurrence. The last Friday on or
    // after July 1 is the 26th.
    ASSERT_FALSE(storeFrequencySet(Monthly, c, s.ev));
    s.ev.frequency = Monthly;
    EXPECT_EQ(s.ev.monthlyByPosition, 1);
    EXPECT_EQ(s.ev.monthlyPosition, Last);
    EXPECT_EQ(s.ev.monthlyDayKind, KindFriday);
    EXPECT_EQ(nextOccurrence(s, Date{7, 1, 2024}), std::optional<Date>(Date{7, 26, 2024}));
}

TEST(FrequencyDialog, AutomaticRadioSelection) {
    struct Case {
        PatternInput input;
        bool daily, monthly, yearly;   // the radios afterwards (second alternative = true)
    };
    // All three radios start on the second alternative. Typing in a first-form field moves only
    // its own set back to the first alternative, position inputs leave every radio as it was, and
    // while filling nothing moves.
    const Case cases[] = {
        {PatternInput::DailyInterval, false, true, true},
        {PatternInput::MonthlyDate, true, false, true},
        {PatternInput::MonthlyDateInterval, true, false, true},
        {PatternInput::MonthlyPosition, true, true, true},
        {PatternInput::MonthlyDayKind, true, true, true},
        {PatternInput::MonthlyPositionInterval, true, true, true},
        {PatternInput::YearlyMonth, true, true, false},
        {PatternInput::YearlyDate, true, true, false},
        {PatternInput::YearlyPosition, true, true, true},
        {PatternInput::YearlyDayKind, true, true, true},
        {PatternInput::YearlyPositionMonth, true, true, true},
    };
    for (const Case& c : cases) {
        FrequencyControls f;
        f.dailyWeekdaysOnly = f.monthlyByPosition = f.yearlyByPosition = true;
        selectAlternativeFor(c.input, false, f);
        EXPECT_EQ(f.dailyWeekdaysOnly, c.daily) << int(c.input);
        EXPECT_EQ(f.monthlyByPosition, c.monthly) << int(c.input);
        EXPECT_EQ(f.yearlyByPosition, c.yearly) << int(c.input);
        FrequencyControls g;
        selectAlternativeFor(c.input, true, g);   // while filling: nothing moves
        EXPECT_FALSE(g.dailyWeekdaysOnly || g.monthlyByPosition || g.yearlyByPosition);
    }
    // Typing in the monthly position form's interval selects "The".
    FrequencyControls m;
    selectAlternativeFor(PatternInput::MonthlyPositionInterval, false, m);
    EXPECT_TRUE(m.monthlyByPosition);
}

TEST(FrequencyDialog, HolidayOffersOnlyYearly) {
    // Holiday offers Yearly alone and Scheduled offers every frequency. A Holiday stored as
    // OneTime still fills the controls as Yearly.
    for (int32_t f = OneTime; f <= Yearly; ++f) {
        EXPECT_EQ(frequencyOffered(Holiday, f), f == Yearly);
        EXPECT_TRUE(frequencyOffered(Scheduled, f));
    }
    StoredEvent s = storedEvent("x", 6, 20, 2024);
    s.ev.type = Holiday;
    s.ev.frequency = OneTime;
    EXPECT_EQ(frequencyControlsOf(s.ev).frequency, Yearly);
}

// ---- Texts into fixed fields, numbers, links ---------------------------------------------

TEST(FieldText, CutsOnCharacterBoundaries) {
    // The predicate marks which bytes begin a two-byte character. size counts the terminator, so 4
    // leaves 3 bytes: "abcdef" gives "abc", and a two-byte character that would straddle the cut
    // is dropped whole. An embedded NUL ends the text, and size 1 leaves nothing.
    auto lead = [](unsigned char b) { return b >= 0x81 && b <= 0x9F; };
    struct Case {
        std::string text;
        size_t size;
        std::string expected;
    };
    const Case cases[] = {
        {"abcdef", 4, "abc"},
        {"abc", 4, "abc"},
        {"ab\x82\xA0", 4, "ab"},          // the two-byte character would not fit whole
        {"a\x82\xA0z", 4, "a\x82\xA0"},
        {"\x82\xA0\x82\xA0", 4, "\x82\xA0"},
        {std::string("ab\0cd", 5), 8, "ab"},
        {"x", 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cutToField(c.text, c.size, lead), c.expected);
    // The default predicate still leaves one byte for the terminator: 256 gives 255 characters.
    EXPECT_EQ(cutToField(std::string(300, 'n'), 256).size(), 255u);
}

TEST(FieldText, NumbersAndLinks) {
    // Leading spaces are skipped, trailing text is ignored, non-numbers and empty text give 0, a
    // minus sign is kept, and overflow saturates at INT32_MAX.
    EXPECT_EQ(numberFromText("12"), 12);
    EXPECT_EQ(numberFromText(" 7x"), 7);
    EXPECT_EQ(numberFromText("abc"), 0);
    EXPECT_EQ(numberFromText(""), 0);
    EXPECT_EQ(numberFromText("-3"), -3);
    EXPECT_EQ(numberFromText("99999999999999"), INT32_MAX);
    struct Case {
        const char* link;
        bool opens;
    };
    // Only http and https (in any letter case) and mailto open. A scheme with nothing after it,
    // other schemes and plain paths are refused.
    const Case cases[] = {
        {"http://example.org/", true},   {"HTTPS://example.org", true}, {"mailto:me@example.org", true},
        {"file:///C:/Windows/notepad.exe", false}, {"ftp://example.org", false},
        {"javascript:alert(1)", false},  {"C:\\Windows\\system32\\cmd.exe", false},
        {"http://", false},              {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mayOpenLink(c.link), c.opens) << c.link;
}

TEST(FieldText, TimeFormatWithoutSeconds) {
    struct Case {
        const char* locale;
        const char* picker;
    };
    // The seconds field and the separator before it are removed, while quoted literals and formats
    // without seconds pass through unchanged.
    const Case cases[] = {
        {"h:mm:ss tt", "h:mm tt"}, {"HH:mm:ss", "HH:mm"}, {"H.mm.ss", "H.mm"},
        {"tt h:mm:ss", "tt h:mm"}, {"HH:mm", "HH:mm"},    {"HH'h'mm:ss", "HH'h'mm"},
    };
    for (const Case& c : cases) EXPECT_EQ(timeFormatWithoutSeconds(c.locale), c.picker) << c.locale;
}
