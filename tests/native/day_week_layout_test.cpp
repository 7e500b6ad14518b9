// The day and week views' model: columns and their events, the band and grid
// sizing, the overlap layout (with a property test against a brute-force
// maximum overlap), box geometry, hour labels and titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

#include "app/views/day_week_layout.h"
#include "support/test_env.h"

namespace tavrin::views {
namespace {

// Builds a Scheduled event on the given date with the daily, weekly and yearly intervals all set
// to 1 and the yearly month and day copied from that date, so a Daily, Weekly or Yearly frequency
// recurs every period from its start date; syncCounts runs last, after every field is set.
StoredEvent makeEvent(const std::string& name, int32_t month, int32_t day, int32_t year,
                      int32_t frequency = OneTime) {
    StoredEvent s;
    newEvent(s, month, day, year, -1);
    setField(s.ev.name, name);
    s.ev.type = Scheduled;
    s.ev.frequency = frequency;
    s.ev.dailyInterval = 1;
    s.ev.weeklyInterval = 1;
    s.ev.yearlyInterval = 1;
    s.ev.yearlyMonth = month;
    s.ev.yearlyDate = day;
    s.syncCounts();
    return s;
}

// Same as makeEvent but timed with the given start and end hour and minute; nothing here checks
// that the end follows the start.
StoredEvent timedEvent(const std::string& name, const Date& d, int32_t sh, int32_t sm, int32_t eh,
                       int32_t em) {
    StoredEvent s = makeEvent(name, d.month, d.day, d.year);
    s.ev.timed = 1;
    s.ev.startHour = sh;
    s.ev.startMinute = sm;
    s.ev.endHour = eh;
    s.ev.endMinute = em;
    return s;
}

// Forwards the stored comment and exceptions to addEvent; the tests ignore the returned value.
int32_t add(EventTable& t, const StoredEvent& s) { return addEvent(t, s.ev, s.comment, s.exceptions); }

// ---- Dates and columns -------------------------------------------------------------------

TEST(DayWeekDates, WeekFromStartOfWeekWithAndWithoutWeekends) {
    // Each case gives the shown day, the weekday weeks start on, the first of the two weekend
    // days, whether weekends are shown, and the expected first date and day count (7 with
    // weekends, 5 without).
    struct Case {
        Date shown;
        int32_t startWeek, startWeekend;
        bool showWeekends;
        Date first;
        size_t count;
    } cases[] = {
        {{12, 13, 2026}, 0, 6, true, {12, 13, 2026}, 7},   // a Sunday, weeks from Sunday
        {{12, 16, 2026}, 0, 6, true, {12, 13, 2026}, 7},
        {{12, 13, 2026}, 1, 6, true, {12, 7, 2026}, 7},    // weeks from Monday: back to Monday 7th
        {{12, 16, 2026}, 1, 6, false, {12, 14, 2026}, 5},  // Mon .. Fri
        {{12, 16, 2026}, 0, 6, false, {12, 14, 2026}, 5},  // Sun and Sat left out
        {{12, 16, 2026}, 0, 5, false, {12, 13, 2026}, 5},  // weekend Fri + Sat
        {{1, 1, 2027}, 0, 6, true, {12, 27, 2026}, 7},     // across the year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown.month << "/" << c.shown.day << " sw " << c.startWeek
                                        << " we " << c.startWeekend << " show " << c.showWeekends);
        std::vector<Date> d = weekViewDates(c.shown, c.startWeek, c.showWeekends, c.startWeekend);
        ASSERT_EQ(d.size(), c.count);
        EXPECT_EQ(d.front(), c.first);
        for (const Date& x : d) {
            if (!c.showWeekends) EXPECT_FALSE(isWeekendDay(dayOfWeek(x), c.startWeekend));
            // k is the day's offset from the week start, and it must stay within 0..6. For
            // example, showing Wednesday the 16th with weeks from Sunday starts the week on Sunday
            // the 13th, so Friday the 18th has k = 5.
            int64_t k = dayNumber(x) - dayNumber(weekStartDate(c.shown, c.startWeek));
            EXPECT_GE(k, 0);
            EXPECT_LT(k, 7);
        }
        EXPECT_TRUE(std::is_sorted(d.begin(), d.end(), [](const Date& a, const Date& b) {
            return dayNumber(a) < dayNumber(b);
        }));
    }
}

// Monday gets two timed events stored late-then-early and one untimed event, a Daily event starts
// earlier in the month, and a Saturday event falls outside the Monday to Friday columns.
TEST(DayWeekColumns, SplitIntoUntimedAndTimedInTableOrderAcrossGaps) {
    EventTable t;
    const Date mon{12, 14, 2026}, tue{12, 15, 2026}, sat{12, 19, 2026};
    add(t, timedEvent("late", mon, 15, 0, 16, 0));
    add(t, makeEvent("all day", mon.month, mon.day, mon.year));
    add(t, timedEvent("early", mon, 9, 0, 10, 0));
    add(t, makeEvent("daily", 12, 1, 2026, Daily));
    add(t, makeEvent("saturday", sat.month, sat.day, sat.year));
    std::vector<Date> dates = weekViewDates(tue, 0, false, 6);   // Mon .. Fri
    std::vector<DayColumn> cols;
    // The empty filter lets every event in, as the counts below show; column entries are indices
    // into t.events.
    ASSERT_TRUE(BuildDayColumns(t, dates, {}, cols));
    ASSERT_EQ(cols.size(), 5u);
    auto name = [&](int32_t i) { return std::string(fieldText(t.events[size_t(i)].ev.name)); };
    EXPECT_EQ(cols[0].date, mon);
    ASSERT_EQ(cols[0].timed.size(), 2u);
    // Whatever order the table keeps, the column keeps it.
    EXPECT_LT(cols[0].timed[0], cols[0].timed[1]);
    // Monday's untimed list holds "all day" and "daily"; only its size and the presence of "all
    // day" are checked, so their order is not pinned.
    std::vector<std::string> untimed;
    for (int32_t i : cols[0].untimed) untimed.push_back(name(i));
    EXPECT_EQ(untimed.size(), 2u);
    EXPECT_NE(std::find(untimed.begin(), untimed.end(), "all day"), untimed.end());
    // Tuesday to Friday each hold only the recurring Daily event, and the Saturday event appears
    // in no column.
    for (size_t c = 1; c < 5; ++c) {
        ASSERT_EQ(cols[c].untimed.size(), 1u) << c;
        EXPECT_EQ(name(cols[c].untimed[0]), "daily");
        EXPECT_TRUE(cols[c].timed.empty());
    }
    // A filter leaves events out.
    ASSERT_TRUE(BuildDayColumns(t, dates, [](const StoredEvent& s) { return !s.ev.timed; }, cols));
    EXPECT_TRUE(cols[0].timed.empty());
}

// FillRangeEvents over exactly the month grid's span must give every day the same event indices,
// in the same order, as FillMonthEvents gave the grid's cells, for weekly, yearly and one-time
// events alike.
TEST(DayWeekColumns, RangeEventsMatchTheMonthGrid) {
    EventTable t;
    add(t, makeEvent("weekly", 11, 3, 2026, Weekly));
    add(t, makeEvent("yearly", 12, 25, 2020, Yearly));
    add(t, makeEvent("one", 12, 1, 2026));
    MonthGrid g;
    BuildMonthGrid(12, 2026, 0, g);
    ASSERT_TRUE(FillMonthEvents(t, g, {}, false));
    std::vector<std::vector<int32_t>> days;
    // This covers every cell of the grid, including the leading and trailing days from the
    // neighbouring months.
    const int32_t n = g.rowCount * kMonthColumns;
    ASSERT_TRUE(FillRangeEvents(t, g.firstDate(), n, {}, days));
    ASSERT_EQ(days.size(), size_t(n));
    for (int32_t k = 0; k < n; ++k) EXPECT_EQ(days[size_t(k)], g.cells[size_t(k)].events) << k;
}

// ---- Sizing ------------------------------------------------------------------------

TEST(DayWeekBands, HeightsFollowTheShrinkingRule) {
    // A is the available height, n the untimed line count, p the pitch and rows the grid's row
    // count. Worked case: with 10 lines in 600 px the band gets 140, which leaves 458 after the 2
    // px gap. The grid floors that to 22 rows, 440 px, and the remaining 18 px go back to the
    // band, giving 158. In every case gridRange is rows minus the rows shown: 48 − 22 = 26.
    struct Case {
        int32_t A, n, p, rows;
        int32_t band, grid, bandRange, gridRange;
    } cases[] = {
        // Everything fits: the whole grid and one band line.
        {2000, 0, 20, 48, 2000 - 960 - 2, 960, 0, 0},
        // 600 px, 48 rows of 20: the band stays one line, the grid shrinks.
        {600, 1, 20, 48, 38, 560, 0, 20},
        // Ten untimed lines in 600 px: band shrinks to a quarter (150 -> 140, the
        // first multiple of p not above 150), then the grid to fit.
        {600, 10, 20, 48, 158, 440, 3, 26},
        // Very small area: the grid keeps one row.
        {10, 3, 20, 48, 0, 20, 2, 47},
        // 60-minute grid (24 rows) with room to spare.
        {800, 2, 16, 24, 800 - 384 - 2, 384, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "A " << c.A << " n " << c.n);
        BandSizes s = sizeDayWeekBands(c.A, c.n, c.p, c.rows);
        EXPECT_EQ(s.gridHeight, c.grid);
        EXPECT_EQ(s.bandHeight, c.band);
        EXPECT_EQ(s.bandRange, c.bandRange);
        EXPECT_EQ(s.gridRange, c.gridRange);
        // The grid always shows at least one row, and its height is always a whole number of rows.
        EXPECT_EQ(s.gridRowsShown, std::max(1, c.grid / c.p));
        EXPECT_EQ(s.gridHeight % c.p, 0);
    }
}

// gridRows is 1440 / g, so 30 gives 48 rows. The expected first row is the row one hour before the
// working day's start: (480 − 60) / 30 = 14 and (480 − 60) / 5 = 84. When 30 − 60 goes below zero
// it clamps to 0, and an unsupported grid of 7 gives the same result as 30.
TEST(DayWeekGrid, RowsAndFirstRowFromTheWorkingDay) {
    struct Case {
        int32_t g, workdayStart, rows, firstRow;
    } cases[] = {
        {30, 480, 48, 14}, {15, 480, 96, 28},   // 30 -> 15 doubles the rows
        {60, 480, 24, 7},  {5, 480, 288, 84},  {10, 30, 144, 0},   // not below 0
        {7, 480, 48, 14},  // an invalid grid counts as 30
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gridRows(c.g), c.rows) << c.g;
        EXPECT_EQ(initialFirstRow(c.workdayStart, c.g), c.firstRow) << c.g;
    }
}

// ---- Overlap layout -------------------------------------------------------------------

TEST(DayWeekOverlap, TheThreeEventChainSharesTwoColumns) {
    // 9:00-10:00, 9:30-10:30, 10:00-11:00 on a 30-minute grid, in every input order.
    std::vector<TimedInterval> base = {{540, 600}, {570, 630}, {600, 660}};
    // Each permutation feeds the intervals in a different input order. Slot k belongs to input
    // position k, so the expected column comes from perm[k]. Only the middle interval, 570–630,
    // moves to column 2, because 540–600 and 600–660 only touch at 600, and the half-open ends do
    // not count that as an overlap.
    std::vector<size_t> perm = {0, 1, 2};
    do {
        std::vector<TimedInterval> in;
        for (size_t i : perm) in.push_back(base[i]);
        std::vector<OverlapSlot> s = layoutOverlaps(in);
        for (size_t k = 0; k < 3; ++k) {
            const OverlapSlot& slot = s[k];
            EXPECT_EQ(slot.totalColumns, 2);
            int32_t expected = perm[k] == 1 ? 2 : 1;
            EXPECT_EQ(slot.column, expected) << "event " << perm[k];
            EXPECT_EQ(slot.columnsNeeded, 2);
        }
    } while (std::next_permutation(perm.begin(), perm.end()));
}

TEST(DayWeekOverlap, SmallCases) {
    // The three vectors are per-input expectations of columnsNeeded, totalColumns and column. In
    // "late first in input" the earlier-starting interval still gets column 1, so columns follow
    // start times, not input order. In "nested" both short intervals share column 2 because they
    // don't overlap each other.
    struct Case {
        const char* what;
        std::vector<TimedInterval> in;
        std::vector<int32_t> needed, total, column;
    } cases[] = {
        {"alone", {{60, 120}}, {1}, {1}, {1}},
        {"touching", {{60, 120}, {120, 180}}, {1, 1}, {1, 1}, {1, 1}},
        {"nested", {{60, 240}, {90, 120}, {150, 180}}, {2, 2, 2}, {2, 2, 2}, {1, 2, 2}},
        {"three at once", {{60, 120}, {60, 120}, {60, 120}}, {3, 3, 3}, {3, 3, 3}, {1, 2, 3}},
        {"two components", {{60, 120}, {90, 150}, {300, 360}}, {2, 2, 1}, {2, 2, 1}, {1, 2, 1}},
        {"late first in input", {{600, 660}, {540, 620}}, {2, 2}, {2, 2}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<OverlapSlot> s = layoutOverlaps(c.in);
        ASSERT_EQ(s.size(), c.in.size());
        for (size_t k = 0; k < s.size(); ++k) {
            EXPECT_EQ(s[k].columnsNeeded, c.needed[k]) << k;
            EXPECT_EQ(s[k].totalColumns, c.total[k]) << k;
            EXPECT_EQ(s[k].column, c.column[k]) << k;
        }
    }
}

// Brute force: components by overlap, and in each the most intervals that
// cover one instant (an interval graph's largest clique is found at a start).
std::vector<int32_t> bruteMaxOverlap(const std::vector<TimedInterval>& v) {
    const size_t n = v.size();
    std::vector<size_t> comp(n);
    std::iota(comp.begin(), comp.end(), size_t(0));
    std::function<size_t(size_t)> root = [&](size_t x) { return comp[x] == x ? x : comp[x] = root(comp[x]); };
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n; ++b)
            if (intervalsOverlap(v[a], v[b])) comp[root(a)] = root(b);
    std::vector<int32_t> best(n, 0);
    for (size_t a = 0; a < n; ++a) {
        int32_t cover = 0;
        for (size_t b = 0; b < n; ++b)
            if (v[b].start <= v[a].start && v[a].start < v[b].end) ++cover;
        best[root(a)] = std::max(best[root(a)], cover);
    }
    std::vector<int32_t> out(n);
    for (size_t a = 0; a < n; ++a) out[a] = best[root(a)];
    return out;
}

TEST(DayWeekOverlap, PropertyNoSharedColumnAndTotalIsTheMaximumOverlap) {
    // A fixed seed makes every round reproducible, and each failure message names its round.
    std::mt19937 rng(20261213);
    const int32_t grids[] = {5, 10, 15, 30, 60};
    for (int round = 0; round < 3000; ++round) {
        const int32_t g = grids[round % 5];
        // Every third round draws up to 40 intervals and the others up to 12, so both crowded and
        // small inputs occur.
        const size_t n = size_t(1 + rng() % (round % 3 == 0 ? 40 : 12));
        // Narrow days give dense overlaps, wide ones sparse.
        const int32_t span = round % 2 ? 240 : 1440;
        std::vector<TimedInterval> v;
        for (size_t i = 0; i < n; ++i) {
            // The start lies in 0..span−2 and the length in 0..180 minutes, and the end is clamped
            // to minute 1439. effectiveInterval then applies the grid's minimum length, so an
            // interval may still run past 1440.
            int32_t start = int32_t(rng() % uint32_t(span - 1));
            int32_t length = int32_t(rng() % 181);
            // The StoredEvent only carries the times, because effectiveInterval reads nothing but
            // e.ev here.
            StoredEvent e;
            e.ev.startHour = start / 60;
            e.ev.startMinute = start % 60;
            int32_t end = std::min(start + length, 1439);
            e.ev.endHour = end / 60;
            e.ev.endMinute = end % 60;
            v.push_back(effectiveInterval(e.ev, g));
        }
        std::vector<OverlapSlot> s = layoutOverlaps(v);
        std::vector<int32_t> expected = bruteMaxOverlap(v);
        for (size_t a = 0; a < n; ++a) {
            ASSERT_EQ(s[a].totalColumns, expected[a]) << "round " << round << " event " << a;
            // The largest group of mutual overlaps holding a: the most events
            // covering any one minute of a.
            int32_t most = 0;
            // Intervals are half-open whole minutes, so checking each integer minute of a finds
            // the largest number of events sharing any instant with a. That count is what
            // columnsNeeded must equal.
            for (int32_t t = v[a].start; t < v[a].end; ++t) {
                int32_t c = 0;
                for (const TimedInterval& o : v) c += o.start <= t && t < o.end;
                most = std::max(most, c);
            }
            ASSERT_EQ(s[a].columnsNeeded, most) << "round " << round << " event " << a;
            ASSERT_GE(s[a].column, 1);
            ASSERT_LE(s[a].column, s[a].totalColumns);
            ASSERT_LE(s[a].columnsNeeded, s[a].totalColumns);
            // No two overlapping intervals may ever share a column.
            for (size_t b = a + 1; b < n; ++b)
                if (intervalsOverlap(v[a], v[b]))
                    ASSERT_NE(s[a].column, s[b].column) << "round " << round << " events " << a << "," << b;
        }
    }
}

// Each case gives the grid size, the start and end times, and the expected interval in minutes. An
// event shorter than one grid step, including a zero-length or reversed one, ends at start + g:
// 540 + 30 = 570. The start is not snapped to the grid, so 23:30 on a 60-minute grid gives
// 1410–1470, which passes midnight.
TEST(DayWeekOverlap, ShortEventsLastOneGridStep) {
    struct Case {
        int32_t g, sh, sm, eh, em, start, end;
    } cases[] = {
        {30, 9, 0, 9, 5, 540, 570},    // 5 minutes on a 30-minute grid
        {30, 9, 0, 9, 0, 540, 570},
        {30, 9, 0, 8, 0, 540, 570},    // end before start
        {15, 9, 0, 10, 0, 540, 600},
        {60, 23, 30, 23, 45, 1410, 1470},
    };
    for (const Case& c : cases) {
        Event e{};
        e.startHour = c.sh; e.startMinute = c.sm; e.endHour = c.eh; e.endMinute = c.em;
        TimedInterval t = effectiveInterval(e, c.g);
        EXPECT_EQ(t.start, c.start);
        EXPECT_EQ(t.end, c.end);
    }
}

// ---- Geometry -----------------------------------------------------------------------

TEST(DayWeekGeometry, BoxesFromColumnsAndTimes) {
    // The boxes span x 10..310. Their width is split evenly by totalColumns (150 for two columns,
    // 100 for three), and the last column ends exactly at x1. The top is gridTop + (start − 420) ×
    // 20 / 30, so 435 gives 110 and 360 gives 60. The bottom is inclusive: 420–480 spans 40 px,
    // ending at 139. The 5-minute box still gets a full row, 110..129.
    TimeGridGeometry g{100, 20, 30, 14};   // grid top 100, pitch 20, 30 minutes, first row 7:00
    struct Case {
        int32_t column, total, start, end;
        Rect box;
    } cases[] = {
        {1, 1, 420, 480, {10, 100, 310, 139}},      // 7:00-8:00: two rows at the top
        {1, 2, 420, 480, {10, 100, 160, 139}},
        {2, 2, 420, 480, {160, 100, 310, 139}},     // the last column reaches x1
        {3, 3, 435, 440, {210, 110, 310, 129}},     // 7:15: half a row down, at least one row high
        {1, 3, 360, 390, {10, 60, 110, 79}},        // above the visible rows
    };
    for (const Case& c : cases) {
        OverlapSlot s;
        s.column = c.column;
        s.totalColumns = c.total;
        Rect r = timedBoxRect(g, 10, 310, s, {c.start, c.end});
        EXPECT_EQ(r, c.box) << c.column << "/" << c.total << " " << c.start;
    }
    // yToTime works in whole rows from the first row's 420 minutes. At 139 px, (139 − 100) / 20 is
    // one row, giving 450, while 99 px falls a row above, giving 390. Results clamp to 0 and to
    // 1410, the start of the last 30-minute row.
    EXPECT_EQ(yToTime(g, 100), 420);
    EXPECT_EQ(yToTime(g, 139), 450);
    EXPECT_EQ(yToTime(g, 99), 390);
    EXPECT_EQ(yToTime(g, 100000), 1410);
    EXPECT_EQ(yToTime(g, -100000), 0);
    EXPECT_EQ(boxCornerSize(20), 8);
    EXPECT_EQ(boxCornerSize(11), 5);
}

TEST(DayWeekGeometry, WeekLayoutShareOfColumnsAndBands) {
    std::vector<Date> dates = weekViewDates({12, 16, 2026}, 0, false, 6);
    DayWeekMetrics m;
    m.pitch = 20;
    m.labelWidth = 50;
    m.scrollBarWidth = 16;
    m.dropDownsWidth = 200;
    // The right edge is 816 − 16 = 800 and the columns start after the 50 px labels, so each of
    // the five days gets 750 / 5 = 150 px. The requested first row of 999 is clamped to
    // sizes.gridRange.
    DayWeekLayout l = LayoutDayWeek({0, 0, 816, 700}, true, dates, 3, 30, 999, 5, m);
    ASSERT_EQ(l.columns.size(), 5u);
    EXPECT_EQ(l.columns.front().grid.left, 50);
    EXPECT_EQ(l.columns.back().grid.right, 800);
    for (size_t i = 0; i + 1 < l.columns.size(); ++i) {
        EXPECT_EQ(l.columns[i].grid.right, l.columns[i + 1].grid.left);
        EXPECT_EQ(l.columns[i].grid.width(), 150);
    }
    EXPECT_EQ(l.gridArea.bottom, 700);
    EXPECT_EQ(l.gridArea.height(), l.sizes.gridHeight);
    // The band ends 2 px above the grid, the same gap sizeDayWeekBands subtracts.
    EXPECT_EQ(l.bandArea.bottom + 2, l.gridArea.top);
    EXPECT_EQ(l.grid.firstRow, l.sizes.gridRange);   // clamped
    EXPECT_EQ(l.firstUntimedRow, l.sizes.bandRange);
    EXPECT_FALSE(l.weekendsCheck.width() <= 0);
    // columnAt maps an x to a day index, and x = 10 lies in the label strip, so it gives −1.
    EXPECT_EQ(l.columnAt(60), 0);
    EXPECT_EQ(l.columnAt(799), 4);
    EXPECT_EQ(l.columnAt(10), -1);
    // The day view passes false and a single date, so the weekends checkbox gets no width and the
    // one column still reaches x = 800.
    DayWeekLayout d = LayoutDayWeek({0, 0, 816, 700}, false, {dates[0]}, 0, 30, 14, 0, m);
    EXPECT_EQ(d.weekendsCheck.width(), 0);
    ASSERT_EQ(d.columns.size(), 1u);
    EXPECT_EQ(d.columns[0].grid.right, 800);
}

// The three events form the same 9:00/9:30/10:00 chain as the overlap test, stored out of start
// order.
TEST(DayWeekGeometry, BoxesOfAColumnAreLaidOutFromTheTable) {
    EventTable t;
    const Date day{12, 14, 2026};
    // Stored out of start order on purpose.
    add(t, timedEvent("c", day, 10, 0, 11, 0));
    add(t, timedEvent("a", day, 9, 0, 10, 0));
    add(t, timedEvent("b", day, 9, 30, 10, 30));
    std::vector<DayColumn> cols;
    ASSERT_TRUE(BuildDayColumns(t, {day}, {}, cols));
    DayWeekMetrics m;
    m.pitch = 20;
    // The 2000 px height fits all 48 rows, and the first row is 0. A box's top is therefore
    // gridTop + start / 30 × 20; for example, 570 minutes gives 19 rows, 380 px down.
    DayWeekLayout l = LayoutDayWeek({0, 0, 500, 2000}, false, {day}, 0, 30, 0, 0, m);
    std::vector<TimedBox> boxes = layoutTimedBoxes(t, cols, l);
    ASSERT_EQ(boxes.size(), 3u);
    // Every pair of overlapping boxes must occupy disjoint x ranges.
    for (const TimedBox& a : boxes)
        for (const TimedBox& b : boxes)
            if (&a != &b && intervalsOverlap(a.interval, b.interval)) {
                bool apart = a.rect.right <= b.rect.left || b.rect.right <= a.rect.left;
                EXPECT_TRUE(apart) << fieldText(t.events[size_t(a.event)].ev.name);
            }
    for (const TimedBox& b : boxes) {
        EXPECT_EQ(b.date, day);
        EXPECT_EQ(b.slot.totalColumns, 2);
        EXPECT_EQ(b.rect.top, l.grid.gridTop + b.interval.start / 30 * 20);
    }
}

// Each case gives the first row, the range, the delta and the expected result. The sum is clamped
// to 0..range, so 3 − 30 gives 0, 3 + 30 gives 10, and a range of 0 always gives 0.
TEST(DayWeekGeometry, ScrollingStaysInRange) {
    struct Case {
        int32_t first, range, delta, out;
    } cases[] = {{5, 10, 1, 6}, {10, 10, 1, 10}, {0, 10, -1, 0}, {3, 10, -30, 0}, {3, 10, 30, 10}, {3, 0, 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(scrollGridRow(c.first, c.range, c.delta), c.out);
}

// ---- Labels and titles ------------------------------------------------------------------

TEST(DayWeekLabels, HourLabelsOnBothClocks) {
    // Tall labels split the hour from "am"/"pm" (or "00" on the 24-hour clock). Short labels are
    // one string with an empty suffix, and midnight reads "12 am" or "0:00".
    struct Case {
        int32_t hour;
        bool h24, tall;
        const char* number;
        const char* suffix;
    } cases[] = {
        {0, false, true, "12", "am"}, {9, false, true, "9", "am"},   {12, false, true, "12", "pm"},
        {13, false, true, "1", "pm"}, {23, false, true, "11", "pm"}, {0, true, true, "0", "00"},
        {17, true, true, "17", "00"}, {0, false, false, "12 am", ""}, {7, false, false, "7 am", ""},
        {12, false, false, "12 pm", ""}, {18, false, false, "6 pm", ""}, {0, true, false, "0:00", ""},
        {21, true, false, "21:00", ""},
    };
    for (const Case& c : cases) {
        HourLabel l = hourLabel(c.hour, c.h24, c.tall);
        EXPECT_EQ(l.number, c.number) << c.hour;
        EXPECT_EQ(l.suffix, c.suffix) << c.hour;
    }
    EXPECT_TRUE(hourLabelIsTall(30, 20, 40));
    EXPECT_FALSE(hourLabelIsTall(60, 20, 21));
}

// The title names the month once when both days share it, both months when it changes, and both
// years only when the year changes.
TEST(DayWeekLabels, Titles) {
    struct Case {
        Date a, b;
        const char* text;
    } cases[] = {
        {{12, 13, 2026}, {12, 19, 2026}, "December 13 - 19, 2026"},
        {{11, 29, 2026}, {12, 5, 2026}, "November 29 - December 5, 2026"},
        {{12, 27, 2026}, {1, 2, 2027}, "December 27, 2026 - January 2, 2027"},
    };
    for (const Case& c : cases) EXPECT_EQ(weekTitle(c.a, c.b), c.text);
    EXPECT_EQ(dayTitle({12, 13, 2026}), "Sunday, December 13, 2026");
    EXPECT_EQ(dayTitle({2, 29, 2024}), "Thursday, February 29, 2024");
}

}  // namespace
}  // namespace tavrin::views
