/*
 * Runs the subscription windows on Windows: the "Calendar Subscription" edit dialog, the progress
 * dialog of an update, and the Subscribe options page. Each handler reads the list afresh from the
 * settings, changes its own copy and writes it back through keepSubscriptions, so the settings are
 * the only state the windows share about the list. An update runs downloadSubscriptions on a
 * worker thread while the progress dialog polls its lines on a timer. The event table is changed
 * only after that worker has been joined, and g_updateRunning turns away a second update while one
 * is under way.
 */
#include "app/subscriptions/subscription_dialogs_win.h"

#include <commctrl.h>
#include <prsht.h>

#include <atomic>
#include <memory>
#include <thread>

#include "app/settings/app_settings.h"
#include "app/settings/pref_store.h"
#include "app/subscriptions/subscription_fetch_win.h"
#include "common/env.h"
#include "resources/dialogs/subscriptions_ids.h"

namespace tavrin {

namespace {

// Set by updateSubscriptions from before the progress dialog until the results have been applied,
// and read by subscriptionUpdateRunning; being atomic, it can be read without a data race.
std::atomic<bool> g_updateRunning{false};

// The buffer holds length + 1 characters because GetWindowTextA writes a terminator, and is then
// cut back to the length; a zero or negative length gives "".
std::string itemText(HWND dlg, int id) {
    HWND control = GetDlgItem(dlg, id);
    int n = GetWindowTextLengthA(control);
    std::string text(size_t(n > 0 ? n : 0) + 1, '\0');
    GetWindowTextA(control, &text[0], n + 1);
    text.resize(size_t(n > 0 ? n : 0));
    return text;
}

// Without a mapper from the host, the base dialog id is used as it is.
int dialogOf(SubscriptionHost& host, int base) { return host.dialogId ? host.dialogId(base) : base; }

// A date that isValidDate rejects reads as kNeverDownloaded; a failing GetDateFormatA gives "".
std::string shortDateText(int32_t month, int32_t day, int32_t year) {
    if (!isValidDate(month, day, year)) return kNeverDownloaded;
    SYSTEMTIME st{};
    st.wYear = WORD(year);
    st.wMonth = WORD(month);
    st.wDay = WORD(day);
    char text[80] = {};
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, sizeof text)) return "";
    return text;
}

// Every change of the list reaches the settings store at once, not only with
// the other settings at exit: a crash must not lose a subscription.
void keepSubscriptions(const std::vector<Subscription>& list) {
    storeSubscriptions(appSettings(), list);
    writeSubscriptionKeys(prefStore(), appSettings());
}

// ---- "Calendar Subscription" ----------------------------------------------

struct EditState {
    SubscriptionHost* host;
    int32_t index;
    std::string initialUrl;
    bool changed = false;
};

const char* const kTypeTexts[] = {"Birthday", "Anniversary", "Scheduled", "Holiday"};

// Returning false keeps the dialog open: after a refusal, or when the user answers No to the
// same-address question.
bool takeForm(HWND dlg, EditState& st) {
    SubscriptionHost& host = *st.host;
    SubscriptionForm form;
    form.name = itemText(dlg, IDC_SUB_NAME);
    form.url = itemText(dlg, IDC_SUB_URL);
    LRESULT type = SendDlgItemMessageA(dlg, IDC_SUB_YEARLY, CB_GETCURSEL, 0, 0);
    // Combo rows 0..3 follow kTypeTexts and map to EventType 1..4 (row 2 gives 3); no selection
    // (CB_ERR, -1) gives Scheduled.
    form.yearlyType = type >= 0 && type < 4 ? int32_t(type) + 1 : Scheduled;
    // The list is read at OK, not when the dialog opened, and both the refusal and the
    // same-address check run against this copy.
    std::vector<Subscription> list = subscriptionsFromSettings(appSettings());
    std::string refusal = subscriptionFormRefusal(*host.table, list, st.index, form);
    if (!refusal.empty()) {
        showMessage(refusal, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    if (sameUrlSubscribed(list, st.index, form.url) &&
        showMessage(kSameUrlQuestion, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return false;
    SubscriptionEditResult r = applySubscriptionForm(*host.table, list, st.index, form);
    // The list is stored before the host callbacks, so the record is kept even if saving the
    // calendar fails.
    keepSubscriptions(list);
    st.changed = r.changed;
    // The calendar is saved only when a category was created or renamed; the change of the record
    // alone is already kept by keepSubscriptions.
    if (r.saveCalendar) {
        if (host.eventsChanged) host.eventsChanged();
        if (host.saveCalendar) host.saveCalendar();
    }
    return true;
}

// The EditState comes as the lParam of WM_INITDIALOG and is kept in DWLP_USER; messages that
// arrive before then see a null pointer, which WM_HELP checks for.
INT_PTR CALLBACK editProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* st = reinterpret_cast<EditState*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        st = reinterpret_cast<EditState*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(st));
        // The limits hold typed text to the 15 and 255 characters that the fixed fields of
        // Subscription can store.
        SendDlgItemMessageA(dlg, IDC_SUB_NAME, EM_LIMITTEXT, kSubscriptionNameMax, 0);
        SendDlgItemMessageA(dlg, IDC_SUB_URL, EM_LIMITTEXT, kSubscriptionUrlMax, 0);
        for (const char* t : kTypeTexts) SendDlgItemMessageA(dlg, IDC_SUB_YEARLY, CB_ADDSTRING, 0, LPARAM(t));
        std::vector<Subscription> list = subscriptionsFromSettings(appSettings());
        int32_t type = Scheduled;
        // An index outside the list is treated as a new subscription: it is reset to -1, so
        // takeForm appends a record instead of editing one.
        if (st->index >= 0 && size_t(st->index) < list.size()) {
            const Subscription& s = list[size_t(st->index)];
            SetDlgItemTextA(dlg, IDC_SUB_NAME, subscriptionName(s).c_str());
            SetDlgItemTextA(dlg, IDC_SUB_URL, subscriptionUrl(s).c_str());
            type = s.yearlyType;
        } else {
            st->index = -1;
            SetDlgItemTextA(dlg, IDC_SUB_URL, st->initialUrl.substr(0, kSubscriptionUrlMax).c_str());
        }
        // yearlyType 1..4 selects combo row 0..3.
        SendDlgItemMessageA(dlg, IDC_SUB_YEARLY, CB_SETCURSEL, WPARAM(type - 1), 0);
        EnableWindow(GetDlgItem(dlg, IDC_SUB_HELP), st->host->help ? TRUE : FALSE);
        SetForegroundWindow(dlg);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // The dialog closes only when takeForm accepted the form; otherwise it stays open for
            // correction.
            if (takeForm(dlg, *st)) EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        case IDC_SUB_HELP:
            if (st->host->help) st->host->help();
            return TRUE;
        }
        return FALSE;
    case WM_HELP:
        if (st && st->host->help) st->host->help();
        return TRUE;
    }
    return FALSE;
}

// ---- The update --------------------------------------------------------------

constexpr UINT_PTR kProgressTimer = 1;

// Shared by the UI thread and the worker: the worker writes results and then done, while the timer
// on the UI thread reads progress and done; results are read only after the worker has been
// joined.
struct UpdateRun {
    SubscriptionHost* host;
    std::vector<Subscription> list;
    DownloadLimits limits;
    UpdateProgress progress;
    WinInetFetcher fetcher;
    std::thread worker;
    std::atomic<bool> done{false};
    std::vector<FetchedCalendar> results;
    // True while the dialog is parked off screen because the main window is hidden.
    bool offscreen = false;
    // The texts last put in the controls, so that a control is written only when its text changes.
    std::string shownFirst, shownSecond;

    // joinable is false when the thread never started or was already joined, so a second call does
    // nothing.
    void stopWorker() {
        if (worker.joinable()) worker.join();
    }
};

// Centres on the work area rather than the whole screen: for a work area 0..1920 wide and a
// 400-pixel dialog, x = (1920 - 400) / 2 = 760.
void centreOnScreen(HWND dlg) {
    RECT r{};
    GetWindowRect(dlg, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(dlg, HWND_TOP, work.left + (work.right - work.left - w) / 2,
                 work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE);
}

INT_PTR CALLBACK progressProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* run = reinterpret_cast<UpdateRun*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_HELP:
        if (run && run->host->help) run->host->help();
        return TRUE;
    case WM_INITDIALOG: {
        run = reinterpret_cast<UpdateRun*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(run));
        run->progress.setLines("Initializing", "");
        SetDlgItemTextA(dlg, IDC_PROGRESS_FIRST, "Initializing");
        run->shownFirst = "Initializing";
        // Parked off screen only when the host can tell visibility and reports the main window
        // hidden.
        if (run->host->mainWindowVisible && !run->host->mainWindowVisible()) {
            // In the tray: nobody is to see it until the window comes back.
            SetWindowPos(dlg, nullptr, -32000, -32000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            run->offscreen = true;
        }
        // The folder is copied into the lambda, so the worker does not read the host for it.
        std::string folder = run->host->dataFolder;
        // run stays valid for the worker's whole life: updateSubscriptions owns it and joins the
        // worker before it is freed.
        run->worker = std::thread([run, folder] {
            run->results = downloadSubscriptions(run->list, run->fetcher, run->limits, folder, *env().fs,
                                                 run->progress);
            run->done = true;
        });
        // Every 100 ms the timer moves the lines into the controls and looks for the end of the
        // worker.
        SetTimer(dlg, kProgressTimer, 100, nullptr);
        return TRUE;
    }
    case WM_TIMER: {
        if (wParam != kProgressTimer || !run) return FALSE;
        // The parked dialog is brought on screen, centred and to the front the first time the main
        // window is seen again.
        if (run->offscreen && run->host->mainWindowVisible && run->host->mainWindowVisible()) {
            run->offscreen = false;
            centreOnScreen(dlg);
            RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            SetForegroundWindow(dlg);
        }
        std::string first, second;
        run->progress.lines(first, second);
        if (first != run->shownFirst) SetDlgItemTextA(dlg, IDC_PROGRESS_FIRST, first.c_str());
        if (second != run->shownSecond) SetDlgItemTextA(dlg, IDC_PROGRESS_SECOND, second.c_str());
        run->shownFirst = first;
        run->shownSecond = second;
        // done is set only after results were written, so the join returns at once and the dialog
        // ends with IDOK.
        if (run->done) {
            KillTimer(dlg, kProgressTimer);
            run->stopWorker();
            EndDialog(dlg, IDOK);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL) return FALSE;
        [[fallthrough]];
    case WM_CLOSE:
        // The worker stops before the window goes: the running download is
        // cut short and nothing after it starts.
        KillTimer(dlg, kProgressTimer);
        // The cancel flag stops downloadSubscriptions between calendars, abort ends the request in
        // progress, and the join waits for the worker to return.
        run->progress.cancel = true;
        run->fetcher.abort();
        run->stopWorker();
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// ---- The Subscribe page --------------------------------------------------------

// The list shows the records in alphabetical order: row -> record index.
int32_t selectedRecord(HWND page) {
    // The order is recomputed from the settings, matching the one fillList used; no selection
    // (LB_ERR) or a row past the list gives -1.
    std::vector<int32_t> order = alphabeticalOrder(subscriptionsFromSettings(appSettings()));
    LRESULT row = SendDlgItemMessageA(page, IDC_SUBS_LIST, LB_GETCURSEL, 0, 0);
    if (row < 0 || size_t(row) >= order.size()) return -1;
    return order[size_t(row)];
}

// The detail controls need a selected record, the update controls need a non-empty list, and the
// time picker also needs the automatic update checked.
void showSelection(HWND page) {
    std::vector<Subscription> list = subscriptionsFromSettings(appSettings());
    int32_t i = selectedRecord(page);
    bool any = i >= 0 && size_t(i) < list.size();
    for (int id : {IDC_SUBS_EDIT, IDC_SUBS_DELETE, IDC_SUBS_PROPERTIES, IDC_SUBS_COUNT_LABEL, IDC_SUBS_COUNT,
                   IDC_SUBS_DATE_LABEL, IDC_SUBS_DATE, IDC_SUBS_URL_LABEL, IDC_SUBS_URL})
        EnableWindow(GetDlgItem(page, id), any);
    std::string count, date, url;
    if (any) {
        const Subscription& s = list[size_t(i)];
        count = eventCountText(s);
        // A record with eventCount < 0 shows kNeverDownloaded as its date, whatever date is
        // stored.
        date = s.eventCount < 0 ? kNeverDownloaded : shortDateText(s.lastMonth, s.lastDay, s.lastYear);
        url = subscriptionUrl(s);
    }
    SetDlgItemTextA(page, IDC_SUBS_COUNT, count.c_str());
    SetDlgItemTextA(page, IDC_SUBS_DATE, date.c_str());
    SetDlgItemTextA(page, IDC_SUBS_URL, url.c_str());
    bool have = !list.empty();
    bool autoOn = IsDlgButtonChecked(page, IDC_SUBS_AUTO) == BST_CHECKED;
    EnableWindow(GetDlgItem(page, IDC_SUBS_UPDATE_GROUP), have);
    EnableWindow(GetDlgItem(page, IDC_SUBS_AUTO), have);
    EnableWindow(GetDlgItem(page, IDC_SUBS_UPDATE_NOW), have);
    EnableWindow(GetDlgItem(page, IDC_SUBS_TIME), have && autoOn);
}

// Refills the list in alphabetical order and selects the record of that name.
void fillList(HWND page, const std::string& select) {
    std::vector<Subscription> list = subscriptionsFromSettings(appSettings());
    std::vector<int32_t> order = alphabeticalOrder(list);
    HWND box = GetDlgItem(page, IDC_SUBS_LIST);
    SendMessageA(box, LB_RESETCONTENT, 0, 0);
    int selectRow = -1;
    for (size_t row = 0; row < order.size(); ++row) {
        std::string name = subscriptionName(list[size_t(order[row])]);
        SendMessageA(box, LB_ADDSTRING, 0, LPARAM(name.c_str()));
        // Matched by exact, case-sensitive name; with "" or no match, LB_SETCURSEL(-1) leaves
        // nothing selected.
        if (!select.empty() && name == select) selectRow = int(row);
    }
    SendMessageA(box, LB_SETCURSEL, WPARAM(selectRow), 0);
    showSelection(page);
}

void refreshAndSave(SubscriptionHost& host) {
    if (host.eventsChanged) host.eventsChanged();
    if (host.saveCalendar) host.saveCalendar();
}

void pageCommand(HWND page, SubscriptionHost& host, int id) {
    switch (id) {
    case IDC_SUBS_NEW: {
        // applySubscriptionForm appends a new record, so a grown list means the last record is the
        // new one to select.
        size_t before = subscriptionsFromSettings(appSettings()).size();
        if (editSubscription(page, host, -1, "")) {
            std::vector<Subscription> list = subscriptionsFromSettings(appSettings());
            fillList(page, list.size() > before ? subscriptionName(list.back()) : "");
        }
        return;
    }
    case IDC_SUBS_EDIT: {
        int32_t i = selectedRecord(page);
        std::vector<Subscription> list = subscriptionsFromSettings(appSettings());
        if (i < 0 || size_t(i) >= list.size()) return;
        Subscription before = list[size_t(i)];
        if (!editSubscription(page, host, i, "")) return;
        list = subscriptionsFromSettings(appSettings());
        if (size_t(i) >= list.size()) return;
        // A renamed record is marked never downloaded and stored again; the old name's events are
        // deleted only when the last update had imported some.
        if (subscriptionName(list[size_t(i)]) != subscriptionName(before)) {
            // The events under the old name belong to no subscription any more.
            if (before.eventCount > 0 && deleteSubscriptionEvents(*host.table, subscriptionName(before)))
                refreshAndSave(host);
            list[size_t(i)].eventCount = -1;
            keepSubscriptions(list);
        }
        fillList(page, subscriptionName(list[size_t(i)]));
        return;
    }
    case IDC_SUBS_DELETE: {
        int32_t i = selectedRecord(page);
        std::vector<Subscription> list = subscriptionsFromSettings(appSettings());
        if (i < 0 || size_t(i) >= list.size()) return;
        std::string name = subscriptionName(list[size_t(i)]);
        bool changed = false;
        // The user is asked only when the record holds at least one imported event; the category
        // goes either way, and the calendar is saved if anything changed.
        if (list[size_t(i)].eventCount >= 1 &&
            showMessage(kDeleteSubscriptionEventsQuestion, PromptButtons::YesNo, PromptIcon::Question) ==
                PromptAnswer::Yes)
            changed = deleteSubscriptionEvents(*host.table, name);
        if (removeCategoryNamed(*host.table, name)) changed = true;
        if (changed) refreshAndSave(host);
        list.erase(list.begin() + i);
        keepSubscriptions(list);
        fillList(page, "");
        return;
    }
    case IDC_SUBS_UPDATE_NOW: {
        UpdateCounters counters;
        // The report is shown only when an update actually ran; when another one was running,
        // nothing is reported.
        if (updateSubscriptions(page, host, &counters)) reportSubscriptionUpdate(counters);
        int32_t i = selectedRecord(page);
        std::vector<Subscription> list = subscriptionsFromSettings(appSettings());
        // The selection is taken from the row still shown before the refill, through the order of
        // the stored list.
        fillList(page, i >= 0 && size_t(i) < list.size() ? subscriptionName(list[size_t(i)]) : "");
        return;
    }
    case IDC_SUBS_AUTO:
        showSelection(page);
        return;
    }
}

}  // namespace

bool subscriptionUpdateRunning() { return g_updateRunning; }

bool editSubscription(HWND owner, SubscriptionHost& host, int32_t index, const std::string& initialUrl) {
    EditState st{&host, index, initialUrl};
    INT_PTR r = DialogBoxParamA(host.instance, MAKEINTRESOURCEA(dialogOf(host, IDD_EDIT_SUBSCRIPTION)), owner,
                                editProc, LPARAM(&st));
    // True only for OK together with a change of the record or of the categories.
    return r == IDOK && st.changed;
}

// Order matters: the flags are raised before the dialog, the worker is joined, the results are
// applied and stored, the calendar is refreshed and saved, and only then are the flags cleared and
// the messages shown.
bool updateSubscriptions(HWND owner, SubscriptionHost& host, UpdateCounters* counters) {
    if (g_updateRunning) {
        showMessage(kUpdateAlreadyRunning, PromptButtons::Ok, PromptIcon::Information);
        return false;
    }
    g_updateRunning = true;
    env().busy.subscriptionDownload = true;
    auto run = std::make_unique<UpdateRun>();
    run->host = &host;
    run->list = subscriptionsFromSettings(appSettings());
    // Out-of-range settings fall back to the defaults of DownloadLimits.
    run->limits = downloadLimits(appSettings().subscriptions.maxkb, appSettings().subscriptions.timeout);
    DialogBoxParamA(host.instance, MAKEINTRESOURCEA(dialogOf(host, IDD_SUBSCRIPTION_PROGRESS)), owner,
                    progressProc, LPARAM(run.get()));
    run->stopWorker();   // also when the dialog could not be made
    // The worker has ended: the table is changed here, on this thread only.
    std::vector<Subscription> list = subscriptionsFromSettings(appSettings());
    // Applied to a fresh read of the settings, not to the list the worker downloaded.
    ApplyResult applied = applySubscriptionDownloads(*host.table, list, run->results, today());
    keepSubscriptions(list);
    if (applied.tableChanged) refreshAndSave(host);
    env().busy.subscriptionDownload = false;
    g_updateRunning = false;
    for (const std::string& m : applied.messages) showMessage(m, PromptButtons::Ok, PromptIcon::Information);
    if (counters) *counters = applied.counters;
    return true;
}

void reportSubscriptionUpdate(const UpdateCounters& counters) {
    showMessage(subscriptionReport(counters), PromptButtons::Ok, PromptIcon::Information);
}

void subscribePageInit(HWND page) {
    const auto& s = appSettings().subscriptions;
    // Only the stored value 1 checks the box.
    CheckDlgButton(page, IDC_SUBS_AUTO, s.autoupdate == 1 ? BST_CHECKED : BST_UNCHECKED);
    SYSTEMTIME t{};
    GetLocalTime(&t);
    // The date part is today's; a stored hour outside 0..23 shows as 12, and a minute outside
    // 0..59 as 0.
    t.wHour = WORD(s.autohour >= 0 && s.autohour < 24 ? s.autohour : 12);
    t.wMinute = WORD(s.autominute >= 0 && s.autominute < 60 ? s.autominute : 0);
    t.wSecond = 0;
    HWND picker = GetDlgItem(page, IDC_SUBS_TIME);
    DateTime_SetFormat(picker, "h:mm tt");
    DateTime_SetSystemtime(picker, GDT_VALID, &t);
    fillList(page, "");
}

void subscribePageCommand(HWND page, SubscriptionHost& host, int id, int code) {
    // List notifications: a change of selection updates the details, a double click edits; every
    // other control acts only on BN_CLICKED.
    if (id == IDC_SUBS_LIST) {
        if (code == LBN_SELCHANGE) showSelection(page);
        else if (code == LBN_DBLCLK) pageCommand(page, host, IDC_SUBS_EDIT);
        return;
    }
    if (code == BN_CLICKED) pageCommand(page, host, id);
}

// Only the automatic update's settings are written here; the time is left unchanged when the
// picker gives no valid time.
void subscribePageApply(HWND page) {
    auto& s = appSettings().subscriptions;
    s.autoupdate = IsDlgButtonChecked(page, IDC_SUBS_AUTO) == BST_CHECKED ? 1 : 0;
    SYSTEMTIME t{};
    if (DateTime_GetSystemtime(GetDlgItem(page, IDC_SUBS_TIME), &t) == GDT_VALID) {
        s.autohour = t.wHour;
        s.autominute = t.wMinute;
    }
}

}  // namespace tavrin
