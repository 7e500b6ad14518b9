// The Windows zone reader under Wine: the current zone's key, rules and
// iCalendar identity, zones by key and by IANA name, and an export written
// and read back through the Windows file system.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "app/ical/ical_export.h"
#include "app/ical/ical_import.h"
#include "app/ical/local_zone.h"
#include "app/ical/system_zone.h"
#include "common/env.h"

using namespace tavrin;
using namespace tavrin::ical;

// Samples every 61 minutes from the start of 2024 to the start of 2027, that is 1096 days or
// 1,578,240 minutes, about 25,873 instants. Since 61 is one more than 60, each sample falls one
// minute later in its hour, so over the run the samples cover every minute of the hour.
TEST(WinZones, CurrentZoneAgreesWithTheSystemConversion) {
    ZoneRule rule;
    std::string key, iana;
    ASSERT_TRUE(systemZones().current(rule, key, iana));
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(iana, ianaFromWindowsKey(key));
    for (int64_t m = minuteNumber({{1, 1, 2024}, 0, 0}); m < minuteNumber({{1, 1, 2027}, 0, 0}); m += 61) {
        DateTime u = fromMinuteNumber(m);
        DateTime ours = utcToZone(rule, u);
        DateTime sys = utcToLocal(u);
        ASSERT_EQ(minuteNumber(ours), minuteNumber(sys)) << key << " " << u.date.month << "/" << u.date.day
                                                         << "/" << u.date.year << " " << u.hour;
    }
    const char* tz = std::getenv("TZ");
    LocalZone local = computeLocalZone();
    // The zone name is checked only when TZ names New York; under any other setting only the
    // VTIMEZONE text is required.
    if (tz && std::string(tz) == "America/New_York") EXPECT_EQ(local.tzid, "America/New_York");
    EXPECT_NE(local.vtimezone.find("BEGIN:VTIMEZONE"), std::string::npos);
}

TEST(WinZones, ZonesByKeyAndIanaName) {
    ZoneRule byKey, byName;
    ASSERT_TRUE(systemZones().byWindowsKey("W. Europe Standard Time", byKey));
    // A Windows bias is the minutes added to local time to get UTC, so a zone one hour east of UTC
    // has -60.
    EXPECT_EQ(byKey.bias, -60);
    EXPECT_TRUE(byKey.hasDaylight());
    ASSERT_TRUE(findSystemZone("Europe/Berlin", byName));
    EXPECT_EQ(byName.bias, byKey.bias);
    EXPECT_EQ(byName.daylightStart.month, 3);
    // A key with a parent-path step must not resolve, just as an unknown IANA name must not.
    EXPECT_FALSE(systemZones().byWindowsKey("..\\Other", byKey));
    EXPECT_FALSE(findSystemZone("No Such Zone", byKey));
}

TEST(WinZones, ExportWritesCrLfAndReadsBack) {
    char dir[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, dir), 0u);
    std::string path = std::string(dir) + "tavrin_wintest.ics";
    EventTable table;
    StoredEvent s;
    // Month 3, day 10, year 2024, starting at minute 540, which reads back as startHour 9.
    newEvent(s, 3, 10, 2024, 9 * 60);
    // The comma has to be escaped in the iCalendar text and unescaped again on import for the name
    // to match.
    setField(s.ev.name, "Wine, export");
    s.ev.frequency = Weekly;
    s.ev.weeklyDays = 1 << 0;
    table.events.push_back(s);
    ExportOptions options = exportOptionsFromSettings(computeLocalZone());
    ASSERT_EQ(exportEventsToFile(table, {0}, path, options), 1);
    std::ifstream f(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    f.close();
    ASSERT_FALSE(text.empty());
    // iCalendar lines end in CRLF, so each line feed must follow a carriage return; the file is
    // read in binary so text-mode translation cannot turn a bare LF into CRLF.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') ASSERT_EQ(text[i - 1], '\r');
    auto back = parseIcs(text.data(), text.size(), ImportOptions{});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_STREQ(back[0].ev.name, "Wine, export");
    EXPECT_EQ(back[0].ev.startHour, 9);
    EXPECT_EQ(back[0].ev.weeklyDays, 1);
    DeleteFileA(path.c_str());
}
