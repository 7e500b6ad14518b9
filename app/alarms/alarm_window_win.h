// The "Event Alarm" window (dialog 2004 at 8 pt, 2504 at 10 pt, 3004 at 12 pt):
// the items that fire at a check in nine columns, each with its
// acknowledgment check box; "&Close" and "&Snooze:" with the "for" combo;
// context menus for acknowledging, editing, deleting, copying, printing,
// iCalendar, selecting and the list font; in-place renaming; header sorting.
// A window opened by the alarm check plays the items' sounds, starts their
// task programs and sends their e-mail reminders (alarm_actions.h).
//
// Use from the main window:
//   AlarmHost host;
//   AlarmWindows::install(host, alarmScheduler(), mainWindow);   // sets openAlarmWindow
//   AlarmWindows::setHooks(hooks);    // what the window asks of the program
//   alarmScheduler().attach(table, host);
// The scheduler then opens windows from alarmTick() and showAlarmList(). When
// the program closes its dialogs (private message 1036), call
// AlarmWindows::closeAll(): the windows end without dismissing, releasing
// their items.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "alarm_scheduler.h"

namespace tavrin {

// The application's close request for open dialogs.
constexpr UINT kCloseDialogsMessage = 1036;

namespace alarm_window_ids {
constexpr int kDialog = 2004;
constexpr int kHelp = 1003;
constexpr int kList = 1038;
constexpr int kSnooze = 1267;
constexpr int kSnoozeCombo = 1268;
constexpr int kFor = 1269;
}  // namespace alarm_window_ids

// What the window asks of the rest of the program. An empty member greys the
// command it serves (Edit, Copy, Print, iCalendar) or skips the step.
struct AlarmWindowHooks {
    // The dialog template for the dialog size (2004, 2504 or 3004).
    std::function<int(int base)> dialogId;
    // Shows context menu 119, 124 or 438 at the screen point; returns the
    // chosen command (0: none). enabled tells which commands are available.
    std::function<int32_t(int32_t menuId, POINT screen, HWND owner,
                          const std::function<bool(int32_t)>& enabled)>
        contextMenu;
    // True (after the message) while a sync or download owns the calendar.
    std::function<bool()> refusedWhileBusy;
    // The Event Information dialog for the event; true after OK.
    std::function<bool(HWND owner, int32_t eventIndex)> editEvent;
    // Deletes the event (a tombstone for sync), saves, refreshes the views.
    std::function<void(int32_t eventIndex)> deleteEvent;
    // The views after an event was renamed (the file is already saved).
    std::function<void()> eventsChanged;
    std::function<void(HWND owner, int32_t eventIndex)> copyEvent;
    std::function<void(HWND owner, int32_t eventIndex, const Date& occurrence)> printEvent;
    std::function<void(HWND owner, const std::vector<int32_t>& eventIndexes)> printAll;
    std::function<void(HWND owner, int32_t eventIndex)> icalMail;
    std::function<void(HWND owner, int32_t eventIndex)> icalSave;
    std::function<void(HWND owner)> help;
    // An alarm window opened or closed: the tray icon's colour, the main
    // window's icon.
    std::function<void()> windowsChanged;
    // The user's short date and time formats for the cells.
    std::function<std::string(const Date&)> dateFormat;
    TimeFormat timeFormat;
};

class AlarmWindows {
public:
    // Opens a window owned by `owner` (disabled meanwhile), claims the items
    // that fire at the scheduler's latest check (ModeUser: every item the
    // alarm list shows), and runs its own message loop until the window has
    // been closed. A WM_QUIT met on the way is posted again.
    static void open(AlarmScheduler& scheduler, HWND owner, AlarmWindowMode mode);
    // Points host.openAlarmWindow at open() for this scheduler and owner.
    static void install(AlarmHost& host, AlarmScheduler& scheduler, HWND owner);
    static void setHooks(AlarmWindowHooks hooks);
    // Ends every open alarm window without dismissing its items.
    static void closeAll();
    // The open windows, newest last.
    static int count();
    static HWND window(int index);
    // Whether a looping alarm sound is playing.
    static bool loopingSoundActive();
};

// Tries to make the window the foreground window (with prompts/forcefront:
// with the lock time-out lifted, then through the foreground thread's input).
bool forceToForeground(HWND window);

}  // namespace tavrin
