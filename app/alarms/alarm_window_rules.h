// The rules of the "Event Alarm" window that need no window: its state record,
// the texts of its nine columns, the row order, which actions a claimed item
// performs (sound, task program, e-mail reminder), the e-mail gate, where the
// window goes on the screen, and how a task's command line is taken apart.
// The window itself (alarm_window_win.cpp) only calls these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "alarm_scheduler.h"
#include "common/dates.h"
#include "common/event_table.h"
#include "common/occurrence.h"

namespace tavrin {

// The commands of the alarm window's context menus (119: a row not
// acknowledged, 124: a row acknowledged, 438: no row under the cursor).
namespace alarmcmd {
enum : int32_t {
    Edit = 40022, Delete = 40025, Acknowledge = 40029, UndoAck = 40030, IcalMail = 40089,
    IcalSave = 40090, PrintSelected = 40096, Copy = 40099, ListFont = 40117, PrintAll = 40125,
    SelectAll = 40139, SelectNone = 40140,
};
constexpr int32_t kMenuRow = 119;
constexpr int32_t kMenuRowAcknowledged = 124;
constexpr int32_t kMenuNoRow = 438;
}  // namespace alarmcmd

// One record per open alarm window, made when it opens and freed when it ends.
struct AlarmWindowState {
    int32_t sortColumn = 1;      // list/sortcolalm
    int32_t sortDirection = 1;   // 1 ascending, 2 descending (list/sortascalm)
    int32_t startup = 0;         // the check's start-up flag at opening
    int32_t checkHour = -1;      // the minute of the check
    int32_t checkMinute = -1;
    int32_t checkMonth = -1;     // today at opening
    int32_t checkDay = -1;
    int32_t checkYear = -1;
    AlarmWindowHandle window = nullptr;   // the ownerWindow of its items
    int32_t filled = 0;
    int32_t mode = ModeCheck;

    AlarmMoment moment() const {
        return AlarmMoment{startup != 0, checkHour, checkMinute, {checkMonth, checkDay, checkYear}};
    }
};

// ---- Columns ---------------------------------------------------------------

constexpr int kAlarmColumnCount = 9;
enum AlarmColumn : int32_t {
    AlarmColName = 0, AlarmColNextDate, AlarmColAge, AlarmColDaysUntil, AlarmColDay,
    AlarmColAlarm, AlarmColEmail, AlarmColType, AlarmColComment
};
enum class ColumnAlign { Left, Right, Centre };
struct AlarmColumnInfo {
    const char* header;
    ColumnAlign align;
};
const AlarmColumnInfo& alarmColumn(int32_t column);

// What the cells are written with.
struct AlarmCellFormat {
    Date today;
    bool showTimeInName = true;   // alarmlist/showtimeinname
    TimeFormat timeFormat;        // the user's short time format (defaultTimeFormat without it)
    std::function<std::string(const Date&)> dateFormat;   // short date (M/D/YYYY without it)
};

// The text of one cell of the row of an event at its occurrence.
std::string alarmCellText(const StoredEvent& event, const Date& occurrence, int32_t column,
                          const AlarmCellFormat& format);
// "Current Age": birthdays and anniversaries only (empty otherwise).
std::string currentAgeText(const Event& ev, const Date& today);
// "One Time" … "Yearly" for scheduled events, else the type's name.
std::string alarmTypeText(const Event& ev);
// The type's name ("Birthday", "Anniversary", "Scheduled", "Holiday").
std::string eventTypeName(const Event& ev);

// Row order for a column and a direction (1 ascending, 2 descending): a
// negative, zero or positive result. Dates and numbers compare as such, texts
// ignoring case; equal cells fall back to the occurrence and then the name.
int compareAlarmRows(const StoredEvent& a, const Date& occurrenceA, const StoredEvent& b,
                     const Date& occurrenceB, int32_t column, int32_t direction,
                     const Date& today);
// The row's check-box image (state image 1..4): 1 unacknowledged and
// upcoming, 2 acknowledged and upcoming, 3 unacknowledged and overdue, 4
// acknowledged and overdue. Upcoming: the occurrence is today or later.
int32_t alarmCheckImage(bool acknowledged, const Date& occurrence, const Date& today);
// Whether a check-box image shows the item acknowledged (2 or 4).
bool checkImageAcknowledged(int32_t image);
// The row icon's place in the list's icon strip (Birthday 0, Anniversary 1,
// Scheduled 2, Holiday 3); -1 for a type the strip does not show.
int32_t alarmRowIcon(int32_t eventType);
// The header's sort arrow (0 ascending, 1 descending) for a direction.
inline int32_t headerArrowImage(int32_t sortDirection) { return sortDirection == 2 ? 1 : 0; }

// A header click: the same column toggles the direction, another keeps it.
void sortByHeaderClick(AlarmWindowState& state, int32_t column);

// ---- Snooze ------------------------------------------------------------------

// The longest snooze: 99 days.
constexpr int64_t kMaxSnoozeMinutes = int64_t(99) * 24 * 60;
// Snooze controls are enabled outside "/quit" mode while a row is not checked.
bool snoozeEnabled(bool quitAfterStartup, const std::vector<bool>& rowsChecked);
// The entry of the snooze combo that opens selected, from defsnooze and
// lastsnooze; an index past the eight standard texts means lastsnooze is added
// as a ninth entry.
struct SnoozeChoice {
    std::vector<std::string> entries;
    int selected = 0;
};
SnoozeChoice snoozeChoice(const std::string& defSnooze, const std::string& lastSnooze);
extern const char* const kSnoozeTexts[8];

// ---- Actions -----------------------------------------------------------------

// The e-mail gate: a reminder goes out when E (the occurrence minus
// emailDaysPrior days) is today or earlier and the sent date is before today.
bool reminderEmailDue(const Event& ev, const Date& occurrence, const Date& today);

struct AlarmActions {
    bool sound = false;
    bool task = false;
    bool email = false;
};
// Only a window opened by the alarm check acts, and not in safe start-up.
AlarmActions alarmActions(const Event& ev, const Date& occurrence, const Date& today,
                          AlarmWindowMode mode, bool safeStartup);

// The outcome of sending a reminder by e-mail.
enum class ReminderMailResult { Sent, Failed, Unavailable };

// A task's command line taken apart. The program must be named by its full
// path ("C:\…" or "\\server\…"), quoted when it contains blanks; the rest are
// its arguments. Anything else is not started.
struct TaskCommand {
    bool valid = false;
    std::string program;     // the full path, without quotes
    std::string arguments;   // as written, leading blanks removed
    // The command line handed to the new process: the quoted program, a blank
    // and the arguments.
    std::string commandLine() const;
};
TaskCommand parseTaskCommand(const std::string& text);

// ---- Placement ---------------------------------------------------------------

struct WindowRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const WindowRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};
struct AlarmScreen {
    int32_t width = 0, height = 0;   // the desktop
    int32_t caption = 0;             // caption height: the cascade step
    int32_t minWidth = 150, minHeight = 150;
};
// Bottom edge at the desktop's vertical centre, centred horizontally (centred
// both ways when the top would be above 0), then cascaded and kept on screen.
WindowRect defaultAlarmPlacement(const AlarmScreen& screen, int32_t width, int32_t height,
                                 int32_t cascade);
// A stored rectangle: cascaded unless it is the default, at least the minimum
// and at most the screen in size, and at least 80% of it on the screen.
WindowRect savedAlarmPlacement(const AlarmScreen& screen, const WindowRect& stored,
                               const WindowRect& defaultPlace, int32_t cascade);

}  // namespace tavrin
