#include "alarm_window_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings/app_settings.h"
#include "common/env.h"

namespace tavrin {

namespace {

using namespace alarm_window_ids;

const char kClassName[] = "TavrinAlarmWindow";

const char* const kSnoozeTexts[] = {"5 minutes", "10 minutes", "15 minutes", "30 minutes",
                                    "1 hour",    "2 hours",    "4 hours",    "8 hours"};
const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November",
                               "December"};

struct WindowState {
    AlarmScheduler* scheduler = nullptr;
    AlarmWindowMode mode = ModeCheck;
    HWND window = nullptr;
    HWND list = nullptr;
    bool filling = false;
    bool done = false;
};

std::vector<HWND>& openWindows() {
    static std::vector<HWND> windows;
    return windows;
}

WindowState* stateOf(HWND h) {
    return reinterpret_cast<WindowState*>(GetWindowLongPtrA(h, GWLP_USERDATA));
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

HWND child(HWND parent, const char* cls, const char* text, DWORD style, int id) {
    HWND h = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetModuleHandleA(nullptr), nullptr);
    SendMessageA(h, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    return h;
}

void createControls(HWND h) {
    HWND list = child(h, WC_LISTVIEWA, "",
                      WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                      kList);
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    const char* headers[] = {"Name", "Date"};
    const int widths[] = {300, 120};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNA c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.pszText = const_cast<char*>(headers[i]);
        c.cx = widths[i];
        SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(i), LPARAM(&c));
    }
    child(h, "BUTTON", "&Close", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
    child(h, "BUTTON", "&Snooze:", WS_TABSTOP | BS_PUSHBUTTON, kSnooze);
    child(h, "STATIC", "for", SS_CENTER, kFor);
    HWND combo = child(h, "COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, kSnoozeCombo);
    const std::string defaultText = settingText("alarmlist", "defsnooze", "5 minutes");
    const std::string lastText = settingText("alarmlist", "lastsnooze", "5 minutes");
    const bool useLast = defaultText == "<Last Snooze Time>";
    const std::string& wanted = useLast ? lastText : defaultText;
    int selected = -1;
    for (int i = 0; i < 8; ++i) {
        SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(kSnoozeTexts[i]));
        if (selected < 0 && equalsIgnoringCase(kSnoozeTexts[i], wanted)) selected = i;
    }
    if (selected < 0 && useLast && !lastText.empty())
        selected = int(SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(lastText.c_str())));
    SendMessageA(combo, CB_SETCURSEL, WPARAM(selected < 0 ? 0 : selected), 0);
}

void layout(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    const int margin = 8, buttonH = 24, buttonW = 80, comboW = 110;
    const int bottom = r.bottom - margin - buttonH;
    MoveWindow(GetDlgItem(h, kList), margin, margin, std::max(0L, r.right - 2 * margin),
               std::max(0, bottom - 2 * margin), TRUE);
    int x = margin;
    MoveWindow(GetDlgItem(h, IDOK), x, bottom, buttonW, buttonH, TRUE);
    x += buttonW + 2 * margin;
    MoveWindow(GetDlgItem(h, kSnooze), x, bottom, buttonW, buttonH, TRUE);
    x += buttonW + 4;
    MoveWindow(GetDlgItem(h, kFor), x, bottom + 5, 24, buttonH - 5, TRUE);
    x += 28;
    MoveWindow(GetDlgItem(h, kSnoozeCombo), x, bottom + 1, comboW, 200, TRUE);
}

// Snooze is offered when the program is not quitting after its start-up
// check and at least one row is not checked for acknowledgment.
void updateSnoozeControls(WindowState& s) {
    bool anyUnchecked = false;
    int rows = int(SendMessageA(s.list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < rows && !anyUnchecked; ++i)
        anyUnchecked = !ListView_GetCheckState(s.list, i);
    BOOL enable = !s.scheduler->quitAfterStartupCheck() && anyUnchecked;
    for (int id : {kSnooze, kFor, kSnoozeCombo}) EnableWindow(GetDlgItem(s.window, id), enable);
}

void fill(WindowState& s) {
    AlarmScheduler& sched = *s.scheduler;
    s.filling = true;
    SendMessageA(s.list, LVM_DELETEALLITEMS, 0, 0);
    const bool showAll = s.mode == ModeUser;
    const std::vector<int32_t> claimed = sched.claimFiringItems(s.window, sched.checkMoment(), showAll);
    const EventTable* table = sched.table();
    int row = 0;
    for (int32_t i : claimed) {
        const DueItem& item = sched.dueList().items()[size_t(i)];
        int32_t e = sched.eventIndexOf(item.eventKey);
        if (!table || e < 0) continue;
        const Event& ev = table->events[size_t(e)].ev;
        char name[257] = {};
        std::memcpy(name, ev.name, sizeof ev.name);
        LVITEMA lv{};
        lv.mask = LVIF_TEXT | LVIF_PARAM;
        lv.iItem = row;
        lv.pszText = name;
        lv.lParam = LPARAM(item.eventKey);
        int at = int(SendMessageA(s.list, LVM_INSERTITEMA, 0, LPARAM(&lv)));
        if (at < 0) continue;
        char date[32];
        std::snprintf(date, sizeof date, "%d/%d/%d", item.occurrenceMonth, item.occurrenceDay,
                      item.occurrenceYear);
        LVITEMA sub{};
        sub.iSubItem = 1;
        sub.pszText = date;
        SendMessageA(s.list, LVM_SETITEMTEXTA, WPARAM(at), LPARAM(&sub));
        ListView_SetCheckState(s.list, at, item.acknowledgeChecked != 0);
        ++row;
    }
    s.filling = false;
    updateSnoozeControls(s);
}

uint32_t rowKey(HWND list, int row) {
    LVITEMA lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = row;
    SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&lv));
    return uint32_t(lv.lParam);
}

void snooze(WindowState& s) {
    char text[128] = {};
    GetDlgItemTextA(s.window, kSnoozeCombo, text, sizeof text);
    int32_t hours = 0, minutes = 0;
    if (!parseSnoozeText(text, hours, minutes)) {
        showMessage("Snooze time specified in an incorrect format.");
        return;
    }
    appSettings().alarmlist.lastsnooze = text;
    s.scheduler->dismissWindowItems(s.window, hours, minutes, true);
    DestroyWindow(s.window);
}

LRESULT CALLBACK windowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        auto* s = static_cast<WindowState*>(cs->lpCreateParams);
        s->window = h;
        SetWindowLongPtrA(h, GWLP_USERDATA, LONG_PTR(s));
        return DefWindowProcA(h, msg, wp, lp);
    }
    WindowState* s = stateOf(h);
    if (!s) return DefWindowProcA(h, msg, wp, lp);
    switch (msg) {
    case WM_CREATE:
        createControls(h);
        s->list = GetDlgItem(h, kList);
        layout(h);
        return 0;
    case WM_SIZE:
        layout(h);
        return 0;
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        mm->ptMinTrackSize.x = 360;
        mm->ptMinTrackSize.y = 150;
        return 0;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
        case IDCANCEL:
            s->scheduler->dismissWindowItems(h, 0, 0, false);
            DestroyWindow(h);
            return 0;
        case kSnooze:
            if (HIWORD(wp) == BN_CLICKED) snooze(*s);
            return 0;
        }
        break;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->idFrom == UINT_PTR(kList) && hdr->code == LVN_ITEMCHANGED && !s->filling) {
            auto* change = reinterpret_cast<NMLISTVIEW*>(lp);
            if ((change->uChanged & LVIF_STATE) &&
                ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK) &&
                change->iItem >= 0) {
                bool checked = ListView_GetCheckState(s->list, change->iItem) != 0;
                s->scheduler->setAcknowledgeChecked(rowKey(s->list, change->iItem), checked);
                updateSnoozeControls(*s);
            }
        }
        break;
    }
    case WM_CLOSE:
        s->scheduler->dismissWindowItems(h, 0, 0, false);
        DestroyWindow(h);
        return 0;
    case kCloseDialogsMessage:
        DestroyWindow(h);   // ends without dismissing
        return 0;
    case WM_DESTROY: {
        s->scheduler->alarmWindowClosed(h);
        auto& all = openWindows();
        all.erase(std::remove(all.begin(), all.end(), h), all.end());
        s->done = true;
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        // Wakes the window's message loop when the end came by a sent message.
        PostMessageA(nullptr, WM_NULL, 0, 0);
        return 0;
    }
    }
    return DefWindowProcA(h, msg, wp, lp);
}

bool registerClass() {
    static bool registered = false;
    if (registered) return true;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIcon(nullptr, IDI_INFORMATION);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    registered = RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

std::string title() {
    Date t = today();
    char text[96];
    std::snprintf(text, sizeof text, "Alarms for %s, %s %d, %d", kWeekdays[dayOfWeek(t) % 7],
                  kMonths[(t.month - 1 + 12) % 12], t.day, t.year);
    return text;
}

}  // namespace

void AlarmWindows::open(AlarmScheduler& scheduler, HWND owner, AlarmWindowMode mode) {
    if (!registerClass()) return;
    WindowState state;
    state.scheduler = &scheduler;
    state.mode = mode;

    const int step = GetSystemMetrics(SM_CYCAPTION) * scheduler.alarmWindowCascade();
    const int width = 480, height = 300;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2 + step;
    const int y = std::max(0, GetSystemMetrics(SM_CYSCREEN) / 2 - height) + step;
    HWND h = CreateWindowExA(WS_EX_DLGMODALFRAME, kClassName, title().c_str(),
                             WS_OVERLAPPEDWINDOW, x, y, width, height, owner, nullptr,
                             GetModuleHandleA(nullptr), &state);
    if (!h) {
        scheduler.alarmCheckFilled();
        return;
    }
    openWindows().push_back(h);
    scheduler.alarmWindowOpened(h);
    fill(state);
    scheduler.alarmCheckFilled();

    const bool ownerWasEnabled = owner && !EnableWindow(owner, FALSE);
    ShowWindow(h, SW_SHOWNORMAL);
    SetForegroundWindow(h);
    SetFocus(GetDlgItem(h, IDOK));

    MSG msg;
    bool quit = false;
    WPARAM quitCode = 0;
    while (!state.done) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            quit = got == 0;
            quitCode = msg.wParam;
            if (IsWindow(h)) DestroyWindow(h);
            break;
        }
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
    host.openAlarmWindow = [sched, owner](AlarmWindowMode mode) { open(*sched, owner, mode); };
}

void AlarmWindows::closeAll() {
    std::vector<HWND> all = openWindows();
    for (HWND h : all)
        if (IsWindow(h)) SendMessageA(h, kCloseDialogsMessage, 0, 0);
}

int AlarmWindows::count() { return int(openWindows().size()); }

HWND AlarmWindows::window(int index) {
    const auto& all = openWindows();
    return index >= 0 && index < int(all.size()) ? all[size_t(index)] : nullptr;
}

}  // namespace tavrin
