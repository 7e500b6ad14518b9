/*
 * Runs the four modal category dialogs on top of the category table and the check-row functions. A
 * host record set once through setCategoryDialogHost supplies the event table, the instance,
 * template ids, help, saving, default colours and custom colours, and every dialog reads it
 * through g_host. Each dialog procedure gets its state struct as the DialogBoxParam parameter,
 * stores it in DWLP_USER during WM_INITDIALOG and reads it back on later messages. Select
 * Categories and Category Filter can open Edit Category List, which opens Category Properties;
 * when the list changed, the caller rebuilds its rows from the table and refills its control.
 */
#include "category_dialogs_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>

#include "app/categories/categories.h"
#include "app/categories/category_check_list.h"
#include "app/settings/window_placement_win.h"
#include "resources/dialogs/categories_ids.h"

namespace tavrin::categories {

namespace {

// Copied in by setCategoryDialogHost. The public entry points return false while its table is
// null; the procedures below use the table without checking again.
CategoryDialogHost g_host;

// The host may map a template id to another one; without that callback the id is used as given.
// The help and save wrappers likewise do nothing when their callback is unset.
int templateId(int base) { return g_host.dialogId ? g_host.dialogId(base) : base; }
void openHelp(const char* keyword) {
    if (g_host.help) g_host.help(keyword);
}
void saveCalendar() {
    if (g_host.save) g_host.save();
}
void warn(HWND owner, const char* text) { MessageBoxA(owner, text, "Tavrin", MB_OK | MB_ICONWARNING); }

// Reads at most 511 characters plus the terminator; the buffer starts zeroed, so a failed read
// gives an empty string.
std::string itemText(HWND dialog, int id) {
    char buffer[512] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

// ---- The check list ------------------------------------------------------

// The three check images (state images 1 unchecked, 2 checked, 3 partly
// checked), drawn once in the size of a small icon.
HIMAGELIST checkImages() {
    // Built on first use by a function-local static and shared by every check list for the rest of
    // the process. State image index n uses image n-1, so adding unchecked, checked and
    // inactive-checked in this order matches CheckState 1, 2 and 3. Each image is a flat check box
    // on white, inset one pixel, added with magenta as the mask colour.
    static HIMAGELIST images = [] {
        const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
        HIMAGELIST list = ImageList_Create(cx, cy, ILC_COLOR24 | ILC_MASK, 3, 0);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        const UINT states[3] = {DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED,
                                DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE};
        for (UINT state : states) {
            HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
            HGDIOBJ old = SelectObject(dc, bitmap);
            RECT all{0, 0, cx, cy};
            FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
            RECT box{1, 1, cx - 1, cy - 1};
            DrawFrameControl(dc, &box, DFC_BUTTON, state | DFCS_FLAT);
            // The bitmap is selected out of the memory DC before the image list takes it and
            // before it is deleted.
            SelectObject(dc, old);
            ImageList_AddMasked(list, bitmap, RGB(255, 0, 255));
            DeleteObject(bitmap);
        }
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return list;
    }();
    return images;
}

void prepareCheckList(HWND lv) {
    ListView_SetExtendedListViewStyle(lv, LVS_EX_FULLROWSELECT);
    ListView_SetImageList(lv, checkImages(), LVSIL_STATE);
    RECT r;
    GetClientRect(lv, &r);
    LVCOLUMNA c{};
    c.mask = LVCF_WIDTH;
    // The single column spans the client width less two edges and a vertical scroll bar, so long
    // lists scroll vertically without also needing a horizontal bar.
    c.cx = r.right - 2 * GetSystemMetrics(SM_CXEDGE) - GetSystemMetrics(SM_CXVSCROLL);
    ListView_InsertColumn(lv, 0, &c);
}

// The rows into the control; each item keeps its index into the row table.
void fillCheckList(HWND lv, const std::vector<CheckRow>& rows) {
    ListView_DeleteAllItems(lv);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string text = checkRowText(rows[i]);
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        item.iItem = int(i);
        item.pszText = const_cast<char*>(text.c_str());
        // The row index is kept in lParam; showChecks and toggleItem find the row through it
        // rather than through the item position.
        item.lParam = LPARAM(i);
        item.stateMask = LVIS_STATEIMAGEMASK;
        // CheckState values 1, 2 and 3 are used directly as state image indexes.
        item.state = INDEXTOSTATEIMAGEMASK(int(rows[i].state));
        ListView_InsertItem(lv, &item);
    }
}

// Shows every row's state again after a change of the table.
void showChecks(HWND lv, const std::vector<CheckRow>& rows) {
    const int count = ListView_GetItemCount(lv);
    for (int i = 0; i < count; ++i) {
        LVITEMA item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        ListView_GetItem(lv, &item);
        // An item whose stored index lies past the row table keeps the image it has.
        if (size_t(item.lParam) < rows.size())
            ListView_SetItemState(lv, i, INDEXTOSTATEIMAGEMASK(int(rows[size_t(item.lParam)].state)),
                                  LVIS_STATEIMAGEMASK);
    }
}

void toggleItem(HWND lv, int item, std::vector<CheckRow>& rows, int32_t eventCount) {
    LVITEMA it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    // A negative item (no selection when space is pressed), a failed lookup or a stored index past
    // the table does nothing.
    if (item < 0 || !ListView_GetItem(lv, &it) || size_t(it.lParam) >= rows.size()) return;
    CheckRow& row = rows[size_t(it.lParam)];
    toggleCheckRow(row, eventCount);
    ListView_SetItemState(lv, item, INDEXTOSTATEIMAGEMASK(int(row.state)), LVIS_STATEIMAGEMASK);
}

// A click on a check image or the space bar toggles the row; true when handled.
bool checkListNotify(NMHDR* n, std::vector<CheckRow>& rows, int32_t eventCount) {
    // Only notifications from the check list control are handled; everything else goes back to the
    // procedure.
    if (n->idFrom != IDC_CATEGORY_CHECKS) return false;
    // A click or double click toggles only when it lands on the state image; a click on the text
    // just selects, yet is still reported as handled.
    if (n->code == NM_CLICK || n->code == NM_DBLCLK) {
        LVHITTESTINFO hit{};
        hit.pt = reinterpret_cast<NMITEMACTIVATE*>(n)->ptAction;
        int item = ListView_SubItemHitTest(n->hwndFrom, &hit);
        if (item >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) toggleItem(n->hwndFrom, item, rows, eventCount);
        return true;
    }
    if (n->code == LVN_KEYDOWN && reinterpret_cast<NMLVKEYDOWN*>(n)->wVKey == VK_SPACE) {
        // Space toggles the first selected item; with none selected the index is -1, which
        // toggleItem ignores.
        toggleItem(n->hwndFrom, ListView_GetNextItem(n->hwndFrom, -1, LVNI_SELECTED), rows, eventCount);
        return true;
    }
    return false;
}

// ---- Category Properties (2036) ------------------------------------------

struct PropertiesState {
    int32_t index = -1;           // -1: a new category
    CategoryValues values;
    // Passed on to changeCategory so a rename also rewrites the caller's record text and sets
    // *renamed.
    std::string* record = nullptr;
    bool* renamed = nullptr;
};

COLORREF colorOf(const std::string& text, COLORREF fallback) {
    uint32_t rgb = 0;
    // The text is given to parseColor with its terminator counted; a text it refuses gives the
    // fallback. The result is read as 0xRRGGBB and reordered into a COLORREF, so 0x336699 becomes
    // RGB(0x33, 0x66, 0x99).
    if (!parseColor(text.c_str(), text.size() + 1, rgb)) return fallback;
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::string colorText(COLORREF c) {
    char text[8];
    // Six upper-case hex digits, e.g. RGB(51, 102, 153) gives "336699", which fits the eight-byte
    // buffer with its terminator.
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

COLORREF defaultForeground() { return g_host.defaultForeground ? g_host.defaultForeground() : RGB(0, 0, 0); }
COLORREF defaultBackground() {
    return g_host.defaultBackground ? g_host.defaultBackground() : GetSysColor(COLOR_WINDOW);
}

bool chooseColor(HWND owner, std::string& color, COLORREF start) {
    // Custom colours used when the host gives none; static, so they last between pickers for the
    // rest of the process.
    static COLORREF own[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    // The picker opens on the current colour, or on the default passed in when the text holds
    // none.
    cc.rgbResult = colorOf(color, start);
    cc.lpCustColors = g_host.customColors ? g_host.customColors : own;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    // Cancelling leaves the colour text as it was.
    if (!ChooseColorA(&cc)) return false;
    color = colorText(cc.rgbResult);
    return true;
}

void showColorControls(HWND dialog, const PropertiesState& s) {
    // A colour text that isColorText refuses counts as default: its Use Default box is checked and
    // its Select button disabled. The preview is redrawn each time.
    const bool fgDefault = !isColorText(s.values.foreground), bgDefault = !isColorText(s.values.background);
    CheckDlgButton(dialog, IDC_CATEGORY_FG_DEFAULT, fgDefault ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_CATEGORY_BG_DEFAULT, bgDefault ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_CATEGORY_FG_SELECT), !fgDefault);
    EnableWindow(GetDlgItem(dialog, IDC_CATEGORY_BG_SELECT), !bgDefault);
    InvalidateRect(GetDlgItem(dialog, IDC_CATEGORY_PREVIEW), nullptr, TRUE);
}

void drawPreview(const DRAWITEMSTRUCT* d, const PropertiesState& s) {
    RECT r = d->rcItem;
    // An empty or unparsable colour is drawn with the host's default, or black text on the window
    // colour when the host gives none.
    HBRUSH back = CreateSolidBrush(colorOf(s.values.background, defaultBackground()));
    FillRect(d->hDC, &r, back);
    DeleteObject(back);
    // The border is a one-pixel black frame drawn over the filled background, before the text.
    if (s.values.border) FrameRect(d->hDC, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    SetBkMode(d->hDC, TRANSPARENT);
    SetTextColor(d->hDC, colorOf(s.values.foreground, defaultForeground()));
    DrawTextA(d->hDC, "Sample", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

INT_PTR CALLBACK propertiesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<PropertiesState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        // The pointer read at the top was taken before anything was stored, so it is stored here
        // and s is taken from lParam for the rest of this message.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        s = reinterpret_cast<PropertiesState*>(lParam);
        // The edit box takes at most kMaxCategoryName (15) characters.
        SendDlgItemMessageA(dialog, IDC_CATEGORY_NAME, EM_LIMITTEXT, kMaxCategoryName, 0);
        SetDlgItemTextA(dialog, IDC_CATEGORY_NAME, s->values.name.c_str());
        CheckDlgButton(dialog, IDC_CATEGORY_BORDER, s->values.border ? BST_CHECKED : BST_UNCHECKED);
        showColorControls(dialog, *s);
        SetFocus(GetDlgItem(dialog, IDC_CATEGORY_NAME));
        SendDlgItemMessageA(dialog, IDC_CATEGORY_NAME, EM_SETSEL, 0, -1);
        // FALSE because focus was set here; returning TRUE would let the dialog put focus on its
        // first control instead.
        return FALSE;
    }
    case WM_DRAWITEM:
        // The preview is drawn from the values in the state, not read from the controls.
        if (wParam == IDC_CATEGORY_PREVIEW) {
            drawPreview(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), *s);
            return TRUE;
        }
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CATEGORY_FG_DEFAULT:
        case IDC_CATEGORY_BG_DEFAULT: {
            const bool fg = LOWORD(wParam) == IDC_CATEGORY_FG_DEFAULT;
            std::string& color = fg ? s->values.foreground : s->values.background;
            // The box was just toggled. Checking it clears the colour; unchecking it opens the
            // picker on the default colour, and cancelling the picker leaves the colour empty, so
            // showColorControls checks the box again.
            if (IsDlgButtonChecked(dialog, LOWORD(wParam)) == BST_CHECKED) color.clear();
            else chooseColor(dialog, color, fg ? defaultForeground() : defaultBackground());
            showColorControls(dialog, *s);
            return TRUE;
        }
        case IDC_CATEGORY_FG_SELECT:
        case IDC_CATEGORY_BG_SELECT: {
            const bool fg = LOWORD(wParam) == IDC_CATEGORY_FG_SELECT;
            chooseColor(dialog, fg ? s->values.foreground : s->values.background,
                        fg ? defaultForeground() : defaultBackground());
            showColorControls(dialog, *s);
            return TRUE;
        }
        case IDC_CATEGORY_BORDER:
            s->values.border = IsDlgButtonChecked(dialog, IDC_CATEGORY_BORDER) == BST_CHECKED;
            InvalidateRect(GetDlgItem(dialog, IDC_CATEGORY_PREVIEW), nullptr, TRUE);
            return TRUE;
        case IDOK: {
            std::string name = itemText(dialog, IDC_CATEGORY_NAME);
            // A refused name keeps the dialog open with focus back on the name box.
            NameCheck check = checkCategoryName(*g_host.table, name, s->index);
            if (check != NameCheck::Ok) {
                warn(dialog, nameCheckMessage(check));
                SetFocus(GetDlgItem(dialog, IDC_CATEGORY_NAME));
                return TRUE;
            }
            s->values.name = name;
            bool changed = false;
            // A new category always counts as a change; an edit counts only when changeCategory
            // found a difference. Saving happens here, and ending with IDCANCEL when nothing
            // changed makes editCategory return false.
            if (s->index < 0) {
                addCategory(*g_host.table, s->values);
                changed = true;
            } else {
                changed = changeCategory(*g_host.table, s->index, s->values, s->record, s->renamed);
            }
            if (changed) saveCalendar();
            EndDialog(dialog, changed ? IDOK : IDCANCEL);
            return TRUE;
        }
        case IDC_CATEGORY_HELP: openHelp("category properties"); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        break;
    }
    return FALSE;
}

bool editCategory(HWND owner, int32_t index, std::string* record, bool* renamed) {
    PropertiesState s;
    s.index = index;
    // A new category starts from default values: empty name, default colours and no border.
    // Callers pass -1 or an index that selectedCategory checked against the table.
    if (index >= 0) s.values = categoryValues(g_host.table->categories[size_t(index)]);
    s.record = record;
    s.renamed = renamed;
    return DialogBoxParamA(g_host.instance, MAKEINTRESOURCEA(templateId(IDD_CATEGORY_PROPERTIES)), owner,
                           propertiesProc, LPARAM(&s)) == IDOK;
}

// ---- Edit Category List (2035) -------------------------------------------

struct ListState {
    // Passed on to every Category Properties dialog opened from the list so a rename reaches the
    // record text.
    std::string* record = nullptr;
    bool* renamed = nullptr;
    // Set by any add, edit or delete that took effect; Select Categories and Category Filter
    // rebuild their rows only then.
    bool changed = false;
};

void fillNames(HWND dialog) {
    HWND box = GetDlgItem(dialog, IDC_CATEGORY_NAMES);
    SendMessageA(box, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < g_host.table->categories.size(); ++i) {
        std::string name = fieldText(g_host.table->categories[i].name);
        // LB_ADDSTRING returns the position the name landed at, which can differ from i, so the
        // table index is attached as item data there.
        LRESULT at = SendMessageA(box, LB_ADDSTRING, 0, LPARAM(name.c_str()));
        if (at >= 0) SendMessageA(box, LB_SETITEMDATA, WPARAM(at), LPARAM(i));
    }
    // Refilling drops the selection, so Edit and Delete stay disabled until a name is selected
    // again.
    EnableWindow(GetDlgItem(dialog, IDC_CATEGORY_EDIT), FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_CATEGORY_DELETE), FALSE);
}

int32_t selectedCategory(HWND dialog) {
    HWND box = GetDlgItem(dialog, IDC_CATEGORY_NAMES);
    LRESULT at = SendMessageA(box, LB_GETCURSEL, 0, 0);
    if (at < 0) return -1;
    LRESULT index = SendMessageA(box, LB_GETITEMDATA, WPARAM(at), 0);
    // No selection, or item data outside the table, gives -1, which callers treat as nothing
    // selected.
    return index >= 0 && size_t(index) < g_host.table->categories.size() ? int32_t(index) : -1;
}

INT_PTR CALLBACK listProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<ListState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        fillNames(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CATEGORY_NAMES:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                const bool any = selectedCategory(dialog) >= 0;
                EnableWindow(GetDlgItem(dialog, IDC_CATEGORY_EDIT), any);
                EnableWindow(GetDlgItem(dialog, IDC_CATEGORY_DELETE), any);
            } else if (HIWORD(wParam) == LBN_DBLCLK && selectedCategory(dialog) >= 0) {
                // A double click reuses the Edit handling by sending WM_COMMAND to the dialog
                // itself.
                SendMessageA(dialog, WM_COMMAND, IDC_CATEGORY_EDIT, 0);
            }
            return TRUE;
        case IDC_CATEGORY_NEW:
        case IDC_CATEGORY_EDIT: {
            int32_t index = LOWORD(wParam) == IDC_CATEGORY_NEW ? -1 : selectedCategory(dialog);
            if (LOWORD(wParam) == IDC_CATEGORY_EDIT && index < 0) return TRUE;
            // Category Properties saves on its own, so only a refill is needed here to show the
            // new or renamed name.
            if (editCategory(dialog, index, s->record, s->renamed)) {
                s->changed = true;
                fillNames(dialog);
            }
            return TRUE;
        }
        case IDC_CATEGORY_DELETE: {
            int32_t index = selectedCategory(dialog);
            // deleteCategory leaves event texts alone, so those names later show as not in the
            // category list in Select Categories. The deletion is saved at once.
            if (index >= 0 && deleteCategory(*g_host.table, index)) {
                s->changed = true;
                saveCalendar();
                fillNames(dialog);
            }
            return TRUE;
        }
        case IDC_CATEGORY_HELP: openHelp("category list"); return TRUE;
        case IDOK:
        // OK and Cancel both end with IDOK: each change was stored and saved when made, so there
        // is nothing to undo, and callers read s.changed rather than the dialog result.
        case IDCANCEL: EndDialog(dialog, IDOK); return TRUE;
        }
        break;
    }
    return FALSE;
}

bool editCategoryListFor(HWND owner, std::string* record, bool* renamed) {
    if (!g_host.table) return false;
    ListState s;
    s.record = record;
    s.renamed = renamed;
    DialogBoxParamA(g_host.instance, MAKEINTRESOURCEA(templateId(IDD_EDIT_CATEGORY_LIST)), owner, listProc,
                    LPARAM(&s));
    return s.changed;
}

// ---- Select Categories (2034) --------------------------------------------

struct SelectState {
    // Built by buildRows before the dialog opens and again after the category list changes.
    std::vector<CheckRow> rows;
    std::string* text = nullptr;              // one record
    const std::vector<int32_t>* indexes = nullptr;   // several events
    bool* renamed = nullptr;
    bool changed = false;
    // A single record counts as one event, so its rows never cycle through Partial.
    int32_t eventCount() const { return indexes ? int32_t(indexes->size()) : 1; }
    void buildRows() {
        // indexes selects the mode: set for several events, otherwise text must point at the
        // record's text.
        rows = indexes ? eventRows(*g_host.table, *indexes) : recordRows(*g_host.table, *text);
    }
};

INT_PTR CALLBACK selectProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<SelectState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        s = reinterpret_cast<SelectState*>(lParam);
        HWND lv = GetDlgItem(dialog, IDC_CATEGORY_CHECKS);
        prepareCheckList(lv);
        fillCheckList(lv, s->rows);
        return TRUE;
    }
    case WM_NOTIFY:
        if (checkListNotify(reinterpret_cast<NMHDR*>(lParam), s->rows, s->eventCount())) return TRUE;
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CATEGORY_EDIT_LIST:
            // The record text and renamed flag pass through so a rename in the list reaches the
            // record. After a change, the rows are rebuilt from the table and the current texts,
            // which resets the checks to what the texts hold.
            if (editCategoryListFor(dialog, s->text, s->renamed)) {
                s->buildRows();
                fillCheckList(GetDlgItem(dialog, IDC_CATEGORY_CHECKS), s->rows);
            }
            return TRUE;
        case IDOK:
            // Nothing is written when no row differs from its initial state. Several events are
            // rewritten in the table and saved here; a single record's text is replaced in place
            // without saving.
            if (rowsChanged(s->rows)) {
                if (s->indexes) {
                    s->changed = applyEventRows(*g_host.table, *s->indexes, s->rows);
                    if (s->changed) saveCalendar();
                } else {
                    *s->text = recordTextFromRows(s->rows);
                    s->changed = true;
                }
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDC_CATEGORY_HELP: openHelp("category select"); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        }
        break;
    }
    return FALSE;
}

// ---- Category Filter (2037) ----------------------------------------------

struct FilterState {
    std::vector<CheckRow> rows;
    int32_t type = 0;
    int32_t allOthers = 1;
    bool changed = false;
    // Smallest track size: the opening width and 210 dialog units of height.
    SIZE minimum{};
    // Set when Edit Category List changed anything, so categoryFilterDialog returns true even when
    // the filter values stay the same.
    bool listEdited = false;
};

void layoutFilter(HWND dialog, int width, int height) {
    // The list grows with the window; the buttons below it keep their
    // distance to the bottom edge.
    static const int below[] = {IDC_CATEGORY_SELECT_ALL, IDC_CATEGORY_SELECT_NONE, IDC_CATEGORY_EDIT_LIST,
                                IDC_CATEGORY_HELP, IDOK, IDCANCEL, IDC_CATEGORY_GRIP};
    auto* s = reinterpret_cast<FilterState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!s) return;
    RECT ok;
    GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&ok), 2);
    RECT client;
    GetClientRect(dialog, &client);
    // How far the bottom edge moved since the last layout.
    static thread_local int lastHeight = 0;
    (void)width;
    (void)height;
    // Moves are relative to the last call: the first call only records the client height, and each
    // later one shifts by the difference. Growing from 300 to 340 pixels moves the buttons down 40
    // and lengthens the list by 40.
    int dy = lastHeight ? client.bottom - lastHeight : 0;
    lastHeight = client.bottom;
    if (!dy) return;
    // Room is reserved for at least the eight windows moved below, and all moves take effect
    // together in EndDeferWindowPos.
    HDWP defer = BeginDeferWindowPos(9);
    for (int id : below) {
        HWND c = GetDlgItem(dialog, id);
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        // Screen rectangles are mapped into dialog client coordinates first, because
        // DeferWindowPos positions a child relative to its parent.
        defer = DeferWindowPos(defer, c, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    HWND lv = GetDlgItem(dialog, IDC_CATEGORY_CHECKS);
    RECT r;
    GetWindowRect(lv, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    defer = DeferWindowPos(defer, lv, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + dy,
                           SWP_NOMOVE | SWP_NOZORDER);
    EndDeferWindowPos(defer);
}

INT_PTR CALLBACK filterProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<FilterState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        s = reinterpret_cast<FilterState*>(lParam);
        RECT w;
        GetWindowRect(dialog, &w);
        RECT units{0, 0, 0, 210};
        MapDialogRect(dialog, &units);
        // MapDialogRect turns 210 dialog units into pixels for the minimum height.
        s->minimum = SIZE{w.right - w.left, std::max<LONG>(units.bottom, 0)};
        // Called after the state is stored so layoutFilter finds it; with dy 0 it only records the
        // opening height.
        layoutFilter(dialog, 0, 0);   // remembers the height it opened with
        HWND combo = GetDlgItem(dialog, IDC_CATEGORY_FILTER_TYPE);
        for (const char* text : {"In Any Selected Category", "Not In Any Selected Category",
                                 "In All Selected Categories"})
            SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(text));
        // The combo order gives the type numbers 0, 1 and 2; a stored type outside that range
        // shows the first entry.
        SendMessageA(combo, CB_SETCURSEL, WPARAM(s->type >= 0 && s->type <= 2 ? s->type : 0), 0);
        HWND lv = GetDlgItem(dialog, IDC_CATEGORY_CHECKS);
        prepareCheckList(lv);
        fillCheckList(lv, s->rows);
        RECT placed;
        RestoreWindowPlacement(dialog, &placed, "CAT", nullptr);
        return TRUE;
    }
    case WM_GETMINMAXINFO: {
        // WM_GETMINMAXINFO can arrive before WM_INITDIALOG stores the state, so a null state falls
        // back to default handling; WM_NOTIFY below is guarded the same way.
        if (!s) break;
        auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        mm->ptMinTrackSize.x = s->minimum.cx;
        mm->ptMinTrackSize.y = s->minimum.cy;
        return TRUE;
    }
    case WM_SIZE:
        layoutFilter(dialog, LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_NOTIFY:
        if (s && checkListNotify(reinterpret_cast<NMHDR*>(lParam), s->rows, 1)) return TRUE;
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CATEGORY_SELECT_ALL:
        case IDC_CATEGORY_SELECT_NONE:
            // Select All and Select None also set the <All Others> row, since it is row 0 of the
            // same table.
            setAllRows(s->rows, LOWORD(wParam) == IDC_CATEGORY_SELECT_ALL ? CheckState::Checked
                                                                         : CheckState::Unchecked);
            showChecks(GetDlgItem(dialog, IDC_CATEGORY_CHECKS), s->rows);
            return TRUE;
        case IDC_CATEGORY_EDIT_LIST:
            if (editCategoryListFor(dialog, nullptr, nullptr)) {
                s->listEdited = true;
                // The rebuild keeps the current <All Others> check, but each category row returns
                // to its stored filterSelected flag.
                s->rows = filterRows(*g_host.table, s->rows.empty() || s->rows[0].state == CheckState::Checked);
                fillCheckList(GetDlgItem(dialog, IDC_CATEGORY_CHECKS), s->rows);
            }
            return TRUE;
        case IDOK: {
            int32_t type = int32_t(SendDlgItemMessageA(dialog, IDC_CATEGORY_FILTER_TYPE, CB_GETCURSEL, 0, 0));
            // No selection (CB_ERR, -1) keeps the old type.
            if (type < 0) type = s->type;
            // The category flags are written into the table here; type and allOthers reach the
            // caller only through categoryFilterDialog.
            s->changed = applyFilterRows(*g_host.table, s->rows, type, s->type, s->allOthers);
            // The placement is saved on OK and Cancel alike, under the key it was restored from.
            SaveWindowPlacement(dialog, "CAT");
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDC_CATEGORY_HELP: openHelp("category filter"); return TRUE;
        case IDCANCEL:
            SaveWindowPlacement(dialog, "CAT");
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

// Must run before any dialog opens; the host is copied, so later changes to the caller's struct
// have no effect.
void setCategoryDialogHost(const CategoryDialogHost& host) { g_host = host; }

// The record's text is replaced in place on OK; true only when it was replaced. renamed reaches
// the list dialog so a rename there can also rewrite the text.
bool selectCategories(HWND owner, std::string& categoriesText, bool* renamed) {
    if (!g_host.table) return false;
    SelectState s;
    s.text = &categoriesText;
    s.renamed = renamed;
    s.buildRows();
    DialogBoxParamA(g_host.instance, MAKEINTRESOURCEA(templateId(IDD_SELECT_CATEGORIES)), owner, selectProc,
                    LPARAM(&s));
    // The dialog result is not used; s.changed tells whether anything was written.
    return s.changed;
}

bool assignCategories(HWND owner, const std::vector<int32_t>& indexes) {
    // No table or no indexes opens nothing. Rewritten texts are saved before the dialog closes.
    if (!g_host.table || indexes.empty()) return false;
    SelectState s;
    s.indexes = &indexes;
    s.buildRows();
    DialogBoxParamA(g_host.instance, MAKEINTRESOURCEA(templateId(IDD_SELECT_CATEGORIES)), owner, selectProc,
                    LPARAM(&s));
    return s.changed;
}

// Opens the list without a record, so a rename rewrites only event texts.
bool editCategoryList(HWND owner) { return editCategoryListFor(owner, nullptr, nullptr); }

bool categoryFilterDialog(HWND owner, int32_t& type, int32_t& allOthers) {
    if (!g_host.table) return false;
    FilterState s;
    s.type = type;
    s.allOthers = allOthers;
    s.rows = filterRows(*g_host.table, allOthers == 1);
    DialogBoxParamA(g_host.instance, MAKEINTRESOURCEA(templateId(IDD_CATEGORY_FILTER)), owner, filterProc,
                    LPARAM(&s));
    // Only a filter change is copied back and saved here; a list edit alone was saved by the list
    // dialogs, yet still makes the result true.
    if (s.changed) {
        type = s.type;
        allOthers = s.allOthers;
        saveCalendar();
    }
    return s.changed || s.listEdited;
}

}  // namespace tavrin::categories
