// Backups under Wine with the real program: backup to a file, restore from it
// (Yes replaces, No changes nothing), the rotating copies at exit and the purge
// of completed events at exit.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

// Milliseconds to wait for dialogs, message boxes and program exit.
constexpr DWORD kWait = 20000;

class Backups : public ::testing::Test {
protected:
    void SetUp() override {
        // No exit question, no purge at exit, 30 rotating copies, and the slot count starting
        // afresh.
        setPreference("prompts", "askexit", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("backup", "count", 30);
        setPreference("backup", "lastindex", 0);
    }
    // Writes the calendar before launching the program on it; a failed ASSERT returns only from
    // start.
    void start(const EventTable& t) {
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        program = startOnCalendar(tavrinExe(), cal, main);
        ASSERT_TRUE(main);
    }
    void exitProgram() {
        // The program is expected to exit with code 0.
        EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    }
    void TearDown() override {
        // Exits only a program still running, since tests may already have exited it.
        if (program && program->running()) exitProgram();
    }
    MessageBoxInfo box(const char* startsWith) {
        MessageBoxInfo b = waitForMessageBox(*program, kWait);
        EXPECT_TRUE(b.window);
        // rfind at position 0 is a prefix check, so the argument need only begin the box's text.
        EXPECT_EQ(b.text.rfind(startsWith, 0), 0u) << b.text;
        return b;
    }
    ScratchFolder dir{"backups"};
    std::string cal = dir.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(Backups, BackupThenRestoreWithNoAndWithYes) {
    start(calendarWith({"Alpha", "Bravo"}));
    std::string copy = dir.file("copy.bdy");

    PostMessageA(main, WM_COMMAND, cmd::Backup, 0);
    HWND save = waitForDialog(*program, "Save Backup File As", kWait);
    ASSERT_TRUE(save);
    ASSERT_TRUE(chooseFileInDialog(save, copy));
    answer(box("Backup Completed Successfully."), IDOK);
    EXPECT_EQ(eventNamesIn(copy), (std::vector<std::string>{"Alpha", "Bravo"}));

    // The calendar changes; then the copy is restored.
    exitProgram();
    start(calendarWith({"Charlie"}));
    std::vector<uint8_t> before = readFile(cal);

    PostMessageA(main, WM_COMMAND, cmd::Restore, 0);
    HWND open = waitForDialog(*program, "Choose File To Restore", kWait);
    ASSERT_TRUE(open);
    ASSERT_TRUE(chooseFileInDialog(open, copy));
    answer(box("The file you are about to restore has 2 events in it."), IDNO);
    answer(box("Restore Cancelled"), IDOK);
    // Gives the program a moment, so that any write would reach the file before the bytes are
    // compared.
    Sleep(300);
    EXPECT_EQ(readFile(cal), before);

    PostMessageA(main, WM_COMMAND, cmd::Restore, 0);
    open = waitForDialog(*program, "Choose File To Restore", kWait);
    ASSERT_TRUE(open);
    ASSERT_TRUE(chooseFileInDialog(open, copy));
    answer(box("The file you are about to restore has 2 events in it."), IDYES);
    answer(box("Restore Completed Successfully."), IDOK);
    EXPECT_EQ(eventNamesIn(cal), (std::vector<std::string>{"Alpha", "Bravo"}));
}

TEST_F(Backups, RotatingCopiesAtExitWithCountThree) {
    // Four exits with a count of 3 must leave copies 1 to 3 and never a fourth name.
    setPreference("backup", "count", 3);
    for (int run = 0; run < 4; ++run) {
        start(calendarWith({"Run"}));
        exitProgram();
    }
    std::string folder = dir.path() + "\\Backup\\";
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(fileExists(folder + "mydata" + std::to_string(n) + ".bdy")) << n;
    EXPECT_FALSE(fileExists(folder + "mydata4.bdy"));
}

TEST_F(Backups, CompletedEventsArePurgedAtExit) {
    // Purging at exit is turned on for events completed more than 90 days before.
    setPreference("folders", "cleanonexit", 1);
    setPreference("folders", "cleanafter", 90);
    EventTable t = calendarWith({"Future"});
    Event old;
    newEvent(old, 1, 1, 2001, -1);   // one time, long past, acknowledged through it
    setField(old.name, "Old");
    // The acknowledgment date lies past the event's only day, so the event counts as completed and
    // is purged.
    old.ackMonth = 1;
    old.ackDay = 2;
    old.ackYear = 2001;
    addEvent(t, old, "", {});
    start(t);
    exitProgram();
    setPreference("folders", "cleanonexit", 0);   // later test programs purge nothing
    EXPECT_EQ(eventNamesIn(cal), (std::vector<std::string>{"Future"}));
}
