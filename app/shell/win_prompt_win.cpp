/*
 * Maps the shell's prompt requests onto the Win32 message box and the password dialog; message
 * boxes are brought to the foreground and owned by the main window only while that handle still
 * names a window.
 */
#include "win_prompt_win.h"

#include "app/store/password_dialog_win.h"

namespace tavrin {

PromptAnswer WinPrompt::show(const std::string& text, PromptButtons buttons, PromptIcon icon) {
    UINT flags = MB_SETFOREGROUND;
    switch (buttons) {
    case PromptButtons::Ok: flags |= MB_OK; break;
    case PromptButtons::OkCancel: flags |= MB_OKCANCEL; break;
    case PromptButtons::YesNo: flags |= MB_YESNO; break;
    case PromptButtons::YesNoCancel: flags |= MB_YESNOCANCEL; break;
    }
    switch (icon) {
    case PromptIcon::None: break;
    case PromptIcon::Information: flags |= MB_ICONINFORMATION; break;
    case PromptIcon::Warning: flags |= MB_ICONWARNING; break;
    case PromptIcon::Error: flags |= MB_ICONERROR; break;
    case PromptIcon::Question: flags |= MB_ICONQUESTION; break;
    }
    HWND parent = owner && IsWindow(owner) ? owner : nullptr;
    // IDOK, from any box with an OK button, falls to the default case and becomes Ok.
    switch (MessageBoxA(parent, text.c_str(), "Tavrin", flags)) {
    case IDYES: return PromptAnswer::Yes;
    case IDNO: return PromptAnswer::No;
    case IDCANCEL:
        // A Cancel from a box that offers only OK is reported as Ok, so callers of an Ok box see a
        // single answer.
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
    default: return PromptAnswer::Ok;
    }
}

bool WinPrompt::askPassword(const std::string&, bool, std::string& password) {
    HWND parent = owner && IsWindow(owner) ? owner : nullptr;
    // The file name and retry flag go unused here; the dialog size comes from the view/dlgsize
    // setting, 8 when unset.
    return askPasswordDialog(parent, settingInt("view", "dlgsize", 8), passwordHelp, password);
}

}  // namespace tavrin
