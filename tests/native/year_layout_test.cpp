// The year view's model: twelve grids filled in one pass (checked against the
// month view's own grids), the cache, the block layout, the minimum content
// size and the scroll positions.
#include <gtest/gtest.h>

#include "app/views/year_layout.h"

namespace tavrin::views {
namespace {

// Builds a scheduled event on the given date with every interval set to 1 and the monthly and
// yearly day and month taken from that same date, so the chosen frequency repeats every period
// from the start date.
StoredEvent makeEvent(const std::string& name, int32_t month, int32_t day, int32_t year,
                      int32_t frequency = OneTime) {
    StoredEvent s;
    newEvent(s, month, day, year, -1);
    setField(s.ev.name, name);
    s.ev.type = Scheduled;
    s.ev.frequency = frequency;
    s.ev.dailyInterval = 1;
    s.ev.weeklyInterval = 1;
    s.ev.monthlyDateInterval = 1;
    s.ev.monthlyDate = day;
    s.ev.yearlyInterval = 1;
    s.ev.yearlyMonth = month;
    s.ev.yearlyDate = day;
    s.syncCounts();
    return s;
}

// Passes the stored event's comment and exceptions along with the event itself, and returns
// whatever addEvent returns.
int32_t add(EventTable& t, const StoredEvent& s) { return addEvent(t, s.ev, s.comment, s.exceptions); }

// The dates hit edges: a monthly event on the 31st meets shorter months, a yearly Feb 29 from 2024
// meets the non-leap 2026, and one-time events sit just before and just after 2026.
TEST(YearGrids, EveryMonthMatchesTheMonthViewsGrid) {
    EventTable t;
    add(t, makeEvent("weekly", 1, 5, 2026, Weekly));
    add(t, makeEvent("monthly", 1, 31, 2026, Monthly));
    add(t, makeEvent("yearly", 2, 29, 2024, Yearly));
    add(t, makeEvent("once", 12, 31, 2026));
    add(t, makeEvent("next year", 1, 2, 2027));
    add(t, makeEvent("last year", 12, 30, 2025));
    // Each start-of-week and hide combination builds a fresh year and must match all twelve
    // month-view grids cell by cell.
    for (int32_t startWeek : {0, 1, 6})
        for (bool hide : {false, true}) {
            SCOPED_TRACE(testing::Message() << "start " << startWeek << " hide " << hide);
            YearGrids y;
            BuildYearGrids(2026, startWeek, y);
            ASSERT_TRUE(FillYearEvents(t, y, {}, hide));
            size_t listed = 0;
            for (const MonthGrid& g : y.months)
                for (const MonthCell& c : g.cells) listed += c.events.size();
            EXPECT_GT(listed, 60u);   // 52 weeks, 12 months and the single days
            for (int32_t m = 1; m <= 12; ++m) {
                MonthGrid g;
                BuildMonthGrid(m, 2026, startWeek, g);
                ASSERT_TRUE(FillMonthEvents(t, g, {}, hide));
                // Months are 1-based while y.months is 0-based, so January is index 0.
                const MonthGrid& mine = y.months[size_t(m - 1)];
                EXPECT_EQ(mine.rowCount, g.rowCount) << m;
                for (size_t k = 0; k < g.cells.size(); ++k) {
                    EXPECT_EQ(mine.cells[k].date, g.cells[k].date) << m << " " << k;
                    EXPECT_EQ(mine.cells[k].events, g.cells[k].events) << m << " " << k;
                }
            }
        }
}

// update returns true only when it rebuilds. Rebuilds happen on the first call, then on each
// change of year, start week, hide flag, eventsChanged() or table contents, which is six builds;
// the repeated identical call is the one that does not rebuild.
TEST(YearGrids, CacheRebuildsOnlyWhenItsInputsChange) {
    EventTable t;
    add(t, makeEvent("once", 3, 3, 2026));
    YearEventCache c;
    EXPECT_TRUE(c.update(t, 2026, 0, false, {}));
    EXPECT_FALSE(c.update(t, 2026, 0, false, {}));
    EXPECT_TRUE(c.update(t, 2027, 0, false, {}));
    EXPECT_TRUE(c.update(t, 2027, 1, false, {}));
    EXPECT_TRUE(c.update(t, 2027, 1, true, {}));
    c.eventsChanged();
    EXPECT_TRUE(c.update(t, 2027, 1, true, {}));
    add(t, makeEvent("more", 3, 4, 2027));
    EXPECT_TRUE(c.update(t, 2027, 1, true, {}));
    EXPECT_EQ(c.buildCount(), 6);
}

TEST(YearLayoutTest, FourByThreeBlocksOfSevenDayColumns) {
    YearLayoutMetrics m;
    m.dropDownWidth = 80;
    m.dropDownHeight = 22;
    int32_t minW = 0, minH = 0;
    yearMinimumSize(m, minW, minH);
    // 28 * (6 * 2 + 7) + 196 = 28 * 19 + 196 = 728.
    EXPECT_EQ(minW, 28 * (6 * 2 + 7) + 196);
    struct Case {
        Rect visible;
        int32_t sx, sy;
    } cases[] = {{{0, 40, 1200, 900}, 0, 0}, {{0, 40, 300, 200}, 0, 0}, {{0, 40, 300, 200}, 120, 50}};
    for (const Case& c : cases) {
        YearLayout l = LayoutYear(c.visible, c.sx, c.sy, m);
        SCOPED_TRACE(testing::Message() << c.visible.width() << " scrolled " << c.sx);
        EXPECT_GE(l.content.width(), minW);
        EXPECT_GE(l.content.height(), minH);
        // Scrolling shifts the content up and left by the scroll offsets. In the third case, left
        // = 0 - 120 = -120 and top = 40 - 50 = -10.
        EXPECT_EQ(l.content.left, c.visible.left - c.sx);
        EXPECT_EQ(l.content.top, c.visible.top - c.sy);
        for (int32_t i = 0; i < 12; ++i) {
            const YearMonthBlock& b = l.months[size_t(i)];
            EXPECT_EQ(b.block.width(), 7 * b.cellWidth);
            EXPECT_GE(b.block.top, l.title.bottom);
            EXPECT_LE(b.block.right, l.content.right);
            // A block that is not first in its row of four starts at or after its left neighbour's
            // right edge.
            if (i % 4) EXPECT_GT(b.block.left, l.months[size_t(i - 1)].block.right - 1);
            // Blocks four apart stack with no gap, so the twelve blocks form three rows of four.
            if (i >= 4) EXPECT_EQ(b.block.top, l.months[size_t(i - 4)].block.bottom);
            // Centre of each block's 3rd-row Wednesday hits that cell.
            Rect cell = b.cellRect(2, 3);
            int32_t month = 0, row = 0, column = 0;
            // cellAt reports the month 1-based but the row and column 0-based, matching cellRect's
            // arguments.
            ASSERT_TRUE(l.cellAt((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2, month, row, column));
            EXPECT_EQ(month, i + 1);
            EXPECT_EQ(row, 2);
            EXPECT_EQ(column, 3);
        }
        // A point just inside each button's top-left corner maps back to that button's index.
        EXPECT_EQ(l.buttonAt(l.buttons[0].left + 1, l.buttons[0].top + 1), 0);
        EXPECT_EQ(l.buttonAt(l.buttons[1].left + 1, l.buttons[1].top + 1), 1);
        EXPECT_LT(l.buttons[1].right, l.dropDown.left);
    }
}

TEST(YearLayoutTest, ScrollPositions) {
    // The maximum is the content size minus the page, 1000 - 400 = 600. Content smaller than the
    // page gives 0.
    ScrollRange r = yearScrollRange(1000, 400, 25);
    EXPECT_EQ(r.maximum, 600);
    EXPECT_EQ(yearScrollRange(300, 400, 25).maximum, 0);   // fits: no scroll bar
    struct Case {
        int32_t pos;
        ScrollAction a;
        int32_t thumb, out;
    } cases[] = {
        {0, ScrollAction::LineOn, 0, 25},       {0, ScrollAction::LineBack, 0, 0},
        {100, ScrollAction::PageOn, 0, 500},    {500, ScrollAction::PageOn, 0, 600},
        {500, ScrollAction::PageBack, 0, 100},  {300, ScrollAction::ThumbTrack, 50, 300},
        {300, ScrollAction::ThumbPosition, 50, 50}, {300, ScrollAction::ThumbPosition, 9000, 600},
        {300, ScrollAction::Home, 0, 0},        {300, ScrollAction::End, 0, 600},
    };
    // Results are clamped to 0..600. PageOn moves 400 (100 -> 500), and from 500 it stops at 600.
    // ThumbTrack keeps the current position, while ThumbPosition jumps to the thumb value, with
    // 9000 clamped to 600.
    for (const Case& c : cases) EXPECT_EQ(applyScroll(r, c.pos, c.a, c.thumb), c.out) << int(c.a);
}

}  // namespace
}  // namespace tavrin::views
