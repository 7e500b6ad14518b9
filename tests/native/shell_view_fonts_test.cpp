// The view fonts kept in the settings: every record comes from, and goes to,
// the font block of its own key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/settings/app_settings.h"
#include "app/shell/logic/view_font_settings.h"

using namespace tavrin;

namespace {

// Where each view font lives in the settings, written out by hand.
FontBlock& slotOf(AppSettings& s, views::ViewFont f) {
    // Maps each view-font key to its block by hand, apart from the code under test, so a wrong
    // mapping in viewFontsFromSettings or storeViewFonts shows up as a mismatch rather than being
    // copied into the check.
    AppSettings::Fonts& g = s.fonts;
    switch (f) {
    case views::fontDayWeekHeader: return g.dayWeek[kDayWeekFontHeader];
    case views::fontDayWeekDayOfWeek: return g.dayWeek[kDayWeekFontDayOfWeek];
    case views::fontDayWeekEvent: return g.dayWeek[kDayWeekFontEvent];
    case views::fontDayWeekEventNotes: return g.dayWeek[kDayWeekFontEventNotes];
    case views::fontDayWeekTimeLabels: return g.dayWeek[kDayWeekFontTimeLabels];
    case views::fontMonthTitle: return g.month[kMonthFontMonthYear];
    case views::fontMonthWeekday: return g.month[kMonthFontWeekday];
    case views::fontMonthDay: return g.month[kMonthFontDay];
    case views::fontMonthEvent: return g.month[kMonthFontEvent];
    case views::fontYearTitle: return g.year[kYearFontYear];
    case views::fontYearMonth: return g.year[kYearFontMonth];
    case views::fontYearWeekday: return g.year[kYearFontWeekday];
    case views::fontYearDay: return g.year[kYearFontDay];
    case views::fontYearEvent: return g.year[kYearFontEvent];
    case views::fontPrintList: return g.printList;
    case views::fontPrintDetails: return g.printDetails;
    // Every switch path must return a reference, so any key outside the listed ones falls back to
    // the print-details block.
    default: return g.printDetails;
    }
}

// Gives each index its own values so records can't be confused: i = 3 gives height -13, weight 100
// * (3 % 9 + 1) = 400, italic 1 and face "Face 3"; weight repeats every 9 indices, height and face
// never do.
FontBlock sample(int i) {
    FontFields f;
    f.height = -(10 + i);
    f.weight = 100 * (i % 9 + 1);
    f.italic = uint8_t(i & 1);
    f.faceName = "Face " + std::to_string(i);
    return fontBlock(f);
}

}  // namespace

TEST(ViewFontSettings, EveryRecordIsTheBlockOfItsOwnKey) {
    AppSettings s;
    // Each slot gets a different sample, so a record read from a neighbour's block fails on its
    // face name and height.
    for (int i = 0; i < views::kViewFontCount; ++i) slotOf(s, views::ViewFont(i)) = sample(i);
    views::FontRecords fonts = viewFontsFromSettings(s);
    for (int i = 0; i < views::kViewFontCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(fonts[size_t(i)].faceName), "Face " + std::to_string(i));
        EXPECT_EQ(fonts[size_t(i)].height, -(10 + i));
        EXPECT_EQ(fonts[size_t(i)].weight, 100 * (i % 9 + 1));
        EXPECT_EQ(fonts[size_t(i)].italic, i & 1);
    }

    // The defaults stored before the preferences load come back unchanged.
    AppSettings t;
    // Stores the defaults into fresh settings and reads them back, so store and read are checked
    // as a pair.
    views::FontRecords defaults = views::defaultViewFonts(120);
    storeViewFonts(defaults, t);
    EXPECT_EQ(fontFields(slotOf(t, views::fontMonthDay)).faceName, "Tahoma");
    EXPECT_EQ(fontFields(slotOf(t, views::fontMonthDay)).height, -17);   // 10 pt at 120 ppi
    EXPECT_EQ(fontFields(slotOf(t, views::fontDayWeekTimeLabels)).faceName, "Arial");
    // Compares whole records, so any field that is lost or altered on the way through the settings
    // fails here.
    EXPECT_EQ(viewFontsFromSettings(t), defaults);
}

TEST(ViewFontSettings, AFaceWithoutItsEndIsCut) {
    AppSettings s;
    FontBlock& b = slotOf(s, views::fontYearDay);
    // Fills the 32 bytes from offset 28 of the block with 'A' and puts no zero byte among them;
    // the expected result of 31 'A's shows that the read stops one byte short, so the face name
    // still comes back as a terminated string.
    std::memset(b.data() + 28, 'A', 32);
    EXPECT_EQ(std::string(viewFontsFromSettings(s)[views::fontYearDay].faceName), std::string(31, 'A'));
}
