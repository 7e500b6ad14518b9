// The options sheet's page table and start page, and each page's
// apply-or-refuse rules over AppSettings.
#include <gtest/gtest.h>

#include <set>

#include "app/settings/app_settings.h"
#include "app/shell/logic/options_pages.h"
#include "app/shell/logic/options_sheet.h"
#include "app/shell/logic/default_handlers.h"

using namespace tavrin;
using namespace tavrin::options;

namespace {
// Copies each page caption into a std::string, so whole page lists can be compared and indexed as
// text.
std::vector<std::string> captions(const std::vector<PageInfo>& pages) {
    std::vector<std::string> out;
    for (const PageInfo& p : pages) out.push_back(p.caption);
    return out;
}
}  // namespace

TEST(OptionsSheet, PagesInOrderWithTheirDialogsAndHelp) {
    const std::vector<std::pair<const char*, int32_t>> expected = {
        {"Day/Week Calendar Fonts", 2032}, {"Month Calendar Fonts", 2012},
        {"Year Calendar Fonts", 2011},     {"Colors", 2028},
        {"Toolbar", 2051},                 {"Prompts", 2008},
        {"Password", 2046},                {"Import", 2031},
        {"Startup", 2009},                 {"New Event Defaults", 2010},
        {"Other", 2024},                   {"Display", 2048},
        {"Sync", 2042},                    {"Subscribe", 2039},
    };
    // Fourteen pages, each at the position equal to its id, with a fixed caption and dialog id,
    // and a help topic other than the general index.
    ASSERT_EQ(allPages().size(), expected.size());
    std::set<int32_t> dialogs;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(int32_t(allPages()[i].id), int32_t(i));
        EXPECT_STREQ(allPages()[i].caption, expected[i].first);
        EXPECT_EQ(allPages()[i].dialog, expected[i].second);
        EXPECT_NE(pageHelpTopic(allPages()[i]), "index.htm") << expected[i].first;
        // The 10 pt and 12 pt variants must not collide with another page.
        for (int32_t d : {0, 500, 1000}) EXPECT_TRUE(dialogs.insert(allPages()[i].dialog + d).second);
    }
}

TEST(OptionsSheet, SyncPageOnlyWithTheGoogleHelper) {
    auto all = [](PageId) { return true; };
    // sheetPages filters allPages by the helper flag and a predicate. With every page allowed,
    // only the helper flag decides whether Sync appears.
    auto with = captions(sheetPages(true, all));
    auto without = captions(sheetPages(false, all));
    EXPECT_EQ(with.size(), 14u);
    EXPECT_EQ(without.size(), 13u);
    EXPECT_EQ(with[12], "Sync");
    // Without the helper, Sync (position 12) drops out, and Subscribe moves up to 12 as the last
    // page.
    EXPECT_EQ(without[12], "Subscribe");
    EXPECT_EQ(without.back(), "Subscribe");
}

TEST(OptionsSheet, StartPageOfEachEntryPoint) {
    auto all = [](PageId) { return true; };
    struct Case { int32_t command; const char* caption; };
    const Case cases[] = {
        {40043, "Startup"},   // "&Options..."
        {40131, "Toolbar"},   // the toolbar's "&Customize . . ."
        {40091, "Display"},   // "&Week Starts On..."
    };
    // Both helper states are run because dropping Sync shifts the positions of the pages after it.
    // The start page must be found by id, not by a fixed index.
    for (bool helper : {false, true}) {
        auto pages = sheetPages(helper, all);
        for (const Case& c : cases) {
            // pageForCommand turns a menu command into a page id, and startPosition finds that
            // id's position in the filtered list.
            int32_t pos = startPosition(pages, pageForCommand(c.command));
            EXPECT_STREQ(pages[size_t(pos)].caption, c.caption) << c.command;
        }
        // The Google set-up prompt asks for page 12.
        EXPECT_STREQ(pages[size_t(startPosition(pages, 12))].caption, helper ? "Sync" : "Day/Week Calendar Fonts");
    }
    auto pages = sheetPages(true, all);
    // Ids past the last page (13) or below zero also give position 0. An unknown command gives -1,
    // which startPosition likewise treats as not found.
    for (int32_t beyond : {14, 15, 1000, -1}) EXPECT_EQ(startPosition(pages, beyond), 0) << beyond;
    EXPECT_EQ(pageForCommand(40044), -1);
}

TEST(OptionsSheet, APageTheProgramLacksIsLeftOutAndItsEntryOpensTheFirstPage) {
    // Dropping Toolbar and Colors from the 13 pages without the helper leaves 11. Prompts moves
    // from position 5 to 3, since both dropped pages came before it.
    auto pages = sheetPages(false, [](PageId id) { return id != PageId::Toolbar && id != PageId::Colors; });
    EXPECT_EQ(pages.size(), 11u);
    EXPECT_STREQ(pages[3].caption, "Prompts");
    // Toolbar's command has no page in this sheet, so it opens the first page. Startup is still
    // found by id at its new position.
    EXPECT_EQ(startPosition(pages, pageForCommand(40131)), 0);
    EXPECT_STREQ(pages[size_t(startPosition(pages, pageForCommand(40043)))].caption, "Startup");
}

TEST(OptionsPages, TypedNumbers) {
    struct Case { const char* text; bool ok; int32_t value; };
    // parseFieldNumber trims surrounding spaces and accepts only plain decimal digits: no sign, no
    // point, no other characters. 123456789 passes, but 1234567890 is refused even though it fits
    // in int32_t.
    const Case cases[] = {
        {"0", true, 0}, {"999", true, 999}, {" 12 ", true, 12}, {"", false, 0}, {"  ", false, 0},
        {"-1", false, 0}, {"1a", false, 0}, {"1.5", false, 0}, {"123456789", true, 123456789},
        {"1234567890", false, 0}, {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // Starting v at -7 means a success that never wrote v would fail the value check.
        int32_t v = -7;
        EXPECT_EQ(parseFieldNumber(c.text, v), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(OptionsPages, PromptsWriteEveryCheckAndTheChoices) {
    AppSettings s;
    PromptsForm f = promptsForm(s);
    ASSERT_EQ(f.checks.size(), 9u);
    ASSERT_EQ(f.snoozeEntries.size(), 8u);
    EXPECT_EQ(f.snoozeEntries[f.snooze], "5 minutes");   // the default
    // Checks alternate true and false by index, so the stored 1s and 0s below show which settings
    // field each check position writes, in order.
    for (size_t i = 0; i < 9; ++i) f.checks[i] = (i % 2) == 0;
    f.snooze = 7;
    f.dialogSize = 2;
    f.versionCheck = 3;
    ASSERT_TRUE(applyPrompts(f, s).applied);
    EXPECT_EQ(s.prompts.askdelete, 1);
    EXPECT_EQ(s.prompts.recurdeldefall, 0);
    EXPECT_EQ(s.prompts.askwav, 1);
    EXPECT_EQ(s.prompts.askexit, 0);
    EXPECT_EQ(s.prompts.ackdef, 1);
    EXPECT_EQ(s.prompts.autoacknoalrm, 0);
    EXPECT_EQ(s.prompts.forcefront, 1);
    EXPECT_EQ(s.prompts.keeptimeduration, 0);
    EXPECT_EQ(s.prompts.wordwrapnotes, 1);
    // Snooze index 7 is the list's last entry, dialog size index 2 stores 12, and version-check
    // index 3 stores a frequency of 0.
    EXPECT_EQ(s.alarmlist.defsnooze, "8 hours");
    EXPECT_EQ(s.view.dlgsize, 12);
    EXPECT_EQ(s.prompts.newversionfreq, 0);
    // Read back, the form shows what was stored.
    PromptsForm again = promptsForm(s);
    EXPECT_EQ(again.checks, f.checks);
    EXPECT_EQ(again.snooze, 7);
    EXPECT_EQ(again.dialogSize, 2);
    EXPECT_EQ(again.versionCheck, 3);
}

TEST(OptionsPages, PromptsChoiceValues) {
    struct Case { int32_t dlgsize, sizeIndex; int32_t freq, freqIndex; };
    // Dialog sizes 8, 10 and 12 map to indexes 0 to 2, and any other size maps to 0. Frequencies
    // 1, 7 and 30 map to 0 to 2, 0 maps to 3, and an unlisted frequency such as 5 maps to 0.
    const Case cases[] = {{8, 0, 1, 0}, {10, 1, 7, 1}, {12, 2, 30, 2}, {9, 0, 0, 3}, {77, 0, 5, 0}};
    for (const Case& c : cases) {
        AppSettings s;
        s.view.dlgsize = c.dlgsize;
        s.prompts.newversionfreq = c.freq;
        PromptsForm f = promptsForm(s);
        EXPECT_EQ(f.dialogSize, c.sizeIndex) << c.dlgsize;
        EXPECT_EQ(f.versionCheck, c.freqIndex) << c.freq;
    }
}

TEST(OptionsPages, PromptsKeepAStoredSnoozeTextOutsideTheList) {
    AppSettings s;
    // An uppercase stored text still selects entry 4 and adds no entry.
    s.alarmlist.defsnooze = "1 HOUR";
    EXPECT_EQ(promptsForm(s).snoozeEntries.size(), 8u);
    EXPECT_EQ(promptsForm(s).snooze, 4);
    // A stored text matching no entry is appended as a ninth entry and selected, so applying the
    // unchanged form writes the same text back.
    s.alarmlist.defsnooze = "<Last Snooze Time>";
    PromptsForm f = promptsForm(s);
    ASSERT_EQ(f.snoozeEntries.size(), 9u);
    EXPECT_EQ(f.snooze, 8);
    ASSERT_TRUE(applyPrompts(f, s).applied);
    EXPECT_EQ(s.alarmlist.defsnooze, "<Last Snooze Time>");
}

TEST(OptionsPages, StartupQuitAfterBootOnlyWithTheStartWithWindows) {
    struct Case { bool atBoot, quit; int32_t storedQuit; };
    // Quit-after-boot is stored as 1 only when both it and start-at-boot are checked. Otherwise it
    // is stored as 0 whatever the form shows.
    const Case cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        AppSettings s;
        StartupForm f = startupForm(s);
        f.hidden = true;
        f.sound = true;
        // A 300-character sound file is stored cut to 259 characters.
        f.soundFile = std::string(300, 'w');
        f.atBoot = c.atBoot;
        f.quitAfterBoot = c.quit;
        ASSERT_TRUE(applyStartup(f, s).applied);
        EXPECT_EQ(s.startup.atboot, c.atBoot ? 1 : 0);
        EXPECT_EQ(s.startup.quitafterboot, c.storedQuit);
        EXPECT_EQ(s.startup.hidden, 1);
        EXPECT_EQ(s.startup.sound, 1);
        EXPECT_EQ(s.startup.soundfile.size(), 259u);
    }
}

TEST(OptionsPages, NewEventDaysPrior) {
    struct Case { const char* alarmDays; const char* emailDays; bool ok; int32_t field; const char* message; };
    // Alarm days must be 0 to 99. E-mail days must be from 0 up to the alarm days typed on the
    // same form, so "5"/"6" names a maximum of 5, and an empty field is refused against the typed
    // 12.
    const Case cases[] = {
        {"0", "0", true, 0, ""},
        {"99", "99", true, 0, ""},
        {"14", "3", true, 0, ""},
        {"100", "0", false, NewEventForm::AlarmDays,
         "Please enter a value between 0 and 99 for days in advance to start warning"},
        {"-1", "0", false, NewEventForm::AlarmDays,
         "Please enter a value between 0 and 99 for days in advance to start warning"},
        {"x", "0", false, NewEventForm::AlarmDays,
         "Please enter a value between 0 and 99 for days in advance to start warning"},
        {"5", "6", false, NewEventForm::EmailDays,
         "Please enter a value between 0 and 5 for days in advance to send e-mail.\n\n"
         "This maximum can be adjusted under the \"Alarm\" settings."},
        {"12", "", false, NewEventForm::EmailDays,
         "Please enter a value between 0 and 12 for days in advance to send e-mail.\n\n"
         "This maximum can be adjusted under the \"Alarm\" settings."},
    };
    for (const Case& c : cases) {
        AppSettings s;
        s.newevent.alarmdays = 7;
        s.newevent.emaildays = 2;
        NewEventForm f = newEventForm(s);
        f.alarmDays = c.alarmDays;
        f.emailDays = c.emailDays;
        f.emailTo = "someone@example.com";
        f.email = true;
        // The checks run before any field is written. A refusal leaves every field of the page at
        // its earlier value and names the field to return to.
        ApplyResult r = applyNewEvent(f, s);
        EXPECT_EQ(r.applied, c.ok) << c.alarmDays << "/" << c.emailDays;
        if (c.ok) {
            EXPECT_EQ(std::to_string(s.newevent.alarmdays), c.alarmDays);
            EXPECT_EQ(std::to_string(s.newevent.emaildays), c.emailDays);
            EXPECT_EQ(s.newevent.emailto, "someone@example.com");
            EXPECT_EQ(s.newevent.email, 1);
        } else {
            EXPECT_EQ(r.refusal.field, c.field);
            EXPECT_EQ(r.refusal.message, c.message);
            // Nothing of the page was written.
            EXPECT_EQ(s.newevent.alarmdays, 7);
            EXPECT_EQ(s.newevent.emaildays, 2);
            EXPECT_EQ(s.newevent.email, AppSettings().newevent.email);
        }
    }
}

TEST(OptionsPages, NewEventEmailDaysOnlyCheckedWhileEmailIsOn) {
    // E-mail off: its (disabled) field never refuses; the stored days stay
    // within the alarm days.
    struct Case { const char* alarmDays; const char* emailDays; int32_t stored; };
    // With e-mail off, the e-mail days are never refused. In these cases a number within the alarm
    // days is stored ("6" under "10"). Otherwise the earlier 4 is kept, but cut down to the alarm
    // days: 3 for "3", and 0 for "0".
    const Case cases[] = {{"10", "50", 4}, {"3", "", 3}, {"10", "6", 6}, {"0", "x", 0}};
    for (const Case& c : cases) {
        AppSettings s;
        s.newevent.emaildays = 4;
        NewEventForm f = newEventForm(s);
        f.email = false;
        f.alarmDays = c.alarmDays;
        f.emailDays = c.emailDays;
        ASSERT_TRUE(applyNewEvent(f, s).applied) << c.alarmDays << "/" << c.emailDays;
        EXPECT_EQ(s.newevent.emaildays, c.stored) << c.alarmDays << "/" << c.emailDays;
    }
}

TEST(OptionsPages, NewEventTimeAndFiles) {
    AppSettings s;
    NewEventForm f = newEventForm(s);
    f.alarmTime = true;
    f.hour = 17;
    f.minute = 45;
    f.alarmSound = true;
    f.alarmSoundFile = "C:\\sounds\\bell.wav";
    f.emailInc = true;
    f.emailIncFile = "C:\\notes.txt";
    f.emailAtt = true;
    f.emailAttFile = "C:\\a.pdf";
    f.emailPrompt = true;
    // A 100-character address is stored cut to 79 characters.
    f.emailTo = std::string(100, 'a');
    ASSERT_TRUE(applyNewEvent(f, s).applied);
    EXPECT_EQ(s.newevent.alarmtime, 1);
    EXPECT_EQ(s.newevent.alarmhour, 17);
    EXPECT_EQ(s.newevent.alarmmin, 45);
    EXPECT_EQ(s.newevent.alarmsound, 1);
    EXPECT_EQ(s.newevent.alarmsoundfile, "C:\\sounds\\bell.wav");
    EXPECT_EQ(s.newevent.emailincfile, "C:\\notes.txt");
    EXPECT_EQ(s.newevent.emailattfile, "C:\\a.pdf");
    EXPECT_EQ(s.newevent.emailprompt, 1);
    EXPECT_EQ(s.newevent.emailto.size(), 79u);
}

TEST(OptionsPages, OtherPurgeDays) {
    struct Case { const char* days; bool ok; };
    // With purging on, days must be 1 to 999. Accepted text is stored and clean-on-exit becomes 1.
    // A refusal writes neither field.
    const Case cases[] = {{"1", true}, {"999", true}, {"30", true}, {"0", false},
                          {"1000", false}, {"", false}, {"abc", false}};
    for (const Case& c : cases) {
        AppSettings s;
        s.folders.cleanafter = 45;
        OtherForm f = otherForm(s, false);
        f.purge = true;
        f.purgeDays = c.days;
        OtherEffects e;
        ApplyResult r = applyOther(f, s, false, false, e);
        EXPECT_EQ(r.applied, c.ok) << c.days;
        if (c.ok) {
            EXPECT_EQ(std::to_string(s.folders.cleanafter), c.days);
            EXPECT_EQ(s.folders.cleanonexit, 1);
        } else {
            EXPECT_EQ(r.refusal.message, "Please enter a value between 1 and 999");
            EXPECT_EQ(r.refusal.field, OtherForm::PurgeDays);
            EXPECT_EQ(s.folders.cleanafter, 45);
            EXPECT_EQ(s.folders.cleanonexit, AppSettings().folders.cleanonexit);
        }
    }
}

TEST(OptionsPages, OtherPurgeDaysOnlyCheckedWhilePurgeIsOn) {
    struct Case { const char* days; int32_t stored; };
    // With purging off, the days field is never refused. A valid "12" is still stored, an invalid
    // value keeps the earlier 45, and clean-on-exit is stored as 0.
    const Case cases[] = {{"0", 45}, {"1000", 45}, {"", 45}, {"12", 12}};
    for (const Case& c : cases) {
        AppSettings s;
        s.folders.cleanafter = 45;
        OtherForm f = otherForm(s, false);
        f.purge = false;
        f.purgeDays = c.days;
        OtherEffects e;
        ASSERT_TRUE(applyOther(f, s, false, false, e).applied) << c.days;
        EXPECT_EQ(s.folders.cleanafter, c.stored) << c.days;
        EXPECT_EQ(s.folders.cleanonexit, 0);
    }
}

TEST(OptionsPages, OtherSwitches) {
    // Starting state (portable, outen) -> form (portable, outlook) -> effects.
    struct Case {
        bool portableNow; int32_t outen; bool google;
        bool formPortable, formOutlook;
        bool applied; bool enable, exit, on, off; int32_t outenAfter;
    };
    // Rows 1 and 2 ask to enter or leave portable mode, and row 3 turns Outlook on and stores
    // outen 1. Row 5 is refused because Google syncing is on, with no effects and outen unchanged.
    // Row 6 is accepted because Outlook was already on. Row 7 enables portable mode and also turns
    // Outlook off.
    const Case cases[] = {
        {false, 0, false, true, false, true, true, false, false, false, 0},
        {true, 0, false, false, false, true, false, true, false, false, 0},
        {false, 0, false, false, true, true, false, false, true, false, 1},
        {false, 1, false, false, false, true, false, false, false, true, 1},   // reset first, then 0
        {false, 0, true, false, true, false, false, false, false, false, 0},   // Google first
        {false, 1, true, false, true, true, false, false, false, false, 1},    // already on: kept
        {false, 1, false, true, true, true, true, false, false, true, 1},      // portable wins
        {false, 0, false, false, false, true, false, false, false, false, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        AppSettings s;
        s.conduit.outen = c.outen;
        OtherForm f = otherForm(s, c.portableNow);
        EXPECT_EQ(f.portable, c.portableNow);
        f.portable = c.formPortable;
        f.outlook = c.formOutlook;
        OtherEffects e;
        // applyOther receives the current portable state and whether Google syncing is on. Instead
        // of acting itself, it reports through the OtherEffects flags what the caller must do
        // after applying.
        ApplyResult r = applyOther(f, s, c.portableNow, c.google, e);
        EXPECT_EQ(r.applied, c.applied) << i;
        if (!r.applied) {
            EXPECT_EQ(r.refusal.message, "You must turn off Google syncing on the \"Sync\" tab "
                                         "before enabling any other sync type.");
            EXPECT_EQ(r.refusal.field, OtherForm::Outlook);
        }
        EXPECT_EQ(e.enablePortable, c.enable) << i;
        EXPECT_EQ(e.exitPortable, c.exit) << i;
        EXPECT_EQ(e.outlookOn, c.on) << i;
        EXPECT_EQ(e.outlookOff, c.off) << i;
        EXPECT_EQ(s.conduit.outen, c.outenAfter) << i;
    }
}

TEST(OptionsPages, OtherChecksWallpaperAndTrayColour) {
    AppSettings s;
    OtherForm f = otherForm(s, false);
    ASSERT_EQ(f.checks.size(), 4u);
    // The four checks write, in order, alarmloops, movecalendar, showtimeinname and icalalmexp.
    f.checks = {true, false, true, true};
    f.wallpaper = true;
    f.colorizeIcon = true;
    f.iconColor = 3;
    OtherEffects e;
    ASSERT_TRUE(applyOther(f, s, false, false, e).applied);
    EXPECT_EQ(s.alarmlist.alarmloops, 1);
    EXPECT_EQ(s.newevent.movecalendar, 0);
    EXPECT_EQ(s.alarmlist.showtimeinname, 1);
    EXPECT_EQ(s.folders.icalalmexp, 1);
    EXPECT_EQ(s.wallpaper.enable, 1);
    EXPECT_TRUE(e.wallpaperOn);
    EXPECT_EQ(s.view.colorizeiconalarm, 1);
    EXPECT_EQ(s.view.coloriconalarm, 3);
    // Already on: nothing to draw at once.
    ASSERT_TRUE(applyOther(otherForm(s, false), s, false, false, e).applied);
    EXPECT_FALSE(e.wallpaperOn);
}

TEST(OptionsPages, DisplayWorkdayTimes) {
    struct Case { int32_t start, end; bool ok; };
    // Times are minutes of the day. Start must be below end, and both must lie within 0 to 1439,
    // so 600-600, an end of 1440 and a start of -5 are all refused.
    const Case cases[] = {{480, 1020, true}, {0, 1439, true}, {1020, 480, false},
                          {600, 600, false}, {0, 1440, false}, {-5, 600, false}, {1438, 1439, true}};
    for (const Case& c : cases) {
        AppSettings s;
        DisplayForm f = displayForm(s);
        f.workdayStart = c.start;
        f.workdayEnd = c.end;
        // refresh starts true so that a refusal can be seen to clear it.
        bool refresh = true;
        ApplyResult r = applyDisplay(f, s, refresh);
        EXPECT_EQ(r.applied, c.ok) << c.start << "-" << c.end;
        if (c.ok) {
            EXPECT_EQ(s.dayweekview.workdaystart, c.start);
            EXPECT_EQ(s.dayweekview.workdayend, c.end);
        } else {
            EXPECT_EQ(r.refusal.message, "Entered \"Workday\" times are invalid");
            EXPECT_EQ(r.refusal.field, DisplayForm::WorkdayStart);
            EXPECT_EQ(s.dayweekview.workdaystart, AppSettings().dayweekview.workdaystart);
            EXPECT_FALSE(refresh);
        }
    }
}

TEST(OptionsPages, DisplayChoicesAndWhatRefreshesTheCalendar) {
    enum Change { None, WeekStart, Weekend, Grid, WeekNumbers, Format, Tooltip, HidePrior, DrawX, ShowToday };
    struct Case { Change change; bool refresh; };
    const Case cases[] = {{None, false},        {WeekStart, true}, {Weekend, true},
                          {Grid, true},         {WeekNumbers, false}, {Format, false},
                          {Tooltip, false},     {HidePrior, false}, {DrawX, true},
                          {ShowToday, false}};
    for (const Case& c : cases) {
        AppSettings s;
        // Display options start with 0x004 and 0x008 set. A 30-minute grid shows as index 3, and
        // index 0 stores 5 minutes.
        s.view.displayoptions = 0x004 | 0x008;
        s.view.startweek = 0;
        s.view.startweekend = 6;
        s.dayweekview.gridminutes = 30;
        s.view.workweeks = 1;
        DisplayForm f = displayForm(s);
        EXPECT_EQ(f.grid, 3);
        switch (c.change) {
        case None: break;
        case WeekStart: f.weekStart = 1; break;
        case Weekend: f.weekendStart = 5; break;
        case Grid: f.grid = 0; break;
        case WeekNumbers: f.weekNumbers = 2; break;
        case Format: f.timedFormat = 2; break;
        case Tooltip: f.tooltip = 2; break;
        case HidePrior: f.checks[0] = true; break;
        case DrawX: f.checks[1] = true; break;
        case ShowToday: f.checks[2] = false; break;
        }
        bool refresh = false;
        ASSERT_TRUE(applyDisplay(f, s, refresh).applied);
        // Only the week start, weekend start, grid and the second check ask for the calendar to be
        // redrawn. Week numbers, formats, tooltips and the other checks do not.
        EXPECT_EQ(refresh, c.refresh) << c.change;
        switch (c.change) {
        case WeekStart: EXPECT_EQ(s.view.startweek, 1); break;
        case Weekend: EXPECT_EQ(s.view.startweekend, 5); break;
        case Grid: EXPECT_EQ(s.dayweekview.gridminutes, 5); break;
        case WeekNumbers: EXPECT_EQ(s.view.workweeks, 4); break;
        // Format 2 replaces 0x008 with 0x020, tooltip 2 adds 0x100, checks 0 and 1 add 0x001 and
        // 0x002, and clearing check 2 removes 0x004.
        case Format: EXPECT_EQ(s.view.displayoptions, 0x004 | 0x020); break;
        case Tooltip: EXPECT_EQ(s.view.displayoptions, 0x004 | 0x008 | 0x100); break;
        case HidePrior: EXPECT_EQ(s.view.displayoptions, 0x001 | 0x004 | 0x008); break;
        case DrawX: EXPECT_EQ(s.view.displayoptions, 0x002 | 0x004 | 0x008); break;
        case ShowToday: EXPECT_EQ(s.view.displayoptions, 0x008); break;
        case None: EXPECT_EQ(s.view.displayoptions, 0x004 | 0x008); break;
        }
    }
}

TEST(DefaultHandlers, CurrentUserOnlyWithTheProgramQuoted) {
    // Produces eight registry values, all under Software\Classes\. The two open-command values
    // hold the program path in quotes, followed by the quoted "%1".
    auto values = defaultHandlerValues("C:\\Program Files\\Tavrin\\Tavrin.exe");
    ASSERT_EQ(values.size(), 8u);
    int commands = 0;
    for (const RegistryValue& v : values) {
        EXPECT_EQ(v.key.rfind("Software\\Classes\\", 0), 0u) << v.key;
        const std::string suffix = "\\shell\\open\\command";
        // Requiring the key to be longer than the suffix keeps substr in range before the
        // comparison.
        if (v.key.size() > suffix.size() && v.key.substr(v.key.size() - suffix.size()) == suffix) {
            ++commands;
            EXPECT_EQ(v.data, "\"C:\\Program Files\\Tavrin\\Tavrin.exe\" \"%1\"");
        }
    }
    EXPECT_EQ(commands, 2);
    // An empty path, or one containing a quote or a newline, yields no values at all.
    for (const char* bad : {"", "C:\\a\"b\\Tavrin.exe", "C:\\a\nb.exe"})
        EXPECT_TRUE(defaultHandlerValues(bad).empty()) << bad;
    // An empty handler name is shown as a placeholder text, and any other name is shown as given.
    EXPECT_EQ(handlerText(""), "<No Default Handler>");
    EXPECT_EQ(handlerText("Tavrin"), "Tavrin");
}

TEST(OptionsPages, ToolbarRowsInTheToolbarsOrderAndTheirSettings) {
    AppSettings s;
    // Every button starts shown, so each change below comes only from the form.
    for (int i = 0; i < kToolbarButtons; ++i) s.toolbar.btn[i] = 1;
    ToolbarForm f = toolbarForm(s);
    // Every image once, Add first, Help last (the toolbar's order).
    ASSERT_EQ(f.images.size(), 18u);
    // Converting to a set shows the 18 rows hold 18 different images, so none repeats.
    EXPECT_EQ(std::set<int32_t>(f.images.begin(), f.images.end()).size(), 18u);
    EXPECT_EQ(f.images.front(), 0);
    EXPECT_EQ(f.images.back(), 16);
    f.shown[0] = false;                        // Add
    // The rows follow the toolbar's order while the stored flags are indexed by image. Row 17
    // (Help, image 16) therefore writes btn[16].
    f.shown[f.images.size() - 1] = false;      // Help
    f.tips = false;
    f.labels = true;
    f.size = 4;
    ASSERT_TRUE(applyToolbar(f, s).applied);
    EXPECT_EQ(s.toolbar.btn[0], 0);
    EXPECT_EQ(s.toolbar.btn[16], 0);
    EXPECT_EQ(s.toolbar.btn[1], 1);
    EXPECT_EQ(s.toolbar.tips, 0);
    EXPECT_EQ(s.toolbar.labels, 1);
    EXPECT_EQ(s.toolbar.btnsize, 4);
    ToolbarForm again = toolbarForm(s);
    EXPECT_EQ(again.shown, f.shown);
    EXPECT_EQ(again.size, 4);
}
