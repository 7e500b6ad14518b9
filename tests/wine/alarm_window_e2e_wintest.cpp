// The "Event Alarm" window of the real program under Wine, driven by the test
// clock of the hooked build: two alarms of one minute share one window and a
// later one cascades a second; an item's sound reaches the sound device (ALSA's
// file plugin records it), its task program runs once, by its full path, with
// its arguments; a snooze text the window cannot read keeps it open and a
// readable one brings the item back at exactly that minute; the window's place
// is kept for the next start.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

// The long wait, passed to every poll that expects something to happen; the calls with 2500 use a
// short wait where nothing should appear.
constexpr DWORD kWait = 20000;
// Control IDs inside the program's alarm window: its list view, the Snooze button and the snooze
// combo box, reached through GetDlgItem or a WM_COMMAND.
constexpr int kAlarmList = 1038;
constexpr int kSnooze = 1267;
constexpr int kSnoozeCombo = 1268;

// One event for start(): all are dated 2024-06-15 and fire at hour:minute; an empty sound or task
// leaves that feature off.
struct AlarmSpec {
    const char* name;
    int hour, minute;
    std::string sound;   // Windows path of a WAV, or empty
    std::string task;    // a task command line, or empty
};

// A 16-bit stereo 44.1 kHz WAV whose samples count up from `seed`: a pattern
// no silence or other sound contains.
std::vector<uint8_t> patternWav(uint16_t seed, size_t frames) {
    // Two samples per frame, one for each channel, each stored little-endian; sample i is seed +
    // 7i modulo 65536, so seed 0x1234 gives bytes 34 12, then 3B 12, then 42 12.
    std::vector<uint8_t> pcm;
    for (size_t i = 0; i < frames * 2; ++i) {
        uint16_t v = uint16_t(seed + i * 7);
        pcm.push_back(uint8_t(v & 0xFF));
        pcm.push_back(uint8_t(v >> 8));
    }
    // RIFF fields are little-endian, so the lowest byte is pushed first.
    auto u32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [](std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t(v >> 8));
    };
    // The header comes to exactly 44 bytes before the samples; the sound test relies on that
    // offset when it cuts its pattern.
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after this field: 36 header bytes plus the data, or 8 less
    // than the whole file.
    u32(wav, uint32_t(36 + pcm.size()));
    for (char c : std::string("WAVEfmt ")) wav.push_back(uint8_t(c));
    u32(wav, 16);
    u16(wav, 1);        // PCM
    u16(wav, 2);        // stereo
    u32(wav, 44100);
    // Byte rate 176400 and block align 4 follow from two channels of two bytes at 44100 frames a
    // second.
    u32(wav, 44100 * 4);
    u16(wav, 4);
    u16(wav, 16);
    for (char c : std::string("data")) wav.push_back(uint8_t(c));
    u32(wav, uint32_t(pcm.size()));
    wav.insert(wav.end(), pcm.begin(), pcm.end());
    return wav;
}

// Passed to EnumWindows through its LPARAM; pid selects the program's process and found collects
// the matches.
struct WindowSearch {
    DWORD pid;
    std::vector<HWND> found;
};

// Keeps a top-level window only if it belongs to the program's process, is visible and has the
// alarm window's class; returning TRUE lets enumeration go on past a match.
BOOL CALLBACK collectAlarmWindow(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<WindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char cls[64] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (pid == s->pid && IsWindowVisible(h) && std::strcmp(cls, "TavrinAlarmWindow") == 0)
        s->found.push_back(h);
    return TRUE;
}

class AlarmWindowE2E : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        setPreference("startup", "safestartup", 0);
        setPreference("alarmlist", "alarmloops", 0);
        // The clock starts two minutes before the 09:00 alarms, so nothing fires while the program
        // starts up.
        setTime("2024-06-15 08:58");
        // Set before start() so that a program launched with this process's environment finds the
        // test clock file and the task log.
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        SetEnvironmentVariableA("TAVRIN_TEST_TASK_LOG", taskLog.c_str());
    }
    void TearDown() override {
        // Passing nullptr removes each variable, so none of them reaches a later test.
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
        SetEnvironmentVariableA("TAVRIN_TEST_TASK_LOG", nullptr);
        // The exit is only checked when a program is still running, because a test may already
        // have exited it.
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
    }
    void setTime(const char* text) {
        // Each call rewrites the whole file without a terminator; this is the only way the tests
        // move the program's time.
        writeFile(clock, std::vector<uint8_t>(text, text + strlen(text)));
    }
    // Builds a fresh calendar with one event per spec, saves it to cal and launches the program on
    // it.
    void start(const std::vector<AlarmSpec>& alarms) {
        EventTable t;
        defaultCategories(t);
        for (const AlarmSpec& a : alarms) {
            Event e;
            newEvent(e, 6, 15, 2024, -1);
            setField(e.name, a.name);
            e.alarmAtStartup = 0;
            e.alarmAtTime = 1;
            e.alarmHour = a.hour;
            e.alarmMinute = a.minute;
            e.alarmDaysPrior = 0;
            e.emailEnabled = 0;
            // Acknowledged through June 14, so the June 15 alarm is still due.
            e.setAckThroughDate({6, 14, 2024});
            e.ackStampMonth = 6, e.ackStampDay = 14, e.ackStampYear = 2024;
            if (!a.sound.empty()) {
                e.alarmSoundEnabled = 1;
                setField(e.alarmSoundFile, a.sound.c_str());
            }
            if (!a.task.empty()) {
                e.taskEnabled = 1;
                setField(e.taskProgram, a.task.c_str());
            }
            addEvent(t, e, "", {});
        }
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        restart();
    }
    void restart() {
        // Also used after an exit; start and restart both run on the same calendar file, and main
        // must come back set.
        program = startOnCalendar(tavrinTestExe(), cal, main);
        ASSERT_TRUE(main);
    }
    // The visible alarm windows of the program, oldest first (by creation:
    // the newer one is further down and right).
    std::vector<HWND> alarmWindows() {
        // Ordered by left edge because each cascaded window sits one step further right; two
        // windows with equal left edges keep no defined order.
        WindowSearch s{program->id(), {}};
        EnumWindows(collectAlarmWindow, LPARAM(&s));
        std::sort(s.found.begin(), s.found.end(), [](HWND a, HWND b) {
            RECT ra, rb;
            GetWindowRect(a, &ra);
            GetWindowRect(b, &rb);
            return ra.left < rb.left;
        });
        return s.found;
    }
    HWND alarmWindow(DWORD wait) { return waitForWindow(*program, "TavrinAlarmWindow", wait, true); }
    std::vector<std::string> rowNames(HWND w) {
        HWND list = GetDlgItem(w, kAlarmList);
        std::vector<std::string> out;
        // Reads column 0 of every row, which holds the item's name.
        int n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) out.push_back(listText(list, i, 0));
        return out;
    }
    // A cell's text, read through the other process's memory.
    std::string listText(HWND list, int row, int column) {
        // LVM_GETITEMTEXTA writes into the pointers it is given, so the LVITEMA and its text
        // buffer have to live in the program's memory: allocate there, write the struct, send,
        // then read the text back.
        HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE,
                                     FALSE, program->id());
        // A failed open returns a text that matches no expectation, so the check fails instead of
        // touching a null handle.
        if (!process) return "<no access>";
        const size_t size = sizeof(LVITEMA) + 512;
        char* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
        LVITEMA lv{};
        lv.iSubItem = column;
        lv.pszText = remote + sizeof(LVITEMA);
        lv.cchTextMax = 511;
        WriteProcessMemory(process, remote, &lv, sizeof lv, nullptr);
        SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(remote));
        char text[512] = {};
        // Only 511 bytes are read into a zeroed 512-byte buffer, so the result always ends in a
        // terminator.
        ReadProcessMemory(process, remote + sizeof(LVITEMA), text, 511, nullptr);
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        CloseHandle(process);
        return text;
    }
    // Posted rather than sent: SendMessage would block until the handler returned, and a handler
    // that shows a message box would block it until that box is answered, so callers poll
    // afterwards instead.
    void press(HWND w, int id) { PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Splits the task log at each newline; a last line without a newline is not counted, so only
    // complete records show up.
    std::vector<std::string> taskRuns() {
        std::vector<uint8_t> bytes = readFile(taskLog);
        std::vector<std::string> lines;
        std::string line;
        for (uint8_t b : bytes) {
            if (b == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += char(b);
            }
        }
        return lines;
    }

    // Declared before the paths below, because members are initialised in declaration order and
    // the paths are built from dir.
    ScratchFolder dir{"alarmwindow"};
    std::string cal = dir.file("mydata.bdy");
    std::string clock = dir.file("clock.txt");
    std::string taskLog = dir.file("tasks.log");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(AlarmWindowE2E, AlarmsOfOneMinuteShareAWindowAndALaterOneCascades) {
    // Two alarms at 09:00 and one at 09:01, so the first window should hold two rows and the next
    // minute should bring a second window.
    start({{"Dentist", 9, 0, "", ""}, {"Call Anna", 9, 0, "", ""}, {"Standup", 9, 1, "", ""}});
    setTime("2024-06-15 09:00");
    HWND first = alarmWindow(kWait);
    ASSERT_TRUE(first);
    // The rows can arrive after the window becomes visible, so the test polls for both rows before
    // reading them.
    ASSERT_TRUE(waitFor([&] { return rowNames(first).size() == 2; }));
    std::vector<std::string> names = rowNames(first);
    // Sorted so the check covers which rows are present without depending on their order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Call Anna", "Dentist"}));
    char title[128] = {};
    GetWindowTextA(first, title, sizeof title);
    EXPECT_STREQ(title, "Alarms for Saturday, June 15, 2024");
    // The nine columns, as a row shows them (the short date of the locale).
    HWND list = GetDlgItem(first, kAlarmList);
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(list)), 9);
    EXPECT_EQ(listText(list, 0, 4), "Sat");
    EXPECT_EQ(listText(list, 0, 3), "0");
    EXPECT_EQ(listText(list, 0, 5), "Yes");
    EXPECT_EQ(listText(list, 0, 7), "One Time");

    setTime("2024-06-15 09:01");
    ASSERT_TRUE(waitFor([&] { return alarmWindows().size() == 2; }, kWait));
    std::vector<HWND> both = alarmWindows();
    RECT r1, r2;
    GetWindowRect(both[0], &r1);
    GetWindowRect(both[1], &r2);
    const int step = GetSystemMetrics(SM_CYCAPTION);
    // The cascade offsets the newer window by one caption height both to the right and down.
    EXPECT_EQ(r2.left - r1.left, step);
    EXPECT_EQ(r2.top - r1.top, step);
    HWND second = both[0] == first ? both[1] : both[0];
    EXPECT_EQ(rowNames(second), (std::vector<std::string>{"Standup"}));
    press(second, IDOK);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(second); }));
    press(first, IDOK);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(first); }));
}

TEST_F(AlarmWindowE2E, SoundReachesTheDeviceAndTheTaskRunsOnce) {
    const char* recorder = std::getenv("TAVRIN_TASK_RECORDER");
    ASSERT_TRUE(recorder);
    const char* soundOut = std::getenv("TAVRIN_SOUND_OUT");
    ASSERT_TRUE(soundOut);
    // 11025 frames at 44100 a second make a quarter second, which is 44100 data bytes.
    const std::vector<uint8_t> wav = patternWav(0x1234, 11025);   // a quarter second
    const std::string wavPath = dir.file("chime.wav");
    ASSERT_TRUE(writeFile(wavPath, wav));
    // Removes any earlier recording, so stale bytes cannot satisfy the search below.
    DeleteFileA(windowsPath(soundOut).c_str());
    // The path is quoted and one argument contains a space; the expected "ran|alpha|two words"
    // shows that the quoting is kept and the path is run as given.
    const std::string task = "\"" + windowsPath(recorder) + "\" alpha \"two words\"";
    start({{"Chime", 9, 0, wavPath, task}});
    setTime("2024-06-15 09:00");
    HWND w = alarmWindow(kWait);
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitFor([&] { return taskRuns().size() == 1; }, kWait));
    EXPECT_EQ(taskRuns()[0], "ran|alpha|two words");

    // The samples of the middle of the sound, byte for byte, in what the
    // device received.
    const std::vector<uint8_t> middle(wav.begin() + 44 + 20000, wav.begin() + 44 + 20256);
    auto heard = [&] {
        std::vector<uint8_t> out = readFile(windowsPath(soundOut));
        return std::search(out.begin(), out.end(), middle.begin(), middle.end()) != out.end();
    };
    EXPECT_TRUE(waitFor(heard, kWait));

    // The next minutes do not run it again, with the window open or closed.
    setTime("2024-06-15 09:01");
    press(w, IDOK);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(w); }));
    setTime("2024-06-15 09:02");
    EXPECT_FALSE(alarmWindow(2500));
    EXPECT_EQ(taskRuns().size(), 1u);
}

TEST_F(AlarmWindowE2E, SnoozeTextsAndTheExactMinute) {
    start({{"Dentist", 9, 0, "", ""}});
    setTime("2024-06-15 09:00");
    HWND w = alarmWindow(kWait);
    ASSERT_TRUE(w);
    // A duration in two units is not a snooze text: the window stays.
    SendMessageA(GetDlgItem(w, kSnoozeCombo), WM_SETTEXT, 0, LPARAM("1 hour 30 minutes"));
    press(w, kSnooze);
    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "Snooze time specified in an incorrect format.");
    EXPECT_EQ(box.caption, "Tavrin");
    answer(box, IDOK);
    ASSERT_TRUE(IsWindow(w));
    // 90 minutes after 09:00 is 10:30; at 10:29 no window may appear and at 10:30 one must.
    SendMessageA(GetDlgItem(w, kSnoozeCombo), WM_SETTEXT, 0, LPARAM("90 minutes"));
    press(w, kSnooze);
    ASSERT_TRUE(waitFor([&] { return !IsWindow(w); }));
    setTime("2024-06-15 10:29");
    EXPECT_FALSE(alarmWindow(2500));
    setTime("2024-06-15 10:30");
    EXPECT_TRUE(alarmWindow(kWait));
}

TEST_F(AlarmWindowE2E, ThePlaceIsKeptForTheNextStart) {
    start({{"Dentist", 9, 0, "", ""}});
    setTime("2024-06-15 09:00");
    HWND w = alarmWindow(kWait);
    ASSERT_TRUE(w);
    // Moves the window to 140,120 and resizes it to 700 by 320, then polls until the program
    // reports that position.
    SetWindowPos(w, nullptr, 140, 120, 700, 320, SWP_NOZORDER);
    RECT moved;
    ASSERT_TRUE(waitFor([&] {
        GetWindowRect(w, &moved);
        return moved.left == 140 && moved.top == 120;
    }));
    press(w, IDOK);   // closed unchecked: it fires again tomorrow
    ASSERT_TRUE(waitFor([&] { return !IsWindow(w); }));
    ASSERT_EQ(exitTavrin(*program, main, kWait), 0);

    // The next day, started before 09:00 so that the alarm fires after the restart rather than at
    // launch.
    setTime("2024-06-16 08:58");
    restart();
    setTime("2024-06-16 09:00");
    w = alarmWindow(kWait);
    ASSERT_TRUE(w);
    RECT again;
    GetWindowRect(w, &again);
    // Both the position and the size must match what the window had before the exit.
    EXPECT_EQ(again.left, moved.left);
    EXPECT_EQ(again.top, moved.top);
    EXPECT_EQ(again.right - again.left, moved.right - moved.left);
    EXPECT_EQ(again.bottom - again.top, moved.bottom - moved.top);
}
