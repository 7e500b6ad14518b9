// The day, week and year views on a real Windows desktop (run under Wine): a
// plain window of this process hosts DayWeekView and YearView over a seeded
// calendar. The tests read painted pixels, the scroll bars' ranges, hit-test
// the boxes, double-click for "add at this time" and "edit", drag a box to
// another day and time, and click through the year view. With
// VIEWS_SEED_CALENDAR=<file> the seeded calendar is also written there (the
// screenshots of the README are taken over it).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>

#include "app/views/colors.h"
#include "app/views/day_week_view_win.h"
#include "app/views/views_win.h"
#include "app/views/year_view_win.h"
#include "common/calendar_file.h"
#include "common/event_table.h"
#include "driver/driver.h"

namespace tavrin::views {
namespace {

struct Host {
    HWND hwnd = nullptr;
    DayWeekView dayWeek;
    YearView year;
    bool yearShown = false;
    std::vector<DayWeekMouseResult> clicks;
    std::vector<YearMouseResult> yearClicks;
    std::vector<std::string> status;
    std::vector<std::pair<int32_t, int32_t>> menus;   // menu id, event
    std::vector<Date> menuDates;
    int drops = 0;
};
Host* g_host = nullptr;

LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Host* h = g_host;
    if (h && h->hwnd == hwnd) {
        const int x = short(LOWORD(lp)), y = short(HIWORD(lp));
        switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (h->yearShown) h->year.paint(dc, ps.rcPaint);
            else h->dayWeek.paint(dc, ps.rcPaint);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
            if (h->yearShown) h->yearClicks.push_back(h->year.onLButtonDown(x, y));
            else h->clicks.push_back(h->dayWeek.onLButtonDown(x, y));
            return 0;
        case WM_LBUTTONUP:
            if (h->yearShown) h->yearClicks.push_back(h->year.onLButtonUp(x, y));
            else h->clicks.push_back(h->dayWeek.onLButtonUp(x, y));
            return 0;
        case WM_LBUTTONDBLCLK:
            if (h->yearShown) h->yearClicks.push_back(h->year.onDoubleClick(x, y));
            else h->clicks.push_back(h->dayWeek.onDoubleClick(x, y));
            return 0;
        case WM_MOUSEMOVE: h->dayWeek.onMouseMove(x, y); return 0;
        case WM_RBUTTONUP: h->dayWeek.onRButtonUp(x, y); return 0;
        case WM_VSCROLL:
        case WM_HSCROLL:
            if (!h->dayWeek.onVScroll(HWND(lp), LOWORD(wp))) h->year.onScroll(HWND(lp), LOWORD(wp));
            return 0;
        case WM_COMMAND: h->dayWeek.onCommand(LOWORD(wp), HIWORD(wp)); return 0;
        }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

StoredEvent seeded(const char* name, int32_t month, int32_t day, int32_t year) {
    StoredEvent s;
    newEvent(s, month, day, year, -1);
    setField(s.ev.name, name);
    s.ev.type = Scheduled;
    s.ev.frequency = OneTime;
    s.ev.yearlyMonth = month;
    s.ev.yearlyDate = day;
    s.ev.dailyInterval = s.ev.weeklyInterval = s.ev.yearlyInterval = 1;
    s.ev.setAckThroughDate({11, 30, 2026});
    s.ev.alarmAtStartup = 0;   // no alarm window over the screenshots
    s.ev.alarmAtTime = 0;
    s.syncCounts();
    return s;
}

StoredEvent timed(const char* name, int32_t day, int32_t sh, int32_t sm, int32_t eh, int32_t em) {
    StoredEvent s = seeded(name, 12, day, 2026);
    s.ev.timed = 1;
    s.ev.startHour = sh;
    s.ev.startMinute = sm;
    s.ev.endHour = eh;
    s.ev.endMinute = em;
    return s;
}

void pump(DWORD ms) {
    DWORD until = GetTickCount() + ms;
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(10);
    } while (GetTickCount() < until);
}

LPARAM at(int32_t x, int32_t y) { return MAKELPARAM(WORD(short(x)), WORD(short(y))); }

// The week of Sunday, December 13, 2026: the three-event chain on Monday, a
// short call, a coloured category, an all-day trip and a daily reminder.
EventTable seededCalendar() {
    EventTable t;
    defaultCategories(t);
    Category work{};
    setField(work.name, "Work");
    setField(work.textColor, "FFFFFF");
    setField(work.backgroundColor, "2060C0");
    t.categories.push_back(work);
    auto add = [&](const StoredEvent& s) { addEvent(t, s.ev, s.comment, s.exceptions); };
    add(timed("Design review", 14, 9, 0, 10, 0));
    StoredEvent planning = timed("Planning", 14, 9, 30, 10, 30);
    setField(planning.ev.categories, "Work");
    add(planning);
    add(timed("Lunch with Sam", 14, 10, 0, 11, 0));
    StoredEvent call = timed("Quick call", 15, 11, 0, 11, 5);
    call.comment = "Ask about the budget.";
    call.syncCounts();
    add(call);
    StoredEvent gym = timed("Gym", 16, 18, 0, 19, 30);
    setField(gym.ev.backgroundColor, "A0E0A0");
    add(gym);
    add(timed("Dentist", 17, 14, 0, 15, 0));
    add(timed("Brunch", 13, 11, 0, 12, 30));
    StoredEvent run = timed("Run", 13, 8, 0, 9, 0);
    setField(run.ev.categories, "Work");
    add(run);
    add(seeded("Trip to Lyon", 12, 18, 2026));
    StoredEvent pills = seeded("Vitamins", 12, 1, 2026);
    pills.ev.frequency = Daily;
    add(pills);
    StoredEvent birthday = seeded("Ada's birthday", 3, 10, 1990);
    birthday.ev.type = Birthday;
    add(birthday);
    sortEventTable(t);
    return t;
}

class DayWeekViewWin : public testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<Host>();
        g_host = host.get();
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = hostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "DayWeekHost";
        RegisterClassA(&wc);
        host->hwnd = CreateWindowExA(0, "DayWeekHost", "Tavrin views", WS_POPUP | WS_CLIPCHILDREN, 0, 0, kWidth,
                                     kHeight, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(host->hwnd);
        table = seededCalendar();
        if (const char* out = std::getenv("VIEWS_SEED_CALENDAR")) ASSERT_TRUE(saveCalendar(table, out));

        state.today = {12, 15, 2026};
        state.shownDate = {12, 15, 2026};
        state.selectedDate = {12, 15, 2026};
        fonts.records = defaultViewFonts(screenPixelsPerInch());
        ASSERT_TRUE(fonts.CreateViewFonts());
        colors = DeriveWindowsSchemeColors(readSystemColors());

        DayWeekViewConfig c;
        c.table = &table;
        c.state = &state;
        c.colors = colors;
        c.prefs.gridMinutes = 30;
        c.prefs.workdayStart = 480;
        c.prefs.displayOptions = kTimeAboveEvent | kTooltipAlways;
        c.fonts = dayWeekFontsOf(fonts);
        c.timeFormat = defaultTimeFormat;
        c.eventsDropped = [this](const DropOutcome&) { ++host->drops; };
        c.statusText = [this](const std::string& s) { host->status.push_back(s); };
        c.contextMenu = [this](int32_t id, POINT, int32_t event, const Date& date) {
            host->menus.push_back({id, event});
            host->menuDates.push_back(date);
        };
        config = c;
        ASSERT_TRUE(host->dayWeek.attach(host->hwnd));
        host->dayWeek.configure(c);
        host->dayWeek.layout(RECT{0, 0, kWidth, kHeight});
        host->dayWeek.show(CalendarView::Week);

        YearViewConfig y;
        y.table = &table;
        y.state = &state;
        y.colors = colors;
        y.fonts = yearFontsOf(fonts);
        y.monthFont = HFONT(fonts.font(fontYearMonth));
        y.timeFormat = defaultTimeFormat;
        y.prefs.displayOptions = kTimeAboveEvent | kTooltipAlways;
        y.eventsDropped = [this](const DropOutcome&) { ++host->drops; };
        y.statusText = [this](const std::string& s) { host->status.push_back(s); };
        ASSERT_TRUE(host->year.attach(host->hwnd));
        host->year.configure(y);
        host->year.layout(RECT{0, 0, kWidth, kHeight});
        ShowWindow(host->hwnd, SW_SHOWNOACTIVATE);
        UpdateWindow(host->hwnd);
        pump(100);
    }
    void TearDown() override {
        if (host && host->hwnd) DestroyWindow(host->hwnd);
        host.reset();
        g_host = nullptr;
    }
    void showYear() {
        host->dayWeek.show(CalendarView::None);
        host->yearShown = true;
        host->year.show(true);
    }
    COLORREF pixel(int32_t x, int32_t y) {
        HDC screen = GetDC(host->hwnd);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, kWidth, kHeight);
        HGDIOBJ old = SelectObject(mem, bmp);
        if (host->yearShown) host->year.paint(mem, RECT{0, 0, kWidth, kHeight});
        else host->dayWeek.paint(mem, RECT{0, 0, kWidth, kHeight});
        COLORREF c = GetPixel(mem, x, y);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(host->hwnd, screen);
        return c;
    }
    const TimedBox* box(const char* name) {
        for (const TimedBox& b : host->dayWeek.boxes())
            if (fieldText(table.events[size_t(b.event)].ev.name) == name) return &b;
        return nullptr;
    }
    int32_t indexOf(const char* name) {
        for (int32_t i = 0; i < table.count(); ++i)
            if (fieldText(table.events[size_t(i)].ev.name) == name) return i;
        return -1;
    }

    static constexpr int kWidth = 900;
    static constexpr int kHeight = 640;
    std::unique_ptr<Host> host;
    EventTable table;
    ViewState state;
    GdiFontEngine engine;
    ViewFonts fonts{engine};
    ColorSet colors;
    DayWeekViewConfig config;
};

TEST_F(DayWeekViewWin, WeekColumnsBoxesAndScrollBars) {
    const DayWeekLayout& l = host->dayWeek.dayWeekLayout();
    ASSERT_EQ(l.columns.size(), 7u);
    EXPECT_EQ(l.columns.front().date, (Date{12, 13, 2026}));
    EXPECT_EQ(l.columns.back().date, (Date{12, 19, 2026}));
    // The three-event chain: two columns, the first and third sharing column 1.
    const TimedBox *review = box("Design review"), *planning = box("Planning"), *lunch = box("Lunch with Sam");
    ASSERT_TRUE(review && planning && lunch);
    const Rect& monday = l.columns[1].grid;
    EXPECT_EQ(review->rect.left, monday.left);
    EXPECT_EQ(lunch->rect.left, monday.left);
    EXPECT_EQ(planning->rect.right, monday.right);
    EXPECT_EQ(planning->rect.left, monday.left + monday.width() / 2);
    // Nine o'clock lies (18 - firstRow) rows below the grid's top; the first
    // row was set from the working day (8:00 - 1 hour on a 30-minute grid).
    EXPECT_EQ(host->dayWeek.firstRow(), 14);
    EXPECT_EQ(review->rect.top, l.grid.gridTop + (18 - 14) * l.grid.pitch);
    // The five-minute call is one row high.
    const TimedBox* call = box("Quick call");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->rect.bottom - call->rect.top + 1, l.grid.pitch);

    // Painted: the category's fill inside "Planning", the event's own fill in
    // "Gym" (scrolled into view first), the default fill in "Design review".
    EXPECT_EQ(pixel(planning->rect.left + planning->rect.width() / 2, planning->rect.bottom - 3),
              COLORREF(RGB(0x20, 0x60, 0xC0)));
    EXPECT_EQ(pixel(review->rect.left + review->rect.width() / 2, review->rect.bottom - 3),
              COLORREF(colors[colorDWTimedBack]));

    // The grid scrolls: the scroll bar has the layout's range, Page Down moves a
    // page, the box moves with it.
    HWND bar = GetDlgItem(host->hwnd, kGridScrollBarId);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(IsWindowVisible(bar));
    SCROLLINFO si{sizeof si, SIF_ALL};
    GetScrollInfo(bar, SB_CTL, &si);
    EXPECT_EQ(si.nMax - int(si.nPage) + 1, l.sizes.gridRange);
    const int32_t before = host->dayWeek.firstRow();
    SendMessageA(host->hwnd, WM_VSCROLL, SB_PAGEDOWN, LPARAM(bar));
    EXPECT_EQ(host->dayWeek.firstRow(), std::min(before + l.sizes.gridRowsShown, l.sizes.gridRange));
    const TimedBox* gym = box("Gym");
    ASSERT_TRUE(gym);
    EXPECT_EQ(gym->rect.top, l.grid.gridTop + (36 - host->dayWeek.firstRow()) * l.grid.pitch);
    if (gym->rect.top > l.gridArea.top && gym->rect.bottom < l.gridArea.bottom)
        EXPECT_EQ(pixel(gym->rect.left + gym->rect.width() / 2, gym->rect.bottom - 3),
                  COLORREF(RGB(0xA0, 0xE0, 0xA0)));
    host->dayWeek.onGridScroll(GridScroll::Top);
    EXPECT_EQ(host->dayWeek.firstRow(), 0);
    host->dayWeek.onGridScroll(GridScroll::LineUp);
    EXPECT_EQ(host->dayWeek.firstRow(), 0);
    host->dayWeek.onGridScroll(GridScroll::Bottom);
    EXPECT_EQ(host->dayWeek.firstRow(), l.sizes.gridRange);

    // The untimed band holds the trip and the daily reminder.
    const std::vector<DayColumn>& cols = host->dayWeek.columns();
    EXPECT_EQ(cols[5].untimed.size(), 2u);   // Friday the 18th: trip + vitamins
    EXPECT_EQ(cols[0].untimed.size(), 1u);
}

TEST_F(DayWeekViewWin, DoubleClicksAddAtTheClickedTimeOrEdit) {
    const DayWeekLayout& l = host->dayWeek.dayWeekLayout();
    const Rect& wed = l.columns[3].grid;   // Wednesday the 16th
    // The middle of the row of 10:30 (rows from firstRow).
    const int32_t row = 21 - host->dayWeek.firstRow();
    const int32_t y = l.grid.gridTop + row * l.grid.pitch + l.grid.pitch / 2;
    SendMessageA(host->hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at(wed.left + 5, y));
    ASSERT_FALSE(host->clicks.empty());
    DayWeekMouseResult r = host->clicks.back();
    EXPECT_TRUE(r.addAt);
    EXPECT_EQ(r.date, (Date{12, 16, 2026}));
    EXPECT_EQ(r.minutes, 10 * 60 + 30);

    const TimedBox* dentist = box("Dentist");
    ASSERT_TRUE(dentist);
    SendMessageA(host->hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at(dentist->rect.left + 5, dentist->rect.top + 3));
    r = host->clicks.back();
    EXPECT_TRUE(r.edit);
    EXPECT_FALSE(r.addAt);
    EXPECT_EQ(r.eventIndex, indexOf("Dentist"));
    EXPECT_EQ(r.date, (Date{12, 17, 2026}));

    // In the band: add on that day without a time.
    const Rect& sun = l.columns[0].band;
    if (sun.height() > 2 * l.grid.pitch) {
        SendMessageA(host->hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at(sun.left + 5, sun.bottom - 2));
        r = host->clicks.back();
        EXPECT_TRUE(r.addAt);
        EXPECT_EQ(r.minutes, -1);
        EXPECT_EQ(r.date, (Date{12, 13, 2026}));
    }
    // The pointer rests on the call: the tooltip shows its caption and comment.
    const TimedBox* call = box("Quick call");
    ASSERT_TRUE(call);
    SetForegroundWindow(host->hwnd);
    POINT p{call->rect.left + 6, call->rect.top + 4};
    ClientToScreen(host->hwnd, &p);
    SetCursorPos(p.x, p.y);
    SendMessageA(host->hwnd, WM_MOUSEMOVE, 0, at(call->rect.left + 6, call->rect.top + 4));
    pump(GetDoubleClickTime() + 600);
    // Time line and caption, then the comment.
    EXPECT_EQ(host->dayWeek.tooltipText(), "11:00 AM-11:05 AM Quick call\r\nAsk about the budget.");
    EXPECT_TRUE(IsWindowVisible(host->dayWeek.tooltip()));
    EXPECT_TRUE(host->dayWeek.onKeyDown(VK_ESCAPE));
    EXPECT_FALSE(IsWindowVisible(host->dayWeek.tooltip()));

    // Hovering a box names it in the status bar.
    SendMessageA(host->hwnd, WM_MOUSEMOVE, 0, at(dentist->rect.left + 5, dentist->rect.top + 3));
    ASSERT_FALSE(host->status.empty());
    EXPECT_NE(host->status.back().find("Dentist"), std::string::npos);
    EXPECT_EQ(host->dayWeek.hoveredEvent(), indexOf("Dentist"));
}

TEST_F(DayWeekViewWin, RightClicksOpenTheEventAndDayMenus) {
    const DayWeekLayout& l = host->dayWeek.dayWeekLayout();
    // Acknowledged through its day: the menu with "Undo Acknowledgment".
    table.events[size_t(indexOf("Quick call"))].ev.setAckThroughDate({12, 15, 2026});
    const TimedBox *dentist = box("Dentist"), *call = box("Quick call");
    ASSERT_TRUE(dentist && call);
    struct Case {
        int32_t x, y;
        int32_t menu;
        int32_t event;
        Date date;
    } cases[] = {
        {dentist->rect.left + 4, dentist->rect.top + 3, kMenuEvent, indexOf("Dentist"), {12, 17, 2026}},
        {call->rect.left + 4, call->rect.top + 3, kMenuEventAcknowledged, indexOf("Quick call"), {12, 15, 2026}},
        // Off the boxes in Wednesday's grid: the day menu (the daily reminder is there).
        {l.columns[3].grid.left + 3, l.gridArea.bottom - 3, kMenuDayWithEvents, -1, {12, 16, 2026}},
        // The first line of Saturday's band: the daily reminder.
        {l.columns[6].band.left + 4, l.bandArea.top + 3, kMenuEvent, indexOf("Vitamins"), {12, 19, 2026}},
    };
    for (const Case& c : cases) {
        SendMessageA(host->hwnd, WM_RBUTTONUP, 0, at(c.x, c.y));
        ASSERT_FALSE(host->menus.empty());
        EXPECT_EQ(host->menus.back().first, c.menu) << c.x << "," << c.y;
        EXPECT_EQ(host->menus.back().second, c.event) << c.x << "," << c.y;
        EXPECT_EQ(host->menuDates.back(), c.date);
    }
    EXPECT_EQ(host->menus.size(), std::size(cases));
}

TEST_F(DayWeekViewWin, DragMovesABoxToAnotherDayAndTime) {
    const TimedBox* dentist = box("Dentist");
    ASSERT_TRUE(dentist);
    const DayWeekLayout& l = host->dayWeek.dayWeekLayout();
    const Rect& fri = l.columns[5].grid;
    const int32_t x0 = dentist->rect.left + 5, y0 = dentist->rect.top + 2;
    // Two rows further down on Friday: 15:00.
    const int32_t y1 = y0 + 2 * l.grid.pitch;
    SendMessageA(host->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(x0, y0));
    SendMessageA(host->hwnd, WM_MOUSEMOVE, MK_LBUTTON, at(fri.left + 5, y1));
    SendMessageA(host->hwnd, WM_LBUTTONUP, 0, at(fri.left + 5, y1));
    EXPECT_EQ(host->drops, 1);
    const int32_t moved = indexOf("Dentist");
    ASSERT_GE(moved, 0);
    const Event& e = table.events[size_t(moved)].ev;
    EXPECT_EQ(e.startDate(), (Date{12, 18, 2026}));
    EXPECT_EQ(e.startHour * 60 + e.startMinute, 15 * 60);
    EXPECT_EQ(e.endHour * 60 + e.endMinute, 16 * 60);   // the hour's length is kept

    // The daily reminder is not movable: a drop changes nothing.
    host->dayWeek.eventsChanged();
    host->dayWeek.rebuild();
    int32_t count = table.count();
    const TimedBox* call = box("Quick call");
    ASSERT_TRUE(call);
    StoredEvent& s = table.events[size_t(call->event)];
    s.ev.frequency = Daily;
    SendMessageA(host->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(call->rect.left + 5, call->rect.top + 2));
    SendMessageA(host->hwnd, WM_MOUSEMOVE, MK_LBUTTON, at(fri.left + 5, call->rect.top + 40));
    SendMessageA(host->hwnd, WM_LBUTTONUP, 0, at(fri.left + 5, call->rect.top + 40));
    EXPECT_EQ(host->drops, 1);
    EXPECT_EQ(table.count(), count);
}

TEST_F(DayWeekViewWin, DayViewAndHiddenWeekends) {
    host->dayWeek.show(CalendarView::Day);
    ASSERT_EQ(host->dayWeek.dayWeekLayout().columns.size(), 1u);
    EXPECT_EQ(host->dayWeek.dayWeekLayout().columns[0].date, (Date{12, 15, 2026}));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(host->hwnd, kShowWeekendsId)));
    host->dayWeek.show(CalendarView::Week);
    HWND check = GetDlgItem(host->hwnd, kShowWeekendsId);
    ASSERT_TRUE(IsWindowVisible(check));
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Clicking the box hides the weekends: five columns, none on a weekend.
    SendMessageA(check, BM_CLICK, 0, 0);
    pump(50);
    const DayWeekLayout& l = host->dayWeek.dayWeekLayout();
    ASSERT_EQ(l.columns.size(), 5u);
    for (const DayWeekColumnLayout& c : l.columns) EXPECT_FALSE(isWeekendDay(dayOfWeek(c.date), 6));
}

TEST_F(DayWeekViewWin, ColumnsAreReadOncePerRebuildNotPerPaint) {
    const int32_t builds = host->dayWeek.buildCount();
    for (int i = 0; i < 3; ++i) pixel(10, 10);
    host->dayWeek.layout(RECT{0, 0, kWidth - 40, kHeight - 30});
    EXPECT_EQ(host->dayWeek.buildCount(), builds);
    host->dayWeek.rebuild();
    EXPECT_EQ(host->dayWeek.buildCount(), builds);   // nothing changed
    host->dayWeek.eventsChanged();
    host->dayWeek.rebuild();
    EXPECT_EQ(host->dayWeek.buildCount(), builds + 1);
}

TEST_F(DayWeekViewWin, YearViewClicksButtonsAndScrolling) {
    showYear();
    const YearLayout& l = host->year.yearLayout();
    EXPECT_EQ(host->year.grids().year, 2026);
    // A click on March 10 selects it; a double click on the block asks for March.
    const YearMonthBlock& march = l.months[2];
    int32_t row = 0, col = 0;
    ASSERT_TRUE(host->year.grids().months[2].find({3, 10, 2026}, row, col));
    Rect cell = march.cellRect(row, col);
    SendMessageA(host->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(cell.left + 3, cell.top + 3));
    EXPECT_EQ(state.selectedDate, (Date{3, 10, 2026}));
    SendMessageA(host->hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at(cell.left + 3, cell.top + 3));
    EXPECT_EQ(host->yearClicks.back().showMonth, 3);
    // The birthday's cell shows its event (or the more-events marker where it
    // does not fit); the empty cell after it shows neither.
    auto marked = [&](const Rect& r) {
        HDC screen = GetDC(host->hwnd);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, kWidth, kHeight);
        HGDIOBJ old = SelectObject(mem, bmp);
        host->year.paint(mem, RECT{0, 0, kWidth, kHeight});
        bool found = false;
        for (int x = r.left + 2; x < r.right - 2 && !found; ++x)
            for (int y = r.top + 2; y < r.bottom - 2 && !found; ++y) {
                COLORREF c = GetPixel(mem, x, y);
                found = c == COLORREF(colors[colorMonthAckEvent]) || c == COLORREF(colors[colorMoreArrow]);
            }
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(host->hwnd, screen);
        return found;
    };
    ASSERT_NE(colors[colorMoreArrow], colors[colorSegment]);
    EXPECT_TRUE(marked(cell));
    EXPECT_FALSE(marked(march.cellRect(row, col + 1 < 7 ? col + 1 : col - 1)));

    // The next-year button acts on release inside it.
    Rect next = l.buttons[1];
    SendMessageA(host->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(next.left + 2, next.top + 2));
    SendMessageA(host->hwnd, WM_LBUTTONUP, 0, at(next.left + 2, next.top + 2));
    EXPECT_EQ(host->yearClicks.back().update.rebuild, true);
    EXPECT_EQ(state.shownDate.year, 2027);

    // A calendar area narrower and lower than the content scrolls both ways.
    host->year.layout(RECT{0, 0, 300, 200});
    HWND h = GetDlgItem(host->hwnd, kYearHScrollBarId), v = GetDlgItem(host->hwnd, kYearVScrollBarId);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_TRUE(IsWindowVisible(v));
    const int32_t left = host->year.yearLayout().months[0].block.left;
    SendMessageA(host->hwnd, WM_HSCROLL, SB_LINERIGHT, LPARAM(h));
    const int32_t step = host->year.yearLayout().months[0].cellWidth;
    EXPECT_EQ(host->year.scrollPosition().x, step);
    EXPECT_EQ(host->year.yearLayout().months[0].block.left, left - step);
    SendMessageA(host->hwnd, WM_HSCROLL, SB_THUMBTRACK, LPARAM(h));   // dragging the thumb: no scroll
    EXPECT_EQ(host->year.scrollPosition().x, step);
    SendMessageA(host->hwnd, WM_HSCROLL, SB_RIGHT, LPARAM(h));
    EXPECT_GT(host->year.scrollPosition().x, step);
    SendMessageA(host->hwnd, WM_VSCROLL, SB_BOTTOM, LPARAM(v));
    EXPECT_GT(host->year.scrollPosition().y, 0);
    host->year.layout(RECT{0, 0, kWidth, kHeight});
    EXPECT_FALSE(IsWindowVisible(h));
}

// The year view's selected day is the day panel: it lies over the day's
// cell, shows the hovered event in the status bar and its tooltip, and a
// drag moves the event to a day of another month, which the saved file shows.
TEST_F(DayWeekViewWin, YearViewDayPanelTooltipAndDrag) {
    // A window tall enough for one event block in a year cell.
    const int32_t width = 1240, height = 980;
    SetWindowPos(host->hwnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    StoredEvent passport = seeded("Passport", 11, 20, 2026);   // alone on its day
    passport.comment = "Renew before the trip.";
    passport.syncCounts();
    addEvent(table, passport.ev, passport.comment, passport.exceptions);
    sortEventTable(table);
    const int32_t passportId = table.events[size_t(indexOf("Passport"))].ev.uniqueId;
    state.selectedDate = {11, 20, 2026};
    showYear();
    host->year.eventsChanged();
    host->year.layout(RECT{0, 0, width, height});
    pump(100);

    // Over the selected cell, one pixel larger to the right and bottom.
    HWND panel = host->year.panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(IsWindowVisible(panel));
    char cls[32] = {};
    GetClassNameA(panel, cls, sizeof cls);
    EXPECT_STREQ(cls, "DayPop");
    auto cellOf = [&](const Date& d) {
        int32_t row = 0, col = 0;
        EXPECT_TRUE(host->year.grids().months[size_t(d.month - 1)].find(d, row, col));
        return host->year.yearLayout().months[size_t(d.month - 1)].cellRect(row, col);
    };
    const Rect sel = cellOf({11, 20, 2026});
    RECT pr;
    GetWindowRect(panel, &pr);
    MapWindowPoints(nullptr, host->hwnd, reinterpret_cast<POINT*>(&pr), 2);
    EXPECT_EQ((std::vector<LONG>{pr.left, pr.top, pr.right, pr.bottom}),
              (std::vector<LONG>{sel.left, sel.top, sel.right + 1, sel.bottom + 1}));

    // The first block starts one day line below the top.
    HDC dc = GetDC(host->hwnd);
    HGDIOBJ old = SelectObject(dc, HFONT(fonts.font(fontYearDay)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(host->hwnd, dc);
    const int32_t blockY = tm.tmHeight + tm.tmExternalLeading + 3 + 3;
    SendMessageA(panel, WM_MOUSEMOVE, 0, at(10, blockY));
    ASSERT_EQ(host->year.panelEventIndex(), indexOf("Passport"));
    ASSERT_FALSE(host->status.empty());
    EXPECT_EQ(host->status.back(), "Passport");

    // The pointer rests on the event: the tooltip shows caption and comment.
    SetForegroundWindow(host->hwnd);
    POINT p{10, blockY};
    ClientToScreen(panel, &p);
    SetCursorPos(p.x, p.y);
    SendMessageA(panel, WM_MOUSEMOVE, 0, at(10, blockY + 1));
    pump(GetDoubleClickTime() + 600);
    EXPECT_EQ(host->year.tooltipText(), "Passport\r\nRenew before the trip.");
    EXPECT_TRUE(IsWindowVisible(host->year.tooltip()));
    EXPECT_TRUE(host->year.onKeyDown(VK_ESCAPE));
    EXPECT_FALSE(IsWindowVisible(host->year.tooltip()));

    // Dragged into February: moved there, a new identity, the comment kept.
    const Rect target = cellOf({2, 3, 2026});
    POINT drop{target.left + target.width() / 2, target.top + target.height() / 2};
    MapWindowPoints(host->hwnd, panel, &drop, 1);
    SendMessageA(panel, WM_MOUSEMOVE, 0, at(10, blockY));
    SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, at(10, blockY));
    SendMessageA(panel, WM_MOUSEMOVE, MK_LBUTTON, at(drop.x, drop.y));
    SendMessageA(panel, WM_LBUTTONUP, 0, at(drop.x, drop.y));
    EXPECT_EQ(host->drops, 1);
    EXPECT_EQ(host->year.panelEventIndex(), -1);   // the 20th is empty now

    driver::ScratchFolder folder("year_panel");
    std::string path = folder.file("mydata.bdy");
    ASSERT_TRUE(saveCalendar(table, path));
    EventTable loaded;
    ASSERT_TRUE(loadCalendar(loaded, path, false));
    std::vector<const StoredEvent*> found;
    for (const StoredEvent& e : loaded.events)
        if (fieldText(e.ev.name) == "Passport") found.push_back(&e);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->ev.startDate(), (Date{2, 3, 2026}));
    EXPECT_EQ(found[0]->comment, "Renew before the trip.");
    EXPECT_NE(found[0]->ev.uniqueId, passportId);
    // The February grid lists it on the 3rd.
    int32_t row = 0, col = 0;
    ASSERT_TRUE(host->year.grids().months[1].find({2, 3, 2026}, row, col));
    const std::vector<int32_t>& events = host->year.grids().months[1].cell(row, col).events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(fieldText(table.events[size_t(events[0])].ev.name), "Passport");
}

}  // namespace
}  // namespace tavrin::views
