// Printing one event from the day view of the real program under Wine to a
// real printer (the PDF queue of the CUPS daemon print_event_cups.sh starts):
// a right click on the event's box opens the views' event menu, its "&Print"
// prints that event's details at once. The printout the queue writes is moved
// to TAVRIN_PRINT_OUT, where the script checks its text. Also: the Print
// dialog's Help opens the page the help index gives "printing".
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

class PrintEvent : public ::testing::Test {
protected:
    void SetUp() override {
        pdfDir = windowsPath(env("TAVRIN_PRINT_PDF_DIR"));
        outDir = windowsPath(env("TAVRIN_PRINT_OUT"));
        ASSERT_FALSE(env("TAVRIN_PRINT_PDF_DIR").empty()) << "run through print_event_cups.sh";
        for (const std::string& f : pdfFiles(pdfDir)) DeleteFileA(f.c_str());
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 0);            // the calendar fills the window
        setPreference("view", "calendar_view", 1);   // the day view
        setPreference("include", "scheduled", 1);
        setPreference("include", "CatFilterType", 0);
        setPreference("wallpaper", "enable", 0);
        for (const char* k : {"left", "top", "right", "bottom"}) setPreference("printer", k, 1000);
        setPreference("printer", "detnewpage", 0);
        setPreference("printer", "detdontcross", 1);
        setPreference("printer", "printdetdata", 0);
        const char* now = "2031-06-10 09:00";
        writeFile(clock, std::vector<uint8_t>(now, now + strlen(now)));
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        SetEnvironmentVariableA("TAVRIN_TEST_LAUNCH_LOG", launchLog.c_str());
        EventTable t;
        defaultCategories(t);
        // A timed event over the whole day: its box fills the day's grid.
        Event party;
        newEvent(party, 6, 10, 2031, 0);
        setField(party.name, "Garden party");
        party.timed = 1;
        party.startHour = 0;
        party.startMinute = 0;
        party.endHour = 23;
        party.endMinute = 59;
        party.alarmAtStartup = 0;
        party.alarmAtTime = 0;
        addEvent(t, party, "Bring the lanterns\r\nand the folding chairs", {});
        // Another event of the same day, which is not printed.
        Event other;
        newEvent(other, 6, 10, 2031, -1);
        setField(other.name, "Library books due");
        other.alarmAtStartup = 0;
        other.alarmAtTime = 0;
        addEvent(t, other, "", {});
        sortEventTable(t);
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        program = startOnCalendar(tavrinTestExe(), cal, main);
        ASSERT_TRUE(main);
    }
    void TearDown() override {
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        program.reset();
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
        SetEnvironmentVariableA("TAVRIN_TEST_LAUNCH_LOG", nullptr);
    }

    ScratchFolder dir{"print_event"};
    std::string cal = dir.file("mydata.bdy");
    std::string clock = dir.file("clock.txt");
    std::string launchLog = dir.file("launch.txt");
    std::string pdfDir, outDir;
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

TEST_F(PrintEvent, TheViewsEventMenuPrintsThatEvent) {
    // A right click low in the day's grid lies on the all-day box.
    RECT client;
    ASSERT_TRUE(GetClientRect(main, &client));
    const int x = (client.left + client.right) / 2, y = client.top + (client.bottom - client.top) * 3 / 4;
    PostMessageA(main, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    PostMessageA(main, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    HWND menu = nullptr;
    ASSERT_TRUE(waitFor([&] { return (menu = FindWindowA("#32768", nullptr)) != nullptr && IsWindowVisible(menu); },
                        kWait));
    PostMessageA(menu, WM_CHAR, WPARAM('p'), 0);   // "&Print"
    std::string file;
    MessageBoxInfo box;
    ASSERT_TRUE(waitFor([&] {
        std::vector<std::string> files = pdfFiles(pdfDir);
        if (!files.empty() && complete(files[0])) {
            file = files[0];
            return true;
        }
        box = waitForMessageBox(*program, 0);
        return box.window != nullptr;
    }, kWait));
    ASSERT_TRUE(box.window == nullptr) << box.text;
    ASSERT_TRUE(MoveFileExA(file.c_str(), (outDir + "\\event.pdf").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
    ASSERT_TRUE(waitFor([&] { return IsWindowEnabled(main) != FALSE; }, kWait));
    // One printout only: the event, not the whole day.
    Sleep(2000);
    EXPECT_TRUE(pdfFiles(pdfDir).empty());
}

TEST_F(PrintEvent, PrintDialogHelpOpensThePrintingPage) {
    PostMessageA(main, WM_COMMAND, cmd::Print, 0);
    HWND dialog = waitForDialog(*program, "Print", kWait);
    ASSERT_TRUE(dialog);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PRINT_HELP, BN_CLICKED), LPARAM(child(dialog, IDC_PRINT_HELP)));
    std::string launched;
    waitFor([&] {
        std::vector<uint8_t> bytes = readFile(launchLog);
        launched.assign(bytes.begin(), bytes.end());
        return !launched.empty();
    }, kWait);
    std::string exe = tavrinTestExe();
    std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
    EXPECT_EQ(launched, "hh.exe " + folder + "Tavrin.chm::/help/printing.htm>mywin\n");
    EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(dialog); }, kWait));
    if (HWND viewer = FindWindowA("HH Parent", nullptr)) PostMessageA(viewer, WM_CLOSE, 0, 0);
}

}  // namespace
