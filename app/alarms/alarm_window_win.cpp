/*
 * Runs the Event Alarm window on Win32. AlarmWindows::open builds a Window record and creates the
 * dialog. It fills the list view with the items the scheduler lets this window claim, performs
 * their sound, task and e-mail actions, and then runs its own message loop until the dialog is
 * destroyed. Each row carries its item's event key as lParam, and every row lookup, sort and
 * acknowledgment goes back to the AlarmScheduler by that key. dialogProc reaches the Window
 * through a window property set at WM_INITDIALOG. On WM_DESTROY it saves placement, frees the font
 * and image lists, and sets done so the loop in open ends.
 */
#include "alarm_window_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alarm_actions.h"
#include "alarm_window_rules.h"
#include "app/settings/app_settings.h"
#include "app/settings/pref_store.h"
#include "common/env.h"

namespace tavrin {

namespace {

using namespace alarm_window_ids;

// Registered by registerClass as a dialog class (DefDlgProcA with DLGWINDOWEXTRA).
const char kClassName[] = "TavrinAlarmWindow";
// The list's images (resources/gen/draw_icons.py draws them).
constexpr int kTypeIconBase = 2060;      // + event type
// Loaded with a 16-pixel image width. State image index n shows the strip's image n-1, so the
// values 1..4 from alarmCheckImage pick the four boxes. Magenta pixels become transparent through
// kMaskColour.
constexpr int kCheckBoxStrip = 2070;     // four 16 x 16 check boxes
// Image 0 is the ascending arrow and image 1 the descending one, as headerArrowImage picks them.
constexpr int kHeaderArrows = 2071;      // two 8 x 8 arrows
constexpr COLORREF kMaskColour = RGB(255, 0, 255);
const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November",
                               "December"};

// Owned by the unique_ptr in AlarmWindows::open and reached from the HWND through the TavrinAlarm
// property. It lives until open's message loop ends after WM_DESTROY.
struct Window {
    AlarmWindowState state;
    AlarmScheduler* scheduler = nullptr;
    HWND hwnd = nullptr;
    HWND list = nullptr;
    HFONT font = nullptr;   // the list font, when one is stored or chosen
    HIMAGELIST icons = nullptr;    // row icons by event type
    HIMAGELIST checks = nullptr;   // the four check-box images
    HIMAGELIST arrows = nullptr;   // the header's sort arrows
    POINT minSize{150, 150};
    // The baseline layout compares against to find how far the client area grew or shrank.
    RECT client{};          // the client size the controls were laid out for
    // True while fill inserts rows. The LVN_ITEMCHANGED notifications those inserts raise then do
    // not write acknowledgments back to the scheduler.
    bool filling = false;
    // Set by WM_DESTROY; it ends the message loop in open.
    bool done = false;
};

// The handles of the open alarm windows, in opening order. open appends, WM_DESTROY erases, and
// count, window and closeAll read the list.
std::vector<HWND>& openWindows() {
    static std::vector<HWND> windows;
    return windows;
}

// Shared by all windows and replaced by setHooks. Any hook may be empty, and each caller tests it
// before use.
AlarmWindowHooks& hooks() {
    static AlarmWindowHooks h;
    return h;
}

// Set when a looping sound starts. The next WM_DESTROY of any alarm window stops the sound and
// clears the flag.
bool& loopingSound() {
    static bool on = false;
    return on;
}

// Null before WM_INITDIALOG and after WM_DESTROY removes the property.
Window* windowOf(HWND h) { return reinterpret_cast<Window*>(GetPropA(h, "TavrinAlarm")); }

// ---- Rows ----------------------------------------------------------------------

uint32_t rowKey(HWND list, int row) {
    // Reads the row's lParam, which fill set to the due item's event key.
    LVITEMA lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = row;
    SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&lv));
    return uint32_t(lv.lParam);
}

int rowCount(const Window& w) { return int(SendMessageA(w.list, LVM_GETITEMCOUNT, 0, 0)); }

// Returns -1 with no selection. The row helpers below treat any negative row as no row.
int selectedRow(const Window& w) { return ListView_GetNextItem(w.list, -1, LVNI_SELECTED); }

// The event of a row, resolved by its unique ID; -1 when it no longer exists.
int32_t rowEvent(const Window& w, int row) {
    if (row < 0) return -1;
    return w.scheduler->eventIndexOf(rowKey(w.list, row));
}

const DueItem* rowItem(const Window& w, int row) {
    // Null for a negative row or when the due list no longer holds the row's key.
    return row < 0 ? nullptr : w.scheduler->dueList().find(rowKey(w.list, row));
}

// The row's check-box image (alarmCheckImage): 2 and 4 are acknowledged.
int32_t rowImage(const Window& w, int row) {
    // The state image index sits in bits 12..15 of the item state. The shift turns it into 1..4,
    // or 0 when no image is set.
    return int32_t((SendMessageA(w.list, LVM_GETITEMSTATE, WPARAM(row), LVIS_STATEIMAGEMASK) &
                    LVIS_STATEIMAGEMASK) >> 12);
}

bool rowChecked(const Window& w, int row) { return checkImageAcknowledged(rowImage(w, row)); }

void setRowImage(Window& w, int row, int32_t image) {
    LVITEMA lv{};
    lv.stateMask = LVIS_STATEIMAGEMASK;
    // Only the state image bits change, since stateMask names only them.
    lv.state = INDEXTOSTATEIMAGEMASK(UINT(image));
    SendMessageA(w.list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&lv));
}

void updateSnoozeControls(Window& w) {
    std::vector<bool> checks;
    // Reads every row's checked flag. The one result enables or disables the Snooze button, the
    // For label and the combo together.
    for (int i = 0, n = rowCount(w); i < n; ++i) checks.push_back(rowChecked(w, i));
    BOOL enable = snoozeEnabled(w.scheduler->quitAfterStartupCheck(), checks);
    for (int id : {kSnooze, kFor, kSnoozeCombo}) EnableWindow(GetDlgItem(w.hwnd, id), enable);
}

AlarmCellFormat cellFormat() {
    AlarmCellFormat f;
    // Built once per fill or rename, so every cell of a pass uses the same today and the same
    // settings. showtimeinname defaults to on.
    f.today = today();
    f.showTimeInName = settingInt("alarmlist", "showtimeinname", 1) != 0;
    f.timeFormat = hooks().timeFormat;
    f.dateFormat = hooks().dateFormat;
    return f;
}

void setRowTexts(Window& w, int row, const StoredEvent& s, const Date& occurrence,
                 const AlarmCellFormat& f) {
    // Writes all nine cells, column 0 included. This replaces the empty text the item was inserted
    // with.
    for (int col = 0; col < kAlarmColumnCount; ++col) {
        std::string text = alarmCellText(s, occurrence, col, f);
        LVITEMA sub{};
        sub.iSubItem = col;
        sub.pszText = const_cast<char*>(text.c_str());
        SendMessageA(w.list, LVM_SETITEMTEXTA, WPARAM(row), LPARAM(&sub));
    }
}

int CALLBACK compareRows(LPARAM a, LPARAM b, LPARAM context) {
    // The list view calls this with two row lParams, both event keys. A key whose item or event is
    // gone, or a missing table, compares as equal.
    const Window& w = *reinterpret_cast<const Window*>(context);
    const AlarmScheduler& sched = *w.scheduler;
    const DueItem* x = sched.dueList().find(uint32_t(a));
    const DueItem* y = sched.dueList().find(uint32_t(b));
    int32_t ex = sched.eventIndexOf(uint32_t(a)), ey = sched.eventIndexOf(uint32_t(b));
    if (!x || !y || ex < 0 || ey < 0 || !sched.table()) return 0;
    const EventTable& t = *sched.table();
    return compareAlarmRows(t.events[size_t(ex)], x->occurrence(), t.events[size_t(ey)],
                            y->occurrence(), w.state.sortColumn, w.state.sortDirection, today());
}

void sortRows(Window& w) {
    // LVM_SORTITEMS takes the Window as the context in wParam and the callback in lParam.
    SendMessageA(w.list, LVM_SORTITEMS, WPARAM(&w), LPARAM(compareRows));
    HWND header = ListView_GetHeader(w.list);
    for (int col = 0; col < kAlarmColumnCount; ++col) {
        HDITEMA hd{};
        hd.mask = HDI_FORMAT;
        SendMessageA(header, HDM_GETITEMA, WPARAM(col), LPARAM(&hd));
        hd.mask = HDI_FORMAT | HDI_IMAGE;
        // Clears the arrow flags on every column, so only the sort column shows an arrow. Without
        // the arrow image list, no column shows one.
        hd.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN | HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
        if (col == w.state.sortColumn && w.arrows) {
            hd.fmt |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
            // A sortDirection of 2 gives image 1, the descending arrow; any other value gives 0.
            hd.iImage = headerArrowImage(w.state.sortDirection);
        }
        SendMessageA(header, HDM_SETITEMA, WPARAM(col), LPARAM(&hd));
    }
}

// The sound, task and e-mail of an item just added (the check's windows only).
void performActions(Window& w, int32_t eventIndex, const Date& occurrence) {
    EventTable* table = w.scheduler->mutableTable();
    // An event index outside the table ends the call without any action.
    if (!table || eventIndex < 0 || eventIndex >= table->count()) return;
    Event& ev = table->events[size_t(eventIndex)].ev;
    const Date t = today();
    // alarmActions decides from the window's mode and the safestartup setting, which defaults to
    // 0.
    AlarmActions a = alarmActions(ev, occurrence, t, AlarmWindowMode(w.state.mode),
                                  settingInt("startup", "safestartup", 0) != 0);
    if (a.sound) {
        // Paints the list before a sound starts.
        UpdateWindow(w.list);
        std::string file = fieldText(ev.alarmSoundFile);
        // With alarmloops set, a looping sound that starts sets loopingSound, which WM_DESTROY
        // uses to stop it.
        if (settingInt("alarmlist", "alarmloops", 0)) {
            if (alarmSound().play(file, true)) loopingSound() = true;
        } else {
            alarmSound().play(file, false);
        }
    }
    if (a.task) runTaskProgram(fieldText(ev.taskProgram), false);
    if (a.email) {
        // fill holds the mouse capture. It is released while the mail goes out and taken back
        // afterwards, so fill's own ReleaseCapture still has a capture to end.
        ReleaseCapture();
        ReminderMailResult r = sendReminderEmail(w.hwnd, *table, eventIndex);
        if (r == ReminderMailResult::Sent) {
            // Saved at once, so that a reload cannot mail the reminder twice.
            ev.emailSentMonth = t.month;
            ev.emailSentDay = t.day;
            ev.emailSentYear = t.year;
            // The save runs only when the host has a saveCalendar callback.
            AlarmHost& host = w.scheduler->host();
            if (host.saveCalendar) host.saveCalendar(*table);
        } else if (r == ReminderMailResult::Unavailable) {
            OutputDebugStringA("Tavrin: e-mail reminders are not available in this build\n");
        }
        SetCapture(w.hwnd);
    }
}

// Fills the list with the items that fire at the window's check, claiming
// them; with act, performs their actions.
void fill(Window& w, bool act) {
    // Claims items for this window at the state's check moment. The last argument is true only in
    // ModeUser. Rows are rebuilt from scratch on every call.
    AlarmScheduler& sched = *w.scheduler;
    // The wait cursor and the capture last until the rows are sorted; then the old cursor comes
    // back.
    HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    SetCapture(w.hwnd);
    w.filling = true;
    // Deleting every row first lets fill serve after an edit or delete as well as at opening.
    SendMessageA(w.list, LVM_DELETEALLITEMS, 0, 0);
    const AlarmCellFormat format = cellFormat();
    const std::vector<int32_t> claimed =
        sched.claimFiringItems(w.hwnd, w.state.moment(), w.state.mode == ModeUser);
    int row = 0;
    for (int32_t i : claimed) {
        // claimed holds positions in the due list. Each becomes an event key and then an index
        // into the table, and items whose event is gone get no row.
        const DueItem item = sched.dueList().items()[size_t(i)];
        int32_t e = sched.eventIndexOf(item.eventKey);
        if (!sched.table() || e < 0) continue;
        const StoredEvent& s = sched.table()->events[size_t(e)];
        LVITEMA lv{};
        lv.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE | LVIF_STATE;
        // Rows go in in claim order; sortRows orders them afterwards.
        lv.iItem = row;
        lv.pszText = const_cast<char*>("");
        lv.lParam = LPARAM(item.eventKey);
        lv.iImage = alarmRowIcon(s.ev.type);
        lv.stateMask = LVIS_STATEIMAGEMASK;
        // The first image comes from the item's stored acknowledgment. For example, an
        // unacknowledged item whose occurrence is before today gets image 3.
        lv.state = INDEXTOSTATEIMAGEMASK(
            UINT(alarmCheckImage(item.acknowledgeChecked != 0, item.occurrence(), format.today)));
        int at = int(SendMessageA(w.list, LVM_INSERTITEMA, 0, LPARAM(&lv)));
        // A failed insert stops the loop with a warning. Rows already inserted stay and are still
        // sorted.
        if (at < 0) {
            showMessage("Insufficient memory error.", PromptButtons::Ok, PromptIcon::Warning);
            break;
        }
        setRowTexts(w, at, s, item.occurrence(), format);
        ++row;
        // Actions run for each row right after the row exists, and only when act is true.
        if (act) performActions(w, e, item.occurrence());
    }
    sortRows(w);
    // Cleared before updateSnoozeControls, so later image changes reach the scheduler again.
    w.filling = false;
    ReleaseCapture();
    SetCursor(oldCursor);
    updateSnoozeControls(w);
}

// ---- Columns, font, placement ------------------------------------------------------

int textWidth(HWND list, const char* text) {
    return int(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, LPARAM(text)));
}

void createColumns(Window& w) {
    const AppSettings::AlarmList& a = appSettings().alarmlist;
    HDC dc = GetDC(w.list);
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(w.list, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(w.list, dc);
    // Example: an average character width of 7 and a 2-pixel edge give 7*3/2 = 10, plus 4, a
    // margin of 14 pixels.
    const int margin = tm.tmAveCharWidth * 3 / 2 + 2 * GetSystemMetrics(SM_CXEDGE);
    // 406 dialog units, in pixels, are the total width the columns fill by default.
    RECT units{0, 0, 406, 1};
    MapDialogRect(w.hwnd, &units);
    int widths[kAlarmColumnCount];
    for (int col = 0; col < kAlarmColumnCount; ++col)
        widths[col] = textWidth(w.list, alarmColumn(col).header) + margin;
    // Some columns are sized from sample texts instead of their headers. The e-mail column copies
    // the alarm column's width.
    widths[AlarmColName] = textWidth(w.list, "Default Name Width") + 16;
    widths[AlarmColDay] = 2 * textWidth(w.list, "Day") + margin;
    widths[AlarmColEmail] = widths[AlarmColAlarm];
    widths[AlarmColType] = textWidth(w.list, "Anniversary") + margin;
    int used = 0;
    for (int col = 0; col < AlarmColComment; ++col) used += widths[col];
    // The comment column takes what is left of the 406-unit width, but never less than its header.
    // For example, 700 pixels in all with 560 used gives 140.
    widths[AlarmColComment] = std::max(widths[AlarmColComment], int(units.right) - used);
    for (int col = 0; col < kAlarmColumnCount; ++col) {
        const AlarmColumnInfo& info = alarmColumn(col);
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        c.fmt = info.align == ColumnAlign::Right    ? LVCFMT_RIGHT
                : info.align == ColumnAlign::Centre ? LVCFMT_CENTER
                                                    : LVCFMT_LEFT;
        c.pszText = const_cast<char*>(info.header);
        // A stored width of 0 or more wins; a negative one takes the computed width.
        c.cx = a.widthcol[col] >= 0 ? a.widthcol[col] : widths[col];
        c.iSubItem = col;
        SendMessageA(w.list, LVM_INSERTCOLUMNA, WPARAM(col), LPARAM(&c));
    }
    // The stored order when it is a permutation of the nine columns.
    int order[kAlarmColumnCount];
    bool seen[kAlarmColumnCount] = {};
    bool valid = true;
    for (int i = 0; i < kAlarmColumnCount && valid; ++i) {
        order[i] = a.colmord[i];
        // Checking stops at the first entry that is out of range or repeated. An order listing
        // column 3 twice leaves the list's default order in place.
        valid = order[i] >= 0 && order[i] < kAlarmColumnCount && !seen[order[i]];
        if (valid) seen[order[i]] = true;
    }
    if (valid) SendMessageA(w.list, LVM_SETCOLUMNORDERARRAY, kAlarmColumnCount, LPARAM(order));
}

void saveColumns(Window& w) {
    AppSettings::AlarmList& a = appSettings().alarmlist;
    int widths[kAlarmColumnCount];
    bool any = false;
    for (int col = 0; col < kAlarmColumnCount; ++col) {
        widths[col] = int(SendMessageA(w.list, LVM_GETCOLUMNWIDTH, WPARAM(col), 0));
        // When every width reads 0, nothing is stored.
        any = any || widths[col] != 0;
    }
    if (!any) return;
    int order[kAlarmColumnCount];
    // A failed order read also stores nothing, so widths and order are written together or not at
    // all.
    if (!SendMessageA(w.list, LVM_GETCOLUMNORDERARRAY, kAlarmColumnCount, LPARAM(order))) return;
    for (int col = 0; col < kAlarmColumnCount; ++col) {
        a.widthcol[col] = widths[col];
        a.colmord[col] = order[col];
    }
}

bool fontIsStored(const FontBlock& block) {
    // A block with every byte zero counts as no stored font.
    return std::any_of(block.begin(), block.end(), [](uint8_t b) { return b != 0; });
}

void applyListLook(Window& w) {
    const AppSettings::List& l = appSettings().list;
    // Only the low 24 bits, the RGB part, are used as the colour.
    ListView_SetTextColor(w.list, COLORREF(l.alarmtextcolor) & 0xFFFFFF);
    if (fontIsStored(l.alarmlistfont)) {
        LOGFONTA lf{};
        // Copies at most the size of a LOGFONTA from the stored block.
        std::memcpy(&lf, l.alarmlistfont.data(), std::min(sizeof lf, l.alarmlistfont.size()));
        if (HFONT f = CreateFontIndirectA(&lf)) {
            // The new font is set on the list before the old one is deleted, so the list never
            // holds a deleted font. From here w.font owns it.
            SendMessageA(w.list, WM_SETFONT, WPARAM(f), TRUE);
            if (w.font) DeleteObject(w.font);
            w.font = f;
        }
    }
}

void chooseListFont(Window& w) {
    LOGFONTA lf{};
    // Starts the dialog from the list's current font, or from DEFAULT_GUI_FONT when the list
    // reports none.
    GetObjectA(HFONT(SendMessageA(w.list, WM_GETFONT, 0, 0)) ? HFONT(SendMessageA(w.list, WM_GETFONT, 0, 0))
                                                            : HFONT(GetStockObject(DEFAULT_GUI_FONT)),
               sizeof lf, &lf);
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = w.hwnd;
    cf.lpLogFont = &lf;
    cf.rgbColors = COLORREF(appSettings().list.alarmtextcolor) & 0xFFFFFF;
    // Sizes are limited to 4..32 points, and the colour starts from the stored text colour.
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_NOSCRIPTSEL;
    cf.nSizeMin = 4;
    cf.nSizeMax = 32;
    if (!ChooseFontA(&cf)) {
        // Cancel leaves CommDlgExtendedError at 0 and shows nothing; any other failure shows its
        // code.
        if (DWORD code = CommDlgExtendedError()) {
            char text[32];
            std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(code));
            MessageBoxA(w.hwnd, text, "Error", MB_OK);
        }
        return;
    }
    AppSettings::List& l = appSettings().list;
    static_assert(sizeof(LOGFONTA) == 60, "the font block is a LOGFONTA");
    std::memcpy(l.alarmlistfont.data(), &lf, sizeof lf);
    l.alarmtextcolor = int32_t(cf.rgbColors);
    // Only the font block is written to prefStore here; the chosen colour is kept in appSettings.
    prefStore().WritePrefBinary("list", "alarmlistfont", l.alarmlistfont.data(), l.alarmlistfont.size());
    applyListLook(w);
    InvalidateRect(w.list, nullptr, TRUE);
}

// Pairs each stored key with a RECT member, so place and savePlacement handle the four edges
// through one table.
struct PlaceKey {
    const char* key;
    LONG RECT::*field;
};
const PlaceKey kPlaceKeys[] = {{"ALW_WL", &RECT::left},
                               {"ALW_WT", &RECT::top},
                               {"ALW_WR", &RECT::right},
                               {"ALW_WB", &RECT::bottom}};

void place(Window& w, int cascade) {
    RECT r;
    GetWindowRect(w.hwnd, &r);
    AlarmScreen screen;
    screen.width = GetSystemMetrics(SM_CXSCREEN);
    screen.height = GetSystemMetrics(SM_CYSCREEN);
    screen.caption = GetSystemMetrics(SM_CYCAPTION);
    screen.minWidth = w.minSize.x;
    screen.minHeight = w.minSize.y;
    // The default comes from the window's current size and the cascade count.
    WindowRect def = defaultAlarmPlacement(screen, r.right - r.left, r.bottom - r.top, cascade);
    RECT stored{def.left, def.top, def.right, def.bottom};
    for (const PlaceKey& k : kPlaceKeys)
        stored.*k.field = prefStore().ReadPrefInt("alarmlist", k.key, stored.*k.field);
    WindowRect p = savedAlarmPlacement(screen, {stored.left, stored.top, stored.right, stored.bottom},
                                       def, cascade);
    SetWindowPos(w.hwnd, nullptr, p.left, p.top, p.width(), p.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void savePlacement(Window& w) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (!GetWindowPlacement(w.hwnd, &wp)) return;
    // A maximised window stores only ALW_WZ = 1. The edges stored last remain the rectangle to
    // restore to.
    const bool maximised = IsZoomed(w.hwnd) != FALSE;
    if (!maximised) {
        // A minimised window keeps its last normal rectangle.
        RECT r = wp.rcNormalPosition;
        // A window that is neither maximised nor minimised stores its current rectangle.
        if (!IsIconic(w.hwnd)) GetWindowRect(w.hwnd, &r);
        for (const PlaceKey& k : kPlaceKeys) prefStore().WritePrefInt("alarmlist", k.key, r.*k.field);
    }
    prefStore().WritePrefInt("alarmlist", "ALW_WZ", maximised ? 1 : 0);
}

// The buttons, static and combo keep their distance to the bottom edge; the
// list grows in both directions.
void layout(Window& w) {
    RECT now;
    GetClientRect(w.hwnd, &now);
    // dx and dy are the change since the last layout. A client growing from 600 x 400 to 700 x 450
    // gives 100 and 50: the list grows by that much, every control moves down 50, and Help also
    // moves right 100.
    const int dx = now.right - w.client.right, dy = now.bottom - w.client.bottom;
    if (dx == 0 && dy == 0) return;
    RECT lr;
    GetWindowRect(w.list, &lr);
    // Screen coordinates are mapped into the dialog's client area before the move.
    MapWindowPoints(nullptr, w.hwnd, reinterpret_cast<POINT*>(&lr), 2);
    // Sizes stop at 0 when the window shrinks below the laid-out size.
    MoveWindow(w.list, lr.left, lr.top, std::max(0L, lr.right - lr.left + dx),
               std::max(0L, lr.bottom - lr.top + dy), TRUE);
    for (int id : {IDOK, kSnooze, kFor, kSnoozeCombo, kHelp}) {
        HWND c = GetDlgItem(w.hwnd, id);
        RECT cr;
        GetWindowRect(c, &cr);
        MapWindowPoints(nullptr, w.hwnd, reinterpret_cast<POINT*>(&cr), 2);
        int x = id == kHelp ? cr.left + dx : cr.left;
        SetWindowPos(c, nullptr, x, cr.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    w.client = now;
    InvalidateRect(w.hwnd, nullptr, TRUE);
}

std::string title() {
    Date t = today();
    char text[96];
    // The modulo steps keep both indexes inside their tables; month 1 gives index 0, January.
    std::snprintf(text, sizeof text, "Alarms for %s, %s %d, %d", kWeekdays[dayOfWeek(t) % 7],
                  kMonths[(t.month - 1 + 12) % 12], t.day, t.year);
    return text;
}

// ---- Commands --------------------------------------------------------------------------

bool refusedWhileBusy() { return hooks().refusedWhileBusy && hooks().refusedWhileBusy(); }

void endWindow(Window& w) {
    // Columns are saved before DestroyWindow, while the list still exists. Placement is saved
    // later, in WM_DESTROY.
    saveColumns(w);
    DestroyWindow(w.hwnd);
}

void closeWindow(Window& w) {
    // A busy refusal leaves the window open and its items untouched.
    if (refusedWhileBusy()) return;
    // Hands the window's items back with 0 hours, 0 minutes and false before the window ends.
    w.scheduler->dismissWindowItems(w.hwnd, 0, 0, false);
    endWindow(w);
}

void snooze(Window& w) {
    char text[128] = {};
    GetDlgItemTextA(w.hwnd, kSnoozeCombo, text, sizeof text);
    int32_t hours = 0, minutes = 0;
    // The text is parsed before anything changes, so a bad format leaves the window open.
    if (!parseSnoozeText(text, hours, minutes)) {
        showMessage("Snooze time specified in an incorrect format.");
        return;
    }
    if (refusedWhileBusy()) return;
    // The accepted text becomes lastsnooze, which snoozeChoice offers at the next opening.
    appSettings().alarmlist.lastsnooze = text;
    w.scheduler->dismissWindowItems(w.hwnd, hours, minutes, true);
    endWindow(w);
}

// Sets a row's acknowledgment: its image (upcoming or overdue kept) and,
// through LVN_ITEMCHANGED, the item's acknowledgeChecked.
void setRowChecked(Window& w, int row, bool checked) {
    const DueItem* item = rowItem(w, row);
    if (!item) return;
    // The image keeps the row's upcoming or overdue half; checking an overdue row turns image 3
    // into 4. Since filling is false here, onNotify passes the change on to the scheduler.
    setRowImage(w, row, alarmCheckImage(checked, item->occurrence(), today()));
}

void toggleRow(Window& w, int row) {
    if (row >= 0) setRowChecked(w, row, !rowChecked(w, row));
}

void setEveryRow(Window& w, bool checked) {
    for (int i = 0, n = rowCount(w); i < n; ++i) setRowChecked(w, i, checked);
}

void editRow(Window& w, int row) {
    int32_t e = rowEvent(w, row);
    // editEvent reports whether anything changed. Only then is the due list rebuilt and the list
    // refilled, with actions.
    if (e < 0 || !hooks().editEvent) return;
    if (!hooks().editEvent(w.hwnd, e)) return;
    w.scheduler->refreshDueList();
    fill(w, true);
}

void deleteRow(Window& w, int row) {
    int32_t e = rowEvent(w, row);
    if (e < 0 || !hooks().deleteEvent) return;
    if (refusedWhileBusy()) return;
    const Event& ev = w.scheduler->table()->events[size_t(e)].ev;
    // Example of the question: "Delete 'Dentist' Scheduled Event?".
    std::string question = "Delete '" + fieldText(ev.name) + "' " + eventTypeName(ev) + " Event?";
    if (showMessage(question, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) return;
    hooks().deleteEvent(e);
    w.scheduler->refreshDueList();
    // Refills without performing actions.
    fill(w, false);
}

bool commandEnabled(Window& w, int32_t id, int row) {
    const AlarmWindowHooks& h = hooks();
    switch (id) {
    // A hook-backed command is enabled only with a selected row and its hook set. runCommand calls
    // a hook only after this test passes.
    case alarmcmd::Edit: return row >= 0 && bool(h.editEvent);
    case alarmcmd::Delete: return row >= 0 && bool(h.deleteEvent);
    case alarmcmd::Copy: return row >= 0 && bool(h.copyEvent);
    case alarmcmd::PrintSelected: return row >= 0 && bool(h.printEvent);
    // PrintAll needs at least one row instead of a selection.
    case alarmcmd::PrintAll: return rowCount(w) > 0 && bool(h.printAll);
    case alarmcmd::IcalMail: return row >= 0 && bool(h.icalMail);
    case alarmcmd::IcalSave: return row >= 0 && bool(h.icalSave);
    case alarmcmd::Acknowledge:
    case alarmcmd::UndoAck: return row >= 0;
    // Any other id, such as SelectAll, SelectNone or ListFont, is enabled.
    default: return true;
    }
}

void runCommand(Window& w, int32_t id) {
    // Every command acts on the selected row, which is why contextMenu selects the clicked row
    // first.
    const int row = selectedRow(w);
    if (!commandEnabled(w, id, row)) return;
    const int32_t e = rowEvent(w, row);
    const AlarmWindowHooks& h = hooks();
    switch (id) {
    case alarmcmd::Acknowledge:
    // Both ids toggle; contextMenu shows the menu that matches the row's current state.
    case alarmcmd::UndoAck: toggleRow(w, row); break;
    case alarmcmd::Edit: editRow(w, row); break;
    case alarmcmd::Delete: deleteRow(w, row); break;
    case alarmcmd::SelectAll: setEveryRow(w, true); break;
    case alarmcmd::SelectNone: setEveryRow(w, false); break;
    case alarmcmd::ListFont: chooseListFont(w); break;
    case alarmcmd::Copy: if (e >= 0) h.copyEvent(w.hwnd, e); break;
    case alarmcmd::IcalMail: if (e >= 0) h.icalMail(w.hwnd, e); break;
    case alarmcmd::IcalSave: if (e >= 0) h.icalSave(w.hwnd, e); break;
    case alarmcmd::PrintSelected:
        // Prints the selected event at this row's occurrence.
        if (const DueItem* item = rowItem(w, row); item && e >= 0) h.printEvent(w.hwnd, e, item->occurrence());
        break;
    case alarmcmd::PrintAll: {
        // Collects the events of all rows in display order, skipping rows whose event is gone.
        std::vector<int32_t> all;
        for (int i = 0, n = rowCount(w); i < n; ++i)
            if (int32_t x = rowEvent(w, i); x >= 0) all.push_back(x);
        h.printAll(w.hwnd, all);
        break;
    }
    default: break;
    }
}

void contextMenu(Window& w, POINT screen) {
    if (!hooks().contextMenu) return;
    LVHITTESTINFO hit{};
    hit.pt = screen;
    ScreenToClient(w.list, &hit.pt);
    int row = int(SendMessageA(w.list, LVM_HITTEST, 0, LPARAM(&hit)));
    if (screen.x == -1 && screen.y == -1) row = selectedRow(w);   // the keyboard's menu key
    int32_t menu = alarmcmd::kMenuNoRow;
    if (row >= 0) {
        // Selecting and focusing the row makes it the one runCommand acts on.
        ListView_SetItemState(w.list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        menu = rowChecked(w, row) ? alarmcmd::kMenuRowAcknowledged : alarmcmd::kMenuRow;
    }
    // A menu opened from the keyboard appears at the mouse cursor.
    if (screen.x == -1 && screen.y == -1) GetCursorPos(&screen);
    int32_t id = hooks().contextMenu(menu, screen, w.hwnd,
                                     [&](int32_t c) { return commandEnabled(w, c, row); });
    if (id) runCommand(w, id);
}

bool renameRow(Window& w, const NMLVDISPINFOA& di) {
    // A null text means the label edit was cancelled, so nothing changes.
    if (!di.item.pszText) return false;
    int32_t e = rowEvent(w, di.item.iItem);
    EventTable* table = w.scheduler->mutableTable();
    if (e < 0 || !table || refusedWhileBusy()) return false;
    // At most 255 characters are taken. The name field is cleared first, so no tail of the old
    // name remains.
    std::string name(di.item.pszText, strnlen(di.item.pszText, 255));
    Event& ev = table->events[size_t(e)].ev;
    std::memset(ev.name, 0, sizeof ev.name);
    std::memcpy(ev.name, name.data(), name.size());
    const DueItem* item = rowItem(w, di.item.iItem);
    if (item) setRowTexts(w, di.item.iItem, table->events[size_t(e)], item->occurrence(), cellFormat());
    if (hooks().eventsChanged) hooks().eventsChanged();
    AlarmHost& host = w.scheduler->host();
    if (host.saveCalendar) host.saveCalendar(*table);
    return false;   // the row's texts are already set
}

LRESULT onNotify(Window& w, NMHDR* hdr) {
    // Only the list's notifications are handled; all others return 0.
    if (hdr->idFrom != UINT_PTR(kList)) return 0;
    switch (hdr->code) {
    case LVN_ITEMCHANGED: {
        auto* change = reinterpret_cast<NMLISTVIEW*>(hdr);
        // Ignores changes made during fill and changes that leave the state image alone, such as
        // selection or focus. The XOR finds the state bits that changed.
        if (w.filling || change->iItem < 0 || !(change->uChanged & LVIF_STATE) ||
            !((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK))
            return 0;
        w.scheduler->setAcknowledgeChecked(rowKey(w.list, change->iItem), rowChecked(w, change->iItem));
        updateSnoozeControls(w);
        return 0;
    }
    case LVN_COLUMNCLICK: {
        auto* click = reinterpret_cast<NMLISTVIEW*>(hdr);
        // The new column and direction go to appSettings at once, so the next window opens sorted
        // the same way.
        sortByHeaderClick(w.state, click->iSubItem);
        appSettings().list.sortcolalm = w.state.sortColumn;
        appSettings().list.sortascalm = w.state.sortDirection;
        sortRows(w);
        return 0;
    }
    case NM_CLICK: {
        // A click on the check-box image toggles the row.
        auto* act = reinterpret_cast<NMITEMACTIVATE*>(hdr);
        LVHITTESTINFO hit{};
        hit.pt = act->ptAction;
        int row = int(SendMessageA(w.list, LVM_SUBITEMHITTEST, 0, LPARAM(&hit)));
        // Only a click on column 0's state icon toggles; a click anywhere else just selects.
        if (row >= 0 && hit.iSubItem == 0 && (hit.flags & LVHT_ONITEMSTATEICON)) toggleRow(w, row);
        return 0;
    }
    case LVN_KEYDOWN:
        // Space toggles the selected row; toggleRow ignores -1 when none is selected.
        if (reinterpret_cast<NMLVKEYDOWN*>(hdr)->wVKey == VK_SPACE) toggleRow(w, selectedRow(w));
        return 0;
    case NM_DBLCLK: {
        auto* act = reinterpret_cast<NMITEMACTIVATE*>(hdr);
        if (act->iItem >= 0) runCommand(w, alarmcmd::Edit);
        return 0;
    }
    case LVN_ENDLABELEDITA: return renameRow(w, *reinterpret_cast<NMLVDISPINFOA*>(hdr));
    }
    return 0;
}

INT_PTR CALLBACK dialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        // lp is the Window passed to CreateDialogParamA. Storing it as a property makes it
        // available to every later message.
        auto* w = reinterpret_cast<Window*>(lp);
        w->hwnd = h;
        SetPropA(h, "TavrinAlarm", HANDLE(w));
        // FALSE leaves focus alone; open sets it on the OK button after showing the window.
        return FALSE;
    }
    Window* w = windowOf(h);
    // Messages before WM_INITDIALOG, or after the property is removed, get default handling.
    if (!w) return FALSE;
    switch (msg) {
    case WM_SIZE:
        // Minimising leaves the layout unchanged.
        if (wp != SIZE_MINIMIZED) layout(*w);
        return TRUE;
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        // Keeps the window at least the size computed in setUpControls.
        mm->ptMinTrackSize = w->minSize;
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            // Enter while a name is being edited ends the editing only; Enter
            // in the list opens the selected event.
            if (ListView_GetEditControl(w->list)) return TRUE;
            if (GetFocus() == w->list && selectedRow(*w) >= 0 && hooks().editEvent) {
                runCommand(*w, alarmcmd::Edit);
                return TRUE;
            }
            closeWindow(*w);
            return TRUE;
        case IDCANCEL:
            if (ListView_GetEditControl(w->list)) return TRUE;
            closeWindow(*w);
            return TRUE;
        case kSnooze:
            if (HIWORD(wp) == BN_CLICKED) snooze(*w);
            return TRUE;
        case kHelp:
            if (hooks().help) hooks().help(h);
            return TRUE;
        default:
            // Ids from 40000 up are the alarmcmd context-menu commands.
            if (LOWORD(wp) >= 40000) runCommand(*w, int32_t(LOWORD(wp)));
            return TRUE;
        }
    case WM_NOTIFY:
        // A dialog procedure returns a notification's result through DWLP_MSGRESULT.
        SetWindowLongPtrA(h, DWLP_MSGRESULT, onNotify(*w, reinterpret_cast<NMHDR*>(lp)));
        return TRUE;
    case WM_CONTEXTMENU:
        if (HWND(wp) == w->list) {
            // The coordinates are read as signed shorts, so positions left of or above the primary
            // screen stay negative and -1,-1 still marks the keyboard.
            contextMenu(*w, POINT{short(LOWORD(lp)), short(HIWORD(lp))});
            return TRUE;
        }
        return FALSE;
    case kCloseDialogsMessage:
        // Unlike closeWindow, this skips refusedWhileBusy, dismissWindowItems and saveColumns.
        DestroyWindow(h);   // ends without dismissing; the items are released
        return TRUE;
    case WM_DESTROY: {
        if (loopingSound()) {
            alarmSound().stop();
            loopingSound() = false;
        }
        // Placement is saved while the window still has its rectangle.
        savePlacement(*w);
        w->scheduler->alarmWindowClosed(h);
        auto& all = openWindows();
        all.erase(std::remove(all.begin(), all.end(), h), all.end());
        if (hooks().windowsChanged) hooks().windowsChanged();
        if (w->font) {
            // The font is detached from the list before it is deleted.
            SendMessageA(w->list, WM_SETFONT, 0, FALSE);
            DeleteObject(w->font);
            w->font = nullptr;
        }
        // The list view does not own the image lists (LVS_SHAREIMAGELISTS).
        for (HIMAGELIST* images : {&w->icons, &w->checks, &w->arrows})
            if (*images) {
                ImageList_Destroy(*images);
                *images = nullptr;
            }
        w->done = true;
        RemovePropA(h, "TavrinAlarm");
        // Wakes the window's message loop when the end came by a sent message.
        PostMessageA(nullptr, WM_NULL, 0, 0);
        return TRUE;
    }
    }
    return FALSE;
}

bool registerClass() {
    static bool registered = false;
    if (registered) return true;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // DefDlgProcA with DLGWINDOWEXTRA makes this a dialog class; dialogProc is passed separately
    // to CreateDialogParamA.
    wc.lpfnWndProc = DefDlgProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIcon(nullptr, IDI_INFORMATION);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    // An already registered class counts as success. Only success is cached, so a failure is tried
    // again on the next call.
    registered = RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

// Row icons by type (resources 2061..2064), the four check-box images (strip
// 2070) and the two header arrows (strip 2071), all drawn at build time.
void setUpImages(Window& w) {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    // With LVS_SHAREIMAGELISTS, WM_DESTROY is left to destroy the image lists.
    SetWindowLongPtrA(w.list, GWL_STYLE, GetWindowLongPtrA(w.list, GWL_STYLE) | LVS_SHAREIMAGELISTS);
    const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
    w.icons = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 4, 0);
    // Icons are added in type order from Birthday to Holiday.
    for (int32_t type = Birthday; type <= Holiday; ++type) {
        HICON icon = HICON(LoadImageA(inst, MAKEINTRESOURCEA(kTypeIconBase + type), IMAGE_ICON, cx, cy,
                                      LR_DEFAULTCOLOR));
        if (w.icons) ImageList_AddIcon(w.icons, icon);
        // The image list makes its own copy of the icon, so the loaded icon can be destroyed.
        if (icon) DestroyIcon(icon);
    }
    w.checks = ImageList_LoadImageA(inst, MAKEINTRESOURCEA(kCheckBoxStrip), 16, 0, kMaskColour,
                                    IMAGE_BITMAP, LR_CREATEDIBSECTION);
    w.arrows = ImageList_LoadImageA(inst, MAKEINTRESOURCEA(kHeaderArrows), 8, 0, kMaskColour,
                                    IMAGE_BITMAP, LR_CREATEDIBSECTION);
    // Each image list is attached only when it loaded; with no w.arrows, sortRows shows no arrows.
    if (w.icons) SendMessageA(w.list, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(w.icons));
    if (w.checks) SendMessageA(w.list, LVM_SETIMAGELIST, LVSIL_STATE, LPARAM(w.checks));
    if (w.arrows) SendMessageA(ListView_GetHeader(w.list), HDM_SETIMAGELIST, 0, LPARAM(w.arrows));
}

void setUpControls(Window& w) {
    w.list = GetDlgItem(w.hwnd, kList);
    // Full-row selection and draggable headers; saveColumns stores the dragged order.
    ListView_SetExtendedListViewStyle(w.list, LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
    setUpImages(w);
    // No state bits come from callbacks, so the list keeps the check-box images itself.
    SendMessageA(w.list, LVM_SETCALLBACKMASK, 0, 0);
    // The stored font is applied before createColumns, which measures its widths with the list's
    // font.
    applyListLook(w);
    createColumns(w);
    SetWindowTextA(w.hwnd, title().c_str());
    HWND combo = GetDlgItem(w.hwnd, kSnoozeCombo);
    SnoozeChoice c = snoozeChoice(settingText("alarmlist", "defsnooze", "5 minutes"),
                                  settingText("alarmlist", "lastsnooze", "5 minutes"));
    for (const std::string& e : c.entries) SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(e.c_str()));
    SendMessageA(combo, CB_SETCURSEL, WPARAM(c.selected), 0);
    // The minimum window size: 420 x 110 dialog units taken as a client area, turned into a window
    // size, and at least 150 x 150 pixels.
    RECT min{0, 0, 420, 110};
    MapDialogRect(w.hwnd, &min);
    AdjustWindowRectEx(&min, DWORD(GetWindowLongPtrA(w.hwnd, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrA(w.hwnd, GWL_EXSTYLE)));
    w.minSize = POINT{std::max(150L, min.right - min.left), std::max(150L, min.bottom - min.top)};
    // The starting client size becomes the baseline for layout's first change.
    GetClientRect(w.hwnd, &w.client);
}

}  // namespace

bool forceToForeground(HWND window) {
    if (!window) return false;
    // A plain attempt first; true as soon as the window is in front.
    SetForegroundWindow(window);
    if (GetForegroundWindow() == window) return true;
    // With prompts/forcefront on (default 1), two more attempts follow; without it the plain
    // attempt is the only one.
    if (settingInt("prompts", "forcefront", 1)) {
        DWORD timeout = 0;
        // The foreground lock timeout is set to 0 for one attempt and then put back to its old
        // value.
        SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
        SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
        SetForegroundWindow(window);
        SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(uintptr_t(timeout)), 0);
        if (GetForegroundWindow() == window) return true;
        HWND front = GetForegroundWindow();
        DWORD frontThread = front ? GetWindowThreadProcessId(front, nullptr) : 0;
        DWORD self = GetCurrentThreadId();
        // Last, this thread shares input with the foreground window's thread for one attempt. This
        // is skipped when there is no such thread or it is this one.
        if (frontThread && frontThread != self && AttachThreadInput(self, frontThread, TRUE)) {
            SetForegroundWindow(window);
            AttachThreadInput(self, frontThread, FALSE);
        }
        if (GetForegroundWindow() == window) return true;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Error %lu from SetForegroundWindow\n",
                  static_cast<unsigned long>(GetLastError()));
    OutputDebugStringA(text);
    return false;
}

void AlarmWindows::open(AlarmScheduler& scheduler, HWND owner, AlarmWindowMode mode) {
    // Each way out before the message loop calls alarmCheckFilled: this one, the failed
    // CreateDialogParamA, and the call after fill.
    if (!registerClass()) {
        scheduler.alarmCheckFilled();
        return;
    }
    // The Window lives until open returns, which happens after the loop sees done from WM_DESTROY.
    // The pointer dialogProc uses therefore stays valid for the window's whole life.
    auto w = std::make_unique<Window>();
    w->scheduler = &scheduler;
    const AlarmMoment at = scheduler.checkMoment();
    AlarmWindowState& st = w->state;
    // The sort column is clamped to 0..8, and any direction other than 2 becomes 1.
    st.sortColumn = std::clamp(settingInt("list", "sortcolalm", 1), 0, kAlarmColumnCount - 1);
    st.sortDirection = settingInt("list", "sortascalm", 1) == 2 ? 2 : 1;
    st.startup = at.startup ? 1 : 0;
    st.checkHour = at.hour;
    st.checkMinute = at.minute;
    // The check date is today at opening. The hour, minute and start-up flag come from the
    // scheduler's check moment.
    const Date t = today();
    st.checkMonth = t.month;
    st.checkDay = t.day;
    st.checkYear = t.year;
    st.mode = mode;

    // The dialogId hook may map the template id; without it kDialog is used.
    const int id = hooks().dialogId ? hooks().dialogId(kDialog) : kDialog;
    HWND h = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), owner, dialogProc,
                                LPARAM(w.get()));
    if (!h) {
        scheduler.alarmCheckFilled();
        return;
    }
    st.window = h;
    setUpControls(*w);
    // place runs after setUpControls, so the minimum size it passes is already computed.
    place(*w, scheduler.alarmWindowCascade());
    openWindows().push_back(h);
    scheduler.alarmWindowOpened(h);
    if (hooks().windowsChanged) hooks().windowsChanged();

    // EnableWindow returns nonzero when the owner was already disabled. ownerWasEnabled is
    // therefore true only for an owner this call disabled, and only that owner is enabled again at
    // the end.
    const bool ownerWasEnabled = owner && !EnableWindow(owner, FALSE);
    const bool maximised = prefStore().ReadPrefInt("alarmlist", "ALW_WZ", 0) == 1;
    ShowWindow(h, maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    // The owner is brought forward first and then the alarm window above it; failures are only
    // logged.
    if (owner && !forceToForeground(owner)) OutputDebugStringA("forceforegroundwindow failed\n");
    if (!forceToForeground(h)) OutputDebugStringA("forceforegroundwindow failed\n");
    SetFocus(GetDlgItem(h, IDOK));
    UpdateWindow(h);
    // Shown first, then filled: a sound waits for the visible window.
    st.filled = 1;
    fill(*w, true);
    scheduler.alarmCheckFilled();

    MSG msg;
    bool quit = false;
    WPARAM quitCode = 0;
    // This loop dispatches messages for every window of the thread, so other windows keep working
    // until WM_DESTROY sets done.
    while (!w->done) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // GetMessageA returns 0 for WM_QUIT and -1 on error, and either one destroys the
            // window. Only WM_QUIT is posted again after the loop, so an outer loop ends too.
            quit = got == 0;
            quitCode = msg.wParam;
            if (IsWindow(h)) DestroyWindow(h);
            break;
        }
        // IsDialogMessageA gives the window dialog keyboard handling: Tab, Enter and Escape.
        if (IsWindow(h) && IsDialogMessageA(h, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (ownerWasEnabled) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    if (quit) PostQuitMessage(int(quitCode));
}

void AlarmWindows::install(AlarmHost& host, AlarmScheduler& scheduler, HWND owner) {
    AlarmScheduler* sched = &scheduler;
    // The closure keeps a pointer to scheduler, which must outlive the host's use of
    // openAlarmWindow.
    host.openAlarmWindow = [sched, owner](AlarmWindowMode mode) { open(*sched, owner, mode); };
}

void AlarmWindows::setHooks(AlarmWindowHooks h) { hooks() = std::move(h); }

void AlarmWindows::closeAll() {
    // Copied, because each WM_DESTROY erases its handle from openWindows while this loop runs.
    std::vector<HWND> all = openWindows();
    for (HWND h : all)
        if (IsWindow(h)) SendMessageA(h, kCloseDialogsMessage, 0, 0);
}

int AlarmWindows::count() { return int(openWindows().size()); }

HWND AlarmWindows::window(int index) {
    const auto& all = openWindows();
    // An index outside the open windows gives nullptr.
    return index >= 0 && index < int(all.size()) ? all[size_t(index)] : nullptr;
}

bool AlarmWindows::loopingSoundActive() { return loopingSound(); }

}  // namespace tavrin
