// The test driver: starts the real Tavrin.exe, finds its windows, sends them
// messages and commands, reads and answers its message boxes.
#pragma once

#include <windows.h>

#include "common/event_table.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::driver {

// The Windows path of a file given by its Linux path (Wine maps / to Z:).
std::string windowsPath(const std::string& unixPath);
// Tavrin.exe of the build (from the TAVRIN_EXE variable).
std::string tavrinExe();
// A fresh folder under the Windows temporary folder, removed by the destructor.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }
private:
    std::string path_;
};

class Process {
public:
    // Starts "<exe>" <arguments>.
    Process(const std::string& exe, const std::string& arguments);
    ~Process();
    bool started() const { return info_.hProcess != nullptr; }
    // Waits for the end; returns the exit code, or -1 on timeout.
    int wait(DWORD milliseconds);
    bool running();
    DWORD id() const { return info_.dwProcessId; }
    void kill();
private:
    PROCESS_INFORMATION info_{};
};

// Starts exe (Tavrin.exe or its test build) on the calendar file and waits for
// its visible main window (null when it did not show).
std::unique_ptr<Process> startOnCalendar(const std::string& exe, const std::string& calendar,
                                         HWND& mainWindow);
// Ends a started Tavrin through its Exit command: the exit code, -1 on timeout.
int exitTavrin(Process& program, HWND mainWindow, DWORD milliseconds = 20000);

// Polls the condition every 50 ms until it holds (true) or the time is up (false).
bool waitFor(const std::function<bool()>& condition, DWORD milliseconds = 20000);

// A top-level window of the class owned by the process, waited for.
HWND waitForWindow(const Process& p, const char* className, DWORD milliseconds,
                   bool mustBeVisible = false);

struct MessageBoxInfo {
    HWND window = nullptr;
    std::string caption;
    std::string text;
};
// The first message box (dialog class #32770 with a static text) of the process.
MessageBoxInfo waitForMessageBox(const Process& p, DWORD milliseconds);
// Presses the button with the id (IDYES, IDNO, IDOK, IDCANCEL) of the box.
bool answer(const MessageBoxInfo& box, int buttonId);

std::vector<uint8_t> readFile(const std::string& path);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool fileExists(const std::string& path);

}  // namespace tavrin::driver

namespace tavrin::driver {

// Selects exactly the given rows of a list view in another process (the
// item structure is placed in that process's memory).
bool selectListRows(const Process& p, HWND list, const std::vector<int>& rows);
// A row's rectangle of a list view in another process, in screen coordinates
// (empty when there is no such row).
RECT listRowRect(const Process& p, HWND list, int row);
// The text of a list-view cell in another process ("<no access>" on failure).
std::string listItemText(const Process& p, HWND list, int row, int column);
// The text of a status-bar part of another process's window.
std::string statusPartText(const Process& p, HWND status, int part);
// Clicks the toolbar button of the command in another process (the button's
// place is read into that process's memory), as the mouse does.
bool clickToolbarButton(const Process& p, HWND toolbar, int command);
// Ticks or clears the check box of a list-view row in another process.
bool setListCheck(const Process& p, HWND list, int row, bool checked);
// Tavrin.exe built with its test hooks (TAVRIN_TEST_EXE).
std::string tavrinTestExe();
// A child window of the parent by control id.
HWND child(HWND parent, int id);
// A calendar of all-day one-time events with these names on June 1 of the year.
EventTable calendarWith(const std::vector<const char*>& names, int year = 2031);
// The events of a calendar file (not encrypted), or nothing when it does not read.
std::optional<EventTable> calendarIn(const std::string& path);
// The event names stored in a calendar file, sorted; {"<unreadable>"} when it
// does not read.
std::vector<std::string> eventNamesIn(const std::string& path);
// Writes an integer preference into the registry tree the program reads.
void setPreference(const char* section, const char* key, int value);
// A text or binary preference in the same registry tree.
void setPreferenceText(const char* section, const char* key, const std::string& value);
void setPreferenceBinary(const char* section, const char* key, const std::vector<uint8_t>& value);
// An integer or text preference of that registry tree (the default when absent).
int preferenceInt(const char* section, const char* key, int defaultValue);
std::string preferenceText(const char* section, const char* key, const std::string& defaultValue);
// The window that has the keyboard focus in the process's user-interface thread.
HWND focusedWindow(const Process& p);
// A stored block of exactly size bytes, or nothing.
std::vector<uint8_t> preferenceBinary(const char* section, const char* key, size_t size);
// A visible top-level dialog of the process with the caption.
HWND waitForDialog(const Process& p, const char* caption, DWORD milliseconds);
// Types a file name into a file dialog and presses its OK button.
bool chooseFileInDialog(HWND dialog, const std::string& path);
// Sends a message whose lParam points to `size` bytes: the bytes are placed in
// the other process's memory for the call and read back afterwards (for the
// controls' structures: SYSTEMTIME, RECT, ...). ok is false when that failed.
LRESULT sendWithData(const Process& p, HWND window, UINT message, WPARAM wParam, void* data,
                     size_t size, bool* ok = nullptr);
// The text of a header item of another process ("<no access>" when it could
// not be read).
std::string headerItemText(const Process& p, HWND header, int index);
// A header item's format flags (HDF_SORTUP, HDF_SORTDOWN, ...), or -1.
int headerItemFormat(const Process& p, HWND header, int index);
// A visible top-level dialog of the process whose caption starts with prefix.
HWND waitForDialogStartingWith(const Process& p, const char* prefix, DWORD milliseconds);

}  // namespace tavrin::driver
