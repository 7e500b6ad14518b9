// The alarm scheduler: which events are due, when their alarms fire, and what
// closing, snoozing and acknowledging an alarm does to an event.
//
// Two notions are kept apart:
// - due (date level): from alarmDaysPrior days before the event's next
//   unacknowledged occurrence until that occurrence is acknowledged. Due
//   events make up the DueList and the tray tip.
// - firing (minute level): a due item fires when the alarm check finds it due
//   at the current minute (start-up alarm, alarm time of day, catch-up of an
//   alarm missed yesterday, or its snooze moment). A firing opens an alarm
//   window.
//
// Everything runs on the user-interface thread. The clock comes from env()
// (localNow/today), the preferences from settingInt, message boxes from the
// prompt seam; the windows, the tray tip, the views and saving the calendar
// are reached through AlarmHost, which the main window fills in.
//
// The main window drives the scheduler like this:
//   start-up      AlarmHost host; (tray tip, views, saveCalendar, requestExit, busy)
//                 AlarmWindows::install(host, alarmScheduler(), mainWindow);
//                 alarmScheduler().attach(table, host);     // calendar loaded
//                 alarmScheduler().setQuitAfterStartupCheck(args.quit);
//                 alarmScheduler().checkFutureNotifications();
//                 alarmScheduler().rebuildDueList();
//                 alarmScheduler().armStartupCheck();       // main window created
//   each second   housekeeping first (on a new date: dateChanged()), then alarmTick()
//   after every change of events    rebuildDueList()
//   exit          AlarmWindows::closeAll(); alarmScheduler().detach();
// Today and the time of day always come from env().clock, so a test clock
// installed there drives every rule.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/dates.h"
#include "common/event_table.h"
#include "common/occurrence.h"

namespace tavrin {

// The alarm window an item is shown in (the window's handle); null = none.
using AlarmWindowHandle = void*;

enum AlarmWindowMode : int32_t {
    ModeCheck = 0,   // opened by the alarm check: performs sound, task and e-mail
    ModeUser = 1     // opened by the "&Alarm List..." command: shows only
};

// One due event.
struct DueItem {
    uint32_t eventKey = 0;            // the event's uniqueId
    int32_t eventIndex = -1;          // index in the table at the last build
    int32_t acknowledgeChecked = 0;   // the check box in an alarm window
    int32_t occurrenceMonth = -1;     // the occurrence the item is about
    int32_t occurrenceDay = -1;
    int32_t occurrenceYear = -1;
    AlarmWindowHandle ownerWindow = nullptr;
    int32_t snoozed = 0;
    int32_t snoozeMonth = -1;         // when a snoozed item fires again; -1 = unset
    int32_t snoozeDay = -1;
    int32_t snoozeYear = -1;
    int32_t snoozeHour = -1;
    int32_t snoozeMinute = -1;

    Date occurrence() const { return {occurrenceMonth, occurrenceDay, occurrenceYear}; }
};

// The due items in table order, with a map from unique ID to position.
class DueList {
public:
    const std::vector<DueItem>& items() const { return items_; }
    std::vector<DueItem>& items() { return items_; }
    int32_t count() const { return static_cast<int32_t>(items_.size()); }
    bool empty() const { return items_.empty(); }
    DueItem* find(uint32_t eventKey);
    const DueItem* find(uint32_t eventKey) const;
    // Replaces the content and re-indexes.
    void assign(std::vector<DueItem>&& items);

private:
    std::vector<DueItem> items_;
    std::unordered_map<uint32_t, size_t> byKey_;
};

// The moment a firing test asks about.
struct AlarmMoment {
    bool startup = false;
    int32_t hour = 0;
    int32_t minute = 0;
    Date date;
};

// What the scheduler needs from the application. Every member may be left
// empty: the step is then skipped.
struct AlarmHost {
    // Opens an alarm window (modal to the main window; returns when it is
    // closed). The window claims its items with claimFiringItems, calls
    // alarmCheckFilled once its list is filled, and ends with
    // dismissWindowItems and alarmWindowClosed.
    std::function<void(AlarmWindowMode mode)> openAlarmWindow;
    // True while something else owns the data: the Event Information dialog
    // or a restore from backup. The sync and download flags are env().busy.
    std::function<bool()> otherBusy;
    // The tray icon's tip; trayIconExists false skips the update.
    std::function<bool()> trayIconExists;
    std::function<void(const std::string& tip)> setTrayTip;
    // Redraws the list and the calendar views.
    std::function<void()> refreshViews;
    // Writes the calendar file (saveCalendar(table, path) of the current calendar).
    std::function<bool(const EventTable& table)> saveCalendar;
    // Sends the Exit command to the main window; false when the user cancelled
    // it. A host that only learns later that the exit was cancelled returns
    // true and calls exitCancelled() then.
    std::function<bool()> requestExit;
    // The "Future Notifications Detected" question; true = Yes. Without it the
    // question is asked through the prompt seam.
    std::function<bool(const std::string& text, const std::string& question)>
        askFutureNotifications;
    // The user's short time format for the tray tip (defaultTimeFormat without it).
    TimeFormat timeFormat;
};

// The firing test's answer for an event and its item at a moment, without a
// window check. Exposed for the tests.
bool firesAt(const StoredEvent& event, const DueItem& item, const AlarmMoment& at,
             bool showAll);

// Packs the tray tip from the names of the firing items, already sorted:
// lines joined by "\n" within 127 characters, then "%d events due today...",
// "+ %d more...", "..." or a cut, as far as each fits.
std::string packTrayTip(const std::vector<std::string>& lines);
constexpr size_t kTrayTipLimit = 127;

// Snooze text ("45", "10 minutes", "2 hours") as hours and minutes; false
// when the text is not understood or asks for more than 99 days.
bool parseSnoozeText(const std::string& text, int32_t& hours, int32_t& minutes);

class AlarmScheduler {
public:
    void attach(EventTable& table, AlarmHost host);
    void detach();
    bool attached() const { return table_ != nullptr; }
    const EventTable* table() const { return table_; }
    // The table for the alarm window's own changes (rename, e-mail sent date).
    EventTable* mutableTable() { return table_; }
    AlarmHost& host() { return host_; }

    const DueList& dueList() const { return due_; }
    DueList& dueList() { return due_; }

    // ---- building the list ----
    // Full rebuild with automatic acknowledgment. Items shown in alarm windows
    // that are still open keep their window and check box; a snooze is kept
    // (flag and moment) while the item is about the same occurrence. Ends
    // with the tray tip.
    void rebuildDueList();
    // Rebuild that keeps each item's window, check box and snooze state.
    void refreshDueList();
    // The change of date: a full rebuild.
    void dateChanged() { rebuildDueList(); }

    // ---- firing ----
    bool isItemDue(int32_t itemIndex, bool startup, int32_t hour, int32_t minute,
                   int32_t month, int32_t day, int32_t year, AlarmWindowHandle window,
                   bool showAll) const;
    bool isItemDue(int32_t itemIndex, const AlarmMoment& at, AlarmWindowHandle window,
                   bool showAll) const;
    // Once a second, after the main window's housekeeping.
    void alarmTick();
    // The "&Alarm List..." command.
    void showAlarmList();

    // ---- alarm windows ----
    void armStartupCheck() { startupCheckPending_ = true; }
    void setQuitAfterStartupCheck(bool on) { quitAfterStartupCheck_ = on; }
    bool quitAfterStartupCheck() const { return quitAfterStartupCheck_; }
    bool checkInProgress() const { return checkInProgress_; }
    // The exit after the start-up check of "/quit" was cancelled: the program
    // goes on as if started normally, so checks resume.
    void exitCancelled();
    // The moment of the latest check, which a window opened now shows.
    AlarmMoment checkMoment() const;
    // A window came into being / has gone. A window gone without dismissing
    // releases its items.
    void alarmWindowOpened(AlarmWindowHandle window);
    void alarmWindowClosed(AlarmWindowHandle window);
    int32_t openAlarmWindowCount() const { return openAlarmWindowCount_; }
    int32_t alarmWindowCascade() const { return alarmWindowCascade_; }
    bool isAlarmWindowOpen(AlarmWindowHandle window) const;
    // Claims for the window every item that fires at the moment and is not
    // shown elsewhere; returns their list positions in list order.
    std::vector<int32_t> claimFiringItems(AlarmWindowHandle window, const AlarmMoment& at,
                                          bool showAll);
    // The window has filled its list: a further check may open another window.
    void alarmCheckFilled() { checkInProgress_ = false; }
    // Sets the check box of the item of the event; false when there is none.
    bool setAcknowledgeChecked(uint32_t eventKey, bool checked);
    // Close (snooze false) or Snooze of a window, for all items it owns.
    void dismissWindowItems(AlarmWindowHandle window, int32_t snoozeHours,
                            int32_t snoozeMinutes, bool snooze);

    // ---- acknowledgment commands of the views ----
    // Each changes the event at the index, then refreshes the views, rebuilds
    // the due list and saves. The list forms do that once for all.
    void acknowledgeEvent(int32_t eventIndex);
    void acknowledgeEvents(const std::vector<int32_t>& eventIndexes);
    void undoAcknowledgment(int32_t eventIndex);
    void undoAcknowledgments(const std::vector<int32_t>& eventIndexes);
    void acknowledgeOccurrence(int32_t eventIndex, const Date& date);
    void clearAcknowledgmentAt(int32_t eventIndex, const Date& date);
    bool isAcknowledgedThroughToday(int32_t eventIndex) const;

    // ---- reset and start-up checks ----
    // Every event: acknowledged-through date at most yesterday (never moved
    // forward), e-mail sent date yesterday, ack stamp now; then saves.
    void resetAllAcknowledgments();
    // The Ctrl+R command: asks "Reset All Acknowledgments?", resets, refreshes
    // the views and rebuilds the list.
    void resetAllAcknowledgmentsCommand();
    // Start-up: offers the reset when an ack stamp lies in the future.
    void checkFutureNotifications();

    // ---- tray tip ----
    // Recomputes the tip; hands it to the icon when the icon exists. The
    // latest text is kept for an icon added later (trayTip()).
    void updateDueTrayTip();
    const std::string& trayTip() const { return trayTip_; }

    // The table index of the event with the unique ID, or -1.
    int32_t eventIndexOf(uint32_t eventKey) const;

private:
    // The rebuild (full: automatic acknowledgment, the ackdef default, a full
    // carry-over) or the refresh of the due list.
    void recomputeDueList(bool full);
    std::vector<DueItem> computeItems(const Date& today, bool applyAckDefault) const;
    void autoAcknowledge(const Date& today);
    void reindexEvents() const;
    void carryOver(std::vector<DueItem>& items, bool fullRebuild) const;
    void afterAcknowledgmentChange();
    bool save();

    EventTable* table_ = nullptr;
    AlarmHost host_;
    DueList due_;
    mutable std::unordered_map<int32_t, int32_t> eventIndex_;   // uniqueId -> index
    mutable const StoredEvent* indexedData_ = nullptr;           // the table the map was made for
    mutable size_t indexedCount_ = 0;
    std::unordered_set<AlarmWindowHandle> openWindows_;

    int32_t lastCheckHour_ = -1;
    int32_t lastCheckMinute_ = -1;
    Date lastCheckDate_{-1, -1, -1};
    bool startupCheckPending_ = false;
    bool lastCheckWasStartup_ = false;
    bool checkInProgress_ = false;
    bool quitAfterStartupCheck_ = false;
    int32_t openAlarmWindowCount_ = 0;
    int32_t alarmWindowCascade_ = 0;
    std::string trayTip_;
};

// The application's scheduler. Other parts of the program call the free
// functions below after changing events; they do nothing until the main
// window has attached the scheduler to the table.
AlarmScheduler& alarmScheduler();
void rebuildDueList();
void refreshDueList();

}  // namespace tavrin
