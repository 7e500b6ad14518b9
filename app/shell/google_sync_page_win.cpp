// The "Sync" page of the options (2042), "Advanced Sync Options" (2044) and
// "Google Sync Category Filter" (2047). The page holds working copies of the
// advanced values; its rules are in app/google/sync_page.
#include "options_sheet_win.h"

#include <commctrl.h>
#include <shellapi.h>

#include "app/categories/category_dialogs_win.h"
#include "app/google/sync_page.h"
#include "app/settings/pref_store.h"
#include "app/store/outlook_switch.h"
#include "common/env.h"
#include "resources/dialogs/google_sync_ids.h"

namespace tavrin::shell {

namespace {

struct Working {
    int32_t advopt = 5;
    int32_t filterType = 0;
    std::string categories;
};
// One function-local static copy is shared by syncInit, syncCommand and syncApply; syncInit
// overwrites it each time the page opens, and syncApply reads it instead of any control.
Working& working() {
    static Working w;
    return w;
}

bool checked(HWND w, int id) { return IsDlgButtonChecked(w, id) == BST_CHECKED; }
// The 512-byte buffer caps the result at 511 characters; GetDlgItemTextA truncates longer text and
// always terminates it.
std::string text(HWND w, int id) {
    char buffer[512] = {};
    GetDlgItemTextA(w, id, buffer, sizeof buffer);
    return buffer;
}
// CB_ERR, meaning no selection, is read as index 0, so callers get the first item rather than an
// error.
int comboIndex(HWND w, int id) {
    LRESULT r = SendDlgItemMessageA(w, id, CB_GETCURSEL, 0, 0);
    return r == CB_ERR ? 0 : int(r);
}

// Copies the saved Google settings into the form's SyncSettings shape, renaming catFilterType to
// filterType; syncInit builds the form from it, and syncApply compares the edited form against it.
google::SyncSettings storedSync() {
    const AppSettings::Google& g = appSettings().google;
    google::SyncSettings s;
    s.enable = g.enable;
    s.type = g.type;
    s.user = g.user;
    s.autoSync = g.autoSync;
    s.minutes = g.minutes;
    s.log = g.log;
    s.advopt = g.advopt;
    s.filterType = g.catFilterType;
    s.categories = g.categories;
    s.calendar = g.calendar;
    return s;
}

// Every listed control follows the enable check, but the minutes edit and its spin also need the
// auto check, so unchecking auto greys only those two.
void enableControls(HWND page) {
    const bool on = checked(page, IDC_GS_ENABLE);
    for (int id : {IDC_GS_ACCOUNT_GROUP, IDC_GS_EMAIL_LABEL, IDC_GS_EMAIL, IDC_GS_TYPE_GROUP, IDC_GS_TYPE_TWOWAY,
                   IDC_GS_TYPE_OVERWRITE, IDC_GS_TYPE_FROMGOOGLE, IDC_GS_ADVANCED, IDC_GS_OPTIONS_GROUP, IDC_GS_AUTO,
                   IDC_GS_MINUTES_LABEL, IDC_GS_LOG_LABEL, IDC_GS_LOG, IDC_GS_VIEW_LOG})
        EnableWindow(GetDlgItem(page, id), on);
    const bool minutes = on && checked(page, IDC_GS_AUTO);
    EnableWindow(GetDlgItem(page, IDC_GS_MINUTES), minutes);
    EnableWindow(GetDlgItem(page, IDC_GS_MINUTES_SPIN), minutes);
}

// ---- Google Sync Category Filter (2047) -------------------------------------

struct FilterState {
    // The combo index: 0 syncs all, 1 only the selected categories, 2 excludes them. The category
    // text is the ", "-joined list, and changed is set only by OK.
    int32_t type = 0;
    std::string categories;
    bool changed = false;
};

// Rebuilds the rows from the table's categories in table order and checks a row when its name
// matches any parsed name, ignoring case; listed names with no table category are dropped.
void fillFilterChecks(HWND dlg, const std::string& listed) {
    HWND list = GetDlgItem(dlg, IDC_GSC_CHECKS);
    ListView_DeleteAllItems(list);
    const std::vector<std::string> names = parseCategoryList(listed);
    const EventTable& table = g_program->table;
    for (size_t i = 0; i < table.categories.size(); ++i) {
        std::string name = fieldText(table.categories[i].name);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = int(i);
        item.pszText = name.data();
        // The check is set on the row index that the insert returns.
        int row = int(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item)));
        bool on = false;
        for (const std::string& n : names)
            if (lstrcmpiA(n.c_str(), name.c_str()) == 0) on = true;
        ListView_SetCheckState(list, row, on);
    }
}

// The checked names in category-list order joined by ", " (a name that would
// make the text 512 characters or longer is left out).
std::string checkedNames(HWND dlg) {
    HWND list = GetDlgItem(dlg, IDC_GSC_CHECKS);
    std::string out;
    const EventTable& table = g_program->table;
    // The loop stops at whichever count is smaller, so row i is read as table.categories[i]; this
    // holds because fillFilterChecks inserts rows in table order.
    for (int i = 0; i < ListView_GetItemCount(list) && size_t(i) < table.categories.size(); ++i) {
        if (!ListView_GetCheckState(list, i)) continue;
        std::string name = fieldText(table.categories[size_t(i)].name);
        std::string next = out.empty() ? name : out + ", " + name;
        // With out at 505 characters and a 10-character name, next is 517, so that name is
        // skipped, but a later, shorter name can still be added.
        if (next.size() < 512) out = next;
    }
    return out;
}

void showFilterList(HWND dlg) {
    // Index 0, "Sync All Events", hides the list and its three buttons; either selective choice
    // shows them.
    const bool list = comboIndex(dlg, IDC_GSC_TYPE) != 0;
    for (int id : {IDC_GSC_CHECKS, IDC_GSC_ALL, IDC_GSC_NONE, IDC_GSC_EDIT})
        ShowWindow(GetDlgItem(dlg, id), list ? SW_SHOW : SW_HIDE);
}

INT_PTR CALLBACK filterProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    // Until WM_INITDIALOG stores the lParam pointer, DWLP_USER holds 0, so s is null.
    auto* s = reinterpret_cast<FilterState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        s = reinterpret_cast<FilterState*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(s));
        for (const char* t : {"Sync All Events", "Only Sync Events in Selected Categories",
                              "Exclude Events in Selected Categories"})
            SendDlgItemMessageA(dlg, IDC_GSC_TYPE, CB_ADDSTRING, 0, LPARAM(t));
        // A stored type outside 0..2 is shown as "Sync All Events".
        SendDlgItemMessageA(dlg, IDC_GSC_TYPE, CB_SETCURSEL, WPARAM(s->type >= 0 && s->type <= 2 ? s->type : 0), 0);
        HWND list = GetDlgItem(dlg, IDC_GSC_CHECKS);
        ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES);
        LVCOLUMNA col{};
        col.mask = LVCF_WIDTH;
        RECT r;
        GetClientRect(list, &r);
        // The single column is as wide as the client area minus a vertical scroll bar, so the
        // names fill the list without a horizontal bar.
        col.cx = r.right - r.left - GetSystemMetrics(SM_CXVSCROLL);
        SendMessageA(list, LVM_INSERTCOLUMNA, 0, LPARAM(&col));
        fillFilterChecks(dlg, s->categories);
        showFilterList(dlg);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_GSC_TYPE:
            if (HIWORD(wParam) == CBN_SELCHANGE) showFilterList(dlg);
            return TRUE;
        case IDC_GSC_ALL:
        case IDC_GSC_NONE: {
            HWND list = GetDlgItem(dlg, IDC_GSC_CHECKS);
            for (int i = 0; i < ListView_GetItemCount(list); ++i)
                ListView_SetCheckState(list, i, LOWORD(wParam) == IDC_GSC_ALL);
            return TRUE;
        }
        case IDC_GSC_EDIT: {
            // The current checks go into the list text first.
            std::string listed = checkedNames(dlg);
            // The list is refilled only when the editor reports success, matching the saved checks
            // against the possibly edited categories.
            if (categories::editCategoryList(dlg)) fillFilterChecks(dlg, listed);
            return TRUE;
        }
        case IDOK: {
            const int32_t type = comboIndex(dlg, IDC_GSC_TYPE);
            const std::string listed = checkedNames(dlg);
            // The change is worked out before the new values overwrite the old ones; Cancel leaves
            // the whole state untouched.
            s->changed = type != s->type || listed != s->categories;
            s->type = type;
            s->categories = listed;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// ---- Advanced Sync Options (2044) -------------------------------------------

struct AdvancedState {
    // A copy of the page's working values, which the dialog edits in place; syncCommand copies it
    // back only after OK.
    Working values;
};

INT_PTR CALLBACK advancedProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<AdvancedState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        s = reinterpret_cast<AdvancedState*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(s));
        // Bit 1 of advopt drives the skip check box.
        CheckDlgButton(dlg, IDC_GSA_SKIP, (s->values.advopt & 1) ? BST_CHECKED : BST_UNCHECKED);
        SendDlgItemMessageA(dlg, IDC_GSA_REFERENCE, CB_ADDSTRING, 0, LPARAM("5 PM"));
        SendDlgItemMessageA(dlg, IDC_GSA_REFERENCE, CB_ADDSTRING, 0, LPARAM("Midnight"));
        // When bit 2 is set, "5 PM" (index 0) is selected; otherwise "Midnight" is.
        SendDlgItemMessageA(dlg, IDC_GSA_REFERENCE, CB_SETCURSEL, (s->values.advopt & 2) ? 0 : 1, 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_GSA_FILTER: {
            // A filter accepted here changes only this dialog's copy, so cancelling the advanced
            // dialog afterwards still discards it.
            FilterState f{s->values.filterType, s->values.categories, false};
            if (DialogBoxParamA(g_program->instance, MAKEINTRESOURCEA(dialogId(IDD_SYNC_CATFILTER)), dlg,
                                filterProc, LPARAM(&f)) == IDOK) {
                s->values.filterType = f.type;
                s->values.categories = f.categories;
            }
            return TRUE;
        }
        case IDOK:
            // The new flags come from the old advopt, the skip check and whether "5 PM" is chosen,
            // so bits this dialog does not show are left to advancedOptionsAfterOk.
            s->values.advopt = google::advancedOptionsAfterOk(s->values.advopt, checked(dlg, IDC_GSA_SKIP),
                                                              comboIndex(dlg, IDC_GSA_REFERENCE) == 0);
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// ---- The page ---------------------------------------------------------------

void syncInit(HWND page) {
    const google::SyncSettings stored = storedSync();
    // The form comes from the stored settings and whether sync is already configured, and the
    // working copy is reset from it.
    const google::SyncPageForm f = google::syncPageForm(stored, googleSyncConfigured(*g_program));
    working() = Working{f.advopt, f.filterType, f.categories};
    CheckDlgButton(page, IDC_GS_ENABLE, f.enable ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(page, IDC_GS_EMAIL, EM_LIMITTEXT, 127, 0);
    SetDlgItemTextA(page, IDC_GS_EMAIL, f.user.c_str());
    // This selects IDC_GS_TYPE_TWOWAY plus the type, so types 0, 1 and 2 need the three radio ids
    // consecutive in that order; syncApply maps the checks back the same way.
    CheckRadioButton(page, IDC_GS_TYPE_TWOWAY, IDC_GS_TYPE_FROMGOOGLE, IDC_GS_TYPE_TWOWAY + f.type);
    CheckDlgButton(page, IDC_GS_AUTO, f.autoSync ? BST_CHECKED : BST_UNCHECKED);
    // The spin allows 1 to 9999, but the edit takes any text; applySyncPage does the checking, and
    // a refusal focuses this edit.
    SendDlgItemMessageA(page, IDC_GS_MINUTES_SPIN, UDM_SETRANGE32, 1, 9999);
    SetDlgItemTextA(page, IDC_GS_MINUTES, f.minutes.c_str());
    SendDlgItemMessageA(page, IDC_GS_LOG, CB_ADDSTRING, 0, LPARAM("Standard"));
    SendDlgItemMessageA(page, IDC_GS_LOG, CB_ADDSTRING, 0, LPARAM("Detailed"));
    SendDlgItemMessageA(page, IDC_GS_LOG, CB_SETCURSEL, WPARAM(f.log), 0);
    enableControls(page);
}

void syncCommand(HWND page, int id, int code) {
    switch (id) {
    case IDC_GS_ENABLE:
    case IDC_GS_AUTO:
        if (code == BN_CLICKED) enableControls(page);
        break;
    case IDC_GS_ADVANCED: {
        if (code != BN_CLICKED) break;
        // The dialog edits a copy of the working values.
        AdvancedState s{working()};
        if (DialogBoxParamA(g_program->instance, MAKEINTRESOURCEA(dialogId(IDD_SYNC_ADVANCED)), GetParent(page),
                            advancedProc, LPARAM(&s)) != IDOK)
            break;
        // A synthetic click on the enable box is sent only when one of the three values really
        // differs, so accepting the dialog without a change does not mark the page changed.
        const Working before = working();
        working() = s.values;
        if (before.advopt != s.values.advopt || before.filterType != s.values.filterType ||
            before.categories != s.values.categories)
            // The sheet marks the page changed on a click of a check box.
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_GS_ENABLE, BN_CLICKED),
                         LPARAM(GetDlgItem(page, IDC_GS_ENABLE)));
        break;
    }
    case IDC_GS_VIEW_LOG: {
        if (code != BN_CLICKED) break;
        const std::string logPath = g_program->dataFolder + "GSync\\GSyncLog.txt";
        launch(*g_program, logPath, "", logPath);
        break;
    }
    }
}

// applySyncPage decides the result. Refused returns at once and focuses the minutes edit;
// Unchanged returns the default outcome and saves nothing; otherwise the values are stored and
// saved.
PageApplyOutcome syncApply(HWND page) {
    Program& p = *g_program;
    google::SyncPageForm f;
    f.enable = checked(page, IDC_GS_ENABLE);
    f.user = text(page, IDC_GS_EMAIL);
    f.type = checked(page, IDC_GS_TYPE_OVERWRITE) ? 1 : checked(page, IDC_GS_TYPE_FROMGOOGLE) ? 2 : 0;
    f.autoSync = checked(page, IDC_GS_AUTO);
    f.minutes = text(page, IDC_GS_MINUTES);
    f.log = comboIndex(page, IDC_GS_LOG);
    f.advopt = working().advopt;
    f.filterType = working().filterType;
    f.categories = working().categories;
    const google::SyncSettings stored = storedSync();
    google::SyncPageApply a = google::applySyncPage(f, stored, p.calendarFilePath, appSettings().outlookSyncActive);
    PageApplyOutcome out;
    if (a.result == google::SyncPageResult::Refused) {
        out.result = options::ApplyResult::refuse(a.refusal, 0);
        out.focusControl = IDC_GS_MINUTES;
        return out;
    }
    if (a.result == google::SyncPageResult::Unchanged) return out;
    // When the account changes, the previous user's token file under GSync is deleted, unless no
    // user was stored before.
    if (a.accountChanged && !stored.user.empty())
        DeleteFileA((p.dataFolder + "GSync\\" + google::tokenFileName(stored.user)).c_str());
    AppSettings::Google& g = appSettings().google;
    g.enable = a.values.enable;
    g.type = a.values.type;
    g.user = a.values.user;
    g.autoSync = a.values.autoSync;
    g.minutes = a.values.minutes;
    g.log = a.values.log;
    g.advopt = a.values.advopt;
    g.catFilterType = a.values.filterType;
    g.categories = a.values.categories;
    g.calendar = a.values.calendar;
    // googleSyncPageApplied resets the last-auto time to now, so the auto-sync interval starts
    // over from this apply.
    googleSyncPageApplied();
    // Configured Google sync switches Outlook sync off.
    if (googleSyncConfigured(p) && appSettings().conduit.outen == 1) {
        // The folder keeps everything up to and including the last backslash; "C:\Data\cal.tvc"
        // gives "C:\Data\", and a path with no backslash gives an empty folder, since npos + 1 is
        // 0.
        std::string folder = p.calendarFilePath.substr(0, p.calendarFilePath.find_last_of('\\') + 1);
        OutlookSwitchOff off = switchOutlookSyncOff(p.table, folder, true);
        appSettings().conduit.outen = 0;
        appSettings().outlookSyncActive = false;
        // The table is saved only when switching Outlook sync off changed it; the preferences are
        // saved after every applied change either way.
        if (off.tableChanged) saveTable(p);
    }
    savePreferences(p);
    return out;
}

// The three handlers the options sheet calls for this page, returned by syncPageHandlers.
const OptionsPageHandlers kSync{syncInit, syncCommand, syncApply};

}  // namespace

const OptionsPageHandlers& syncPageHandlers() { return kSync; }

}  // namespace tavrin::shell
