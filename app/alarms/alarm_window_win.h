// A plain alarm window: the items that fire at a check, each with a check box
// (checked = acknowledge on closing), a "&Close" button and a "&Snooze:"
// button with its "for" combo of durations. Control identifiers are the ones
// the full "Event Alarm" window keeps: list 1038, Close IDOK, Snooze 1267,
// "for" 1269, combo 1268.
//
// Use from the main window:
//   AlarmHost host;
//   AlarmWindows::install(host, alarmScheduler(), mainWindow);   // sets openAlarmWindow
//   alarmScheduler().attach(table, host);
// The scheduler then opens windows from alarmTick() and showAlarmList(). When
// the program closes its dialogs (private message 1036), call
// AlarmWindows::closeAll(): the windows end without dismissing.
#pragma once

#include <windows.h>

#include "alarm_scheduler.h"

namespace tavrin {

// The application's close request for open dialogs.
constexpr UINT kCloseDialogsMessage = 1036;

namespace alarm_window_ids {
constexpr int kList = 1038;
constexpr int kSnooze = 1267;
constexpr int kSnoozeCombo = 1268;
constexpr int kFor = 1269;
}  // namespace alarm_window_ids

class AlarmWindows {
public:
    // Opens a window owned by `owner` (disabled meanwhile), claims the items
    // that fire at the scheduler's latest check (ModeUser: every item the
    // alarm list shows), and runs its own message loop until the window has
    // been closed. A WM_QUIT met on the way is posted again.
    static void open(AlarmScheduler& scheduler, HWND owner, AlarmWindowMode mode);
    // Points host.openAlarmWindow at open() for this scheduler and owner.
    static void install(AlarmHost& host, AlarmScheduler& scheduler, HWND owner);
    // Ends every open alarm window without dismissing its items.
    static void closeAll();
    // The open windows, newest last.
    static int count();
    static HWND window(int index);
};

}  // namespace tavrin
