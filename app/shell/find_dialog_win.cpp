// The modeless "Find Events" dialog (2025): the search inputs, the result list
// (a virtual list over rows that hold unique IDs), its sort, its context menu
// 129 and the "Advanced Search In Options" dialog (2052). The search and the
// order of the rows are the portable find_events code.
#include "shell_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/editing/event_clipboard.h"
#include "app/editing/find_events.h"
#include "app/settings/preferences.h"
#include "app/settings/window_placement_win.h"
#include "app/shell/logic/commands.h"
#include "app/shell/logic/help_topics.h"
#include "common/occurrence.h"
#include "menus_win.h"
#include "resources/dialogs/find_events_ids.h"

namespace tavrin::shell {

namespace {

// runSearch turns the selected index straight into FindIn, so these texts must stay in its value
// order.
const char* const kInTexts[] = {"Name field only", "Name and Comment fields", "Comment field only",
                                "All fields"};
// Likewise the index of these texts becomes the FindScope.
const char* const kScopeTexts[] = {"All Events", "Displayed Events", "All Events (all occurrences)",
                                   "Displayed Events (all occurrences)"};
// The selected index is stored in view.findacktype, clamped to 0 through 2.
const char* const kAckTexts[] = {"Both Acknowledged and Un-Acknowledged", "Only Un-Acknowledged",
                                 "Only Acknowledged"};

// One instance lives while the dialog is open: openFindDialog creates it and WM_DESTROY deletes
// it.
struct FindState {
    HWND dialog = nullptr;
    HWND list = nullptr;
    std::vector<editing::FindRow> rows;   // in list order
    bool searched = false;
    // The window rectangle at opening, used as the smallest tracking size, never below 150 pixels
    // each way.
    RECT minimum{};      // the size it opened with
    RECT opened{};       // client rectangle at opening, for the layout
    struct Anchor {
        int id;
        RECT at;          // client rectangle at opening
    };
    // Each control's opening rectangle; layouts always start from these plus the size change, so
    // repeated resizes never accumulate.
    std::vector<Anchor> anchors;
};

// Null when no Find dialog is open; code that may close the dialog checks it again afterwards.
FindState* g_find = nullptr;

editing::FindSort currentSort() {
    editing::FindSort s;
    const int32_t column = appSettings().list.sortcolfind;
    // A stored column outside 0 through 2 falls back to the occurrence column; sortascfind 2 means
    // descending, any other value ascending.
    s.column = (column >= 0 && column <= 2) ? column : editing::FindOccurrence;
    s.ascending = appSettings().list.sortascfind != 2;
    return s;
}

// The event is looked up by unique ID for every cell, so a row whose event is gone shows empty
// cells; column 0 is the name, 1 the occurrence, any other the comment.
std::string cellText(Program& p, const editing::FindRow& row, int column) {
    const int32_t index = findEventByUniqueId(p.table, row.uniqueId);
    if (index < 0) return "";
    const StoredEvent& s = p.table.events[size_t(index)];
    switch (column) {
    case editing::FindName: return editing::findNameCell(s.ev);
    case editing::FindOccurrence: return shortDate(row.date);
    default: return editing::findCommentCell(s.comment);
    }
}

Date pickerDate(HWND dialog, int id) {
    SYSTEMTIME st{};
    DateTime_GetSystemtime(GetDlgItem(dialog, id), &st);
    // Date is built as month, day, year from the picker's SYSTEMTIME.
    return {st.wMonth, st.wDay, st.wYear};
}

void setPickerDate(HWND dialog, int id, const Date& d) {
    SYSTEMTIME st{};
    st.wYear = WORD(d.year);
    st.wMonth = WORD(d.month);
    st.wDay = WORD(d.day);
    DateTime_SetSystemtime(GetDlgItem(dialog, id), GDT_VALID, &st);
}

void showSortArrow(FindState& f) {
    const editing::FindSort sort = currentSort();
    HWND header = ListView_GetHeader(f.list);
    // All three headers lose their arrow; only the sort column gets one back.
    for (int i = 0; i < 3; ++i) {
        HDITEMA item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, i, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (i == sort.column) item.fmt |= sort.ascending ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, i, &item);
    }
}

void showRows(FindState& f) {
    // Selection is cleared because the rows are replaced and old row numbers would name other
    // events.
    ListView_SetItemState(f.list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(f.list, int(f.rows.size()), 0);
    showSortArrow(f);
    InvalidateRect(f.list, nullptr, TRUE);
}

void runSearch(Program& p, FindState& f) {
    char text[256] = {};
    GetDlgItemTextA(f.dialog, IDC_FIND_TEXT, text, sizeof text);
    editing::FindQuery q;
    q.text = text;
    // CB_GETCURSEL gives -1 with nothing selected; the clamp turns that into 0 and caps the index
    // at 3.
    q.in = editing::FindIn(std::clamp<LRESULT>(SendDlgItemMessageA(f.dialog, IDC_FIND_IN, CB_GETCURSEL, 0, 0), 0, 3));
    q.scope = editing::FindScope(
        std::clamp<LRESULT>(SendDlgItemMessageA(f.dialog, IDC_FIND_SCOPE, CB_GETCURSEL, 0, 0), 0, 3));
    q.from = pickerDate(f.dialog, IDC_FIND_FROM);
    q.through = pickerDate(f.dialog, IDC_FIND_THROUGH);
    // The acknowledgment filter comes from the setting the options dialog stores, not from a
    // control here.
    q.ack = editing::ackFilterFromSetting(appSettings().view.findacktype);
    std::vector<editing::FindRow> rows;
    // When the search fails, the old rows stay and searched keeps its value.
    if (!editing::findEvents(p.table, q, [](const StoredEvent& s) { return listed(s.ev); }, rows))
        return;
    editing::sortFindRows(p.table, rows, currentSort());
    f.rows.swap(rows);
    f.searched = true;
    showRows(f);
}

// The selected rows in list order.
std::vector<editing::FindRow> selectedRows(FindState& f) {
    std::vector<editing::FindRow> out;
    int i = -1;
    while ((i = ListView_GetNextItem(f.list, i, LVNI_SELECTED)) >= 0)
        if (size_t(i) < f.rows.size()) out.push_back(f.rows[size_t(i)]);
    return out;
}

void afterTableChange(Program& p) {
    sortEventTable(p.table);
    saveTable(p);
    refillList(p);
    alarmScheduler().rebuildDueList();
    calendarEventsChanged(p);
}

void editRow(Program& p, FindState& f) {
    std::vector<editing::FindRow> rows = selectedRows(f);
    // Editing needs exactly one selected row.
    if (rows.size() != 1) return;
    const int32_t index = findEventByUniqueId(p.table, rows[0].uniqueId);
    if (index < 0) return;
    editEventAt(p, index);
    // The search runs again so the rows show the edited event; g_find is read afresh because f can
    // be freed while the edit dialog runs.
    if (g_find) runSearch(p, *g_find);   // the dialog may have gone meanwhile
}

void deleteRows(Program& p, FindState& f) {
    if (refusedWhileBusy()) return;
    const std::vector<editing::FindRow> rows = selectedRows(f);
    if (rows.empty()) return;
    // Several rows can name one event, one per occurrence, so the events can be fewer than the
    // rows.
    const std::vector<editing::FoundEvent> events = editing::collectFoundEvents(p.table, rows);
    if (rows.size() == 1) {
        if (events.empty()) return;
        const Event& e = p.table.events[size_t(events[0].index)].ev;
        char question[512];
        std::snprintf(question, sizeof question, "Delete '%s' %s Event?", fieldText(e.name).c_str(),
                      eventTypeText(e.type));
        // One row asks by the event's name and type; answering No leaves the table untouched.
        if (showMessage(question, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) return;
        deleteEvent(p.table, events[0].index, true);
    } else {
        if (events.size() <= 1) return;   // the rows name a single event: nothing happens
        char question[64];
        // The count is of events, not rows: five rows of two events ask "Delete 2 Events?".
        std::snprintf(question, sizeof question, "Delete %d Events?", int(events.size()));
        if (showMessage(question, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) return;
        std::vector<int32_t> indexes;
        for (const editing::FoundEvent& e : events) indexes.push_back(e.index);
        deleteEvents(p.table, indexes, true);
    }
    // The main window follows the table first, then the results are searched again.
    afterTableChange(p);
    runSearch(p, f);
}

void copyResults(Program& p, FindState& f) {
    std::vector<std::vector<std::string>> cells;
    // Each selected row in list order gives its three cells, looked up afresh.
    for (const editing::FindRow& r : selectedRows(f))
        cells.push_back({cellText(p, r, 0), cellText(p, r, 1), cellText(p, r, 2)});
    const std::string text = editing::searchResultsText(cells);
    // One byte more for the NUL copied with the text.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!h) {
        showMessage("Insufficient memory error.");
        return;
    }
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    if (!OpenClipboard(f.dialog)) {
        GlobalFree(h);
        showMessage("Failed to open the clipboard");
        return;
    }
    EmptyClipboard();
    // Once set the clipboard owns the memory; only a failed set frees it here.
    if (!SetClipboardData(CF_TEXT, h)) GlobalFree(h);
    CloseClipboard();
}

void runMenuCommand(Program& p, FindState& f, int32_t id) {
    // The indexes are collected for every command, whether it uses them or not.
    std::vector<int32_t> indexes;
    for (const editing::FoundEvent& e : editing::collectFoundEvents(p.table, selectedRows(f)))
        indexes.push_back(e.index);
    switch (id) {
    case findcmd::Edit: editRow(p, f); break;
    case findcmd::Delete: deleteRows(p, f); break;
    // The dialog, not the main window, opens the clipboard.
    case findcmd::CopyEvents: copyEvents(p, f.dialog, indexes); break;
    case findcmd::CopyResults: copyResults(p, f); break;
    case findcmd::IcalSave: exportEvents(p, indexes, true); break;
    case findcmd::IcalMail: forwardEvents(p, indexes); break;
    default: break;
    }
}

void contextMenu(Program& p, FindState& f, POINT screen) {
    if (ListView_GetSelectedCount(f.list) == 0) return;
    HMENU menu = buildMenu(findResultsMenu(), true);
    // Edit is greyed when more than one row is selected, matching editRow's one-row rule.
    if (ListView_GetSelectedCount(f.list) > 1) EnableMenuItem(menu, findcmd::Edit, MF_BYCOMMAND | MF_GRAYED);
    if (screen.x == -1 && screen.y == -1) {   // from the keyboard: at the focused row
        RECT r{};
        // With no focused row GetNextItem gives -1, which max turns into row 0; the menu opens
        // below that row's label.
        ListView_GetItemRect(f.list, std::max(0, ListView_GetNextItem(f.list, -1, LVNI_FOCUSED)), &r, LVIR_LABEL);
        screen = {r.left, r.bottom};
        ClientToScreen(f.list, &screen);
    }
    // TPM_RETURNCMD returns the chosen ID instead of posting it; 0 means the menu was dismissed.
    const int32_t id = int32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                                              f.dialog, nullptr));
    DestroyMenu(menu);
    if (id) runMenuCommand(p, f, id);
}

// Dialog 2052: the acknowledgment filter; OK (or closing the window) stores it.
INT_PTR CALLBACK optionsProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        HWND combo = GetDlgItem(dlg, IDC_FIND_ACKTYPE);
        for (const char* t : kAckTexts) SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(t));
        SendMessageA(combo, CB_SETCURSEL, WPARAM(editing::ackFilterFromSetting(appSettings().view.findacktype)), 0);
        return TRUE;
    }
    case WM_CLOSE:
        SendMessageA(dlg, WM_COMMAND, IDOK, 0);
        return TRUE;
    case WM_HELP:
        openHelpAt(*g_program, helpTopicOf("Advanced Search In Options"));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            LRESULT sel = SendDlgItemMessageA(dlg, IDC_FIND_ACKTYPE, CB_GETCURSEL, 0, 0);
            // With nothing selected CB_GETCURSEL gives -1, stored as 0 after the clamp.
            appSettings().view.findacktype = int32_t(std::clamp<LRESULT>(sel, 0, 2));
            EndDialog(dlg, IDOK);
        } else if (LOWORD(wParam) == IDCANCEL) {
            // Escape and Cancel keep the stored choice.
            EndDialog(dlg, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

// The list grows in both directions, the search text in width; "In:" with its
// combo box and the buttons keep their distance to the right edge.
void layoutFind(FindState& f) {
    RECT now;
    GetClientRect(f.dialog, &now);
    // The change is measured against the opening client size: a dialog 40 pixels wider moves the
    // buttons 40 right and widens the list and the text by 40.
    const int dx = (now.right - now.left) - (f.opened.right - f.opened.left);
    const int dy = (now.bottom - now.top) - (f.opened.bottom - f.opened.top);
    for (const FindState::Anchor& a : f.anchors) {
        RECT r = a.at;
        switch (a.id) {
        case IDC_FIND_RESULTS: r.right += dx; r.bottom += dy; break;
        case IDC_FIND_TEXT: r.right += dx; break;
        // The "In:" label, its combo box, Go, Cancel and Help only move sideways.
        default: OffsetRect(&r, dx, 0); break;
        }
        SetWindowPos(GetDlgItem(f.dialog, a.id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(f.dialog, nullptr, TRUE);
}

// The empty list after a search says so, centred in the grey text colour.
LRESULT CALLBACK resultsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    // The list paints itself first; the notice is drawn over it only after a search that found
    // nothing.
    LRESULT r = DefSubclassProc(hwnd, message, wParam, lParam);
    if (message == WM_PAINT && g_find && g_find->searched && g_find->rows.empty()) {
        HDC dc = GetDC(hwnd);
        RECT client;
        GetClientRect(hwnd, &client);
        RECT header{};
        GetWindowRect(ListView_GetHeader(hwnd), &header);
        // The notice starts 8 pixels below the header.
        client.top += header.bottom - header.top + 8;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
        DrawTextA(dc, "There were no search results.", -1, &client, DT_CENTER | DT_TOP | DT_SINGLELINE);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
    }
    return r;
}

void initFind(Program& p, FindState& f, HWND dlg) {
    f.dialog = dlg;
    f.list = GetDlgItem(dlg, IDC_FIND_RESULTS);
    // 254 chars plus the NUL fit runSearch's 256-char buffer.
    SendDlgItemMessageA(dlg, IDC_FIND_TEXT, EM_LIMITTEXT, 254, 0);
    for (const char* t : kInTexts) SendDlgItemMessageA(dlg, IDC_FIND_IN, CB_ADDSTRING, 0, LPARAM(t));
    SendDlgItemMessageA(dlg, IDC_FIND_IN, CB_SETCURSEL, 0, 0);
    for (const char* t : kScopeTexts) SendDlgItemMessageA(dlg, IDC_FIND_SCOPE, CB_ADDSTRING, 0, LPARAM(t));
    SendDlgItemMessageA(dlg, IDC_FIND_SCOPE, CB_SETCURSEL, 0, 0);
    // Without a known today the local clock gives the year; the pickers span that whole year.
    const int32_t year = p.today.year > 0 ? p.today.year : localNow().date.year;
    setPickerDate(dlg, IDC_FIND_FROM, {1, 1, year});
    setPickerDate(dlg, IDC_FIND_THROUGH, {12, 31, year});

    ListView_SetExtendedListViewStyle(f.list, LVS_EX_FULLROWSELECT);
    HDC dc = GetDC(f.list);
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(f.list, WM_GETFONT, 0, 0)));
    auto width = [&](const char* text) {
        SIZE s{};
        GetTextExtentPoint32A(dc, text, int(strlen(text)), &s);
        return int(s.cx);
    };
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    // The widths are measured in the list's font; the comment column gets what is left of 325
    // dialog units after the other columns, the edges and a scroll bar, but never less than its
    // own header with padding.
    const int nameWidth = width("Default Name Width") + 16;
    const int dateWidth = width("Occurrence") + 2 * (int(tm.tmAveCharWidth) * 3 / 2 + 2 * edge) + 8;
    RECT units{0, 0, 325, 0};
    MapDialogRect(dlg, &units);
    int commentWidth = units.right - nameWidth - dateWidth - 2 * edge - GetSystemMetrics(SM_CXVSCROLL);
    commentWidth = std::max(commentWidth, width("Comment") + int(tm.tmAveCharWidth) * 3 / 2 + 2 * edge);
    SelectObject(dc, old);
    ReleaseDC(f.list, dc);
    const char* headers[] = {"Name", "Occurrence", "Comment"};
    const int widths[] = {nameWidth, dateWidth, commentWidth};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        c.pszText = const_cast<char*>(headers[i]);
        c.cx = widths[i];
        c.iSubItem = i;
        ListView_InsertColumn(f.list, i, &c);
    }
    // Subclass ID 1 is the one closeFind removes.
    SetWindowSubclass(f.list, resultsProc, 1, 0);
    showSortArrow(f);

    GetClientRect(dlg, &f.opened);
    for (int id : {IDC_FIND_TEXT, IDC_FIND_IN_LABEL, IDC_FIND_IN, IDC_FIND_GO, IDCANCEL, IDC_FIND_HELP,
                   IDC_FIND_RESULTS}) {
        RECT r;
        GetWindowRect(GetDlgItem(dlg, id), &r);
        // The anchors are kept in dialog client coordinates, the ones SetWindowPos takes for child
        // controls.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
        f.anchors.push_back({id, r});
    }
    GetWindowRect(dlg, &f.minimum);
    RECT placed{};
    RECT minimum{0, 0, std::max<LONG>(150, f.minimum.right - f.minimum.left),
                 std::max<LONG>(150, f.minimum.bottom - f.minimum.top)};
    // The stored placement under "FIND" is restored, then the controls are laid out for the
    // restored size.
    RestoreWindowPlacement(dlg, &placed, "FIND", &minimum);
    layoutFind(f);
}

void closeFind(FindState& f) {
    // The placement is saved before the window goes.
    SaveWindowPlacement(f.dialog, "FIND");
    RemoveWindowSubclass(f.list, resultsProc, 1);
    // DestroyWindow sends WM_DESTROY, which deletes g_find, so f must not be used after this call.
    DestroyWindow(f.dialog);
}

INT_PTR findMessage(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    Program& p = *g_program;
    // g_find exists before the dialog is created, so WM_INITDIALOG finds it; the size messages
    // still check it for null.
    FindState* f = g_find;
    switch (message) {
    case WM_INITDIALOG:
        initFind(p, *f, dlg);
        return TRUE;
    case WM_GETMINMAXINFO:
        // minimum is filled only by initFind; size requests before that keep the system's limits.
        if (f && f->minimum.right > f->minimum.left) {
            auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
            mm->ptMinTrackSize.x = std::max<LONG>(150, f->minimum.right - f->minimum.left);
            mm->ptMinTrackSize.y = std::max<LONG>(150, f->minimum.bottom - f->minimum.top);
        }
        return TRUE;
    case WM_SIZE:
        if (f && !f->anchors.empty()) layoutFind(*f);
        return TRUE;
    case WM_CLOSE:
        // Closing the window and Cancel both go through closeFind, so the placement is saved
        // either way.
        closeFind(*f);
        return TRUE;
    case WM_DESTROY:
        delete g_find;
        g_find = nullptr;
        return TRUE;
    case WM_HELP:
        openHelpKeyword(p, "find event");
        return TRUE;
    case WM_CONTEXTMENU:
        // The coordinates are read as signed shorts so negative screen positions survive; -1, -1
        // from the keyboard reaches contextMenu unchanged.
        if (HWND(wParam) == f->list) contextMenu(p, *f, {short(LOWORD(lParam)), short(HIWORD(lParam))});
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_FIND_GO:
        // Enter in the dialog (IDOK) searches like the Go button.
        case IDOK: runSearch(p, *f); break;
        case IDCANCEL: closeFind(*f); break;
        case IDC_FIND_HELP: openHelpKeyword(p, "find event"); break;
        case IDC_FIND_ADVANCED:
            // The options dialog is modal over the Find dialog; its choice is used by the next
            // search.
            DialogBoxParamA(p.instance, MAKEINTRESOURCEA(dialogId(IDD_FIND_OPTIONS)), dlg, optionsProc, 0);
            break;
        }
        return TRUE;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->hwndFrom != f->list) return FALSE;
        switch (hdr->code) {
        case LVN_GETDISPINFOA: {
            auto* di = reinterpret_cast<NMLVDISPINFOA*>(lParam);
            // The virtual list asks for each cell's text; a row number past the results leaves the
            // cell as given.
            if ((di->item.mask & LVIF_TEXT) && size_t(di->item.iItem) < f->rows.size())
                lstrcpynA(di->item.pszText, cellText(p, f->rows[size_t(di->item.iItem)], di->item.iSubItem).c_str(),
                          di->item.cchTextMax);
            return TRUE;
        }
        case LVN_COLUMNCLICK: {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
            // The new sort is stored as 1 for ascending, 2 for descending, the values currentSort
            // reads back.
            const editing::FindSort sort = editing::headerClicked(currentSort(), nm->iSubItem);
            appSettings().list.sortcolfind = sort.column;
            appSettings().list.sortascfind = sort.ascending ? 1 : 2;
            // The current rows are sorted again without searching anew.
            editing::sortFindRows(p.table, f->rows, sort);
            showRows(*f);
            return TRUE;
        }
        case LVN_ITEMCHANGED: {
            auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
            // Only a row that just became selected, while it is the only selection, moves the
            // calendar to its occurrence date.
            if ((nm->uNewState & LVIS_SELECTED) && !(nm->uOldState & LVIS_SELECTED) && nm->iItem >= 0 &&
                size_t(nm->iItem) < f->rows.size() && ListView_GetSelectedCount(f->list) == 1) {
                applyCalendarUpdate(p, views::GoToDate(p.view, f->rows[size_t(nm->iItem)].date, false));
                InvalidateRect(p.mainWindow, nullptr, FALSE);
            }
            return TRUE;
        }
        case NM_DBLCLK:
            editRow(p, *f);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// No exception leaves the dialog procedure: running out of memory ends the
// step with the usual message.
INT_PTR CALLBACK findProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return findMessage(dlg, message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.");
        return TRUE;
    }
}

}  // namespace

void openFindDialog(Program& p) {
    // Only one Find dialog exists; asking again brings it to the front.
    if (g_find) {
        SetForegroundWindow(g_find->dialog);
        return;
    }
    // The state must exist before the dialog is created, because WM_INITDIALOG fills it.
    g_find = new FindState;
    HWND dlg = CreateDialogParamA(p.instance, MAKEINTRESOURCEA(dialogId(IDD_FIND_EVENTS)), p.mainWindow, findProc, 0);
    if (!dlg) {
        // If the dialog cannot be created the state is freed, so g_find stays null.
        delete g_find;
        g_find = nullptr;
        return;
    }
    ShowWindow(dlg, SW_SHOW);
}

void closeFindDialog() {
    if (g_find && g_find->dialog) closeFind(*g_find);
}

// The message loop routes messages through here so the modeless dialog handles Tab and Enter; true
// means the message is handled and must not be dispatched again.
bool findDialogMessage(MSG& msg) {
    return g_find && g_find->dialog && IsDialogMessageA(g_find->dialog, &msg);
}

}  // namespace tavrin::shell
