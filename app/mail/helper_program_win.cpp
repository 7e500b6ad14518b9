/*
 * Win32 helpers for running child programs: a message pump that respects WM_QUIT, a blocking
 * start-and-wait by full path, and a registry check for .NET Framework 4.
 */
#include "app/mail/helper_program_win.h"

#include <vector>

namespace tavrin {

// Empties the queue without waiting. A WM_QUIT is posted again, so the outer message loop still
// ends, and false tells the caller to stop waiting.
bool dispatchPendingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

bool runProgramAndWait(const std::string& exe, const std::string& commandLine, const std::string& folder,
                       DWORD& exitCode, DWORD& error) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessA may write into its command-line buffer, so it gets a writable copy ending in
    // NUL.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    // exe as the application name means the program is not searched for. The child starts in
    // folder.
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
        error = GetLastError();
        return false;
    }
    // Blocks this thread with no time limit.
    WaitForSingleObject(pi.hProcess, INFINITE);
    exitCode = 0;
    GetExitCodeProcess(pi.hProcess, &exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool dotNet4Present() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return false;
    // Only whether "Release" exists is checked, not its value.
    bool present = RegQueryValueExA(key, "Release", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return present;
}

}  // namespace tavrin
