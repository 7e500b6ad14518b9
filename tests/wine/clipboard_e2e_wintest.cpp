// Copy and paste of events between two copies of the program under Wine:
// events copied from the list of one copy (on its own calendar) arrive in
// another copy's calendar as new events with the same fields; the clipboard
// also carries the list's columns as text; a damaged block put on the
// clipboard by someone else is refused and adds nothing.
//
// The program allows one running copy per session (its mutex), so the two
// copies run one after the other in the same Wine session; the clipboard
// keeps the block between them.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;
constexpr int kListId = 20100;

UINT eventFormat() { return RegisterClipboardFormatA("TVHL Calendar V1"); }

// Reads a clipboard format as bytes (empty when it is not there).
std::vector<uint8_t> clipboardBytes(UINT format) {
    std::vector<uint8_t> out;
    if (!OpenClipboard(nullptr)) return out;
    if (HANDLE h = GetClipboardData(format)) {
        if (const void* p = GlobalLock(h)) {
            out.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + GlobalSize(h));
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return out;
}

bool putOnClipboard(UINT format, const std::vector<uint8_t>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    bool ok = SetClipboardData(format, h) != nullptr;
    CloseClipboard();
    return ok;
}

class ClipboardE2E : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("startup", "hidden", 0);
        setPreference("view", "list", 1);
        setPreference("view", "calendar_view", 3);
        setPreference("include", "scheduled", 1);
        setPreference("include", "birthdays", 1);
    }
    void launch(const std::string& cal) {
        program = startOnCalendar(tavrinExe(), cal, main);
        ASSERT_TRUE(main);
        list = child(main, kListId);
        ASSERT_TRUE(list);
    }
    void exitProgram() {
        EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        program.reset();
    }
    void TearDown() override {
        if (program && program->running()) exitProgram();
    }
    int rows() { return int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

    ScratchFolder first{"clipfirst"};
    ScratchFolder second{"clipsecond"};
    std::string calA = first.file("mydata.bdy");
    std::string calB = second.file("mydata.bdy");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
    HWND list = nullptr;
};

}  // namespace

TEST_F(ClipboardE2E, EventsCopiedInOneCopyArriveInAnotherAsNewEventsWithTheSameFields) {
    EventTable a = calendarWith({"Alpha", "Bravo", "Charlie"}, 2031);
    for (StoredEvent& s : a.events) {
        if (std::strcmp(s.ev.name, "Bravo") == 0) {
            s.comment = "notes for the meeting";
            s.exceptions = {{6, 8, 2031}};
            s.ev.frequency = Weekly;
            s.ev.weeklyDays = 1 << 0;
            s.ev.outlookRecordId = 5150;
            s.ev.outlookSyncFlags = 0;
            s.ev.alarmDaysPrior = 7;
            setField(s.ev.categories, "Business");
            s.syncCounts();
        }
    }
    ASSERT_TRUE(writeFile(calA, serializeCalendar(a)));
    EventTable b = calendarWith({"Delta"}, 2031);
    b.lastUniqueId = 40;   // the receiving calendar hands out its own IDs
    ASSERT_TRUE(writeFile(calB, serializeCalendar(b)));

    launch(calA);
    ASSERT_EQ(rows(), 3);
    ASSERT_TRUE(selectListRows(*program, list, {0, 1}));
    PostMessageA(main, WM_COMMAND, cmd::Copy, 0);
    ASSERT_TRUE(waitFor([&] { return IsClipboardFormatAvailable(eventFormat()); }, kWait));

    // The plain text: one line per event, the list's displayed columns by
    // tabs, the name first and the type among them.
    const std::vector<uint8_t> text = clipboardBytes(CF_TEXT);
    const std::string plain(reinterpret_cast<const char*>(text.data()));
    std::vector<std::vector<std::string>> lines;
    size_t at = 0;
    while (at < plain.size()) {
        size_t end = plain.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "every line ends with a line feed";
        std::vector<std::string> cells;
        std::string line = plain.substr(at, end - at);
        for (size_t c = 0;;) {
            size_t tab = line.find('\t', c);
            cells.push_back(line.substr(c, tab - c));
            if (tab == std::string::npos) break;
            c = tab + 1;
        }
        lines.push_back(cells);
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 2u) << plain;
    EXPECT_EQ(lines[0][0], "Alpha");
    EXPECT_EQ(lines[1][0], "Bravo");
    EXPECT_EQ(lines[0].size(), lines[1].size());
    EXPECT_NE(std::find(lines[0].begin(), lines[0].end(), "One Time"), lines[0].end()) << plain;
    EXPECT_NE(std::find(lines[1].begin(), lines[1].end(), "Weekly"), lines[1].end()) << plain;
    EXPECT_NE(std::find(lines[1].begin(), lines[1].end(), "notes for the meeting"), lines[1].end()) << plain;
    exitProgram();

    const std::vector<uint8_t> bBefore = readFile(calB);
    launch(calB);
    ASSERT_EQ(rows(), 1);
    PostMessageA(main, WM_COMMAND, cmd::Paste, 0);
    ASSERT_TRUE(waitFor([&] { return rows() == 3; }, kWait));
    ASSERT_TRUE(waitFor([&] { return readFile(calB) != bBefore; }, kWait));
    exitProgram();

    std::optional<EventTable> after = calendarIn(calB);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->count(), 3);
    EXPECT_EQ(after->lastUniqueId, 42);
    std::optional<EventTable> source = calendarIn(calA);
    ASSERT_TRUE(source);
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
        ASSERT_EQ(to->exceptions.size(), from->exceptions.size());
        EXPECT_EQ(to->ev.startDate(), from->ev.startDate());
        EXPECT_EQ(to->ev.frequency, from->ev.frequency);
        EXPECT_EQ(to->ev.weeklyDays, from->ev.weeklyDays);
        EXPECT_EQ(to->ev.alarmDaysPrior, from->ev.alarmDaysPrior);
        EXPECT_STREQ(to->ev.categories, from->ev.categories);
        EXPECT_EQ(to->ev.outlookRecordId, 0);
        EXPECT_EQ(to->ev.outlookSyncFlags, 1);
    }
    // The source calendar is untouched by the copy.
    EXPECT_EQ(source->count(), 3);
}

TEST_F(ClipboardE2E, ADamagedBlockOnTheClipboardIsRefusedAndAddsNothing) {
    ASSERT_TRUE(writeFile(calB, serializeCalendar(calendarWith({"Delta"}, 2031))));
    // One event whose comment claims far more than the block holds.
    std::vector<uint8_t> hostile(8 + 2044 + 4, 0);
    const int32_t count = 1, commentArea = 4, type = Scheduled, length = 0x7FFFFFF0;
    std::memcpy(&hostile[0], &count, 4);
    std::memcpy(&hostile[4], &commentArea, 4);
    std::memcpy(&hostile[8 + 268], &length, 4);
    std::memcpy(&hostile[8 + 276], &type, 4);
    ASSERT_TRUE(putOnClipboard(eventFormat(), hostile));

    launch(calB);
    PostMessageA(main, WM_COMMAND, cmd::Paste, 0);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.caption, "Tavrin");
    EXPECT_EQ(box.text, "The events on the clipboard are damaged and cannot be pasted.");
    answer(box, IDOK);
    EXPECT_EQ(rows(), 1);
    exitProgram();
    EXPECT_EQ(eventNamesIn(calB), std::vector<std::string>{"Delta"});
}
