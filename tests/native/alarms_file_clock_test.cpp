// The file-driven clock of test builds.
#include <gtest/gtest.h>

#include "app/alarms/file_clock.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

// Clock text is year-month-day plus hour and minute, with optional seconds. Surrounding blanks and
// CR LF are trimmed. Impossible dates and times are refused, and a missing time or extra words
// make parsing fail.
TEST(FileClock, ClockTexts) {
    struct Case {
        const char* text;
        bool ok;
        DateTime t;
    } cases[] = {
        {"2024-06-15 09:00", true, {{6, 15, 2024}, 9, 0, 0}},
        {"  2024-06-15 23:59:30\r\n", true, {{6, 15, 2024}, 23, 59, 30}},
        {"2024-02-30 09:00", false, {}},
        {"2024-06-15 24:00", false, {}},
        {"2024-06-15 09:60", false, {}},
        {"2024-06-15", false, {}},
        {"2024-06-15 09:00 tomorrow", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DateTime t;
        // ASSERT stops a row whose success flag is wrong before its fields are compared.
        ASSERT_EQ(parseClockText(c.text, t), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(t.date, c.t.date);
        EXPECT_EQ(t.hour, c.t.hour);
        EXPECT_EQ(t.minute, c.t.minute);
        EXPECT_EQ(t.second, c.t.second);
    }
}

TEST(FileClock, FollowsTheFileAndFallsBackWithoutIt) {
    test::TempDir dir;
    test::FakeClock fallback;
    // The first three values are month, day and year, matching the Date checked below.
    fallback.set(1, 2, 2030, 3, 4);
    // The file is read at each localNow call: no file gives the fallback, valid text gives its
    // time, and text that does not parse returns to the fallback.
    FileClock clock(dir.file("clock.txt"), fallback);
    EXPECT_EQ(clock.localNow().date, (Date{1, 2, 2030}));
    test::writeFileBytes(dir.file("clock.txt"), {'2', '0', '2', '4', '-', '0', '6', '-', '1', '5',
                                                 ' ', '0', '9', ':', '0', '0'});
    DateTime t = clock.localNow();
    EXPECT_EQ(t.date, (Date{6, 15, 2024}));
    EXPECT_EQ(t.hour, 9);
    test::writeFileBytes(dir.file("clock.txt"), {'x'});
    EXPECT_EQ(clock.localNow().date, (Date{1, 2, 2030}));
}

}  // namespace
}  // namespace tavrin
