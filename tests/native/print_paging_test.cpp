// The detailed view's pages: which events share a page, where a tall event
// continues, and what each of the three paging settings changes; the
// Wallpaper Options dialog's checks and what OK stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/print/detail_pages.h"
#include "app/print/wallpaper.h"
#include "app/shell/logic/commands.h"

namespace tavrin::print {
namespace {

// A block of `lines` lines of 10 pixels, with a page end allowed after each.
DetailBlock lines(int32_t n, int32_t gap = 0, Date date = {6, 10, 2031}) {
    // The last break equals the height, so a block can always end a page at its own end.
    DetailBlock b;
    b.height = n * 10;
    for (int32_t k = 1; k <= n; ++k) b.breaks.push_back(k * 10);
    b.gap = gap;
    b.date = date;
    return b;
}

// Pages written as "item:from-to item:from-to | ...".
std::string describe(const std::vector<DetailPage>& pages) {
    // An empty page list gives "", which is why the empty-input case expects "" while one page
    // still exists.
    std::string s;
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p) s += " | ";
        for (size_t k = 0; k < pages[p].size(); ++k) {
            if (k) s += ' ';
            const DetailSegment& g = pages[p][k];
            s += std::to_string(g.item) + ":" + std::to_string(g.from) + "-" + std::to_string(g.to);
        }
    }
    return s;
}

// The three DetailPaging flags are, by the cases, a page per event, keep events whole, and a new
// page per date. With room 100 and whole events, 40 + 1 + 40 + 1 leaves 18, so the third 40-line
// block moves to page two. Without that flag, the third block fills the remaining 20 and continues
// on the next page.
TEST(PrintDetailPaging, PagesOfEachSetting) {
    const Date june10{6, 10, 2031}, june11{6, 11, 2031};
    DetailBlock single;   // one line taller than the page
    single.height = 150;
    // The only allowed end is at 150, beyond the 100 room, so the block must be cut at the room.
    single.breaks = {150};
    DetailBlock noBreakFits = lines(6);
    // After lines(6) uses 60, only 40 is left, and neither break at 50 nor at 60 fits there, so
    // the block starts a fresh page.
    noBreakFits.breaks = {50, 60};
    struct Case {
        const char* what;
        std::vector<DetailBlock> blocks;
        DetailPaging paging;
        const char* pages;
    } cases[] = {
        {"whole events stay together", {lines(4, 1), lines(4, 1), lines(4, 1)}, {false, true, false},
         "0:0-40 1:0-40 | 2:0-40"},
        {"the gap after an event that fills the page is dropped", {lines(4, 10), lines(4, 10), lines(4, 10)},
         {false, true, false}, "0:0-40 1:0-40 | 2:0-40"},
        {"events may cross a page end at a line end", {lines(4), lines(4), lines(4)}, {false, false, false},
         "0:0-40 1:0-40 2:0-20 | 2:20-40"},
        {"every event on a page of its own", {lines(2), lines(2), lines(2)}, {true, false, false},
         "0:0-20 | 1:0-20 | 2:0-20"},
        {"a new date starts a page", {lines(2, 0, june10), lines(2, 0, june10), lines(2, 0, june11)},
         {false, true, true}, "0:0-20 1:0-20 | 2:0-20"},
        {"the same date shares the page", {lines(2, 0, june11), lines(2, 0, june11)}, {false, true, true},
         "0:0-20 1:0-20"},
        {"an event taller than a page continues", {lines(2), lines(25)}, {false, true, false},
         "0:0-20 | 1:0-100 | 1:100-200 | 1:200-250"},
        {"a line taller than the page is cut, the rest follows", {single}, {false, true, false},
         "0:0-100 | 0:100-150"},
        {"no line end fits below the last event: a fresh page", {lines(6), noBreakFits}, {false, false, false},
         "0:0-60 | 1:0-60"},
        {"nothing to print is one empty page", {}, {false, true, false}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DetailPage> pages = paginateDetails(c.blocks, 100, c.paging);
        EXPECT_EQ(describe(pages), c.pages);
        // Even no blocks yields one page, never zero.
        ASSERT_FALSE(pages.empty());
    }
}

// Whatever the blocks and settings: every block is printed whole, in order,
// in contiguous pieces, and no page holds more than the room.
TEST(PrintDetailPaging, EveryLineIsPrintedOnce) {
    // A fixed linear congruential seed makes every one of the 300 rounds repeat exactly; next(n)
    // returns 0 to n-1 from the high bits.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<DetailBlock> blocks;
        // count may be 0, which covers the empty input.
        const int count = int(next(8));
        for (int i = 0; i < count; ++i)
            blocks.push_back(lines(int32_t(next(30)) + 1, int32_t(next(25)), Date{1, int32_t(next(3)) + 1, 2031}));
        const DetailPaging paging{next(4) == 0, next(2) == 0, next(3) == 0};
        // The room is 35 to 154, so many blocks are taller than a page and must continue.
        const int32_t room = 35 + int32_t(next(120));
        std::vector<DetailPage> pages = paginateDetails(blocks, room, paging);
        ASSERT_FALSE(pages.empty());
        size_t item = 0;
        int32_t at = 0;
        // item and at track where the next piece must start; a block fully printed moves the
        // expectation on to the next block.
        for (const DetailPage& page : pages) {
            if (count) ASSERT_FALSE(page.empty());
            int32_t used = 0;
            for (const DetailSegment& g : page) {
                if (at == blocks[item].height) {
                    ++item;
                    at = 0;
                }
                ASSERT_EQ(g.item, item);
                ASSERT_EQ(g.from, at);
                ASSERT_GT(g.to, g.from);
                at = g.to;
                // Gaps are not counted in used, so only segment heights are held against the room.
                used += g.to - g.from;
            }
            EXPECT_LE(used, room);
        }
        if (count) {
            EXPECT_EQ(item, size_t(count - 1));
            EXPECT_EQ(at, blocks.back().height);
        }
        if (paging.newPagePerEvent) EXPECT_GE(pages.size(), size_t(count));
    }
}

// Accepted: 0 to 100, surrounding spaces, leading zeros. Refused: signs, exponents, suffixes,
// inner spaces, blank text, and numbers too large to hold.
TEST(WallpaperOptions, PercentagesAreChecked) {
    struct { const char* text; int32_t value; } good[] = {{"0", 0}, {"100", 100}, {"42", 42}, {" 7 ", 7},
                                                          {"007", 7}};
    for (const auto& c : good) {
        ASSERT_TRUE(parsePercentage(c.text).has_value()) << c.text;
        EXPECT_EQ(*parsePercentage(c.text), c.value) << c.text;
    }
    for (const char* bad : {"101", "-1", "", "  ", "1e2", "50%", "4 2", "99999999999", "+5"})
        EXPECT_FALSE(parsePercentage(bad).has_value()) << bad;
}

TEST(WallpaperOptions, OkRefusesTheFirstBadFieldOrStoresAll) {
    // Placement is start x, start y, width, height in percent; every case starts from 10, 10, 80,
    // 80 with events shown.
    const WallpaperOptions stored{{10, 10, 80, 80}, true, 0x763B0A};
    struct Case {
        const char* what;
        const char* texts[4];
        bool showEvents;
        uint32_t background;
        WallpaperOptionsForm::Field refused;
        bool changed;
        WallpaperPlacement after;
    } cases[] = {
        {"nothing changed", {"10", "10", "80", "80"}, true, 0x763B0A, WallpaperOptionsForm::None, false,
         {10, 10, 80, 80}},
        {"a new width", {"10", "10", "50", "80"}, true, 0x763B0A, WallpaperOptionsForm::None, true,
         {10, 10, 50, 80}},
        {"the extremes", {"0", "100", "0", "100"}, true, 0x763B0A, WallpaperOptionsForm::None, true,
         {0, 100, 0, 100}},
        {"events off", {"10", "10", "80", "80"}, false, 0x763B0A, WallpaperOptionsForm::None, true,
         {10, 10, 80, 80}},
        {"another colour", {"10", "10", "80", "80"}, true, 0x00FF00, WallpaperOptionsForm::None, true,
         {10, 10, 80, 80}},
        {"101 in the height", {"10", "10", "80", "101"}, true, 0x763B0A, WallpaperOptionsForm::Height, false,
         {10, 10, 80, 80}},
        {"the first bad field wins", {"5", "x", "200", "80"}, false, 0, WallpaperOptionsForm::Top, false,
         {10, 10, 80, 80}},
        {"an empty left", {"", "10", "80", "80"}, true, 0x763B0A, WallpaperOptionsForm::Left, false,
         {10, 10, 80, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WallpaperOptions o = stored;
        // The form is built from the stored options, then its four texts, checkbox and colour are
        // overwritten by the case.
        WallpaperOptionsForm f = wallpaperOptionsForm(o);
        for (int i = 0; i < 4; ++i) f.percent[i] = c.texts[i];
        f.showEvents = c.showEvents;
        f.background = c.background;
        WallpaperOptionsOutcome r = applyWallpaperOptions(f, o);
        EXPECT_EQ(r.refused, c.refused);
        EXPECT_EQ(r.changed, c.changed);
        EXPECT_EQ(o.placement.startx, c.after.startx);
        EXPECT_EQ(o.placement.starty, c.after.starty);
        EXPECT_EQ(o.placement.width, c.after.width);
        EXPECT_EQ(o.placement.height, c.after.height);
        if (c.refused == WallpaperOptionsForm::None) {
            EXPECT_EQ(o.showEvents, c.showEvents);
            EXPECT_EQ(o.background, c.background);
        } else {
            EXPECT_TRUE(o.showEvents);   // a refusal stores nothing
            EXPECT_EQ(o.background, 0x763B0Au);
        }
    }
    // The form starts from the stored values.
    WallpaperOptionsForm f = wallpaperOptionsForm({{1, 2, 3, 4}, false, 0x123456});
    EXPECT_EQ(f.percent[0], "1");
    EXPECT_EQ(f.percent[3], "4");
    EXPECT_FALSE(f.showEvents);
    EXPECT_EQ(f.background, 0x123456u);
}

// The day and week views' event menu prints that event through 40111, which
// this build performs; the month's day panel keeps its own number.
TEST(PrintCommands, ViewEventMenuPrintsThroughItsOwnCommand) {
    // In each of the three menus, the event menu must hold exactly one "&Print", bound to 40111
    // and not 40093, while the day panel menu still carries 40093.
    for (int32_t menu : {116, 126, 128}) {
        SCOPED_TRACE(menu);
        int printItems = 0;
        for (const MenuItem& i : viewEventMenuItems(menu)) {
            EXPECT_NE(i.id, 40093);
            if (i.text == std::string("&Print")) {
                EXPECT_EQ(i.id, 40111);
                ++printItems;
            }
        }
        EXPECT_EQ(printItems, 1);
        bool panelPrint = false;
        for (const MenuItem& i : dayPanelMenuItems(menu)) panelPrint |= i.id == 40093;
        EXPECT_TRUE(panelPrint);
    }
    EXPECT_TRUE(commandAvailable(40111));
}

}  // namespace
}  // namespace tavrin::print
