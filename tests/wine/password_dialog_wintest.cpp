// The password dialog under Wine: its texts, the 127-character field, OK with
// the typed password, Cancel and closing the window, Help, and the three
// dialog sizes. A second thread plays the user. (Under Wine on a bare X
// server each dialog takes about two seconds to close: Wine waits for the
// window manager that is not there.)
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "app/store/password_dialog_ids.h"
#include "app/store/password_dialog_win.h"

namespace tavrin {
namespace {

// Must match the dialog's caption exactly, since FindWindowA looks it up by title.
const char* const kCaption = "Password Required - Tavrin";

// Polls up to 500 times at 10 ms, about five seconds, for a visible window of the standard dialog
// class (atom 32770) with this caption. It returns nullptr on timeout.
HWND waitForDialog() {
    for (int i = 0; i < 500; ++i) {
        HWND h = FindWindowA(MAKEINTATOM(32770), kCaption);
        if (h && IsWindowVisible(h)) return h;
        Sleep(10);
    }
    return nullptr;
}

// Text longer than 255 characters comes back truncated.
std::string itemText(HWND dialog, int id) {
    char buffer[256] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

// Sends one WM_CHAR per character so the edit control handles it as typing and applies its length
// limit. The cast to unsigned char keeps bytes above 127 from sign-extending.
void typeInto(HWND dialog, const std::string& text) {
    HWND edit = GetDlgItem(dialog, IDC_PASSWORD_EDIT);
    for (char c : text) SendMessageA(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
}

// BM_CLICK makes the button act as if the user had pressed it, so the dialog gets its normal
// WM_COMMAND.
void click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Shows the dialog while `user` acts on it from another thread.
int runDialog(PasswordDialogData& data, const std::function<void(HWND)>& user) {
    // Runs the user actions on a second thread, because passwordDialog blocks this one. If the
    // dialog never appears, the actions are skipped.
    std::thread t([&] {
        HWND dialog = waitForDialog();
        if (dialog) user(dialog);
    });
    int result = passwordDialog(nullptr, data);
    // Joined after the dialog returns, so anything the thread wrote is complete before the test
    // reads it.
    t.join();
    return result;
}

// The helper thread stores what it reads into texts, and the checks run after the join.
TEST(PasswordDialog, ShowsItsTextsAndReturnsTheTypedPassword) {
    PasswordDialogData data;
    std::string texts[5];
    int result = runDialog(data, [&](HWND dialog) {
        char caption[64] = {};
        GetWindowTextA(dialog, caption, sizeof caption);
        texts[0] = caption;
        texts[1] = itemText(dialog, IDC_PASSWORD_ENCRYPTED);
        texts[2] = itemText(dialog, IDC_PASSWORD_PROMPT);
        texts[3] = itemText(dialog, IDOK) + "|" + itemText(dialog, IDCANCEL) + "|" +
                   itemText(dialog, IDC_PASSWORD_HELP);
        LONG style = GetWindowLongA(GetDlgItem(dialog, IDC_PASSWORD_EDIT), GWL_STYLE);
        texts[4] = (style & ES_PASSWORD) ? "hidden" : "shown";
        typeInto(dialog, "correct horse");
        click(dialog, IDOK);
    });
    // OK returns 0, and the typed text ends up in data.password.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(data.password.text(), "correct horse");
    EXPECT_EQ(texts[0], kCaption);
    EXPECT_EQ(texts[1], "Your calendar is encrypted.");
    EXPECT_EQ(texts[2], "Please enter your password.");
    EXPECT_EQ(texts[3], "OK|Cancel|&Help");
    EXPECT_EQ(texts[4], "hidden");
}

TEST(PasswordDialog, TheFieldTakesAtMost127Characters) {
    PasswordDialogData data;
    int result = runDialog(data, [](HWND dialog) {
        // Types 140 characters. Only the first 127 should be accepted.
        typeInto(dialog, std::string(140, 'k'));
        click(dialog, IDOK);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(data.password.text(), std::string(127, 'k'));
}

// One data object serves all three runs. A click on Cancel, WM_CLOSE and the system-menu close
// must each return 1.
TEST(PasswordDialog, CancelAndClosingTheWindowCancel) {
    PasswordDialogData data;
    EXPECT_EQ(runDialog(data, [](HWND dialog) {
                  typeInto(dialog, "typed then cancelled");
                  click(dialog, IDCANCEL);
              }),
              1);
    // Cancelling discards what was typed.
    EXPECT_TRUE(data.password.empty());
    EXPECT_EQ(runDialog(data, [](HWND dialog) { PostMessageA(dialog, WM_CLOSE, 0, 0); }), 1);
    EXPECT_EQ(runDialog(data, [](HWND dialog) {
                  PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
              }),
              1);
}

TEST(PasswordDialog, HelpCallsTheHelpHook) {
    PasswordDialogData data;
    // Atomic because the hook runs on the dialog's thread while the test reads the count
    // afterwards.
    std::atomic<int> helps{0};
    data.onHelp = [&](HWND) { ++helps; };
    EXPECT_EQ(runDialog(data, [](HWND dialog) {
                  click(dialog, IDC_PASSWORD_HELP);
                  click(dialog, IDCANCEL);
              }),
              1);
    EXPECT_EQ(helps.load(), 1);
}

TEST(PasswordDialog, ThreeSizesOfTheSameLayout) {
    // Sizes 8, 10 and 12 map to the templates 2060, 2560 and 3060.
    EXPECT_EQ(passwordDialogTemplate(8), 2060);
    EXPECT_EQ(passwordDialogTemplate(10), 2560);
    EXPECT_EQ(passwordDialogTemplate(12), 3060);
    LONG widths[3] = {};
    const int sizes[3] = {8, 10, 12};
    for (int i = 0; i < 3; ++i) {
        PasswordDialogData data;
        data.dialogSize = sizes[i];
        EXPECT_EQ(runDialog(data, [&](HWND dialog) {
                      RECT r{};
                      GetWindowRect(dialog, &r);
                      widths[i] = r.right - r.left;
                      click(dialog, IDCANCEL);
                  }),
                  1);
    }
    // A larger size must give a strictly wider window.
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_LT(widths[1], widths[2]);
}

// askPasswordDialog replaces the earlier string with the typed one and returns true on OK.
TEST(PasswordDialog, AskPasswordHandsTheTextOver) {
    std::string password = "previous";
    std::thread t([] {
        HWND dialog = waitForDialog();
        if (!dialog) return;
        typeInto(dialog, "a good password");
        click(dialog, IDOK);
    });
    EXPECT_TRUE(askPasswordDialog(nullptr, 8, nullptr, password));
    t.join();
    EXPECT_EQ(password, "a good password");
}

}  // namespace
}  // namespace tavrin
