// Adding and editing events from the main window: every Add and Edit command,
// double click and Enter opens the Event Information dialog here; after OK the
// list selects the event, the due list and the calendar follow and the file
// is saved.
#include "shell_win.h"

#include <commctrl.h>

#include "app/editing/event_dialog_win.h"
#include "app/settings/app_settings.h"
#include "app/shell/logic/help_topics.h"

namespace tavrin::shell {

namespace {

// Selects exactly the list row of the event and shows it.
void selectOnly(Program& p, int32_t uniqueId) {
    // The refill comes first so listIds holds the new event; an event the filters hide has no row
    // and the selection is left as the refill made it.
    refillList(p);
    auto it = std::find(p.listIds.begin(), p.listIds.end(), uniqueId);
    if (it == p.listIds.end()) return;
    int row = int(it - p.listIds.begin());
    // As in refillList, the flag brackets the state changes; the status bar and command states
    // follow once below.
    p.listRefilling = true;
    // Row -1 clears selection and focus on every row, so exactly one row ends selected.
    ListView_SetItemState(p.list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(p.list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    p.listRefilling = false;
    ListView_EnsureVisible(p.list, row, FALSE);
    updateStatusBar(p);
    updateCommandStates(p);
}

// One static host serves every call; its fields are rewritten each time, and its captureless
// lambdas reach the program through g_program instead of capturing p.
editing::EventDialogHost& dialogHost(Program& p) {
    static editing::EventDialogHost host;
    host.instance = p.instance;
    host.owner = p.mainWindow;
    host.table = &p.table;
    host.dialogId = [](int base) { return dialogId(base); };
    host.refusedWhileBusy = [] { return refusedWhileBusy(); };
    // After OK a new event gets its row selected, an edited one only refills the list; with
    // newevent.movecalendar a new event also moves the calendar to its first occurrence, and the
    // file is saved last.
    host.saved = [](const editing::OkOutcome& out, editing::DialogMode mode, bool rebuildDueList) {
        Program& q = *g_program;
        if (mode == editing::DialogMode::New) selectOnly(q, out.uniqueId);
        else refillList(q);
        if (rebuildDueList) alarmScheduler().rebuildDueList();
        calendarEventsChanged(q);
        if (mode == editing::DialogMode::New && appSettings().newevent.movecalendar &&
            out.firstOccurrence)
            applyCalendarUpdate(q, views::GoToDate(q.view, *out.firstOccurrence, false));
        InvalidateRect(q.mainWindow, nullptr, FALSE);
        saveTable(q);
    };
    host.openLink = [](const std::string& link) { launch(*g_program, link, "", link); };
    host.help = [] { openHelpKeyword(*g_program, "events"); };
    host.frequencyHelp = [] { openHelpAt(*g_program, helpTopicOf("Event Frequency")); };
    host.configureEmail = configureEmail;
    host.testEmail = testEmail;
    return host;
}

}  // namespace

void addEventOn(Program& p, const Date& date, int32_t minuteOfDay) {
    if (!isValidDate(date)) return;
    editing::EventDialogRequest r;
    r.mode = editing::DialogMode::New;
    r.date = date;
    r.minuteOfDay = minuteOfDay;
    r.type = appSettings().newevent.lastnewtype;
    editing::openEventDialog(dialogHost(p), r);
}

void editEventAt(Program& p, int32_t index) {
    if (index < 0 || index >= p.table.count()) return;
    editing::EventDialogRequest r;
    r.mode = editing::DialogMode::Edit;
    r.uniqueId = p.table.events[size_t(index)].ev.uniqueId;
    editing::openEventDialog(dialogHost(p), r);
}

bool editEventFromAlarmWindow(Program& p, HWND owner, int32_t index) {
    if (index < 0 || index >= p.table.count()) return false;
    // A copy of the shared host takes the alarm window as owner, leaving the static host's owner
    // as it was.
    editing::EventDialogHost host = dialogHost(p);
    host.owner = owner;
    editing::EventDialogRequest r;
    r.mode = editing::DialogMode::Edit;
    r.uniqueId = p.table.events[size_t(index)].ev.uniqueId;
    r.rebuildDueListOnOk = false;
    // Only this entry point returns the dialog's result to its caller.
    return editing::openEventDialog(host, r);
}

void editFirstSelectedEvent(Program& p) {
    std::vector<int32_t> ids = selectedListIds(p);
    if (ids.empty()) return;
    // An ID no longer in the table yields a negative index, which editEventAt's range check turns
    // away.
    editEventAt(p, findEventByUniqueId(p.table, ids.front()));
}

void openImportedEvent(Program& p, int32_t uniqueId) {
    editEventAt(p, findEventByUniqueId(p.table, uniqueId));
}

}  // namespace tavrin::shell
