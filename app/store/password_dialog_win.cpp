/*
 * Runs the modal password dialog of an encrypted calendar and collects the typed text into a
 * Secret. passwordDialog hands its PasswordDialogData to the dialog procedure through
 * DialogBoxParamA; the procedure stores it in DWLP_USER on WM_INITDIALOG and, on OK, copies the
 * edit text into it, wiping each temporary copy and the control's text.
 */
#include "app/store/password_dialog_win.h"

#include "app/store/cryptfile.h"
#include "app/store/password_dialog_ids.h"

namespace tavrin {

namespace {

// Replaces the edit control's text with filler of the same length before
// emptying it, so the typed text does not linger in the control's buffer.
void scrubEdit(HWND dialog) {
    HWND edit = GetDlgItem(dialog, IDC_PASSWORD_EDIT);
    if (!edit) return;
    int length = GetWindowTextLengthA(edit);
    if (length > 0) {
        std::string filler(size_t(length), '*');
        SetWindowTextA(edit, filler.c_str());
    }
    SetWindowTextA(edit, "");
}

INT_PTR CALLBACK passwordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Before WM_INITDIALOG stores the pointer this reads 0, so every use of data checks for null.
    auto* data = reinterpret_cast<PasswordDialogData*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // The limit of 127 matches the buffer below, which holds 127 characters plus the
        // terminator.
        SendDlgItemMessageA(dialog, IDC_PASSWORD_EDIT, EM_LIMITTEXT, kMaxPasswordLength, 0);
        SetFocus(GetDlgItem(dialog, IDC_PASSWORD_EDIT));
        return FALSE;   // the focus is set
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            char buffer[kMaxPasswordLength + 1] = {};
            UINT n = GetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, buffer, sizeof buffer);
            std::string typed(buffer, n);
            if (data) data->password.assign(typed);
            // typed and buffer are plain copies of the password, so both are wiped once the Secret
            // holds the text.
            secureWipe(typed.empty() ? nullptr : &typed[0], typed.size());
            SecureZeroMemory(buffer, sizeof buffer);
            scrubEdit(dialog);
            // 0 marks OK; Cancel and closing the window end with 1, which passwordDialog reports
            // as Cancel.
            EndDialog(dialog, 0);
            return TRUE;
        }
        case IDCANCEL:
            scrubEdit(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_PASSWORD_HELP:
            if (data && data->onHelp) data->onHelp(dialog);
            return TRUE;
        }
        break;
    case WM_HELP:
        if (data && data->onHelp) data->onHelp(dialog);
        return TRUE;
    case WM_CLOSE:
        scrubEdit(dialog);
        EndDialog(dialog, 1);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int passwordDialogTemplate(int dialogSize) {
    if (dialogSize >= 12) return IDD_PASSWORD_12PT;
    if (dialogSize >= 10) return IDD_PASSWORD_10PT;
    return IDD_PASSWORD;
}

int passwordDialog(HWND owner, PasswordDialogData& data) {
    data.password.clear();
    HINSTANCE module = data.resources ? data.resources : GetModuleHandleA(nullptr);
    LPCSTR name = MAKEINTRESOURCEA(passwordDialogTemplate(data.dialogSize));
    INT_PTR result = DialogBoxParamA(module, name, owner, passwordDialogProc,
                                     reinterpret_cast<LPARAM>(&data));
    // DialogBoxParamA returns -1 when the dialog cannot be created; every result other than 0 or 1
    // is reported as -1, and any result but OK leaves data.password empty.
    if (result == 0) return 0;
    data.password.clear();
    return result == 1 ? 1 : -1;
}

bool askPasswordDialog(HWND owner, int dialogSize, const std::function<void(HWND)>& onHelp,
                       std::string& password) {
    PasswordDialogData data;
    data.dialogSize = dialogSize;
    data.onHelp = onHelp;
    if (passwordDialog(owner, data) != 0) return false;
    // The previous contents are wiped in place before the assignment replaces them.
    if (!password.empty()) secureWipe(&password[0], password.size());
    password = data.password.text();
    return true;
}

}  // namespace tavrin
