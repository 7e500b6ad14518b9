/*
 * Keeps the header and alignment of every column in one table indexed by column id, and turns an
 * event and its next occurrence into the text each column's cell shows. columnText uses the
 * ListFormats the context carries, or else a default set built once, so every date, time and
 * record stamp goes through the same formatters. Detail columns show text only when their feature
 * is on: alarm fields need an alarm, mail fields need mail enabled, and the program needs a task.
 * A missing next occurrence, or a stamp that cannot be converted, shows "n/a".
 */
#include "list_columns.h"

#include <cstdio>

#include "common/env.h"
#include "common/occurrence.h"

namespace tavrin::list {

namespace {

struct ColumnInfo {
    const char* header;
    Align align;
};

// The rows follow ColumnId order, so a column id indexes its own header and alignment. A new
// column needs a row at the same position as its enum value, with kColumnCount rows in all.
const ColumnInfo kColumns[kColumnCount] = {
    {"Name", Align::Left},
    {"Next Date", Align::Right},
    {"Current Age", Align::Center},
    {"Days Until", Align::Center},
    {"Day", Align::Center},
    {"Alarm", Align::Center},
    {"Email", Align::Center},
    {"Type", Align::Left},
    {"Comment", Align::Left},
    {"Time", Align::Right},
    {"Startup Alarm", Align::Center},
    {"Alarm Time", Align::Right},
    {"Alarm Days Prior", Align::Center},
    {"Alarm Sound", Align::Left},
    {"Email To", Align::Left},
    {"Email Days Prior", Align::Center},
    {"Email Include", Align::Left},
    {"Email Attach", Align::Left},
    {"Email Prompt", Align::Center},
    {"Task", Align::Center},
    {"Task Program", Align::Center},
    {"Hidden", Align::Left},
    {"Foreground Color", Align::Left},
    {"Background Color", Align::Left},
    {"Border", Align::Center},
    {"Category", Align::Left},
    {"Last Modified", Align::Left},
    {"Created", Align::Left},
    {"Next Age", Align::Center},
};

const char* const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kYes = "Yes";
constexpr const char* kNotAvailable = "n/a";

std::string yesIf(bool b) { return b ? kYes : ""; }

// A field that parseColor rejects shows "<Default>" instead of its raw text. The parsed value
// itself is not used.
std::string colorText(const char* field, size_t size) {
    uint32_t rgb = 0;
    return parseColor(field, size, rgb) ? fieldText(field, size) : "<Default>";
}

// The date and the time are checked separately, so a stamp with a valid date and an hour of 24
// reads like "6/15/2024 : n/a". With no converter, or a failed conversion, both halves are "n/a".
std::string stampText(const UtcStamp& stamp, const ListFormats& f) {
    DateTime local;
    bool converted = f.utcToLocal && f.utcToLocal(stamp, local);
    std::string date = kNotAvailable, time = kNotAvailable;
    if (converted && isValidDate(local.date)) date = f.shortDate(local.date);
    if (converted && local.hour >= 0 && local.hour <= 23 && local.minute >= 0 && local.minute <= 59)
        time = f.time(local.hour, local.minute);
    return date + " : " + time;
}

}  // namespace

const char* columnHeader(int32_t id) {
    return id >= 0 && id < kColumnCount ? kColumns[id].header : "";
}

Align columnAlign(int32_t id) {
    return id >= 0 && id < kColumnCount ? kColumns[id].align : Align::Left;
}

ListFormats defaultListFormats() {
    ListFormats f;
    // Month/day/year with no zero padding: June 5, 2024 gives "6/5/2024".
    f.shortDate = [](const Date& d) {
        return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
    };
    f.time = [](int32_t h, int32_t m) { return defaultTimeFormat(h, m, true); };
    // A stamp with an invalid date fails conversion. When env has no time zone, the UTC time is
    // shown as it is.
    f.utcToLocal = [](const UtcStamp& s, DateTime& local) {
        DateTime utc{{s.month, s.day, s.year}, s.hour, s.minute, s.second};
        if (!isValidDate(utc.date)) return false;
        local = env().timeZone ? env().timeZone->utcToLocal(utc) : utc;
        return true;
    };
    return f;
}

std::optional<int32_t> currentAge(const Event& e, const Date& today) {
    if (e.type != Birthday && e.type != Anniversary) return std::nullopt;
    return age(e, today);
}

std::string columnText(const StoredEvent& s, const std::optional<Date>& next, int32_t column,
                       const CellContext& c) {
    // Built on the first call and kept, for contexts that carry no formats.
    static const ListFormats fallback = defaultListFormats();
    const ListFormats& f = c.formats ? *c.formats : fallback;
    const Event& e = s.ev;
    const bool email = e.emailEnabled != 0;
    switch (column) {
    case ColName: return fieldText(e.name);
    case ColNextDate: return next ? f.shortDate(*next) : kNotAvailable;
    case ColCurrentAge: {
        auto a = currentAge(e, c.today);
        return a ? std::to_string(*a) : "";
    }
    case ColDaysUntil:
        // Counts days between day numbers: today June 13 and a next date of June 15 give "2".
        return next ? std::to_string(dayNumber(*next) - dayNumber(c.today)) : kNotAvailable;
    case ColDay: {
        if (!next) return kNotAvailable;
        int32_t w = dayOfWeek(*next);
        // A weekday outside 0..6 shows "n/a" instead of indexing past kWeekdays.
        return w >= 0 && w < 7 ? kWeekdays[w] : kNotAvailable;
    }
    case ColAlarm: return yesIf(hasAlarm(e));
    case ColEmail: return yesIf(email);
    case ColType: return typeColumnText(e);
    case ColComment: {
        // The comment ends at its first NUL and is cut to kMaxCellText (511) bytes, so the list,
        // the clipboard and the printed pages get the same bounded text.
        std::string text = s.comment.substr(0, s.comment.find('\0'));
        if (text.size() > kMaxCellText) text.resize(kMaxCellText);
        return text;
    }
    case ColTime:
        return e.timed ? f.time(e.startHour, e.startMinute) + " : " + f.time(e.endHour, e.endMinute) : "";
    case ColStartupAlarm: return yesIf(e.alarmAtStartup != 0);
    case ColAlarmTime: return e.alarmAtTime ? f.time(e.alarmHour, e.alarmMinute) : "";
    case ColAlarmDaysPrior: return hasAlarm(e) ? std::to_string(e.alarmDaysPrior) : "";
    case ColAlarmSound: return hasAlarm(e) ? fieldText(e.alarmSoundFile) : "";
    case ColEmailTo: return email ? fieldText(e.emailTo) : "";
    case ColEmailDaysPrior: return email ? std::to_string(e.emailDaysPrior) : "";
    case ColEmailInclude: return email ? fieldText(e.emailIncludeFile) : "";
    case ColEmailAttach: return email ? fieldText(e.emailAttachFile) : "";
    case ColEmailPrompt: return email ? (e.emailPrompt ? kYes : "No") : "";
    case ColTask: return yesIf(e.taskEnabled != 0);
    case ColTaskProgram: return e.taskEnabled ? fieldText(e.taskProgram) : "";
    // "Yes" when the event's shown flag is 0.
    case ColHidden: return yesIf(e.shown == 0);
    case ColForegroundColor: return colorText(e.foregroundColor, sizeof e.foregroundColor);
    case ColBackgroundColor: return colorText(e.backgroundColor, sizeof e.backgroundColor);
    case ColBorder: return yesIf(e.border != 0);
    case ColCategory: return fieldText(e.categories);
    case ColLastModified: return stampText(e.modified, f);
    case ColCreated: return stampText(e.created, f);
    // Current Age plus one: a birthday at age 40 today shows "41". Types other than Birthday and
    // Anniversary show "".
    case ColNextAge: {
        auto a = currentAge(e, c.today);
        return a ? std::to_string(*a + 1) : "";
    }
    }
    // Column ids outside the switch give an empty cell.
    return "";
}

}  // namespace tavrin::list
