/*
 * Tests the update-check logic: the rule that decides when a check is due, the request path, the
 * host setting, the scan of the server's answer for the newerEXE marker, and the timer that starts
 * checks and raises the question. The Schedule fixture starts an UpdateCheckSchedule at a fixed
 * clock value and drives it with scheduleTick. It counts how often the settings callback runs,
 * which shows when the due rule is consulted. The tests call the schedule in the order start,
 * scheduleTick until it returns true, then startFailed or finished, then takeDateToStore and
 * promptTick.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/logic/update_check.h"

using namespace tavrin;

namespace {

// Fixed "today" for the due rule and the timer. A weekly check last made on 6/8/2024 is exactly 7
// days before it.
const Date kToday{6, 15, 2024};

// One row of the due table: frequency in days, whether a check is running, whether a newer version
// is pending, the stored last-check date, and the expected answer.
struct DueCase {
    const char* what;
    int32_t frequency;
    bool running, pending;
    Date lastCheck;
    bool due;
};

// A check is due only with a positive frequency, nothing running, nothing pending, and at least
// frequency days since the last check; a last check after today is never due. For example,
// 12/20/2023 to 6/15/2024 is 178 days, which passes 30.
TEST(UpdateCheck, DueRule) {
    const DueCase cases[] = {
        {"never checks with frequency 0", 0, false, false, {1, 1, 2020}, false},
        {"negative frequency is off too", -7, false, false, {1, 1, 2020}, false},
        {"weekly, checked 6 days ago", 7, false, false, {6, 9, 2024}, false},
        {"weekly, checked 7 days ago", 7, false, false, {6, 8, 2024}, true},
        {"weekly, checked 8 days ago", 7, false, false, {6, 7, 2024}, true},
        {"daily, checked today", 1, false, false, {6, 15, 2024}, false},
        {"daily, checked yesterday", 1, false, false, {6, 14, 2024}, true},
        {"every 30 days across a year end", 30, false, false, {12, 20, 2023}, true},
        {"not while a check runs", 7, true, false, {1, 1, 2020}, false},
        {"not while a newer version waits", 7, false, true, {1, 1, 2020}, false},
        // An impossible stored date counts as January 1, 2023.
        {"impossible date, weekly", 7, false, false, {2, 30, 2024}, true},
        {"impossible month", 7, false, false, {13, 1, 2024}, true},
        {"never stored (zeros)", 7, false, false, {0, 0, 0}, true},
        {"a stored date after today", 7, false, false, {6, 20, 2024}, false},
    };
    for (const DueCase& c : cases)
        EXPECT_EQ(updateCheckDue(c.frequency, c.running, c.pending, kToday, c.lastCheck), c.due)
            << c.what;

    // The fallback date itself: 7 days after January 1, 2023 and not before.
    EXPECT_FALSE(updateCheckDue(7, false, false, {1, 7, 2023}, {0, 0, 0}));
    // Here 1/8/2023 is today. Month 99 falls back to 1/1/2023, exactly 7 days earlier, so the
    // check is due; the line above, with today 1/7, is 6 days and not due.
    EXPECT_TRUE(updateCheckDue(7, false, false, {1, 8, 2023}, {99, 1, 2023}));
    // The stored fields are kept only when they form a real date: 2/29 is kept in the leap year
    // 2024 and falls back in 2023.
    EXPECT_EQ(lastUpdateCheckDate(2, 29, 2023), (Date{1, 1, 2023}));
    EXPECT_EQ(lastUpdateCheckDate(2, 29, 2024), (Date{2, 29, 2024}));
}

// The version suffix is the major number, 'p', then the minor number, in plain decimal with no
// padding: 3 and 15 give "3p15".
TEST(UpdateCheck, RequestPathCarriesMajorAndMinor) {
    EXPECT_EQ(updateRequestPath(1, 0), "/cgi-bin/tvversion.cgi?PROGVERS=1p0");
    EXPECT_EQ(updateRequestPath(12, 0), "/cgi-bin/tvversion.cgi?PROGVERS=12p0");
    EXPECT_EQ(updateRequestPath(3, 15), "/cgi-bin/tvversion.cgi?PROGVERS=3p15");
}

// Blanks around the text are trimmed, and an optional ":port" must lie in 1..65535, with 443 when
// none is given. An empty name, a blank inside, a slash, a scheme or a second colon is rejected.
TEST(UpdateCheck, HostSetting) {
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        uint16_t port;
    };
    const Case cases[] = {
        {"updates.tavrin.example", true, "updates.tavrin.example", 443},
        {"localhost:8443", true, "localhost", 8443},
        {"  127.0.0.1:1  ", true, "127.0.0.1", 1},
        {"host:65535", true, "host", 65535},
        {"host:65536", false, "", 0},
        {"host:0", false, "", 0},
        {"host:", false, "", 0},
        {"host:443x", false, "", 0},
        {"host:-1", false, "", 0},
        {"host:123456", false, "", 0},
        {":443", false, "", 0},
        {"", false, "", 0},
        {"   ", false, "", 0},
        {"two words", false, "", 0},
        {"host/path", false, "", 0},
        {"https://host", false, "", 0},
        {"a:1:2", false, "", 0},
    };
    for (const Case& c : cases) {
        UpdateHost h;
        // A marker value, so the test can show that a failed parse leaves h unchanged.
        h.name = "unchanged";
        EXPECT_EQ(parseUpdateHost(c.text, h), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(h.name, c.name) << c.text;
            EXPECT_EQ(h.port, c.port) << c.text;
        } else {
            EXPECT_EQ(h.name, "unchanged") << c.text;
        }
    }
}

// The marker is matched case-sensitively within one line. Lines end at line-end characters, and a
// NUL byte does not stop the scan. A line over 249 characters is checked in pieces of 249: 241 x's
// plus the 8-character marker fill exactly the first piece, while 245 x's leave only 4 marker
// characters in it, so the marker is missed.
TEST(UpdateCheck, AnswerScan) {
    // 300 x's: the first piece takes 249, and the second holds 51 x's followed by the whole
    // marker.
    const std::string longRun(300, 'x');
    struct Case {
        const char* what;
        std::string answer;
        bool newer;
    };
    const std::vector<Case> cases = {
        {"empty answer", "", false},
        {"marker alone", "newerEXE\n", true},
        {"marker inside a line", "<p>status: newerEXE available</p>\r\n", true},
        {"marker on a later line", "line one\nline two\nxx newerEXE\n", true},
        {"last line without line end", "first\nnewerEXE", true},
        {"no marker", "current\nversion 1.0\n", false},
        {"case matters", "NEWEREXE\nnewerexe\n", false},
        {"marker cut by a line end", "newer\nEXE\n", false},
        {"marker after a NUL byte", std::string("abc\0newerEXE\n", 13), true},
        // A line longer than 249 characters is read in pieces of 249.
        {"long line, marker in its second piece", longRun + "newerEXE\n", true},
        {"long line, marker at the end of a piece", std::string(241, 'x') + "newerEXE", true},
        {"long line, marker across two pieces", std::string(245, 'x') + "newerEXE\n", false},
        {"very long line, then the marker", std::string(100000, 'y') + "\nnewerEXE\n", true},
    };
    for (const Case& c : cases) EXPECT_EQ(answerNamesNewerVersion(c.answer), c.newer) << c.what;
}

// UpdateResponseScan keeps its state between feed calls, so the result must not depend on where
// the blocks split the data. The 600-character run ahead of the marker line spans three
// 249-character pieces.
TEST(UpdateCheck, AnswerScanIndependentOfBlockSize) {
    // The same answer fed in blocks of every size from 1 to 20 bytes.
    std::string answer = std::string(600, 'z') + "\nabc newerEXE def\n" + std::string(70, 'q');
    for (size_t block = 1; block <= 20; ++block) {
        UpdateResponseScan scan;
        for (size_t i = 0; i < answer.size(); i += block)
            scan.feed(answer.data() + i, std::min(block, answer.size() - i));
        scan.finish();
        EXPECT_TRUE(scan.newerVersionFound()) << block;
    }
}

// ---- The timer ----------------------------------------------------------------

constexpr int64_t kStart = 1'000'000;

// The schedule is started at kStart. The default settings are weekly with a last check on
// 1/1/2024, long before kToday, so any tick that reaches the due rule starts a check.
class Schedule : public ::testing::Test {
protected:
    Schedule() { schedule.start(kStart); }
    // One tick; counts how often the settings were read.
    bool tick(int64_t now, const Date& today) {
        // Settings callback. The counter shows that settings are read only when a check point is
        // reached.
        return schedule.scheduleTick(now, today, [this] {
            ++settingsReads;
            return settings;
        });
    }
    UpdateCheckSchedule schedule;
    UpdateCheckSchedule::DueSettings settings{7, {1, 1, 2024}};
    int settingsReads = 0;
};

// The check point is kStart + 300. Ticks before it return false without reading the settings. Once
// it has passed, today is marked done, so later ticks that day read nothing, even after a failed
// check.
TEST_F(Schedule, FirstCheckMoreThan299SecondsAfterStart) {
    EXPECT_FALSE(tick(kStart, kToday));
    EXPECT_FALSE(tick(kStart + 299, kToday));
    EXPECT_EQ(settingsReads, 0);
    EXPECT_TRUE(tick(kStart + 300, kToday));
    EXPECT_TRUE(schedule.updateCheckRunning());
    EXPECT_TRUE(schedule.updateCheckDoneToday());
    // Once a day only, even when the check ends at once.
    schedule.finished(UpdateOutcome::Failed);
    EXPECT_FALSE(schedule.updateCheckRunning());
    EXPECT_FALSE(tick(kStart + 301, kToday));
    EXPECT_FALSE(tick(kStart + 5000, kToday));
    EXPECT_EQ(settingsReads, 1);
}

// With frequency 0 the point passes without starting a check, yet the day is still marked done and
// the base stays kStart. The first tick on a new date moves the base exactly 86400 seconds on and
// clears "done", so the next point is that base + 300.
TEST_F(Schedule, DateChangeMovesTheBaseOneDayOn) {
    settings.frequencyDays = 0;   // the check point passes, nothing starts
    EXPECT_FALSE(tick(kStart + 300, kToday));
    EXPECT_TRUE(schedule.updateCheckDoneToday());
    EXPECT_EQ(schedule.lastUpdateCheckBase(), kStart);

    settings.frequencyDays = 1;
    Date tomorrow{6, 16, 2024};
    EXPECT_FALSE(tick(kStart + 40000, tomorrow));   // the change of date
    EXPECT_EQ(schedule.lastUpdateCheckBase(), kStart + 86400);
    EXPECT_FALSE(schedule.updateCheckDoneToday());
    EXPECT_FALSE(tick(kStart + 86400 + 299, tomorrow));
    EXPECT_TRUE(tick(kStart + 86400 + 300, tomorrow));
    EXPECT_EQ(settingsReads, 2);
}

// After NewerVersion the waiting question blocks checks. On the next day the settings are read a
// second time, but no check starts.
TEST_F(Schedule, NotStartedWhileRunningOrPending) {
    ASSERT_TRUE(tick(kStart + 300, kToday));
    schedule.finished(UpdateOutcome::NewerVersion);
    EXPECT_TRUE(schedule.newerVersionFound());
    EXPECT_FALSE(schedule.takeDateToStore());   // a newer version stores the date at the question

    // The next day the question is still waiting (window hidden): no new check.
    EXPECT_FALSE(tick(kStart + 86400, {6, 16, 2024}));
    EXPECT_FALSE(tick(kStart + 86400 + 300, {6, 16, 2024}));
    EXPECT_EQ(settingsReads, 2);
}

// Only NoNewerVersion asks for the date to be stored, and takeDateToStore reports it once, then
// returns false.
TEST_F(Schedule, WorkerOutcomes) {
    struct Case {
        UpdateOutcome outcome;
        bool newer, storeDate;
    };
    const Case cases[] = {
        {UpdateOutcome::Failed, false, false},
        {UpdateOutcome::NoNewerVersion, false, true},
        {UpdateOutcome::NewerVersion, true, false},
    };
    for (const Case& c : cases) {
        UpdateCheckSchedule s;
        s.start(0);
        // Started at 0, so 300 is exactly the check point.
        ASSERT_TRUE(s.scheduleTick(300, kToday, [] {
            return UpdateCheckSchedule::DueSettings{7, {1, 1, 2024}};
        }));
        s.finished(c.outcome);
        EXPECT_FALSE(s.updateCheckRunning());
        EXPECT_EQ(s.newerVersionFound(), c.newer);
        EXPECT_EQ(s.takeDateToStore(), c.storeDate);
        EXPECT_FALSE(s.takeDateToStore());   // once only
    }
}

// promptTick returns true only when a newer version was found and its argument says the window is
// shown. It then clears newerVersionFound, so the question is asked once.
TEST_F(Schedule, QuestionOnlyWhenShownAndOnce) {
    EXPECT_FALSE(schedule.promptTick(true));   // nothing found
    ASSERT_TRUE(tick(kStart + 300, kToday));
    schedule.finished(UpdateOutcome::NewerVersion);
    EXPECT_FALSE(schedule.promptTick(false));  // hidden or minimised: it waits
    EXPECT_FALSE(schedule.promptTick(false));
    EXPECT_TRUE(schedule.promptTick(true));
    EXPECT_FALSE(schedule.newerVersionFound());
    EXPECT_FALSE(schedule.promptTick(true));
}

// startFailed ends the running state when the check could not be started.
TEST_F(Schedule, FailedStartLeavesNothingRunning) {
    ASSERT_TRUE(tick(kStart + 300, kToday));
    schedule.startFailed();
    EXPECT_FALSE(schedule.updateCheckRunning());
}

// Seconds keep counting across a change of date: 23:59:59 to 0:00:00 the next day is 1 second, and
// 300 seconds is 0:05.
TEST(UpdateCheck, ClockSecondsRunAcrossMidnight) {
    DateTime before{{6, 15, 2024}, 23, 59, 59};
    DateTime after{{6, 16, 2024}, 0, 0, 0};
    EXPECT_EQ(updateClockSeconds(after) - updateClockSeconds(before), 1);
    DateTime later{{6, 15, 2024}, 0, 5, 0};
    EXPECT_EQ(updateClockSeconds(later) - updateClockSeconds({{6, 15, 2024}, 0, 0, 0}), 300);
}

}  // namespace
