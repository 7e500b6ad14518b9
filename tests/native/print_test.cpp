// Printing and the wallpaper: page geometry, calendar pages and headings,
// list strips and pages, Page Setup values, detail rows, the printer status
// line, the wallpaper's placement, triggers and bitmap file.
#include <gtest/gtest.h>

#include <cstring>

#include "app/print/detail_pages.h"
#include "app/print/list_pages.h"
#include "app/print/page_geometry.h"
#include "app/print/page_setup.h"
#include "app/print/print_job.h"
#include "app/print/wallpaper.h"
#include "common/recurrence_text.h"

namespace tavrin::print {
namespace {

// A4 at 300 dpi with a quarter-inch unprintable border (75 px each side).
constexpr PrinterPage kA4{2480, 3508, 75, 75, 2330, 3358, 300, 300};

// Margins are given in thousandths of an inch and turned into printer pixels per axis, then offset
// by the unprintable border. For the first case a 1000 margin at 300 dpi is 300 px from the paper
// edge, so left is 300 - 75 = 225 and right is 2480 - 300 - 75 = 2105. The third case uses 200 ×
// 100 dpi: a top margin of 2000 is 200 px, and a right margin of 1500 is 300 px, so right = 1700 -
// 300 = 1400.
TEST(PrintGeometry, PrintableRectFromPaperEdges) {
    struct Case {
        const char* what;
        PrinterPage page;
        Margins m;
        bool ok;
        Rect r;
    } cases[] = {
        {"one inch all round", kA4, {1000, 1000, 1000, 1000}, true, {225, 225, 2105, 3133}},
        {"margins inside the unprintable border stop at it", kA4, {100, 0, 0, 100}, true,
         {0, 0, 2330, 3358}},
        {"different horizontal and vertical resolution", {1700, 1100, 0, 0, 1700, 1100, 200, 100},
         {500, 2000, 1500, 1000}, true, {100, 200, 1400, 1000}},
        {"left and right meet", kA4, {4200, 1000, 4200, 1000}, false, {}},
        {"top and bottom overlap", kA4, {1000, 6000, 1000, 6000}, false, {}},
        {"huge margin does not overflow", kA4, {INT32_MAX, 0, 0, 0}, false, {}},
        {"negative margin counts as none", kA4, {-5000, 1000, 1000, 1000}, true, {0, 225, 2105, 3133}},
        {"a driver without resolution", {2480, 3508, 0, 0, 2480, 3508, 0, 0}, {}, false, {}},
    };
    // Each case is traced by its text, so a failure names the case rather than an index into the
    // table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing result means the margins leave no room or the page cannot be measured. The
        // rectangle is only compared when there is one.
        std::optional<Rect> r = printableRect(c.page, c.m);
        ASSERT_EQ(r.has_value(), c.ok);
        // The expected rectangle of a rejected case is empty and is never compared.
        if (!r) continue;
        EXPECT_EQ(r->left, c.r.left);
        EXPECT_EQ(r->top, c.r.top);
        EXPECT_EQ(r->right, c.r.right);
        EXPECT_EQ(r->bottom, c.r.bottom);
    }
    // Letter paper, 8.5 × 11 inches: 4.25-inch side margins leave nothing.
    EXPECT_TRUE(marginsLeaveRoom(8500, 11000, {1000, 1000, 1000, 1000}));
    // Margins that add up exactly to the paper width count as no room: 4250 + 4250 = 8500.
    EXPECT_FALSE(marginsLeaveRoom(8500, 11000, {4250, 1000, 4250, 1000}));
    // The same rule holds vertically: a top margin equal to the whole 11000 height leaves nothing.
    EXPECT_FALSE(marginsLeaveRoom(8500, 11000, {0, 11000, 0, 0}));
}

// Screen font heights are scaled by printer dpi over screen dpi and rounded away from zero, so the
// sign of the height is kept. For example, -13 × 300 / 96 = -40.625 becomes -41, and 16 × 600 / 96
// = 100 exactly. A screen dpi of 0 returns the height unchanged instead of dividing by zero.
TEST(PrintGeometry, FontHeightsScaleByResolution) {
    struct { int32_t screen, printer, screenDpi, expect; } cases[] = {
        {-13, 300, 96, -41},   // -40.6 rounds away from zero
        {16, 600, 96, 100},
        {-11, 96, 96, -11},
        {12, 300, 0, 12},      // no screen resolution: unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(printerFontHeight(c.screen, c.printer, c.screenDpi), c.expect);
}

// Page counts and headings are checked for each calendar kind over a from/to range given as month,
// day, year. A month range counts every month it touches, so March 15 to May 2 makes three pages.
// With Monday weeks, March 1, 2026, a Sunday, falls in the week of February 23, and March 16
// starts a fourth page. A reversed range, an impossible date such as February 30, or the List kind
// gives no pages.
TEST(PrintCalendar, PagesAndHeadingsOverRanges) {
    // The first field picks the week's first day (1 here, 0 in the Sunday-week rules below), and
    // the third says whether weekend days are shown.
    const WeekRule mondayWeeks{1, 6, true};
    struct Case {
        const char* what;
        PrintKind kind;
        Date from, to;
        int64_t pages;
        std::vector<std::string> headings;   // of the first pages
    } cases[] = {
        {"a month range touching three months", PrintKind::Month, {3, 15, 2026}, {5, 2, 2026}, 3,
         {"March 2026", "April 2026", "May 2026"}},
        {"months across a year end", PrintKind::Month, {11, 30, 2025}, {2, 1, 2026}, 4,
         {"November 2025", "December 2025", "January 2026", "February 2026"}},
        {"one day", PrintKind::Day, {7, 4, 2026}, {7, 4, 2026}, 1, {"July 4, 2026"}},
        {"days over a leap day", PrintKind::Day, {2, 28, 2028}, {3, 1, 2028}, 3,
         {"February 28, 2028", "February 29, 2028", "March 1, 2028"}},
        {"a week across two years", PrintKind::Week, {12, 29, 2025}, {1, 4, 2026}, 1,
         {"December 29, 2025 - January 4, 2026"}},
        {"weeks cut at the week's first day", PrintKind::Week, {3, 1, 2026}, {3, 16, 2026}, 4,
         {"February 23 - March 1, 2026", "March 2 - 8, 2026", "March 9 - 15, 2026",
          "March 16 - 22, 2026"}},
        {"years", PrintKind::Year, {6, 1, 2026}, {1, 1, 2028}, 3, {"2026", "2027", "2028"}},
        {"to before from", PrintKind::Month, {5, 2, 2026}, {3, 15, 2026}, 0, {}},
        {"an invalid date", PrintKind::Day, {2, 30, 2026}, {3, 1, 2026}, 0, {}},
        {"a list is no calendar", PrintKind::List, {1, 1, 2026}, {1, 1, 2026}, 0, {}},
    };
    // Headings are only checked for the pages listed, which may be fewer than the page count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An ASSERT stops the case, so no headings are read for a page count that is already
        // wrong.
        ASSERT_EQ(calendarPageCount(c.kind, c.from, c.to, mondayWeeks), c.pages);
        // Page i is found by index from the range start, so the test steps through pages without
        // carrying state from one page to the next.
        for (size_t i = 0; i < c.headings.size(); ++i)
            EXPECT_EQ(calendarPageHeading(c.kind, calendarPage(c.kind, c.from, int64_t(i), mondayWeeks)),
                      c.headings[i]);
    }
    // A range is valid when it ends on or after its start; a single day is enough.
    EXPECT_FALSE(validCalendarRange({5, 2, 2026}, {3, 15, 2026}));
    EXPECT_TRUE(validCalendarRange({5, 2, 2026}, {5, 2, 2026}));
}

// The days shown on a week page follow the week rule. March 11, 2026 is a Wednesday, so its Sunday
// week runs March 8 to 14. Without weekends only Monday 9 to Friday 13 remain, and the page
// heading covers just those days. April 1, 2026 falls in the week of March 29, so that heading
// names both months.
TEST(PrintCalendar, WeekColumnsFollowTheWeekView) {
    // Sunday weeks without weekends: Monday .. Friday only, and the heading
    // spans the shown days.
    WeekRule noWeekends{0, 6, false};
    CalendarPage page = calendarPage(PrintKind::Week, {3, 11, 2026}, 0, noWeekends);
    std::vector<Date> dates = weekPageDates(page, noWeekends);
    ASSERT_EQ(dates.size(), 5u);
    // Column headings pair a short weekday name with the day of the month.
    EXPECT_EQ(weekColumnHeading(dates.front()), "Mon (9)");
    EXPECT_EQ(weekColumnHeading(dates.back()), "Fri (13)");
    EXPECT_EQ(calendarPageHeading(PrintKind::Week, page), "March 9 - 13, 2026");
    WeekRule all{0, 6, true};
    page = calendarPage(PrintKind::Week, {3, 11, 2026}, 0, all);
    EXPECT_EQ(weekPageDates(page, all).size(), 7u);
    EXPECT_EQ(calendarPageHeading(PrintKind::Week, page), "March 8 - 14, 2026");
    // Across two months.
    page = calendarPage(PrintKind::Week, {4, 1, 2026}, 0, all);
    EXPECT_EQ(calendarPageHeading(PrintKind::Week, page), "March 29 - April 4, 2026");
    // The list heading is built from a single date.
    EXPECT_EQ(listHeading({12, 13, 2026}), "Event List for December 13, 2026");
}

// List columns are packed from left to right into strips no wider than the page. A new strip
// starts when the next column would pass the page width: 250 + 250 = 500 fits in 600, but a third
// 250 would make 750. A column wider than the page gets a strip of its own, marked clipped. No
// columns still give one empty strip, [0, 0).
TEST(PrintList, StripsOfColumns) {
    struct Case {
        const char* what;
        std::vector<int32_t> widths;
        int32_t page;
        std::vector<std::pair<size_t, size_t>> strips;
        std::vector<bool> clipped;
    } cases[] = {
        {"all fit", {100, 200, 300}, 600, {{0, 3}}, {false}},
        {"exactly the page", {300, 300}, 600, {{0, 2}}, {false}},
        {"the third starts a new strip", {250, 250, 250}, 600, {{0, 2}, {2, 3}}, {false, false}},
        {"an over-wide column gets its own clipped strip", {100, 900, 100}, 600,
         {{0, 1}, {1, 2}, {2, 3}}, {false, true, false}},
        {"over-wide first", {700, 100, 100}, 600, {{0, 1}, {1, 3}}, {true, false}},
        {"no columns", {}, 600, {{0, 0}}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each strip's end is exclusive, so {0, 2} holds columns 0 and 1.
        std::vector<ListStrip> s = packListColumns(c.widths, c.page);
        ASSERT_EQ(s.size(), c.strips.size());
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].first, c.strips[i].first);
            EXPECT_EQ(s[i].end, c.strips[i].second);
            EXPECT_EQ(s[i].clipped, bool(c.clipped[i]));
            // Even a clipped strip reports a width no larger than the page.
            EXPECT_LE(s[i].width, c.page);
        }
    }
}

// Grid width is 0 when the grid is off. The expected printed column width, 650, equals 100 × 520 /
// 80 for that case.
TEST(PrintList, RowsAndPages) {
    EXPECT_EQ(listGridWidth(true, 2), 1);
    EXPECT_EQ(listGridWidth(true, 25), 6);
    EXPECT_EQ(listGridWidth(false, 25), 0);
    EXPECT_EQ(listRowHeight(50, 4, 6), 67);
    EXPECT_EQ(printedColumnWidth(100, 520, 80), 650);
    struct Case {
        const char* what;
        int32_t rows, pageHeight, rowHeight, headerRow, strips;
        int32_t perPage, rowPages;
        int64_t pages;
    } cases[] = {
        // header block 3 × 60 + 3 = 183; (1000 - 183) / 50 = 16 rows a page
        {"forty rows", 40, 1000, 50, 60, 1, 16, 3, 3},
        {"forty rows in two strips", 40, 1000, 50, 60, 2, 16, 3, 6},
        {"exactly full", 32, 1000, 50, 60, 1, 16, 2, 2},
        {"no rows still prints the headers", 0, 1000, 50, 60, 1, 16, 1, 1},
        {"a row taller than the room still gets a page each", 3, 300, 500, 60, 1, 1, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a 60-pixel header row, the header block is 183. Rows per page is (1000 - 183) / 50
        // = 16, rounded down. Forty rows need 3 row pages, and the page count is row pages times
        // strips, so two strips make 6. No rows still give one page so the headers print. A row
        // taller than the room is counted as one row per page, so 3 rows make 3 pages.
        ListPagination p = paginateList(c.rows, c.pageHeight, c.rowHeight, c.headerRow, c.strips);
        EXPECT_EQ(p.rowsPerPage, c.perPage);
        EXPECT_EQ(p.rowPages, c.rowPages);
        EXPECT_EQ(p.pageCount, c.pages);
        // Every row is on exactly one page of each strip.
        std::vector<int> seen(size_t(c.rows) * size_t(c.strips), 0);
        for (int64_t i = 0; i < p.pageCount; ++i) {
            ListPage lp = listPage(p, c.rows, i);
            // Every page carries at least one row whenever there are rows at all.
            EXPECT_GE(lp.rowCount, c.rows ? 1 : 0);
            for (int32_t r = lp.firstRow; r < lp.firstRow + lp.rowCount; ++r)
                ++seen[size_t(r) * size_t(c.strips) + size_t(lp.strip)];
        }
        // A count of exactly 1 everywhere shows the pages of each strip neither skip nor repeat a
        // row.
        for (int n : seen) EXPECT_EQ(n, 1);
    }
}

// Margin texts show thousandths of an inch as inches with two decimals. Parsing accepts
// surrounding blanks, a leading dot, whole numbers and three decimals (1.005 gives 1005). It
// rejects empty or non-numeric text, negatives, a second dot, a lone dot, exponent notation, and
// the too-large 5000.
TEST(PrintPageSetup, MarginTextsAndPapers) {
    EXPECT_EQ(marginText(1000), "1.00");
    EXPECT_EQ(marginText(250), "0.25");
    EXPECT_EQ(marginText(0), "0.00");
    EXPECT_EQ(marginText(12345), "12.35");   // printf rounding (12.345 is just above)
    struct { const char* text; std::optional<int32_t> value; } parsed[] = {
        {"1.00", 1000}, {" 0.5 ", 500}, {"2", 2000}, {".75", 750}, {"1.005", 1005},
        {"0", 0}, {"", std::nullopt}, {"abc", std::nullopt}, {"-1", std::nullopt},
        {"1.2.3", std::nullopt}, {".", std::nullopt}, {"1e3", std::nullopt}, {"5000", std::nullopt},
    };
    for (const auto& c : parsed) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseMarginText(c.text), c.value);
    }
    // Each entry holds a paper code, a width, a height and a name.
    std::vector<PaperEntry> papers{{1, 2159, 2794, "Letter"}, {9, 2100, 2970, "A4"},
                                   {5, 2159, 3556, "Legal"}};
    // A paper is matched by code first, then by width and height, and otherwise the first entry,
    // index 0, is used. An empty list gives -1.
    EXPECT_EQ(choosePaper(papers, 9, 0, 0), 1);          // by code
    EXPECT_EQ(choosePaper(papers, 256, 2159, 3556), 2);  // by size
    EXPECT_EQ(choosePaper(papers, 256, 1, 1), 0);        // the first
    EXPECT_EQ(choosePaper({}, 9, 0, 0), -1);
    EXPECT_TRUE(blackAndWhiteForced(2));
    EXPECT_FALSE(blackAndWhiteForced(256));
}

// Builds a stored event named "Team meeting" dated June 1, 2026 with the given type and frequency.
// All intervals are 1 and the weekly day mask has only bit 1 set, which the recurrence phrases
// treat as Monday. Each detail-row case starts from a recurrence that can be described.
StoredEvent eventOf(int32_t type, int32_t frequency) {
    StoredEvent s;
    newEvent(s, 6, 1, 2026, -1);
    setField(s.ev.name, "Team meeting");
    s.ev.type = type;
    s.ev.frequency = frequency;
    s.ev.weeklyInterval = 1;
    s.ev.weeklyDays = 1 << 1;
    s.ev.dailyInterval = 1;
    s.ev.yearlyInterval = 1;
    return s;
}

// An occurrence gives four detail rows: date, time, type and frequency. The time formatter is made
// to fail on minute 59, so the test can show that a time which cannot be written, and an hour of
// 25 that is out of range, each print as "NA". An ending date is only added to the frequency for a
// recurring scheduled event. A one-time event and a birthday do not get one, even when an end date
// is set.
TEST(PrintDetails, RowsOfAnOccurrence) {
    DetailFormats f;
    f.longDate = [](const Date& d) {
        return std::string(monthName(d.month)) + " " + std::to_string(d.day) + ", " + std::to_string(d.year);
    };
    f.time = [](int32_t h, int32_t m) -> std::optional<std::string> {
        if (m == 59) return std::nullopt;   // this formatter cannot write :59
        char b[16];
        std::snprintf(b, sizeof b, "%02d:%02d", h, m);
        return std::string(b);
    };
    struct Case {
        const char* what;
        int32_t type, frequency;
        bool timed, ends;
        int32_t sh, sm, eh, em;
        const char* time;
        const char* typeText;
        bool endingText;
    } cases[] = {
        {"one-time untimed", Scheduled, OneTime, false, false, 0, 0, 0, 0, "no time", "One Time", false},
        {"one-time with an end date shows no ending", Scheduled, OneTime, true, true, 9, 0, 10, 30,
         "09:00 - 10:30", "One Time", false},
        {"weekly ending June 30", Scheduled, Weekly, true, true, 9, 0, 10, 30, "09:00 - 10:30", "Weekly",
         true},
        {"weekly without end", Scheduled, Weekly, false, false, 0, 0, 0, 0, "no time", "Weekly", false},
        {"a birthday is not a scheduled recurrence", Birthday, Yearly, false, true, 0, 0, 0, 0, "no time",
         "Birthday", false},
        {"unwritable and out-of-range times", Scheduled, OneTime, true, false, 9, 59, 25, 0, "NA - NA",
         "One Time", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredEvent s = eventOf(c.type, c.frequency);
        s.ev.timed = c.timed ? 1 : 0;
        s.ev.startHour = c.sh;
        s.ev.startMinute = c.sm;
        s.ev.endHour = c.eh;
        s.ev.endMinute = c.em;
        if (c.ends) {
            s.ev.endMonth = 6;
            s.ev.endDay = 30;
            s.ev.endYear = 2026;
        }
        // The occurrence is June 8, 2026, which differs from the event's June 1 start, so the Date
        // row must come from the occurrence.
        std::vector<DetailRow> rows = detailRows(s.ev, {6, 8, 2026}, f);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_STREQ(rows[0].label, "Date:");
        EXPECT_EQ(rows[0].text, "June 8, 2026");
        EXPECT_EQ(rows[1].text, c.time);
        EXPECT_EQ(rows[2].text, c.typeText);
        EXPECT_STREQ(rows[3].label, "Frequency:");
        EXPECT_EQ(rows[3].text.find(", ending June 30, 2026") != std::string::npos, c.endingText);
        // rfind(..., 0) == 0 checks that the frequency text starts with the recurrence phrase,
        // whatever follows it.
        EXPECT_EQ(rows[3].text.rfind(describeRecurrence(s.ev), 0), 0u);
    }
    // Printed comments turn CR LF pairs into single line feeds.
    EXPECT_EQ(printedComment("line one\r\nline two\r\n"), "line one\nline two\n");
}

// Status bits are joined as texts with ", ", and the function decides their order: 0x80 | 0x1000
// puts "Not available" before the offline text. A status of 0, or one with only bits that have no
// text such as 0x2000000, reads "Ready".
TEST(PrintDialog, PrinterStatusLine) {
    struct { uint32_t status; const char* text; } cases[] = {
        {0, "Ready"},
        {0x1, "Paused"},
        {0x400 | 0x200, "Busy, Printing"},
        {0x10 | 0x2 | 0x10000, "Error state, Out of paper, Warming up"},
        {0x80 | 0x1000, "Not available, The printer is offline"},
        {0x2000000, "Ready"},   // a bit with no text
    };
    // On failure the status is printed in hex, so the bits can be read directly.
    for (const auto& c : cases) EXPECT_EQ(printerStatusText(c.status), c.text) << std::hex << c.status;
}

// The placement holds four percentages of the work area: left, top, width and height. Each is
// truncated on its own, and right and bottom are left + width and top + height. With 10, 10, 80,
// 80 on 1920 × 1040, the result is 192, 104, 192 + 1536 = 1728, 104 + 832 = 936. In the last case
// the top is 655.2, truncated to 655, and the height 72.8 to 72, so the bottom is 727 and not 728.
TEST(Wallpaper, CalendarRectangleOnTheWorkArea) {
    struct Case {
        WallpaperPlacement p;
        int32_t w, h;
        Rect r;
    } cases[] = {
        // 1920 × 1080 with a 40-pixel taskbar at the bottom.
        {{10, 10, 80, 80}, 1920, 1040, {192, 104, 1728, 936}},
        {{0, 0, 100, 100}, 1280, 1024, {0, 0, 1280, 1024}},
        {{33, 33, 33, 33}, 1000, 1001, {330, 330, 660, 660}},   // 330.33 truncated
        {{50, 90, 50, 10}, 1366, 728, {683, 655, 1366, 727}},
    };
    for (const Case& c : cases) {
        Rect r = wallpaperCalendarRect(c.p, c.w, c.h);
        EXPECT_EQ(r.left, c.r.left);
        EXPECT_EQ(r.top, c.r.top);
        EXPECT_EQ(r.right, c.r.right);
        EXPECT_EQ(r.bottom, c.r.bottom);
    }
    // The bitmap name is appended directly to a folder that already ends in a backslash.
    EXPECT_EQ(wallpaperFileName("C:\\Data\\Tavrin\\"), "C:\\Data\\Tavrin\\WallPaper.bmp");
    // Percentages are valid from 0 to 100 inclusive.
    EXPECT_TRUE(validPercentage(0));
    EXPECT_TRUE(validPercentage(100));
    EXPECT_FALSE(validPercentage(101));
    EXPECT_FALSE(validPercentage(-1));
}

// Decides whether to redraw after a data file loads. The data path is compared without regard to
// case, so the differently cased record is the same file. A change of month or year, another file,
// or a record whose path was emptied forces a redraw. A change of day alone redraws only when
// crossX is set, and a switched-off wallpaper never redraws.
TEST(Wallpaper, WhenToRedraw) {
    const std::string path = "C:\\Users\\me\\Tavrin\\mydata.bdy";
    // The record keeps day before month (13, 12), while Date values are written month first.
    const WallpaperRecord last{"c:\\users\\ME\\tavrin\\MYDATA.BDY", 13, 12, 2026};
    struct Case {
        const char* what;
        bool enabled;
        WallpaperRecord last;
        Date shown;
        bool crossX, redraw;
    } loads[] = {
        {"same file, same day", true, last, {12, 13, 2026}, true, false},
        {"another day without crosses", true, last, {12, 14, 2026}, false, false},
        {"another day with crosses", true, last, {12, 14, 2026}, true, true},
        {"another month", true, last, {1, 13, 2026}, false, true},
        {"another year", true, last, {12, 13, 2027}, false, true},
        {"another file", true, {"C:\\other.bdy", 13, 12, 2026}, {12, 13, 2026}, false, true},
        {"cleared after a sync", true, {"", 13, 12, 2026}, {12, 13, 2026}, false, true},
        {"switched off", false, {"", 0, 0, 0}, {12, 13, 2026}, true, false},
    };
    for (const Case& c : loads) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(redrawAfterLoad(c.enabled, c.last, path, c.shown, c.crossX), c.redraw);
    }
    // At a date change, a new day in the same month redraws only with crossX set. A new month or a
    // new year always redraws, including the December 31 to January 1 roll.
    struct { Date before, now; bool crossX, redraw; } days[] = {
        {{12, 13, 2026}, {12, 14, 2026}, false, false},
        {{12, 13, 2026}, {12, 14, 2026}, true, true},
        {{12, 31, 2026}, {1, 1, 2027}, false, true},
        {{11, 30, 2026}, {12, 1, 2026}, false, true},
        {{1, 5, 2026}, {1, 5, 2027}, false, true},
    };
    for (const auto& c : days) EXPECT_EQ(redrawAtDateChange(true, c.before, c.now, c.crossX), c.redraw);
    EXPECT_FALSE(redrawAtDateChange(false, {1, 1, 2026}, {2, 1, 2026}, true));
    // After a save, a redraw needs both flags set.
    EXPECT_TRUE(redrawAfterSave(true, true));
    EXPECT_FALSE(redrawAfterSave(true, false));
    EXPECT_FALSE(redrawAfterSave(false, true));
}

// Reads a little-endian 32-bit value, the byte order of the bitmap headers.
uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Rows are padded to a multiple of 4 bytes. For example, 3 pixels × 24 bits = 9 bytes gives 12, 17
// × 4 bits = 8.5 bytes gives 12, and 33 × 1 bit gives 8. Images of 8, 4 and 1 bits carry full
// colour tables of 256, 16 and 2 entries, and deeper images carry none. The pixel data follows the
// 14-byte file header, the 40-byte info header and the table, so 8 bits gives 54 + 1024.
TEST(Wallpaper, BitmapFileLayout) {
    struct Case {
        int32_t w, h;
        uint16_t bits;
        int64_t stride;
        uint32_t colors;
    } cases[] = {{3, 2, 24, 12, 0}, {5, 3, 32, 20, 0}, {9, 2, 8, 12, 256}, {17, 1, 4, 12, 16},
                 {33, 4, 1, 8, 2}, {1, 1, 16, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        ASSERT_EQ(bitmapStride(c.w, c.bits), c.stride);
        BitmapImage img;
        img.width = c.w;
        img.height = c.h;
        img.bitsPerPixel = c.bits;
        // Two colours are given for every depth, so the table must be padded with zero entries,
        // and a 1-bit image uses exactly these two.
        img.colorTable = {0x00123456, 0x00ABCDEF};
        // Distinct first and last pixel bytes show that the pixels are copied whole at the
        // header's offset, without being shifted or cut.
        img.pixels.assign(size_t(c.stride * c.h), 0x5A);
        img.pixels.back() = 0xA5;
        std::vector<uint8_t> f = bitmapFileBytes(img);
        const uint32_t offset = 54 + c.colors * 4;
        ASSERT_EQ(f.size(), offset + size_t(c.stride * c.h));
        EXPECT_EQ(f[0], 'B');
        EXPECT_EQ(f[1], 'M');
        // The headers are checked field by field: file size, reserved zero, pixel offset, header
        // size 40, width, height, one plane, bit depth, and compression 0.
        EXPECT_EQ(read32(f, 2), f.size());
        EXPECT_EQ(read32(f, 6), 0u);
        EXPECT_EQ(read32(f, 10), offset);
        EXPECT_EQ(read32(f, 14), 40u);
        EXPECT_EQ(int32_t(read32(f, 18)), c.w);
        EXPECT_EQ(int32_t(read32(f, 22)), c.h);
        EXPECT_EQ(f[26] | f[27] << 8, 1);
        EXPECT_EQ(f[28] | f[29] << 8, c.bits);
        EXPECT_EQ(read32(f, 30), 0u);
        if (c.colors) {
            // Blue, green, red, reserved; entries past the given ones are black.
            EXPECT_EQ(f[54], 0x56);
            EXPECT_EQ(f[55], 0x34);
            EXPECT_EQ(f[56], 0x12);
            EXPECT_EQ(read32(f, 58), 0x00ABCDEFu);
            if (c.colors > 2) EXPECT_EQ(read32(f, 54 + 4 * 2), 0u);
        }
        EXPECT_EQ(f[offset], 0x5A);
        EXPECT_EQ(f.back(), 0xA5);
    }
    // A pixel buffer that is not height × stride bytes, or a zero width, gives no bytes at all
    // instead of a broken file.
    BitmapImage wrong;
    wrong.width = 4;
    wrong.height = 4;
    wrong.pixels.assign(10, 0);   // not height × stride
    EXPECT_TRUE(bitmapFileBytes(wrong).empty());
    wrong.width = 0;
    EXPECT_TRUE(bitmapFileBytes(wrong).empty());
}

}  // namespace
}  // namespace tavrin::print
