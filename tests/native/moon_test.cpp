#include "common/moon.h"

#include <gtest/gtest.h>

#include "common/env.h"

namespace tavrin {
namespace {

// A zone a fixed number of minutes east of UTC, without daylight saving.
class FixedZone : public TimeZone {
public:
    explicit FixedZone(int eastMinutes) : east_(eastMinutes) {}
    DateTime localToUtc(const DateTime& t) const override { return shift(t, -east_); }
    DateTime utcToLocal(const DateTime& t) const override { return shift(t, east_); }
private:
    static DateTime shift(const DateTime& t, int minutes) {
        int64_t m = dayNumber(t.date) * 1440 + t.hour * 60 + t.minute + minutes;
        int64_t day = m >= 0 ? m / 1440 : (m - 1439) / 1440;
        int64_t rest = m - day * 1440;
        return DateTime{dateFromDayNumber(day), int32_t(rest / 60), int32_t(rest % 60), 0};
    }
    int east_;
};

std::string show(const DateTime& t) {
    char b[40];
    std::snprintf(b, sizeof b, "%d/%d/%d %02d:%02d", t.date.month, t.date.day, t.date.year,
                  t.hour, t.minute);
    return b;
}

TEST(MoonPhases, January2000InUtcAndFiveHoursWest) {
    EnvOverride saved;
    FixedZone utc(0);
    env().timeZone = &utc;
    MoonPhases p = moonPhases({1, 1, 2000}, {1, 31, 2000});
    ASSERT_EQ(p.fullMoons.size(), 1u);
    ASSERT_EQ(p.newMoons.size(), 1u);
    EXPECT_EQ(show(p.fullMoons[0]), "1/21/2000 04:42");
    EXPECT_EQ(show(p.newMoons[0]), "1/6/2000 18:15");

    FixedZone west(-300);
    env().timeZone = &west;
    p = moonPhases({1, 1, 2000}, {1, 31, 2000});
    ASSERT_EQ(p.fullMoons.size(), 1u);
    EXPECT_EQ(show(p.fullMoons[0]), "1/20/2000 23:42");
    EXPECT_EQ(show(p.newMoons[0]), "1/6/2000 13:15");
}

TEST(MoonPhases, RangeIsInclusiveAndOrdered) {
    EnvOverride saved;
    FixedZone utc(0);
    env().timeZone = &utc;
    // Both ends inclusive by local date.
    MoonPhases one = moonPhases({1, 21, 2000}, {1, 21, 2000});
    EXPECT_EQ(one.fullMoons.size(), 1u);
    EXPECT_TRUE(one.newMoons.empty());
    EXPECT_TRUE(moonPhases({1, 22, 2000}, {2, 5, 2000}).fullMoons.empty());
    // Nothing for a reversed or invalid range.
    EXPECT_TRUE(moonPhases({2, 1, 2000}, {1, 1, 2000}).fullMoons.empty());
    EXPECT_TRUE(moonPhases({2, 30, 2000}, {3, 1, 2000}).newMoons.empty());

    // Ten years: 12 or 13 of each a year, a synodic month apart, none missing
    // at the turn of a year (the series starts before January 1).
    MoonPhases p = moonPhases({1, 1, 2010}, {12, 31, 2019});
    for (const auto* list : {&p.fullMoons, &p.newMoons}) {
        ASSERT_GE(list->size(), 123u);
        ASSERT_LE(list->size(), 125u);
        for (size_t i = 1; i < list->size(); ++i) {
            int64_t gap = dayNumber((*list)[i].date) - dayNumber((*list)[i - 1].date);
            EXPECT_GE(gap, 29);
            EXPECT_LE(gap, 30);
        }
        EXPECT_LE(dayNumber(list->front().date) - dayNumber({1, 1, 2010}), 29);
        EXPECT_LE(dayNumber({12, 31, 2019}) - dayNumber(list->back().date), 29);
    }
    // 2010 opens with a full moon on December 31, 2009 and another on January 30.
    EXPECT_EQ(show(p.fullMoons.front()).substr(0, 9), "1/30/2010");
}

TEST(MoonPhases, JulianDayConversion) {
    // Meeus' examples: JD 2436116.31 = 1957 October 4.81; 2299160.5 = 1582 October 15.
    EXPECT_EQ(show(julianDayToUtc(2436116.31)), "10/4/1957 19:26");
    EXPECT_EQ(show(julianDayToUtc(2299160.5)), "10/15/1582 00:00");
    EXPECT_EQ(show(julianDayToUtc(2299160.4)), "10/4/1582 21:36");   // Julian calendar before
    EXPECT_EQ(show(julianDayToUtc(2451544.5)), "1/1/2000 00:00");
}

}  // namespace
}  // namespace tavrin
