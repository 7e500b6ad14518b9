/*
 * Pure helpers for the alarm window: the text and sort order of its list columns, the check-box
 * images, the snooze choices, whether a reminder e-mail, sound or task is due, the parsing of a
 * task's command line and where the window is placed on the screen. No state is kept between
 * calls; each function works on its arguments and the constant tables below, and only
 * sortByHeaderClick changes what it is given.
 */
#include "alarm_window_rules.h"

#include <algorithm>
#include <cstdio>

namespace tavrin {

namespace {

// Indexed by column number; alarmColumn clamps the index before reading it.
const AlarmColumnInfo kColumns[kAlarmColumnCount] = {
    {"Name", ColumnAlign::Left},     {"Next Date", ColumnAlign::Right},
    {"Current Age", ColumnAlign::Centre}, {"Days Until", ColumnAlign::Centre},
    {"Day", ColumnAlign::Centre},    {"Alarm", ColumnAlign::Centre},
    {"Email", ColumnAlign::Centre},  {"Type", ColumnAlign::Left},
    {"Comment", ColumnAlign::Left},
};

// Index 0 is Sunday; alarmCellText folds any dayOfWeek result into 0..6 before indexing.
const char* const kDayAbbreviations[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Every CR LF pair becomes one blank.
std::string joinLines(const std::string& text) {
    // Only a CR directly followed by LF is replaced, so "a\r\nb" gives "a b" while a lone CR or LF
    // is copied unchanged.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Folds ASCII letters only; every other byte, including non-ASCII ones, is left as it is.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Compares folded bytes as unsigned values; when one string is a prefix of the other, the shorter
// sorts first, so "ab" comes before "ABc".
int compareIgnoringCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(lower(a[i]));
        unsigned char y = static_cast<unsigned char>(lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Turns a 64-bit difference into -1, 0 or 1, so the comparisons below never narrow a large
// difference into an int.
int sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

bool hasAge(const Event& ev) { return ev.type == Birthday || ev.type == Anniversary; }

// Without a dateFormat callback the date is written as month/day/year with no zero padding.
std::string shortDate(const Date& d, const AlarmCellFormat& f) {
    if (f.dateFormat) return f.dateFormat(d);
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d/%d", d.month, d.day, d.year);
    return text;
}

// Clamps v into [low, high]; when the range is empty, low wins.
int32_t clampTo(int32_t v, int32_t low, int32_t high) { return std::max(low, std::min(v, high)); }

}  // namespace

// The preset snooze entries in the order the snooze list shows them; snoozeChoice copies them
// before matching.
const char* const kSnoozeTexts[8] = {"5 minutes", "10 minutes", "15 minutes", "30 minutes",
                                     "1 hour",    "2 hours",    "4 hours",    "8 hours"};

// An out-of-range column is clamped, so -1 reads the Name column and 99 the Comment column.
const AlarmColumnInfo& alarmColumn(int32_t column) {
    return kColumns[size_t(std::clamp(column, 0, kAlarmColumnCount - 1))];
}

// Any type other than the three named ones reads as "Scheduled".
std::string eventTypeName(const Event& ev) {
    switch (ev.type) {
    case Birthday: return "Birthday";
    case Anniversary: return "Anniversary";
    case Holiday: return "Holiday";
    default: return "Scheduled";
    }
}

// Scheduled events show their frequency instead of a type; a frequency outside the four named ones
// reads as "One Time".
std::string alarmTypeText(const Event& ev) {
    if (ev.type != Scheduled) return eventTypeName(ev);
    switch (ev.frequency) {
    case Daily: return "Daily";
    case Weekly: return "Weekly";
    case Monthly: return "Monthly";
    case Yearly: return "Yearly";
    default: return "One Time";
    }
}

// Empty for event types that have no age, so those cells stay blank.
std::string currentAgeText(const Event& ev, const Date& today) {
    if (!hasAge(ev)) return "";
    return std::to_string(age(ev, today));
}

std::string alarmCellText(const StoredEvent& event, const Date& occurrence, int32_t column,
                          const AlarmCellFormat& format) {
    const Event& ev = event.ev;
    switch (column) {
    case AlarmColName: {
        std::string name = joinLines(fieldText(ev.name));
        // The time prefix appears only when the format asks for it and the event is timed; with no
        // time formatter defaultTimeFormat is used.
        if (format.showTimeInName && ev.timed) {
            const TimeFormat& time = format.timeFormat ? format.timeFormat : TimeFormat(defaultTimeFormat);
            name = "(" + time(ev.startHour, ev.startMinute, true) + ") " + name;
        }
        return name;
    }
    case AlarmColNextDate: return shortDate(occurrence, format);
    case AlarmColAge: return currentAgeText(ev, format.today);
    case AlarmColDaysUntil:
        // Negative for an overdue occurrence, 0 when the occurrence is today.
        return std::to_string(dayNumber(occurrence) - dayNumber(format.today));
    // The double modulo keeps the index within 0..6 even for a negative result, e.g. -1 becomes 6,
    // "Sat".
    case AlarmColDay: return kDayAbbreviations[((dayOfWeek(occurrence) % 7) + 7) % 7];
    case AlarmColAlarm: return ev.alarmAtStartup || ev.alarmAtTime ? "Yes" : "";
    case AlarmColEmail: return ev.emailEnabled ? "Yes" : "";
    case AlarmColType: return alarmTypeText(ev);
    // The comment is cut to its first 255 characters before line breaks are joined.
    case AlarmColComment: return joinLines(event.comment.substr(0, 255));
    default: return "";
    }
}

// Orders two rows by the clicked column, then by occurrence, then by name ignoring case; direction
// 2 reverses the whole result, tie-breaks included, and any other value sorts ascending.
int compareAlarmRows(const StoredEvent& a, const Date& occurrenceA, const StoredEvent& b,
                     const Date& occurrenceB, int32_t column, int32_t direction,
                     const Date& today) {
    const Event& x = a.ev;
    const Event& y = b.ev;
    auto byOccurrence = [&] {
        int c = sign(dayNumber(occurrenceA) - dayNumber(occurrenceB));
        if (c) return c;
        // On one day: all-day events first, timed ones by start time.
        if ((x.timed != 0) != (y.timed != 0)) return x.timed ? 1 : -1;
        // Start times compare as minutes after midnight: 9:30 is 570 and 14:00 is 840, giving -1.
        if (x.timed) return sign(int64_t(x.startHour * 60 + x.startMinute) - (y.startHour * 60 + y.startMinute));
        return 0;
    };
    int c = 0;
    switch (column) {
    case AlarmColNextDate:
    case AlarmColDaysUntil: c = byOccurrence(); break;
    case AlarmColAge: {
        // Events without an age count as -1, so in ascending order they come before any real age.
        int64_t ax = hasAge(x) ? age(x, today) : -1, ay = hasAge(y) ? age(y, today) : -1;
        c = sign(ax - ay);
        break;
    }
    case AlarmColDay: c = sign(int64_t(dayOfWeek(occurrenceA)) - dayOfWeek(occurrenceB)); break;
    case AlarmColAlarm:
        c = sign(int64_t(x.alarmAtStartup || x.alarmAtTime) - (y.alarmAtStartup || y.alarmAtTime));
        break;
    case AlarmColEmail: c = sign(int64_t(x.emailEnabled != 0) - (y.emailEnabled != 0)); break;
    case AlarmColType: c = compareIgnoringCase(alarmTypeText(x), alarmTypeText(y)); break;
    case AlarmColComment: c = compareIgnoringCase(a.comment, b.comment); break;
    // The Name column and any unknown column sort by name.
    default: c = compareIgnoringCase(fieldText(x.name), fieldText(y.name)); break;
    }
    if (c == 0) c = byOccurrence();
    if (c == 0) c = compareIgnoringCase(fieldText(x.name), fieldText(y.name));
    return direction == 2 ? -c : c;
}

// Images 1 and 2 are upcoming, 3 and 4 overdue; the even image of each pair is the acknowledged
// one, which checkImageAcknowledged reads back.
int32_t alarmCheckImage(bool acknowledged, const Date& occurrence, const Date& today) {
    const bool overdue = dayNumber(occurrence) < dayNumber(today);
    return (overdue ? 3 : 1) + (acknowledged ? 1 : 0);
}

bool checkImageAcknowledged(int32_t image) { return image == 2 || image == 4; }

// Types from Birthday through Holiday map to icons 0 upward by their distance from Birthday; any
// other value gets -1.
int32_t alarmRowIcon(int32_t eventType) {
    return eventType >= Birthday && eventType <= Holiday ? eventType - Birthday : -1;
}

// Clicking the current column flips the direction between 1 and 2; a new column keeps the current
// direction.
void sortByHeaderClick(AlarmWindowState& state, int32_t column) {
    if (column == state.sortColumn)
        state.sortDirection = state.sortDirection == 1 ? 2 : 1;
    else
        state.sortColumn = column;
}

// Snooze needs at least one unchecked row, so an empty list disables it, and it is always off
// after the start-up check of a quit run.
bool snoozeEnabled(bool quitAfterStartup, const std::vector<bool>& rowsChecked) {
    if (quitAfterStartup) return false;
    return std::any_of(rowsChecked.begin(), rowsChecked.end(), [](bool c) { return !c; });
}

// The default text "<Last Snooze Time>" means the last snooze used; matching ignores case, and a
// last snooze that matches no preset is appended and selected. Otherwise selected keeps its
// default.
SnoozeChoice snoozeChoice(const std::string& defSnooze, const std::string& lastSnooze) {
    SnoozeChoice c;
    c.entries.assign(std::begin(kSnoozeTexts), std::end(kSnoozeTexts));
    const bool useLast = defSnooze == "<Last Snooze Time>";
    const std::string& wanted = useLast ? lastSnooze : defSnooze;
    for (size_t i = 0; i < c.entries.size(); ++i)
        if (equalsIgnoringCase(c.entries[i], wanted)) {
            c.selected = int(i);
            return c;
        }
    if (useLast && !lastSnooze.empty()) {
        c.entries.push_back(lastSnooze);
        c.selected = int(c.entries.size() - 1);
    }
    return c;
}

// The e-mail is due from emailDaysPrior days before the occurrence, with negative values counted
// as 0: occurrence day 100 with 3 days prior is due from day 97. A valid sent date on today or
// later holds it back.
bool reminderEmailDue(const Event& ev, const Date& occurrence, const Date& today) {
    if (!ev.emailEnabled || !isValidDate(occurrence)) return false;
    const int64_t t = dayNumber(today);
    const Date sent{ev.emailSentMonth, ev.emailSentDay, ev.emailSentYear};
    if (isValidDate(sent) && dayNumber(sent) >= t) return false;
    const int64_t e = dayNumber(occurrence) - std::max<int64_t>(0, ev.emailDaysPrior);
    return e <= t;
}

AlarmActions alarmActions(const Event& ev, const Date& occurrence, const Date& today,
                          AlarmWindowMode mode, bool safeStartup) {
    AlarmActions a;
    // A window opened from the command, or a safe start-up, performs no actions at all.
    if (mode != ModeCheck || safeStartup) return a;
    // Sound and task need their flag to be exactly 1 and a non-empty file or program.
    a.sound = ev.alarmSoundEnabled == 1 && ev.alarmSoundFile[0] != 0;
    a.task = ev.taskEnabled == 1 && ev.taskProgram[0] != 0;
    a.email = reminderEmailDue(ev, occurrence, today);
    return a;
}

std::string TaskCommand::commandLine() const {
    // The program is always quoted so a path with blanks stays one token; arguments follow after
    // one blank.
    std::string line = "\"" + program + "\"";
    if (!arguments.empty()) line += " " + arguments;
    return line;
}

// Any failure returns the default TaskCommand, whose valid flag is false; a quoted program must
// end at a closing quote followed by a blank or the end, an unquoted one ends at its first blank.
TaskCommand parseTaskCommand(const std::string& text) {
    TaskCommand t;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < text.size() && blank(text[i])) ++i;
    std::string program;
    if (i < text.size() && text[i] == '"') {
        size_t close = text.find('"', i + 1);
        if (close == std::string::npos) return t;
        program = text.substr(i + 1, close - i - 1);
        i = close + 1;
        if (i < text.size() && !blank(text[i])) return t;   // "C:\a"b
    } else {
        size_t end = i;
        while (end < text.size() && !blank(text[end])) ++end;
        program = text.substr(i, end - i);
        i = end;
    }
    while (i < text.size() && blank(text[i])) ++i;
    std::string arguments = text.substr(i);
    while (!arguments.empty() && (blank(arguments.back()) || arguments.back() == '\r' ||
                                  arguments.back() == '\n'))
        arguments.pop_back();
    // A full path: a drive letter with a root, or a server share.
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // A drive path needs at least a letter, a colon, a slash and one more character, such as
    // "C:\a"; a share starts with two backslashes but not a third backslash, "?" or ".".
    bool drive = program.size() >= 4 && letter(program[0]) && program[1] == ':' &&
                 (program[2] == '\\' || program[2] == '/');
    bool share = program.size() >= 5 && program[0] == '\\' && program[1] == '\\' &&
                 program[2] != '\\' && program[2] != '?' && program[2] != '.';
    if (!drive && !share) return t;
    if (program.find_first_of("\"<>|*?\r\n") != std::string::npos) return t;
    // A colon anywhere after the drive's own colon rejects the path.
    if (program.find(':', 2) != std::string::npos) return t;   // streams, devices
    t.valid = true;
    t.program = program;
    t.arguments = arguments;
    return t;
}

WindowRect defaultAlarmPlacement(const AlarmScreen& s, int32_t width, int32_t height,
                                 int32_t cascade) {
    // The window is centred horizontally with its bottom edge at the screen's middle, or centred
    // vertically when that puts its top above 0; each cascade step moves it one caption height
    // right and down. Screen 1000x800, window 400x300, caption 20, cascade 2: left 340, top 140.
    int32_t left = (s.width - width) / 2;
    int32_t top = s.height / 2 - height;
    if (top < 0) top = (s.height - height) / 2;
    left += s.caption * cascade;
    top += s.caption * cascade;
    // A window more than half off the right or bottom is pulled back inside; one more than half
    // off the left or top goes to 0.
    if (left > s.width - width / 2) left = s.width - width;
    if (top > s.height - height / 2) top = s.height - height;
    if (left < -width / 2) left = 0;
    if (top < -height / 2) top = 0;
    return WindowRect{left, top, left + width, top + height};
}

WindowRect savedAlarmPlacement(const AlarmScreen& s, const WindowRect& stored,
                               const WindowRect& defaultPlace, int32_t cascade) {
    WindowRect r = stored;
    // The cascade shift is added only when the stored rectangle differs from the default place.
    if (!(stored == defaultPlace)) {
        r.left += s.caption * cascade;
        r.right += s.caption * cascade;
        r.top += s.caption * cascade;
        r.bottom += s.caption * cascade;
    }
    // Width and height are kept between the minimum size and the screen size, with the minimum
    // winning on a smaller screen.
    int32_t width = std::min(std::max(r.width(), s.minWidth), std::max(s.width, s.minWidth));
    int32_t height = std::min(std::max(r.height(), s.minHeight), std::max(s.height, s.minHeight));
    // At least 80% of the window stays on the screen.
    int32_t left = clampTo(r.left, -width / 5, s.width - width * 4 / 5);
    int32_t top = clampTo(r.top, -height / 5, s.height - height * 4 / 5);
    return WindowRect{left, top, left + width, top + height};
}

}  // namespace tavrin
