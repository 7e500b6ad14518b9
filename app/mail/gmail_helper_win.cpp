/*
 * Windows side of the Gmail token run: it builds a GmailHelperPlatform from Win32 threads, folder
 * creation and process starts, and offers two file checks a caller can pass in as the signature
 * check. It also offers two ways to wait on the shared gmailTokenRun(). runGmailAuthorization
 * shows a modal dialog that polls the run on a timer. waitForGmailToken pumps messages until the
 * run ends or its time is up. Both then read and delete the token file, except that a dialog
 * closed by Cancel while the run still goes reads nothing.
 */
#include "app/mail/gmail_helper_win.h"

#include <bcrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <cctype>
#include <memory>
#include <vector>

#include "app/mail/email_config.h"
#include "app/mail/helper_program_win.h"
#include "resources/dialogs/email_config_ids.h"

namespace tavrin {

namespace {

// Converts through the ANSI code page. n counts the terminating NUL, so the buffer has room for it
// and the resize trims it off. A failed conversion (n is 0) gives an empty string.
std::wstring wide(const std::string& s) {
    int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
    std::wstring w(n > 0 ? size_t(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
    w.resize(wcslen(w.c_str()));
    return w;
}

// FormatMessageA allocates the text itself, and it is freed after it has been copied. A code the
// system has no text for gives "Error <code>", e.g. "Error 1234".
std::string systemMessage(uint32_t code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string s = text ? text : ("Error " + std::to_string(code));
    if (text) LocalFree(text);
    return s;
}

// Takes ownership of the heap std::function that startThread allocated, so it is deleted once the
// work returns.
DWORD WINAPI workThread(void* param) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(param));
    (*work)();
    return 0;
}

// Waits while the run goes, dispatching messages, checking every 25 ms.
void pumpWhileRunning(DWORD limitMs) {
    // The unsigned subtraction keeps the elapsed time right across a GetTickCount wrap-around.
    DWORD start = GetTickCount();
    while (gmailTokenRun().running() && GetTickCount() - start < limitMs) {
        // Wakes at least every 25 ms, or sooner when input arrives, so the end of the run is
        // noticed without a busy loop.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 25, QS_ALLINPUT);
        // A WM_QUIT ends the wait early; dispatchPendingMessages has already posted it again for
        // the outer loop.
        if (!dispatchPendingMessages()) return;
    }
}

// Passed by address as the dialog's lParam; it lives on runGmailAuthorization's stack while the
// modal dialog runs.
struct AuthorizationData {
    const GmailHelperPlatform* platform;
    std::string programFolder, dataFolder, from;
};

INT_PTR CALLBACK authorizationProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // lParam carries the data only in WM_INITDIALOG, and no pointer to it is kept for later
        // messages.
        auto* d = reinterpret_cast<AuthorizationData*>(lParam);
        SetDlgItemTextA(dlg, IDC_MAILWAIT_ACCOUNT, d->from.c_str());
        // When start refuses (a run already going, no .NET, no thread), it has already shown its
        // own message, so the dialog closes at once.
        if (!gmailTokenRun().start(*d->platform, d->programFolder, d->dataFolder, d->from)) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        // Timer 1 polls every 100 ms, because the worker clears the running flag itself and sends
        // the dialog nothing.
        SetTimer(dlg, 1, 100, nullptr);
        return TRUE;
    }
    case WM_TIMER:
        if (!gmailTokenRun().running()) {
            KillTimer(dlg, 1);
            EndDialog(dlg, IDOK);
        }
        return TRUE;
    case WM_COMMAND:
        // Cancel only closes the window; the helper keeps running on its worker thread.
        if (LOWORD(wParam) == IDCANCEL) {
            KillTimer(dlg, 1);
            EndDialog(dlg, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// Verifies through WinVerifyTrust with the generic verify action, no UI and revocation checks off.
// The second call, with WTD_STATEACTION_CLOSE, releases the state the first one kept, whatever its
// result.
bool authenticodeValid(const std::string& path) {
    std::wstring file = wide(path);
    WINTRUST_FILE_INFO info{};
    info.cbStruct = sizeof info;
    info.pcwszFilePath = file.c_str();
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    LONG rc = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // Only the verify call's result counts.
    return rc == ERROR_SUCCESS;
}

bool sha256Matches(const std::string& path, const std::string& pinnedHex) {
    // A pinned value of any length other than 64 never matches, and the file is not even opened.
    if (pinnedHex.size() != 64) return false;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // ok carries failures forward: a failed provider or hash object skips the reading, and a
    // failed BCryptHashData stops the loop.
    bool ok = BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
              BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    std::vector<unsigned char> buffer(65536);
    DWORD got = 0;
    // Reads 64 KiB at a time; a read of 0 bytes marks the end of the file.
    while (ok && ReadFile(f, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got > 0)
        ok = BCryptHashData(hash, buffer.data(), got, 0) == 0;
    CloseHandle(f);
    unsigned char digest[32] = {};
    // Short-circuiting leaves BCryptFinishHash uncalled when anything before it failed.
    ok = ok && BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash) BCryptDestroyHash(hash);
    if (alg) BCryptCloseAlgorithmProvider(alg, 0);
    if (!ok) return false;
    static const char hex[] = "0123456789abcdef";
    // Each digest byte must match two pinned characters after lowering them, e.g. byte 0xAB
    // matches "ab" or "AB" at positions 2i and 2i+1.
    for (int i = 0; i < 32; ++i) {
        if (std::tolower(static_cast<unsigned char>(pinnedHex[2 * i])) != hex[digest[i] >> 4] ||
            std::tolower(static_cast<unsigned char>(pinnedHex[2 * i + 1])) != hex[digest[i] & 15])
            return false;
    }
    return true;
}

GmailHelperPlatform windowsGmailHelperPlatform(std::function<bool(const std::string&)> signatureCheck) {
    GmailHelperPlatform p;
    p.dotNetPresent = dotNet4Present;
    p.signatureValid = std::move(signatureCheck);
    // The work goes to the heap because a thread routine receives one pointer. On failure it is
    // deleted here; on success workThread deletes it. The thread handle is closed at once because
    // nothing waits on the thread.
    p.startThread = [](std::function<void()> work, uint32_t& error) {
        auto* job = new std::function<void()>(std::move(work));
        HANDLE t = CreateThread(nullptr, 0, workThread, job, 0, nullptr);
        if (!t) {
            error = GetLastError();
            delete job;
            return false;
        }
        CloseHandle(t);
        return true;
    };
    p.makeFolder = [](const std::string& folder) {
        // A folder that already exists counts as success.
        return CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    };
    p.runAndWait = [](const std::string& exe, const std::string& commandLine, const std::string& folder,
                      uint32_t& error) {
        DWORD exitCode = 0, startError = 0;
        // The helper's exit code is dropped; only a failure to start is reported.
        if (runProgramAndWait(exe, commandLine, folder, exitCode, startError)) return true;
        error = startError;
        return false;
    };
    p.systemMessage = systemMessage;
    return p;
}

void runGmailAuthorization(const EmailConfigHost& host, HWND owner, const GmailHelperPlatform& platform,
                           const std::string& programFolder, const std::string& from) {
    AuthorizationData d{&platform, programFolder, host.dataFolder, from};
    // Without a dialogId function, the base dialog resource is used.
    int id = host.dialogId ? host.dialogId(IDD_GMAIL_AUTHORIZATION) : IDD_GMAIL_AUTHORIZATION;
    // Returns when the run has ended or Cancel was pressed. The token file is read and deleted
    // only when the run is no longer going.
    DialogBoxParamA(host.instance, MAKEINTRESOURCEA(id), owner, authorizationProc, LPARAM(&d));
    // Nothing reads the access token the helper left for this run: it does
    // not stay on disk.
    if (!gmailTokenRun().running()) takeSaslToken(saslTokenPath(host.dataFolder));
}

std::string waitForGmailToken(const GmailHelperPlatform& platform, const std::string& programFolder,
                              const std::string& dataFolder, const std::string& from, int waitSeconds) {
    // A refused start has already shown its message, and the caller gets "".
    if (!gmailTokenRun().start(platform, programFolder, dataFolder, from)) return std::string();
    // A negative wait counts as zero; e.g. 30 becomes 30000 ms. The token is taken even if the run
    // is still going when the time runs out.
    pumpWhileRunning(DWORD(waitSeconds < 0 ? 0 : waitSeconds) * 1000u);
    return takeSaslToken(saslTokenPath(dataFolder));
}

}  // namespace tavrin
