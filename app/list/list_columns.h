// The 29 columns of the event list: their ids, headers, alignment and the text
// of a cell for an event and its next occurrence. The list, the clipboard's
// tab-separated text and the printed list pages all take their texts from
// columnText, so a cell reads the same everywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/dates.h"
#include "common/event_table.h"

namespace tavrin::list {

constexpr int32_t kColumnCount = 29;

enum ColumnId : int32_t {
    ColName = 0, ColNextDate, ColCurrentAge, ColDaysUntil, ColDay, ColAlarm, ColEmail, ColType,
    ColComment, ColTime, ColStartupAlarm, ColAlarmTime, ColAlarmDaysPrior, ColAlarmSound,
    ColEmailTo, ColEmailDaysPrior, ColEmailInclude, ColEmailAttach, ColEmailPrompt, ColTask,
    ColTaskProgram, ColHidden, ColForegroundColor, ColBackgroundColor, ColBorder, ColCategory,
    ColLastModified, ColCreated, ColNextAge
};

enum class Align { Left, Right, Center };

// "Name", "Next Date", ... ("" for an id outside 0 .. 28).
const char* columnHeader(int32_t id);
Align columnAlign(int32_t id);

// The longest cell text (the comment is cut to it).
constexpr size_t kMaxCellText = 511;

// How the user's locale writes dates and times. The Windows build passes the
// locale's formats; the defaults write "6/15/2024" and "9:05 AM".
struct ListFormats {
    std::function<std::string(const Date&)> shortDate;
    // A time of day without seconds.
    std::function<std::string(int32_t hour, int32_t minute)> time;
    // A stamp of the record (UTC) as local time; false when it cannot be converted.
    std::function<bool(const UtcStamp&, DateTime& local)> utcToLocal;
};
ListFormats defaultListFormats();

// What a cell needs besides the event: today and the next occurrence after the
// acknowledged-through date (none = "n/a" where the column shows one).
struct CellContext {
    Date today;
    const ListFormats* formats = nullptr;
};

std::string columnText(const StoredEvent& s, const std::optional<Date>& next, int32_t column,
                       const CellContext& context);

// Whether the event has an alarm (at start-up or at a time).
inline bool hasAlarm(const Event& e) { return e.alarmAtStartup != 0 || e.alarmAtTime != 0; }
// Current Age: whole years to today for Birthdays and Anniversaries, else none.
std::optional<int32_t> currentAge(const Event& e, const Date& today);

}  // namespace tavrin::list
