/*
 * Drives a running program from a test: it starts and ends its process, polls for its windows,
 * dialogs and message boxes, makes and removes temporary folders, reads and writes files and
 * preferences, and builds or reads calendar files. Controls of the other process are read or set
 * through memory allocated inside that process, because their messages carry pointers that must be
 * valid there. Each such helper opens the process, allocates, writes the request, sends the
 * message, reads the reply and frees. Waiting helpers poll every 50 ms until a limit in
 * milliseconds runs out.
 */
#include "driver/driver.h"

#include <commctrl.h>

#include <algorithm>

#include "app/settings/portable_mode.h"
#include "common/calendar_file.h"
#include "app/settings/pref_store.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tavrin::driver {

// A second character ':' marks a drive path, which is returned as is; anything else is put on
// drive Z: with backslashes, so "/tmp/a.tvr" becomes "Z:\tmp\a.tvr".
std::string windowsPath(const std::string& unixPath) {
    if (unixPath.size() > 1 && unixPath[1] == ':') return unixPath;
    std::string out = "Z:" + unixPath;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// Without TAVRIN_EXE the bare name is left to the executable search of CreateProcess.
std::string tavrinExe() {
    const char* exe = std::getenv("TAVRIN_EXE");
    return exe ? windowsPath(exe) : std::string("Tavrin.exe");
}

namespace {
// Empties a folder depth first. Files lose their attributes so that read-only ones can be deleted,
// subfolders are emptied recursively, and the folder itself is removed last. Failures are ignored,
// and a missing folder only makes the final removal fail.
void removeTree(const std::string& folder) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            std::string f = folder + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(f);
            } else {
                SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(f.c_str());
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}
}  // namespace

ScratchFolder::ScratchFolder(const std::string& name) {
    // The process id and the counter keep two folders with the same name apart, both within one
    // process and between test processes run side by side.
    static int counter = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "tavrin-" + name + "-" + std::to_string(GetCurrentProcessId()) +
            "-" + std::to_string(++counter);
    // A folder left behind under a reused process id is removed first, so every test starts with
    // an empty folder.
    removeTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { removeTree(path_); }

Process::Process(const std::string& exe, const std::string& arguments) {
    // The executable is quoted so that a path with spaces stays one argument.
    std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // CreateProcessA may write into its command line, so it gets a mutable, null-terminated copy.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    // On failure the handles are zeroed, which the other members read as no process.
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &info_))
        info_ = PROCESS_INFORMATION{};
}

// A program still running at destruction is killed so that no test leaves it behind; handles are
// closed only when creation succeeded.
Process::~Process() {
    if (!info_.hProcess) return;
    if (running()) kill();
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

// Returns the exit code, or -1 when there is no process or it has not ended within the time.
int Process::wait(DWORD milliseconds) {
    if (!info_.hProcess) return -1;
    if (WaitForSingleObject(info_.hProcess, milliseconds) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return int(code);
}

// A zero wait times out only while the process is still alive.
bool Process::running() {
    return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

// Ends the process with exit code 99 and waits up to 5 seconds for it to be gone, so a later
// running() or the destructor sees it ended.
void Process::kill() {
    TerminateProcess(info_.hProcess, 99);
    WaitForSingleObject(info_.hProcess, 5000);
}

namespace {

// Criteria and result of one EnumWindows pass: process id, class name, whether only visible
// windows count, and the first match (null if none).
struct Search {
    DWORD pid;
    const char* className;
    bool visible;
    HWND found;
};

// Returning FALSE stops the enumeration at the first top-level window of the process whose class
// matches, compared without case; findMessageBox depends on this return value.
BOOL CALLBACK findTopLevel(HWND hwnd, LPARAM param) {
    Search* s = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid) return TRUE;
    char cls[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (lstrcmpiA(cls, s->className) != 0) return TRUE;
    if (s->visible && !IsWindowVisible(hwnd)) return TRUE;
    s->found = hwnd;
    return FALSE;
}

// Text longer than 4095 characters is cut off.
std::string windowText(HWND hwnd) {
    char text[4096] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

}  // namespace

// Passes the quoted calendar path as the only argument and waits up to 20 seconds for a visible
// window of class "Tavrin". If none comes, mainWindow is null, but the process is still returned
// so its destructor ends it.
std::unique_ptr<Process> startOnCalendar(const std::string& exe, const std::string& calendar,
                                         HWND& mainWindow) {
    auto program = std::make_unique<Process>(exe, "\"" + calendar + "\"");
    mainWindow = waitForWindow(*program, "Tavrin", 20000, true);
    return program;
}

// Posting returns without waiting for the program to handle the command; the exit code, or -1 on
// timeout, comes from Process::wait.
int exitTavrin(Process& program, HWND mainWindow, DWORD milliseconds) {
    PostMessageA(mainWindow, WM_COMMAND, 40003 /* Exit */, 0);
    return program.wait(milliseconds);
}

// The condition is checked first, so one that is already true returns at once. Unsigned tick
// subtraction keeps the elapsed time right across the GetTickCount wrap.
bool waitFor(const std::function<bool()>& condition, DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > milliseconds) return false;
        Sleep(50);
    }
    return true;
}

// Searches at least once, even with a zero limit, because the loop test comes after the search.
HWND waitForWindow(const Process& p, const char* className, DWORD milliseconds,
                   bool mustBeVisible) {
    DWORD start = GetTickCount();
    do {
        Search s{p.id(), className, mustBeVisible, nullptr};
        EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        Sleep(50);
    } while (GetTickCount() - start < milliseconds);
    return nullptr;
}

namespace {
// Uses findTopLevel's FALSE on a match. A matching dialog with a child of id 0xFFFF stops the
// search; any other matching dialog, such as a property sheet, has its match undone and the search
// goes on.
BOOL CALLBACK findMessageBox(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (findTopLevel(hwnd, param)) return TRUE;   // not a dialog of the process
    if (GetDlgItem(hwnd, 0xFFFF)) return FALSE;   // a message box: found
    search->found = nullptr;
    return TRUE;
}

// Process id to look for, and the GUI thread of its first visible top-level window.
struct ThreadSearch {
    DWORD pid;
    DWORD thread;
};
BOOL CALLBACK findProcessThread(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<ThreadSearch*>(param);
    DWORD pid = 0;
    DWORD thread = GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid || !IsWindowVisible(hwnd)) return TRUE;
    s->thread = thread;
    return FALSE;
}
}  // namespace

// Returns an info with a null window when no box appears in time. The caption is read from the box
// and the text from its control 0xFFFF.
MessageBoxInfo waitForMessageBox(const Process& p, DWORD milliseconds) {
    MessageBoxInfo info;
    DWORD start = GetTickCount();
    do {
        // Other dialogs of the process (a property sheet) may come first.
        Search s{p.id(), "#32770", true, nullptr};
        EnumWindows(findMessageBox, reinterpret_cast<LPARAM>(&s));
        if (s.found) {
            HWND text = GetDlgItem(s.found, 0xFFFF);
            if (text) {
                info.window = s.found;
                info.caption = windowText(s.found);
                info.text = windowText(text);
                return info;
            }
        }
        Sleep(50);
    } while (GetTickCount() - start < milliseconds);
    return info;
}

// Posts a click of the button to the box as a user press would, and returns false if the box has
// no such button. It then waits at most 200 × 25 ms = 5 seconds for the box to close, and returns
// true even if the box is still there.
bool answer(const MessageBoxInfo& box, int buttonId) {
    HWND button = GetDlgItem(box.window, buttonId);
    if (!button) return false;
    PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), LPARAM(button));
    // Wait until the box is gone, so that the next look finds the next box.
    for (int i = 0; i < 200 && IsWindow(box.window); ++i) Sleep(25);
    return true;
}

// A file that can't be opened gives an empty vector, which callers treat as a failed read.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// True only if both opening and writing succeeded.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Clears selection and focus on every row (row -1 means all items), then selects and focuses each
// listed row in turn. One LVITEMA in the other process is rewritten for each call. After the first
// failure ok stays false and no more messages are sent.
bool selectListRows(const Process& p, HWND list, const std::vector<int>& rows) {
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ, FALSE,
                                 p.id());
    if (!process) return false;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(LVITEMA), MEM_COMMIT, PAGE_READWRITE);
    bool ok = remote != nullptr;
    auto setState = [&](int row, UINT state) {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = state;
        SIZE_T written = 0;
        ok = ok && WriteProcessMemory(process, remote, &item, sizeof item, &written);
        if (ok) SendMessageA(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(remote));
    };
    setState(-1, 0);
    for (int row : rows) setState(row, LVIS_SELECTED | LVIS_FOCUSED);
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return ok;
}

// Gives the row's bounds in screen coordinates, or an empty rectangle on any failure.
RECT listRowRect(const Process& p, HWND list, int row) {
    RECT box{};
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ, FALSE,
                                 p.id());
    if (!process) return box;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    // The list view reads which rectangle is wanted from the left field, here LVIR_BOUNDS.
    RECT ask{LVIR_BOUNDS, 0, 0, 0};
    SIZE_T done = 0;
    if (remote && WriteProcessMemory(process, remote, &ask, sizeof ask, &done) &&
        SendMessageA(list, LVM_GETITEMRECT, WPARAM(row), LPARAM(remote)) &&
        ReadProcessMemory(process, remote, &box, sizeof box, &done))
        MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&box), 2);
    else
        box = RECT{};
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return box;
}

// Gives "<no access>" when the process can't be opened or the item can't be written whole;
// otherwise the cell text, up to 1023 characters.
std::string listItemText(const Process& p, HWND list, int row, int column) {
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, p.id());
    if (!process) return "<no access>";
    constexpr SIZE_T kText = 1024;
    // The item structure with the text buffer right behind it.
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, sizeof(LVITEMA) + kText, MEM_COMMIT, PAGE_READWRITE));
    std::string text = "<no access>";
    if (remote) {
        LVITEMA item{};
        item.iSubItem = column;
        // This is an address in the other process, the tail of the same allocation, where the
        // control copies the text.
        item.pszText = remote + sizeof(LVITEMA);
        item.cchTextMax = int(kText);
        SIZE_T done = 0;
        std::vector<char> buffer(kText, 0);
        if (WriteProcessMemory(process, remote, &item, sizeof item, &done) && done == sizeof item) {
            SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(remote));
            if (ReadProcessMemory(process, remote + sizeof(LVITEMA), buffer.data(), kText, &done)) {
                // Forces an end so that a text filling all 1024 bytes still stops inside the
                // buffer.
                buffer[kText - 1] = 0;
                text = buffer.data();
            }
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

// Reads the text of one part of a status bar. The process is opened without write access, because
// nothing is written to it before the control fills the buffer.
std::string statusPartText(const Process& p, HWND status, int part) {
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ, FALSE, p.id());
    if (!process) return "<no access>";
    constexpr SIZE_T kSize = 1024;
    void* remote = VirtualAllocEx(process, nullptr, kSize, MEM_COMMIT, PAGE_READWRITE);
    std::string text = "<no access>";
    if (remote) {
        // The low word is the length. A text of 1024 or more characters is not fetched and gives
        // "<no access>".
        size_t length = LOWORD(SendMessageA(status, SB_GETTEXTLENGTHA, WPARAM(part), 0));
        if (length < kSize) {
            SendMessageA(status, SB_GETTEXTA, WPARAM(part), LPARAM(remote));
            std::vector<char> buffer(kSize, 0);
            SIZE_T read = 0;
            if (ReadProcessMemory(process, remote, buffer.data(), kSize, &read))
                text.assign(buffer.data(), std::min(length, size_t(kSize - 1)));
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return text;
}

// Gets the button's rectangle by command id, then posts a move, a press and a release at its
// centre in toolbar coordinates. For (10,0)-(33,22) that centre is (21,11). The click takes effect
// only when the program processes its queue, after this returns.
bool clickToolbarButton(const Process& p, HWND toolbar, int command) {
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, p.id());
    if (!process) return false;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    RECT r{};
    SIZE_T read = 0;
    bool ok = remote && SendMessageA(toolbar, TB_GETRECT, WPARAM(command), LPARAM(remote)) &&
              ReadProcessMemory(process, remote, &r, sizeof r, &read) && read == sizeof r;
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    if (!ok) return false;
    LPARAM centre = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageA(toolbar, WM_MOUSEMOVE, 0, centre);
    PostMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    PostMessageA(toolbar, WM_LBUTTONUP, 0, centre);
    return true;
}

// State image 2 shows a checked box and 1 an unchecked one in a list view with check boxes. Only
// the state image bits are changed.
bool setListCheck(const Process& p, HWND list, int row, bool checked) {
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, p.id());
    if (!process) return false;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(LVITEMA), MEM_COMMIT, PAGE_READWRITE);
    LVITEMA item{};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    SIZE_T written = 0;
    bool ok = remote && WriteProcessMemory(process, remote, &item, sizeof item, &written);
    if (ok) SendMessageA(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(remote));
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return ok;
}

// Falls back to the program named by tavrinExe.
std::string tavrinTestExe() {
    const char* exe = std::getenv("TAVRIN_TEST_EXE");
    return exe ? windowsPath(exe) : tavrinExe();
}

HWND child(HWND parent, int id) { return GetDlgItem(parent, id); }

namespace {
// The shared preference store is set to a registry backend on first use only, so every preference
// helper below reads and writes the registry.
PrefStore& registryPrefs() {
    static bool configured = false;
    if (!configured) {
        configurePrefStore(prefStore(), makeRegistryBackend(), "", false);
        configured = true;
    }
    return prefStore();
}
}  // namespace

void setPreference(const char* section, const char* key, int value) {
    registryPrefs().WritePrefInt(section, key, value);
}

void setPreferenceText(const char* section, const char* key, const std::string& value) {
    registryPrefs().WritePrefString(section, key, value);
}

int preferenceInt(const char* section, const char* key, int defaultValue) {
    return registryPrefs().ReadPrefInt(section, key, defaultValue);
}

// Any result from ReadPrefString other than 1 gives the default.
std::string preferenceText(const char* section, const char* key, const std::string& defaultValue) {
    std::string value;
    if (registryPrefs().ReadPrefString(section, key, value, defaultValue, 4096) != 1) return defaultValue;
    return value;
}

// Finds the GUI thread of the first visible top-level window of the process and asks it which
// window has the keyboard focus. The result is null when there is no such window or the thread
// info can't be read.
HWND focusedWindow(const Process& p) {
    ThreadSearch f{p.id(), 0};
    EnumWindows(findProcessThread, LPARAM(&f));
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!f.thread || !GetGUIThreadInfo(f.thread, &info)) return nullptr;
    return info.hwndFocus;
}

// Reads exactly size bytes. A result other than 1 gives an empty vector, so callers can test
// empty().
std::vector<uint8_t> preferenceBinary(const char* section, const char* key, size_t size) {
    std::vector<uint8_t> value(size, 0);
    if (registryPrefs().ReadPrefBinary(section, key, value.data(), nullptr, size, 0) != 1) return {};
    return value;
}

void setPreferenceBinary(const char* section, const char* key, const std::vector<uint8_t>& value) {
    registryPrefs().WritePrefBinary(section, key, value.data(), value.size());
}

namespace {
// Process id and exact caption to look for, and the first visible match.
struct CaptionSearch {
    DWORD pid;
    const char* caption;
    HWND found;
};
// Matches the whole caption, case-sensitively, unlike the class match of findTopLevel.
BOOL CALLBACK findByCaption(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<CaptionSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid || !IsWindowVisible(hwnd)) return TRUE;
    char text[256] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    if (lstrcmpA(text, s->caption) != 0) return TRUE;
    s->found = hwnd;
    return FALSE;
}
}  // namespace

// Only visible windows of the process count, and the first one found is returned.
HWND waitForDialog(const Process& p, const char* caption, DWORD milliseconds) {
    DWORD start = GetTickCount();
    do {
        CaptionSearch s{p.id(), caption, nullptr};
        EnumWindows(findByCaption, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        Sleep(50);
    } while (GetTickCount() - start < milliseconds);
    return nullptr;
}

bool chooseFileInDialog(HWND dialog, const std::string& path) {
    // The file name box of the common file dialogs is control 1148 (an edit
    // or a combo box holding one).
    HWND name = GetDlgItem(dialog, 1148);
    // Control 1152 is tried when 1148 is absent.
    if (!name) name = GetDlgItem(dialog, 1152);
    if (!name) return false;
    // The text is sent, not posted, so it is in place before the posted OK click is handled.
    SendMessageA(name, WM_SETTEXT, 0, LPARAM(path.c_str()));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    return true;
}

// Builds a table with the default categories and one event per name. Every event is made by
// newEvent with the same fixed arguments and the year, so the events differ only in name; the
// table is sorted at the end.
EventTable calendarWith(const std::vector<const char*>& names, int year) {
    EventTable t;
    defaultCategories(t);
    for (const char* name : names) {
        Event e;
        newEvent(e, 6, 1, year, -1);
        setField(e.name, name);
        addEvent(t, e, "", {});
    }
    sortEventTable(t);
    return t;
}

// Skips the kHeaderSize header bytes and parses the rest. A file shorter than the header, or a
// body that fails to parse, gives nullopt.
std::optional<EventTable> calendarIn(const std::string& path) {
    std::vector<uint8_t> bytes = readFile(path);
    EventTable t;
    if (bytes.size() < kHeaderSize ||
        !parseBody(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize, t))
        return std::nullopt;
    return t;
}

// Sorted names make comparisons independent of stored order. An unreadable file yields the single
// entry "<unreadable>", so a test comparing lists shows a readable difference.
std::vector<std::string> eventNamesIn(const std::string& path) {
    std::optional<EventTable> table = calendarIn(path);
    if (!table) return {"<unreadable>"};
    const EventTable& t = *table;
    std::vector<std::string> names;
    for (const StoredEvent& s : t.events) names.push_back(fieldText(s.ev.name));
    std::sort(names.begin(), names.end());
    return names;
}

// Copies size bytes of data into the other process, sends the message with the copy's address as
// lParam, and copies the same bytes back into data so the window can fill in fields. *ok becomes
// true only after the read back. The message's result is returned either way, and 0 when it could
// not be sent.
LRESULT sendWithData(const Process& p, HWND window, UINT message, WPARAM wParam, void* data,
                     size_t size, bool* ok) {
    if (ok) *ok = false;
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ, FALSE, p.id());
    if (!process) return 0;
    void* remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    SIZE_T moved = 0;
    LRESULT result = 0;
    if (remote && WriteProcessMemory(process, remote, data, size, &moved)) {
        result = SendMessageA(window, message, wParam, LPARAM(remote));
        if (ReadProcessMemory(process, remote, data, size, &moved) && ok) *ok = true;
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return result;
}

namespace {
// Places a control structure followed by a text buffer in the other process,
// points the structure's text at that buffer, sends the message and reads the
// text back.
template <class Item>
std::string remoteText(const Process& p, HWND window, UINT message, WPARAM wParam, Item item,
                       char* Item::*text, int Item::*size) {
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ, FALSE, p.id());
    if (!process) return "<no access>";
    constexpr SIZE_T kText = 1024;
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, sizeof(Item) + kText, MEM_COMMIT, PAGE_READWRITE));
    std::string result = "<no access>";
    SIZE_T moved = 0;
    // The pointer names the other process's memory: the text lands right after the item.
    item.*text = remote + sizeof(Item);
    item.*size = int(kText);
    std::vector<char> buffer(kText, 0);
    // The text area is zeroed in the other process too, so a control that writes no text reads
    // back as empty.
    if (remote && WriteProcessMemory(process, remote, &item, sizeof item, &moved) &&
        WriteProcessMemory(process, remote + sizeof(Item), buffer.data(), kText, &moved)) {
        SendMessageA(window, message, wParam, LPARAM(remote));
        if (ReadProcessMemory(process, remote + sizeof(Item), buffer.data(), kText, &moved)) {
            buffer[kText - 1] = 0;
            result = buffer.data();
        }
    }
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return result;
}
}  // namespace

// HDI_TEXT asks only for the caption.
std::string headerItemText(const Process& p, HWND header, int index) {
    HDITEMA item{};
    item.mask = HDI_TEXT;
    return remoteText(p, header, HDM_GETITEMA, WPARAM(index), item, &HDITEMA::pszText,
                      &HDITEMA::cchTextMax);
}

// Gives -1 when the message returns zero or the item can't be read back; otherwise the format
// flags.
int headerItemFormat(const Process& p, HWND header, int index) {
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    bool ok = false;
    if (!sendWithData(p, header, HDM_GETITEMA, WPARAM(index), &item, sizeof item, &ok) || !ok) return -1;
    return item.fmt;
}

namespace {
struct PrefixSearch {
    DWORD pid;
    std::string prefix;
    HWND found;
};
// Compares only the first prefix.size() characters of the caption, so "Print" matches "Print
// preview".
BOOL CALLBACK findByPrefix(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<PrefixSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != s->pid || !IsWindowVisible(w)) return TRUE;
    char caption[512] = {};
    GetWindowTextA(w, caption, sizeof caption);
    if (std::string(caption).compare(0, s->prefix.size(), s->prefix) != 0) return TRUE;
    s->found = w;
    return FALSE;
}
}  // namespace

// Same polling as waitForDialog, but matching a caption prefix.
HWND waitForDialogStartingWith(const Process& p, const char* prefix, DWORD milliseconds) {
    DWORD start = GetTickCount();
    do {
        PrefixSearch s{p.id(), prefix, nullptr};
        EnumWindows(findByPrefix, reinterpret_cast<LPARAM>(&s));
        if (s.found) return s.found;
        Sleep(50);
    } while (GetTickCount() - start < milliseconds);
    return nullptr;
}

}  // namespace tavrin::driver
