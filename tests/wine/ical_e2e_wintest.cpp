// iCalendar with the real program under Wine: an .ics handed over on the
// command line of a second instance and one dropped on the window are
// imported after their question (also while another program holds the file
// open for writing); UTF-8 names arrive in the ANSI code page; the list's
// selection is exported to a UTF-8 file that reads back as the same events
// and names the program's own version.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <memory>

#include "app/ical/ical_import.h"
#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;
constexpr int kListId = 20100;

// Two events make the import question count 2: one all-day by date only, one timed with a weekly
// rule.
const char kTwoEvents[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:a@test\r\nDTSTART;VALUE=DATE:20310301\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b@test\r\nDTSTART:20310302T090000\r\nDTEND:20310302T100000\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=TU\r\nSUMMARY:Choir\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// Each test starts with a calendar holding the single event Picnic and an .ics file with two
// events, and the program is already open on that calendar with its main window found.
class Ical : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        EventTable t;
        defaultCategories(t);
        Event e;
        // Picnic falls on June 1, 2031, and its comment is later checked by the export test.
        newEvent(e, 6, 1, 2031, -1);
        setField(e.name, "Picnic");
        addEvent(t, e, "bring the blanket", {});
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        ASSERT_TRUE(writeFile(ics, std::vector<uint8_t>(kTwoEvents, kTwoEvents + strlen(kTwoEvents))));
        program = startOnCalendar(tavrinExe(), cal, main);
        ASSERT_TRUE(main);
    }
    void TearDown() override {
        // Some tests stop the program themselves, so it is closed here only if it still runs.
        if (program && program->running()) {
            EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        }
    }
    // The question's wording is passed in because a command-line handover and a drop phrase it
    // differently, while the result box and the stored names are the same for both.
    void expectImportOfTwo(const char* question) {
        MessageBoxInfo ask = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(ask.window);
        EXPECT_EQ(ask.text, question);
        answer(ask, IDYES);
        MessageBoxInfo done = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(done.window);
        EXPECT_EQ(done.text, "Imported 2 Events");
        answer(done, IDOK);
        // The calendar file now holds both imported events besides the fixture's Picnic.
        EXPECT_EQ(eventNamesIn(cal), (std::vector<std::string>{"Choir", "Dentist", "Picnic"}));
    }
    ScratchFolder dir{"ical"};
    std::string cal = dir.file("mydata.bdy");
    std::string ics = dir.file("two events.ics");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(Ical, CommandLineOfASecondInstanceImports) {
    // The second instance only hands the path over: the question shows in the fixture's program,
    // and the second one exits with 0.
    Process second(tavrinExe(), "\"" + ics + "\"");
    expectImportOfTwo("iCalendar file contains 2 events.\n\nWould you like to import these events?");
    EXPECT_EQ(second.wait(kWait), 0);
}

TEST_F(Ical, DroppedFileImports) {
    // A DROPFILES block in the program's memory, as the shell hands it over.
    std::string wide;
    DROPFILES header{};
    // The file list starts right after the header, and with fWide left zero the path is read as
    // ANSI characters.
    header.pFiles = sizeof header;
    std::vector<uint8_t> block(sizeof header);
    std::memcpy(block.data(), &header, sizeof header);
    block.insert(block.end(), ics.begin(), ics.end());
    // The first zero ends the path and the second ends the list.
    block.push_back(0);
    block.push_back(0);
    // Only the rights needed to allocate and write memory in the program are asked for.
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, program->id());
    ASSERT_TRUE(process);
    void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT, PAGE_READWRITE);
    ASSERT_TRUE(remote);
    SIZE_T written = 0;
    ASSERT_TRUE(WriteProcessMemory(process, remote, block.data(), block.size(), &written));
    CloseHandle(process);
    // The handle is the address of the block inside the program, where the program reads the list.
    PostMessageA(main, WM_DROPFILES, WPARAM(remote), 0);
    expectImportOfTwo(
        "1 iCalendar file containing 2 events was dropped.\n\nWould you like to import these events?");
}

TEST_F(Ical, SelectionIsExportedToAFile) {
    HWND list = child(main, kListId);
    ASSERT_TRUE(selectListRows(*program, list, {0}));
    PostMessageA(main, WM_COMMAND, cmd::IcalSave, 0);
    HWND save = waitForDialog(*program, "Save iCalendar File As", kWait);
    ASSERT_TRUE(save);
    std::string out = dir.file("picnic.ics");
    ASSERT_TRUE(chooseFileInDialog(save, out));
    MessageBoxInfo done = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(done.window);
    // A prefix match, so any text after the count is accepted and shown on failure.
    EXPECT_EQ(done.text.rfind("Exported 1 Event", 0), 0u) << done.text;
    answer(done, IDOK);
    std::vector<uint8_t> bytes = readFile(out);
    std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
    // The exported file is parsed back with default options: its one event must carry Picnic's
    // name, comment and date.
    std::vector<StoredEvent> events = ical::parseIcs(text.data(), text.size(), ical::ImportOptions{});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(fieldText(events[0].ev.name), "Picnic");
    EXPECT_EQ(events[0].comment, "bring the blanket");
    EXPECT_EQ(events[0].ev.startDate(), (Date{6, 1, 2031}));
}

// Another program keeps the file open for writing (and lets others read it).
TEST_F(Ical, FileHeldOpenByAnotherProgramImports) {
    // Writers hold the file with only read sharing, so the program's open succeeds only if it asks
    // for read access and lets writers share.
    HANDLE held = CreateFileA(ics.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Process second(tavrinExe(), "\"" + ics + "\"");
    expectImportOfTwo("iCalendar file contains 2 events.\n\nWould you like to import these events?");
    EXPECT_EQ(second.wait(kWait), 0);
    // The handle stays open until the import has finished, so the hold covers the whole import.
    CloseHandle(held);
}

namespace {

// The text of the ANSI code page for UTF-16 text, as the system converts it.
std::string ansi(const wchar_t* text) {
    // The buffer is zeroed and one byte shorter is passed, so the result stays terminated even
    // when cut.
    char buf[256] = {};
    // Characters the code page lacks become "?" and are not swapped for lookalikes, so the
    // expectation follows the code page of the running system.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, buf, sizeof buf - 1, "?", nullptr);
    return buf;
}

}  // namespace

// A UTF-8 file's names arrive in the ANSI code page; the export writes them
// back as UTF-8.
TEST_F(Ical, NamesBeyondAsciiTravelAsUtf8) {
    const char text[] =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
        "BEGIN:VEVENT\r\nUID:c@test\r\nDTSTART;VALUE=DATE:20310301\r\nSUMMARY:Caf\xC3\xA9 \xE2\x82\xAC\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    std::string path = dir.file("utf8.ics");
    ASSERT_TRUE(writeFile(path, std::vector<uint8_t>(text, text + strlen(text))));
    Process second(tavrinExe(), "\"" + path + "\"");
    MessageBoxInfo ask = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(ask.window);
    answer(ask, IDYES);
    // The one imported event opens in the event dialog, its name as imported.
    std::string name = ansi(L"Caf\u00e9 \u20ac");
    // With one event imported, the event dialog opens before the result box, so it must be
    // cancelled first.
    HWND editor = waitForDialogStartingWith(*program, "Event Information", kWait);
    ASSERT_TRUE(editor);
    char shown[64] = {};
    GetDlgItemTextA(editor, 1000, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), name);
    PostMessageA(editor, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(editor); }, kWait));
    MessageBoxInfo done = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(done.window);
    EXPECT_EQ(done.text, "Imported 1 Event");
    answer(done, IDOK);
    EXPECT_EQ(second.wait(kWait), 0);
    // The stored name is in the ANSI form the dialog showed.
    EXPECT_EQ(eventNamesIn(cal), (std::vector<std::string>{name, "Picnic"}));

    // The imported event is the list's first row (all-day, March 1 before June 1).
    HWND list = child(main, kListId);
    ASSERT_TRUE(selectListRows(*program, list, {0}));
    PostMessageA(main, WM_COMMAND, cmd::IcalSave, 0);
    HWND save = waitForDialog(*program, "Save iCalendar File As", kWait);
    ASSERT_TRUE(save);
    std::string out = dir.file("cafe.ics");
    ASSERT_TRUE(chooseFileInDialog(save, out));
    MessageBoxInfo exported = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(exported.window);
    answer(exported, IDOK);
    std::vector<uint8_t> bytes = readFile(out);
    std::string written(bytes.begin(), bytes.end());
    // The export turns the ANSI name back into the same UTF-8 bytes the import file had.
    EXPECT_NE(written.find("SUMMARY:Caf\xC3\xA9 \xE2\x82\xAC\r\n"), std::string::npos) << written;
}

namespace {

// Stores the first language found and returns FALSE so that the enumeration stops there; without a
// version resource the value stays 0.
BOOL CALLBACK firstLanguage(HMODULE, LPCSTR, LPCSTR, WORD lang, LONG_PTR param) {
    *reinterpret_cast<WORD*>(param) = lang;
    return FALSE;
}

// Copies the program and gives the copy another file version.
bool copyWithVersion(const std::string& exe, const std::string& copy, WORD major, WORD minor) {
    if (!CopyFileA(exe.c_str(), copy.c_str(), FALSE)) return false;
    HMODULE m = LoadLibraryExA(copy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!m) return false;
    WORD language = 0;
    EnumResourceLanguagesA(m, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), firstLanguage,
                           reinterpret_cast<LONG_PTR>(&language));
    HRSRC r = FindResourceExA(m, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), language);
    std::vector<uint8_t> blob;
    if (r) {
        const uint8_t* p = static_cast<const uint8_t*>(LockResource(LoadResource(m, r)));
        if (p) blob.assign(p, p + SizeofResource(m, r));
    }
    FreeLibrary(m);
    bool patched = false;
    // The fixed-info block is searched at 4-byte steps by its signature, and only the first match
    // is changed.
    for (size_t i = 0; i + sizeof(VS_FIXEDFILEINFO) <= blob.size(); i += 4) {
        VS_FIXEDFILEINFO info;
        std::memcpy(&info, blob.data() + i, sizeof info);
        if (info.dwSignature != 0xFEEF04BD) continue;
        // The major number goes in the high word and the minor in the low: 7 and 3 give
        // 0x00070003. The product version is left as it was.
        info.dwFileVersionMS = MAKELONG(minor, major);
        std::memcpy(blob.data() + i, &info, sizeof info);
        patched = true;
        break;
    }
    if (!patched) return false;
    HANDLE u = BeginUpdateResourceA(copy.c_str(), FALSE);
    if (!u) return false;
    bool ok = UpdateResourceA(u, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), language, blob.data(),
                              DWORD(blob.size())) != 0;
    // If the update failed, the pending change is discarded, and true comes back only when the
    // update and its commit both succeed.
    return EndUpdateResourceA(u, !ok) && ok;
}

}  // namespace

// The PRODID names the version of the executable that wrote the file.
TEST_F(Ical, ExportNamesTheProgramsVersion) {
    // The fixture's instance is closed first, so that the export comes from the copy started next.
    EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    std::string copy = dir.file("Tavrin73.exe");
    ASSERT_TRUE(copyWithVersion(tavrinExe(), copy, 7, 3));
    program = startOnCalendar(copy, cal, main);
    ASSERT_TRUE(main);
    HWND list = child(main, kListId);
    ASSERT_TRUE(selectListRows(*program, list, {0}));
    PostMessageA(main, WM_COMMAND, cmd::IcalSave, 0);
    HWND save = waitForDialog(*program, "Save iCalendar File As", kWait);
    ASSERT_TRUE(save);
    std::string out = dir.file("versioned.ics");
    ASSERT_TRUE(chooseFileInDialog(save, out));
    MessageBoxInfo done = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(done.window);
    answer(done, IDOK);
    std::vector<uint8_t> bytes = readFile(out);
    std::string text(bytes.begin(), bytes.end());
    // The 7.3 written into the copy's file version appears in PRODID.
    EXPECT_NE(text.find("PRODID:-//Dorvex Software//Tavrin 7.3//EN\r\n"), std::string::npos) << text;
}

// Events whose rules the record holds only in the closest form are named
// after the count.
TEST_F(Ical, InexactRulesAreNamedAfterTheCount) {
    // A monthly rule on the second-to-last Friday and a daily rule limited to weekend days.
    const char text[] =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
        "BEGIN:VEVENT\r\nUID:r1@test\r\nDTSTART;VALUE=DATE:20310321\r\nRRULE:FREQ=MONTHLY;BYDAY=-2FR\r\n"
        "SUMMARY:Second to last Friday\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:r2@test\r\nDTSTART;VALUE=DATE:20310322\r\nRRULE:FREQ=DAILY;BYDAY=SA,SU\r\n"
        "SUMMARY:Weekends\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::string path = dir.file("rules.ics");
    ASSERT_TRUE(writeFile(path, std::vector<uint8_t>(text, text + strlen(text))));
    Process second(tavrinExe(), "\"" + path + "\"");
    MessageBoxInfo ask = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(ask.window);
    answer(ask, IDYES);
    MessageBoxInfo done = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(done.window);
    // Both events count as imported, and only the monthly one is named as inexact, in the
    // program's own wording.
    EXPECT_EQ(done.text, "Imported 2 Events\n\n1 events could not be imported exactly: Second to last Friday");
    answer(done, IDOK);
    EXPECT_EQ(second.wait(kWait), 0);
}
