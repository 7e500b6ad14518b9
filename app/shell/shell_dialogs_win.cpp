// File Properties and the future-notifications question.
#include "shell_dialogs_win.h"

#include <shellapi.h>

#include "resources/dialogs/file_properties_ids.h"
#include "resources/dialogs/future_notifications_ids.h"

namespace tavrin {

namespace {

// SYSTEMTIME carries a weekday as well; it is derived from the date so the fields agree.
SYSTEMTIME systemTime(const Date& d, int32_t hour = 0, int32_t minute = 0, int32_t second = 0) {
    SYSTEMTIME st{};
    st.wYear = WORD(d.year);
    st.wMonth = WORD(d.month);
    st.wDay = WORD(d.day);
    st.wDayOfWeek = WORD(dayOfWeek(d));
    st.wHour = WORD(hour);
    st.wMinute = WORD(minute);
    st.wSecond = WORD(second);
    return st;
}

// Pointers to the caller's objects. They stay valid only during the modal DialogBoxParamA that
// receives them.
struct PropertiesWindow {
    const FileProperties* properties;
    const std::function<void()>* help;
};

// The dialog's own copy of the path and the help, so the buttons and F1 do not depend on the
// caller's objects. It is allocated at WM_INITDIALOG and deleted at WM_DESTROY.
struct FileLocation {
    std::string path;                 // for the "Open File Location" button
    std::function<void()> help;
};

INT_PTR CALLBACK filePropertiesProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto& w = *reinterpret_cast<const PropertiesWindow*>(lParam);
        const FileProperties& p = *w.properties;
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(new FileLocation{p.fileName, *w.help}));
        // Pairs each control id with its text; the references point into the caller's
        // FileProperties.
        const struct { int id; const std::string& text; } fields[] = {
            {IDC_PROP_FILENAME, p.fileName},   {IDC_PROP_EVENTS, p.events},
            {IDC_PROP_BIRTHDAYS, p.birthdays}, {IDC_PROP_ANNIVERSARIES, p.anniversaries},
            {IDC_PROP_SCHEDULED, p.scheduled}, {IDC_PROP_HOLIDAYS, p.holidays},
            {IDC_PROP_HIDDEN, p.hidden},       {IDC_PROP_CATEGORIES, p.categories},
            {IDC_PROP_FILESIZE, p.fileSize},   {IDC_PROP_CREATED, p.created},
            {IDC_PROP_MODIFIED, p.modified}};
        for (const auto& f : fields) SetDlgItemTextA(dlg, f.id, f.text.c_str());
        SetFocus(GetDlgItem(dlg, IDOK));   // not the path field, whose text would show selected
        // FALSE because the focus was set here; TRUE would let the dialog move it to its first
        // control.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PROP_OPENLOCATION:
            if (auto* location = reinterpret_cast<FileLocation*>(GetWindowLongPtrA(dlg, DWLP_USER)))
                ShellExecuteA(dlg, "open", "explorer.exe", fileLocationArguments(location->path).c_str(),
                              nullptr, SW_SHOWNORMAL);
            return TRUE;
        case IDOK:
        // Cancel, Esc and closing also end with IDOK; the caller ignores the result.
        case IDCANCEL: EndDialog(dlg, IDOK); return TRUE;
        }
        return FALSE;
    case WM_HELP:
        if (auto* location = reinterpret_cast<FileLocation*>(GetWindowLongPtrA(dlg, DWLP_USER)))
            if (location->help) location->help();
        return TRUE;
    case WM_DESTROY:
        delete reinterpret_cast<FileLocation*>(GetWindowLongPtrA(dlg, DWLP_USER));
        // Cleared so that later messages find no pointer.
        SetWindowLongPtrA(dlg, DWLP_USER, 0);
        return FALSE;
    }
    return FALSE;
}

// Pointers to askFutureNotificationsDialog's arguments, which outlive the modal dialog.
struct FutureQuestion {
    const std::string* text;
    const std::string* question;
    const std::function<void()>* help;
};

INT_PTR CALLBACK futureNotificationsProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto& q = *reinterpret_cast<const FutureQuestion*>(lParam);
        // Only the pointer to the caller's function is stored; it stays valid until
        // DialogBoxParamA returns.
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(q.help));
        SetDlgItemTextA(dlg, IDC_FUTURE_TEXT, q.text->c_str());
        SetDlgItemTextA(dlg, IDC_FUTURE_QUESTION, q.question->c_str());
        // An empty help function leaves the Help button disabled, and F1 then does nothing.
        EnableWindow(GetDlgItem(dlg, IDC_FUTURE_HELP), *q.help ? TRUE : FALSE);
        SetForegroundWindow(dlg);
        return TRUE;
    }
    case WM_HELP:
        if (auto* help = reinterpret_cast<const std::function<void()>*>(GetWindowLongPtrA(dlg, DWLP_USER)))
            if (*help) (*help)();
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_FUTURE_HELP:
            if (auto* help = reinterpret_cast<const std::function<void()>*>(GetWindowLongPtrA(dlg, DWLP_USER)))
                if (*help) (*help)();
            return TRUE;
        case IDYES: EndDialog(dlg, IDYES); return TRUE;
        case IDNO:
        // Cancel, Esc and closing the window count as No, so only an explicit Yes returns true.
        case IDCANCEL: EndDialog(dlg, IDNO); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

}  // namespace

FileTimeFormat userFileTimeFormat() {
    FileTimeFormat f;
    f.longDate = [](const Date& d) {
        SYSTEMTIME st = systemTime(d);
        char text[128] = {};
        // A failed format gives an empty string rather than a partial one.
        if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, text, sizeof text))
            return std::string();
        return std::string(text);
    };
    f.time = [](int32_t hour, int32_t minute, int32_t second) {
        // Only the time fields shape the text; the fixed date just fills the rest of the
        // SYSTEMTIME.
        SYSTEMTIME st = systemTime(Date{1, 1, 2000}, hour, minute, second);
        char text[64] = {};
        if (!GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, text, sizeof text))
            return std::string();
        return std::string(text);
    };
    return f;
}

void showFilePropertiesDialog(HINSTANCE instance, HWND owner, int dialogId,
                              const FileProperties& properties, const std::function<void()>& help) {
    PropertiesWindow w{&properties, &help};
    // Modal: w lives on this stack until the dialog closes.
    DialogBoxParamA(instance, MAKEINTRESOURCEA(dialogId), owner, filePropertiesProc, LPARAM(&w));
}

bool askFutureNotificationsDialog(HINSTANCE instance, HWND owner, int dialogId,
                                  const std::string& text, const std::string& question,
                                  const std::function<void()>& help) {
    FutureQuestion q{&text, &question, &help};
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(dialogId), owner, futureNotificationsProc,
                           LPARAM(&q)) == IDYES;
}

}  // namespace tavrin
