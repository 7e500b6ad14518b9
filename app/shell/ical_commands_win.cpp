// iCalendar from the main window: files named on the command line or
// dropped on the window, export of the selected events.
#include "shell_win.h"

#include <shellapi.h>
#include <commctrl.h>

#include "app/ical/ical_dialogs.h"
#include "app/ical/ical_export.h"
#include "app/ical/ical_import.h"
#include "app/ical/local_zone.h"
#include "app/mail/mail_forward_win.h"
#include "app/shell/file_version_win.h"
#include "app/settings/app_settings.h"
#include "app/shell/logic/startup_args.h"
#include "common/occurrence.h"

namespace tavrin::shell {

// After an import: one save, the list with the new events selected, the due
// list, the calendar (moved to a single imported event's next occurrence when
// so set; dropped files and the command line then open it in the event
// dialog), and "Imported %d Event%s".
void afterImport(Program& p, const ical::ImportResult& result, bool openSingle) {
    if (result.added <= 0) return;
    saveTable(p);
    refillList(p);
    ListView_SetItemState(p.list, -1, 0, LVIS_SELECTED);
    for (int32_t id : result.uniqueIds) {
        auto it = std::find(p.listIds.begin(), p.listIds.end(), id);
        if (it != p.listIds.end())
            ListView_SetItemState(p.list, int(it - p.listIds.begin()), LVIS_SELECTED, LVIS_SELECTED);
    }
    alarmScheduler().rebuildDueList();
    calendarEventsChanged(p);
    if (result.added == 1 && result.uniqueIds.size() == 1) {
        int32_t index = findEventByUniqueId(p.table, result.uniqueIds.front());
        if (index >= 0 && appSettings().newevent.movecalendar) {
            if (auto next = nextOccurrence(p.table.events[size_t(index)], today())) {
                applyCalendarUpdate(p, views::GoToDate(p.view, *next, false));
                InvalidateRect(p.mainWindow, nullptr, FALSE);
            }
        }
        if (openSingle) openImportedEvent(p, result.uniqueIds.front());
    }
    showMessage(ical::importedMessage(result), PromptButtons::Ok, PromptIcon::Information);
}

// The second pass over a command line's argument (at start-up and from a
// second instance): a quoted ".ics" path is offered for import.
void handleCommandLineArguments(Program& p, const std::string& argument) {
    // A web-calendar link subscribes; it is never taken for a file name.
    std::string link = webcalLink(argument.substr(0, 511));
    if (!link.empty()) {
        subscribeFromLink(p, link);
        return;
    }
    std::string path = quotedIcsPath(argument.substr(0, 511));
    if (path.empty()) return;
    if (refusedWhileBusy()) return;
    ical::ImportResult result;
    if (ical::importCommandLineFile(p.table, path, false, result)) afterImport(p, result, true);
}

void runPendingArguments(Program& p) {
    // Each pass may open message boxes whose loops take further hand-overs:
    // they join the queue and are run here in turn, never one inside another.
    if (p.runningArguments) return;
    p.runningArguments = true;
    while (!p.pendingArguments.empty()) {
        PendingArguments next = std::move(p.pendingArguments.front());
        p.pendingArguments.pop_front();
        if (next.fromSecondInstance) restoreFromTray(p);
        handleCommandLineArguments(p, next.text);
    }
    p.runningArguments = false;
}

void importDropped(Program& p, HDROP drop) {
    std::vector<std::string> paths;
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = {};
        if (DragQueryFileA(drop, i, path, MAX_PATH)) paths.push_back(path);
    }
    DragFinish(drop);
    if (refusedWhileBusy()) return;
    ical::ImportResult result;
    if (ical::importDroppedFiles(p.table, paths, false, result)) afterImport(p, result, true);
}

namespace {

// How this program writes iCalendar: the zone, the computer's name and the
// running program's version (0.0 when it has no version resource).
ical::ExportOptions exportOptions() {
    ical::LocalZone zone = ical::computeLocalZone();
    ical::ExportOptions options = ical::exportOptionsFromSettings(zone);
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof computer;
    if (GetComputerNameA(computer, &size)) options.computerName = std::string(computer).substr(0, 127);
    std::string comments;
    if (!executableFileVersion(options.versionMajor, options.versionMinor, comments))
        options.versionMajor = options.versionMinor = 0;
    return options;
}

}  // namespace

// "Save to File...": the list's selected events, or the event of a calendar
// view (selection false), as one iCalendar file.
void exportEvents(Program& p, const std::vector<int32_t>& indexes, bool selection) {
    if (indexes.empty()) return;
    ical::ExportOptions options = exportOptions();
    std::string path;
    std::string suggested =
        ical::defaultExportPath(settingText("folders", "lastexp", "C:\\"), p.table, indexes);
    if (!ical::askSaveIcsPath(p.mainWindow, suggested, path)) return;
    prefStore().WritePrefString("folders", "lastexp", ical::folderOf(path));
    ical::exportAndReport(p.table, indexes, path, options, selection);
}

// "Forward by E-mail": the file goes to the default path without a dialog or
// a message, then the mail client gets it on a worker thread.
void forwardEvents(Program& p, const std::vector<int32_t>& indexes) {
    if (indexes.empty()) return;
    std::string path =
        ical::defaultExportPath(settingText("folders", "lastexp", "C:\\"), p.table, indexes);
    if (ical::exportEventsToFile(p.table, indexes, path, exportOptions()) <= 0) return;
    forwardFileInBackground(appSettings().mapi, path);
}

// The Import page's "Export Entire Calendar": every event in table order,
// suggested as "Tavrin Calendar.ics" in the last export folder ("C:\" when
// that is empty or too long).
void exportEntireCalendar(Program& p) {
    std::string folder = settingText("folders", "lastexp", "");
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (folder.empty() || folder.size() > 200) folder = "C:";
    ical::ExportOptions options = exportOptions();
    std::string path;
    if (!ical::askSaveIcsPath(p.mainWindow, folder + "\\Tavrin Calendar.ics", path)) return;
    prefStore().WritePrefString("folders", "lastexp", ical::folderOf(path));
    ical::exportAndReport(p.table, ical::allEventIndexes(p.table), path, options, true);
}

void exportSelection(Program& p) {
    exportEvents(p, selectedListIndexes(p), true);
}

void forwardSelection(Program& p) {
    forwardEvents(p, selectedListIndexes(p));
}

}  // namespace tavrin::shell
