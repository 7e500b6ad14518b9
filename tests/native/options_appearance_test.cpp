// The fonts and colours pages of the options sheet: working copies, schemes,
// the custom item, restore defaults, and what applying writes.
#include <gtest/gtest.h>

#include <cstring>

#include "app/settings/app_settings.h"
#include "app/shell/logic/options_appearance.h"
#include "app/shell/logic/view_font_settings.h"

using namespace tavrin;
using namespace tavrin::options;
using namespace tavrin::views;

namespace {

// Builds a LogFont from a name and a height. The name is copied with at most sizeof faceName - 1
// bytes, so a long name is cut and the last byte keeps whatever the default-constructed LogFont
// holds there. Every other field keeps its default.
LogFont face(const char* name, int32_t height) {
    LogFont f;
    std::strncpy(f.faceName, name, sizeof f.faceName - 1);
    f.height = height;
    return f;
}

// Supplies a fixed set of system colours to colorsForm and chooseScheme. The Windows scheme test
// below depends on buttonFace being 0xF0F0F0, because that value shows up as the segment colour.
SystemColors someSystemColors() {
    SystemColors s;
    s.activeCaption = 0x99B4D1;
    s.buttonText = 0x000000;
    s.buttonShadow = 0xA0A0A0;
    s.buttonFace = 0xF0F0F0;
    s.buttonHighlight = 0xFFFFFF;
    s.darkShadow3d = 0x696969;
    s.window = 0xFFFFFF;
    s.windowText = 0x000000;
    return s;
}

}  // namespace

// Each font page must list its buttons in this exact order, with these font ids and labels, and
// every button must have a non-empty sample. The Print group has no font buttons at all.
TEST(OptionsFonts, EachPageListsItsFontsWithTheirButtons) {
    struct Case { FontGroup group; std::vector<std::pair<ViewFont, const char*>> fonts; };
    const Case cases[] = {
        {FontGroup::DayWeek, {{fontDayWeekHeader, "&Header..."}, {fontDayWeekDayOfWeek, "&Weekday..."},
                              {fontDayWeekEvent, "&Event..."}, {fontDayWeekEventNotes, "&Comments..."},
                              {fontDayWeekTimeLabels, "&Time Labels..."}}},
        {FontGroup::Month, {{fontMonthTitle, "&Header..."}, {fontMonthWeekday, "&Weekday..."},
                            {fontMonthDay, "&Day..."}, {fontMonthEvent, "&Event..."}}},
        {FontGroup::Year, {{fontYearTitle, "&Header..."}, {fontYearMonth, "&Month..."},
                           {fontYearWeekday, "&Weekday..."}, {fontYearDay, "&Day..."},
                           {fontYearEvent, "&Event..."}}},
        {FontGroup::Print, {}},
    };
    for (const Case& c : cases) {
        const auto& buttons = fontButtons(c.group);
        // ASSERT rather than EXPECT stops the case before the loop indexes past the end of the
        // shorter list.
        ASSERT_EQ(buttons.size(), c.fonts.size());
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i].font, c.fonts[i].first);
            EXPECT_STREQ(buttons[i].label, c.fonts[i].second);
            EXPECT_STRNE(buttons[i].sample, "");
        }
    }
}

TEST(OptionsFonts, ApplyWritesOnlyThePageGroup) {
    AppSettings s;
    // Storing the 96-pixels-per-inch defaults first gives a known baseline: Arial for the day/week
    // header and the year day, and Tahoma for the month event.
    storeViewFonts(defaultViewFonts(96), s);
    FontsForm f = fontsForm(FontGroup::Month, s);
    EXPECT_TRUE(setWorkingFont(f, fontMonthDay, face("Courier New", -27)));
    // A font of another page is not this page's to change.
    EXPECT_FALSE(setWorkingFont(f, fontYearDay, face("Courier New", -27)));
    // Writing straight into working skips setWorkingFont's group check. applyFonts must still
    // store only the Month fonts, so the day/week header stays Arial.
    f.working[fontDayWeekHeader] = face("Times New Roman", -5);   // not applied either
    EXPECT_TRUE(applyFonts(f, s).applied);
    FontRecords stored = viewFontsFromSettings(s);
    EXPECT_STREQ(stored[fontMonthDay].faceName, "Courier New");
    EXPECT_EQ(stored[fontMonthDay].height, -27);
    EXPECT_STREQ(stored[fontDayWeekHeader].faceName, "Arial");
    EXPECT_STREQ(stored[fontYearDay].faceName, "Arial");
    EXPECT_STREQ(stored[fontMonthEvent].faceName, "Tahoma");
}

TEST(OptionsFonts, AFaceNameWithoutTerminatorIsCut) {
    AppSettings s;
    storeViewFonts(defaultViewFonts(96), s);
    FontsForm f = fontsForm(FontGroup::Year, s);
    LogFont chosen;
    // Filling every byte with 'A' leaves no terminator. The working copy must still end up as a
    // terminated string of exactly 31 characters.
    std::memset(chosen.faceName, 'A', sizeof chosen.faceName);
    ASSERT_TRUE(setWorkingFont(f, fontYearEvent, chosen));
    EXPECT_EQ(std::strlen(f.working[fontYearEvent].faceName), 31u);
}

TEST(OptionsFonts, RestoreDefaultsResetsTheGroupOnly) {
    AppSettings s;
    FontRecords mine = defaultViewFonts(96);
    // Every font is set to Courier New at -30, so any font that restoreDefaultFonts touches
    // visibly changes back.
    for (LogFont& f : mine) f = face("Courier New", -30);
    storeViewFonts(mine, s);
    FontsForm f = fontsForm(FontGroup::DayWeek, s);
    // The reset works on the form's working copy for the DayWeek group only, sized for 120 pixels
    // per inch rather than the 96 used when storing.
    restoreDefaultFonts(f, 120);
    // Arial 12 pt bold at 120 pixels per inch: -(12 * 120 / 72) = -20.
    EXPECT_STREQ(f.working[fontDayWeekHeader].faceName, "Arial");
    EXPECT_EQ(f.working[fontDayWeekHeader].height, -20);
    EXPECT_EQ(f.working[fontDayWeekHeader].weight, 700);
    // The expected -23 shows the 23.33 result is cut toward zero rather than rounded up.
    EXPECT_EQ(f.working[fontDayWeekTimeLabels].height, -23);   // 14 pt: 14 * 120 / 72 = 23.33
    EXPECT_STREQ(f.working[fontMonthDay].faceName, "Courier New");
    // Nothing is stored before the page applies.
    EXPECT_STREQ(viewFontsFromSettings(s)[fontDayWeekHeader].faceName, "Courier New");
}

// The colours live under their own key names: the settings' order of the
// keys is not the colour chooser's order of the items.
TEST(OptionsColors, ColoursAreReadAndStoredByKeyName) {
    AppSettings s;
    // Gives every slot a distinct value, so a read from the wrong slot shows up. For example, slot
    // 0 holds 0x010101 and slot 2 holds 0x030303.
    for (int i = 0; i < tavrin::kColorCount; ++i) s.windows.colors[i] = 0x010101 * (i + 1);
    s.windows.colors[kColorTodaySegment] = 0x0000AA;   // windows/colorTodaySegment
    s.windows.colors[kColorOtherSegment] = 0x00BB00;   // windows/colorOtherSegment
    s.windows.colors[kColorMoreArrow] = 0xCC0000;
    s.windows.colorScheme = 10;
    // colorSetFromSettings pairs each chooser item (the color* names) with its settings slot (the
    // kColor* names), so c[colorTodaySegment] reads windows.colors[kColorTodaySegment] even though
    // the two orders differ.
    ColorSet c = colorSetFromSettings(s);
    EXPECT_EQ(c[colorTodaySegment], 0x0000AAu);
    EXPECT_EQ(c[colorOtherSegment], 0x00BB00u);
    EXPECT_EQ(c[colorMoreArrow], 0xCC0000u);
    EXPECT_EQ(c.scheme, 10);

    c[colorTodaySegment] = 0x123456;
    c[colorOtherSegment] = 0x654321;
    c.scheme = 4;
    // storeColorSet writes back through the same pairing and copies the scheme into colorScheme.
    storeColorSet(c, s);
    EXPECT_EQ(s.windows.colors[kColorTodaySegment], 0x123456);
    EXPECT_EQ(s.windows.colors[kColorOtherSegment], 0x654321);
    EXPECT_EQ(s.windows.colorScheme, 4);
}

TEST(OptionsColors, SchemesFillTheWorkingColoursAndCustomKeepsThem) {
    AppSettings s;
    s.windows.colorScheme = 10;
    for (int i = 0; i < tavrin::kColorCount; ++i) s.windows.colors[i] = 0x203040;
    // A stored scheme of 10 opens the page on the custom item, with the stored colours as the
    // working copy.
    ColorsForm f = colorsForm(s, someSystemColors());
    EXPECT_TRUE(f.customShown());
    // "White on Black": background 0, text white, today 0x80FFFF.
    ASSERT_TRUE(chooseScheme(f, 3, someSystemColors()));
    EXPECT_FALSE(f.customShown());
    EXPECT_EQ(f.working[colorSegment], 0u);
    EXPECT_EQ(f.working[colorMonthDay], 0xFFFFFFu);
    EXPECT_EQ(f.working[colorMonthToday], 0x80FFFFu);
    EXPECT_EQ(f.working.scheme, 3);
    // The pick button works only on "Custom...".
    f.item = colorSegment;
    // With scheme 3 shown, picking is refused and the segment colour stays 0.
    EXPECT_FALSE(pickItemColor(f, 0x112233));
    // Switching to custom does not reload the stored 0x203040 colours. It keeps the scheme 3
    // values as the starting point for picking.
    ASSERT_TRUE(chooseScheme(f, 10, someSystemColors()));
    EXPECT_TRUE(f.customShown());
    EXPECT_EQ(f.working[colorMonthDay], 0xFFFFFFu) << "custom keeps the colours";
    EXPECT_TRUE(pickItemColor(f, 0x112233));
    EXPECT_EQ(f.working[colorSegment], 0x112233u);
    // Schemes 11 and 0 are refused, and a refused choice leaves the working copy and the custom
    // item as they were.
    EXPECT_FALSE(chooseScheme(f, 11, someSystemColors()));
    EXPECT_FALSE(chooseScheme(f, 0, someSystemColors()));
    // Nothing reaches the settings before applying.
    EXPECT_EQ(s.windows.colors[kColorSegment], 0x203040);
    // Only applyColors copies the working colours and the scheme number into the settings.
    ASSERT_TRUE(applyColors(f, s).applied);
    EXPECT_EQ(s.windows.colors[kColorSegment], 0x112233);
    EXPECT_EQ(s.windows.colors[kColorMonthDay], 0xFFFFFF);
    EXPECT_EQ(s.windows.colorScheme, 10);
}

TEST(OptionsColors, TheWindowsSchemeStartsFromTheLiveSystemColours) {
    AppSettings s;
    // Scheme 1 builds its colours from the system colours passed to colorsForm, not from the
    // stored 0x203040 values.
    s.windows.colorScheme = 1;
    for (int i = 0; i < tavrin::kColorCount; ++i) s.windows.colors[i] = 0x203040;
    ColorsForm f = colorsForm(s, someSystemColors());
    EXPECT_FALSE(f.customShown());
    EXPECT_EQ(f.working[colorSegment], 0xF0F0F0u);   // the button face
    EXPECT_EQ(f.working[colorMonthToday], 0x00007Fu);
    // A stored scheme out of range is shown as custom colours.
    s.windows.colorScheme = 0;
    // A stored scheme of 0 opens the page as scheme 10, the custom item.
    EXPECT_EQ(colorsForm(s, someSystemColors()).working.scheme, 10);
    // Applying never stores a scheme below 1.
    ColorsForm g = f;
    g.working.scheme = 0;
    // The returned result is not checked here. Only the stored scheme matters: the working 0 is
    // written as 1.
    applyColors(g, s);
    EXPECT_EQ(s.windows.colorScheme, 1);
}
