// The password dialog of an encrypted calendar ("Password Required - Tavrin").
// Its templates are in password_dialog.rc (ids in password_dialog_ids.h).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "common/secret.h"

namespace tavrin {

struct PasswordDialogData {
    int dialogSize = 8;                   // view/dlgsize: 8, 10 or 12 point
    HINSTANCE resources = nullptr;        // module holding the templates; null = the program
    std::function<void(HWND)> onHelp;     // "&Help"; the shell opens the help file
    Secret password;                      // out: what was typed (at most 127 characters)
};

// The template for a dialog size: 2060, 2560 or 3060.
int passwordDialogTemplate(int dialogSize);

// Shows the dialog modally. 0 = OK, data.password holds the typed text; 1 =
// Cancel (closing the window counts as Cancel); -1 = the dialog could not be
// created (treat as Cancel).
int passwordDialog(HWND owner, PasswordDialogData& data);

// For the Windows prompt's askPassword: true with the typed password, false
// when the user cancelled. The caller wipes `password` after use.
bool askPasswordDialog(HWND owner, int dialogSize, const std::function<void(HWND)>& onHelp,
                       std::string& password);

}  // namespace tavrin
