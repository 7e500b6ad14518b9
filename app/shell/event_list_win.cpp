// The event list of the main window: its rows (unique IDs), cells, look,
// selection, the header's menu and deletion from it.
#include "shell_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <unordered_set>
#include <cstdio>
#include <cstring>

#include "app/categories/category_filter.h"
#include "app/list/list_columns.h"
#include "app/list/list_rows.h"
#include "app/shell/logic/commands.h"
#include "app/shell/logic/main_window_rules.h"
#include "common/file_dialog_win.h"
#include "common/occurrence.h"
#include "common/recurrence_text.h"
#include "menus_win.h"
#include "resources/dialogs/delete_question_ids.h"

namespace tavrin::shell {

// Uses the user's short date format; if GetDateFormatA fails the date is written as month/day/year
// with no padding.
std::string shortDate(const Date& d) {
    SYSTEMTIME st{};
    st.wYear = WORD(d.year);
    st.wMonth = WORD(d.month);
    st.wDay = WORD(d.day);
    char text[64] = {};
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, sizeof text))
        return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
    return text;
}

namespace {

// The category filter over the table's current list and the include settings,
// built again whenever either differs from what it was built from.
const categories::CategoryFilter& currentCategoryFilter() {
    // The statics cache the last filter and the inputs it was built from, so listed() does not
    // rebuild it for every event.
    static categories::CategoryFilter filter;
    static std::vector<Category> builtFrom;
    // The -99 values never match real settings, and built starts false, so the first call always
    // builds.
    static categories::CategoryFilterSettings builtWith{-99, -99};
    static bool built = false;
    const EventTable& table = g_program->table;
    const categories::CategoryFilterSettings now{appSettings().include.catFilterType,
                                                 appSettings().include.catAllOtherDisplay};
    // The categories are compared byte for byte, so any change in any stored byte of a Category,
    // or in their count, rebuilds the filter.
    const bool same = built && now.type == builtWith.type && now.allOthers == builtWith.allOthers &&
                      builtFrom.size() == table.categories.size() &&
                      (builtFrom.empty() || std::memcmp(builtFrom.data(), table.categories.data(),
                                                        builtFrom.size() * sizeof(Category)) == 0);
    if (!same) {
        filter = categories::CategoryFilter(table, now);
        // A copy of the categories is kept as the reference for the next comparison.
        builtFrom = table.categories;
        builtWith = now;
        built = true;
    }
    return filter;
}

}  // namespace

// Tombstones are never listed; hidden events only when include.disabled is set; Birthday,
// Anniversary, Scheduled and Holiday follow their include switch, any other type passes the type
// test; every survivor must pass the category filter.
bool listed(const Event& e) {
    if (e.isTombstone()) return false;
    if (!e.shown && !appSettings().include.disabled) return false;
    bool typeIncluded = true;
    switch (e.type) {
    case Birthday: typeIncluded = appSettings().include.birthdays != 0; break;
    case Anniversary: typeIncluded = appSettings().include.anniversaries != 0; break;
    case Scheduled: typeIncluded = appSettings().include.scheduled != 0; break;
    case Holiday: typeIncluded = appSettings().include.holidays != 0; break;
    default: break;
    }
    return typeIncluded && currentCategoryFilter().passes(e);
}

size_t selectedListCount(Program& p) {
    // With no list control yet the count is zero.
    return p.list ? size_t(ListView_GetSelectedCount(p.list)) : 0;
}

// Selected rows are walked in row order; a row past listIds is skipped, so the result can be
// shorter than the selected count.
std::vector<int32_t> selectedListIds(Program& p) {
    std::vector<int32_t> ids;
    if (!p.list) return ids;
    int i = -1;
    while ((i = ListView_GetNextItem(p.list, i, LVNI_SELECTED)) >= 0)
        if (size_t(i) < p.listIds.size()) ids.push_back(p.listIds[size_t(i)]);
    return ids;
}

// Refills the rows after any change of the table; the selection is kept by
// unique ID, so no row ever names another event than before.
void refillList(Program& p, int32_t selectNear) {
    // The selected IDs are read before the rows change, since afterwards the row numbers may name
    // other events.
    std::vector<int32_t> previousIds = selectedListIds(p);
    std::unordered_set<int32_t> previous(previousIds.begin(), previousIds.end());
    std::vector<list::ListRow> rows =
        list::listRows(p.table, [](const StoredEvent& s) { return listed(s.ev); });
    // The rows are sorted before they are split into listIds, listIndexHints and listNext, which
    // stay the same length and are indexed by row.
    sortListRows(p, rows);
    p.listIds.clear();
    p.listIndexHints.clear();
    p.listNext.clear();
    for (const list::ListRow& r : rows) {
        p.listIds.push_back(r.uniqueId);
        p.listIndexHints.push_back(r.index);
        p.listNext.push_back(r.next);
    }
    // The selection is put back row by row; the displays follow once, below.
    p.listRefilling = true;
    // LVSICF_NOSCROLL keeps the scroll position while the row count changes.
    ListView_SetItemCountEx(p.list, int(p.listIds.size()), LVSICF_NOSCROLL);
    ListView_SetItemState(p.list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    int shown = -1;
    if (!previous.empty()) {
        for (size_t row = 0; row < p.listIds.size(); ++row)
            if (previous.count(p.listIds[row])) {
                ListView_SetItemState(p.list, int(row), LVIS_SELECTED, LVIS_SELECTED);
                if (shown < 0) shown = int(row);
            }
    }
    // selectNear adds one selected, focused row clamped to the last row: selectNear 7 with 5 rows
    // selects row 4; it becomes the shown row even when earlier IDs were restored.
    if (selectNear >= 0 && !p.listIds.empty()) {
        int row = std::min<int>(selectNear, int(p.listIds.size()) - 1);
        ListView_SetItemState(p.list, row, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
        shown = row;
    }
    if (shown >= 0) {
        // Focus goes to the shown row so keyboard navigation starts there.
        ListView_SetItemState(p.list, shown, LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_EnsureVisible(p.list, shown, FALSE);
    }
    p.listRefilling = false;
    showSortArrow(p);
    InvalidateRect(p.list, nullptr, FALSE);
    updateStatusBar(p);
    updateCommandStates(p);
}

namespace {

// The table index of a row's event: the one it had at the refill, unless the
// table changed since.
int32_t rowEventIndex(Program& p, int row) {
    // The hint is trusted only when the event at that index still has the row's ID; otherwise the
    // event is searched by ID, and a negative result means it is gone.
    if (row < 0 || size_t(row) >= p.listIds.size()) return -1;
    const int32_t id = p.listIds[size_t(row)];
    int32_t index = p.listIndexHints[size_t(row)];
    if (index >= p.table.count() || p.table.events[size_t(index)].ev.uniqueId != id)
        index = findEventByUniqueId(p.table, id);
    return index;
}

}  // namespace

void listCellText(Program& p, int row, int column, char* out, int size) {
    // The cell is emptied first so every early return leaves an empty string; out must hold at
    // least one char.
    out[0] = 0;
    const int32_t index = rowEventIndex(p, row);
    if (index < 0 || column < 0 || size_t(column) >= p.listColumns.size()) return;
    const StoredEvent& s = p.table.events[size_t(index)];
    // The next occurrence stored at the refill is used, not worked out again per paint.
    std::string text = list::columnText(s, p.listNext[size_t(row)], p.listColumns[size_t(column)],
                                        listCellContext(p));
    // lstrcpynA cuts the text to fit size chars including the NUL.
    lstrcpynA(out, text.c_str(), size);
}

// The image list holds the type icons in type order, Birthday first.
int listRowImage(Program& p, int row) {
    const int32_t index = rowEventIndex(p, row);
    if (index < 0) return -1;
    const int32_t type = p.table.events[size_t(index)].ev.type;
    // A type outside Birthday through Holiday gets -1, no image.
    return type >= Birthday && type <= Holiday ? type - Birthday : -1;
}

void goToListEvent(Program& p, int row) {
    if (row < 0 || size_t(row) >= p.listNext.size() || rowEventIndex(p, row) < 0) return;
    // The calendar goes to the row's next occurrence as stored at the last refill.
    applyCalendarUpdate(p, views::GoToDate(p.view, p.listNext[size_t(row)], false));
    InvalidateRect(p.mainWindow, nullptr, FALSE);
}

bool beginListRename(Program& p) {
    // A sync or download that owns the table refuses the rename.
    if (refusedWhileBusy()) return false;
    // The edit field takes at most 255 chars, the same limit endListRename cuts to.
    if (HWND edit = ListView_GetEditControl(p.list)) SendMessageA(edit, EM_LIMITTEXT, 255, 0);
    return true;
}

void endListRename(Program& p, int row, const char* text) {
    const int32_t index = rowEventIndex(p, row);
    if (!text || index < 0) return;
    // A sync that started while the field was open owns the table now.
    if (!busyRefusalText({env().busy.outlookSync, env().busy.subscriptionDownload, env().busy.googleSync})
             .empty())
        return;
    Event& e = p.table.events[size_t(index)].ev;
    std::string name(text);
    if (name.size() > 255) name.resize(255);
    // An unchanged name does nothing: no modification stamp, no save.
    if (name == fieldText(e.name)) return;
    setField(e.name, name);
    touchModified(e);
    markChanged(e);
    // The table is sorted again after the change, which can move events; the refill after saving
    // rebuilds the rows and their hints.
    sortEventTable(p.table);
    saveTable(p);
    refillList(p);
    alarmScheduler().rebuildDueList();
    calendarEventsChanged(p);
}

// Dialog 2023: "Deleting %s", the occurrence on its date or all occurrences.
struct DeleteQuestion {
    std::string caption;
    std::string occurrenceText;
    bool allByDefault = false;
};

// The dialog ends with the chosen radio button's ID, or IDCANCEL; other commands are swallowed.
INT_PTR CALLBACK deleteQuestionProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* q = reinterpret_cast<DeleteQuestion*>(lParam);
        SetWindowTextA(dlg, q->caption.c_str());
        SetDlgItemTextA(dlg, IDC_DELETE_OCCURRENCE, q->occurrenceText.c_str());
        CheckRadioButton(dlg, IDC_DELETE_OCCURRENCE, IDC_DELETE_ALL,
                         q->allByDefault ? IDC_DELETE_ALL : IDC_DELETE_OCCURRENCE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
            EndDialog(dlg, IsDlgButtonChecked(dlg, IDC_DELETE_ALL) == BST_CHECKED ? IDC_DELETE_ALL
                                                                                   : IDC_DELETE_OCCURRENCE);
        else if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Passed to deleteListSelection as its question; prompts/recurdeldefall nonzero makes all
// occurrences the default, and any other result, including a dialog that failed to open, counts as
// Cancel.
DeleteScope askDeleteScopeDialog(const Event& e, const Date& date) {
    Program& p = *g_program;
    DeleteQuestion q;
    q.caption = "Deleting " + fieldText(e.name);
    q.occurrenceText = "Delete Occurrence on " + shortDate(date);
    q.allByDefault = settingInt("prompts", "recurdeldefall", 0) != 0;
    INT_PTR r = DialogBoxParamA(p.instance, MAKEINTRESOURCEA(dialogId(IDD_DELETE_QUESTION)),
                                p.mainWindow, deleteQuestionProc, LPARAM(&q));
    if (r == IDC_DELETE_OCCURRENCE) return DeleteScope::Occurrence;
    if (r == IDC_DELETE_ALL) return DeleteScope::WholeEvent;
    return DeleteScope::Cancel;
}

void deleteFromList(Program& p) {
    std::vector<int32_t> ids = selectedListIds(p);
    // The first selected row is remembered so the selection lands at the same place once the
    // events are gone.
    int first = ListView_GetNextItem(p.list, -1, LVNI_SELECTED);
    ListDeleteResult r = deleteListSelection(p.table, ids, env().busy, askDeleteScopeDialog);
    // A cancelled or refused deletion leaves the table, the file and the list as they were.
    if (r != ListDeleteResult::Deleted) return;
    sortEventTable(p.table);
    saveTable(p);
    // With no selection left, the refill restores none of the deleted IDs and selects only the row
    // near the old first one.
    ListView_SetItemState(p.list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    refillList(p, first);
    alarmScheduler().rebuildDueList();
    calendarEventsChanged(p);
}

// The table indexes of the selected list events.
std::vector<int32_t> selectedListIndexes(Program& p) {
    return findEventsByUniqueIds(p.table, selectedListIds(p));
}

// An empty selection counts as not acknowledged.
bool everySelectedAcknowledged(Program& p) {
    std::vector<int32_t> indexes = selectedListIndexes(p);
    return !indexes.empty() &&
           std::all_of(indexes.begin(), indexes.end(), [](int32_t i) {
               return alarmScheduler().isAcknowledgedThroughToday(i);
           });
}

// The list's font and colours from list/listfont, list/textcolor and list/backcolor.
void applyListLook(Program& p) {
    const AppSettings::List& l = appSettings().list;
    // The mask keeps only the low 24 bits, the colour itself, of the stored int.
    ListView_SetBkColor(p.list, COLORREF(l.backcolor) & 0xFFFFFF);
    ListView_SetTextBkColor(p.list, COLORREF(l.backcolor) & 0xFFFFFF);
    ListView_SetTextColor(p.list, COLORREF(l.textcolor) & 0xFFFFFF);
    HFONT font = nullptr;
    // A stored font is used only when its face name is not empty.
    if (!fontFields(l.listfont).faceName.empty()) {
        LOGFONTA lf;
        static_assert(sizeof lf == sizeof l.listfont, "a stored font is a LOGFONTA");
        std::memcpy(&lf, l.listfont.data(), sizeof lf);
        // The stored bytes are copied as they are, so the face name is forced to end within
        // LF_FACESIZE.
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        font = CreateFontIndirectA(&lf);
    }
    // Without a stored font the list keeps the control's own.
    SendMessageA(p.list, WM_SETFONT, WPARAM(font ? font : p.listOwnFont), TRUE);
    // The previous font is deleted only after the list has switched away from it; the control's
    // own font is never deleted here.
    if (p.listFont) DeleteObject(p.listFont);
    p.listFont = font;
}

void chooseListFont(Program& p) {
    AppSettings::List& l = appSettings().list;
    // The chooser starts on the stored font, else on the one the list shows.
    LOGFONTA lf{};
    if (!fontFields(l.listfont).faceName.empty()) {
        std::memcpy(&lf, l.listfont.data(), sizeof lf);
    } else {
        // With no font set WM_GETFONT gives null, so the stock system font stands in.
        HFONT shown = reinterpret_cast<HFONT>(SendMessageA(p.list, WM_GETFONT, 0, 0));
        if (!shown) shown = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
        GetObjectA(shown, sizeof lf, &lf);
        // A logical name such as "MS Shell Dlg" is no face the chooser lists:
        // it gets the face the font really is.
        if (HDC dc = GetDC(p.list)) {
            HGDIOBJ old = SelectObject(dc, shown);
            char face[LF_FACESIZE] = {};
            if (GetTextFaceA(dc, LF_FACESIZE, face) > 0) lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
            SelectObject(dc, old);
            ReleaseDC(p.list, dc);
        }
    }
    // Both branches leave the face name NUL-terminated before the chooser reads it.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = p.mainWindow;
    cf.lpLogFont = &lf;
    cf.rgbColors = COLORREF(l.textcolor) & 0xFFFFFF;
    // CF_EFFECTS adds the colour choice, which becomes the list's text colour;
    // CF_INITTOLOGFONTSTRUCT starts the chooser on lf.
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    // A cancelled chooser ends here too, and nothing is stored.
    if (!ChooseFontA(&cf)) {
        reportCommonDialogFailure(p.mainWindow);
        return;
    }
    std::memcpy(l.listfont.data(), &lf, sizeof lf);
    l.textcolor = int32_t(cf.rgbColors);
    applyListLook(p);
    InvalidateRect(p.list, nullptr, TRUE);
}

namespace {

// The rows' small icons by event type (icon resources 105 Birthday,
// 113 Anniversary, 107 Scheduled, 106 Holiday), drawn at build time. The
// list owns the image list and destroys it with itself.
void setUpListIcons(Program& p) {
    static const int kTypeIcons[] = {105, 113, 107, 106};
    const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
    // Four images are reserved and the list does not grow, one per event type.
    HIMAGELIST icons = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 4, 0);
    if (!icons) return;
    for (int id : kTypeIcons) {
        HICON icon = HICON(LoadImageA(p.instance, MAKEINTRESOURCEA(id), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
        // ImageList_AddIcon keeps its own copy, so each loaded icon is destroyed right after being
        // added.
        ImageList_AddIcon(icons, icon);
        if (icon) DestroyIcon(icon);
    }
    ListView_SetImageList(p.list, icons, LVSIL_SMALL);
}

}  // namespace

void createList(Program& p) {
    // LVS_OWNERDATA makes the list virtual: it stores no rows and asks for each cell, which
    // listCellText answers from listIds; LVS_EDITLABELS allows the rename.
    p.list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, nullptr,
                             WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS |
                                 LVS_EDITLABELS,
                             0, 0, 0, 0, p.mainWindow, HMENU(INT_PTR(kListId)), p.instance, nullptr);
    ListView_SetExtendedListViewStyle(p.list, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    // The control's own font is taken before applyListLook may replace it, so it can be restored
    // when no font is stored.
    p.listOwnFont = reinterpret_cast<HFONT>(SendMessageA(p.list, WM_GETFONT, 0, 0));
    setUpListIcons(p);
    applyListLook(p);
    buildListColumns(p);
    // The header is subclassed after the columns are built.
    SetWindowSubclass(ListView_GetHeader(p.list), headerProc, 0, 0);
}

}  // namespace tavrin::shell
