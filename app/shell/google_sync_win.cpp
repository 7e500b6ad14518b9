// The Google sync command on Windows: "Sync with &Google" (manual or started
// by the timer), the helper "TVGSync.exe" started by its full path after its
// signature was checked, its requests (message 1034) answered on the
// user-interface thread, and the end of a run.
//
// The calendar is prepared and the start file written on the user-interface
// thread; the worker thread only starts the helper and waits for it, and
// never touches the table. While a run goes, env().busy.googleSync makes every
// event-changing command, the options, imports and exit refuse.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/google/delete_log.h"
#include "app/google/sync_config.h"
#include "app/google/sync_handler.h"
#include "app/google/sync_prepare.h"
#include "app/google/sync_requests.h"
#include "app/ical/local_zone.h"
#include "app/mail/gmail_helper_win.h"
#include "app/mail/helper_program_win.h"
#include "app/shell/logic/commands.h"
#include "app/shell/logic/options_sheet.h"
#include "app/shell/menus_win.h"
#include "app/shell/options_sheet_win.h"
#include "common/env.h"
#include "shell_win.h"

namespace tavrin::shell {

namespace {

struct GoogleSyncState {
    bool helperPresent = false;
    bool running = false;
    bool autoRequested = false;
    DateTime lastAuto{};
    std::string savedTitle;
    HMENU reducedMenu = nullptr;
    HACCEL fullAccelerators = nullptr;
    HACCEL reducedAccelerators = nullptr;
    google::SyncRun run;
};

GoogleSyncState& state() {
    static GoogleSyncState s;
    return s;
}

// What the worker is handed: the helper and its command line. It posts
// kGoogleSyncEndedMessage with (started, exit code or error).
struct WorkerJob {
    HWND window = nullptr;
    std::string exe;
    std::string commandLine;
    std::string folder;
};

std::string gsyncFolder(const Program& p) { return p.dataFolder + "GSync\\"; }
std::string helperPath(const Program& p) { return p.programFolder + "TVGSync.exe"; }

void createFolder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

// The shipped program wants a trusted Authenticode signature on the helper;
// the test build compares the file with the SHA-256 its tests pin
// (TAVRIN_TEST_TVGSYNC_SHA256).
bool helperSignatureValid(const std::string& exe) {
#ifdef TAVRIN_TEST_HOOKS
    char pin[80] = {};
    DWORD n = GetEnvironmentVariableA("TAVRIN_TEST_TVGSYNC_SHA256", pin, sizeof pin);
    return n > 0 && n < sizeof pin && sha256Matches(exe, pin);
#else
    return authenticodeValid(exe);
#endif
}

void useReducedMenu(Program& p, bool reduced) {
    GoogleSyncState& s = state();
    if (reduced) {
        if (!s.reducedMenu) s.reducedMenu = buildMenu(reducedMenu(), false);
        if (!s.reducedAccelerators) s.reducedAccelerators = buildAccelerators(reducedAccelerators());
        s.fullAccelerators = p.accelerators;
        SetMenu(p.mainWindow, s.reducedMenu);
        p.accelerators = s.reducedAccelerators;
    } else {
        SetMenu(p.mainWindow, p.mainMenu);
        if (s.fullAccelerators) p.accelerators = s.fullAccelerators;
    }
    DrawMenuBar(p.mainWindow);
}

DWORD WINAPI workerProc(void* param) {
    WorkerJob* job = static_cast<WorkerJob*>(param);
    DWORD code = 0, error = 0;
    if (!runProgramAndWait(job->exe, job->commandLine, job->folder, code, error)) {
        PostMessageA(job->window, kGoogleSyncEndedMessage, 0, LPARAM(error));
        delete job;
        return 0;
    }
    PostMessageA(job->window, kGoogleSyncEndedMessage, 1, LPARAM(code));
    delete job;
    return 0;
}

// Step 12 of every run, whatever failed: title, time, flag, menu.
void endRun(Program& p) {
    GoogleSyncState& s = state();
    SetWindowTextA(p.mainWindow, s.savedTitle.c_str());
    s.lastAuto = localNow();
    s.running = false;
    env().busy.googleSync = false;
    useReducedMenu(p, false);
    updateCommandStates(p);
}

// Every change a request made: the list, the views, the due list.
void refreshAfterRequest(Program& p) {
    refillList(p);
    alarmScheduler().rebuildDueList();
    calendarEventsChanged(p);
}

bool configured(const Program& p) {
    return google::isGoogleSyncConfigured(state().helperPresent, settingInt("google", "gsync_enable", 0),
                                          settingText("google", "gsync_cal", ""), p.calendarFilePath);
}

}  // namespace

void installGoogleSync(Program& p) {
    GoogleSyncState& s = state();
    s.helperPresent = GetFileAttributesA(helperPath(p).c_str()) != INVALID_FILE_ATTRIBUTES;
    s.lastAuto = localNow();
    setCommandAvailable(cmd::GoogleSync, s.helperPresent);
    Program* program = &p;
    google::installDeleteLogHook([program] { return configured(*program); },
                                 [program] {
                                     createFolder(program->dataFolder + "DelLogs");
                                     return google::deleteLogPath(program->dataFolder, program->calendarFilePath);
                                 });
}

bool googleSyncConfigured(const Program& p) { return configured(p); }

bool googleSyncRunning() { return state().running; }

void googleSyncPageApplied() { state().lastAuto = localNow(); }

void startGoogleSync(Program& p) {
    GoogleSyncState& s = state();
    const bool automatic = s.autoRequested;
    s.autoRequested = false;
    if (s.running || !s.helperPresent) return;
    if (!configured(p)) {
        if (showMessage("Google sync options have not been specified yet.\nPress OK to set up the sync options.",
                        PromptButtons::OkCancel, PromptIcon::Question) != PromptAnswer::Ok)
            return;
        openOptionsSheet(p, int32_t(options::PageId::Sync));
        if (!configured(p)) return;
    }
    if (!dotNet4Present()) {
        showMessage("This feature requires Microsoft .NET Framework 4.5.\n\nPlease download/install from "
                    "Microsoft and then try sync again.",
                    PromptButtons::Ok, PromptIcon::Warning);
        return;
    }

    s.running = true;
    env().busy.googleSync = true;
    useReducedMenu(p, true);
    s.lastAuto = localNow();
    char title[128] = {};
    GetWindowTextA(p.mainWindow, title, sizeof title);
    s.savedTitle = title;
    SetWindowTextA(p.mainWindow, (s.savedTitle + " (Google Sync In Progress...)").c_str());

    const std::string exe = helperPath(p);
    if (!helperSignatureValid(exe)) {
        showMessage("Unable to start Google syncing module", PromptButtons::Ok, PromptIcon::Warning);
        endRun(p);
        return;
    }
    const std::string folder = gsyncFolder(p);
    env().fs->remove(folder + google::kSkipLogFile);

    // The preparation pass runs here, on the user-interface thread, so that
    // nothing else reads the table while it changes.
    if (google::prepareTableForSync(p.table)) {
        sortEventTable(p.table);
        saveTable(p);
        refreshAfterRequest(p);
    }

    google::SyncRun& run = s.run;
    run.folder = folder;
    run.deleteLogPath = google::deleteLogPath(p.dataFolder, p.calendarFilePath);
    run.logDeletions = true;
    run.options = google::syncOptionsFromSettings();
    run.localTzid = ical::computeLocalZone().tzid;
    createFolder(p.dataFolder + "GSync");
    createFolder(p.dataFolder + "DelLogs");

    google::StartFile start;
    start.calendarPath = p.calendarFilePath;
    start.syncType = settingInt("google", "gsync_type", 0);
    start.logLevel = settingInt("google", "gsync_log", 0);
    start.user = settingText("google", "gsync_user", "");
    start.automatic = automatic;
    const std::string startText = google::startFileText(start);
    const std::string startPath = folder + google::kAnswerFile;
    if (!env().fs->writeAtomic(startPath, reinterpret_cast<const uint8_t*>(startText.data()), startText.size())) {
        showMessage("Unable to open " + startPath + " for writing", PromptButtons::Ok, PromptIcon::Warning);
        endRun(p);
        return;
    }

    auto* job = new WorkerJob;
    job->window = p.mainWindow;
    job->exe = exe;
    job->commandLine = "\"" + exe + "\" " + (IsWindowVisible(p.mainWindow) ? "973" : "974");
    job->folder = p.dataFolder;
    HANDLE thread = CreateThread(nullptr, 0, workerProc, job, 0, nullptr);
    if (!thread) {
        showMessage(systemErrorText(GetLastError()));
        showMessage("Unable to create thread", PromptButtons::Ok, PromptIcon::Warning);
        delete job;
        endRun(p);
        return;
    }
    CloseHandle(thread);
}

LRESULT onGoogleSyncEnded(Program& p, WPARAM started, LPARAM code) {
    if (!state().running) return 0;
    if (!started) {
        showMessage(systemErrorText(DWORD(code)), PromptButtons::Ok, PromptIcon::Information);
        showMessage("Unable to start Google syncing module", PromptButtons::Ok, PromptIcon::Warning);
    } else if (code == 1) {
        google::trimDeleteLog(state().run.deleteLogPath, today());
    }
    endRun(p);
    return 0;
}

LRESULT onGoogleRequest(Program& p, WPARAM code, LPARAM tag) {
    if (!state().running || !env().busy.googleSync) return 0;
    bool changed = false;
    google::handleGoogleRequest(p.table, int32_t(code), int32_t(tag), state().run, [&p, &changed] {
        changed = true;
        return saveTable(p);
    });
    if (changed) refreshAfterRequest(p);
    return 0;
}

void googleSyncTick(Program& p) {
    GoogleSyncState& s = state();
    google::AutoSyncState a;
    a.autoEnabled = settingInt("google", "gsync_auto", 0) == 1;
    if (!a.autoEnabled || !s.helperPresent) return;
    a.configured = configured(p);
    a.busy = s.running || s.autoRequested || env().busy.googleSync || env().busy.outlookSync ||
             env().busy.subscriptionDownload;
    // A modal dialog or operation disables the main window.
    a.idle = IsWindowEnabled(p.mainWindow) != FALSE;
    a.minutes = settingInt("google", "gsync_minutes", 60);
    a.last = s.lastAuto;
    a.now = localNow();
    if (!google::autoSyncDue(a)) return;
    s.lastAuto = a.now;
    s.autoRequested = true;
    PostMessageA(p.mainWindow, WM_COMMAND, cmd::GoogleSync, 0);
}

}  // namespace tavrin::shell
