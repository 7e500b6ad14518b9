// The event list of the real program under Wine: columns chosen in
// "Choose Columns to Display", reordered and resized headers and a sort by a
// header click all survive a restart; the category filter (its settings and
// its dialog) hides and shows events in the list and the month view, which
// draws a category's colour; an acknowledged last occurrence has no row;
// every row shows its event type's icon; without a stored window size the
// window is as wide as the displayed columns; the Help button of every category
// dialog opens the help file at the categories page.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;
constexpr int kListId = 20100;
constexpr UINT kCaptureColumns = WM_USER + 9;   // 1033: headers dragged or resized

// Gives the event of that name (the table is sorted) its category text.
void setCategories(EventTable& t, const char* name, const char* categories) {
    for (StoredEvent& s : t.events)
        if (fieldText(s.ev.name) == name) setField(s.ev.categories, categories);
}

class EventList : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 1);
        setPreference("view", "calendar_view", 3);
        resetListPreferences();
    }
    void TearDown() override {
        stop();
        // What the program saved at its exit is no concern of the next test.
        resetListPreferences();
    }
    // The stored column layout, sort and category filter as a fresh installation has them.
    static void resetListPreferences() {
        char key[16];
        for (int i = 0; i < 29; ++i) {
            std::snprintf(key, sizeof key, "lvw%d", i);
            setPreference("list", key, -1);
            std::snprintf(key, sizeof key, "lvd%d", i);
            setPreference("list", key, i <= 8 ? 1 : 0);
            std::snprintf(key, sizeof key, "lvo%d", i);
            setPreference("list", key, -1);
        }
        setPreference("list", "listfieldversion", 3);
        setPreference("list", "sortcol", 1);
        setPreference("list", "sortasc", 1);
        setPreference("include", "CatFilterType", 0);
        setPreference("include", "CatAllOtherDisplay", 1);
    }

    void start(const std::string& exe = tavrinExe()) {
        program = startOnCalendar(exe, cal, main);
        ASSERT_TRUE(main);
        list = child(main, kListId);
        ASSERT_TRUE(list);
        header = HWND(SendMessageA(list, LVM_GETHEADER, 0, 0));
        ASSERT_TRUE(header);
    }
    void stop() {
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        program.reset();
    }
    std::vector<std::string> headers() {
        std::vector<std::string> out;
        int n = int(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) out.push_back(headerItemText(*program, header, i));
        return out;
    }
    int headerIndex(const std::string& text) {
        std::vector<std::string> h = headers();
        for (size_t i = 0; i < h.size(); ++i)
            if (h[i] == text) return int(i);
        return -1;
    }
    // The texts of one column, row by row.
    std::vector<std::string> column(const std::string& title) {
        std::vector<std::string> out;
        int c = headerIndex(title);
        if (c < 0) return {"<no column " + title + ">"};
        int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < n; ++row) out.push_back(listItemText(*program, list, row, c));
        return out;
    }
    // A click on the header item, as the mouse gives it.
    void clickHeader(int index) {
        RECT r{};
        bool ok = false;
        sendWithData(*program, header, HDM_GETITEMRECT, WPARAM(index), &r, sizeof r, &ok);
        ASSERT_TRUE(ok);
        LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageA(header, WM_MOUSEMOVE, 0, at);
        SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(header, WM_LBUTTONUP, 0, at);
    }

    int rowCount() { return int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
    // The row of a list-view (in another process) showing the text, or -1.
    int rowWithText(HWND lv, const std::string& text) {
        int n = int(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < n; ++row)
            if (listItemText(*program, lv, row, 0) == text) return row;
        return -1;
    }
    // Pixels of exactly this colour in the main window as the screen shows it.
    int pixelsOfColour(COLORREF colour) {
        RECT r;
        GetWindowRect(main, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, bitmap);
        BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        int count = 0;
        const uint32_t want = (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) |
                              GetBValue(colour);
        const auto* p = static_cast<const uint32_t*>(bits);
        for (int i = 0; bits && i < w * h; ++i)
            if ((p[i] & 0xFFFFFF) == want) ++count;
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return count;
    }
    // Opens the category filter with the toolbar's Filter button.
    HWND openFilter() {
        HWND toolbar = child(main, 20500);
        if (!toolbar || !clickToolbarButton(*program, toolbar, cmd::CategoryFilter)) return nullptr;
        return waitForDialog(*program, "Category Filter", kWait);
    }

    ScratchFolder dir{"eventlist"};
    std::string cal = dir.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr, list = nullptr, header = nullptr;
};

}  // namespace

TEST_F(EventList, ChosenReorderedResizedAndSortedColumnsSurviveARestart) {
    EventTable t = calendarWith({"Bravo", "alpha", "Charlie"});
    setCategories(t, "Bravo", "Business");
    setCategories(t, "Charlie", "Personal, golf");
    ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    start();
    ASSERT_EQ(headers(), (std::vector<std::string>{"Name", "Next Date", "Current Age", "Days Until",
                                                   "Day", "Alarm", "Email", "Type", "Comment"}));

    // Customize: Day off, Category on, Name one place down.
    PostMessageA(main, WM_COMMAND, cmd::HeaderCustomize, 0);
    HWND chooser = waitForDialog(*program, "Choose Columns to Display", kWait);
    ASSERT_TRUE(chooser);
    HWND boxes = child(chooser, 1000);
    ASSERT_EQ(SendMessageA(boxes, LVM_GETITEMCOUNT, 0, 0), 29);
    EXPECT_EQ(listItemText(*program, boxes, 3, 0), "Next Age");
    EXPECT_EQ(listItemText(*program, boxes, 5, 0), "Day");
    EXPECT_EQ(listItemText(*program, boxes, 26, 0), "Category");
    ASSERT_TRUE(setListCheck(*program, boxes, 5, false));
    ASSERT_TRUE(setListCheck(*program, boxes, 26, true));
    ASSERT_TRUE(selectListRows(*program, boxes, {0}));
    SendMessageA(child(chooser, 1002), BM_CLICK, 0, 0);   // Move Down
    EXPECT_EQ(listItemText(*program, boxes, 1, 0), "Name");
    SendMessageA(child(chooser, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(chooser); }));
    ASSERT_EQ(headers(), (std::vector<std::string>{"Next Date", "Name", "Current Age", "Days Until",
                                                   "Alarm", "Email", "Type", "Comment", "Category"}));

    // Drag Category to the front and widen Name, then let go of the header.
    int order[9] = {8, 0, 1, 2, 3, 4, 5, 6, 7};
    bool ok = false;
    sendWithData(*program, list, LVM_SETCOLUMNORDERARRAY, 9, order, sizeof order, &ok);
    ASSERT_TRUE(ok);
    SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, 222);
    SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    ASSERT_TRUE(waitFor([&] { return headers().front() == "Category"; }));
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, headerIndex("Name"), 0), 222);

    // Two clicks on Name: descending, case ignored.
    clickHeader(headerIndex("Name"));
    EXPECT_TRUE(waitFor([&] { return column("Name") == std::vector<std::string>{"alpha", "Bravo", "Charlie"}; }))
        << column("Name")[0];
    clickHeader(headerIndex("Name"));
    ASSERT_TRUE(waitFor([&] { return column("Name") == std::vector<std::string>{"Charlie", "Bravo", "alpha"}; }));
    EXPECT_EQ(column("Category"), (std::vector<std::string>{"Personal, golf", "Business", ""}));

    stop();
    start();
    EXPECT_EQ(headers(), (std::vector<std::string>{"Category", "Next Date", "Name", "Current Age",
                                                   "Days Until", "Alarm", "Email", "Type", "Comment"}));
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, headerIndex("Name"), 0), 222);
    EXPECT_EQ(column("Name"), (std::vector<std::string>{"Charlie", "Bravo", "alpha"}));
    int nameFormat = headerItemFormat(*program, header, headerIndex("Name"));
    EXPECT_TRUE(nameFormat & HDF_SORTDOWN);
    EXPECT_FALSE(headerItemFormat(*program, header, 0) & (HDF_SORTDOWN | HDF_SORTUP));
}

TEST_F(EventList, CategoryFilterSettingsChooseTheListedEvents) {
    EventTable t = calendarWith({"Meeting", "Party", "Golf day", "Plain"});
    setCategories(t, "Meeting", "Business");
    setCategories(t, "Party", "personal");
    setCategories(t, "Golf day", "Golf");
    t.categories[1].filterSelected = 0;   // Personal unchecked
    ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    struct Case {
        int type, allOthers;
        std::vector<std::string> names;   // sorted by name
    };
    const Case cases[] = {
        {0, 1, {"Golf day", "Meeting", "Plain"}},
        {0, 0, {"Meeting"}},
        {1, 0, {"Golf day", "Party", "Plain"}},
        {2, 1, {}},
    };
    for (const Case& c : cases) {
        setPreference("include", "CatFilterType", c.type);
        setPreference("include", "CatAllOtherDisplay", c.allOthers);
        start();
        EXPECT_EQ(column("Name"), c.names) << "type " << c.type << " others " << c.allOthers;
        stop();
    }
}

TEST_F(EventList, FilterDialogHidesAndShowsEventsInTheListAndTheMonthView) {
    // Two events today, so the month view shows them; Golf draws on pure green.
    SYSTEMTIME now;
    GetLocalTime(&now);
    EventTable t;
    defaultCategories(t);
    Category golf{};
    setField(golf.name, "Golf");
    setField(golf.backgroundColor, "00FF00");
    golf.filterSelected = 1;
    t.categories.push_back(golf);
    for (const char* name : {"Golf day", "Meeting"}) {
        Event e;
        newEvent(e, now.wMonth, now.wDay, now.wYear, -1);
        setField(e.name, name);
        setField(e.categories, std::string(name) == "Meeting" ? "Business" : "golf");
        addEvent(t, e, "", {});
    }
    ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    setPreference("windows", "dividerposition", 60);   // room for the month's events
    start();
    const COLORREF green = RGB(0, 255, 0);
    ASSERT_TRUE(waitFor([&] { return rowCount() == 2; }));
    EXPECT_TRUE(waitFor([&] { return pixelsOfColour(green) > 20; })) << "the category colour in the month";

    // Golf unchecked with the space bar: its event leaves the list and the month.
    HWND filter = openFilter();
    ASSERT_TRUE(filter);
    HWND checks = child(filter, 1000);
    EXPECT_EQ(listItemText(*program, checks, 0, 0), "<All Others>");
    int golfRow = rowWithText(checks, "Golf");
    ASSERT_GE(golfRow, 0);
    ASSERT_TRUE(selectListRows(*program, checks, {golfRow}));
    PostMessageA(checks, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(checks, WM_KEYUP, VK_SPACE, 0);
    Sleep(300);
    SendMessageA(child(filter, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(filter); }));
    EXPECT_TRUE(waitFor([&] { return column("Name") == std::vector<std::string>{"Meeting"}; }));
    EXPECT_TRUE(waitFor([&] { return pixelsOfColour(green) == 0; })) << "Golf day still drawn";
    HWND status = child(main, 20200);
    EXPECT_EQ(statusPartText(*program, status, 0), "Event Filter On");

    // Saved with the calendar: the flag is off in the file.
    std::optional<EventTable> saved = calendarIn(cal);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->categories.size(), 3u);
    EXPECT_EQ(saved->categories[2].filterSelected, 0);

    // Select All brings it back.
    filter = openFilter();
    ASSERT_TRUE(filter);
    SendMessageA(child(filter, 1014), BM_CLICK, 0, 0);
    SendMessageA(child(filter, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(waitFor([&] { return rowCount() == 2; }));
    EXPECT_TRUE(waitFor([&] { return pixelsOfColour(green) > 20; }));
}

TEST_F(EventList, AnAcknowledgedLastOccurrenceLeavesTheList) {
    ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"Alpha", "Bravo"}))));
    start();
    ASSERT_EQ(column("Name"), (std::vector<std::string>{"Alpha", "Bravo"}));
    ASSERT_TRUE(selectListRows(*program, list, {0}));
    PostMessageA(main, WM_COMMAND, cmd::Acknowledge2, 0);
    EXPECT_TRUE(waitFor([&] { return column("Name") == std::vector<std::string>{"Bravo"}; }));
}

namespace {

// The pixels of a screen rectangle, 0x00RRGGBB each.
std::vector<uint32_t> screenPixels(const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint32_t> out(size_t(w) * size_t(h), 0);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; bits && i < out.size(); ++i) out[i] = p[i] & 0xFFFFFF;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return out;
}

// An icon resource of the program file drawn at size x size on the colour.
std::vector<uint32_t> iconPixels(HMODULE module, int id, int size, COLORREF background) {
    std::vector<uint32_t> out(size_t(size) * size_t(size), 0);
    HICON icon = HICON(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (!icon) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = size;
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, size, size};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; bits && i < out.size(); ++i) out[i] = p[i] & 0xFFFFFF;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyIcon(icon);
    return out;
}

// The share of the picture's pixels found at the best place inside the area.
double bestMatch(const std::vector<uint32_t>& area, int areaWidth, int areaHeight,
                 const std::vector<uint32_t>& picture, int size) {
    int best = 0;
    for (int oy = 0; oy + size <= areaHeight; ++oy)
        for (int ox = 0; ox + size <= areaWidth; ++ox) {
            int same = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (area[size_t((oy + y) * areaWidth + ox + x)] == picture[size_t(y * size + x)]) ++same;
            best = std::max(best, same);
        }
    return double(best) / double(size * size);
}

}  // namespace

// Every row carries the small icon of its event's type: the picture the list
// draws at the start of the row is the program's icon resource of that type
// (105 Birthday, 113 Anniversary, 107 Scheduled, 106 Holiday), and no other.
TEST_F(EventList, EveryRowShowsTheIconOfItsEventType) {
    struct Kind {
        const char* name;
        int32_t type;
        int icon;
    };
    const Kind kinds[] = {{"A birthday", Birthday, 105},
                          {"An anniversary", Anniversary, 113},
                          {"A scheduled event", Scheduled, 107},
                          {"A holiday", Holiday, 106}};
    EventTable t;
    defaultCategories(t);
    for (const Kind& k : kinds) {
        Event e;
        newEvent(e, 6, 1, 2090, -1);
        setField(e.name, k.name);
        e.type = k.type;
        if (k.type == Birthday || k.type == Anniversary) e.year = 1990;
        if (k.type == Holiday) {
            e.holidayRule = -1;
            e.yearlyByPosition = 0;
            e.yearlyMonth = 6;
            e.yearlyDate = 1;
        }
        addEvent(t, e, "", {});
    }
    sortEventTable(t);
    ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    setPreference("windows", "dividerposition", 300);   // every row in sight
    start();
    ASSERT_TRUE(waitFor([&] { return rowCount() == 4; }));
    // No row selected or focused, so every icon is drawn plain.
    LVITEMA clear{};
    clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    bool ok = false;
    sendWithData(*program, list, LVM_SETITEMSTATE, WPARAM(-1), &clear, sizeof clear, &ok);
    ASSERT_TRUE(ok);
    SetForegroundWindow(main);
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(300);

    HMODULE file = LoadLibraryExA(tavrinExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(file);
    const int size = GetSystemMetrics(SM_CXSMICON);
    const COLORREF background = COLORREF(SendMessageA(list, LVM_GETBKCOLOR, 0, 0));
    std::vector<std::vector<uint32_t>> pictures;
    for (const Kind& k : kinds) {
        pictures.push_back(iconPixels(file, k.icon, size, background));
        ASSERT_FALSE(pictures.back().empty()) << k.icon;
    }
    FreeLibrary(file);

    const std::vector<std::string> names = column("Name");
    ASSERT_EQ(names.size(), 4u);
    for (int row = 0; row < 4; ++row) {
        size_t kind = 0;
        while (kind < 4 && names[size_t(row)] != kinds[kind].name) ++kind;
        ASSERT_LT(kind, 4u) << names[size_t(row)];
        // The control knows an image for the row ...
        LVITEMA item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iImage = -7;
        sendWithData(*program, list, LVM_GETITEMA, 0, &item, sizeof item, &ok);
        ASSERT_TRUE(ok);
        EXPECT_GE(item.iImage, 0) << kinds[kind].name;
        // ... and draws the type's icon at the row's start.
        RECT r{};
        r.left = LVIR_BOUNDS;
        sendWithData(*program, list, LVM_GETITEMRECT, WPARAM(row), &r, sizeof r, &ok);
        ASSERT_TRUE(ok);
        r.right = std::min<LONG>(r.right, r.left + 3 * size);
        MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
        const int w = r.right - r.left, h = r.bottom - r.top;
        ASSERT_GE(h, size);
        // The screen is read again until the row has been painted.
        std::vector<uint32_t> area;
        double own = 0;
        waitFor([&] {
            SetWindowPos(main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            area = screenPixels(r);
            own = bestMatch(area, w, h, pictures[kind], size);
            return own >= 0.95;
        }, 5000);
        EXPECT_GE(own, 0.95) << kinds[kind].name << ": its own icon";
        for (size_t other = 0; other < 4; ++other)
            if (other != kind)
                EXPECT_LT(bestMatch(area, w, h, pictures[other], size), 0.9)
                    << kinds[kind].name << " drawn like " << kinds[other].name;
    }
}

// Each category dialog's Help opens the help file beside the program at the
// page the help index gives its keyword ("category filter", "category list",
// "category properties", "category select": help/Tavrin.hhk), and leaves the
// dialog open.
TEST_F(EventList, HelpInEveryCategoryDialogOpensTheCategoriesPage) {
    const std::string launchLog = dir.file("launch.log");
    SetEnvironmentVariableA("TAVRIN_TEST_LAUNCH_LOG", launchLog.c_str());
    ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"Alpha"}))));
    start(tavrinTestExe());
    SetEnvironmentVariableA("TAVRIN_TEST_LAUNCH_LOG", nullptr);
    const std::string exe = tavrinTestExe();
    const std::string line =
        "hh.exe " + exe.substr(0, exe.find_last_of('\\') + 1) + "Tavrin.chm::/help/categories.htm>mywin\n";
    constexpr int kHelp = 1017;
    size_t launches = 0;
    auto help = [&](HWND dialog, const char* which) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kHelp, BN_CLICKED), 0);
        std::string expected;
        for (size_t i = 0; i <= launches; ++i) expected += line;
        std::string launched;
        EXPECT_TRUE(waitFor([&] {
            std::vector<uint8_t> bytes = readFile(launchLog);
            launched.assign(bytes.begin(), bytes.end());
            return launched == expected;
        }, kWait)) << which << ": " << launched;
        ++launches;
        EXPECT_TRUE(IsWindow(dialog)) << which;
    };

    HWND filter = openFilter();
    ASSERT_TRUE(filter);
    help(filter, "Category Filter");
    PostMessageA(filter, WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), 0);   // Edit Category List...
    HWND names = waitForDialog(*program, "Edit Category List", kWait);
    ASSERT_TRUE(names);
    help(names, "Edit Category List");
    PostMessageA(names, WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), 0);   // New...
    HWND properties = waitForDialog(*program, "Category Properties", kWait);
    ASSERT_TRUE(properties);
    help(properties, "Category Properties");
    PostMessageA(properties, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(properties); }));
    PostMessageA(names, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(names); }));
    PostMessageA(filter, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(filter); }));

    ASSERT_TRUE(selectListRows(*program, list, {0}));
    PostMessageA(main, WM_COMMAND, cmd::ListCategories, 0);
    HWND select = waitForDialog(*program, "Select Categories", kWait);
    ASSERT_TRUE(select);
    help(select, "Select Categories");
    PostMessageA(select, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(select); }));

    // The help windows the launches opened.
    HWND viewer = nullptr;
    while (waitFor([&] { return (viewer = FindWindowA("HH Parent", nullptr)) != nullptr; }, 3000)) {
        PostMessageA(viewer, WM_CLOSE, 0, 0);
        waitFor([&] { return !IsWindow(viewer); }, kWait);
    }
}

// Without a stored place the main window is as wide as the displayed columns
// side by side, plus the list's edges and the window frame; other columns
// give another width.
TEST_F(EventList, DefaultWindowWidthFollowsTheDisplayedColumns) {
    struct Case {
        std::vector<std::pair<int, int>> columns;   // id, stored width
    };
    const Case cases[] = {
        {{{0, 150}, {1, 110}, {7, 90}}},
        {{{0, 200}, {1, 120}, {8, 260}, {25, 140}, {26, 130}}},
    };
    ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"Alpha"}))));
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    for (const Case& c : cases) {
        char key[16];
        int total = 0;
        for (int i = 0; i < 29; ++i) {
            std::snprintf(key, sizeof key, "lvd%d", i);
            setPreference("list", key, 0);
        }
        for (auto [id, width] : c.columns) {
            std::snprintf(key, sizeof key, "lvd%d", id);
            setPreference("list", key, 1);
            std::snprintf(key, sizeof key, "lvw%d", id);
            setPreference("list", key, width);
            total += width;
        }
        setPreferenceText("windows", "position", "-1");
        setPreferenceText("windows", "monthsize", "-1");
        start();
        ASSERT_EQ(headers().size(), c.columns.size());
        const LONG expected = std::min<LONG>(total + 2 * GetSystemMetrics(SM_CXEDGE) +
                                                 3 * GetSystemMetrics(SM_CXFRAME),
                                             work.right - work.left);
        RECT outer{};
        GetWindowRect(main, &outer);
        EXPECT_EQ(outer.right - outer.left, expected) << "columns of width " << total;
        stop();
    }
    setPreferenceText("windows", "position", "-1");
    setPreferenceText("windows", "monthsize", "-1");
}
