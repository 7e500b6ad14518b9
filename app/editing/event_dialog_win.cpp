/*
 * The modal dialog that creates or edits one event. openEventDialog builds an EventDialogState for
 * a new or an existing event and runs the dialog with an EventDialog whose pointer eventDialogProc
 * keeps in DWLP_USER. initDialog fills the main controls from the working copy, and the tab
 * control creates one option page at a time. A page's values are stored into the working copy
 * before the tab changes or the options collapse. On OK, runOk validates everything and either
 * keeps the dialog open on a field or saves through the host. File-scope globals keep the options
 * state and the last tab between openings, and they allow only one dialog at a time.
 */
#include "event_dialog_win.h"

#include "app/categories/category_dialogs_win.h"

#include <commctrl.h>
#include <richedit.h>

#include <new>

#include "app/editing/dialog_controls_win.h"
#include "app/editing/event_pages_win.h"
#include "app/editing/frequency_dialog_win.h"
#include "app/settings/app_settings.h"
#include "common/env.h"
#include "common/occurrence.h"
#include "resources/dialogs/event_frequency_ids.h"
#include "resources/dialogs/event_info_ids.h"

namespace tavrin::editing {

namespace {

using namespace win;

// Kept from one opening to the next until the program ends.
bool g_optionsShown = true;
// The tab index last shown; the next opening selects it again.
int g_lastTab = 0;
// The open dialog's window. HWND(-1) while DialogBoxParamA is creating it, and null when no dialog
// is open.
HWND g_eventDialog = nullptr;

constexpr UINT_PTR kFocusTimer = 1;
// Returned by TrackPopupMenu with TPM_RETURNCMD rather than sent as WM_COMMAND. So 1 and 2 are
// never read as IDOK and IDCANCEL.
constexpr int kCommentMenuCut = 1, kCommentMenuCopy = 2, kCommentMenuPaste = 3, kCommentMenuSelectAll = 4;

// Everything one open dialog needs. It lives on openEventDialog's stack for the whole modal loop.
struct EventDialog {
    const EventDialogHost* host = nullptr;
    EventDialogRequest request;
    EventDialogState state;
    HWND page = nullptr;
    Page pageShown = Page::Alarm;
    // Window heights with the options shown and collapsed, measured once in initDialog.
    int fullHeight = 0;
    int collapsedHeight = 0;
    // Time pickers need a full SYSTEMTIME, so they carry this day along with the hour and minute.
    Date pickerDay;   // the day the time pickers carry
};

// Passed into storePage and runOk so their text checks can tell DBCS lead bytes apart.
bool isLeadByte(unsigned char b) { return IsDBCSLeadByte(b) != FALSE; }

// Tab index i is cast straight to Page in showPage, so this order must follow Page's values.
const char* const kTabTexts[4] = {"Alarm", "E-Mail", "Task", "Display"};
const char* const kTabTips[4] = {"Alarm Options", "E-Mail Options", "Task Options", "Display Options"};

void refreshTitle(HWND dlg, const EventDialog& d) {
    std::string title = eventDialogTitle(d.state.work.ev);
    char current[600] = {};
    GetWindowTextA(dlg, current, sizeof current);
    // Set only when the text differs, which avoids redrawing the caption on every control change.
    if (title != current) SetWindowTextA(dlg, title.c_str());
}

// The type combo, date label and picker, end date, times and frequency button
// for the working copy's type.
void applyTypeControls(HWND dlg, EventDialog& d, bool fillCombo) {
    StoredEvent& w = d.state.work;
    DateControls c = dateControlsOf(w);
    if (fillCombo) {
        SendDlgItemMessageA(dlg, IDC_EVENT_TYPE, CB_RESETCONTENT, 0, 0);
        // A holiday with a built-in rule cannot change type. Its combo holds only "Holiday" and is
        // disabled.
        if (c.typeLocked) {
            SendDlgItemMessageA(dlg, IDC_EVENT_TYPE, CB_ADDSTRING, 0, LPARAM(eventTypeText(Holiday)));
            SendDlgItemMessageA(dlg, IDC_EVENT_TYPE, CB_SETCURSEL, 0, 0);
        } else {
            for (int32_t t = Birthday; t <= Holiday; ++t)
                SendDlgItemMessageA(dlg, IDC_EVENT_TYPE, CB_ADDSTRING, 0, LPARAM(eventTypeText(t)));
            // The combo lists Birthday through Holiday in enum order, so the selection index is
            // type - Birthday.
            SendDlgItemMessageA(dlg, IDC_EVENT_TYPE, CB_SETCURSEL, WPARAM(w.ev.type - Birthday), 0);
        }
        enable(dlg, IDC_EVENT_TYPE, !c.typeLocked);
    }
    setItemText(dlg, IDC_EVENT_DATE_LABEL, c.label);
    setPickerDate(dlg, IDC_EVENT_DATE, c.shown);
    enable(dlg, IDC_EVENT_DATE, c.dateEnabled);
    show(dlg, IDC_EVENT_FREQUENCY, c.frequencyVisible);
    enable(dlg, IDC_EVENT_FREQUENCY, c.frequencyEnabled);
    for (int id : {IDC_EVENT_START_LABEL, IDC_EVENT_START_TIME, IDC_EVENT_END_LABEL, IDC_EVENT_END_TIME})
        show(dlg, id, c.timesVisible);
    show(dlg, IDC_EVENT_END_DATE_LABEL, c.endDateVisible);
    show(dlg, IDC_EVENT_END_DATE, c.endDateVisible);
    // Hidden too: the picker holds no end date until the user gives one.
    setPickerDate(dlg, IDC_EVENT_END_DATE, c.endDateShown);
    // The end date is written first, then the picker is unchecked, so checking it later shows that
    // date rather than an arbitrary one.
    if (!c.endDateChecked) setPickerNone(dlg, IDC_EVENT_END_DATE);
    refreshTitle(dlg, d);
}

RECT pageArea(HWND dlg) {
    HWND tabs = GetDlgItem(dlg, IDC_EVENT_TABS);
    RECT r;
    GetClientRect(tabs, &r);
    // Shrinks the tab control's client rect to its display area. The two corners are then mapped
    // into dialog coordinates, where the page is placed.
    TabCtrl_AdjustRect(tabs, FALSE, &r);
    MapWindowPoints(tabs, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void showPage(HWND dlg, EventDialog& d, int tab) {
    // The old page is destroyed without being stored. TCN_SELCHANGING stores it before the tab
    // changes.
    if (d.page) DestroyWindow(d.page);
    d.page = nullptr;
    PageContext context;
    context.instance = d.host->instance;
    context.dialogId = d.host->dialogId;
    context.work = &d.state.work;
    context.table = d.host->table;
    context.eventDialog = dlg;
    context.configureEmail = d.host->configureEmail;
    context.testEmail = d.host->testEmail;
    d.pageShown = Page(tab);
    d.page = createPage(context, d.pageShown, pageArea(dlg));
    g_lastTab = tab;
}

// Validates and stores the page shown; false (focus on the field) when it fails.
bool storeShownPage(EventDialog& d) {
    if (!d.page) return true;
    // storePage returns the field that failed, if any. The working copy may already hold the
    // fields stored before it.
    if (auto f = storePage(readPage(d.page, d.pageShown), d.state.work.ev, isLeadByte)) {
        focusControl(d.page, pageControlOf(*f), true);
        return false;
    }
    return true;
}

void setOptionsShown(HWND dlg, EventDialog& d, bool shown) {
    g_optionsShown = shown;
    RECT r;
    GetWindowRect(dlg, &r);
    if (!shown) {
        // Collapsing destroys the page without storing it. The Options button stores the page
        // before calling here.
        if (d.page) DestroyWindow(d.page);
        d.page = nullptr;
        ShowWindow(GetDlgItem(dlg, IDC_EVENT_TABS), SW_HIDE);
        // The collapsed height ends at the separator's top, which cuts off the tabs and pages
        // below it.
        SetWindowPos(dlg, nullptr, 0, 0, r.right - r.left, d.collapsedHeight, SWP_NOMOVE | SWP_NOZORDER);
        setItemText(dlg, IDC_EVENT_OPTIONS, "&Options >>");
    } else {
        SetWindowPos(dlg, nullptr, 0, 0, r.right - r.left, d.fullHeight, SWP_NOMOVE | SWP_NOZORDER);
        ShowWindow(GetDlgItem(dlg, IDC_EVENT_TABS), SW_SHOW);
        setItemText(dlg, IDC_EVENT_OPTIONS, "<< &Options");
        int tab = int(SendDlgItemMessageA(dlg, IDC_EVENT_TABS, TCM_GETCURSEL, 0, 0));
        // No tab selected (-1) falls back to the first page.
        showPage(dlg, d, tab < 0 ? 0 : tab);
    }
}

// The comment as the rich edit holds it, lines ending in CR LF.
bool readComment(HWND dlg, std::string& out) {
    HWND edit = GetDlgItem(dlg, IDC_EVENT_COMMENTS);
    // The length in ANSI bytes with CR LF line ends, matching how EM_GETTEXTEX copies the text
    // below.
    GETTEXTLENGTHEX len{GTL_USECRLF | GTL_PRECISE | GTL_NUMBYTES, CP_ACP};
    LRESULT n = SendMessageA(edit, EM_GETTEXTLENGTHEX, WPARAM(&len), 0);
    if (n < 0) return false;
    // One extra byte for the terminator that EM_GETTEXTEX writes.
    out.assign(size_t(n) + 1, '\0');
    GETTEXTEX get{};
    get.cb = DWORD(out.size());
    get.flags = GT_USECRLF;
    get.codepage = CP_ACP;
    LRESULT got = SendMessageA(edit, EM_GETTEXTEX, WPARAM(&get), LPARAM(&out[0]));
    // A negative count, or more bytes than measured, marks the comment as unreadable in MainValues
    // rather than trusting the buffer.
    if (got < 0 || size_t(got) > size_t(n)) return false;
    out.resize(size_t(got));
    return true;
}

MainValues readMain(HWND dlg, EventDialog& d) {
    MainValues v;
    v.name = itemText(dlg, IDC_EVENT_NAME);
    int sel = int(SendDlgItemMessageA(dlg, IDC_EVENT_TYPE, CB_GETCURSEL, 0, 0));
    // For a holiday with a built-in rule, the combo's only item sits at index 0, which would read
    // as Birthday. So the type is forced to Holiday.
    v.type = isRuleBasedHoliday(d.state.work.ev) ? Holiday : sel + Birthday;
    v.dateReadable = pickerDate(dlg, IDC_EVENT_DATE, v.date) == PickerState::Valid;
    PickerState end = pickerDate(dlg, IDC_EVENT_END_DATE, v.endDate);
    // An unchecked end date is None. A checked but unreadable one counts as checked but not
    // readable, which runOk can report.
    v.endDateChecked = end != PickerState::None;
    v.endDateReadable = end == PickerState::Valid;
    PickerState start = pickerTime(dlg, IDC_EVENT_START_TIME, v.start);
    // An unchecked start time makes the event untimed. The end time is then read only for its
    // readability.
    v.timed = start != PickerState::None;
    v.startReadable = start == PickerState::Valid;
    v.endReadable = pickerTime(dlg, IDC_EVENT_END_TIME, v.end) == PickerState::Valid;
    v.commentReadable = readComment(dlg, v.comment);
    v.categories = itemText(dlg, IDC_EVENT_CATEGORIES);
    return v;
}

int mainControlOf(Field f) {
    switch (f) {
    case Field::Name: return IDC_EVENT_NAME;
    case Field::Type: return IDC_EVENT_TYPE;
    case Field::Date: return IDC_EVENT_DATE;
    case Field::EndDate: return IDC_EVENT_END_DATE;
    case Field::StartTime: return IDC_EVENT_START_TIME;
    case Field::EndTime: return IDC_EVENT_END_TIME;
    case Field::Comments: return IDC_EVENT_COMMENTS;
    case Field::Categories: return IDC_EVENT_CATEGORIES;
    case Field::Frequency: return IDC_EVENT_FREQUENCY;
    default: return 0;
    }
}

// Reads the main controls and the shown page, if any, and lets runOk decide. StayOpen puts the
// focus on the failing field, Cancel closes, and Saved updates settings and tells the host.
void onOk(HWND dlg, EventDialog& d) {
    MainValues v = readMain(dlg, d);
    PageValues pageValues;
    bool withPage = d.page != nullptr;
    if (withPage) pageValues = readPage(d.page, d.pageShown);
    OkOutcome out = runOk(d.state, v, withPage ? &pageValues : nullptr, *d.host->table, isLeadByte);
    switch (out.result) {
    case OkOutcome::Result::StayOpen: {
        int page = pageControlOf(out.focus);
        // A page field is focused only while a page exists. Otherwise the focus goes to the
        // matching main control.
        if (page && d.page) focusControl(d.page, page, out.selectText);
        else focusControl(dlg, mainControlOf(out.focus), out.selectText);
        return;
    }
    case OkOutcome::Result::Cancel: EndDialog(dlg, IDCANCEL); return;
    case OkOutcome::Result::Saved: break;
    }
    AppSettings& s = appSettings();
    if (out.defaultDuration) s.newevent.defaultduration = *out.defaultDuration;
    if (out.lastNewType) s.newevent.lastnewtype = *out.lastNewType;
    // runOk may give back a category text that differs from what was typed, and it is written back
    // before the dialog closes.
    if (out.categoriesText) setItemText(dlg, IDC_EVENT_CATEGORIES, *out.categoriesText);
    if (d.host->saved) d.host->saved(out, d.state.mode, d.state.rebuildDueListOnOk);
    EndDialog(dlg, IDOK);
}

void onTypeChange(HWND dlg, EventDialog& d) {
    StoredEvent& w = d.state.work;
    // The type of a rule-based holiday is locked; its disabled combo should not change it anyway.
    if (isRuleBasedHoliday(w.ev)) return;
    int sel = int(SendDlgItemMessageA(dlg, IDC_EVENT_TYPE, CB_GETCURSEL, 0, 0));
    if (sel < 0) return;
    w.ev.type = sel + Birthday;
    // A repeating scheduled event keeps its end date after its start.
    if (w.ev.type == Scheduled && w.ev.frequency != OneTime) keepEndDateAfterStart(w.ev);
    applyTypeControls(dlg, d, false);
}

// Runs the frequency dialog on the working copy, then brings the end date and title in line with
// the rule it leaves.
void onFrequency(HWND dlg, EventDialog& d) {
    StoredEvent& w = d.state.work;
    openFrequencyDialog(d.host->instance, dlg, d.host->dialogId(IDD_EVENT_FREQUENCY), w,
                        d.host->frequencyHelp);
    if (w.ev.type != Holiday && w.ev.frequency != OneTime) {
        keepEndDateAfterStart(w.ev);
        DateControls c = dateControlsOf(w);
        show(dlg, IDC_EVENT_END_DATE_LABEL, true);
        show(dlg, IDC_EVENT_END_DATE, true);
        // The end date the user set stays; an earlier one moves after the start.
        Date shown;
        Date start;
        PickerState state = pickerDate(dlg, IDC_EVENT_END_DATE, shown);
        if (pickerDate(dlg, IDC_EVENT_DATE, start) != PickerState::Valid) start = w.ev.startDate();
        // An end date the user set in the picker stays, unless it is before the start. With a
        // start of March 10 and an end of March 5, the end becomes March 11.
        if (state == PickerState::Valid) {
            if (isBefore(shown, start)) setPickerDate(dlg, IDC_EVENT_END_DATE, nextDay(start));
        } else {
            // An unchecked or unreadable picker takes the stored end date, or the day after the
            // start. It is unchecked again when the stored event has no end date.
            setPickerDate(dlg, IDC_EVENT_END_DATE, c.endDateChecked ? c.endDateShown : nextDay(start));
            if (!c.endDateChecked) setPickerNone(dlg, IDC_EVENT_END_DATE);
        }
    } else {
        show(dlg, IDC_EVENT_END_DATE_LABEL, false);
        show(dlg, IDC_EVENT_END_DATE, false);
        // A holiday's shown date can depend on its rule, so it is set again from the working copy.
        if (w.ev.type == Holiday) setPickerDate(dlg, IDC_EVENT_DATE, dateControlsOf(w).shown);
    }
    refreshTitle(dlg, d);
}

void onStartTimeChange(HWND dlg, EventDialog& d) {
    TimeOfDay start;
    PickerState state = pickerTime(dlg, IDC_EVENT_START_TIME, start);
    // Unchecking the start time also disables the end time, since an untimed event has no times.
    bool timed = state != PickerState::None;
    enable(dlg, IDC_EVENT_END_TIME, timed);
    enable(dlg, IDC_EVENT_END_LABEL, timed);
    // With the keep-duration setting on, a valid new start moves the end by the remembered
    // duration.
    if (state == PickerState::Valid && appSettings().prompts.keeptimeduration)
        setPickerTime(dlg, IDC_EVENT_END_TIME, d.pickerDay, endAfterStart(start, d.state.durationMinutes));
}

void onEndTimeChange(HWND dlg, EventDialog& d) {
    TimeOfDay start, end;
    if (pickerTime(dlg, IDC_EVENT_START_TIME, start) == PickerState::Valid &&
        pickerTime(dlg, IDC_EVENT_END_TIME, end) == PickerState::Valid)
        d.state.durationMinutes = durationBetween(start, end);
}

void commentMenu(HWND dlg, int x, int y) {
    HWND edit = GetDlgItem(dlg, IDC_EVENT_COMMENTS);
    CHARRANGE sel{};
    SendMessageA(edit, EM_EXGETSEL, 0, LPARAM(&sel));
    bool selection = sel.cpMin != sel.cpMax;
    bool canPaste = SendMessageA(edit, EM_CANPASTE, 0, 0) != 0;
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING | (selection ? 0 : MF_GRAYED), kCommentMenuCut, "Cut");
    AppendMenuA(menu, MF_STRING | (selection ? 0 : MF_GRAYED), kCommentMenuCopy, "Copy");
    AppendMenuA(menu, MF_STRING | (canPaste ? 0 : MF_GRAYED), kCommentMenuPaste, "Paste");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kCommentMenuSelectAll, "Select All");
    // WM_CONTEXTMENU passes -1, -1 when the menu is opened from the keyboard. The menu is then
    // placed 8 pixels inside the edit's top-left corner.
    if (x == -1 && y == -1) {
        RECT r;
        GetWindowRect(edit, &r);
        x = r.left + 8;
        y = r.top + 8;
    }
    // TPM_RETURNCMD returns the chosen ID, or 0 when the menu is dismissed, which matches no case
    // below.
    int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, dlg, nullptr);
    DestroyMenu(menu);
    switch (id) {
    case kCommentMenuCut: SendMessageA(edit, WM_CUT, 0, 0); break;
    case kCommentMenuCopy: SendMessageA(edit, WM_COPY, 0, 0); break;
    case kCommentMenuPaste: SendMessageA(edit, WM_PASTE, 0, 0); break;
    case kCommentMenuSelectAll: SendMessageA(edit, EM_SETSEL, 0, -1); break;
    }
}

void openCommentLink(HWND dlg, EventDialog& d, const ENLINK& link) {
    // One byte more than the link's range, for the terminator EM_GETTEXTRANGE writes.
    std::string text(size_t(link.chrg.cpMax - link.chrg.cpMin) + 1, '\0');
    TEXTRANGEA range{link.chrg, &text[0]};
    SendDlgItemMessageA(dlg, IDC_EVENT_COMMENTS, EM_GETTEXTRANGE, 0, LPARAM(&range));
    text.resize(strlen(text.c_str()));
    // A link opens only when mayOpenLink accepts its text and the host provides an opener.
    if (mayOpenLink(text) && d.host->openLink) d.host->openLink(text);
}

void initDialog(HWND dlg, EventDialog& d) {
    // Set again to the real window, replacing the HWND(-1) marker from openEventDialog, so
    // closeEventDialogs can reach it.
    g_eventDialog = dlg;
    StoredEvent& w = d.state.work;
    // The edit limits are one less than each field's size, leaving room for the NUL.
    SendDlgItemMessageA(dlg, IDC_EVENT_NAME, EM_LIMITTEXT, sizeof w.ev.name - 1, 0);
    setItemText(dlg, IDC_EVENT_NAME, fieldText(w.ev.name));
    HWND comments = GetDlgItem(dlg, IDC_EVENT_COMMENTS);
    SendMessageA(comments, EM_EXLIMITTEXT, 0, 1048575);
    SendMessageA(comments, EM_AUTOURLDETECT, TRUE, 0);
    // Detected links raise EN_LINK, which is handled in the dialog procedure.
    SendMessageA(comments, EM_SETEVENTMASK, 0, ENM_LINK);
    SetWindowTextA(comments, w.comment.c_str());
    SendDlgItemMessageA(dlg, IDC_EVENT_CATEGORIES, EM_LIMITTEXT, sizeof w.ev.categories - 1, 0);
    setItemText(dlg, IDC_EVENT_CATEGORIES, fieldText(w.ev.categories));

    // Times: today at the current hour, or the event's own times.
    DateTime now = localNow();
    d.pickerDay = now.date;
    TimeOfDay start, end;
    pickerTimes(w.ev, now, appSettings().newevent.defaultduration, start, end);
    applyTimeFormat(GetDlgItem(dlg, IDC_EVENT_START_TIME));
    applyTimeFormat(GetDlgItem(dlg, IDC_EVENT_END_TIME));
    setPickerTime(dlg, IDC_EVENT_START_TIME, d.pickerDay, start);
    setPickerTime(dlg, IDC_EVENT_END_TIME, d.pickerDay, end);
    // The time is written before the picker is unchecked, so checking it later shows a sensible
    // time.
    if (!w.ev.timed) setPickerNone(dlg, IDC_EVENT_START_TIME);
    enable(dlg, IDC_EVENT_END_TIME, w.ev.timed != 0);
    enable(dlg, IDC_EVENT_END_LABEL, w.ev.timed != 0);
    // The starting duration that keep-duration applies when the start time moves.
    d.state.durationMinutes = durationBetween(start, end);

    applyTypeControls(dlg, d, true);

    HWND tabs = GetDlgItem(dlg, IDC_EVENT_TABS);
    for (int i = 0; i < 4; ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(kTabTexts[i]);
        SendMessageA(tabs, TCM_INSERTITEMA, i, LPARAM(&item));
    }
    SendMessageA(tabs, TCM_SETCURSEL, WPARAM(g_lastTab), 0);

    // Heights with and without the options: the separator is the cut.
    RECT whole, separator;
    GetWindowRect(dlg, &whole);
    GetWindowRect(GetDlgItem(dlg, IDC_EVENT_SEPARATOR), &separator);
    d.fullHeight = whole.bottom - whole.top;
    // Both heights are taken before setOptionsShown can resize the window.
    d.collapsedHeight = separator.top - whole.top;
    setOptionsShown(dlg, d, g_optionsShown);
    centreOnOwnerMonitor(dlg, d.host->owner);
    // The focus moves to the name 50 ms later, once the dialog is on screen, instead of during
    // WM_INITDIALOG.
    SetTimer(dlg, kFocusTimer, 50, nullptr);
}

INT_PTR CALLBACK eventDialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_INITDIALOG, which is why several cases check d.
    auto* d = reinterpret_cast<EventDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        d = reinterpret_cast<EventDialog*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(d));
        initDialog(dlg, *d);
        // FALSE tells the dialog manager not to set a default focus. The timer sets it.
        return FALSE;
    case WM_TIMER:
        if (wParam == kFocusTimer) {
            KillTimer(dlg, kFocusTimer);
            focusControl(dlg, IDC_EVENT_NAME, false);
        }
        return TRUE;
    case kCloseRequestMessage:
        // A frequency dialog open over this one is closed first.
        if (HWND f = frequencyDialogWindow()) SendMessageA(f, kCloseRequestMessage, 0, 0);
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    case WM_HELP:
        // F1 here or on one of the option pages (a page passes it up).
        if (d && d->host->help) d->host->help();
        return TRUE;
    case WM_CONTEXTMENU:
        if (HWND(wParam) == GetDlgItem(dlg, IDC_EVENT_COMMENTS)) {
            // The coordinates are cast through short because positions on monitors left of or
            // above the primary one are negative.
            commentMenu(dlg, short(LOWORD(lParam)), short(HIWORD(lParam)));
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        if (!d) return FALSE;
        auto* n = reinterpret_cast<NMHDR*>(lParam);
        switch (n->code) {
        case TCN_SELCHANGING:
            // TRUE in DWLP_MSGRESULT stops the tab change when the shown page fails validation.
            SetWindowLongPtrA(dlg, DWLP_MSGRESULT, storeShownPage(*d) ? FALSE : TRUE);
            return TRUE;
        case TCN_SELCHANGE:
            showPage(dlg, *d, int(SendMessageA(n->hwndFrom, TCM_GETCURSEL, 0, 0)));
            return TRUE;
        case TTN_GETDISPINFOA: {
            auto* tip = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            // For tab tooltips, idFrom is the tab's index. Anything beyond the four tabs gets no
            // text.
            if (n->idFrom < 4) tip->lpszText = const_cast<char*>(kTabTips[n->idFrom]);
            return TRUE;
        }
        case DTN_DATETIMECHANGE:
            if (n->idFrom == IDC_EVENT_START_TIME) onStartTimeChange(dlg, *d);
            else if (n->idFrom == IDC_EVENT_END_TIME) onEndTimeChange(dlg, *d);
            return TRUE;
        case EN_LINK: {
            auto* link = reinterpret_cast<ENLINK*>(lParam);
            // Only the release of the left button opens a link, so one click opens it once.
            if (link->msg == WM_LBUTTONUP) openCommentLink(dlg, *d, *link);
            return TRUE;
        }
        }
        return FALSE;
    }
    case WM_COMMAND: {
        if (!d) return FALSE;
        int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            try {
                onOk(dlg, *d);
            } catch (const std::bad_alloc&) {
                showMessage("Insufficient memory error.", PromptButtons::Ok, PromptIcon::Error);
                EndDialog(dlg, IDCANCEL);
            }
            return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_EVENT_HELP:
            if (d->host->help) d->host->help();
            return TRUE;
        case IDC_EVENT_OPTIONS:
            // The page is stored before collapsing. If it fails, the options stay open with the
            // focus on the bad field.
            if (g_optionsShown && !storeShownPage(*d)) return TRUE;
            setOptionsShown(dlg, *d, !g_optionsShown);
            return TRUE;
        case IDC_EVENT_FREQUENCY: onFrequency(dlg, *d); return TRUE;
        case IDC_EVENT_CATEGORIES_BUTTON: {
            // The text as typed is what the chooser starts from; a category
            // renamed meanwhile changes it even when the chooser is cancelled.
            std::string text = itemText(dlg, IDC_EVENT_CATEGORIES);
            bool renamed = false;
            // Any change, or a rename that happened meanwhile, replaces the typed text.
            if (categories::selectCategories(dlg, text, &renamed) || renamed)
                setItemText(dlg, IDC_EVENT_CATEGORIES, text);
            return TRUE;
        }
        case IDC_EVENT_TYPE:
            if (code == CBN_SELCHANGE) onTypeChange(dlg, *d);
            return TRUE;
        case IDC_EVENT_NAME:
        case IDC_EVENT_CATEGORIES:
            // The Display page's preview shows the name and categories, so it is redrawn as they
            // are typed.
            if (code == EN_CHANGE && d->page && d->pageShown == Page::Display) refreshPreview(d->page);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        // Cleared only if it still points at this dialog. openEventDialog clears it again once the
        // dialog has returned.
        if (g_eventDialog == dlg) g_eventDialog = nullptr;
        return FALSE;
    }
    return FALSE;
}

}  // namespace

bool openEventDialog(const EventDialogHost& host, const EventDialogRequest& request) {
    // Only one event dialog at a time, and none without a table.
    if (g_eventDialog || !host.table) return false;
    if (host.refusedWhileBusy && host.refusedWhileBusy()) return false;
    EventDialog d;
    d.host = &host;
    d.request = request;
    if (request.mode == DialogMode::Edit) {
        // Editing an event whose unique ID cannot be loaded opens nothing.
        if (!editEventState(*host.table, request.uniqueId, d.state)) return false;
    } else {
        d.state = newEventState(request.date, request.minuteOfDay, request.type);
    }
    d.state.rebuildDueListOnOk = request.rebuildDueListOnOk;
    int base = appSettings().prompts.wordwrapnotes ? IDD_EVENT_INFO_WRAP : IDD_EVENT_INFO;
    // Marks the dialog open before it exists: the alarm check waits from here.
    g_eventDialog = HWND(-1);
    INT_PTR r = DialogBoxParamA(host.instance, MAKEINTRESOURCEA(host.dialogId(base)), host.owner,
                                eventDialogProc, LPARAM(&d));
    g_eventDialog = nullptr;
    // IDOK only when onOk saved. A failed DialogBoxParamA returns -1, which also gives false.
    return r == IDOK;
}

// Also true while the dialog is still being created.
bool eventDialogOpen() { return g_eventDialog != nullptr; }

void closeEventDialogs() {
    // Skips the HWND(-1) marker, which is not a window. The close request makes the procedure end
    // the dialog as a cancel.
    if (g_eventDialog && g_eventDialog != HWND(-1))
        SendMessageA(g_eventDialog, kCloseRequestMessage, 0, 0);
}

}  // namespace tavrin::editing
