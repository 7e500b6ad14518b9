// The month grid's dates, event lists and cache, the layout, event block
// fitting, colours and the hover tooltip. Every grid of 1800 .. 2200 is also
// compared with Python's calendar module (month_calendar_diff, month.cmake).
#include <gtest/gtest.h>

#include "app/views/month_grid.h"
#include "support/test_env.h"

namespace tavrin::views {
namespace {

// Builds a stored event starting on the given date with every interval set to 1 and the yearly
// month and date copied from the start, so any frequency chosen gives a usable rule; syncCounts
// runs last so the stored counts match the comment and exception lists.
StoredEvent makeEvent(const std::string& name, int32_t type, int32_t month, int32_t day,
                      int32_t year, int32_t frequency = OneTime) {
    StoredEvent s;
    newEvent(s, month, day, year, -1);
    setField(s.ev.name, name);
    s.ev.type = type;
    s.ev.frequency = frequency;
    s.ev.dailyInterval = 1;
    s.ev.weeklyInterval = 1;
    s.ev.yearlyInterval = 1;
    s.ev.yearlyMonth = month;
    s.ev.yearlyDate = day;
    s.syncCounts();
    return s;
}

// Returns the index addEvent gives the new event, which the later tests compare with the indices
// listed in each cell.
int32_t add(EventTable& t, const StoredEvent& s) { return addEvent(t, s.ev, s.comment, s.exceptions); }

// Rows and leading days for the month shapes the edge cases name, and a few
// more; all other months are covered by the Python comparison.
TEST(MonthGrid, RowsAndLeadingDays) {
    // startWeek counts weekdays from 0 for Sunday: February 2015 begins on a Sunday and with
    // startWeek 0 has no leading days. Rows are lead plus the month's days rounded up to whole
    // weeks, so August 2026 needs 6 + 31 = 37 cells, 6 rows, and February 2015 from Monday 6 + 28
    // = 34 cells, 5 rows.
    struct Case {
        int32_t month, year, startWeek, rows, lead;
    } cases[] = {
        {2, 2015, 0, 4, 0},   // 1st on Sunday, 28 days
        {2, 2015, 1, 5, 6},   // the same month starting on Monday
        {2, 2026, 0, 4, 0},
        {8, 2026, 0, 6, 6},   // 1st on Saturday (the week's last day), 31 days
        {5, 2026, 6, 6, 6},   // 1st on Friday, weeks from Saturday, 31 days
        {3, 2026, 1, 6, 6},   // 1st on Sunday, weeks from Monday, 31 days
        {2, 2024, 4, 5, 0},   // leap February from Thursday
        {12, 1800, 0, 5, 1},
        {1, 2200, 3, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.year << " start " << c.startWeek);
        MonthGrid g;
        BuildMonthGrid(c.month, c.year, c.startWeek, g);
        EXPECT_EQ(g.rowCount, c.rows);
        EXPECT_EQ(g.lead, c.lead);
        EXPECT_EQ(monthRowCount(c.month, c.year, c.startWeek), c.rows);
        // The first cell falls on the chosen first weekday, and the 1st of the month sits at
        // column lead of row 0.
        EXPECT_EQ(dayOfWeek(g.cells[0].date), c.startWeek);
        EXPECT_EQ(g.cell(0, c.lead).date, (Date{c.month, 1, c.year}));
        EXPECT_TRUE(g.cell(0, c.lead).inShownMonth);
        // Row 0, column 0 belongs to the shown month only when there are no leading days.
        EXPECT_EQ(g.cell(0, 0).inShownMonth, c.lead == 0);
    }
}

TEST(MonthGrid, NeighbourMonthsWrapIntoYearsAndFindLocatesDates) {
    MonthGrid g;
    // With Sunday first, December 28 to 31 lead; 4 + 31 = 35 fills exactly 5 rows, so the last
    // cell is January 31.
    BuildMonthGrid(1, 2026, 0, g);   // Thursday January 1
    EXPECT_EQ(g.firstDate(), (Date{12, 28, 2025}));
    EXPECT_EQ(g.lastDate(), (Date{1, 31, 2026}));
    // December 2026 begins on a Tuesday: 2 leading days, 33 cells, 5 rows, so the final two cells
    // spill into 2027. December 25 is cell 2 + 24 = 26, row 3, column 5.
    BuildMonthGrid(12, 2026, 0, g);
    EXPECT_EQ(g.lastDate(), (Date{1, 2, 2027}));
    int32_t r = -1, c = -1;
    ASSERT_TRUE(g.find({12, 25, 2026}, r, c));
    EXPECT_EQ(r, 3);
    EXPECT_EQ(c, 5);
    // January 3, 2027 would be cell 35, the first of the unused sixth row, so find reports it
    // missing, as it does an impossible date like February 30.
    EXPECT_FALSE(g.find({1, 3, 2027}, r, c));   // beyond the used rows
    EXPECT_FALSE(g.find({2, 30, 2026}, r, c));
}

TEST(MonthGrid, WeekNumbersOnTheNumberingsFirstWeekday) {
    // 2026: Thursday January 1. ISO week 1 starts Monday December 29, 2025;
    // North American week 1 starts Sunday December 28, 2025.
    EXPECT_EQ(cellWeekNumber({12, 29, 2025}, WeekNumbers::Iso8601), 1);
    EXPECT_EQ(cellWeekNumber({12, 28, 2025}, WeekNumbers::NorthAmerican), 1);
    // A number is returned only on the numbering's own first weekday, Monday for ISO 8601 and
    // Sunday for North American; any other day, and every day under None, gives nullopt.
    EXPECT_EQ(cellWeekNumber({12, 28, 2025}, WeekNumbers::Iso8601), std::nullopt);
    EXPECT_EQ(cellWeekNumber({12, 29, 2025}, WeekNumbers::NorthAmerican), std::nullopt);
    // 2020 has an ISO week 53, and the following Monday, January 4, 2021, opens week 1.
    EXPECT_EQ(cellWeekNumber({12, 28, 2020}, WeekNumbers::Iso8601), 53);
    EXPECT_EQ(cellWeekNumber({1, 4, 2021}, WeekNumbers::Iso8601), 1);
    EXPECT_EQ(cellWeekNumber({12, 21, 2025}, WeekNumbers::NorthAmerican), 52);
    EXPECT_EQ(cellWeekNumber({12, 28, 2025}, WeekNumbers::None), std::nullopt);
}

class MonthEvents : public testing::Test {
protected:
    test::TestEnv env_;
    EventTable table;
};

TEST_F(MonthEvents, CellsListOccurrencesInTableOrder) {
    StoredEvent weekly = makeEvent("gym", Scheduled, 1, 5, 2026, Weekly);
    // Bit 1 of weeklyDays is Monday, so this series runs on every Monday from January 5.
    weekly.ev.weeklyDays = 1 << 1;   // Mondays
    add(table, weekly);
    add(table, makeEvent("Ada", Birthday, 2, 1, 1990));
    add(table, makeEvent("dentist", Scheduled, 2, 2, 2026));
    StoredEvent gone = makeEvent("gone", Scheduled, 2, 2, 2026);
    gone.ev.outlookSyncFlags |= 2;   // tombstone
    add(table, gone);

    MonthGrid g;
    BuildMonthGrid(2, 2026, 0, g);   // Sunday February 1: rows from Feb 1
    ASSERT_TRUE(FillMonthEvents(table, g, nullptr, false));
    // February 1 holds only the birthday at index 1; February 2 lists the weekly event before the
    // dentist, in table order, and leaves out the tombstone at index 3.
    EXPECT_EQ(g.cell(0, 0).events, std::vector<int32_t>{1});
    EXPECT_EQ(g.cell(0, 1).events, (std::vector<int32_t>{0, 2}));
    int32_t mondays = 0;
    for (int32_t r = 0; r < g.rowCount; ++r) mondays += int32_t(g.cell(r, 1).events.size());
    // February 2026 has 28 days from a Sunday and fills exactly 4 rows; its Mondays are the 2nd,
    // 9th, 16th and 23rd.
    EXPECT_EQ(mondays, 5);   // four weekly Mondays + the dentist
    // Cells past the used rows stay empty, although the grid array holds kMonthRows rows.
    for (int32_t i = g.rowCount * kMonthColumns; i < kMonthRows * kMonthColumns; ++i)
        EXPECT_TRUE(g.cells[size_t(i)].events.empty());

    EventFilter onlyBirthdays = [](const StoredEvent& s) { return s.ev.type == Birthday; };
    // A second fill replaces the earlier lists rather than adding to them, so the Monday cell ends
    // empty under the filter.
    ASSERT_TRUE(FillMonthEvents(table, g, onlyBirthdays, false));
    EXPECT_EQ(g.cell(0, 0).events, std::vector<int32_t>{1});
    EXPECT_TRUE(g.cell(0, 1).events.empty());
}

TEST_F(MonthEvents, HiddenOtherMonthDaysReceiveNoEvents) {
    StoredEvent daily = makeEvent("daily", Scheduled, 1, 1, 2026, Daily);
    add(table, daily);
    MonthGrid g;
    // March 1, 2026 is a Sunday, so with Monday first there are 6 leading days, 37 cells and 6
    // rows, leaving 42 - 37 = 5 April days.
    BuildMonthGrid(3, 2026, 1, g);   // 6 leading February days, 5 trailing April days
    ASSERT_TRUE(FillMonthEvents(table, g, nullptr, true));
    for (int32_t i = 0; i < g.rowCount * kMonthColumns; ++i) {
        const MonthCell& c = g.cells[size_t(i)];
        EXPECT_EQ(c.events.size(), c.inShownMonth ? 1u : 0u) << i;
    }
    ASSERT_TRUE(FillMonthEvents(table, g, nullptr, false));
    // With the hide flag off, the first cell (February 23) and the last (April 5) get the daily
    // event too.
    EXPECT_EQ(g.cell(0, 0).events.size(), 1u);
    EXPECT_EQ(g.cell(5, 6).events.size(), 1u);
}

TEST_F(MonthEvents, CacheRebuildsOnlyWhenSomethingItDependsOnChanged) {
    add(table, makeEvent("one", Scheduled, 3, 10, 2026));
    MonthEventCache cache;
    int32_t filterCalls = 0;
    EventFilter filter = [&](const StoredEvent&) { ++filterCalls; return true; };

    // update returns true when it rebuilt the grid and false when it reused it; the filter ran
    // once, for the single event, in the one build.
    EXPECT_TRUE(cache.update(table, 3, 2026, 0, false, filter));
    EXPECT_FALSE(cache.update(table, 3, 2026, 0, false, filter));   // paints reuse it
    EXPECT_EQ(filterCalls, 1);
    EXPECT_EQ(cache.buildCount(), 1);

    // A change of month, year, first weekday or hide flag each forces a rebuild, and filterChanged
    // makes the next update rebuild even with the same arguments.
    EXPECT_TRUE(cache.update(table, 4, 2026, 0, false, filter));    // shown month
    EXPECT_TRUE(cache.update(table, 3, 2026, 0, false, filter));
    EXPECT_TRUE(cache.update(table, 3, 2026, 1, false, filter));    // start of the week
    EXPECT_TRUE(cache.update(table, 3, 2026, 1, true, filter));     // hidden other days
    cache.filterChanged();
    EXPECT_TRUE(cache.update(table, 3, 2026, 1, true, filter));
    EXPECT_FALSE(cache.update(table, 3, 2026, 1, true, filter));

    // An edit in place is only seen through eventsChanged.
    table.events[0].ev.day = 11;
    // The table's size is unchanged, so the stale grid stays until eventsChanged is called.
    EXPECT_FALSE(cache.update(table, 3, 2026, 1, true, filter));
    cache.eventsChanged();
    EXPECT_TRUE(cache.update(table, 3, 2026, 1, true, filter));
    int32_t r, c;
    ASSERT_TRUE(cache.grid().find({3, 11, 2026}, r, c));
    EXPECT_EQ(cache.grid().cell(r, c).events, std::vector<int32_t>{0});

    // A table that grew is noticed by itself.
    add(table, makeEvent("two", Scheduled, 3, 11, 2026));
    // A grown table is detected without notice, and the new event joins the same cell after the
    // first.
    EXPECT_TRUE(cache.update(table, 3, 2026, 1, true, filter));
    EXPECT_EQ(cache.grid().cell(r, c).events, (std::vector<int32_t>{0, 1}));
}

TEST(MonthLayout, CellsSplitTheGridAndTheLastRowAndColumnReachTheEdges) {
    MonthLayoutMetrics m;
    m.dropDownsWidth = 150;
    m.dropDownHeight = 21;
    // Bounds are left, top, right, bottom. Cells are 703 / 7 = 100 wide, but the last column and
    // row reach the outer edges, so column 6 ends at 703, not 700.
    MonthLayout l = LayoutMonth({0, 40, 703, 540}, 5, m);
    EXPECT_EQ(l.cellWidth, 703 / 7);
    EXPECT_EQ(l.cellRect(0, 6).right, 703);
    EXPECT_EQ(l.cellRect(4, 0).bottom, 540);
    EXPECT_EQ(l.cellRect(1, 1).left, l.cellWidth);
    EXPECT_EQ(l.rowHeight, l.grid.height() / 5);
    EXPECT_EQ(l.title.top, 40);
    EXPECT_EQ(l.weekdays.top, l.title.bottom);
    EXPECT_EQ(l.grid.top, l.weekdays.bottom);
    // The drop-downs end 4 pixels in from the right edge, and the title text ends where they
    // begin.
    EXPECT_EQ(l.dropDowns.right, 699);
    EXPECT_EQ(l.titleText.right, l.dropDowns.left);

    int32_t r, c;
    // The bottom-right pixel lies in the last cell; a point just above the grid hits none.
    ASSERT_TRUE(l.cellAt(702, 539, r, c));
    EXPECT_EQ(r, 4);
    EXPECT_EQ(c, 6);
    EXPECT_FALSE(l.cellAt(10, l.grid.top - 1, r, c));
    // Each navigation button is at least 12 wide, is found by buttonAt under its own NavButton
    // value, and lies right of the one before.
    for (int32_t i = 0; i < 4; ++i) {
        const Rect& b = l.buttons[size_t(i)];
        EXPECT_GE(b.width(), 12);
        EXPECT_EQ(l.buttonAt(b.left + 1, b.top + 1), NavButton(i));
        if (i) EXPECT_GT(b.left, l.buttons[size_t(i - 1)].right - 1);   // left to right
    }
    EXPECT_EQ(l.buttonAt(300, l.grid.top + 5), NavButton::None);
}

TEST(MonthLayout, NavigationWrapsMonthsAndCutsTheDay) {
    ViewState s;
    s.shownDate = {1, 31, 2026};
    // Moving from January 31 clamps the day to February's last, 28 in 2026 and 29 in 2024; a year
    // on from February 29, 2024 gives February 28, 2025.
    CalendarUpdate u = NavigateMonth(s, NavButton::NextMonth);
    EXPECT_EQ(s.shownDate, (Date{2, 28, 2026}));
    EXPECT_TRUE(u.rebuild);
    s.shownDate = {1, 31, 2024};
    NavigateMonth(s, NavButton::NextMonth);
    EXPECT_EQ(s.shownDate, (Date{2, 29, 2024}));
    NavigateMonth(s, NavButton::NextYear);
    EXPECT_EQ(s.shownDate, (Date{2, 28, 2025}));
    s.shownDate = {1, 15, 2026};
    NavigateMonth(s, NavButton::PreviousMonth);
    EXPECT_EQ(s.shownDate, (Date{12, 15, 2025}));
    s.shownDate = {12, 15, 2200};
    // December 2200 is the last month the view shows, so NextMonth keeps the date and asks for no
    // rebuild.
    EXPECT_FALSE(NavigateMonth(s, NavButton::NextMonth).rebuild);   // the last view month
    EXPECT_EQ(s.shownDate, (Date{12, 15, 2200}));
}

TEST(EventBlocks, HeightsFittingAndTheMoreMarker) {
    // Block heights here are 17 plain, 29 with the first flag and 33 with both; text widths lose
    // 11 or 7 pixels of a 100 wide cell depending on the flag.
    BlockMetrics m{16, 16, 12};
    EXPECT_EQ(eventBlockHeight(m, false, false), 17);
    EXPECT_EQ(eventBlockHeight(m, true, false), 29);
    EXPECT_EQ(eventBlockHeight(m, true, true), 33);
    EXPECT_EQ(eventTextWidth({0, 0, 100, 80}, true), 89);
    EXPECT_EQ(eventTextWidth({0, 0, 100, 80}, false), 93);

    // A block is drawn while 16 above, the blocks so far and 6 below fit: two plain blocks need 16
    // + 17 + 17 + 6 = 56, so 55 drops the second and sets more; at 70 the tall block needs 16 + 17
    // + 33 + 6 = 72.
    struct Case {
        int32_t cellHeight;
        std::vector<BlockRequest> blocks;
        std::vector<bool> drawn;
        bool more;
    } cases[] = {
        {38, {{false, false}}, {false}, true},    // 16 + 17 + 6 = 39 > 38: only the marker
        {39, {{false, false}}, {true}, false},
        {56, {{false, false}, {false, false}}, {true, true}, false},
        {55, {{false, false}, {false, false}}, {true, false}, true},
        // once one block finds no room, smaller later ones are left out too
        {70, {{false, false}, {true, true}, {false, false}}, {true, false, false}, true},
        {50, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellHeight);
        Rect cell{10, 100, 110, 100 + c.cellHeight};
        CellBlocks out = fitEventBlocks(m, cell, c.blocks);
        ASSERT_EQ(out.blocks.size(), c.drawn.size());
        for (size_t i = 0; i < c.drawn.size(); ++i) EXPECT_EQ(out.blocks[i].drawn, c.drawn[i]) << i;
        EXPECT_EQ(out.more, c.more);
    }
    CellBlocks two = fitEventBlocks(m, {10, 100, 110, 200}, {{false, false}, {true, true}});
    // Blocks are inset 4 pixels on each side of the cell, the first starts at 119, and the second
    // begins where the first ends, at 136.
    EXPECT_EQ(two.blocks[0].rect, (Rect{14, 119, 106, 136}));
    EXPECT_EQ(two.blocks[1].rect.top, 136);
    EXPECT_EQ(two.blocks[1].rect.height(), 33);

    EXPECT_EQ(moreArrowSize(16).width, 6);    // 16 -> 12
    EXPECT_EQ(moreArrowSize(16).height, 4);
    EXPECT_EQ(moreArrowSize(11).width, 4);    // 11 -> 8
    EXPECT_EQ(moreArrowSize(11).height, 3);
    EXPECT_EQ(moreArrowSize(13).width, 6);    // 13 -> 12, below 13: kept
}

TEST(EventBlocks, ColourPrecedenceEventThenCategoryThenDefault) {
    EventTable t;
    // Two categories: "Plain" with no colours, and "Work" with text and background colours and a
    // border.
    Category plain{}, framed{};
    setField(plain.name, "Plain");
    setField(framed.name, "Work");
    setField(framed.textColor, "#102030");
    setField(framed.backgroundColor, "A0B0C0");
    framed.border = 1;
    t.categories = {plain, framed};

    Event e{};
    // With no categories listed, the event gets the default text colour, no border and no
    // background.
    EventStyle s = resolveEventStyle(t, e, 0x123456);
    EXPECT_FALSE(s.border);
    EXPECT_FALSE(s.hasBackground);
    EXPECT_EQ(s.text, 0x123456u);

    // The first name that matches a category decides: "Nobody" matches none, "Plain" is taken, and
    // as it has no colours the default stays though "Work" follows.
    setField(e.categories, "Nobody, Plain, Work");   // the first known one counts
    s = resolveEventStyle(t, e, 0x123456);
    EXPECT_FALSE(s.border);
    EXPECT_EQ(s.text, 0x123456u);

    // Names match regardless of case. Colours are read as RRGGBB with or without '#' and stored
    // with the bytes reversed: "#102030" becomes 0x302010 and "A0B0C0" 0xC0B0A0.
    setField(e.categories, "work");
    s = resolveEventStyle(t, e, 0x123456);
    EXPECT_TRUE(s.border);   // the category's border even though the event has none
    EXPECT_TRUE(s.hasBackground);
    EXPECT_EQ(s.background, 0xC0B0A0u);
    EXPECT_EQ(s.text, 0x302010u);

    // The event's own foreground wins, "FF0000" giving 0x0000FF, while its unreadable background
    // leaves the category's.
    setField(e.foregroundColor, "FF0000");
    setField(e.backgroundColor, "zz");   // no colour: the category's stays
    s = resolveEventStyle(t, e, 0);
    EXPECT_EQ(s.text, 0x0000FFu);
    EXPECT_EQ(s.background, 0xC0B0A0u);
}

TEST(HoverTooltip, TextJoinsCaptionAndCommentAndIsCut) {
    StoredEvent s;
    s.syncCounts();
    OccurrenceCaption timed{"9:00 AM-10:00 AM", "Standup"};
    OccurrenceCaption plain{"", "Ada's 36th Birthday"};
    // Time line and caption are joined by one space, an empty time line adds nothing, and a
    // comment follows after "\r\n" or stands alone without a caption.
    EXPECT_EQ(hoverTooltipText(&timed, s), "9:00 AM-10:00 AM Standup");
    EXPECT_EQ(hoverTooltipText(&plain, s), "Ada's 36th Birthday");
    s.comment = "bring cake";
    s.syncCounts();
    EXPECT_EQ(hoverTooltipText(&plain, s), "Ada's 36th Birthday\r\nbring cake");
    EXPECT_EQ(hoverTooltipText(nullptr, s), "bring cake");

    // Past 2000 characters the text is cut to exactly 2000, the last three being "...".
    s.comment = std::string(3000, 'x');
    s.syncCounts();
    std::string cut = hoverTooltipText(&plain, s);
    EXPECT_EQ(cut.size(), 2000u);
    EXPECT_EQ(cut.substr(1994), "xxx...");
    // Caption, "\r\n" and this comment make exactly 2000 characters, kept whole.
    s.comment = std::string(2000 - plain.caption.size() - 2, 'y');
    s.syncCounts();
    EXPECT_EQ(hoverTooltipText(&plain, s).size(), 2000u);   // exactly 2000 stays whole
    EXPECT_EQ(hoverTooltipText(&plain, s).back(), 'y');
}

TEST(HoverTooltip, PlacementStaysInsideTheWorkArea) {
    // The tooltip goes 2 right of the pointer and 32 / 2 + 4 = 20 below it. At x 950 its right
    // edge, 1152, would pass 1024, so it moves to end there; at y 700 its bottom, 760, would pass
    // 738, so it goes above, ending 4 above the pointer; a too-wide tooltip starts at 0.
    Rect work{0, 0, 1024, 738};
    struct Case {
        int32_t x, y, w, h;
        Rect want;
    } cases[] = {
        {100, 100, 200, 40, {102, 120, 302, 160}},   // 2 right, 32/2 + 4 below
        {950, 100, 200, 40, {824, 120, 1024, 160}},  // moved left to fit
        {100, 700, 200, 40, {102, 656, 302, 696}},   // above the pointer
        {5, 100, 1200, 40, {0, 120, 1200, 160}},     // never left of the work area
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeHoverTooltip(c.x, c.y, 32, c.w, c.h, work), c.want) << c.x << "," << c.y;
}

TEST(DayPanel, ContextMenuByEventAndDay) {
    Event e{};
    e.type = Scheduled;
    e.setAckThroughDate({3, 11, 2026});
    // An event acknowledged through March 11 gets the acknowledged menu that day and the plain
    // event menu the day after; a holiday gets its own menu. Without an event, the flag picks
    // between a day with events and an empty day.
    EXPECT_EQ(dayPanelMenu(&e, {3, 12, 2026}, true), kMenuEvent);
    EXPECT_EQ(dayPanelMenu(&e, {3, 11, 2026}, true), kMenuEventAcknowledged);
    e.type = Holiday;
    EXPECT_EQ(dayPanelMenu(&e, {3, 11, 2026}, true), kMenuHoliday);
    EXPECT_EQ(dayPanelMenu(nullptr, {3, 11, 2026}, true), kMenuDayWithEvents);
    EXPECT_EQ(dayPanelMenu(nullptr, {3, 11, 2026}, false), kMenuEmptyDay);
}

}  // namespace
}  // namespace tavrin::views
