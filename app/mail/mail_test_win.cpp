/*
 * Runs the e-mail page's Test. When the library route is not chosen, it calls the MAPI sender at
 * once with event index -1. Otherwise it prepares the send on the UI thread and opens a modal
 * window that starts a worker thread running performSmtpSend. A 100 ms timer copies the status
 * text and ends the window once the worker has finished. The TestRun on runEmailTest's stack is
 * shared with the window through DWLP_USER and with the worker through the thread parameter. It
 * outlives both, because runEmailTest waits on the thread before returning.
 */
#include "app/mail/mail_test_win.h"

#include <cstring>

#include "common/env.h"
#include "resources/dialogs/email_config_ids.h"

namespace tavrin {

namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 100;

// prepared and result are touched by the worker; board is written by the worker and read by the
// timer; shown is used only by the UI thread.
struct TestRun {
    PreparedSmtpSend* prepared = nullptr;
    StatusBoard board{nullptr};
    SmtpSendResult result;
    HANDLE thread = nullptr;
    std::string shown;   // the status text the window shows
};

DWORD WINAPI sendThread(void* param) {
    auto* run = static_cast<TestRun*>(param);
    run->result = performSmtpSend(*run->prepared, &run->board);
    return 0;
}

// Copies the library's status text while it works; the text is written by
// the worker, so it is read once into a bounded buffer.
void pollStatus(HWND dlg, TestRun& run) {
    // The board is null outside the send_mail call, so between sends nothing is read.
    if (const char* status = run.board.load()) {
        char copy[sizeof(SmtpSendRequest::status)];
        // A fixed-size copy with a forced terminator keeps the read bounded even if the worker
        // changes the text mid-copy.
        std::memcpy(copy, status, sizeof copy);
        copy[sizeof copy - 1] = '\0';
        // The control is set only when the text changes, not on every tick.
        if (run.shown != copy) {
            run.shown = copy;
            SetDlgItemTextA(dlg, IDC_MAILWAIT_STATUS, copy);
        }
    }
}

INT_PTR CALLBACK testProc(HWND dlg, UINT message, WPARAM, LPARAM lParam) {
    // Messages before WM_INITDIALOG find no pointer stored yet, which is why WM_TIMER checks for
    // null.
    auto* run = reinterpret_cast<TestRun*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        run = reinterpret_cast<TestRun*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(run));
        SetDlgItemTextA(dlg, IDC_MAILWAIT_STATUS, "");
        // If the timer fails, the window ends before any thread exists, so run.thread stays null
        // and runEmailTest returns false.
        if (!SetTimer(dlg, kPollTimer, kPollMs, nullptr)) {
            showMessage("No Timers");
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        // The worker starts only after the timer is running, so its end is always seen by a tick.
        run->thread = CreateThread(nullptr, 0, sendThread, run, 0, nullptr);
        if (!run->thread) {
            KillTimer(dlg, kPollTimer);
            EndDialog(dlg, IDCANCEL);
        }
        return TRUE;
    case WM_TIMER:
        if (!run) return FALSE;
        pollStatus(dlg, *run);
        // A zero timeout only tests whether the worker has ended, without blocking the window.
        if (WaitForSingleObject(run->thread, 0) == WAIT_OBJECT_0) {
            KillTimer(dlg, kPollTimer);
            EndDialog(dlg, IDOK);
        }
        return TRUE;
    case WM_COMMAND:
        // The window has no buttons; Escape does not end a running send.
        return TRUE;
    }
    return FALSE;
}

}  // namespace

bool runEmailTest(const EmailConfigHost& host, HWND owner, const StoredEvent& work,
                  const MailContext& ctx, const SmtpLibraryLoader& loader, const MapiSender& mapi) {
    // -1 is passed as the event index for the test message.
    if (chooseMailRoute(work.ev, ctx.mapi.usesmtp) != MailRoute::SmtpLibrary)
        return mapi ? mapi(work, -1) : false;
    std::unique_ptr<PreparedSmtpSend> prepared = prepareSmtpSend(loader, work, -1, ctx);
    if (!prepared) return false;
    TestRun run;
    run.prepared = prepared.get();
    int id = host.dialogId ? host.dialogId(IDD_EMAIL_TEST) : IDD_EMAIL_TEST;
    DialogBoxParamA(host.instance, MAKEINTRESOURCEA(id), owner, testProc, LPARAM(&run));
    // No thread means the send never started; the prepared object is destroyed on return, which
    // wipes the password.
    if (!run.thread) return false;
    // The window ends only once the worker has finished.
    WaitForSingleObject(run.thread, INFINITE);
    CloseHandle(run.thread);
    // The failure is reported on the UI thread, since performSmtpSend shows nothing.
    if (!run.result.sent) reportSmtpFailure(run.result);
    return run.result.sent;
}

}  // namespace tavrin
