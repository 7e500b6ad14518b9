/*
 * Builds and checks the data behind the Event Information dialog. It makes the working copy of a
 * new or edited event, works out what the date controls and option pages show and enable, and
 * writes control values back into that copy. runOk is the OK path. It stores the shown option
 * page, then checks times, dates, name, comment, categories and that at least one occurrence
 * remains, and stops at the first failure with a message and a field to focus. The table is only
 * written once every check has passed: the copy replaces the entry found by unique ID, or is added
 * as a new event, and the table is sorted.
 */
#include "event_form.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/env.h"
#include "common/holidays.h"
#include "common/occurrence.h"
#include "common/recurrence_text.h"

namespace tavrin::editing {

namespace {

// Passed to cutToField as the comment's size, because the comment is a std::string and has no
// fixed array to take its size from.
constexpr size_t kCommentLimit = 1048576;   // 1,048,575 characters and the NUL

// Shows the warning and hands back the field, so a caller can return the result directly as the
// field to focus.
std::optional<Field> fail(const std::string& message, Field field) {
    showMessage(message, PromptButtons::Ok, PromptIcon::Warning);
    return field;
}

// Cuts the text to the array size N with cutToField and isLeadByte, then zeroes the whole array
// before copying, so no bytes of a longer earlier value survive after the new text.
template <size_t N>
void putField(char (&field)[N], const std::string& text, const LeadByteTest& isLeadByte) {
    std::string cut = cutToField(text, N, isLeadByte);
    std::memset(field, 0, N);
    std::memcpy(field, cut.data(), cut.size());
}

// A 24-hour range check: {23,59} passes, {24,0} and {12,60} are refused.
bool validTime(const TimeOfDay& t) {
    return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59;
}

}  // namespace

// newEvent fills the defaults, and a type outside Birthday..Holiday keeps newEvent's type. Any
// type other than Scheduled clears timed, because runOk only keeps times on Scheduled events.
EventDialogState newEventState(const Date& date, int32_t minuteOfDay, int32_t type) {
    EventDialogState s;
    s.mode = DialogMode::New;
    newEvent(s.work, date.month, date.day, date.year, minuteOfDay);
    if (type >= Birthday && type <= Holiday) s.work.ev.type = type;
    if (s.work.ev.type != Scheduled) s.work.ev.timed = 0;
    s.work.syncCounts();
    return s;
}

// Returns false and leaves out untouched when the ID is not in the table. Otherwise out is reset
// and gets a copy of the entry, so edits never touch the table until OK.
bool editEventState(const EventTable& table, int32_t uniqueId, EventDialogState& out) {
    int32_t index = findEventByUniqueId(table, uniqueId);
    if (index < 0) return false;
    out = EventDialogState{};
    out.mode = DialogMode::Edit;
    out.editUniqueId = uniqueId;
    out.work = table.events[size_t(index)];
    out.work.syncCounts();
    return true;
}

// Only Scheduled events name their rule, for example "Event Information (One Time)" for a one-time
// event.
std::string eventDialogTitle(const Event& e) {
    if (e.type != Scheduled) return "Event Information";
    std::string rule = e.frequency != OneTime ? describeRecurrence(e) : std::string("One Time");
    return "Event Information (" + rule + ")";
}

bool isRuleBasedHoliday(const Event& e) {
    return e.type == Holiday && isComputedHoliday(e.holidayRule);
}

// A holiday shows its next date read-only, or today when it has no next date and its start is not
// a valid date. A rule-based holiday also locks its type and frequency. Birthdays and
// anniversaries hide the frequency. Other types show the times, and the end date only when
// recurring. With no end date, the end picker proposes the day after the start.
DateControls dateControlsOf(const StoredEvent& s) {
    const Event& e = s.ev;
    DateControls c;
    c.shown = e.startDate();
    switch (e.type) {
    case Holiday: {
        c.label = "Next Date:";
        c.dateEnabled = false;
        c.typeLocked = isRuleBasedHoliday(e);
        c.frequencyEnabled = !c.typeLocked;
        if (auto next = nextDate(s)) c.shown = *next;
        else if (!isValidDate(c.shown)) c.shown = today();
        break;
    }
    case Birthday:
        c.label = "&Birth Date:";
        c.frequencyVisible = false;
        break;
    case Anniversary:
        c.label = "&Anniversary:";
        c.frequencyVisible = false;
        break;
    default:
        c.label = "Start &Date:";
        c.timesVisible = true;
        c.endDateVisible = e.frequency != OneTime;
        c.endDateChecked = e.hasEndDate();
        break;
    }
    c.endDateShown = c.endDateChecked ? e.endDate() : nextDay(e.startDate());
    return c;
}

// Does nothing without an end date. An end earlier than the start is moved to the day after the
// start.
void keepEndDateAfterStart(Event& e) {
    if (!e.hasEndDate()) return;
    if (isBefore(e.endDate(), e.startDate())) {
        Date d = nextDay(e.startDate());
        e.endMonth = d.month;
        e.endDay = d.day;
        e.endYear = d.year;
    }
}

// A timed event shows its own times. Otherwise start is the current hour on the hour and end adds
// the default duration, never past 23:59. For example, at 14:35 with 90 minutes this gives
// 14:00–15:30. At 22:10 with 180 minutes, the hour stops at 23 and the leftover 120 minutes are
// capped, giving 23:59. A negative duration counts as 0.
void pickerTimes(const Event& e, const DateTime& now, int32_t defaultDuration, TimeOfDay& start,
                 TimeOfDay& end) {
    if (e.timed) {
        start = {e.startHour, e.startMinute};
        end = {e.endHour, e.endMinute};
        return;
    }
    start = {now.hour, 0};
    int32_t rest = defaultDuration < 0 ? 0 : defaultDuration;
    end = start;
    while (rest > 59 && end.hour < 23) {
        ++end.hour;
        rest -= 60;
    }
    end.minute = rest > 59 ? 59 : rest;
}

// Wraps by whole days, so the result is never negative: 23:00 to 01:00 gives 60 − 1380 = −1320,
// plus 1440 = 120 minutes.
int32_t durationBetween(const TimeOfDay& start, const TimeOfDay& end) {
    int32_t d = end.minutes() - start.minutes();
    while (d < 0) d += 1440;
    return d;
}

// Wraps past midnight: 22:30 plus 150 minutes gives minute 180 and hour 25, so the end is 01:00. A
// negative duration counts as 0.
TimeOfDay endAfterStart(const TimeOfDay& start, int32_t durationMinutes) {
    int32_t minute = start.minute + (durationMinutes < 0 ? 0 : durationMinutes);
    int32_t hour = start.hour + minute / 60;
    return {hour % 24, minute % 60};
}

// ---- Pages --------------------------------------------------------------------------

bool hasAlarm(const Event& e) { return e.alarmAtStartup != 0 || e.alarmAtTime != 0; }

// Fills the values of all four pages whatever page is asked for. Day counts become text so they
// can be checked again when stored. The Display page's hidden box is the inverse of shown.
PageValues pageValuesOf(Page page, const Event& e) {
    PageValues v;
    v.page = page;
    v.alarm.atStartup = e.alarmAtStartup != 0;
    v.alarm.atTime = e.alarmAtTime != 0;
    v.alarm.time = {e.alarmHour, e.alarmMinute};
    v.alarm.daysPrior = std::to_string(e.alarmDaysPrior);
    v.alarm.sound = e.alarmSoundEnabled != 0;
    v.alarm.soundFile = fieldText(e.alarmSoundFile);
    v.email.enabled = e.emailEnabled != 0;
    v.email.to = fieldText(e.emailTo);
    v.email.daysPrior = std::to_string(e.emailDaysPrior);
    v.email.include = e.emailIncludeEnabled != 0;
    v.email.includeFile = fieldText(e.emailIncludeFile);
    v.email.attach = e.emailAttachEnabled != 0;
    v.email.attachFile = fieldText(e.emailAttachFile);
    v.email.prompt = e.emailPrompt != 0;
    v.task.enabled = e.taskEnabled != 0;
    v.task.program = fieldText(e.taskProgram);
    v.display.hidden = e.shown == 0;
    v.display.foreground = fieldText(e.foregroundColor);
    v.display.background = fieldText(e.backgroundColor);
    v.display.border = e.border != 0;
    return v;
}

// Writes only the page named by v.page. It returns the field to focus when refused, or nullopt
// once stored.
std::optional<Field> storePage(const PageValues& v, Event& e, const LeadByteTest& isLeadByte) {
    switch (v.page) {
    case Page::Alarm: {
        // The day count is checked before anything is written, so a refusal leaves e as it was.
        int32_t days = numberFromText(v.alarm.daysPrior);
        if (days < 0 || days > 99)
            return fail("Please enter a value between 0 and 99 for days in advance to start warning",
                        Field::AlarmDays);
        e.alarmAtStartup = v.alarm.atStartup ? 1 : 0;
        e.alarmAtTime = v.alarm.atTime ? 1 : 0;
        // An out-of-range alarm time is skipped without a message, and the earlier time is kept.
        if (validTime(v.alarm.time)) {
            e.alarmHour = v.alarm.time.hour;
            e.alarmMinute = v.alarm.time.minute;
        }
        e.alarmDaysPrior = days;
        e.alarmSoundEnabled = v.alarm.sound ? 1 : 0;
        putField(e.alarmSoundFile, v.alarm.soundFile, isLeadByte);
        break;
    }
    case Page::Email: {
        const EmailPageValues& m = v.email;
        // The checks apply only when sending is ticked and e already has an alarm flag set. The
        // Alarm page is not stored in this same call, so those flags are the ones e held before
        // it.
        bool checked = m.enabled && hasAlarm(e);
        int32_t days = numberFromText(m.daysPrior);
        // The limit is the alarm's own day count. With alarmDaysPrior 3, entering 5 is refused
        // when sending is ticked. When sending is not ticked, the bad count is simply not stored
        // (see below) and the old count is kept.
        bool daysOk = days >= 0 && days <= e.alarmDaysPrior;
        if (checked) {
            // The address needs an '@' and at least 5 characters, but the user may answer Yes and
            // keep it anyway.
            if (m.to.find('@') == std::string::npos || m.to.size() < 5) {
                if (showMessage("The specified E-mail address appears invalid.\nContinue anyway?",
                                PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
                    return Field::EmailTo;
            }
            if (!daysOk) {
                char text[256];
                std::snprintf(text, sizeof text,
                              "Please enter a value between 0 and %d for days in advance to send "
                              "e-mail.\n\nThis maximum can be adjusted under the \"Alarm\" settings.",
                              int(e.alarmDaysPrior));
                return fail(text, Field::EmailDays);
            }
        }
        e.emailEnabled = m.enabled ? 1 : 0;
        putField(e.emailTo, m.to, isLeadByte);
        if (daysOk) e.emailDaysPrior = days;
        e.emailIncludeEnabled = m.include ? 1 : 0;
        putField(e.emailIncludeFile, m.includeFile, isLeadByte);
        e.emailAttachEnabled = m.attach ? 1 : 0;
        putField(e.emailAttachFile, m.attachFile, isLeadByte);
        e.emailPrompt = m.prompt ? 1 : 0;
        break;
    }
    case Page::Task:
        e.taskEnabled = v.task.enabled ? 1 : 0;
        putField(e.taskProgram, v.task.program, isLeadByte);
        break;
    case Page::Display:
        e.shown = v.display.hidden ? 0 : 1;
        putField(e.foregroundColor, v.display.foreground, isLeadByte);
        putField(e.backgroundColor, v.display.background, isLeadByte);
        e.border = v.display.border ? 1 : 0;
        break;
    }
    return std::nullopt;
}

// The first flag follows the at-time box. The next two need either alarm box. The last also needs
// the sound box.
AlarmPageEnabling alarmPageEnabling(const AlarmPageValues& v) {
    bool any = v.atStartup || v.atTime;
    return {v.atTime, any, any, any && v.sound};
}

// Without an alarm only the notice is shown, and every other flag stays false from the zeroed
// struct. With an alarm the send box is on, the other controls follow it, and each path also needs
// its own box.
EmailPageEnabling emailPageEnabling(const EmailPageValues& v, bool alarmOn) {
    EmailPageEnabling en{};
    en.noticeShown = !alarmOn;
    if (!alarmOn) return en;
    en.sendBox = true;
    bool on = v.enabled;
    en.address = en.days = en.includeBox = en.attachBox = en.prompt = en.buttons = on;
    en.includePath = on && v.include;
    en.attachPath = on && v.attach;
    return en;
}

// ---- OK -------------------------------------------------------------------------------

bool changedForSync(const StoredEvent& before, const StoredEvent& after) {
    // Only the date, name, comment, recurrence rule, shown, timed, the times, exception dates,
    // colours and border count. Alarm, e-mail, task and category changes return false.
    const Event& a = before.ev;
    const Event& b = after.ev;
    // Compares raw bytes of the Event layout between two offsets, padding included. The recurrence
    // check therefore depends on frequency through endYear lying next to each other in Event's
    // declaration.
    auto bytesDiffer = [&](size_t from, size_t to) {
        return std::memcmp(reinterpret_cast<const char*>(&a) + from,
                           reinterpret_cast<const char*>(&b) + from, to - from) != 0;
    };
    if (a.month != b.month || a.day != b.day || a.year != b.year) return true;
    if (fieldText(a.name) != fieldText(b.name)) return true;
    if (before.comment != after.comment) return true;
    // The recurrence rule: frequency through the end date.
    if (bytesDiffer(offsetof(Event, frequency), offsetof(Event, endYear) + sizeof(int32_t)))
        return true;
    if (a.shown != b.shown || a.timed != b.timed) return true;
    if (a.startHour != b.startHour || a.startMinute != b.startMinute || a.endHour != b.endHour ||
        a.endMinute != b.endMinute)
        return true;
    // Exceptions are compared by position, so the same dates in another order count as a change.
    if (before.exceptions.size() != after.exceptions.size()) return true;
    for (size_t i = 0; i < before.exceptions.size(); ++i) {
        const ExceptionDate& x = before.exceptions[i];
        const ExceptionDate& y = after.exceptions[i];
        if (x.month != y.month || x.day != y.day || x.year != y.year) return true;
    }
    if (fieldText(a.foregroundColor) != fieldText(b.foregroundColor)) return true;
    if (fieldText(a.backgroundColor) != fieldText(b.backgroundColor)) return true;
    return a.border != b.border;
}

// Returns StayOpen with the focus field after the first failing check, whose message has already
// been shown. It returns Cancel when the edited event has gone or addEvent fails, and Saved
// otherwise. A refusal may leave the working copy partly updated, but the table is untouched.
OkOutcome runOk(EventDialogState& state, const MainValues& v, const PageValues* page,
                EventTable& table, const LeadByteTest& isLeadByte) {
    OkOutcome out;
    // select asks the caller to select the field's text as well. It is used for option-page
    // refusals and an empty name.
    auto stay = [&](Field f, bool select = false) {
        out.result = OkOutcome::Result::StayOpen;
        out.focus = f;
        out.selectText = select;
        return out;
    };
    StoredEvent& w = state.work;
    Event& e = w.ev;

    // 1. The option page shown.
    if (page) {
        // The page goes into the working copy before the main checks, so its values are kept even
        // if a later step refuses.
        if (auto f = storePage(*page, e, isLeadByte)) return stay(*f, true);
    }
    // The type from the combo (a rule-based holiday keeps its own).
    if (!isRuleBasedHoliday(e) && v.type >= Birthday && v.type <= Holiday) e.type = v.type;

    // 2. Times: only a Scheduled event is timed.
    if (e.type != Scheduled || !v.timed) {
        // Times stay in the fields but no longer count once timed is 0.
        e.timed = 0;
    } else {
        if (!v.startReadable || !validTime(v.start)) {
            showMessage("Invalid start time", PromptButtons::Ok, PromptIcon::Warning);
            return stay(Field::StartTime);
        }
        if (!v.endReadable || !validTime(v.end)) {
            showMessage("Invalid end time", PromptButtons::Ok, PromptIcon::Warning);
            return stay(Field::EndTime);
        }
        // An equal start and end are accepted, giving a default duration of 0. For example,
        // 09:00–10:30 gives 90.
        if (v.end.minutes() < v.start.minutes()) {
            showMessage("End time can not be before start time", PromptButtons::Ok,
                        PromptIcon::Warning);
            return stay(Field::EndTime);
        }
        e.timed = 1;
        e.startHour = v.start.hour;
        e.startMinute = v.start.minute;
        e.endHour = v.end.hour;
        e.endMinute = v.end.minute;
        out.defaultDuration = v.end.minutes() - v.start.minutes();
    }

    // 3. The date (a holiday's picker only shows its next date).
    if (e.type != Holiday) {
        // Skipped for holidays, whose picker is read-only and shows the next date.
        if (!v.dateReadable || !isValidDate(v.date)) {
            showMessage("Please enter a valid date", PromptButtons::Ok, PromptIcon::Warning);
            return stay(Field::Date);
        }
        e.month = v.date.month;
        e.day = v.date.day;
        e.year = v.date.year;
    }

    // 4. The end date of a recurring Scheduled event.
    if (e.type == Scheduled && e.frequency != OneTime && v.endDateChecked) {
        if (!v.endDateReadable || !isValidDate(v.endDate)) {
            showMessage("Please enter a valid ending date, or \"NONE\" if there is no ending date",
                        PromptButtons::Ok, PromptIcon::Warning);
            return stay(Field::EndDate);
        }
        if (isBefore(v.endDate, e.startDate())) {
            showMessage("The ending date can not be earlier than the starting date",
                        PromptButtons::Ok, PromptIcon::Warning);
            return stay(Field::EndDate);
        }
        e.endMonth = v.endDate.month;
        e.endDay = v.endDate.day;
        e.endYear = v.endDate.year;
    } else {
        // Every other case clears the end date by setting all three fields to −1.
        e.endMonth = e.endDay = e.endYear = -1;
    }

    // 5. The name.
    std::string name = cutToField(v.name, sizeof e.name, isLeadByte);
    // Emptiness is checked after the cut, on what would actually be stored.
    if (name.empty()) {
        showMessage("Please enter a name for this event", PromptButtons::Ok, PromptIcon::Warning);
        return stay(Field::Name, true);
    }
    putField(e.name, name, isLeadByte);

    // 6. The comment, whole.
    if (!v.commentReadable) {
        showMessage("Read bad comment", PromptButtons::Ok, PromptIcon::Warning);
        return stay(Field::Comments);
    }
    // The comment is stored whole, only cut to kCommentLimit.
    w.comment = cutToField(v.comment, kCommentLimit, isLeadByte);

    // 7. Birthdays and anniversaries recur every year on their date.
    if (e.type == Birthday || e.type == Anniversary) {
        // This overrides any rule the event held, giving yearly on its own month and day, every
        // year.
        e.yearlyMonth = e.month;
        e.yearlyDate = e.day;
        e.frequency = Yearly;
        e.yearlyByPosition = 0;
        e.yearlyInterval = 1;
    }

    // 8. Categories without duplicates.
    std::string categories = cutToField(v.categories, sizeof e.categories, isLeadByte);
    putField(e.categories, categories, isLeadByte);
    // categoriesText is set only when duplicates were removed, so the caller knows to refresh the
    // control.
    if (removeDuplicateCategories(e)) out.categoriesText = fieldText(e.categories);

    // 9. At least one occurrence on or after the start.
    w.syncCounts();
    // When the start is not a valid date, the search starts from 1 January 1904.
    Date from = isValidDate(e.startDate()) ? e.startDate() : Date{1, 1, 1904};
    // A rule with no occurrence left is refused, with the focus on Frequency.
    if (!nextOccurrence(e, w.exceptions, from)) {
        showMessage("There will be no occurrences for the given settings.\nThere must be at least "
                    "one occurrence.",
                    PromptButtons::Ok, PromptIcon::Warning);
        return stay(Field::Frequency);
    }

    // 10. Deleted occurrences tidied, modification stamped.
    normaliseExceptions(w);
    // The counts are synced again because normaliseExceptions works on the exception list.
    w.syncCounts();
    touchModified(e);

    if (state.mode == DialogMode::Edit) {
        // 11. The event the dialog was opened on, found again by its unique ID.
        int32_t index = findEventByUniqueId(table, state.editUniqueId);
        // The event was deleted while the dialog was open, so nothing is saved and the result is
        // Cancel.
        if (index < 0) {
            showMessage("The event was removed while it was being edited; the changes are not saved.",
                        PromptButtons::Ok, PromptIcon::Warning);
            out.result = OkOutcome::Result::Cancel;
            return out;
        }
        StoredEvent& target = table.events[size_t(index)];
        // This must run before the overwrite below, since it compares against the stored entry.
        if (changedForSync(target, w)) {
            markChanged(e);
            out.markedChanged = true;
        }
        // The whole working copy, comment and exceptions included, replaces the entry.
        target = w;
        target.syncCounts();
        out.uniqueId = state.editUniqueId;
    } else {
        // 12. A new event: acknowledged through yesterday, the next unique ID.
        DateTime now = localNow();
        e.ackStampMonth = now.date.month;
        e.ackStampDay = now.date.day;
        e.ackStampYear = now.date.year;
        e.ackStampHour = now.hour;
        e.ackStampMinute = now.minute;
        // A new event is stamped now and acknowledged through the day before today.
        e.setAckThroughDate(previousDay(now.date));
        int32_t index = addEvent(table, e, w.comment, w.exceptions);
        // No message is shown here when addEvent fails; the result is just Cancel.
        if (index < 0) {
            out.result = OkOutcome::Result::Cancel;
            return out;
        }
        out.uniqueId = table.events[size_t(index)].ev.uniqueId;
        out.lastNewType = e.type;
        // This is the position before sortEventTable. The unique ID in out is what identifies the
        // event after the sort.
        table.selected = index;
        // The first occurrence is searched from today, not from the start date.
        out.firstOccurrence = nextOccurrence(table.events[size_t(index)], now.date);
    }

    // 13. The table in order; the caller refreshes, rebuilds and saves.
    sortEventTable(table);
    // Saved tells the host to refresh, rebuild and save.
    out.result = OkOutcome::Result::Saved;
    return out;
}

}  // namespace tavrin::editing
