// The event list's columns: building them from the stored layout, the sort by
// a header click with its arrow, capturing dragged and resized headers, the
// header's menu and the "Choose Columns to Display" dialog.
#include "shell_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "app/list/column_layout.h"
#include "app/list/list_rows.h"
#include "app/settings/window_placement_win.h"
#include "app/shell/logic/commands.h"
#include "menus_win.h"
#include "resources/dialogs/choose_columns_ids.h"

namespace tavrin::shell {

namespace {

// Formats an hour and minute in the user's locale without seconds, using the fields GetTimeFormatA
// reads from the zeroed SYSTEMTIME. When the call returns 0 (failure), it falls back to
// defaultTimeFormat with the same hour and minute.
std::string localTime(int32_t hour, int32_t minute) {
    SYSTEMTIME st{};
    st.wHour = WORD(hour);
    st.wMinute = WORD(minute);
    char text[64] = {};
    if (!GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, text, sizeof text))
        return defaultTimeFormat(hour, minute, true);
    return text;
}

}  // namespace

// Built once on the first call and shared afterwards. It starts from the library defaults and
// swaps in this program's short-date and locale time formatters, so list cells and default column
// widths format dates and times the same way.
const list::ListFormats& listFormats() {
    static const list::ListFormats formats = [] {
        list::ListFormats f = list::defaultListFormats();
        f.shortDate = [](const Date& d) { return shortDate(d); };
        f.time = localTime;
        return f;
    }();
    return formats;
}

// Pairs today's date with the address of the static formats, which stay valid for the life of the
// program.
list::CellContext listCellContext(Program& p) {
    return list::CellContext{today(), &listFormats()};
}

// Reads the list settings into a layout. Shown flags and widths keep the settings' indexing, which
// the dialog code below treats as indexing by column id, while order holds column ids by position.
// A stored order that is not a permutation of all column ids is replaced by the default order, so
// later lookups through it never repeat or skip a column.
list::ColumnLayout storedColumnLayout() {
    const AppSettings::List& l = appSettings().list;
    list::ColumnLayout layout;
    for (int i = 0; i < list::kColumnCount; ++i) {
        layout.shown[size_t(i)] = l.displayed[i] ? 1 : 0;
        layout.order[size_t(i)] = l.order[i];
        layout.width[size_t(i)] = l.width[i];
    }
    if (!list::isColumnPermutation(layout.order)) layout.order = list::defaultColumnOrder();
    return layout;
}

// The exact inverse of storedColumnLayout, writing each array back into the list settings one
// index at a time.
void storeColumnLayout(const list::ColumnLayout& layout) {
    AppSettings::List& l = appSettings().list;
    for (int i = 0; i < list::kColumnCount; ++i) {
        l.displayed[i] = layout.shown[size_t(i)];
        l.order[i] = layout.order[size_t(i)];
        l.width[i] = layout.width[size_t(i)];
    }
}

// The column id the list is sorted by (the sort column is a position among
// the displayed columns).
int32_t sortColumnId(Program& p) {
    // With no columns built yet there is no position to index, so next-date is reported as the
    // sort column.
    if (p.listColumns.empty()) return list::ColNextDate;
    int32_t position = list::clampSortColumn(appSettings().list.sortcol, p.listColumns.size());
    return p.listColumns[size_t(position)];
}

// Only a stored value of 2 means descending; any other value, including an unset 0, sorts
// ascending.
list::SortDirection sortDirection() {
    return appSettings().list.sortasc == 2 ? list::SortDirection::Descending
                                           : list::SortDirection::Ascending;
}

// Must run after the columns are inserted. Every header item loses both arrow flags, and only the
// clamped sort position gets an up arrow (ascending) or a down arrow (descending).
void showSortArrow(Program& p) {
    HWND header = ListView_GetHeader(p.list);
    if (!header) return;
    const int32_t position = list::clampSortColumn(appSettings().list.sortcol, p.listColumns.size());
    const int count = Header_GetItemCount(header);
    for (int i = 0; i < count; ++i) {
        HDITEMA item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, i, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == position)
            item.fmt |= sortDirection() == list::SortDirection::Descending ? HDF_SORTDOWN : HDF_SORTUP;
        Header_SetItem(header, i, &item);
    }
}

namespace {

// Maps the library's alignment to list-view flags. Left, and any value the switch does not name,
// fall through to LVCFMT_LEFT.
int columnFormat(int32_t id) {
    switch (list::columnAlign(id)) {
    case list::Align::Right: return LVCFMT_RIGHT;
    case list::Align::Center: return LVCFMT_CENTER;
    case list::Align::Left: break;
    }
    return LVCFMT_LEFT;
}

// The width of a column stored as -1: its sample text in the list's font,
// the header font's margins, and room for the arrow on the sort column.
int defaultColumnWidth(Program& p, int32_t id, bool sortColumn) {
    std::string sample = list::defaultWidthSample(id, listFormats());
    // The sample is measured in the list's own font. The header font is measured only for its
    // average character width.
    int width = ListView_GetStringWidth(p.list, sample.c_str());
    // Used when no device context or text metrics can be had.
    int average = 6;
    HWND header = ListView_GetHeader(p.list);
    if (HDC dc = GetDC(header)) {
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(header, WM_GETFONT, 0, 0));
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm)) average = tm.tmAveCharWidth;
        if (old) SelectObject(dc, old);
        ReleaseDC(header, dc);
    }
    // Worked example: a 90-pixel sample, average width 7 and edge 2 give 90 + 2*(7+2) = 108
    // pixels, or 124 on the sort column.
    return width + 2 * (average + GetSystemMetrics(SM_CXEDGE)) + (sortColumn ? 16 : 0);
}

}  // namespace

// Removes every existing column, then inserts the displayed columns in layout order. Sub-item i is
// always position i, which the sort position and captureColumnLayout rely on.
void buildListColumns(Program& p) {
    HWND header = ListView_GetHeader(p.list);
    while (header && Header_GetItemCount(header) > 0) ListView_DeleteColumn(p.list, 0);
    const list::ColumnLayout layout = storedColumnLayout();
    p.listColumns = list::shownColumns(layout);
    // A layout with nothing shown still gets the name column, so the list is never column-less and
    // sortcol can be clamped to a non-zero count.
    if (p.listColumns.empty()) p.listColumns.push_back(list::ColName);
    // The sort column is put back into the displayed columns.
    appSettings().list.sortcol = list::clampSortColumn(appSettings().list.sortcol, p.listColumns.size());
    const int32_t sortId = sortColumnId(p);
    int total = 0;
    for (size_t i = 0; i < p.listColumns.size(); ++i) {
        const int32_t id = p.listColumns[i];
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
        c.pszText = const_cast<char*>(list::columnHeader(id));
        c.fmt = columnFormat(id);
        int32_t stored = layout.width[size_t(id)];
        // A stored width of 0 or less (such as -1) is measured fresh. The sort column's
        // measurement includes the arrow's room.
        c.cx = stored > 0 ? stored : defaultColumnWidth(p, id, id == sortId);
        c.iSubItem = int(i);
        ListView_InsertColumn(p.list, int(i), &c);
        total += c.cx;
    }
    // Remembers the order the control was built from. captureColumnLayout merges drags against
    // this order rather than against the settings, which may have changed since.
    p.listAppliedOrder = layout.order;
    p.listTotalWidth = total;
    showSortArrow(p);
}

// Sorts by the current sort column's id and direction, with the same today and formats the cells
// display.
void sortListRows(Program& p, std::vector<list::ListRow>& rows) {
    list::sortRows(rows, p.table, sortColumnId(p), sortDirection(), listCellContext(p));
}

// A header click. A position outside the displayed columns is ignored.
void sortList(Program& p, int position) {
    AppSettings::List& l = appSettings().list;
    if (position < 0 || size_t(position) >= p.listColumns.size()) return;
    // Clicking the current column flips the direction between 1 and 2. Clicking another column
    // keeps the direction, so a descending list stays descending; for example, sortcol 3 with
    // sortasc 2, then a click on position 1, gives sortcol 1 with sortasc 2.
    if (position == l.sortcol) l.sortasc = l.sortasc == 2 ? 1 : 2;
    else l.sortcol = position;
    // Normalises any value other than 2 to ascending.
    if (l.sortasc != 2) l.sortasc = 1;
    refillList(p);
}

// Stores the widths and the header order the user left in the control. The stored layout is
// rewritten only through the merge helpers, and the control is rebuilt only when the order really
// changed.
void captureColumnLayout(Program& p) {
    if (!p.list || p.listColumns.empty()) return;
    const int count = int(p.listColumns.size());
    std::vector<int> visual(size_t(count), 0);
    // The visual array lists sub-item indexes in on-screen order. A failed read leaves the
    // settings untouched.
    if (!ListView_GetColumnOrderArray(p.list, count, visual.data())) return;
    // The sort column stays the same column wherever it moved.
    const int32_t sortId = sortColumnId(p);
    std::vector<int32_t> visualIds, widths;
    for (int subItem : visual) {
        // An index outside the built columns aborts before anything is stored.
        if (subItem < 0 || subItem >= count) return;
        visualIds.push_back(p.listColumns[size_t(subItem)]);
    }
    // Widths are read by sub-item index, which matches listColumns positions because
    // buildListColumns inserts sub-item i at position i.
    for (int i = 0; i < count; ++i) widths.push_back(ListView_GetColumnWidth(p.list, i));
    list::ColumnLayout layout = storedColumnLayout();
    list::ColumnArray merged{};
    // A failed merge or an unchanged result counts as no reorder; widths are still stored below.
    bool reordered = list::mergeColumnOrder(layout, p.listAppliedOrder, visualIds, merged) &&
                     merged != layout.order;
    if (reordered) layout.order = merged;
    list::storeColumnWidths(layout, p.listColumns, widths);
    storeColumnLayout(layout);
    if (reordered) {
        std::vector<int32_t> shown = list::shownColumns(layout);
        auto at = std::find(shown.begin(), shown.end(), sortId);
        // Worked example: if next-date sorted at position 2 is dragged to the front, the new shown
        // list puts it at 0, so sortcol becomes 0. A sort id no longer shown falls back to
        // position 0.
        appSettings().list.sortcol = at == shown.end() ? 0 : int32_t(at - shown.begin());
        // The control is built again in the new order, so that header
        // positions and sub-items agree.
        buildListColumns(p);
        InvalidateRect(p.list, nullptr, TRUE);
    }
}

// ---- Choose Columns to Display (dialog 2030) ---------------------------------

namespace {

// The dialog edits layout. original is kept only so that chooseColumns can tell whether OK changed
// anything.
struct ChooseColumnsState {
    list::ColumnLayout layout;      // edited
    list::ColumnLayout original;
};

// Rebuilds the dialog's rows from scratch. Row i is the column at order position i, with its id in
// lParam and its check taken from the shown flag indexed by that id; select, when not negative, is
// highlighted and scrolled into view.
void fillChooser(HWND dialog, const list::ColumnLayout& layout, int select) {
    HWND lv = GetDlgItem(dialog, IDC_COLUMNS_LIST);
    // Redraw is turned off while every row is deleted and re-inserted, and turned back on at the
    // end.
    SendMessageA(lv, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(lv);
    for (int i = 0; i < list::kColumnCount; ++i) {
        const int32_t id = layout.order[size_t(i)];
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = const_cast<char*>(list::columnHeader(id));
        item.lParam = id;
        ListView_InsertItem(lv, &item);
        ListView_SetCheckState(lv, i, layout.shown[size_t(id)] ? TRUE : FALSE);
    }
    if (select >= 0) {
        ListView_SetItemState(lv, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(lv, select, FALSE);
    }
    SendMessageA(lv, WM_SETREDRAW, TRUE, 0);
}

// The checks as the list shows them, into the edited layout.
void readChecks(HWND dialog, list::ColumnLayout& layout) {
    HWND lv = GetDlgItem(dialog, IDC_COLUMNS_LIST);
    for (int i = 0; i < list::kColumnCount; ++i)
        layout.shown[size_t(layout.order[size_t(i)])] = ListView_GetCheckState(lv, i) ? 1 : 0;
}

// The layout pointer arrives through DialogBoxParamA's lParam at WM_INITDIALOG and is kept in
// DWLP_USER, so later messages read it back at the top of the procedure.
INT_PTR CALLBACK chooseColumnsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* s = reinterpret_cast<ChooseColumnsState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        s = reinterpret_cast<ChooseColumnsState*>(lParam);
        // Restores and later saves the dialog's placement under the key "LCS"; both OK and Cancel
        // save it.
        RestoreWindowPlacement(dialog, nullptr, "LCS", nullptr);
        HWND lv = GetDlgItem(dialog, IDC_COLUMNS_LIST);
        ListView_SetExtendedListViewStyle(lv, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        RECT r;
        GetClientRect(lv, &r);
        LVCOLUMNA c{};
        c.mask = LVCF_WIDTH;
        // One unnamed column, narrowed by a vertical scroll bar's width so that rows fit without a
        // horizontal scroll bar once the list scrolls.
        c.cx = r.right - GetSystemMetrics(SM_CXVSCROLL);
        ListView_InsertColumn(lv, 0, &c);
        fillChooser(dialog, s->layout, 0);
        return TRUE;
    }
    case WM_COMMAND: {
        HWND lv = GetDlgItem(dialog, IDC_COLUMNS_LIST);
        const int selected = ListView_GetNextItem(lv, -1, LVNI_SELECTED);
        switch (LOWORD(wParam)) {
        case IDC_COLUMNS_UP:
        case IDC_COLUMNS_DOWN: {
            // Up swaps the selected row with the one above it, Down with the one below.
            const int other = selected + (LOWORD(wParam) == IDC_COLUMNS_UP ? -1 : 1);
            // With no selection, or at the top or bottom row, the button does nothing.
            if (selected < 0 || other < 0 || other >= list::kColumnCount) return TRUE;
            // Checks are read into the layout before the swap, because fillChooser redraws them
            // from the layout and would otherwise drop the user's unsaved clicks.
            readChecks(dialog, s->layout);
            std::swap(s->layout.order[size_t(selected)], s->layout.order[size_t(other)]);
            fillChooser(dialog, s->layout, other);
            return TRUE;
        }
        case IDC_COLUMNS_RESET: {
            // Reset replaces both the shown flags and the order with the defaults, discarding any
            // checks made so far.
            s->layout.shown = list::defaultShownColumns();
            s->layout.order = list::defaultColumnOrder();
            fillChooser(dialog, s->layout, 0);
            return TRUE;
        }
        case IDOK: {
            readChecks(dialog, s->layout);
            // OK with every column unchecked warns and keeps the dialog open, so an all-hidden
            // layout is never stored.
            if (std::none_of(s->layout.shown.begin(), s->layout.shown.end(), [](int32_t v) { return v != 0; })) {
                MessageBoxA(dialog, "At least 1 column must be selected for display.", "Tavrin",
                            MB_OK | MB_ICONWARNING);
                return TRUE;
            }
            SaveWindowPlacement(dialog, "LCS");
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            SaveWindowPlacement(dialog, "LCS");
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

}  // namespace

void chooseColumns(Program& p) {
    // Headers dragged or resized since the last capture are stored first, so the dialog starts
    // from what the list shows.
    captureColumnLayout(p);
    ChooseColumnsState s;
    s.original = storedColumnLayout();
    s.layout = s.original;
    INT_PTR r = DialogBoxParamA(p.instance, MAKEINTRESOURCEA(dialogId(IDD_CHOOSE_COLUMNS)), p.mainWindow,
                                chooseColumnsProc, LPARAM(&s));
    if (r != IDOK) return;
    // Cancel, or OK with the same checks and order, leaves the settings and the list alone. Width
    // edits are not part of the comparison.
    if (s.layout.shown == s.original.shown && s.layout.order == s.original.order) return;
    // Read before the new layout is stored, because sortColumnId indexes the columns still built.
    const int32_t sortId = sortColumnId(p);
    storeColumnLayout(s.layout);
    std::vector<int32_t> shown = list::shownColumns(s.layout);
    auto at = std::find(shown.begin(), shown.end(), sortId);
    // The sort stays on the same column at its new position; for example, hiding the column before
    // it moves sortcol from 1 to 0. If the sort column itself was hidden, position 0 is used.
    appSettings().list.sortcol = at == shown.end() ? 0 : int32_t(at - shown.begin());
    buildListColumns(p);
    refillList(p);
}

// The list header's menu 130 at the pointer.
LRESULT CALLBACK headerProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR) {
    // The end of a drag or a resize: the control has applied it once this
    // message is through, so the layout is read afterwards (message 1033).
    if (message == WM_LBUTTONUP) PostMessageA(g_program->mainWindow, kCaptureColumnsMessage, 0, 0);
    // The coordinates are signed header-client coordinates, converted to the screen for the popup.
    if (message == WM_RBUTTONUP) {
        POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
        ClientToScreen(header, &pt);
        HMENU menu = buildMenu({MenuItem{cmd::HeaderCustomize, "Customize...", {}}}, true);
        refreshMenuStates(menu, commandEnabled);
        // The menu's owner is the main window, so its command goes there. TrackPopupMenu returns
        // only once the menu closes, and the menu is destroyed right after.
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, pt.x, pt.y, 0, g_program->mainWindow, nullptr);
        DestroyMenu(menu);
        return 0;
    }
    // Every other message, including the left-button release noted above, goes on to the header's
    // normal handling.
    return DefSubclassProc(header, message, wParam, lParam);
}

}  // namespace tavrin::shell
