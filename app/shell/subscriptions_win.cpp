// The program's side of the calendar subscriptions: what their windows need
// of the main window, a "webcal://" link from the command line or a second
// instance, and the daily automatic update of the tick.
#include "options_sheet_win.h"
#include "shell_win.h"

#include "app/settings/app_settings.h"
#include "app/shell/logic/help_topics.h"
#include "app/subscriptions/subscription_dialogs_win.h"
#include "app/subscriptions/subscription_update.h"
#include "app/editing/event_dialog_win.h"

namespace tavrin::shell {

// One host object serves the whole program and is refreshed from p on every call, so all callers
// share it. The lambdas capture p by reference, so p must outlive every use of the host. The
// folder gets a trailing backslash so file names can be appended directly: "C:\Data" becomes
// "C:\Data\", and an empty folder stays empty.
SubscriptionHost& subscriptionHost(Program& p) {
    static SubscriptionHost host;
    host.instance = p.instance;
    host.dialogId = dialogId;
    host.table = &p.table;
    host.dataFolder = p.dataFolder;
    if (!host.dataFolder.empty() && host.dataFolder.back() != '\\') host.dataFolder += '\\';
    host.mainWindowVisible = [&p] { return IsWindowVisible(p.mainWindow) != FALSE; };
    host.eventsChanged = [&p] {
        refillList(p);
        alarmScheduler().rebuildDueList();
        calendarEventsChanged(p);
    };
    host.saveCalendar = [&p] { return saveTable(p); };
    host.help = [&p] { openHelpKeyword(p, "Subscription options"); };
    return host;
}

// Opens the editor for a new subscription (index -1) filled from the link. It stops when the
// program is busy, when the editor is cancelled, or when there is still no subscription. After a
// yes, all subscriptions are updated, and the counters are reported only when the update returns
// true.
void subscribeFromLink(Program& p, const std::string& url) {
    if (refusedWhileBusy()) return;
    SubscriptionHost& host = subscriptionHost(p);
    if (!editSubscription(p.mainWindow, host, -1, url)) return;
    if (appSettings().subscriptions.count < 1) return;
    if (showMessage(kSubscriptionAddedQuestion, PromptButtons::YesNo, PromptIcon::Question) !=
        PromptAnswer::Yes)
        return;
    UpdateCounters counters;
    if (updateSubscriptions(p.mainWindow, host, &counters)) reportSubscriptionUpdate(counters);
}

// Copies the settings and the busy flags into an AutoUpdateState so autoUpdateDue alone decides. A
// due tick runs the update without counters, so no report is shown.
void subscriptionTick(Program& p) {
    auto& s = appSettings().subscriptions;
    AutoUpdateState state;
    state.enabled = s.autoupdate;
    state.hour = s.autohour;
    state.minute = s.autominute;
    state.lastMonth = s.lastmonth;
    state.lastDay = s.lastday;
    state.lastYear = s.lastyear;
    state.haveSubscriptions = s.count > 0;
    state.eventDialogOpen = editing::eventDialogOpen();
    state.syncRunning = env().busy.outlookSync || env().busy.googleSync;
    state.updateRunning = subscriptionUpdateRunning();
    DateTime now = env().clock->localNow();
    if (!autoUpdateDue(state, now)) return;
    // The date goes first, so that the ticks during the update start nothing.
    s.lastmonth = now.date.month;
    s.lastday = now.date.day;
    s.lastyear = now.date.year;
    updateSubscriptions(p.mainWindow, subscriptionHost(p), nullptr);
}

// The handlers are built once. The command handler looks up the host through g_program at each
// call, so g_program must be set before the page receives commands. Apply always reports the page
// as applied.
const OptionsPageHandlers& subscribePageHandlers() {
    static const OptionsPageHandlers handlers = {
        [](HWND page) { subscribePageInit(page); },
        [](HWND page, int id, int code) { subscribePageCommand(page, subscriptionHost(*g_program), id, code); },
        [](HWND page) {
            subscribePageApply(page);
            PageApplyOutcome out;
            out.result.applied = true;
            return out;
        },
    };
    return handlers;
}

}  // namespace tavrin::shell
