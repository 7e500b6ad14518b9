// Two copies of the program in two Wine sessions (two prefixes) on one X
// display: the copy side starts Tavrin on its calendar, copies two events
// from its list and keeps running until the paste side has pasted them into
// another Tavrin on another calendar. clipboard_peer.sh runs both sides; they
// meet through files in the folder TAVRIN_PEER_DIR names.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;
constexpr DWORD kPeerWait = 240000;
constexpr int kListId = 20100;

std::string peerFile(const char* name) {
    const char* dir = std::getenv("TAVRIN_PEER_DIR");
    return std::string(dir ? dir : ".") + "\\" + name;
}

void commonPreferences() {
    setPreference("prompts", "askexit", 0);
    setPreference("folders", "cleanonexit", 0);
    setPreference("startup", "hidden", 0);
    setPreference("view", "list", 1);
    setPreference("view", "calendar_view", 3);
    setPreference("include", "scheduled", 1);
}

}  // namespace

TEST(ClipboardPeer, CopySide) {
    commonPreferences();
    EventTable a = calendarWith({"Alpha", "Bravo", "Charlie"}, 2031);
    for (StoredEvent& s : a.events) {
        if (std::strcmp(s.ev.name, "Bravo") != 0) continue;
        s.comment = "agenda for Monday";
        s.exceptions = {{6, 8, 2031}};
        s.ev.frequency = Weekly;
        s.ev.weeklyDays = 1 << 0;
        s.ev.outlookRecordId = 5150;
        s.ev.outlookSyncFlags = 0;
        s.ev.alarmDaysPrior = 7;
        s.syncCounts();
    }
    const std::string cal = peerFile("first\\mydata.bdy");
    ASSERT_TRUE(writeFile(cal, serializeCalendar(a)));
    HWND main = nullptr;
    std::unique_ptr<Process> program = startOnCalendar(tavrinExe(), cal, main);
    ASSERT_TRUE(main);
    HWND list = child(main, kListId);
    // The calendar named on the command line replaces the first one shortly after the window shows.
    ASSERT_TRUE(waitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 3; }, kWait));
    ASSERT_TRUE(selectListRows(*program, list, {0, 1}));
    PostMessageA(main, WM_COMMAND, cmd::Copy, 0);
    ASSERT_TRUE(waitFor([] { return IsClipboardFormatAvailable(RegisterClipboardFormatA("TVHL Calendar V1")) != 0; },
                        kWait));
    ASSERT_TRUE(writeFile(peerFile("copied"), {'1'}));
    // This copy owns the clipboard until the other one has pasted.
    EXPECT_TRUE(waitFor([] { return fileExists(peerFile("pasted")); }, kPeerWait));
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
}

TEST(ClipboardPeer, PasteSide) {
    commonPreferences();
    EventTable b = calendarWith({"Delta"}, 2031);
    b.lastUniqueId = 40;
    const std::string cal = peerFile("second\\mydata.bdy");
    ASSERT_TRUE(writeFile(cal, serializeCalendar(b)));
    HWND main = nullptr;
    std::unique_ptr<Process> program = startOnCalendar(tavrinExe(), cal, main);
    ASSERT_TRUE(main);
    HWND list = child(main, kListId);
    ASSERT_TRUE(waitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1; }, kWait));
    ASSERT_TRUE(waitFor([] { return IsClipboardFormatAvailable(RegisterClipboardFormatA("TVHL Calendar V1")) != 0; },
                        kWait));
    PostMessageA(main, WM_COMMAND, cmd::Paste, 0);
    EXPECT_TRUE(waitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 3; }, kWait));
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    writeFile(peerFile("pasted"), {'1'});

    std::optional<EventTable> after = calendarIn(cal);
    std::optional<EventTable> source = calendarIn(peerFile("first\\mydata.bdy"));
    ASSERT_TRUE(after && source);
    ASSERT_EQ(after->count(), 3);
    EXPECT_EQ(after->lastUniqueId, 42);
    for (const char* name : {"Alpha", "Bravo"}) {
        SCOPED_TRACE(name);
        const StoredEvent* from = nullptr;
        const StoredEvent* to = nullptr;
        for (const StoredEvent& s : source->events)
            if (std::strcmp(s.ev.name, name) == 0) from = &s;
        for (const StoredEvent& s : after->events)
            if (std::strcmp(s.ev.name, name) == 0) to = &s;
        ASSERT_TRUE(from && to);
        EXPECT_GT(to->ev.uniqueId, 40);
        EXPECT_EQ(to->comment, from->comment);
        EXPECT_EQ(to->exceptions.size(), from->exceptions.size());
        EXPECT_EQ(to->ev.startDate(), from->ev.startDate());
        EXPECT_EQ(to->ev.frequency, from->ev.frequency);
        EXPECT_EQ(to->ev.weeklyDays, from->ev.weeklyDays);
        EXPECT_EQ(to->ev.alarmDaysPrior, from->ev.alarmDaysPrior);
        EXPECT_EQ(to->ev.outlookRecordId, 0);
        EXPECT_EQ(to->ev.outlookSyncFlags, 1);
    }
}
