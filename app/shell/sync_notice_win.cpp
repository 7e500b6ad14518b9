// Message 5684: a synchronising program (the Outlook add-in, through
// tvnotif.dll) announces its run. While the sync flag is set every change of
// the calendar is refused; at the end the calendar is read again from the
// file the sync wrote. A peer that died during its run is noticed by the tick.
#include <windows.h>

#include <string>

#include "app/alarms/alarm_scheduler.h"
#include "app/alarms/alarm_window_win.h"
#include "app/editing/event_dialog_win.h"
#include "app/settings/app_settings.h"
#include "app/settings/pref_store.h"
#include "common/calendar_file.h"
#include "common/env.h"
#include "common/sync_notice.h"
#include "shell_win.h"

namespace tavrin::shell {

namespace {

HANDLE g_peerMarker = nullptr;   // the running sync's marker, when its caller holds one

void forgetPeer() {
    if (g_peerMarker) CloseHandle(g_peerMarker);
    g_peerMarker = nullptr;
}

// Dialogs the program opened over its main window end as if cancelled; the
// permanent windows (views, list, toolbar, status bar) are children, not
// owned dialogs, and are left alone.
BOOL CALLBACK closeOwnedDialog(HWND window, LPARAM mainWindow) {
    if (GetWindow(window, GW_OWNER) != HWND(mainWindow)) return TRUE;
    char cls[16] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (std::string(cls) != "#32770" || !GetWindowLongPtrA(window, DWLP_USER)) return TRUE;
    SendMessageA(window, editing::kCloseRequestMessage, 0, 0);
    return TRUE;
}

void closeEditors(Program& p) {
    editing::closeEventDialogs();
    AlarmWindows::closeAll();
    EnumThreadWindows(GetCurrentThreadId(), closeOwnedDialog, LPARAM(p.mainWindow));
}

// The calendar as the sync left it. False when it could not be read: the
// program then ends without writing anything.
bool reloadAfterSync(Program& p) {
    appSettings().wallpaper.lastDataPath.clear();
    prefStore().WritePrefString("wallpaper", "last_data_path", "");
    EventTable fresh;
    if (!loadCalendar(fresh, p.calendarFilePath, false)) {
        p.tableLoaded = false;
        KillTimer(p.mainWindow, kTickTimer);
        AlarmWindows::closeAll();
        alarmScheduler().detach();
        DestroyWindow(p.mainWindow);
        return false;
    }
    p.table = std::move(fresh);
    sortEventTable(p.table);
    refillList(p);
    alarmScheduler().rebuildDueList();
    calendarEventsChanged(p);
    InvalidateRect(p.mainWindow, nullptr, FALSE);
    return true;
}

}  // namespace

LRESULT onSyncNotice(Program& p, WPARAM wParam, LPARAM) {
    SyncNoticeAnswer a = answerSyncNotice(wParam, env().busy);
    switch (a.step) {
    case SyncNoticeStep::None: break;
    case SyncNoticeStep::CloseEditors: closeEditors(p); break;
    case SyncNoticeStep::SetFlag:
        env().busy.outlookSync = true;
        forgetPeer();
        g_peerMarker = OpenMutexA(SYNCHRONIZE, FALSE, kSyncPeerMarkerName);
        break;
    case SyncNoticeStep::Reload:
        env().busy.outlookSync = false;
        forgetPeer();
        return reloadAfterSync(p) ? 1 : 0;
    case SyncNoticeStep::ClearFlag:
        env().busy.outlookSync = false;
        forgetPeer();
        break;
    }
    updateCommandStates(p);
    return a.reply;
}

void checkSyncPeer(Program& p) {
    bool gone = false;
    if (g_peerMarker) {
        DWORD w = WaitForSingleObject(g_peerMarker, 0);
        gone = w == WAIT_ABANDONED || w == WAIT_OBJECT_0;
        if (gone) ReleaseMutex(g_peerMarker);
    }
    if (!syncPeerLost(env().busy.outlookSync, g_peerMarker != nullptr, gone)) return;
    // The engine restores the calendar of a run that broke off; whatever the
    // file holds now is what the program shows and keeps.
    env().busy.outlookSync = false;
    forgetPeer();
    if (reloadAfterSync(p)) updateCommandStates(p);
}

}  // namespace tavrin::shell
