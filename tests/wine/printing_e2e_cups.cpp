// Printing with the real program under Wine to a real printer: the PDF queue
// of the CUPS daemon print_cups.sh starts. The Print dialog is driven through
// its own controls (kind, range, buttons); every printout the queue writes is
// moved to TAVRIN_PRINT_OUT, where the script checks its text and pages. Also:
// a range ending before it starts is refused and the dialog stays, the
// preview pages through Next and Back in place of the main window, and Page
// Setup's margins survive a restart.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/print/preview_win.h"
#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"
#include "resources/dialogs/print_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 60000;

std::string env(const char* name) {
    char value[1024] = "";
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n && n < sizeof value ? std::string(value) : std::string();
}

std::vector<std::string> pdfFiles(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\Tavrin_print_job*.pdf").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(dir + "\\" + fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// The PDF file's end marker: the queue has finished writing it.
bool complete(const std::string& path) {
    std::vector<uint8_t> b = readFile(path);
    if (b.size() < 16) return false;
    std::string tail(b.end() - std::min<size_t>(b.size(), 64), b.end());
    return tail.find("%%EOF") != std::string::npos;
}

void setDate(const Process& p, HWND picker, int month, int day, int year) {
    SYSTEMTIME st{};
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    bool ok = false;
    sendWithData(p, picker, DTM_SETSYSTEMTIME, GDT_VALID, &st, sizeof st, &ok);
    ASSERT_TRUE(ok);
}

std::string windowText(HWND w) {
    char text[256] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        pdfDir = windowsPath(env("TAVRIN_PRINT_PDF_DIR"));
        outDir = windowsPath(env("TAVRIN_PRINT_OUT"));
        ASSERT_FALSE(env("TAVRIN_PRINT_PDF_DIR").empty()) << "run through print_cups.sh";
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 1);
        setPreference("view", "calendar_view", 3);
        setPreference("view", "startweek", 1);   // weeks from Monday
        setPreference("view", "showweekends", 1);
        setPreference("include", "scheduled", 1);
        setPreference("include", "CatFilterType", 0);
        setPreference("wallpaper", "enable", 0);
        setPreference("printer", "left", 1000);
        setPreference("printer", "top", 1000);
        setPreference("printer", "right", 1000);
        setPreference("printer", "bottom", 1000);
        setPreference("printer", "printselected", 0);
        setPreference("printer", "printorient", 1);   // portrait
        for (const char* k : {"mtinev", "wkinev", "dyinev", "yrinev"}) setPreference("printer", k, 1);
        const char* now = "2031-06-10 09:00";
        writeFile(clock, std::vector<uint8_t>(now, now + strlen(now)));
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        EventTable t;
        defaultCategories(t);
        // Events without alarms count as acknowledged through yesterday, so
        // the one-time events before the clock have no occurrence to come:
        // the calendar pages show them, the list does not. The two after the
        // clock are the list's rows. Names are short enough for a month cell
        // of portrait paper.
        struct { const char* name; int m, d, y; } events[] = {
            {"Tax day", 4, 15, 2031}, {"Picnic", 5, 10, 2031}, {"New Year", 1, 1, 2031},
            {"Book club", 6, 20, 2031}, {"Dentist", 8, 3, 2031}};
        for (const auto& e : events) {
            Event ev;
            newEvent(ev, e.m, e.d, e.y, -1);
            setField(ev.name, e.name);
            ev.alarmAtStartup = 0;
            ev.alarmAtTime = 0;
            addEvent(t, ev, "", {});
        }
        sortEventTable(t);
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        start();
    }
    void TearDown() override {
        stop();
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
    }
    void start() {
        program = startOnCalendar(tavrinTestExe(), cal, main);
        ASSERT_TRUE(main);
    }
    void stop() {
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        program.reset();
    }
    HWND openPrintDialog() {
        PostMessageA(main, WM_COMMAND, cmd::Print, 0);
        return waitForDialog(*program, "Print", kWait);
    }
    void click(HWND dialog, int id) { PostMessageA(child(dialog, id), BM_CLICK, 0, 0); }
    // Chooses the kind and range in the dialog and presses Print; the
    // printout the queue writes is moved to outDir\<name>.
    void print(int kindId, int fm, int fd, int fy, int tm, int td, int ty, const char* name) {
        HWND dialog = openPrintDialog();
        ASSERT_TRUE(dialog);
        SendMessageA(child(dialog, kindId), BM_CLICK, 0, 0);
        setDate(*program, child(dialog, IDC_PRINT_FROM), fm, fd, fy);
        setDate(*program, child(dialog, IDC_PRINT_TO), tm, td, ty);
        click(dialog, IDOK);
        std::string file;
        MessageBoxInfo box;
        ASSERT_TRUE(waitFor([&] {
            std::vector<std::string> files = pdfFiles(pdfDir);
            if (!files.empty() && complete(files[0])) {
                file = files[0];
                return true;
            }
            // A message instead of the printout ends the wait.
            box = waitForMessageBox(*program, 0);
            return box.window != nullptr;
        }, kWait)) << name;
        ASSERT_TRUE(box.window == nullptr) << name << ": " << box.text;
        ASSERT_TRUE(MoveFileExA(file.c_str(), (outDir + "\\" + name).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
        // The program is back from printing, with no message.
        ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(main) != FALSE; }, kWait));
        DWORD_PTR r;
        ASSERT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, kWait, &r));
        MessageBoxInfo after = waitForMessageBox(*program, 0);
        EXPECT_TRUE(after.window == nullptr) << name << ": " << after.text;
        if (after.window) answer(after, IDOK);
    }

    ScratchFolder dir{"printing"};
    std::string cal = dir.file("mydata.bdy");
    std::string clock = dir.file("clock.txt");
    std::string pdfDir, outDir;
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

TEST_F(Printing, CalendarsAndTheListGoToThePdfPrinter) {
    print(IDC_PRINT_MONTH, 3, 15, 2031, 5, 2, 2031, "month.pdf");
    print(IDC_PRINT_WEEK, 12, 30, 2030, 1, 5, 2031, "week.pdf");   // Monday to Sunday
    print(IDC_PRINT_YEAR, 6, 1, 2031, 6, 1, 2031, "year.pdf");
    print(IDC_PRINT_LIST, 6, 10, 2031, 6, 10, 2031, "list.pdf");
}

TEST_F(Printing, RangeEndingBeforeItStartsIsRefused) {
    HWND dialog = openPrintDialog();
    ASSERT_TRUE(dialog);
    SendMessageA(child(dialog, IDC_PRINT_MONTH), BM_CLICK, 0, 0);
    setDate(*program, child(dialog, IDC_PRINT_FROM), 5, 2, 2031);
    setDate(*program, child(dialog, IDC_PRINT_TO), 3, 15, 2031);
    click(dialog, IDOK);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "Invalid calendar date range settings");
    answer(box, IDOK);
    // The dialog stays; nothing was printed.
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(dialog) && IsWindowEnabled(dialog); }, kWait));
    EXPECT_TRUE(pdfFiles(pdfDir).empty());
    click(dialog, IDCANCEL);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(dialog); }, kWait));
}

TEST_F(Printing, PreviewPagesThroughNextAndBack) {
    HWND dialog = openPrintDialog();
    ASSERT_TRUE(dialog);
    SendMessageA(child(dialog, IDC_PRINT_MONTH), BM_CLICK, 0, 0);
    setDate(*program, child(dialog, IDC_PRINT_FROM), 3, 15, 2031);
    setDate(*program, child(dialog, IDC_PRINT_TO), 5, 2, 2031);
    click(dialog, IDC_PRINT_PREVIEW);
    HWND preview = waitForWindow(*program, print::kPreviewClass, kWait, true);
    ASSERT_TRUE(preview);
    // It takes the main window's place, which hides meanwhile.
    EXPECT_TRUE(waitFor([&] { return !IsWindowVisible(main); }, kWait));
    RECT mainRect, previewRect;
    GetWindowRect(main, &mainRect);
    GetWindowRect(preview, &previewRect);
    EXPECT_EQ(previewRect.left, mainRect.left);
    EXPECT_EQ(previewRect.top, mainRect.top);
    HWND toolbar = child(preview, print::kPreviewToolbarId);
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(windowText(preview), "Tavrin Print Preview - Page 1 of 3");
    struct { int command; const char* title; } steps[] = {
        {print::kPreviewNext, "Tavrin Print Preview - Page 2 of 3"},
        {print::kPreviewNext, "Tavrin Print Preview - Page 3 of 3"},
        {print::kPreviewNext, "Tavrin Print Preview - Page 3 of 3"},   // the last page stays
        {print::kPreviewBack, "Tavrin Print Preview - Page 2 of 3"},
        {print::kPreviewHome, "Tavrin Print Preview - Page 1 of 3"},
        {print::kPreviewEnd, "Tavrin Print Preview - Page 3 of 3"},
    };
    for (const auto& s : steps) {
        // A disabled button (Next on the last page) does nothing when clicked.
        clickToolbarButton(*program, toolbar, s.command);
        EXPECT_TRUE(waitFor([&] { return windowText(preview) == s.title; }, kWait)) << s.title;
    }
    ASSERT_TRUE(clickToolbarButton(*program, toolbar, print::kPreviewClose));
    EXPECT_TRUE(waitFor([&] { return !IsWindow(preview) && IsWindowVisible(main); }, kWait));
}

TEST_F(Printing, PageSetupMarginsSurviveARestart) {
    PostMessageA(main, WM_COMMAND, cmd::PageSetup, 0);
    HWND setup = waitForDialog(*program, "Page Setup", kWait);
    ASSERT_TRUE(setup);
    char text[32] = "";
    SendMessageA(child(setup, IDC_SETUP_LEFT), WM_GETTEXT, sizeof text, LPARAM(text));
    EXPECT_STREQ(text, "1.00");
    SendMessageA(child(setup, IDC_SETUP_LEFT), WM_SETTEXT, 0, LPARAM("0.5"));
    SendMessageA(child(setup, IDC_SETUP_BOTTOM), WM_SETTEXT, 0, LPARAM("1.25"));
    SendMessageA(child(setup, IDC_SETUP_LANDSCAPE), BM_CLICK, 0, 0);
    click(setup, IDOK);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(setup); }, kWait));
    stop();
    EXPECT_EQ(preferenceInt("printer", "left", 0), 500);
    EXPECT_EQ(preferenceInt("printer", "bottom", 0), 1250);
    EXPECT_EQ(preferenceInt("printer", "printorient", 0), 2);
    start();
    PostMessageA(main, WM_COMMAND, cmd::PageSetup, 0);
    setup = waitForDialog(*program, "Page Setup", kWait);
    ASSERT_TRUE(setup);
    SendMessageA(child(setup, IDC_SETUP_LEFT), WM_GETTEXT, sizeof text, LPARAM(text));
    EXPECT_STREQ(text, "0.50");
    SendMessageA(child(setup, IDC_SETUP_BOTTOM), WM_GETTEXT, sizeof text, LPARAM(text));
    EXPECT_STREQ(text, "1.25");
    EXPECT_EQ(SendMessageA(child(setup, IDC_SETUP_LANDSCAPE), BM_GETCHECK, 0, 0), BST_CHECKED);
    // Margins that meet leave nothing to print on: refused, the dialog stays.
    SendMessageA(child(setup, IDC_SETUP_LEFT), WM_SETTEXT, 0, LPARAM("6"));
    SendMessageA(child(setup, IDC_SETUP_RIGHT), WM_SETTEXT, 0, LPARAM("6"));
    click(setup, IDOK);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_NE(box.text.find("margins"), std::string::npos);
    answer(box, IDOK);
    EXPECT_TRUE(IsWindow(setup));
    click(setup, IDCANCEL);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(setup); }, kWait));
    stop();
    EXPECT_EQ(preferenceInt("printer", "left", 0), 500);
}

}  // namespace
