/*
 * Checks how the start-up command line is read: the calendar path and the "/quit" switch, the
 * limits on line and argument length, the refusal of a path when Outlook syncing or portable mode
 * is on, and the two helpers that pull a quoted .ics path and a webcal link out of a later
 * argument. Each test builds a TestEnv first, and its prompt.shown list records every message
 * shown, so a test can check that a message appeared or that none did.
 */
#include <gtest/gtest.h>

#include "app/shell/logic/startup_args.h"
#include "support/test_env.h"

using namespace tavrin;

TEST(StartupArgs, CalendarPathAndQuit) {
    test::TestEnv t;
    struct Case {
        const char* line;
        bool quit;
        const char* path;   // nullptr = no path given
    } cases[] = {
        {"\"C:\\Program Files\\Tavrin\\Tavrin.exe\" D:\\Cal\\MyData.bdy more words", false,
         "D:\\Cal\\MyData.bdy"},
        {"Tavrin.exe \"E:\\with blank\\mydata.bdy\" /quit", true, "E:\\with blank\\mydata.bdy"},
        {"Tavrin.exe /quit", true, nullptr},
        {"Tavrin.exe", false, nullptr},
        {"C:\\data\\mydata.bdy", false, "C:\\data\\mydata.bdy"},   // no program name in the line
        {"Tavrin.exe /QUIT", false, nullptr},                        // "/quit" is case-sensitive
        {"Tavrin.exe C:\\other\\calendar.bdy", false, nullptr},
    };
    // Both flags are false here, so no refusal can happen. Across the cases, a path is accepted
    // only when its file name is mydata.bdy, in any letter case. It may be quoted, and it may be
    // the very first word when no program name comes before it. Words after the path are ignored.
    for (const auto& c : cases) {
        StartupArgs a = parseStartupCommandLine(c.line, false, false);
        EXPECT_EQ(a.quitAfterStartup, c.quit) << c.line;
        EXPECT_EQ(a.calendarPathGiven, c.path != nullptr) << c.line;
        if (c.path) EXPECT_EQ(a.calendarPath, c.path) << c.line;
    }
    // A plain parse shows nothing. Prompts appear only on the refusals tested below.
    EXPECT_TRUE(t.prompt.shown.empty());
}

TEST(StartupArgs, LongLinesAndArgumentsAreIgnored) {
    test::TestEnv t;
    // The argument is 265 characters long, "C:\" plus 250 letters plus "\mydata.bdy", and it is
    // dropped as a path even though its file name matches.
    std::string longArg = "Tavrin.exe C:\\" + std::string(250, 'a') + "\\mydata.bdy";
    EXPECT_FALSE(parseStartupCommandLine(longArg, false, false).calendarPathGiven);
    // The line is 31 characters of content plus 520 spaces, 551 in all. Over that length the path
    // is dropped, but "/quit" is still honoured, as the next two checks show.
    std::string longLine = "Tavrin.exe C:\\mydata.bdy /quit " + std::string(520, ' ');
    StartupArgs a = parseStartupCommandLine(longLine, false, false);
    EXPECT_TRUE(a.quitAfterStartup);
    EXPECT_FALSE(a.calendarPathGiven);
}

// The second flag is Outlook syncing and the third is portable mode. Each refusal shows its own
// prompt. Only the syncing message adds that the default path will be used.
TEST(StartupArgs, RefusedWithOutlookSyncOrPortableMode) {
    test::TestEnv t;
    EXPECT_FALSE(parseStartupCommandLine("Tavrin.exe C:\\mydata.bdy", true, false).calendarPathGiven);
    EXPECT_FALSE(parseStartupCommandLine("Tavrin.exe C:\\mydata.bdy", false, true).calendarPathGiven);
    // There is one prompt per refused call, in the order of the calls.
    ASSERT_EQ(t.prompt.shown.size(), 2u);
    EXPECT_EQ(t.prompt.shown[0],
              "Mydata.bdy path cannot be specified on the command line when Outlook syncing is "
              "enabled.\nCommand line option ignored, default path will be used.");
    EXPECT_EQ(t.prompt.shown[1],
              "Mydata.bdy path cannot be specified on the command line when running in portable "
              "mode.");
}

// A path is returned only when the argument is wrapped in quotes, has something before the
// extension, ends in .ics in any letter case, and is not too long. The 600-letter case fails on
// length alone.
TEST(StartupArgs, IcsPathOfTheSecondPass) {
    EXPECT_EQ(quotedIcsPath("\"C:\\Program Files\\a b\\cal.ICS\""), "C:\\Program Files\\a b\\cal.ICS");
    EXPECT_EQ(quotedIcsPath("C:\\cal.ics"), "");          // without quotes
    EXPECT_EQ(quotedIcsPath("\".ics\""), "");              // nothing before the extension
    EXPECT_EQ(quotedIcsPath("\"C:\\cal.txt\""), "");
    EXPECT_EQ(quotedIcsPath("\"C:\\" + std::string(600, 'a') + ".ics\""), "");
}

TEST(SecondPass, WebCalendarLinks) {
    struct { const char* argument; const char* link; } cases[] = {
        {"webcal://example.org/cal.ics", "webcal://example.org/cal.ics"},
        {"WEBCAL://Example.org/a", "WEBCAL://Example.org/a"},
        {"\"webcal://example.org/a b.ics\"", "webcal://example.org/a b.ics"},
        {"\"webcal://example.org/a", ""},            // opening quote without a closing one
        {"see webcal://example.org/a", ""},          // other text before the link
        {"\"C:\\cal.ics\"", ""},
        {"", ""},
    };
    // The scheme matches in any letter case and the link is returned as written. A quote is
    // stripped only when it is closed. The link must start the argument.
    for (const auto& c : cases) EXPECT_EQ(webcalLink(c.argument), c.link) << c.argument;
    EXPECT_EQ(webcalLink("webcal://" + std::string(300, 'x')).size(), 255u);
}
