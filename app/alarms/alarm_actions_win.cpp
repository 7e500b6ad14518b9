// The Windows side of the alarm actions: sounds through PlaySound, task
// programs through CreateProcess (or the shell for documents and addresses).
#include "alarm_actions.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "common/env.h"

namespace tavrin {

namespace {

// With loop the sound plays asynchronously and repeats until stop(); otherwise the call blocks
// until it ends. SND_NODEFAULT keeps the system default sound from playing for a missing file, so
// play then returns false.
class PlaySoundAlarm : public AlarmSound {
public:
    bool play(const std::string& file, bool loop) override {
        DWORD flags = SND_FILENAME | SND_NODEFAULT | (loop ? SND_ASYNC | SND_LOOP : SND_SYNC);
        return PlaySoundA(file.c_str(), nullptr, flags) != FALSE;
    }
    // PlaySound with a null sound stops whatever this process is playing, including a looping
    // sound.
    void stop() override { PlaySoundA(nullptr, nullptr, 0); }
};

// ASCII-only case folding of the text's end; tail must already be lower case, e.g. "RUN.EXE"
// matches ".exe" but a tail of ".EXE" would never match.
bool endsWithIgnoringCase(const std::string& text, const char* tail) {
    size_t n = std::strlen(tail);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[text.size() - n + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

bool isAddress(const std::string& text) {
    size_t colon = text.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' || c == '.'))
            return false;
    }
    return true;
}

// FormatMessage allocates the text itself, so it is freed with LocalFree; when the system has no
// text for the code, "Error " followed by the number is used.
std::string systemText(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = text ? text : "Error " + std::to_string(code);
    if (text) LocalFree(text);
    return out;
}

// code is a ShellExecute return value; the cases are its small error codes. Case 2 (file not
// found) also serves as the generic message when nothing could be opened at all.
void reportShellError(const std::string& commandLine, INT_PTR code) {
    std::string text;
    switch (code) {
    case 2:
        text = commandLine +
               " was not accessible.\nThis feature requires a web browser to be installed on your "
               "computer\nand that your shell be configured to open URLs.";
        break;
    case 5: text = "The operating system denied access to the specified file."; break;
    case 8: text = "There was not enough memory to complete the operation."; break;
    case 26: text = "A sharing violation occurred."; break;
    case 27: text = "The file name association is incomplete or invalid."; break;
    case 31: text = "There is no application associated with the given file name extension."; break;
    default: text = "Other ShellExecute Error"; break;
    }
    showMessage(text);
}

bool openThroughShell(const std::string& target, bool reportErrors) {
    INT_PTR r = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", target.c_str(), nullptr, "c:\\", SW_SHOWNORMAL));
    // ShellExecute signals success with a value above 32; anything else is one of its error codes.
    if (r > 32) return true;
    if (reportErrors) reportShellError(target, r);
    return false;
}

}  // namespace

AlarmSound& platformAlarmSound() {
    static PlaySoundAlarm sound;
    return sound;
}

// Order of tries: a valid .exe or .com runs through CreateProcess; otherwise, when the setting
// allows the shell, a parsed target without arguments or a bare address opens through the shell;
// everything else fails, reported only with reportErrors.
bool runTaskProgram(const std::string& commandLine, bool reportErrors) {
    const bool useShell = settingInt("startup", "usecreateprocess", 0) == 0;
    TaskCommand task = parseTaskCommand(commandLine);
    const bool program = task.valid && (endsWithIgnoringCase(task.program, ".exe") ||
                                        endsWithIgnoringCase(task.program, ".com"));
    if (program) {
        // The program by its full path: nothing is searched for.
        std::string line = task.commandLine();
        // The command line goes into a writable, zero-terminated buffer because CreateProcess may
        // write to it.
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back(0);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // Passing the program as the application name makes Windows run exactly that file rather
        // than search for the first word of the line.
        if (CreateProcessA(task.program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &si, &pi)) {
            // Both handles are closed at once; the started program is not waited for or watched.
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            return true;
        }
        if (reportErrors)
            showMessage(systemText(GetLastError()), PromptButtons::Ok, PromptIcon::Information);
        return false;
    }
    // A document by its full path, or an internet address, opens through the
    // shell when the setting allows it.
    if (useShell && task.valid && task.arguments.empty()) return openThroughShell(task.program, reportErrors);
    std::string trimmed = commandLine;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    if (useShell && isAddress(trimmed) && trimmed.find_first_of(" \t\"") == std::string::npos)
        return openThroughShell(trimmed, reportErrors);
    if (reportErrors) {
        // With the shell allowed the failure reads as an unopenable address, otherwise as a file
        // that was not found.
        if (useShell)
            reportShellError(commandLine, 2);
        else
            showMessage(systemText(ERROR_FILE_NOT_FOUND), PromptButtons::Ok, PromptIcon::Information);
    }
    return false;
}

}  // namespace tavrin
