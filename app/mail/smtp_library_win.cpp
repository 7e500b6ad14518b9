/*
 * Loads smtpsend.dll from the executable's folder and resolves its send_mail export. The result is
 * wrapped in a LoadedLibrary, whose send attaches the body and token to the request and then calls
 * send_mail. Destroying the wrapper frees the module. On a failure the system's message is shown
 * before the loader's own text, and null is returned.
 */
#include "app/mail/smtp_library_win.h"

#include <windows.h>

#include "app/mail/smtp_request.h"
#include "common/env.h"

namespace tavrin {

namespace {

using SendMailFn = int (*)(SmtpSendRequest*);

std::string systemMessage(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string s = text ? text : ("Error " + std::to_string(code));
    if (text) LocalFree(text);
    return s;
}

// Owns the module handle: it is freed exactly once, when the wrapper is destroyed.
class LoadedLibrary : public SmtpLibrary {
public:
    LoadedLibrary(HMODULE module, SendMailFn fn) : module_(module), fn_(fn) {}
    ~LoadedLibrary() override { FreeLibrary(module_); }
    int send(SmtpSendRequest& req, const std::string& body, const std::string& token) override {
        // attachBody and attachToken fill the request's slots from the strings, which must outlive
        // the call to send_mail.
        attachBody(req, body);
        if (!token.empty()) attachToken(req, token);
        return fn_(&req);
    }

private:
    HMODULE module_;
    SendMailFn fn_;
};

}  // namespace

std::unique_ptr<SmtpLibrary> loadSmtpLibrary() {
    char path[MAX_PATH + 1] = {};
    // n is the number of characters copied; a path longer than MAX_PATH is cut off at that length.
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe(path, n);
    size_t slash = exe.rfind('\\');
    // Without a backslash there is no folder to look in.
    if (slash == std::string::npos) {
        showMessage("Missing backslash: smtpsend.dll", PromptButtons::Ok, PromptIcon::Warning);
        return nullptr;
    }
    std::string dll = exe.substr(0, slash + 1) + "smtpsend.dll";
    // The error mode suppresses the system's boxes for a missing or unreadable file during the
    // load, and is restored afterwards.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(dll.c_str());
    // The error is read at once, before SetErrorMode can change it.
    DWORD error = GetLastError();
    SetErrorMode(oldMode);
    if (!module) {
        showMessage(systemMessage(error), PromptButtons::Ok, PromptIcon::Warning);
        showMessage("Failed to load smtpsend.dll", PromptButtons::Ok, PromptIcon::Warning);
        return nullptr;
    }
    auto fn = reinterpret_cast<SendMailFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "send_mail")));
    if (!fn) {
        // The error is read before FreeLibrary can replace it.
        error = GetLastError();
        FreeLibrary(module);
        showMessage(systemMessage(error), PromptButtons::Ok, PromptIcon::Warning);
        showMessage("Failed to get smtpsend.dll functions", PromptButtons::Ok, PromptIcon::Warning);
        return nullptr;
    }
    return std::make_unique<LoadedLibrary>(module, fn);
}

}  // namespace tavrin
