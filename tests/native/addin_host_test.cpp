// The add-in host's rules: settings with their defaults and ranges and the
// save list they round-trip through, the automatic sync timing, run log
// lines, button tags and the COM server's registry entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "addin/addin_host.h"
#include "support/test_env.h"

using namespace tavrin;
using tavrin::test::MapSettings;

namespace {

// An empty store gives the defaults checked first. Each case then stores one stype and one
// asyncmin value. Values in range come back unchanged, and values out of range come back as the
// defaults: stype 4 or -1 becomes 1, and asyncmin 0 or 1000 becomes 10. The second half saves a
// full set of settings and loads them back.
TEST(AddinHost, SettingsDefaultsRangesAndSaveRoundTrip) {
    MapSettings none;
    AddinSettings d = loadAddinSettings(none);
    EXPECT_EQ(d.stype, 1);
    EXPECT_EQ(d.commentmap, 0);
    EXPECT_EQ(d.autosync, 0);
    EXPECT_EQ(d.asyncmin, 10);
    EXPECT_EQ(d.catfilteroption, 1);
    EXPECT_EQ(d.addinlogginglevel, 1);
    EXPECT_TRUE(d.catfilter.empty());

    // Each row pairs a stored value with the value the loader should return: 0 and 3 for stype and
    // 1 and 999 for asyncmin are kept; the rest are replaced.
    struct Case {
        int32_t stored, expectStype;
        int32_t storedMin, expectMin;
    } cases[] = {{0, 0, 1, 1}, {3, 3, 999, 999}, {4, 1, 0, 10}, {-1, 1, 1000, 10}};
    for (const Case& c : cases) {
        MapSettings m;
        m.ints["outlook/stype"] = c.stored;
        m.ints["outlook/asyncmin"] = c.storedMin;
        AddinSettings s = loadAddinSettings(m);
        EXPECT_EQ(s.stype, c.expectStype) << c.stored;
        EXPECT_EQ(s.asyncmin, c.expectMin) << c.storedMin;
    }

    // What the dialogs save reads back the same through a text store.
    AddinSettings s;
    s.stype = 2;
    s.autosync = 1;
    s.asyncmin = 45;
    s.calendarid = "00000000ABCD";
    s.delitemsid = "kept";
    s.catfiltertype = 1;
    s.catfilter = {"Work", "Home"};
    s.catfilteroption = 0;
    s.addinlogginglevel = 2;
    // The round trip copies each saved value into a text store. A value that is a whole decimal
    // number is also written to the integer map, so the loader finds it whichever way it reads
    // that key.
    MapSettings stored;
    std::map<std::string, std::string> saved;
    for (const auto& [key, text] : addinSettingValues(s)) {
        saved[key] = text;
        stored.texts["outlook/" + key] = text;
        // strtol sets end to the first character it could not use, so *end being '\0' means the
        // whole text was a number.
        char* end = nullptr;
        long n = std::strtol(text.c_str(), &end, 10);
        // Empty text is excluded because strtol on "" leaves end on the terminating '\0' and
        // returns 0, which would wrongly store an empty value as the integer 0.
        if (!text.empty() && *end == '\0') stored.ints["outlook/" + key] = int32_t(n);
    }
    // The category list is saved as a count plus numbered keys. "catfilter1" holds "Home", the
    // second name, so the numbering starts at 0.
    EXPECT_EQ(saved.at("catfiltercount"), "2");
    EXPECT_EQ(saved.at("catfilter1"), "Home");
    AddinSettings back = loadAddinSettings(stored);
    EXPECT_EQ(back.stype, 2);
    EXPECT_EQ(back.autosync, 1);
    EXPECT_EQ(back.asyncmin, 45);
    EXPECT_EQ(back.calendarid, "00000000ABCD");
    EXPECT_EQ(back.delitemsid, "kept");
    EXPECT_EQ(back.catfilter, (std::vector<std::string>{"Work", "Home"}));
    EXPECT_EQ(back.catfilteroption, 0);
    EXPECT_EQ(back.addinlogginglevel, 2);
}

// autoSyncDue takes the settings, whether a run is in progress, whether the timer's own run is in
// progress, the last run's time and the current time, all in seconds. It is due once asyncmin
// minutes have passed since the last recorded time and neither run is active.
TEST(AddinHost, AutomaticSyncWaitsTheMinutesFromTheLastRunAndNeverOverlaps) {
    AddinSettings s;
    s.autosync = 1;
    s.asyncmin = 10;
    // Times are seconds since midnight: t1000 is 10 × 3600 = 36000 (10:00), and t1002 is 120
    // seconds later.
    const int64_t t1000 = 10 * 3600, t1002 = t1000 + 120;
    // A manual run at 10:00 that ended at 10:02 recorded 10:02 as its last time.
    struct Case {
        // now is the moment asked about; run and timerRun mark the two kinds of run in progress;
        // due is the expected answer.
        int64_t now;
        bool run, timerRun, due;
    } cases[] = {
        {t1000 + 600, false, false, false},   // 10:10: ten minutes after the start only
        {t1002 + 599, false, false, false},
        {t1002 + 600, false, false, true},    // 10:12
        {t1002 + 3600, true, false, false},   // a run is in progress
        {t1002 + 3600, false, true, false},   // the timer's own run is in progress
    };
    // With asyncmin 10, the wait is 600 seconds from t1002. At 599 seconds it is not due and at
    // 600 it is, so the boundary counts as due.
    for (const Case& c : cases)
        EXPECT_EQ(autoSyncDue(s, c.run, c.timerRun, t1002, c.now), c.due) << c.now - t1002;
    // With autosync off, nothing is ever due, even 1,000,000 seconds after a last time of 0.
    s.autosync = 0;
    EXPECT_FALSE(autoSyncDue(s, false, false, 0, 1000000));
}

TEST(AddinHost, RunLinesAndButtonTags) {
    // Argument 1 names sync_2way at both ends. For 0 there is no start line, yet the finish line
    // names sync_3way.
    EXPECT_EQ(runStartedLine(1), "Started sync_2way.\n");
    EXPECT_EQ(runFinishedLine(1), "Finished sync_2way.\n");
    EXPECT_EQ(runStartedLine(0), "");
    EXPECT_EQ(runFinishedLine(0), "Finished sync_3way.\n");
    // Arguments 2 and 3 give different start lines, and both begin with "Started ". rfind(prefix,
    // 0) == 0 is a starts-with check.
    EXPECT_NE(runStartedLine(2), runStartedLine(3));
    EXPECT_EQ(runStartedLine(2).rfind("Started ", 0), 0u);

    struct Case {
        const char* tag;
        ButtonAction action;
    } cases[] = {
        {"TavrinSync", ButtonAction::Sync},
        {"tv standard sync button", ButtonAction::Sync},
        {"TavrinOptions", ButtonAction::Options},
        {"tv standard options button", ButtonAction::Options},
        {"TavrinViewLog", ButtonAction::ViewLog},
        {"tv standard log button", ButtonAction::ViewLog},
        {"tavrinsync", ButtonAction::None},
        {"", ButtonAction::None},
    };
    // Tags must match exactly: the lower-case "tavrinsync" and the empty tag both map to None,
    // while both the old-style and the new-style tags reach the same action.
    for (const Case& c : cases) EXPECT_EQ(buttonActionForTag(c.tag), c.action) << c.tag;
}

TEST(AddinHost, RegistryEntriesNameTheLibraryAndTheTreesCoverThemAll) {
    auto entries = addinRegistryEntries("C:\\Tavrin\\hloaddin.dll");
    std::map<std::string, RegistryEntry> byKey;
    // Each entry is keyed by hive (HKCU when per-user, HKCR otherwise), then key path, '|', and
    // value name. An empty name stands for the key's default value, so "clsid|" reads that
    // default.
    for (const RegistryEntry& e : entries) byKey[(e.perUser ? "HKCU\\" : "HKCR\\") + e.key + "|" + e.name] = e;
    const std::string clsid = "HKCR\\CLSID\\{08BD88E7-0F2C-4955-98F4-9C856A8D0541}";
    EXPECT_EQ(byKey.at(clsid + "|").text, "Tavrin Add-In for Outlook");
    EXPECT_EQ(byKey.at(clsid + "\\InprocServer32|").text, "C:\\Tavrin\\hloaddin.dll");
    EXPECT_EQ(byKey.at(clsid + "\\InprocServer32|ThreadingModel").text, "Apartment");
    EXPECT_EQ(byKey.at(clsid + "\\ProgID|").text, "TavrinAddinForOutlook");
    EXPECT_EQ(byKey.at("HKCR\\TavrinAddinForOutlook\\CLSID|").text,
              "{08BD88E7-0F2C-4955-98F4-9C856A8D0541}");
    const std::string user = "HKCU\\Software\\Microsoft\\Office\\Outlook\\Addins\\TavrinAddinForOutlook|";
    // LoadBehavior must be stored as a number, not text, with the value 3.
    EXPECT_TRUE(byKey.at(user + "LoadBehavior").isNumber);
    EXPECT_EQ(byKey.at(user + "LoadBehavior").number, 3u);
    EXPECT_EQ(byKey.at(user + "CommandLineSafe").number, 0u);
    EXPECT_EQ(byKey.at(user + "FriendlyName").text, "Tavrin Add-In for Outlook");
    EXPECT_EQ(byKey.at(user + "Description").text, "Tavrin Add-In for Outlook");
    // Unregistering removes everything registering wrote.
    auto trees = addinRegistryTrees();
    for (const RegistryEntry& e : entries) {
        bool covered = false;
        // An entry counts as removed by unregistering when some tree of the same hive is a prefix
        // of its key path.
        for (const auto& [perUser, tree] : trees)
            covered |= perUser == e.perUser && e.key.rfind(tree, 0) == 0;
        EXPECT_TRUE(covered) << e.key;
    }
}

}  // namespace

namespace {

using tavrin::ButtonDef;

// Flattens each definition to "caption|tag|tooltip" so whole lists compare in one assertion. An
// empty tooltip leaves a trailing '|', as in the old menu rows.
std::vector<std::string> tags(const std::vector<ButtonDef>& b) {
    std::vector<std::string> out;
    for (const ButtonDef& s : b) out.push_back(s.caption + "|" + s.tag + "|" + s.tooltip);
    return out;
}

// For versions below 13 (9, 11 and 12.9) there is one toolbar button captioned "Tavrin" plus three
// Tools menu items. From 13 on, there are three toolbar buttons and no menu items, so 12.9 and
// 13.0 sit on opposite sides of the boundary.
TEST(AddinHost, ButtonsFollowOutlooksVersion) {
    using V = std::vector<std::string>;
    struct Case {
        double version;
        V toolbar, menu;
    };
    const V oldMenu = {"Synchronize with &Tavrin|TavrinSync|", "Tavrin &Options...|TavrinOptions|",
                       "View Tavrin &Log...|TavrinViewLog|"};
    const V newBar = {"Tavrin Sync|tv standard sync button|Synchronize Now",
                      "Tavrin Options|tv standard options button|Tavrin Options",
                      "Tavrin Log|tv standard log button|Tavrin Log"};
    const Case cases[] = {
        {9.0, {"Tavrin|tv standard sync button|Synchronize Now"}, oldMenu},
        {11.0, {"Tavrin|tv standard sync button|Synchronize Now"}, oldMenu},
        {12.9, {"Tavrin|tv standard sync button|Synchronize Now"}, oldMenu},
        {13.0, newBar, {}},
        {14.0, newBar, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tags(tavrin::toolbarButtons(c.version)), c.toolbar) << c.version;
        EXPECT_EQ(tags(tavrin::toolsMenuItems(c.version)), c.menu) << c.version;
    }
    // Every tag leads to its command.
    for (double v : {11.0, 14.0}) {
        // Both layouts, 11 and 14, are checked against buttonActionForTag, so a tag renamed in the
        // button lists but not in the tag lookup fails here.
        for (const ButtonDef& b : tavrin::toolbarButtons(v))
            EXPECT_NE(tavrin::buttonActionForTag(b.tag), tavrin::ButtonAction::None) << b.tag;
        for (const ButtonDef& b : tavrin::toolsMenuItems(v))
            EXPECT_NE(tavrin::buttonActionForTag(b.tag), tavrin::ButtonAction::None) << b.tag;
    }
}

TEST(AddinHost, LogEntriesCarryTheLocalStampAndKeepToTheLevel) {
    // Judging by the expected text, the fields read year, month, day, hour, minute, second and
    // milliseconds: 9, 5, 4, 21 print as 09:05:04.021.
    tavrin::LogStamp t{2026, 3, 7, 9, 5, 4, 21};
    // The session line wraps the given date text with "--- Build 22", the stamp's time of day and
    // a closing "---".
    EXPECT_EQ(tavrin::addinLogSessionLine("Saturday, March 07, 2026", t),
              "--- Build 22 Saturday, March 07, 2026 09:05:04.021 ---\n");
    // The first argument is the entry's level and the second is the configured level. An entry is
    // written when its level is at most the configured one. The date prints as month/day/year
    // without leading zeros.
    EXPECT_EQ(tavrin::addinLogEntry(1, 1, "load_eid failed\n", t), "3/7/2026 09:05:04.021: load_eid failed\n");
    // A level-2 entry is dropped at setting 1 and written at setting 2.
    EXPECT_EQ(tavrin::addinLogEntry(2, 1, "OnStartupComplete Step 1\n", t), "");
    EXPECT_EQ(tavrin::addinLogEntry(2, 2, "OnStartupComplete Step 1\n", t),
              "3/7/2026 09:05:04.021: OnStartupComplete Step 1\n");
    // Setting 0 drops even level-1 entries, and empty text yields no line at any level.
    EXPECT_EQ(tavrin::addinLogEntry(1, 0, "error\n", t), "");
    EXPECT_EQ(tavrin::addinLogEntry(1, 2, "", t), "");
    // An entry is cut to 8192 characters.
    std::string longText(9000, 'x');
    std::string entry = tavrin::addinLogEntry(1, 1, longText, t);
    // The stamp prefix "3/7/2026 09:05:04.021: " is 23 characters, so the 9000-character text
    // leaves an 8215-character entry: the first 8192 characters of the text follow the stamp.
    EXPECT_EQ(entry.size(), std::string("3/7/2026 09:05:04.021: ").size() + 8192);
}

}  // namespace

namespace {

// Accepts whole decimal numbers from 1 to 999, leading zeros included ("007" gives 7). It rejects
// 0, 1000, empty text, a sign, trailing letters and a value far past the range.
TEST(AddinHost, AutoSyncMinutesAreOneTo999) {
    struct Case {
        const char* text;
        bool ok;
        int32_t minutes;
    };
    const Case cases[] = {{"1", true, 1},     {"10", true, 10},  {"999", true, 999}, {"0", false, 0},
                          {"1000", false, 0}, {"", false, 0},    {"-5", false, 0},   {"12a", false, 0},
                          {"007", true, 7},   {"99999999", false, 0}};
    for (const Case& c : cases) {
        // Set to -1 beforehand so the check can see that a rejected text leaves the output
        // untouched.
        int32_t m = -1;
        EXPECT_EQ(tavrin::parseAutoSyncMinutes(c.text, m), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(m, c.minutes) << c.text;
        else EXPECT_EQ(m, -1) << c.text;
    }
}

TEST(AddinHost, TheLogDialogShowsEveryLineEndAsCarriageReturnLineFeed) {
    // A bare "\n" becomes "\r\n" and an existing "\r\n" stays as it is, so mixed endings come out
    // uniform.
    EXPECT_EQ(tavrin::logTextForDisplay("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(tavrin::logTextForDisplay("\n\n"), "\r\n\r\n");
    EXPECT_EQ(tavrin::logTextForDisplay("no end"), "no end");
    // A lone '\r' is left alone, and an existing "\r\n" is not doubled, so "\r\r\n" passes through
    // unchanged.
    EXPECT_EQ(tavrin::logTextForDisplay("\r\r\n"), "\r\r\n");
}

}  // namespace

// Where the add-in keeps its files and what it says on the way there: one row
// per situation of its own folder, use3xpath, the application-data folder and
// whether the per-user folder can be made.
TEST(AddinHost, TheDataFolderFallsBackToTheAddinsFolderWithItsMessages) {
    // own is the add-in's own folder, use3xpath picks the own folder when 1, and appData is the
    // application-data folder. canMake is what the folder-making callback answers; the last three
    // fields are the expected choice.
    struct Case {
        const char* own;
        int32_t use3xpath;
        const char* appData;
        bool canMake;
        const char* folder;
        std::vector<std::string> messages;
        bool moveOldFiles;
    };
    const std::string noDir = "Failed to find working directory.";
    const std::string noAppData = "Unable to locate Application Data folder";
    const std::string noMake = "ERROR: Unable to create data folder.";
    // A trailing backslash on appData makes no difference. Old files are moved only when the
    // per-user folder is used and the own folder is known. An empty own folder always adds noDir
    // first, and with use3xpath 1 the result is then empty.
    const Case cases[] = {
        {"C:\\P\\", 0, "C:\\U\\AD", true, "C:\\U\\AD\\Tavrin\\", {}, true},
        {"C:\\P\\", 0, "C:\\U\\AD\\", true, "C:\\U\\AD\\Tavrin\\", {}, true},
        {"C:\\P\\", 1, "C:\\U\\AD", true, "C:\\P\\", {}, false},
        {"C:\\P\\", 0, "", true, "C:\\P\\", {noAppData}, false},
        {"C:\\P\\", 0, "C:\\U\\AD", false, "C:\\P\\", {noMake}, false},
        {"", 0, "C:\\U\\AD", true, "C:\\U\\AD\\Tavrin\\", {noDir}, false},
        {"", 1, "C:\\U\\AD", true, "", {noDir}, false},
        {"", 0, "", true, "", {noDir, noAppData}, false},
        {"", 0, "C:\\U\\AD", false, "", {noDir, noMake}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " " + std::to_string(c.use3xpath) + " " + c.appData);
        std::vector<std::string> made;
        // The callback records every folder it is asked to create and returns canMake, standing in
        // for the real directory creation.
        DataFolderChoice d = chooseAddinDataFolder(c.own, c.use3xpath, c.appData, [&](const std::string& f) {
            made.push_back(f);
            return c.canMake;
        });
        EXPECT_EQ(d.folder, c.folder);
        EXPECT_EQ(d.messages, c.messages);
        EXPECT_EQ(d.moveOldFiles, c.moveOldFiles);
        // The per-user folder is only made when it is to be used.
        bool wantsPerUser = c.use3xpath != 1 && *c.appData;
        // The per-user folder "C:\U\AD\Tavrin\" is asked for only when use3xpath is not 1 and
        // appData is non-empty, whether or not making it succeeds.
        EXPECT_EQ(made, wantsPerUser ? std::vector<std::string>{"C:\\U\\AD\\Tavrin\\"} : std::vector<std::string>{});
    }
}
