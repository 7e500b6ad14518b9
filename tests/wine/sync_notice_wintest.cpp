// The sync notice under Wine: this test plays the synchronising program. It
// calls the real tvnotif.dll's HS_Notify against the running TavrinTest.exe,
// rewrites the calendar file as a sync would and checks what the program
// refuses meanwhile and what it shows afterwards. sync_peer.exe plays a
// synchronising program that ends in the middle of its run.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;
constexpr int kListId = 20100;
constexpr char kBusyText[] = "Action not allowed while a Sync is in progress.";

using Notify = int (*)(int, int);
using Version = int (*)();

class SyncNotice : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        library = LoadLibraryA(windowsPath(TVNOTIF_DLL).c_str());
        ASSERT_TRUE(library);
        notify = reinterpret_cast<Notify>(
            reinterpret_cast<void*>(GetProcAddress(library, "HS_Notify")));
        version = reinterpret_cast<Version>(
            reinterpret_cast<void*>(GetProcAddress(library, "GetNotifierVersion")));
        ASSERT_TRUE(notify && version);
    }
    void TearDown() override {
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        if (library) FreeLibrary(library);
    }
    void start(const EventTable& t) {
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        program = startOnCalendar(tavrinTestExe(), cal, main);
        ASSERT_TRUE(main);
        list = child(main, kListId);
        ASSERT_TRUE(list);
    }
    int rows() { return int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
    // The Add command while the sync runs: refused with the box, nothing opens.
    void expectAddRefused() {
        PostMessageA(main, WM_COMMAND, cmd::Add, 0);
        MessageBoxInfo box = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(box.window);
        EXPECT_EQ(box.text, kBusyText);
        EXPECT_EQ(box.caption, "Tavrin");
        answer(box, IDOK);
        waitFor([&] { return !IsWindow(box.window); }, kWait);
    }
    HWND openEventDialog() {
        PostMessageA(main, WM_COMMAND, cmd::Add, 0);
        return waitForDialogStartingWith(*program, "Event Information", kWait);
    }
    // A synchronising program started beside the test with the codes.
    int runPeer(const char* codes) {
        Process peer(windowsPath(SYNC_PEER_EXE),
                     "\"" + windowsPath(TVNOTIF_DLL) + "\" " + codes);
        return peer.wait(kWait);
    }

    ScratchFolder dir{"sync_notice"};
    std::string cal = dir.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
    HWND list = nullptr;
    HMODULE library = nullptr;
    Notify notify = nullptr;
    Version version = nullptr;
};

}  // namespace

TEST_F(SyncNotice, WithoutTavrinEveryCodeAnswersYesAndNoMutexStaysBehind) {
    ASSERT_FALSE(FindWindowA("Tavrin", nullptr));
    for (int code : {0, 1, 2, 3, 4, 7, -1}) EXPECT_EQ(notify(code, 1), 1) << code;
    HANDLE left = OpenMutexA(SYNCHRONIZE, FALSE, "TavrinPrevent2InstanceMutex");
    EXPECT_FALSE(left);
    if (left) CloseHandle(left);
    EXPECT_EQ(version(), 0);
}

TEST_F(SyncNotice, ASuccessfulSyncClosesEditorsRefusesChangesAndReloads) {
    start(calendarWith({"Alpha"}));
    ASSERT_EQ(rows(), 1);
    HWND editor = openEventDialog();
    ASSERT_TRUE(editor);

    // "May a sync start?" closes the open editor and answers yes.
    EXPECT_EQ(notify(0, 1), 1);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(editor); }, kWait));
    EXPECT_EQ(notify(1, 1), 1);
    // A second synchronising program is turned away while the first runs.
    EXPECT_EQ(notify(0, 1), 0);
    EXPECT_EQ(runPeer("0"), 0);

    // The sync writes the file; the program neither changes nor saves anything.
    std::vector<uint8_t> synced = serializeCalendar(calendarWith({"Alpha", "Bravo", "Charlie"}));
    ASSERT_TRUE(writeFile(cal, synced));
    expectAddRefused();
    EXPECT_EQ(readFile(cal), synced);
    EXPECT_EQ(rows(), 1);

    // Codes without a message, and the reserved one, change nothing.
    EXPECT_EQ(notify(7, 0), 1);
    EXPECT_EQ(notify(4, 1), 1);
    EXPECT_EQ(notify(0, 1), 0);

    // The end: the program shows what the sync wrote and takes edits again.
    EXPECT_EQ(notify(2, 1), 1);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(eventNamesIn(cal), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    HWND again = openEventDialog();
    ASSERT_TRUE(again);
    PostMessageA(again, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(again); }, kWait));
    EXPECT_EQ(notify(0, 1), 1);
}

TEST_F(SyncNotice, AFailedSyncKeepsTheDataInMemoryAndAllowsEditsAgain) {
    start(calendarWith({"Alpha"}));
    EXPECT_EQ(notify(0, 1), 1);
    EXPECT_EQ(notify(1, 1), 1);
    // A file the failed run left on disk is not read: the engine restored the
    // calendar, which is what the program already has.
    ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"Half", "Written"}))));
    EXPECT_EQ(notify(3, 1), 1);
    EXPECT_EQ(rows(), 1);
    HWND editor = openEventDialog();
    ASSERT_TRUE(editor);
    PostMessageA(editor, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(editor); }, kWait));
}

TEST_F(SyncNotice, APeerThatDiesDuringItsRunIsNoticedAndTheFileReloaded) {
    start(calendarWith({"Alpha"}));
    // The peer asks, starts its sync, writes the file and ends without an end
    // notice.
    ASSERT_TRUE(writeFile(cal, serializeCalendar(calendarWith({"Alpha", "Bravo"}))));
    EXPECT_EQ(runPeer("0 1"), 1);
    // Until the program's tick notices, the flag holds or was already cleared;
    // either way it ends cleared with the file's events shown.
    EXPECT_TRUE(waitFor([&] { return rows() == 2; }, kWait));
    EXPECT_EQ(notify(0, 1), 1);
    HWND editor = openEventDialog();
    ASSERT_TRUE(editor);
    PostMessageA(editor, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(editor); }, kWait));
}
