// Zone rules: conversion, POSIX rule texts, VTIMEZONE blocks, the CLDR
// mapping and the local zone's identity. Registered under several TZ values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/ical/ical_import.h"
#include "app/ical/local_zone.h"
#include "app/ical/system_zone.h"
#include "app/ical/zone_rules.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::ical;

namespace {

// Returns TZ, or an empty string when it is unset, so the name checks below run only under a set
// TZ.
std::string currentTz() {
    const char* tz = std::getenv("TZ");
    return tz ? tz : "";
}

}  // namespace

TEST(ZoneRules, PosixTexts) {
    ZoneRule z;
    // Bias is minutes west of UTC, so EST5 gives 300; daylight is one hour ahead (-60) and the
    // change time defaults to 2:00, i.e. minute 120.
    ASSERT_TRUE(parsePosixTz("EST5EDT,M3.2.0,M11.1.0", z));
    EXPECT_EQ(z.bias, 300);
    EXPECT_EQ(z.daylightBias, -60);
    EXPECT_EQ(z.daylightStart.month, 3);
    EXPECT_EQ(z.daylightStart.week, 2);
    EXPECT_EQ(z.standardStart.minute, 120);
    // A "/3" change time gives minute 180, and an offset east of UTC gives the negative bias -600.
    ASSERT_TRUE(parsePosixTz("AEST-10AEDT,M10.1.0,M4.1.0/3", z));
    EXPECT_EQ(z.bias, -600);
    EXPECT_EQ(z.standardStart.minute, 180);
    // An angle-bracketed name may hold digits and signs; -5:30 gives bias -330, and with no
    // daylight name hasDaylight is false.
    ASSERT_TRUE(parsePosixTz("<+0530>-5:30", z));
    EXPECT_EQ(z.bias, -330);
    EXPECT_FALSE(z.hasDaylight());
    // Change times may be negative: "/-2" gives minute -120.
    ASSERT_TRUE(parsePosixTz("<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", z));
    EXPECT_EQ(z.daylightStart.minute, -120);
    // Rejected: empty text, "E5", a name with no offset, month 13, Julian-day rules and a daylight
    // zone given only one change rule.
    for (const char* bad : {"", "E5", "EST", "EST5EDT,M13.1.0,M11.1.0", "EST5EDT,J60,J300", "EST5EDT,M3.2.0"})
        EXPECT_FALSE(parsePosixTz(bad, z)) << bad;
}

TEST(ZoneRules, ConversionAroundTransitions) {
    ZoneRule ny;
    ASSERT_TRUE(parsePosixTz("EST5EDT,M3.2.0,M11.1.0", ny));
    // Wall time 2:30 on 3/10/2024 does not exist and is read as standard time (UTC-5); 1:30 on
    // 11/3/2024 occurs twice and the first, daylight, one is taken (UTC-4).
    struct Case { DateTime wall; DateTime utc; } cases[] = {
        {{{3, 10, 2024}, 1, 59}, {{3, 10, 2024}, 6, 59}},
        {{{3, 10, 2024}, 2, 30}, {{3, 10, 2024}, 7, 30}},    // skipped hour: standard time
        {{{3, 10, 2024}, 3, 0}, {{3, 10, 2024}, 7, 0}},
        {{{11, 3, 2024}, 1, 30}, {{11, 3, 2024}, 5, 30}},    // repeated hour: the first
        {{{11, 3, 2024}, 2, 0}, {{11, 3, 2024}, 7, 0}},
        {{{7, 4, 2024}, 23, 30}, {{7, 5, 2024}, 3, 30}},
    };
    for (const auto& c : cases) {
        DateTime u = zoneToUtc(ny, c.wall);
        // Comparing minute numbers makes the check independent of how each DateTime is normalised.
        EXPECT_EQ(minuteNumber(u), minuteNumber(c.utc)) << c.wall.date.day << " " << c.wall.hour;
    }
    ZoneRule syd;
    ASSERT_TRUE(parsePosixTz("AEST-10AEDT,M10.1.0,M4.1.0/3", syd));
    // offsetAtUtc gives minutes east of UTC, the opposite sign of bias: 660 in January, Sydney's
    // daylight season, and 600 in July.
    EXPECT_EQ(offsetAtUtc(syd, {{1, 15, 2024}, 0, 0}), 660);
    EXPECT_EQ(offsetAtUtc(syd, {{7, 15, 2024}, 0, 0}), 600);
    // 14:00 UTC plus 11 hours crosses into 1:00 on 1/1/2025.
    DateTime w = utcToZone(syd, {{12, 31, 2024}, 14, 0});
    EXPECT_EQ(w.date, (Date{1, 1, 2025}));
    EXPECT_EQ(w.hour, 1);
}

// The system zone's rules agree with the C library for every hour of
// several years (the years of the current rules).
TEST(ZoneRules, SystemZoneAgreesWithTheCLibrary) {
    ZoneRule rule;
    std::string key, iana;
    // current fills the rule, the Windows-style key and the IANA name of the process's zone.
    ASSERT_TRUE(systemZones().current(rule, key, iana)) << currentTz();
    if (!currentTz().empty()) EXPECT_EQ(iana, currentTz());
    // Steps one hour at a time from 1/1/2024 up to but not including 1/1/2029, about 43800
    // comparisons with utcToLocal.
    for (int64_t m = minuteNumber({{1, 1, 2024}, 0, 0}); m < minuteNumber({{1, 1, 2029}, 0, 0}); m += 60) {
        DateTime u = fromMinuteNumber(m);
        DateTime ours = utcToZone(rule, u);
        DateTime lib = utcToLocal(u);
        ASSERT_EQ(minuteNumber(ours), minuteNumber(lib)) << u.date.month << "/" << u.date.day << "/"
                                                         << u.date.year << " " << u.hour;
    }
}

TEST(ZoneRules, VtimezoneReadsBackToTheSameRules) {
    for (const char* text : {"EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3",
                             "AEST-10AEDT,M10.1.0,M4.1.0/3", "<+0530>-5:30"}) {
        ZoneRule z;
        ASSERT_TRUE(parsePosixTz(text, z));
        // The block is written with "Test/Zone" as its TZID and read back; offsets are then
        // compared every 90 minutes through 2030, which samples both whole and half hours.
        std::string block = vtimezoneText(z, "Test/Zone", "");
        auto zones = readVtimezones(block + "\n");
        ASSERT_EQ(zones.size(), 1u) << block;
        for (int64_t m = minuteNumber({{1, 1, 2030}, 0, 30}); m < minuteNumber({{1, 1, 2031}, 0, 0}); m += 90) {
            DateTime u = fromMinuteNumber(m);
            ASSERT_EQ(offsetAtUtc(zones[0].rule, u), offsetAtUtc(z, u)) << text << " " << m;
        }
    }
}

TEST(ZoneRules, CldrTableMatchesTheInstalledFile) {
    std::ifstream f("/usr/share/unicode/cldr/common/supplemental/windowsZones.xml");
    if (!f) GTEST_SKIP() << "no CLDR file on this machine";
    std::stringstream ss;
    ss << f.rdbuf();
    std::string xml = ss.str();
    size_t rows = 0;
    // Each hit counts one row; ++i moves past it so find does not return the same position again.
    for (size_t i = 0; (i = xml.find("<mapZone ", i)) != std::string::npos; ++i) ++rows;
    EXPECT_EQ(windowsZoneRowCount(), rows);
    EXPECT_EQ(ianaFromWindowsKey("W. Europe Standard Time"), "Europe/Berlin");
    EXPECT_EQ(ianaFromWindowsKey("Eastern Standard Time"), "America/New_York");
    EXPECT_EQ(ianaFromWindowsKey("AUS Eastern Standard Time"), "Australia/Sydney");
    // The IANA lookup ignores case, and a name such as America/Detroit still maps to its key; an
    // unknown name gives an empty text.
    EXPECT_EQ(windowsKeyFromIana("europe/paris"), "Romance Standard Time");
    EXPECT_EQ(windowsKeyFromIana("America/Detroit"), "Eastern Standard Time");
    EXPECT_EQ(windowsKeyFromIana("Asia/Kolkata"), "India Standard Time");
    EXPECT_EQ(windowsKeyFromIana("Nowhere/Special"), "");
}

TEST(LocalZone, SettingsWinOverTheSystem) {
    test::TestEnv env;
    // Stored settings override the system; the stored VTIMEZONE holds backslash n escapes that
    // come back as real newlines.
    env.settings.texts["google/useTZID"] = "My/Zone";
    env.settings.texts["google/useVTIMEZONE"] = "BEGIN:VTIMEZONE\\nTZID:My/Zone\\nEND:VTIMEZONE";
    LocalZone z = computeLocalZone();
    EXPECT_EQ(z.tzid, "My/Zone");
    EXPECT_EQ(z.vtimezone, "BEGIN:VTIMEZONE\nTZID:My/Zone\nEND:VTIMEZONE");
}

TEST(LocalZone, BuiltInRowsAndTheSystemZone) {
    ZoneRule ny, berlin, kolkata;
    ASSERT_TRUE(parsePosixTz("EST5EDT,M3.2.0,M11.1.0", ny));
    // The New York rule matches a built-in row whose text starts each part in 1970: the second
    // Sunday of March and the first Sunday of November, both at 2:00.
    LocalZone z = builtInZoneFor(ny);
    EXPECT_EQ(z.tzid, "America/New_York");
    EXPECT_NE(z.vtimezone.find("DTSTART:19700308T020000\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU"),
              std::string::npos) << z.vtimezone;
    EXPECT_NE(z.vtimezone.find("TZOFFSETTO:-0500\nTZNAME:EST\nDTSTART:19701101T020000"), std::string::npos);
    ASSERT_TRUE(parsePosixTz("CET-1CEST,M3.5.0,M10.5.0/3", berlin));
    // No built-in row matches the Berlin rule, so its tzid is empty and the text is instead built
    // from the rule with the names passed in.
    EXPECT_TRUE(builtInZoneFor(berlin).tzid.empty());
    z = zoneFromSystemRules(berlin, "W. Europe Standard Time", "Europe/Berlin");
    EXPECT_EQ(z.tzid, "Europe/Berlin");
    // M3.5.0 and M10.5.0 mean the last Sunday, written BYDAY=-1SU; 10/25/1970 was that Sunday, at
    // the /3 change time.
    EXPECT_NE(z.vtimezone.find("RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU"), std::string::npos);
    EXPECT_NE(z.vtimezone.find("DTSTART:19701025T030000\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU"),
              std::string::npos) << z.vtimezone;
    ASSERT_TRUE(parsePosixTz("IST-5:30", kolkata));
    z = zoneFromSystemRules(kolkata, "India Standard Time", "Asia/Kolkata");
    // A zone without daylight gets a single part whose from and to offsets are equal.
    EXPECT_NE(z.vtimezone.find("TZOFFSETFROM:+0530\nTZOFFSETTO:+0530"), std::string::npos);
    EXPECT_EQ(z.vtimezone.find("DAYLIGHT"), std::string::npos);

    // Under this process's TZ the local zone is always known.
    test::TestEnv env;
    // With no stored settings the zone comes from the system.
    LocalZone local = computeLocalZone();
    EXPECT_FALSE(local.tzid.empty());
    EXPECT_NE(local.vtimezone.find("BEGIN:VTIMEZONE"), std::string::npos);
    if (!currentTz().empty()) EXPECT_EQ(local.tzid, currentTz());
}

TEST(SystemZones, IanaNamesAreFoundThroughTheMapping) {
    ZoneRule z;
    // IANA names are found through the Windows-key mapping; Windows keys are accepted as they are.
    ASSERT_TRUE(findSystemZone("Europe/Berlin", z));
    EXPECT_EQ(z.bias, -60);
    ASSERT_TRUE(findSystemZone("Eastern Standard Time", z));
    EXPECT_EQ(z.bias, 300);
    // A path-like text and an unknown name are both rejected.
    EXPECT_FALSE(findSystemZone("../../etc/passwd", z));
    EXPECT_FALSE(findSystemZone("Not a zone", z));
}
