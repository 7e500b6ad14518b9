/*
 * Runs the add-in's modal Win32 dialogs: options with its calendar picker and two sub-dialogs, the
 * category filter with its name editor, the log viewer, the sync status window and the post-sync
 * warnings notice. Each dialog gets a state struct through the creation parameter and stores it in
 * DWLP_USER at WM_INITDIALOG. Later messages read it back from there, and the struct lives on the
 * caller's stack for the dialog's lifetime. The options, map-fields and category-filter dialogs
 * edit one shared AddinSettings and write every key through saveAddinSettings when confirmed. The
 * status dialog starts the engine from a timer and pumps messages each time refreshStatus is
 * called, which is how Cancel reaches a running sync.
 */
#include "addin/dll/addin_dialogs_win.h"

#include <commctrl.h>
#include <htmlhelp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "addin/dll/addin_dialog_ids.h"
#include "app/settings/pref_store.h"

namespace tavrin::addin_ui {

namespace {

// Title of every message box shown here.
constexpr char kCaption[] = "Tavrin Add-In for Outlook";
// Private message the status dialog handles: refreshStatus sends it to update the status text and
// pump input during a run.
constexpr UINT kRefreshMessage = 1025;

// Finds the module that contains this function's code rather than the host executable, so
// resources load from this library. The reference count is left unchanged, so nothing needs
// freeing.
HMODULE ownModule() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ownModule), &self);
    return self;
}

std::string loadText(UINT id) {
    char buf[256] = {};
    // A missing string leaves the zeroed buffer and gives empty text; longer strings are cut to
    // 255 characters.
    LoadStringA(ownModule(), id, buf, sizeof buf);
    return buf;
}

void message(HWND owner, const std::string& text) {
    MessageBoxA(owner, text.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Centre of the dialog on the centre of the desktop, then pulled back inside the screen.
void centre(HWND dialog) {
    RECT desk{}, r{};
    GetClientRect(GetDesktopWindow(), &desk);
    GetWindowRect(dialog, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = (desk.right - desk.left - w) / 2, y = (desk.bottom - desk.top - h) / 2;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // The upper bound is applied first, so a dialog wider or taller than the screen ends up at 0.
    x = std::max(0, std::min(x, sw - w));
    y = std::max(0, std::min(y, sh - h));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT boldFont(int points) {
    HDC dc = GetDC(nullptr);
    // Converts points into a negative pixel height for the screen's vertical DPI. For example, 10
    // points at 96 DPI gives -13, since MulDiv rounds 13.33 to 13.
    int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    // The caller owns the returned font and deletes it on WM_DESTROY.
    return CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

std::string itemText(HWND dialog, int id) {
    char buf[1024] = {};
    // Text beyond 1023 characters is cut.
    GetDlgItemTextA(dialog, id, buf, sizeof buf);
    return buf;
}

// ---- Category Name ------------------------------------------------------------------

struct NameState {
    std::string name;
};

INT_PTR CALLBACK categoryNameProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<NameState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // The pointer read above is still null at this message, so it is taken from lParam here.
        s = reinterpret_cast<NameState*>(lParam);
        centre(dialog);
        // The edit box accepts at most kCategoryNameMax characters.
        SendDlgItemMessageA(dialog, IDC_OL_CATEGORY_NAME, EM_LIMITTEXT, kCategoryNameMax, 0);
        SetDlgItemTextA(dialog, IDC_OL_CATEGORY_NAME, s->name.c_str());
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // The name is copied back only on OK; Cancel leaves the passed-in name as it was.
            s->name = itemText(dialog, IDC_OL_CATEGORY_NAME);
            EndDialog(dialog, IDOK);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

// ---- Category Filter ------------------------------------------------------------------

INT_PTR CALLBACK categoryFilterProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<AddinSettings*>(GetWindowLongPtrA(dialog, DWLP_USER));
    HWND list = GetDlgItem(dialog, IDC_OL_CATEGORY_LIST);
    // Edit and Delete are enabled only while a list row is selected.
    auto enableEditing = [&] {
        bool selected = SendMessageA(list, LB_GETCURSEL, 0, 0) != LB_ERR;
        EnableWindow(GetDlgItem(dialog, IDC_OL_CATEGORY_EDIT), selected);
        EnableWindow(GetDlgItem(dialog, IDC_OL_CATEGORY_DELETE), selected);
    };
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        s = reinterpret_cast<AddinSettings*>(lParam);
        centre(dialog);
        CheckRadioButton(dialog, IDC_OL_EXCLUDE, IDC_OL_INCLUDE,
                         s->catfiltertype == 1 ? IDC_OL_INCLUDE : IDC_OL_EXCLUDE);
        CheckRadioButton(dialog, IDC_OL_FILTER_ENTIRE, IDC_OL_FILTER_FIELDS,
                         s->catfilteroption == 0 ? IDC_OL_FILTER_ENTIRE : IDC_OL_FILTER_FIELDS);
        // The list box keeps its own copies of the stored names.
        for (const std::string& name : s->catfilter) SendMessageA(list, LB_ADDSTRING, 0, LPARAM(name.c_str()));
        enableEditing();
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_OL_CATEGORY_LIST:
            if (HIWORD(wParam) == LBN_SELCHANGE) enableEditing();
            return TRUE;
        case IDC_OL_CATEGORY_ADD: {
            NameState name;
            // An empty name from the editor is ignored even on OK.
            if (DialogBoxParamA(ownModule(), MAKEINTRESOURCEA(IDD_OL_CATEGORY_NAME), dialog, categoryNameProc,
                                LPARAM(&name)) == IDOK &&
                !name.name.empty())
                SendMessageA(list, LB_ADDSTRING, 0, LPARAM(name.name.c_str()));
            enableEditing();
            return TRUE;
        }
        case IDC_OL_CATEGORY_EDIT: {
            LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (i == LB_ERR) return TRUE;
            // Buffer sized from the row's text length plus one for the terminator.
            std::vector<char> buf(size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1);
            SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(buf.data()));
            NameState name{buf.data()};
            if (DialogBoxParamA(ownModule(), MAKEINTRESOURCEA(IDD_OL_CATEGORY_NAME), dialog, categoryNameProc,
                                LPARAM(&name)) == IDOK &&
                !name.name.empty()) {
                // An edit is done as a delete then an add. The selection goes with the deleted
                // row, so enableEditing then disables Edit and Delete.
                SendMessageA(list, LB_DELETESTRING, WPARAM(i), 0);
                SendMessageA(list, LB_ADDSTRING, 0, LPARAM(name.name.c_str()));
            }
            enableEditing();
            return TRUE;
        }
        case IDC_OL_CATEGORY_DELETE: {
            LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (i != LB_ERR) SendMessageA(list, LB_DELETESTRING, WPARAM(i), 0);
            enableEditing();
            return TRUE;
        }
        case IDOK: {
            std::vector<std::string> names;
            LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < n; ++i) {
                std::vector<char> buf(size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0)) + 1);
                SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(buf.data()));
                // Checks the 29-character rule on every row before anything is stored; on a
                // failure the dialog stays open and nothing changes.
                if (strlen(buf.data()) > kCategoryNameMax) {
                    message(dialog, "Error: Category label is longer than 29 characters");
                    return TRUE;
                }
                names.push_back(buf.data());
            }
            // Settings change only here, after every row passed: Include becomes type 1, and
            // Entire becomes option 0.
            s->catfiltertype = IsDlgButtonChecked(dialog, IDC_OL_INCLUDE) == BST_CHECKED ? 1 : 0;
            s->catfilteroption = IsDlgButtonChecked(dialog, IDC_OL_FILTER_ENTIRE) == BST_CHECKED ? 0 : 1;
            s->catfilter = names;
            // Saved at once, so the filter stays saved even if the Options dialog that opened it
            // is later cancelled.
            saveAddinSettings(*s);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// ---- Map Fields ---------------------------------------------------------------------------

INT_PTR CALLBACK mapFieldsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<AddinSettings*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        s = reinterpret_cast<AddinSettings*>(lParam);
        centre(dialog);
        CheckRadioButton(dialog, IDC_OL_MAP_LOCATION, IDC_OL_MAP_BODY,
                         s->commentmap == 1 ? IDC_OL_MAP_BODY : IDC_OL_MAP_LOCATION);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            s->commentmap = IsDlgButtonChecked(dialog, IDC_OL_MAP_BODY) == BST_CHECKED ? 1 : 0;
            // Like the category filter, this saves to the shared settings immediately, independent
            // of the Options dialog's outcome.
            saveAddinSettings(*s);
            EndDialog(dialog, IDOK);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

// ---- Options ---------------------------------------------------------------------------------

struct OptionsState {
    // The caller's context, which supplies the settings, the Outlook session and the data folder.
    OptionsContext* context = nullptr;
    std::string pendingFolder;   // the sync folder chosen here (entry ID, "" = default)
    // Font for the calendar name, created at init and deleted on WM_DESTROY.
    HFONT bold = nullptr;
};

void showCalendarName(HWND dialog, OptionsState& s) {
    std::string name;
    ol::FolderPtr folder;
    ol::Session* session = s.context->session;
    // An empty pending ID means the default calendar. No session, a failed lookup, a null folder
    // or an unreadable name shows the error text instead of a name.
    bool ok = session && (s.pendingFolder.empty()
                              ? session->getDefaultFolder(ol::kFolderCalendar, folder)
                              : session->getFolderFromId(s.pendingFolder, folder)) &&
              folder && folder->getName(name);
    SetDlgItemTextA(dialog, IDC_OL_CALENDAR_NAME, ok ? name.c_str() : "<error - invalid calendar>");
}

void enableAutoSync(HWND dialog) {
    BOOL on = IsDlgButtonChecked(dialog, IDC_OL_AUTOSYNC) == BST_CHECKED;
    for (int id : {IDC_OL_MINUTES, IDC_OL_MINUTES_SPIN, IDC_OL_MINUTES_LABEL}) EnableWindow(GetDlgItem(dialog, id), on);
}

void pickCalendar(HWND dialog, OptionsState& s) {
    ol::Session* session = s.context->session;
    if (!session) {
        message(dialog, "Error Picking Calendar");
        return;
    }
    // Loops so that a pick of a non-calendar folder lets the user pick again. Cancelling the
    // picker, a failed property read or an over-long ID ends the loop.
    for (;;) {
        ol::FolderPtr folder;
        if (!session->pickFolder(folder) || !folder) return;   // cancelled
        std::string kind, entryId;
        if (!folder->getDefaultMessageClass(kind) || !folder->getEntryId(entryId)) {
            message(dialog, "Error Picking Calendar");
            return;
        }
        if (kind != "IPM.Appointment") {
            message(dialog, "Please pick a Folder containing Calendar Items");
            continue;
        }
        // Entry IDs must fit the 256-byte fields, so at most 255 characters.
        if (entryId.size() >= 256) {
            message(dialog, "Entry ID too long error.");
            return;
        }
        // Only remembered here; the settings take the new folder on OK.
        s.pendingFolder = entryId;
        showCalendarName(dialog, s);
        return;
    }
}

INT_PTR CALLBACK optionsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<OptionsState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        s = reinterpret_cast<OptionsState*>(lParam);
        centre(dialog);
        const AddinSettings& set = *s->context->settings;
        // An unknown sync type such as 0 leaves every radio button unchecked.
        int radio = set.stype == 1 ? IDC_OL_TWO_WAY
                  : set.stype == 2 ? IDC_OL_TAVRIN_WINS
                  : set.stype == 3 ? IDC_OL_OUTLOOK_WINS
                                   : 0;
        if (radio) CheckRadioButton(dialog, IDC_OL_TWO_WAY, IDC_OL_OUTLOOK_WINS, radio);
        CheckDlgButton(dialog, IDC_OL_AUTOSYNC, set.autosync == 1 ? BST_CHECKED : BST_UNCHECKED);
        // Spin range matches parseAutoSyncMinutes; typed text is still checked again on OK.
        SendDlgItemMessageA(dialog, IDC_OL_MINUTES_SPIN, UDM_SETRANGE32, 1, 999);
        SetDlgItemInt(dialog, IDC_OL_MINUTES, UINT(set.asyncmin), FALSE);
        enableAutoSync(dialog);
        s->pendingFolder = set.calendarid;
        s->bold = boldFont(10);
        SendDlgItemMessageA(dialog, IDC_OL_CALENDAR_NAME, WM_SETFONT, WPARAM(s->bold), FALSE);
        showCalendarName(dialog, *s);
        return TRUE;
    }
    case WM_DESTROY:
        // The font is used by the control, so it is freed only when the dialog is destroyed.
        if (s && s->bold) DeleteObject(s->bold);
        if (s) s->bold = nullptr;
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_OL_AUTOSYNC: enableAutoSync(dialog); return TRUE;
        case IDC_OL_MAP_FIELDS:
            // Both sub-dialogs edit the same settings object, so their changes are already saved
            // and are also part of what OK here writes again.
            DialogBoxParamA(ownModule(), MAKEINTRESOURCEA(IDD_OL_MAP_FIELDS), dialog, mapFieldsProc,
                            LPARAM(s->context->settings));
            return TRUE;
        case IDC_OL_CATEGORY_FILTER:
            DialogBoxParamA(ownModule(), MAKEINTRESOURCEA(IDD_OL_CATEGORY_FILTER), dialog, categoryFilterProc,
                            LPARAM(s->context->settings));
            return TRUE;
        case IDC_OL_CHANGE: pickCalendar(dialog, *s); return TRUE;
        case IDC_OL_HELP: showHelp(dialog); return TRUE;
        case IDOK: {
            int32_t minutes = 0;
            // A bad minutes value keeps the dialog open with the edit text selected and focused,
            // and no setting is changed.
            if (!parseAutoSyncMinutes(itemText(dialog, IDC_OL_MINUTES), minutes)) {
                message(dialog, loadText(IDS_MINUTES_RANGE));
                HWND edit = GetDlgItem(dialog, IDC_OL_MINUTES);
                SendMessageA(edit, EM_SETSEL, 0, -1);
                SetFocus(edit);
                return TRUE;
            }
            AddinSettings& set = *s->context->settings;
            set.asyncmin = minutes;
            set.autosync = IsDlgButtonChecked(dialog, IDC_OL_AUTOSYNC) == BST_CHECKED ? 1 : 0;
            // If no sync-type button is checked, stype keeps its previous value.
            if (IsDlgButtonChecked(dialog, IDC_OL_TWO_WAY) == BST_CHECKED) set.stype = 1;
            else if (IsDlgButtonChecked(dialog, IDC_OL_TAVRIN_WINS) == BST_CHECKED) set.stype = 2;
            else if (IsDlgButtonChecked(dialog, IDC_OL_OUTLOOK_WINS) == BST_CHECKED) set.stype = 3;
            if (s->pendingFolder != set.calendarid) {
                // Another folder: the next two-way sync pairs by content again.
                set.calendarid = s->pendingFolder;
                // The file is removed from the current data folder; the result of the delete is
                // not checked.
                DeleteFileA((s->context->dataFolder + "lastout.snc").c_str());
            }
            saveAddinSettings(set);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// ---- Sync Log --------------------------------------------------------------------------

struct LogState {
    std::string text;
};

INT_PTR CALLBACK logProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        centre(dialog);
        // The state is not stored for later messages, since the text is only needed at init.
        auto* s = reinterpret_cast<LogState*>(lParam);
        SetDlgItemTextA(dialog, IDC_OL_LOG_TEXT, s->text.c_str());
        // The scroll to the end is done once, from the first WM_TIMER after init.
        SetTimer(dialog, 1, 25, nullptr);
        return TRUE;
    }
    case WM_TIMER: {
        KillTimer(dialog, 1);
        HWND edit = GetDlgItem(dialog, IDC_OL_LOG_TEXT);
        int end = GetWindowTextLengthA(edit);
        // Puts the caret after the last character and scrolls to it, so the newest lines are
        // visible.
        SendMessageA(edit, EM_SETSEL, WPARAM(end), LPARAM(end));
        SendMessageA(edit, EM_SCROLLCARET, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        // OK and Cancel both end the dialog with IDOK.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDOK);
        else if (LOWORD(wParam) == IDC_OL_HELP) showHelp(dialog);
        return TRUE;
    }
    return FALSE;
}

// ---- Status ------------------------------------------------------------------------------

struct StatusState {
    // Called once with the status buffer and the cancel flag; its return value becomes result.
    const EngineRun* engine = nullptr;
    // Fixed buffer the engine writes its progress text into; the refresh handler terminates its
    // last byte before reading it.
    char statusText[512] = {};
    // Last text put on screen, so a refresh that brings no new text does not repaint.
    std::string shown;
    int cancel = 0;
    int result = -1;
    // Set when the engine starts. runStatusDialog reports a result only then, and a Cancel before
    // that closes the dialog at once.
    bool ran = false;
};
// Set only while the engine runs, so a refreshStatus call outside a run does nothing.
HWND g_statusDialog = nullptr;

INT_PTR CALLBACK statusProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<StatusState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        s = reinterpret_cast<StatusState*>(lParam);
        centre(dialog);
        strcpy(s->statusText, "Initializing...");
        s->cancel = 0;
        // The engine starts from the timer rather than from init, so the dialog is shown first. If
        // no timer can be made, the dialog ends with IDABORT and ran stays false.
        if (!SetTimer(dialog, 1, 100, nullptr)) {
            message(dialog, "Failed to create timer.");
            EndDialog(dialog, IDABORT);
        }
        return TRUE;
    case WM_TIMER:
        KillTimer(dialog, 1);
        // Keeps a second tick from starting the engine again.
        if (s->ran) return TRUE;
        s->ran = true;
        s->shown = s->statusText;
        SetDlgItemTextA(dialog, IDC_OL_STATUS_TEXT, s->statusText);
        g_statusDialog = dialog;
        // Blocks inside this handler until the engine returns; the dialog keeps responding only
        // through the pumping in the refresh case.
        s->result = (*s->engine)(s->statusText, &s->cancel);
        g_statusDialog = nullptr;
        EndDialog(dialog, IDOK);
        return TRUE;
    case kRefreshMessage: {
        // Ensures the buffer is terminated even if the engine filled all of it.
        s->statusText[sizeof s->statusText - 1] = '\0';
        if (s->shown != s->statusText) {
            s->shown = s->statusText;
            SetDlgItemTextA(dialog, IDC_OL_STATUS_TEXT, s->statusText);
        }
        // The only place user input is handled during a run: Cancel works here.
        MSG m;
        // Messages for this dialog go through IsDialogMessageA so its Cancel button and keys work;
        // all other messages are translated and dispatched as usual.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageA(dialog, &m)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL) return FALSE;
        // Cancel and closing the window share one path.
        [[fallthrough]];
    case WM_CLOSE:
        if (!s->ran) {
            // Not started yet: the run ends before the engine is called.
            KillTimer(dialog, 1);
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        // During a run, Cancel only sets the flag handed to the engine and disables itself so it
        // can be pressed once; the dialog still ends when the engine returns.
        s->cancel = 1;
        strcpy(s->statusText, "Cancelling...");
        SetDlgItemTextA(dialog, IDC_OL_STATUS_TEXT, s->statusText);
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        return TRUE;
    }
    return FALSE;
}

// ---- Warnings -----------------------------------------------------------------------------

struct WarningsState {
    bool succeeded = true;
    // Seconds left, shown in the notice and decremented once per timer tick.
    int32_t left = kWarningsCountdownSeconds;
    HFONT bold = nullptr;
};

INT_PTR CALLBACK warningsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<WarningsState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        s = reinterpret_cast<WarningsState*>(lParam);
        centre(dialog);
        s->bold = boldFont(8);
        SendDlgItemMessageA(dialog, IDC_OL_WARNINGS_HEADLINE, WM_SETFONT, WPARAM(s->bold), FALSE);
        SetDlgItemTextA(dialog, IDC_OL_WARNINGS_HEADLINE,
                        s->succeeded ? "Sync Completed Successfully" : "Sync Failed");
        SetDlgItemInt(dialog, IDC_OL_WARNINGS_COUNTDOWN, UINT(s->left), FALSE);
        SetTimer(dialog, 1, 1000, nullptr);
        return TRUE;
    case WM_TIMER:
        // When the count reaches zero the notice closes as if cancelled, after 30 one-second ticks
        // by default.
        if (--s->left <= 0) {
            KillTimer(dialog, 1);
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        SetDlgItemInt(dialog, IDC_OL_WARNINGS_COUNTDOWN, UINT(s->left), FALSE);
        return TRUE;
    case WM_DESTROY:
        if (s && s->bold) DeleteObject(s->bold);
        return FALSE;
    case WM_COMMAND:
        // View Log and Cancel both close the notice; the button's ID becomes the result that
        // showWarningsNotice compares against.
        if (LOWORD(wParam) == IDC_OL_VIEW_LOG || LOWORD(wParam) == IDCANCEL) {
            KillTimer(dialog, 1);
            EndDialog(dialog, LOWORD(wParam));
        }
        return TRUE;
    }
    return FALSE;
}

// Dialogs are owned by this thread's active window, which may be none.
HWND ownerWindow() { return GetActiveWindow(); }

}  // namespace

// Writes every key even after a failure, so one failed write does not skip the rest; the result is
// false if any write failed.
bool saveAddinSettings(const AddinSettings& settings) {
    bool ok = true;
    for (const auto& [key, value] : addinSettingValues(settings))
        ok = prefStore().WritePrefString("outlook", key, value) && ok;
    return ok;
}

void showOptionsDialog(OptionsContext& context) {
    // Registers the common controls so the options dialog's spin control can be created.
    InitCommonControls();
    OptionsState state;
    state.context = &context;
    DialogBoxParamA(ownModule(), MAKEINTRESOURCEA(IDD_OL_OPTIONS), ownerWindow(), optionsProc, LPARAM(&state));
}

void showLogDialog(const std::string& dataFolder) {
    // Read in binary so line endings reach logTextForDisplay unchanged; the file is read in
    // 1023-byte pieces.
    FILE* f = fopen((dataFolder + "ollog.txt").c_str(), "rb");
    if (!f) {
        message(ownerWindow(), "Log file could not be found, or could not be opened");
        return;
    }
    std::string raw;
    char piece[1023];
    size_t n;
    while ((n = fread(piece, 1, sizeof piece, f)) > 0) raw.append(piece, n);
    fclose(f);
    LogState state{logTextForDisplay(raw)};
    DialogBoxParamA(ownModule(), MAKEINTRESOURCEA(IDD_OL_LOG), ownerWindow(), logProc, LPARAM(&state));
}

bool runStatusDialog(const EngineRun& engine, int& result) {
    StatusState state;
    state.engine = &engine;
    DialogBoxParamA(ownModule(), MAKEINTRESOURCEA(IDD_OL_STATUS), ownerWindow(), statusProc, LPARAM(&state));
    // False when the engine never ran (cancelled before the timer fired, or no timer could be
    // made); result is then left untouched.
    if (!state.ran) return false;
    result = state.result;
    return true;
}

void refreshStatus() {
    // Meant to be called from within the engine during a run; it runs the dialog's refresh handler
    // synchronously.
    if (g_statusDialog) SendMessageA(g_statusDialog, kRefreshMessage, 0, 0);
}

bool showWarningsNotice(bool succeeded) {
    WarningsState state;
    state.succeeded = succeeded;
    // True only when the user chose View Log; a timeout or Cancel gives false.
    return DialogBoxParamA(ownModule(), MAKEINTRESOURCEA(IDD_OL_WARNINGS), ownerWindow(), warningsProc,
                           LPARAM(&state)) == IDC_OL_VIEW_LOG;
}

void showHelp(HWND owner) {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(ownModule(), path, MAX_PATH);
    // A failed or truncated module path shows no help.
    if (n == 0 || n >= MAX_PATH) return;
    std::string file(path, n);
    // The help file is expected beside this library.
    file = file.substr(0, file.find_last_of("\\/") + 1) + "Tavrin.chm";
    // HTML Help is located at run time rather than linked.
    HMODULE hh = LoadLibraryA("hhctrl.ocx");
    if (!hh) return;
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    auto help = reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(hh, "HtmlHelpA")));
    if (!help) return;
    // The ">mywin" suffix selects a window type defined in the help file.
    std::string window = file + ">mywin";
    help(owner, window.c_str(), HH_DISPLAY_TOPIC, 0);
    std::string keyword = loadText(IDS_HELP_KEYWORD);
    HH_AKLINK link{};
    link.cbStruct = sizeof link;
    link.pszKeywords = keyword.c_str();
    // Opens the topic first, then looks up the keyword; if the keyword is not found, the index is
    // shown instead.
    link.fIndexOnFail = TRUE;
    help(owner, window.c_str(), HH_KEYWORD_LOOKUP, DWORD_PTR(&link));
}

}  // namespace tavrin::addin_ui
