// The rules of the Event Information dialog over a form-state record: the
// working copy and what the dialog shows for it (title, labels, which
// controls), the start/end time coupling, the four option pages and the OK
// pipeline that checks every field and writes the event into the table. The
// dialog procedures only move values between controls and these records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/event_table.h"
#include "field_text.h"

namespace tavrin::editing {

enum class DialogMode { New, Edit };

// The option pages in tab order.
enum class Page : int32_t { Alarm = 0, Email = 1, Task = 2, Display = 3 };

// The controls a message can put the focus on.
enum class Field {
    None, Name, Type, Date, EndDate, StartTime, EndTime, Comments, Categories, Frequency,
    AlarmDays, EmailTo, EmailDays,
};

struct TimeOfDay {
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t minutes() const { return hour * 60 + minute; }
    friend bool operator==(const TimeOfDay& a, const TimeOfDay& b) {
        return a.hour == b.hour && a.minute == b.minute;
    }
};

// One open Event Information dialog. An edit keeps the unique ID of the event
// it works on, never its place in the table: a sync may delete or move events
// while the dialog is open.
struct EventDialogState {
    DialogMode mode = DialogMode::New;
    int32_t editUniqueId = 0;
    StoredEvent work;                // the working copy
    int32_t durationMinutes = 30;    // length of a timed event, moves the end with the start
    bool rebuildDueListOnOk = true;
};

// Builds the state for a new event (newEvent on the date and minute of day,
// then the caller's type) or for an edit of the event with the unique ID.
// False in edit mode when the event no longer exists.
EventDialogState newEventState(const Date& date, int32_t minuteOfDay, int32_t type);
bool editEventState(const EventTable& table, int32_t uniqueId, EventDialogState& out);

// ---- What the dialog shows ------------------------------------------------------

// "Event Information (%s)" with the recurrence description for a recurring
// Scheduled event, "Event Information (One Time)" for a one-time one, else
// "Event Information".
std::string eventDialogTitle(const Event& e);

// A holiday whose date moves from year to year (a computed built-in rule).
bool isRuleBasedHoliday(const Event& e);

struct DateControls {
    std::string label;          // the text of the date label
    bool dateEnabled = true;    // the picker is disabled for holidays
    Date shown;                 // the date the picker shows
    bool frequencyVisible = true;
    bool frequencyEnabled = true;
    bool typeLocked = false;    // only "Holiday" in the combo, disabled
    bool timesVisible = false;  // Scheduled only
    bool endDateVisible = false;
    bool endDateChecked = false;
    Date endDateShown;          // unchecked: the day after the start
};
// Labels and visibility of the date, end-date, time and frequency controls
// for the working copy's type and rule.
DateControls dateControlsOf(const StoredEvent& e);

// The end date a type change or the frequency dialog leaves: none before the
// start date (it becomes the day after the start).
void keepEndDateAfterStart(Event& e);

// Start and end the time pickers show: for an untimed event the current hour
// at minute 0 and the end after the stored default duration (hours added while
// more than 59 minutes remain and the hour is below 23, the rest up to 59 as
// minutes); for a timed event its own times.
void pickerTimes(const Event& e, const DateTime& now, int32_t defaultDuration, TimeOfDay& start,
                 TimeOfDay& end);
// end - start in minutes, plus 1440 while negative.
int32_t durationBetween(const TimeOfDay& start, const TimeOfDay& end);
// The end that keeps the duration after the start moved (minutes carry into
// the hour, hours wrap at 24).
TimeOfDay endAfterStart(const TimeOfDay& start, int32_t durationMinutes);

// ---- The option pages ------------------------------------------------------------

struct AlarmPageValues {
    bool atStartup = false, atTime = false;
    TimeOfDay time;
    std::string daysPrior;
    bool sound = false;
    std::string soundFile;
};
struct EmailPageValues {
    bool enabled = false;
    std::string to;
    std::string daysPrior;
    bool include = false;
    std::string includeFile;
    bool attach = false;
    std::string attachFile;
    bool prompt = false;
};
struct TaskPageValues {
    bool enabled = false;
    std::string program;
};
struct DisplayPageValues {
    bool hidden = false;
    std::string foreground, background;   // "" = Use Default
    bool border = false;
};
struct PageValues {
    Page page = Page::Alarm;
    AlarmPageValues alarm;
    EmailPageValues email;
    TaskPageValues task;
    DisplayPageValues display;
};

PageValues pageValuesOf(Page page, const Event& e);
// Checks the page and stores it into the working copy. A failure shows its
// message (the e-mail address is a Yes/No question) and returns the field to
// focus; nothing is stored then.
std::optional<Field> storePage(const PageValues& values, Event& e,
                               const LeadByteTest& isLeadByte = singleByteOnly);

// Which controls of the pages are enabled.
struct AlarmPageEnabling {
    bool time, days, soundBox, soundPath;
};
AlarmPageEnabling alarmPageEnabling(const AlarmPageValues& v);
struct EmailPageEnabling {
    bool noticeShown;   // "An Alarm Must be Enabled to Send E-Mail"
    bool sendBox, address, days, includeBox, includePath, attachBox, attachPath, prompt,
        buttons;
};
// alarmOn: the working copy has an alarm at start-up or at a time.
EmailPageEnabling emailPageEnabling(const EmailPageValues& v, bool alarmOn);
bool hasAlarm(const Event& e);

// ---- OK ---------------------------------------------------------------------------

// What the upper part of the dialog holds when OK is pressed. Unreadable
// pickers or texts are marked so.
struct MainValues {
    std::string name;
    int32_t type = Scheduled;
    bool dateReadable = true;
    Date date;
    bool endDateChecked = false;
    bool endDateReadable = true;
    Date endDate;
    bool timed = false;
    bool startReadable = true, endReadable = true;
    TimeOfDay start, end;
    bool commentReadable = true;
    std::string comment;
    std::string categories;
};

struct OkOutcome {
    enum class Result { Saved, StayOpen, Cancel } result = Result::StayOpen;
    Field focus = Field::None;
    bool selectText = false;        // the focused field's text is selected
    int32_t uniqueId = 0;           // the saved event
    std::optional<Date> firstOccurrence;   // new mode: on or after today
    std::optional<int32_t> defaultDuration;   // new value of newevent/defaultduration
    std::optional<int32_t> lastNewType;       // new value of newevent/lastnewtype
    std::optional<std::string> categoriesText;   // the field's new text when duplicates went
    bool markedChanged = false;
};

// Runs the OK checks in order on the working copy and, when all pass, writes
// the event into the table (edit: replaces the event with the dialog's unique
// ID; new: appends it with the next unique ID and selects it) and sorts the
// table. The caller refreshes the views, rebuilds the due list, moves the
// calendar and saves. `page` is the option page shown, if any.
OkOutcome runOk(EventDialogState& state, const MainValues& values, const PageValues* page,
                EventTable& table, const LeadByteTest& isLeadByte = singleByteOnly);

// Whether the edit changed anything the sync partners carry: start date,
// name, comment, the recurrence rule through the end date, shown, timed and
// the times, deleted occurrences, colours, border.
bool changedForSync(const StoredEvent& before, const StoredEvent& after);

}  // namespace tavrin::editing
