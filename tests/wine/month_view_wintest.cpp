// The month view on a real Windows desktop (run under Wine): a plain window
// of this process hosts MonthView with a seeded calendar; the test paints it
// into a memory device context and checks cell colours, hit-tests the grid and
// the navigation buttons, rests the pointer on an event for the tooltip, and
// drags events in the day panel to move and to copy them, checking the result
// in a saved mydata.bdy. With MONTH_VIEW_SHOT=<file.bmp> it also writes what
// the window shows on screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/views/colors.h"
#include "app/views/month_view_win.h"
#include "app/views/views_win.h"
#include "common/calendar_file.h"
#include "common/event_table.h"
#include "driver/driver.h"

namespace tavrin::views {
namespace {

// Holds the view and its host window, and records what the view reports back: WM_COMMAND ids,
// context-menu ids, status texts and the number of drops.
struct Host {
    HWND hwnd = nullptr;
    MonthView view;
    std::vector<int> commands;
    std::vector<int> menus;
    std::vector<std::string> status;
    int drops = 0;
};
// The window procedure reaches the host only through this pointer; SetUp sets it before creating
// the window and TearDown clears it after destroying the window.
Host* g_host = nullptr;

// Only messages of the host window go to the view; until CreateWindowExA returns, host->hwnd is
// null, so creation messages fall through to DefWindowProcA.
LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Host* h = g_host;
    if (h && h->hwnd == hwnd) {
        switch (msg) {
        // Reports the background as erased, leaving the whole update rectangle to the view's
        // paint.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            h->view.paint(dc, ps.rcPaint);
            EndPaint(hwnd, &ps);
            return 0;
        }
        // The short casts keep coordinates left of or above the window negative: a LOWORD of 65535
        // becomes -1.
        case WM_LBUTTONDOWN: h->view.onLButtonDown(short(LOWORD(lp)), short(HIWORD(lp))); return 0;
        case WM_LBUTTONUP: h->view.onLButtonUp(short(LOWORD(lp)), short(HIWORD(lp))); return 0;
        case WM_MOUSEMOVE: h->view.onMouseMove(short(LOWORD(lp)), short(HIWORD(lp))); return 0;
        // Commands are only recorded, so a test can check that a click opened an event and a drag
        // did not.
        case WM_COMMAND: h->commands.push_back(LOWORD(wp)); return 0;
        }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// A one-time event whose yearly month and day are set to the same date; syncCounts runs after all
// fields change.
StoredEvent seeded(const char* name, int32_t type, int32_t month, int32_t day, int32_t year) {
    StoredEvent s;
    newEvent(s, month, day, year, -1);
    setField(s.ev.name, name);
    s.ev.type = type;
    s.ev.frequency = OneTime;
    s.ev.yearlyMonth = month;
    s.ev.yearlyDate = day;
    s.ev.setAckThroughDate({2, 28, 2026});   // nothing of March acknowledged
    s.syncCounts();
    return s;
}

// Dispatches this thread's messages for at least ms milliseconds, in passes 10 ms apart, so paints
// and timers get their turn.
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

// Packs a point as mouse messages carry it; WORD(short) keeps a negative coordinate as its
// two's-complement low word, which the host's short casts turn back.
LPARAM at(int32_t x, int32_t y) { return MAKELPARAM(WORD(short(x)), WORD(short(y))); }

// Sets or clears Ctrl's high bit in this thread's keyboard state, since the sent mouse messages
// carry only MK_LBUTTON and do not mark Ctrl as held.
void setCtrl(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// Writes a 24-bit bottom-up BMP: file header, info header, then rows padded to four bytes.
void saveBitmap(HDC dc, HBITMAP bmp, int w, int h, const char* path) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    // Rows round up to a multiple of 4 bytes: width 5 needs 15 bytes and gets 16, while the
    // 840-pixel width gives 2520 with no padding.
    int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> bits(size_t(stride) * h);
    GetDIBits(dc, bmp, 0, h, bits.data(), &bi, DIB_RGB_COLORS);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = DWORD(fh.bfOffBits + bits.size());
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(&fh, sizeof fh, 1, f);
        std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
        std::fwrite(bits.data(), 1, bits.size(), f);
        std::fclose(f);
    }
}

class MonthViewWin : public testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<Host>();
        g_host = host.get();
        WNDCLASSA wc{};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "MonthHost";
        // From the second test on, the class already exists and the one registered earlier, with
        // the same procedure, is used.
        RegisterClassA(&wc);
        // A frameless popup at the screen origin, so its client area equals the window and screen
        // pixels from 0,0 match client pixels in the screenshot.
        host->hwnd = CreateWindowExA(0, "MonthHost", "Tavrin month view", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                                     kWidth, kHeight, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(host->hwnd);

        // A Work category with white text on 2060C0 and a border; the standup uses it, and the
        // block pixel check expects that background.
        defaultCategories(table);
        Category work{};
        setField(work.name, "Work");
        setField(work.textColor, "FFFFFF");
        setField(work.backgroundColor, "2060C0");
        work.border = 1;
        table.categories.push_back(work);

        add(seeded("Ada Lovelace", Birthday, 3, 10, 1990));
        StoredEvent dentist = seeded("Dentist", Scheduled, 3, 12, 2026);
        dentist.comment = "Bring the insurance card.";
        dentist.syncCounts();
        add(dentist);
        StoredEvent standup = seeded("Team standup", Scheduled, 3, 16, 2026);
        standup.ev.frequency = Weekly;
        standup.ev.weeklyInterval = 1;
        standup.ev.weeklyDays = 0x3E;   // Monday .. Friday
        standup.ev.timed = 1;
        standup.ev.startHour = 9;
        standup.ev.endHour = 9;
        standup.ev.endMinute = 15;
        setField(standup.ev.categories, "Work");
        add(standup);
        StoredEvent review = seeded("Quarterly review", Scheduled, 3, 20, 2026);
        setField(review.ev.backgroundColor, "FFE080");
        review.ev.border = 1;
        add(review);
        for (int i = 0; i < 8; ++i) {   // more than the cell holds
            char name[32];
            std::snprintf(name, sizeof name, "Errand %d", i + 1);
            add(seeded(name, Scheduled, 3, 26, 2026));
        }
        add(seeded("Spring trip", Scheduled, 4, 2, 2026));   // trailing April cell
        // Sorted after all additions; tests find events by name through indexOf, not by insertion
        // position.
        sortEventTable(table);

        // March 12, 2026 is a Thursday, and the day panel opens over this selected day.
        state.today = {3, 12, 2026};
        state.shownDate = {3, 12, 2026};
        state.selectedDate = {3, 12, 2026};

        // Fonts are sized for the screen's pixels per inch and must be created before monthFontsOf
        // takes them.
        fonts.records = defaultViewFonts(screenPixelsPerInch());
        ASSERT_TRUE(fonts.CreateViewFonts());

        MonthViewConfig c;
        c.table = &table;
        c.state = &state;
        c.colors = DeriveWindowsSchemeColors(readSystemColors());
        c.prefs.weekNumbers = WeekNumbers::Iso8601;
        c.prefs.displayOptions = kTimeAboveEvent | kTooltipAlways | kDrawXOverPastDays;
        c.fonts = monthFontsOf(fonts);
        c.timeFormat = defaultTimeFormat;
        // The callbacks only record into the host, so tests can count drops and read status texts
        // and menu ids.
        c.eventsDropped = [this](const DropOutcome&) { ++host->drops; };
        c.statusText = [this](const std::string& s) { host->status.push_back(s); };
        c.contextMenu = [this](int32_t id, POINT) { host->menus.push_back(id); };
        // Kept for the pixel checks, which compare against the same derived scheme.
        colors = c.colors;
        // Attach, configure, show, layout and rebuild all run before any test reads the grid,
        // layout or metrics.
        ASSERT_TRUE(host->view.attach(host->hwnd));
        host->view.configure(c);
        host->view.show(true);
        host->view.layout(RECT{0, 0, kWidth, kHeight});
        host->view.rebuild();
        // Shown without activation; the pump lets the first paint happen.
        ShowWindow(host->hwnd, SW_SHOWNOACTIVATE);
        UpdateWindow(host->hwnd);
        pump(100);
    }
    void TearDown() override {
        // The window is destroyed while the host still lives, since its procedure reaches the host
        // through g_host.
        if (host && host->hwnd) DestroyWindow(host->hwnd);
        host.reset();
        g_host = nullptr;
    }
    // Copies the event together with its comment and exceptions into the table.
    void add(const StoredEvent& s) { addEvent(table, s.ev, s.comment, s.exceptions); }

    // Paints the view into a memory bitmap and returns the pixel.
    COLORREF pixel(int32_t x, int32_t y) {
        // The bitmap has the screen's format, and painting off-screen keeps the result independent
        // of whatever covers the host on screen.
        HDC screen = GetDC(host->hwnd);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, kWidth, kHeight);
        HGDIOBJ old = SelectObject(mem, bmp);
        host->view.paint(mem, RECT{0, 0, kWidth, kHeight});
        COLORREF c = GetPixel(mem, x, y);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(host->hwnd, screen);
        return c;
    }
    // Finds the date's row and column in the current grid and returns that cell's rectangle in
    // host client coordinates; a date outside the grid fails the EXPECT.
    Rect cellOf(const Date& d) {
        int32_t r, c;
        EXPECT_TRUE(host->view.grid().find(d, r, c));
        return host->view.monthLayout().cellRect(r, c);
    }
    // Returns the table index of the first event with this name, or -1.
    int32_t indexOf(const char* name) {
        for (int32_t i = 0; i < table.count(); ++i)
            if (fieldText(table.events[size_t(i)].ev.name) == name) return i;
        return -1;
    }

    static constexpr int kWidth = 840;
    static constexpr int kHeight = 620;
    std::unique_ptr<Host> host;
    EventTable table;
    ViewState state;
    // The engine is declared before fonts, which is built on it, because members are constructed
    // in declaration order.
    GdiFontEngine engine;
    ViewFonts fonts{engine};
    ColorSet colors;
};

TEST_F(MonthViewWin, PaintsCellsInTheirColoursAndTheEventBlocks) {
    const MonthGrid& g = host->view.grid();
    EXPECT_EQ(g.month, 3);
    // With 31 days from a Sunday, five rows of seven hold 35 cells, the last four being April 1 to
    // 4.
    EXPECT_EQ(g.rowCount, 5);   // March 2026 from Sunday the 1st
    // A plain weekday: its bottom-right inside pixel is the background.
    Rect wed = cellOf({3, 18, 2026});
    // Three pixels in from the bottom right avoids the grid lines and the text; the cell's left
    // column is the border line.
    EXPECT_EQ(pixel(wed.right - 3, wed.bottom - 3), COLORREF(colors[colorSegment]));
    EXPECT_EQ(pixel(wed.left, wed.bottom - 3), COLORREF(colors[colorBorder]));
    // A trailing April cell.
    Rect april = cellOf({4, 3, 2026});
    EXPECT_EQ(pixel(april.right - 3, april.bottom - 3), COLORREF(colors[colorOtherSegment]));
    // The category's background behind the standup block of Monday the 16th.
    Rect mon = cellOf({3, 16, 2026});
    const int32_t dayLine = host->view.metrics().block.dayLine;
    // Five pixels in and just below the day-number line lands inside the first block of the cell.
    COLORREF block = pixel(mon.left + 5, mon.top + dayLine + 3 + 3);
    EXPECT_EQ(block, COLORREF(RGB(0x20, 0x60, 0xC0)));
    // The 26th holds more than fits: the marker's colour appears at the top right.
    Rect full = cellOf({3, 26, 2026});
    bool marker = false;
    // Scans a 14 by 18 pixel area at the top right; a pixel counts only if the marker colour
    // differs from the day background, or else the plain cell would match.
    for (int x = full.right - 16; x < full.right - 2 && !marker; ++x)
        for (int y = full.top + 2; y < full.top + 20 && !marker; ++y)
            marker = pixel(x, y) == COLORREF(colors[colorMoreArrow]) &&
                     colors[colorMoreArrow] != colors[colorSegment];
    EXPECT_TRUE(marker);
    // The day panel lies over the selected day, one pixel larger.
    RECT pr;
    GetWindowRect(host->view.panel(), &pr);
    // GetWindowRect gives screen coordinates; mapping both corners turns them into host client
    // coordinates, comparable with the cell.
    MapWindowPoints(nullptr, host->hwnd, reinterpret_cast<POINT*>(&pr), 2);
    Rect sel = cellOf({3, 12, 2026});
    EXPECT_TRUE(IsWindowVisible(host->view.panel()));
    EXPECT_EQ(pr.left, sel.left);
    EXPECT_EQ(pr.right, sel.right + 1);
    EXPECT_EQ(pr.bottom, sel.bottom + 1);

    if (const char* shot = std::getenv("MONTH_VIEW_SHOT")) {
        // RDW_ALLCHILDREN repaints the day panel too, and the pump lets those paints land before
        // the screen is copied.
        RedrawWindow(host->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        pump(300);
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, kWidth, kHeight);
        HGDIOBJ old = SelectObject(mem, bmp);
        // The host sits at the screen origin, so copying from 0,0 takes exactly its area.
        BitBlt(mem, 0, 0, kWidth, kHeight, screen, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        saveBitmap(mem, bmp, kWidth, kHeight, shot);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
    }
}

TEST_F(MonthViewWin, ClicksSelectDaysAndTheButtonsTurnMonths) {
    Rect c = cellOf({3, 24, 2026});
    // A button press alone selects the day, and the panel moves over the newly selected cell.
    SendMessageA(host->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(c.left + 10, c.bottom - 5));
    EXPECT_EQ(state.selectedDate, (Date{3, 24, 2026}));
    RECT pr;
    GetWindowRect(host->view.panel(), &pr);
    MapWindowPoints(nullptr, host->hwnd, reinterpret_cast<POINT*>(&pr), 2);
    EXPECT_EQ(pr.left, c.left);
    EXPECT_EQ(pr.top, c.top);

    const Rect& next = host->view.monthLayout().buttons[size_t(NavButton::NextMonth)];
    // A navigation button acts on a press and a release both inside it.
    SendMessageA(host->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(next.left + 2, next.top + 2));
    SendMessageA(host->hwnd, WM_LBUTTONUP, 0, at(next.left + 2, next.top + 2));
    EXPECT_EQ(state.shownDate.month, 4);
    EXPECT_EQ(host->view.grid().month, 4);
    EXPECT_FALSE(IsWindowVisible(host->view.panel()));   // the selection is in March

    // Released outside the button: nothing happens.
    const Rect& prev = host->view.monthLayout().buttons[size_t(NavButton::PreviousYear)];
    SendMessageA(host->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at(prev.left + 2, prev.top + 2));
    SendMessageA(host->hwnd, WM_LBUTTONUP, 0, at(prev.left + 200, prev.top + 200));
    // The shown date keeps the selected day number, 24, now in April; the press released 200
    // pixels away leaves it unchanged.
    EXPECT_EQ(state.shownDate, (Date{4, 24, 2026}));   // the shown day followed the selection
}

TEST_F(MonthViewWin, PanelClicksMenusAndTheHoverTooltip) {
    HWND panel = host->view.panel();
    Rect sel = cellOf({3, 12, 2026});
    // These are panel coordinates. The panel's top matches the cell's, so this offset below the
    // day-number line hits the first block, Dentist's, the only event seeded on the 12th.
    int32_t blockY = host->view.metrics().block.dayLine + 3 + 4;   // inside the first block
    SendMessageA(panel, WM_MOUSEMOVE, 0, at(10, blockY));
    ASSERT_EQ(host->view.panelEventIndex(), indexOf("Dentist"));
    ASSERT_FALSE(host->status.empty());
    EXPECT_EQ(host->status.back(), "Dentist");

    // A right release on the block asks for the event menu; one near the panel's bottom, below the
    // blocks, asks for the menu of a day with events.
    SendMessageA(panel, WM_RBUTTONUP, 0, at(10, blockY));
    SendMessageA(panel, WM_RBUTTONUP, 0, at(10, sel.height() - 4));
    EXPECT_EQ(host->menus, (std::vector<int>{kMenuEvent, kMenuDayWithEvents}));

    // A click on the event opens it.
    SendMessageA(panel, WM_MOUSEMOVE, 0, at(10, blockY));
    SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, at(10, blockY));
    SendMessageA(panel, WM_LBUTTONUP, 0, at(10, blockY));
    EXPECT_EQ(host->commands, std::vector<int>{kCommandEditEvent});

    // The pointer rests on the event: the tooltip shows caption and comment.
    SetForegroundWindow(host->hwnd);
    POINT p{10, blockY};
    ClientToScreen(panel, &p);
    SetCursorPos(p.x, p.y);
    SendMessageA(panel, WM_MOUSEMOVE, 0, at(10, blockY + 1));
    pump(GetDoubleClickTime() + 600);
    EXPECT_EQ(host->view.tooltipText(), "Dentist\r\nBring the insurance card.");
    EXPECT_TRUE(IsWindowVisible(host->view.tooltip()));
    // onKeyDown returns true when it handles the key, and Escape hides the tooltip.
    EXPECT_TRUE(host->view.onKeyDown(VK_ESCAPE));
    EXPECT_FALSE(IsWindowVisible(host->view.tooltip()));
}

TEST_F(MonthViewWin, DragMovesAndCopiesEventsIntoTheSavedCalendar) {
    HWND panel = host->view.panel();
    int32_t blockY = host->view.metrics().block.dayLine + 3 + 4;
    // Presses on the panel's first block, then moves and releases over the centre of the target
    // cell. The point is mapped from host client into panel coordinates and may be negative, which
    // the packing in at keeps.
    auto dragTo = [&](const Date& target) {
        Rect t = cellOf(target);
        POINT p{t.left + t.width() / 2, t.top + t.height() / 2};
        MapWindowPoints(host->hwnd, panel, &p, 1);
        SendMessageA(panel, WM_MOUSEMOVE, 0, at(10, blockY));
        SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, at(10, blockY));
        SendMessageA(panel, WM_MOUSEMOVE, MK_LBUTTON, at(p.x, p.y));
        SendMessageA(panel, WM_LBUTTONUP, 0, at(p.x, p.y));
    };
    // The id is taken before the drag, since the index changes once the table does.
    int32_t dentistId = table.events[size_t(indexOf("Dentist"))].ev.uniqueId;
    dragTo({3, 19, 2026});   // move
    EXPECT_EQ(host->drops, 1);
    EXPECT_TRUE(host->commands.empty());   // a drag is no click

    // Copy the moved dentist from the 19th to the 25th with Ctrl held.
    SendMessageA(host->hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                 at(cellOf({3, 19, 2026}).left + 10, cellOf({3, 19, 2026}).bottom - 4));
    ASSERT_EQ(state.selectedDate, (Date{3, 19, 2026}));
    // Ctrl is held through the whole drag so the drop copies rather than moves, and it is released
    // afterwards so it does not carry into later tests.
    setCtrl(true);
    dragTo({3, 25, 2026});
    setCtrl(false);
    EXPECT_EQ(host->drops, 2);

    // Saving and loading again checks that the moved and the copied events survive the file
    // format.
    driver::ScratchFolder folder("month_view");
    std::string path = folder.file("mydata.bdy");
    ASSERT_TRUE(saveCalendar(table, path));
    EventTable loaded;
    ASSERT_TRUE(loadCalendar(loaded, path, false));
    std::vector<const StoredEvent*> dentists;
    for (const StoredEvent& s : loaded.events)
        if (fieldText(s.ev.name) == "Dentist") dentists.push_back(&s);
    ASSERT_EQ(dentists.size(), 2u);
    // The moved event got a new id, so the original id matches no event.
    EXPECT_EQ(findEventByUniqueId(loaded, dentistId), -1);   // the original went
    Date a = dentists[0]->ev.startDate(), b = dentists[1]->ev.startDate();
    // Ordered by day, since the order of the two in the file is not asserted.
    if (a.day > b.day) std::swap(a, b);
    EXPECT_EQ(a, (Date{3, 19, 2026}));
    EXPECT_EQ(b, (Date{3, 25, 2026}));
    // Both keep the comment, have no Outlook record id, carry sync flags 1, and differ from the
    // original id and from each other.
    for (const StoredEvent* s : dentists) {
        EXPECT_EQ(s->comment, "Bring the insurance card.");
        EXPECT_EQ(s->ev.outlookRecordId, 0);
        EXPECT_EQ(s->ev.outlookSyncFlags, 1);
        EXPECT_NE(s->ev.uniqueId, dentistId);
    }
    EXPECT_NE(dentists[0]->ev.uniqueId, dentists[1]->ev.uniqueId);
}

}  // namespace
}  // namespace tavrin::views
