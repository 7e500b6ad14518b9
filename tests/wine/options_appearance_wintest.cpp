// The fonts and colours pages under Wine, driven through their real controls
// and the real font and colour choosers: a chosen colour or font is applied
// to the month view at once, kept across a restart, and painted again after it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/calendar_file.h"
#include "driver/driver.h"
#include "driver/options_sheet.h"
#include "resources/dialogs/options_pages_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;
constexpr int kOptions = 40043;

// The colour chooser's red, green and blue fields and the font chooser's
// size box (the common dialogs' own control ids).
constexpr int kColorRed = 706, kColorGreen = 707, kColorBlue = 708;
constexpr int kFontSize = 0x472;

void choose(HWND page, int id, int index) {
    HWND combo = GetDlgItem(page, id);
    SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(combo));
}

// The chosen entry of a drop-down list, as the list shows it.
std::string comboText(HWND page, int id) {
    char text[256] = {};
    SendMessageA(GetDlgItem(page, id), WM_GETTEXT, sizeof text, LPARAM(text));
    return text;
}

// Pixels of the main window's client area, read from the screen, that pass
// the test (given red, green, blue).
int pixelsWhere(HWND main, const std::function<bool(int, int, int)>& test) {
    RECT r;
    GetClientRect(main, &r);
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    GetDIBits(mem, bmp, 0, UINT(h), px.data(), &bi, DIB_RGB_COLORS);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // The bitmap holds 0x00RRGGBB.
    int n = 0;
    for (uint32_t v : px)
        if (test(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF))) ++n;
    return n;
}

// Pixels of exactly this colour.
int pixelsOf(HWND main, COLORREF color) {
    return pixelsWhere(main, [color](int r, int g, int b) {
        return r == GetRValue(color) && g == GetGValue(color) && b == GetBValue(color);
    });
}

// Red ink on white, smoothed edges included: strong red, weak green and blue.
int redInk(HWND main) {
    return pixelsWhere(main, [](int r, int g, int b) { return r >= 200 && g <= 140 && b <= 140; });
}

// A dialog the program opens over the sheet: any visible top-level window of
// the process with that caption.
HWND waitForChooser(const Process& p, const char* caption) { return waitForDialog(p, caption, kWait); }

void typeInto(HWND dialog, int id, const std::string& text) {
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, LPARAM(text.c_str()));
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_UPDATE), LPARAM(GetDlgItem(dialog, id)));
}

class OptionsAppearance : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("view", "list", 1);
        setPreference("view", "calendar_view", 3);   // the month view
        setPreference("view", "dlgsize", 8);
        setPreference("windows", "colorScheme", 1);
        setPreference("windows", "state", 1);
        ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"Alpha", "Bravo"}))));
    }
    void TearDown() override {
        if (program && program->running()) exitProgram();
    }
    void launch() {
        program = startOnCalendar(tavrinExe(), cal, main);
        ASSERT_TRUE(main);
        SetForegroundWindow(main);
        Sleep(1000);   // the first paint
    }
    void exitProgram() {
        EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        program.reset();
    }
    HWND openSheet() {
        PostMessageA(main, WM_COMMAND, WPARAM(kOptions), 0);
        return waitForDialog(*program, "Options", kWait);
    }
    bool pressOk(HWND sheet) {
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        bool closed = waitFor([&] { return !IsWindow(sheet); }, 5000);
        Sleep(1000);   // the repaint
        return closed;
    }
    void cancel(HWND sheet) {
        PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        ASSERT_TRUE(waitFor([&] { return !IsWindow(sheet); }, 5000));
    }

    ScratchFolder dir{"options-look"};
    std::string cal = dir.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(OptionsAppearance, ASchemeHidesTheCustomItemAndCustomShowsIt) {
    launch();
    HWND sheet = openSheet();
    ASSERT_TRUE(sheet);
    HWND page = showSheetPage(sheet, "Colors");
    ASSERT_TRUE(page);
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_CO_SCHEME, CB_GETCOUNT, 0, 0), 10);
    EXPECT_EQ(comboText(page, IDC_CO_SCHEME), "Windows Scheme");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, IDC_CO_ITEM)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, IDC_CO_PICK)));
    choose(page, IDC_CO_SCHEME, 9);
    EXPECT_EQ(comboText(page, IDC_CO_SCHEME), "Custom...");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, IDC_CO_ITEM)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, IDC_CO_PICK)));
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_CO_ITEM, CB_GETCOUNT, 0, 0), 30);
    choose(page, IDC_CO_ITEM, 29);
    EXPECT_EQ(comboText(page, IDC_CO_ITEM), "\"More Events\" Down Arrow");
    choose(page, IDC_CO_SCHEME, 2);
    EXPECT_EQ(comboText(page, IDC_CO_SCHEME), "White on Black");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, IDC_CO_ITEM)));
    cancel(sheet);
}

// "White on Black" paints the month's days on black; the registry then
// holds the scheme's background under its own key.
TEST_F(OptionsAppearance, ASchemeRepaintsTheMonthView) {
    launch();
    const int blackBefore = pixelsOf(main, RGB(0, 0, 0));
    HWND sheet = openSheet();
    ASSERT_TRUE(sheet);
    HWND page = showSheetPage(sheet, "Colors");
    ASSERT_TRUE(page);
    choose(page, IDC_CO_SCHEME, 2);   // "White on Black"
    ASSERT_TRUE(pressOk(sheet));
    const int blackAfter = pixelsOf(main, RGB(0, 0, 0));
    EXPECT_GT(blackAfter, blackBefore + 20000) << "the days' background is black";
    exitProgram();
    EXPECT_EQ(preferenceInt("windows", "colorScheme", -1), 3);
    EXPECT_EQ(preferenceInt("windows", "colorSegment", -1), 0);
    EXPECT_EQ(preferenceInt("windows", "colorMonthDay", -1), 0xFFFFFF);
    EXPECT_EQ(preferenceInt("windows", "colorMonthToday", -1), 0x80FFFF);
}

// "Custom...", item "Background", a colour typed into the colour chooser:
// the month view's days take it at once and again after a restart.
TEST_F(OptionsAppearance, APickedCustomColourPaintsTheMonthAndSurvivesARestart) {
    const COLORREF picked = RGB(12, 34, 56);
    launch();
    EXPECT_EQ(pixelsOf(main, picked), 0);
    HWND sheet = openSheet();
    ASSERT_TRUE(sheet);
    HWND page = showSheetPage(sheet, "Colors");
    ASSERT_TRUE(page);
    choose(page, IDC_CO_SCHEME, 9);   // "Custom..."
    choose(page, IDC_CO_ITEM, 9);     // "Background"
    ASSERT_EQ(comboText(page, IDC_CO_ITEM), "Background");
    PostMessageA(GetDlgItem(page, IDC_CO_PICK), BM_CLICK, 0, 0);
    HWND chooser = waitForChooser(*program, "Color");
    ASSERT_TRUE(chooser);
    typeInto(chooser, kColorRed, "12");
    typeInto(chooser, kColorGreen, "34");
    typeInto(chooser, kColorBlue, "56");
    PostMessageA(GetDlgItem(chooser, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(chooser); }, 5000));
    ASSERT_TRUE(pressOk(sheet));
    EXPECT_GT(pixelsOf(main, picked), 20000) << "the days' background";
    exitProgram();
    EXPECT_EQ(preferenceInt("windows", "colorScheme", -1), 10);
    EXPECT_EQ(preferenceInt("windows", "colorSegment", -1), 0x38220C);   // 0x00BBGGRR
    EXPECT_NE(preferenceInt("windows", "colorTodaySegment", -1), 0x38220C);
    EXPECT_NE(preferenceInt("windows", "colorOtherSegment", -1), 0x38220C);

    launch();
    EXPECT_GT(pixelsOf(main, picked), 20000) << "after the restart";
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    page = showSheetPage(sheet, "Colors");
    ASSERT_TRUE(page);
    EXPECT_EQ(comboText(page, IDC_CO_SCHEME), "Custom...");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, IDC_CO_PICK)));
    cancel(sheet);
}

// The month's day numbers in a 20-point font: the view paints far more of
// their colour, the registry holds the font, and a restart keeps it.
TEST_F(OptionsAppearance, AChosenMonthFontIsUsedByTheViewAndSurvivesARestart) {
    // Red day numbers on white days; nothing else in the view is red.
    setPreference("windows", "colorScheme", 10);
    setPreference("windows", "colorMonthDay", int(RGB(255, 0, 0)));
    for (const char* key : {"colorSegment", "colorWeekendSegment", "colorOtherSegment",
                            "colorTodaySegment", "colorDaySegment"})
        setPreference("windows", key, 0xFFFFFF);
    // The day numbers start in a small font: 8-point Tahoma.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    LOGFONTA small{};
    small.lfHeight = -MulDiv(8, dpi, 72);
    small.lfWeight = 400;
    small.lfPitchAndFamily = 0x22;
    lstrcpyA(small.lfFaceName, "Tahoma");
    std::vector<uint8_t> block(sizeof small);
    memcpy(block.data(), &small, sizeof small);
    setPreferenceBinary("monthfonts", "daylf", block);
    launch();
    const int before = redInk(main);
    HWND sheet = openSheet();
    ASSERT_TRUE(sheet);
    HWND page = showSheetPage(sheet, "Month Calendar Fonts");
    ASSERT_TRUE(page);
    char sample[64] = {};
    GetDlgItemTextA(page, IDC_FO_SAMPLE0 + 2, sample, sizeof sample);
    EXPECT_STRNE(sample, "");
    PostMessageA(GetDlgItem(page, IDC_FO_BUTTON0 + 2), BM_CLICK, 0, 0);   // "&Day..."
    HWND chooser = waitForChooser(*program, "Font");
    ASSERT_TRUE(chooser);
    HWND size = GetDlgItem(chooser, kFontSize);
    ASSERT_TRUE(size);
    int at = int(SendMessageA(size, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("20")));
    ASSERT_GE(at, 0) << "the chooser offers 20 points";
    EXPECT_EQ(SendMessageA(size, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("22")), CB_ERR)
        << "nothing above 20 points";
    SendMessageA(size, CB_SETCURSEL, WPARAM(at), 0);
    SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(kFontSize, CBN_SELCHANGE), LPARAM(size));
    PostMessageA(GetDlgItem(chooser, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(chooser); }, 5000));
    ASSERT_TRUE(pressOk(sheet));
    const int after = redInk(main);
    EXPECT_GT(after, before * 3 / 2 + 50) << "before " << before;
    exitProgram();

    block = preferenceBinary("monthfonts", "daylf", sizeof(LOGFONTA));
    ASSERT_EQ(block.size(), sizeof(LOGFONTA));
    LOGFONTA lf;
    memcpy(&lf, block.data(), sizeof lf);
    EXPECT_EQ(lf.lfHeight, -MulDiv(20, dpi, 72));
    // The other month fonts are untouched.
    block = preferenceBinary("monthfonts", "eventlf", sizeof(LOGFONTA));
    ASSERT_EQ(block.size(), sizeof(LOGFONTA));
    memcpy(&lf, block.data(), sizeof lf);
    EXPECT_EQ(lf.lfHeight, -MulDiv(10, dpi, 72));

    launch();
    const int restarted = redInk(main);
    EXPECT_GT(restarted, before * 3 / 2 + 50) << "after the restart";
}

// "&Restore Defaults" puts the group's defaults back when applied.
TEST_F(OptionsAppearance, RestoreDefaultsAppliesTheDefaultFonts) {
    LOGFONTA big{};
    big.lfHeight = -40;
    big.lfWeight = 400;
    lstrcpyA(big.lfFaceName, "Tahoma");
    std::vector<uint8_t> block(sizeof big);
    memcpy(block.data(), &big, sizeof big);
    setPreferenceBinary("yearfonts", "daylf", block);
    launch();
    HWND sheet = openSheet();
    ASSERT_TRUE(sheet);
    HWND page = showSheetPage(sheet, "Year Calendar Fonts");
    ASSERT_TRUE(page);
    SendMessageA(GetDlgItem(page, IDC_FO_RESTORE), BM_CLICK, 0, 0);
    ASSERT_TRUE(pressOk(sheet));
    exitProgram();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    block = preferenceBinary("yearfonts", "daylf", sizeof(LOGFONTA));
    ASSERT_EQ(block.size(), sizeof(LOGFONTA));
    LOGFONTA lf;
    memcpy(&lf, block.data(), sizeof lf);
    EXPECT_EQ(lf.lfHeight, -MulDiv(8, dpi, 72));   // Arial 8 pt
    EXPECT_STREQ(lf.lfFaceName, "Arial");
}
