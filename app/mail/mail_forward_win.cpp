/*
 * Hands an exported file to the mail client on a detached worker thread, so the calling thread
 * does not wait on the client's compose dialog. The job is allocated on the heap and passed as the
 * thread parameter. The worker thread takes ownership and frees it; if the thread cannot be
 * created, the caller frees it instead.
 */
#include "app/mail/mail_forward_win.h"

#include <windows.h>

#include <memory>

#include "app/mail/mapi_send.h"
#include "app/mail/simple_mapi_win.h"
#include "common/env.h"

namespace tavrin {

namespace {

// Holds copies of the settings and the path, so the worker does not depend on the caller's
// objects.
struct ForwardJob {
    AppSettings::Mapi mapi;
    std::string path;
};

DWORD WINAPI forwardThread(void* param) {
    std::unique_ptr<ForwardJob> job(static_cast<ForwardJob*>(param));
    // The result is dropped; forwardFileByMapi shows its own messages.
    forwardFileByMapi(loadSimpleMapi, job->mapi, job->path);
    return 0;
}

std::string systemMessage(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // When the system has no text for the code, the message falls back to "Error " followed by the
    // number.
    std::string s = text ? text : ("Error " + std::to_string(code));
    if (text) LocalFree(text);
    return s;
}

}  // namespace

bool forwardFileInBackground(const AppSettings::Mapi& mapi, const std::string& path) {
    auto* job = new ForwardJob{mapi, path};
    HANDLE thread = CreateThread(nullptr, 0, forwardThread, job, 0, nullptr);
    if (!thread) {
        // The error is read before delete and showMessage can change the thread's last-error
        // value.
        DWORD error = GetLastError();
        delete job;
        showMessage(systemMessage(error), PromptButtons::Ok, PromptIcon::Warning);
        showMessage("Unable to create thread", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    // Closing the handle does not stop the thread; it runs on, detached.
    CloseHandle(thread);
    return true;
}

}  // namespace tavrin
