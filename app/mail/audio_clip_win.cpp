/*
 * Puts the sound-clip recorder interface on Windows. The factory returns a WindowsClipRecorder,
 * which asks whether to record in a modal dialog, starts a recorder program by its full path,
 * finds that process's window by part of its title, and keeps a modal instructions dialog beside
 * it until the process ends. Only one process handle is held at a time. start closes any earlier
 * one, and waitUntilReady, findWindowTitled, showInstructionsUntilEnd and waitForExit all use the
 * handle it stored, so start has to succeed first. Each dialog procedure gets its state struct as
 * the init parameter and keeps the pointer in DWLP_USER.
 */
#include "app/mail/audio_clip_win.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include <versionhelpers.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "app/mail/helper_program_win.h"
#include "resources/dialogs/email_clip_ids.h"

namespace tavrin {

namespace {

// Lowercases byte by byte. The unsigned char parameter keeps bytes above 127 from reaching
// std::tolower as negative values, which is undefined.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The caption for the prompt and the answer filled in when a button closes it. If the dialog ends
// any other way, answer keeps its value-initialized state.
struct AskState {
    std::string title;
    ClipQuestion answer;
};

INT_PTR CALLBACK askProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        // lp is the pointer passed to DialogBoxParamA. Storing it lets later messages reach the
        // same AskState.
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        SetWindowTextA(dlg, reinterpret_cast<AskState*>(lp)->title.c_str());
        return TRUE;
    }
    case WM_COMMAND: {
        auto* s = reinterpret_cast<AskState*>(GetWindowLongPtrA(dlg, DWLP_USER));
        int id = LOWORD(wp);
        if (id == IDYES || id == IDNO || id == IDCANCEL) {
            // IDNO and IDCANCEL both mean no recording. The "don't ask" box is read for all three
            // buttons, so Cancel with the box ticked still reports dontAskAgain.
            s->answer.record = id == IDYES;
            s->answer.dontAskAgain = IsDlgButtonChecked(dlg, IDC_WAV_DONT_ASK) == BST_CHECKED;
            EndDialog(dlg, id);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// process is polled to learn when the recorder ends. recorder is the window to sit beside; when it
// is null, the dialog keeps its resource position.
struct InstructionsState {
    HANDLE process;
    HWND recorder;
};

constexpr UINT_PTR kRecorderTimer = 1;

INT_PTR CALLBACK instructionsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        auto* s = reinterpret_cast<InstructionsState*>(lp);
        // Beside the recorder: to its right when there is room, else to its left.
        RECT rec{}, me{};
        if (s->recorder && GetWindowRect(s->recorder, &rec) && GetWindowRect(dlg, &me)) {
            MONITORINFO mi{};
            mi.cbSize = sizeof mi;
            GetMonitorInfoA(MonitorFromWindow(s->recorder, MONITOR_DEFAULTTONEAREST), &mi);
            int w = me.right - me.left, h = me.bottom - me.top;
            // Example: the recorder's right edge is at 800, the dialog is 300 wide and the work
            // area ends at 1920. 1104 fits, so x is 804. With the edge at 1700, 2004 does not fit,
            // so x is rec.left - 304, but never left of the work area.
            int x = rec.right + 4 + w <= mi.rcWork.right ? rec.right + 4 : std::max<int>(mi.rcWork.left, rec.left - 4 - w);
            // Top-aligned with the recorder, then clamped so the whole dialog height stays inside
            // the work area.
            int y = std::min<int>(std::max<int>(rec.top, mi.rcWork.top), mi.rcWork.bottom - h);
            SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        SetTimer(dlg, kRecorderTimer, 250, nullptr);
        return TRUE;
    }
    case WM_TIMER:
        if (wp == kRecorderTimer) {
            auto* s = reinterpret_cast<InstructionsState*>(GetWindowLongPtrA(dlg, DWLP_USER));
            // Any result other than WAIT_TIMEOUT ends the dialog. That covers a signalled process
            // and also a failed wait.
            if (WaitForSingleObject(s->process, 0) != WAIT_TIMEOUT) {
                KillTimer(dlg, kRecorderTimer);
                EndDialog(dlg, IDOK);
            }
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        // Enter and Escape do not close it: the recorder's end does.
        return TRUE;
    }
    return FALSE;
}

struct FindState {
    DWORD processId;
    std::string part;
    HWND found;
};

// EnumWindows callback over top-level windows. It skips windows of other processes and stops
// (returns FALSE) at the first title containing part. part is already lowercased by the caller,
// and titles past 511 characters are cut before the search.
BOOL CALLBACK findWindowOf(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<FindState*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != s->processId) return TRUE;
    char title[512] = {};
    GetWindowTextA(w, title, sizeof title);
    if (lower(title).find(s->part) == std::string::npos) return TRUE;
    s->found = w;
    return FALSE;
}

// Owns at most one started process at a time. The destructor and each start release the previous
// handle through closeProcess.
class WindowsClipRecorder : public ClipRecorderPlatform {
public:
    WindowsClipRecorder(HINSTANCE instance, HWND owner, std::function<int(int)> dialogId)
        : instance_(instance), owner_(owner), dialogId_(std::move(dialogId)) {}
    ~WindowsClipRecorder() override { closeProcess(); }

    ClipQuestion ask(const std::string& eventName) override {
        AskState s{eventName, {}};
        // Blocks until the prompt closes. The dialog id goes through the caller's size-variant
        // mapping.
        DialogBoxParamA(instance_, MAKEINTRESOURCEA(variant(IDD_ATTACH_WAV)), owner_, askProc, LPARAM(&s));
        return s.answer;
    }
    bool ensureFolder(const std::string& folder) override {
        DWORD a = GetFileAttributesA(folder.c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return true;
        // Creates only the last path component, so this fails when a parent folder is missing or
        // when the path names an existing file.
        return CreateDirectoryA(folder.c_str(), nullptr) != FALSE;
    }
    bool fileExists(const std::string& path) override {
        DWORD a = GetFileAttributesA(path.c_str());
        return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
    }
    // Returns 0 on success, else the GetLastError code, which errorText can turn into a message.
    uint32_t start(const std::string& program, const std::string& commandLine) override {
        closeProcess();
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // CreateProcessA may write into the command-line buffer, so the text is copied into a
        // writable, NUL-terminated vector.
        std::vector<char> line(commandLine.begin(), commandLine.end());
        line.push_back('\0');
        if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return GetLastError();
        // Only the process handle is used later, so the thread handle is released at once.
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        processId_ = pi.dwProcessId;
        return 0;
    }
    bool waitUntilReady() override {
        // Returns 0 once the process waits for input. A timeout after 60 s, or a failure such as a
        // process with no message loop, yields false.
        DWORD r = WaitForInputIdle(process_, 60000);
        return r == 0;
    }
    bool findWindowTitled(const std::string& part) override {
        FindState s{processId_, lower(part), nullptr};
        // Up to 240 rounds with a 250 ms wait between them, about 60 s in all. The wait also
        // notices the recorder exiting, which ends the search early.
        for (int i = 0; i < 240; ++i) {
            EnumWindows(findWindowOf, LPARAM(&s));
            if (s.found) {
                recorderWindow_ = s.found;
                return true;
            }
            if (WaitForSingleObject(process_, 250) != WAIT_TIMEOUT) return false;   // it ended
        }
        return false;
    }
    void showInstructionsUntilEnd() override {
        // Blocks in the modal instructions dialog until the recorder process ends. The dialog
        // polls the process itself.
        InstructionsState s{process_, recorderWindow_};
        DialogBoxParamA(instance_, MAKEINTRESOURCEA(variant(IDD_RECORDING_INSTRUCTIONS)), owner_, instructionsProc,
                        LPARAM(&s));
    }
    void waitForExit() override {
        // WAIT_OBJECT_0 + 1 means input is queued, so messages are handled and the wait resumes.
        // The process ending or a failed wait leaves the loop.
        while (MsgWaitForMultipleObjects(1, &process_, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
            dispatchPendingMessages();   // the windows paint while it waits
    }
    bool vistaOrLater() override { return IsWindowsVistaOrGreater(); }
    std::optional<std::string> pickSoundFile(const std::string& folder) override {
        char file[MAX_PATH] = {};
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner_;
        // Pairs of description and pattern separated by NULs. The literal's own terminator
        // supplies the final double NUL.
        ofn.lpstrFilter = "Sound (*.wav, *.wma)\0*.wav;*.wma\0All (*.*)\0*.*\0";
        ofn.lpstrFile = file;
        // Character count for the ANSI structure, which equals the byte size of file.
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = folder.c_str();
        ofn.lpstrTitle = "Browse for Sound File";
        // OFN_NOCHANGEDIR keeps the process's current directory unchanged by the dialog. A cancel
        // or failure returns nullopt.
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        if (!GetOpenFileNameA(&ofn)) return std::nullopt;
        return std::string(file);
    }
    std::string errorText(uint32_t code) override {
        char* text = nullptr;
        DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
        // FormatMessageA allocated the text, hence LocalFree. Without system text the result is
        // "Error " and the number, e.g. "Error 2".
        std::string out = n && text ? std::string(text, n) : "Error " + std::to_string(code);
        if (text) LocalFree(text);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
        return out;
    }

private:
    // Maps a base dialog id through the caller's callback, or keeps it when no callback was given.
    int variant(int base) const { return dialogId_ ? dialogId_(base) : base; }
    // Clears the id and window together with the handle, so a later find or instructions dialog
    // never uses a previous process's values.
    void closeProcess() {
        if (process_) CloseHandle(process_);
        process_ = nullptr;
        processId_ = 0;
        recorderWindow_ = nullptr;
    }

    HINSTANCE instance_;
    HWND owner_;
    std::function<int(int)> dialogId_;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    HWND recorderWindow_ = nullptr;
};

std::string withBackslash(std::string s) {
    // An empty string stays empty rather than becoming a lone backslash.
    if (!s.empty() && s.back() != '\\') s += '\\';
    return s;
}

}  // namespace

std::unique_ptr<ClipRecorderPlatform> windowsClipRecorder(HINSTANCE instance, HWND owner,
                                                          std::function<int(int)> dialogId) {
    return std::make_unique<WindowsClipRecorder>(instance, owner, std::move(dialogId));
}

ClipFolders windowsClipFolders(const std::string& dataFolder) {
    ClipFolders f;
    f.dataFolder = withBackslash(dataFolder);
    char buf[MAX_PATH] = {};
    if (GetSystemDirectoryA(buf, MAX_PATH)) f.systemFolder = withBackslash(buf);
    // The buffer is cleared before each reuse, so one call's text cannot carry into the next.
    buf[0] = '\0';
    if (GetSystemWindowsDirectoryA(buf, MAX_PATH)) f.windowsFolder = withBackslash(buf);
    buf[0] = '\0';
    // The documents folder is stored without a trailing backslash, unlike the three folders above.
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, buf))) f.documentsFolder = buf;
    return f;
}

}  // namespace tavrin
