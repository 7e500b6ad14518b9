/*
 * Tests the calendar views' font records and display options. For fonts it checks the stored byte
 * layout of a record, the conversion from point size to a negative character height, each font's
 * default record with its settings section and key, restoring one group, and the smaller derived
 * fonts. It also checks creation and release through a font engine. For options it checks how the
 * options word is decoded, rewritten and sanitised, and how view preferences read from the
 * settings are clamped or reset. A fake engine records every create and checks every destroy, so
 * leaks and double releases show up as failures.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/views/display_options.h"
#include "app/views/view_fonts.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::views;

namespace {

// ---- Font records -------------------------------------------------------------

TEST(ViewFonts, RecordLayoutIsTheStoredBlock) {
    // The offsets fix the record to one byte layout: height at 0, weight at 16, italic at 20,
    // charSet at 23, pitchAndFamily at 27 and the face name from 28. Reordering or resizing any
    // field before the face name breaks this test.
    EXPECT_EQ(offsetof(LogFont, height), 0u);
    EXPECT_EQ(offsetof(LogFont, weight), 16u);
    EXPECT_EQ(offsetof(LogFont, italic), 20u);
    EXPECT_EQ(offsetof(LogFont, charSet), 23u);
    EXPECT_EQ(offsetof(LogFont, pitchAndFamily), 27u);
    EXPECT_EQ(offsetof(LogFont, faceName), 28u);
}

TEST(ViewFonts, PointsToHeight) {
    // The height is the point size scaled by dpi/72, rounded and negated: 12 pt at 96 dpi is 12 *
    // 96 / 72 = 16, giving -16.
    EXPECT_EQ(fontHeightForPoints(12, 96), -16);
    EXPECT_EQ(fontHeightForPoints(8, 96), -11);    // 10.67
    EXPECT_EQ(fontHeightForPoints(10, 96), -13);   // 13.33
    EXPECT_EQ(fontHeightForPoints(14, 96), -19);   // 18.67
    EXPECT_EQ(fontHeightForPoints(3, 108), -5);    // 4.5 rounds away from zero
    EXPECT_EQ(fontHeightForPoints(10, 120), -17);  // 16.67
    // 8 pt at 144 dpi is exactly 8 * 2 = 16, so no rounding is involved.
    EXPECT_EQ(fontHeightForPoints(8, 144), -16);
}

TEST(ViewFonts, Defaults) {
    struct {
        ViewFont font;
        const char* section;
        const char* key;
        const char* face;
        int32_t height96;
        int32_t weight;
    } const cases[] = {
        {fontDayWeekHeader, "dayweekfonts", "Header", "Arial", -16, 700},
        {fontDayWeekDayOfWeek, "dayweekfonts", "DayOfWeek", "Arial", -11, 700},
        {fontDayWeekEvent, "dayweekfonts", "Event", "Arial", -12, 700},
        {fontDayWeekEventNotes, "dayweekfonts", "EventNotes", "Arial", -12, 400},
        {fontDayWeekTimeLabels, "dayweekfonts", "TimeLabels", "Arial", -19, 400},
        {fontMonthTitle, "monthfonts", "monthyearlf", "Arial", -16, 700},
        {fontMonthWeekday, "monthfonts", "weekdaylf", "Arial", -11, 700},
        {fontMonthDay, "monthfonts", "daylf", "Tahoma", -13, 400},
        {fontMonthEvent, "monthfonts", "eventlf", "Tahoma", -13, 400},
        {fontYearTitle, "yearfonts", "yearlf", "Arial", -16, 700},
        {fontYearMonth, "yearfonts", "monthlf", "Arial", -13, 700},
        {fontYearWeekday, "yearfonts", "weekdaylf", "Arial", -11, 700},
        {fontYearDay, "yearfonts", "daylf", "Arial", -11, 400},
        {fontYearEvent, "yearfonts", "eventlf", "Arial", -11, 400},
        {fontPrintList, "printfonts", "listlf", "Arial", -13, 400},
        {fontPrintDetails, "printfonts", "detailslf", "Arial", -13, 400},
    };
    // Adding a font to the enumeration without a row here fails to compile rather than leaving
    // that font untested.
    static_assert(sizeof cases / sizeof cases[0] == kViewFontCount, "every font");
    // The defaults are built at 96 dpi, so the expected heights are the point sizes scaled by 4/3:
    // -16 is 12 pt, -11 is 8 pt, -13 is 10 pt and -19 is 14 pt.
    FontRecords all = defaultViewFonts(96);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_STREQ(fontSection(c.font), c.section);
        EXPECT_STREQ(fontKey(c.font), c.key);
        const LogFont& lf = all[size_t(c.font)];
        EXPECT_STREQ(lf.faceName, c.face);
        EXPECT_EQ(lf.height, c.height96);
        EXPECT_EQ(lf.weight, c.weight);
        EXPECT_EQ(lf.width, 0);
        EXPECT_EQ(lf.escapement, 0);
        EXPECT_EQ(lf.orientation, 0);
        // OR-ing the byte fields checks in one comparison that all of them are zero.
        EXPECT_EQ(lf.italic | lf.underline | lf.strikeOut | lf.charSet, 0);
        EXPECT_EQ(lf.outPrecision | lf.clipPrecision | lf.quality, 0);
        EXPECT_EQ(lf.pitchAndFamily, 0x22);
    }
}

TEST(ViewFonts, RestoreDefaultsOfOneGroup) {
    // Every record gets height -40 and a different face, so a record reset by DefaultViewFonts can
    // be told apart from one left alone.
    FontRecords fonts = defaultViewFonts(96);
    for (LogFont& lf : fonts) {
        lf.height = -40;
        std::strcpy(lf.faceName, "Courier New");
    }
    // Only records whose fontGroup is Month are reset, here at 120 dpi. They must equal
    // defaultViewFont at that dpi, and every other record must still have height -40.
    DefaultViewFonts(fonts, FontGroup::Month, 120);
    for (int32_t i = 0; i < kViewFontCount; ++i) {
        SCOPED_TRACE(fontKey(ViewFont(i)));
        if (fontGroup(ViewFont(i)) == FontGroup::Month)
            EXPECT_EQ(fonts[size_t(i)], defaultViewFont(ViewFont(i), 120));
        else
            EXPECT_EQ(fonts[size_t(i)].height, -40);
    }
    // These spot checks pin the group of one font in each of the other three groups.
    EXPECT_EQ(fontGroup(fontDayWeekEvent), FontGroup::DayWeek);
    EXPECT_EQ(fontGroup(fontYearEvent), FontGroup::Year);
    EXPECT_EQ(fontGroup(fontPrintDetails), FontGroup::Print);
}

TEST(ViewFonts, DerivedRecords) {
    FontRecords fonts = defaultViewFonts(96);
    // The base heights are -19, -13 and -11. The results fit half of -19 and three quarters of -13
    // and -11, each truncated toward zero: -9.5 gives -9, -9.75 gives -9 and -8.25 gives -8.
    EXPECT_EQ(derivedFontRecord(fonts, fontTimeLabelsSmall).height, -9);   // -19 / 2
    EXPECT_EQ(derivedFontRecord(fonts, fontMonthEventSmall).height, -9);   // -9.75
    EXPECT_EQ(derivedFontRecord(fonts, fontYearEventSmall).height, -8);    // -8.25
    LogFont small = derivedFontRecord(fonts, fontMonthEventSmall);
    EXPECT_STREQ(small.faceName, "Tahoma");
    // Apart from its height, a derived record is a copy of its base record, so restoring the
    // height makes the two equal.
    small.height = fonts[fontMonthEvent].height;
    EXPECT_EQ(small, fonts[fontMonthEvent]);
}

// Hands out numbered fonts and measures them from the record: the text height
// is the size, the external leading a tenth of it, the width half of it.
class FakeFontEngine : public FontEngine {
public:
    // Holds each handle that has been created and not yet destroyed, with the record it was made
    // from. measure() reads the record from here.
    std::map<FontHandle, LogFont> live;
    // Holds every create request in call order, including one that fails, so a test can inspect
    // the record passed for a given font index.
    std::vector<LogFont> created;
    // Starts at 1, so a returned 0 can only mean a failed create.
    FontHandle next = 1;
    int failAt = 0;   // the Nth create fails (1-based); 0 = never

    FontHandle create(const LogFont& font) override {
        created.push_back(font);
        // The request is logged before the failure check, which leaves a failed font visible in
        // created but absent from live.
        if (failAt && int(created.size()) == failAt) return 0;
        live[next] = font;
        return next++;
    }
    void destroy(FontHandle font) override {
        // erase returns 1 only for a live handle, so a double destroy or a destroy of an unknown
        // handle fails the running test.
        EXPECT_EQ(live.erase(font), 1u) << "destroyed twice or never made";
    }
    FontMetrics measure(FontHandle font) override {
        const LogFont& lf = live.at(font);
        int32_t h = lf.height < 0 ? -lf.height : lf.height;
        // Height -13 measures {13, 10, 1, 6}, which is where the expected line height of 13 + 1
        // and the month event's average width of 6 come from.
        return FontMetrics{h, h * 4 / 5, h / 10, h / 2};
    }
};

TEST(ViewFonts, CreateMeasureAndRelease) {
    FakeFontEngine engine;
    {
        // The inner scope lets the ViewFonts destructor run before the check that nothing is left
        // live.
        ViewFonts fonts(engine);
        fonts.records = defaultViewFonts(96);
        // The notes row's height is raised from -12 to -25, making the notes row the larger of the
        // two untimed rows.
        fonts.records[fontDayWeekEventNotes].height = -25;   // the larger of the two rows
        ASSERT_TRUE(fonts.CreateViewFonts());
        // One handle exists for each base font plus one for each derived font.
        EXPECT_EQ(engine.live.size(), size_t(kViewFontCount + kDerivedFontCount));
        EXPECT_NE(fonts.font(fontMonthDay), 0u);
        // The derived handles are made from derived records, with the same -9 and -8 heights as in
        // DerivedRecords.
        EXPECT_EQ(engine.live.at(fonts.derived(fontTimeLabelsSmall)).height, -9);
        EXPECT_EQ(engine.live.at(fonts.derived(fontYearEventSmall)).height, -8);

        const ViewMetrics& m = fonts.metrics();
        EXPECT_EQ(m.monthDay.lineHeight(), 13 + 1);
        EXPECT_EQ(m.yearDay.lineHeight(), 11 + 1);
        EXPECT_EQ(m.dayWeekEvent.lineHeight(), 12 + 1);
        EXPECT_EQ(m.dayWeekEventNotes.lineHeight(), 25 + 2);
        EXPECT_EQ(m.monthEvent.averageCharWidth, 6);
        // The untimed row takes the notes line height of 25 + 2 = 27, not the event's 12 + 1 = 13.
        EXPECT_EQ(m.untimedRowHeight, 27);
        EXPECT_EQ(m.rowPitch, 29);

        // Applying a font page re-creates everything and lets the old go.
        fonts.records[fontMonthDay].height = -30;
        // The live count stays the same after the second call, and the fake fails on any bad
        // destroy, so the old handles were released before the new set replaced them.
        ASSERT_TRUE(fonts.CreateViewFonts());
        EXPECT_EQ(engine.live.size(), size_t(kViewFontCount + kDerivedFontCount));
        EXPECT_EQ(fonts.metrics().monthDay.height, 30);
    }
    // The ViewFonts destructor released every handle it held.
    EXPECT_TRUE(engine.live.empty());
}

TEST(ViewFonts, UnterminatedFaceNameAndFailures) {
    FakeFontEngine engine;
    ViewFonts fonts(engine);
    fonts.records = defaultViewFonts(96);
    // The face name is filled with 'A' from end to end, leaving no terminator.
    std::memset(fonts.records[fontYearDay].faceName, 'A', sizeof(LogFont::faceName));
    // With the enumeration order of the defaults table, fontMonthDay is index 7, so the eighth
    // create is the one that fails.
    engine.failAt = 8;   // monthfonts/daylf
    EXPECT_FALSE(fonts.CreateViewFonts());
    // The font that failed keeps handle 0, and its metrics stay zero.
    EXPECT_EQ(fonts.font(fontMonthDay), 0u);
    EXPECT_EQ(fonts.metrics().monthDay.height, 0);
    // The stored record is cut to 31 characters in place, and the record passed to the engine
    // (line below) is cut the same way.
    EXPECT_EQ(std::strlen(fonts.records[fontYearDay].faceName), 31u);
    // Index 13 was reached in created, so creation carried on past the failure at the eighth font.
    EXPECT_EQ(std::strlen(engine.created[fontYearDay].faceName), 31u);
    // The row pitch stays positive even though one font is missing.
    EXPECT_GT(fonts.metrics().rowPitch, 0);
    // An explicit release frees the fonts that were created, leaving no live handle.
    fonts.release();
    EXPECT_TRUE(engine.live.empty());
}

// ---- Display options ------------------------------------------------------------

TEST(DisplayOptions, TimedFormatAndTooltip) {
    // Each row gives an options word, the format and tooltip decoded from it, and the word
    // sanitizeDisplayOptions makes of it. The table shows format bits 0x08, 0x10, 0x20 and 0x40.
    // With none of them set (0x000) the format is TimeAbove and 0x008 is added. With 0x10 and 0x20
    // both set (0x030) the 0x10 one wins and 0x20 is cleared. The tooltip bits are 0x080 and
    // 0x100, and when both are set (0x188) 0x100 wins, giving 0x108.
    struct {
        int32_t options;
        TimedEventFormat format;
        EventTooltip tooltip;
        int32_t sanitized;
    } const cases[] = {
        {0x000, TimedEventFormat::TimeAbove, EventTooltip::Never, 0x008},
        {0x001, TimedEventFormat::TimeAbove, EventTooltip::Never, 0x009},
        {0x00C, TimedEventFormat::TimeAbove, EventTooltip::Never, 0x00C},
        {0x014, TimedEventFormat::TimeSameLine, EventTooltip::Never, 0x014},
        {0x020, TimedEventFormat::StartTimeSameLine, EventTooltip::Never, 0x020},
        {0x043, TimedEventFormat::StartTimeNoMarker, EventTooltip::Never, 0x043},
        {0x030, TimedEventFormat::TimeSameLine, EventTooltip::Never, 0x010},
        {0x088, TimedEventFormat::TimeAbove, EventTooltip::WithCtrl, 0x088},
        {0x108, TimedEventFormat::TimeAbove, EventTooltip::Always, 0x108},
        {0x188, TimedEventFormat::TimeAbove, EventTooltip::Always, 0x108},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(timedEventFormat(c.options), c.format);
        EXPECT_EQ(eventTooltip(c.options), c.tooltip);
        EXPECT_EQ(sanitizeDisplayOptions(c.options), c.sanitized);
    }
    // The low bits 0x07 are kept while the format bit 0x08 is swapped for 0x40: 0x00F becomes
    // 0x047.
    EXPECT_EQ(withTimedEventFormat(0x00F, TimedEventFormat::StartTimeNoMarker), 0x047);
    // Setting one tooltip bit clears the other, so 0x18C loses 0x100, and Never clears both.
    EXPECT_EQ(withEventTooltip(0x18C, EventTooltip::WithCtrl), 0x08C);
    EXPECT_EQ(withEventTooltip(0x08C, EventTooltip::Never), 0x00C);
}

TEST(DisplayOptions, PreferencesFromTheSettings) {
    test::TestEnv env;
    // Before any value is written, the reader yields these defaults. The workday values are
    // minutes from midnight, 480 being 8:00 and 1020 being 17:00.
    ViewPreferences p = readViewPreferences();
    EXPECT_EQ(p.startWeek, 0);
    EXPECT_EQ(p.startWeekend, 6);
    EXPECT_TRUE(p.showWeekends);
    EXPECT_EQ(p.weekNumbers, WeekNumbers::None);
    EXPECT_EQ(p.displayOptions, 12);
    EXPECT_EQ(p.gridMinutes, 30);
    EXPECT_EQ(p.workdayStart, 480);
    EXPECT_EQ(p.workdayEnd, 1020);

    env.settings.ints["view/startweek"] = 1;
    env.settings.ints["view/startweekend"] = 5;
    env.settings.ints["view/showweekends"] = 0;
    env.settings.ints["view/workweeks"] = 4;
    // The stored 1 has no format bit, so it is sanitised to 1 | 0x008 = 9.
    env.settings.ints["view/displayoptions"] = 1;
    env.settings.ints["dayweekview/gridminutes"] = 15;
    env.settings.ints["dayweekview/workdaystart"] = 540;
    env.settings.ints["dayweekview/workdayend"] = 1440;
    p = readViewPreferences();
    EXPECT_EQ(p.startWeek, 1);
    EXPECT_EQ(p.startWeekend, 5);
    EXPECT_FALSE(p.showWeekends);
    EXPECT_EQ(p.weekNumbers, WeekNumbers::Iso8601);
    EXPECT_EQ(weekNumbering(p.weekNumbers), WeekNumbering::Iso8601);
    EXPECT_EQ(p.displayOptions, 9);
    EXPECT_EQ(p.gridMinutes, 15);
    EXPECT_EQ(p.workdayStart, 540);
    EXPECT_EQ(p.workdayEnd, 1440);

    // Out-of-range values are handled two ways. Week starts, the week numbering and the grid step
    // fall back to their defaults (7 to 0, 7 to 6, 3 to None, 20 to 30). The workday bounds are
    // clamped into 0..1440 instead.
    env.settings.ints["view/startweek"] = 7;
    env.settings.ints["view/startweekend"] = 7;
    env.settings.ints["view/workweeks"] = 3;
    env.settings.ints["dayweekview/gridminutes"] = 20;
    env.settings.ints["dayweekview/workdaystart"] = -5;
    env.settings.ints["dayweekview/workdayend"] = 99999;
    p = readViewPreferences();
    EXPECT_EQ(p.startWeek, 0);
    EXPECT_EQ(p.startWeekend, 6);
    EXPECT_EQ(p.weekNumbers, WeekNumbers::None);
    EXPECT_FALSE(weekNumbering(p.weekNumbers).has_value());
    EXPECT_EQ(p.gridMinutes, 30);
    EXPECT_EQ(p.workdayStart, 0);
    EXPECT_EQ(p.workdayEnd, 1440);
}

TEST(DisplayOptions, WeekendDays) {
    for (int32_t d = 0; d < 7; ++d) {
        // isWeekendDay(d, s) holds for the day s and the one after it, wrapping from 6 round to 0.
        EXPECT_EQ(isWeekendDay(d, 6), d == 6 || d == 0) << d;
        EXPECT_EQ(isWeekendDay(d, 5), d == 5 || d == 6) << d;
        EXPECT_EQ(isWeekendDay(d, 0), d == 0 || d == 1) << d;
    }
}

}  // namespace
