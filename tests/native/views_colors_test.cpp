/*
 * Tests the colour helpers and schemes: OffsetColor and ShadeColor on 0x00BBGGRR values, scheme 1
 * derived from system colours, schemes 2 to 9, scheme 10 (which keeps the colours), names and
 * keys, and reading a colour set from the settings. classicColors gives one set of system colours
 * shared by the scheme tests. ApplyColorScheme accepts schemes 1 to 10 and returns false, leaving
 * the set untouched, for any other number.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/views/colors.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::views;

namespace {

// Each offset is added to its own channel, and the result is clamped to 0..255. 0x123456 with (1,
// -1, 0x10) gives red 0x57, green 0x33, blue 0x22. 0x808080 with (+500, -500, 0) clamps to 0xFF
// and 0.
TEST(ColorRules, OffsetColor) {
    struct {
        uint32_t color;
        int32_t r, g, b;
        uint32_t expect;
    } const cases[] = {
        {0x000000, -78, -61, -42, 0x000000},
        {0xFFFFFF, 10, 10, 10, 0xFFFFFF},
        {0x123456, 1, -1, 0x10, 0x223357},   // red is the low byte
        {0x6A240A, -78, -61, -42, 0x400000},
        {0x808080, 500, -500, 0, 0x8000FF},
        {0xFF000000, 0, 0, 0, 0x000000},     // the top byte is no channel
    };
    for (const auto& c : cases)
        EXPECT_EQ(OffsetColor(c.color, c.r, c.g, c.b), c.expect) << std::hex << c.color;
}

// Each channel is multiplied by 100 + percent and divided by 100, truncating. A percent below -100
// acts as -100, and a positive percent that would push a channel past 255 is lowered step by step
// until every channel fits. For 0xC8D0D4 at 5 %, red 212 * 105 / 100 = 222; at -25 %, red 212 * 75
// / 100 = 159 = 0x9F.
TEST(ColorRules, ShadeColor) {
    struct {
        uint32_t color;
        int32_t percent;
        uint32_t expect;
    } const cases[] = {
        {0xFFFFFF, 5, 0xF2F2F2},     // white cannot lighten: darkened by 5 %
        {0xF0F0F0, 10, 0xFEFEFE},    // 10 .. 7 % overflow, 6 % fits
        {0x000000, -10, 0x000000},   // black turns the other way and stays black
        {0x808080, -25, 0x606060},
        {0x0000C9, -10, 0x0000B4},   // 201 - 20.1 = 180.9, truncated to 180
        {0xC8D0D4, 5, 0xD2DADE},     // 212, 208, 200 -> 222, 218, 210
        {0xC8D0D4, -25, 0x969C9F},
        {0xC8D0D4, -10, 0xB4BBBE},
        {0xD5FFFF, 5, 0xD5FFFF},     // a full channel leaves no room: unchanged
        {0xD5FFFF, -25, 0x9FBFBF},
        {0x808080, 200, 0xFEFEFE},   // steps down to 99 %
        {0x808080, -150, 0x000000},  // steps up to -100 %
        {0x010101, 1000, 0x0B0B0B},
        {0x102030, 0, 0x102030},
        {0x123456, INT32_MIN, 0x000000},
        // Steps down until red (86) fits: 86 * 297 / 100 = 255 at 197 %;
        // green 52 -> 154, blue 18 -> 53.
        {0x123456, INT32_MAX, 0x359AFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShadeColor(c.color, c.percent), c.expect)
            << std::hex << c.color << " " << std::dec << c.percent;
}

// Classic grey desktop colours.
SystemColors classicColors() {
    SystemColors s;
    s.activeCaption = 0x6A240A;   // R 10, G 36, B 106
    s.buttonText = 0x000000;
    s.buttonShadow = 0x808080;
    s.buttonFace = 0xC8D0D4;      // R 212, G 208, B 200
    s.buttonHighlight = 0xFFFFFF;
    s.darkShadow3d = 0x404040;
    s.window = 0xFFFFFF;
    // Not quite black, so that the test can tell that list text and alarm text are copied from
    // windowText.
    s.windowText = 0x000001;
    return s;
}

// Each value is traced from classicColors. The header is activeCaption offset by (-78, -61, -42)
// and clamped; the "other" segment is the face less 15 per channel (212 - 15 = 0xC5); the timed
// back, hour grid and minor grid are ShadeColor of the face at 5, -25 and -10 %.
TEST(ColorSchemes, WindowsSchemeFromSystemColors) {
    const struct {
        ColorId id;
        uint32_t value;
    } expected[] = {
        {colorMonthHeader, 0x400000},      // (10-78, 36-61, 106-42) clamped
        {colorMonthDayOfWeek, 0x000000},
        {colorMonthEvent, 0x000000},
        {colorMonthAckEvent, 0xA00000},
        {colorMonthDay, 0x890000},         // (10-153, 36-60, 106+31)
        {colorMonthToday, 0x00007F},
        {colorMonthOtherDay, 0x808080},
        {colorBorder, 0x000000},
        {colorBorderHigh, 0xFFFFFF},
        {colorSegment, 0xC8D0D4},
        {colorWeekendSegment, 0xC8D0D4},
        {colorOtherSegment, 0xB9C1C5},     // face - 15 per channel
        {colorTodaySegment, 0xC8D0D4},
        {colorDayDay, 0x00FFFF},
        {colorDayEvent, 0xFFFFFF},
        {colorDayAckEvent, 0x800000},
        {colorDayBorderDk, 0x000000},
        {colorDayBorderLt, 0xC8D0D4},
        {colorDaySegment, 0x808080},
        {colorBtnHigh, 0xFFFFFF},
        {colorBtnShadow, 0x808080},
        {colorDWTimedBorder, 0x000000},
        {colorDWTimedBack, 0xD2DADE},
        {colorDWHourGrid, 0x969C9F},
        {colorDWMinorGrid, 0xB4BBBE},
        {colorDWHighlite, 0x1193EE},
        {colorDWCurrentTime, 0x1193EE},
        {colorMonthWeeknum, 0xC8D0D4},
        {colorMonthWeeknumBk, 0x404040},
        {colorMoreArrow, 0x000000},
    };
    // Fails the build if a colour is added without a row here.
    static_assert(sizeof expected / sizeof expected[0] == kColorCount, "every colour");
    // list receives the list colours as a side output: back from window, and text and alarm text
    // from windowText.
    ListColors list;
    ColorSet c = DeriveWindowsSchemeColors(classicColors(), &list);
    EXPECT_EQ(c.scheme, 1);
    for (const auto& e : expected) EXPECT_EQ(c[e.id], e.value) << colorKey(e.id);
    EXPECT_EQ(list.back, 0xFFFFFFu);
    EXPECT_EQ(list.text, 0x000001u);
    EXPECT_EQ(list.alarmText, 0x000001u);

    // Applying scheme 1 over a set marked with another scheme replaces every colour and the scheme
    // number, and yields the derived set.
    ColorSet working;
    working.scheme = 4;
    ASSERT_TRUE(ApplyColorScheme(1, working, classicColors()));
    EXPECT_EQ(working, c);
}

// Every colour starts with its top byte set. Each must come back with that byte clear, which shows
// that each scheme writes all entries.
TEST(ColorSchemes, EverySchemeSetsEveryColour) {
    for (int32_t scheme = 1; scheme <= 9; ++scheme) {
        ColorSet working;
        working.colors.fill(0xDEADBEEF);   // no scheme produces a top byte
        ASSERT_TRUE(ApplyColorScheme(scheme, working, classicColors()));
        EXPECT_EQ(working.scheme, scheme);
        for (int32_t i = 0; i < kColorCount; ++i)
            EXPECT_EQ(working.colors[size_t(i)] >> 24, 0u)
                << "scheme " << scheme << " " << colorKey(ColorId(i));
    }
}

// Scheme 10 changes only the scheme number. 0, 11 and -1 are refused, and the set stays as it was.
TEST(ColorSchemes, CustomAndUnknownSchemesKeepTheColours) {
    ColorSet working = DeriveWindowsSchemeColors(classicColors());
    working[colorSegment] = 0x123456;
    ColorSet before = working;
    EXPECT_TRUE(ApplyColorScheme(10, working, classicColors()));
    EXPECT_EQ(working.colors, before.colors);
    EXPECT_EQ(working.scheme, 10);
    for (int32_t bad : {0, 11, -1}) {
        ColorSet w = before;
        EXPECT_FALSE(ApplyColorScheme(bad, w, classicColors()));
        EXPECT_EQ(w, before);
    }
}

// Schemes 2 and 3 are applied with empty system colours, so none of these values comes from them.
TEST(ColorSchemes, BlackOnWhiteAndWhiteOnBlack) {
    ColorSet c;
    ASSERT_TRUE(ApplyColorScheme(2, c, {}));
    for (ColorId id : {colorMonthHeader, colorMonthDay, colorBorder, colorDayDay, colorBtnShadow,
                       colorDWTimedBorder, colorMonthWeeknumBk, colorMoreArrow})
        EXPECT_EQ(c[id], 0u) << colorKey(id);
    EXPECT_EQ(c[colorMonthToday], 0x000080u);
    EXPECT_EQ(c[colorDWHighlite], 0x000080u);
    EXPECT_EQ(c[colorMonthOtherDay], 0x3F3F3Fu);
    EXPECT_EQ(c[colorDWHourGrid], 0x3F3F3Fu);
    EXPECT_EQ(c[colorSegment], 0xFFFFFFu);
    EXPECT_EQ(c[colorDWTimedBack], 0xFFFFFFu);
    EXPECT_EQ(c[colorDaySegment], 0xC0C0C0u);
    EXPECT_EQ(c[colorDWMinorGrid], 0xC0C0C0u);
    EXPECT_EQ(c[colorBtnHigh], 0xC0C0C0u);
    EXPECT_EQ(c[colorMonthWeeknum], 0xFFFFFFu);

    // Scheme 3 is applied over scheme 2's result, so each value checked here had to be
    // overwritten.
    ASSERT_TRUE(ApplyColorScheme(3, c, {}));
    EXPECT_EQ(c[colorMonthHeader], 0xFFFFFFu);
    EXPECT_EQ(c[colorDayAckEvent], 0xFFFFFFu);
    EXPECT_EQ(c[colorMonthToday], 0x80FFFFu);
    EXPECT_EQ(c[colorMonthOtherDay], 0xC0C0C0u);
    EXPECT_EQ(c[colorSegment], 0u);
    EXPECT_EQ(c[colorDayBorderLt], 0u);
    EXPECT_EQ(c[colorDaySegment], 0x3F3F3Fu);
    EXPECT_EQ(c[colorBtnHigh], 0xC0C0C0u);
    EXPECT_EQ(c[colorMonthWeeknum], 0u);
    EXPECT_EQ(c[colorMonthWeeknumBk], 0xFFFFFFu);
    EXPECT_EQ(c[colorMoreArrow], 0xFFFFFFu);
}

TEST(ColorSchemes, TintedSchemes) {
    ColorSet c;
    ASSERT_TRUE(ApplyColorScheme(4, c, {}));   // Light Yellow
    EXPECT_EQ(c[colorMonthHeader], 0u);
    EXPECT_EQ(c[colorMonthAckEvent], 0x800000u);
    EXPECT_EQ(c[colorMonthToday], 0x0000C0u);
    EXPECT_EQ(c[colorSegment], 0xD5FFFFu);
    EXPECT_EQ(c[colorTodaySegment], 0xD5FFFFu);
    EXPECT_EQ(c[colorWeekendSegment], 0xB0FFFFu);
    EXPECT_EQ(c[colorOtherSegment], 0xC8F0F0u);
    EXPECT_EQ(c[colorDayBorderDk], 0x336666u);
    EXPECT_EQ(c[colorDayBorderLt], 0x99CCCCu);
    EXPECT_EQ(c[colorDaySegment], 0xBCF4FFu);
    EXPECT_EQ(c[colorBtnShadow], 0x3F3F3Fu);
    EXPECT_EQ(c[colorMonthWeeknumBk], 0x008484u);
    EXPECT_EQ(c[colorDWTimedBack], 0xD5FFFFu);
    EXPECT_EQ(c[colorDWHourGrid], 0x9FBFBFu);
    // Light Yellow's grids come from ShadeColor of its segment colour: -25 % gives 0x9FBFBF, as in
    // the ShadeColor table.
    EXPECT_EQ(c[colorDWMinorGrid], ShadeColor(0xD5FFFF, -10));
    EXPECT_EQ(c[colorMonthWeeknum], 0xFFFFFFu);

    ASSERT_TRUE(ApplyColorScheme(8, c, {}));   // Pink
    EXPECT_EQ(c[colorMonthToday], 0x0000FFu);
    EXPECT_EQ(c[colorBorderHigh], 0xE6E5FCu);
    EXPECT_EQ(c[colorBtnShadow], 0x454384u);

    ASSERT_TRUE(ApplyColorScheme(9, c, {}));   // Tan has its own texts
    EXPECT_EQ(c[colorMonthHeader], 0x800040u);
    EXPECT_EQ(c[colorMonthDayOfWeek], 0xA00000u);
    EXPECT_EQ(c[colorMonthDay], 0x000040u);
    EXPECT_EQ(c[colorBorder], 0x000040u);
    EXPECT_EQ(c[colorDWTimedBorder], 0x000040u);
    EXPECT_EQ(c[colorMonthEvent], 0u);
    EXPECT_EQ(c[colorMonthToday], 0x008000u);
    EXPECT_EQ(c[colorMonthOtherDay], 0x808080u);
    EXPECT_EQ(c[colorBtnHigh], 0xFFFFFFu);
    EXPECT_EQ(c[colorBtnShadow], 0x358EACu);
    EXPECT_EQ(c[colorBorderHigh], 0xE6FFFFu);
    EXPECT_EQ(c[colorDWHighlite], 0x1193EEu);
}

// colorKey gives "" for an id past the last colour, and colorSchemeName gives "" for a scheme past
// 10.
TEST(ColorSchemes, NamesAndKeys) {
    EXPECT_STREQ(colorKey(colorMonthHeader), "colorMonthHeader");
    EXPECT_STREQ(colorKey(colorDWCurrentTime), "colorDWCurrentTime");
    EXPECT_STREQ(colorKey(colorMoreArrow), "colorMoreArrow");
    EXPECT_STREQ(colorItemText(colorMonthHeader), "Month/Year Text");
    EXPECT_STREQ(colorItemText(colorDayAckEvent), "Selected Day Default Ack'd Event Text");
    EXPECT_STREQ(colorItemText(colorMoreArrow), "\"More Events\" Down Arrow");
    EXPECT_STREQ(colorSchemeName(1), "Windows Scheme");
    EXPECT_STREQ(colorSchemeName(9), "Tan");
    EXPECT_STREQ(colorSchemeName(10), "Custom...");
    EXPECT_STREQ(colorSchemeName(11), "");
    EXPECT_STREQ(colorKey(ColorId(kColorCount)), "");
}

// readColorSet takes the scheme and each colour from ints under "windows/" keys and keeps the low
// 24 bits. A colour with no stored entry comes from current, and a stored scheme of 0 reads as 10.
TEST(ColorSchemes, ReadFromTheSettings) {
    test::TestEnv env;
    ColorSet current = DeriveWindowsSchemeColors(classicColors());
    env.settings.ints["windows/colorScheme"] = 4;
    env.settings.ints["windows/colorSegment"] = 0x01FF00FF;   // a stray top byte
    env.settings.ints["windows/colorMoreArrow"] = 0x00123456;
    ColorSet c = readColorSet(current);
    EXPECT_EQ(c.scheme, 4);
    EXPECT_EQ(c[colorSegment], 0xFF00FFu);
    EXPECT_EQ(c[colorMoreArrow], 0x123456u);
    EXPECT_EQ(c[colorMonthHeader], current[colorMonthHeader]);

    env.settings.ints["windows/colorScheme"] = 0;
    EXPECT_EQ(readColorSet(current).scheme, 10);
}

}  // namespace
