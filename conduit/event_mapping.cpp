/*
 * Converts between stored events and Outlook sync records in both directions, and tests whether an
 * event still equals a record. eventToRecord flattens an event's rule into the record's repeat
 * type, frequency, repeatOn and start date. It moves by-date monthly and yearly starts onto the
 * rule's first real date. addRecordForEvent wraps eventToRecord to fill the outgoing list and log
 * skipped or odd records. In the other direction, updateOrAddEvent finds the paired event by
 * Outlook record id, and writeRecordToEvent overwrites or appends it, rebuilding the rule from
 * defaults through applyRule. recordEqualsEvent runs eventToRecord on the stored event, so any
 * change to that conversion also changes what counts as equal.
 */
#include "conduit/event_mapping.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/env.h"
#include "common/holidays.h"

namespace tavrin {

namespace {

// Sets only the start date and leaves the time fields alone. The monthly and yearly by-date cases
// call it a second time to move the start after the common start was set.
void setStart(SyncRecord& r, const Date& d) {
    r.startMonth = d.month;
    r.startDay = d.day;
    r.startYear = d.year;
}

// The day `day` of the month, or the month's last day when it is shorter.
Date dayOrLast(int32_t month, int32_t year, int32_t day) {
    int32_t n = daysInMonth(month, year);
    // Clamps instead of rolling over into the next month. Day 31 in a 30-day month gives the 30th,
    // and day 30 in February of a leap year gives the 29th.
    return {month, day > n ? n : day, year};
}

// First pattern date of a monthly-by-date rule. Outlook repeats on the day of
// the pattern's first date, so the pattern starts in the first month of the
// rule (the start month, then every `interval` months) that has the rule's
// day and lies on or after the start. A rule whose months never have that
// day starts on the last day of the start month (or the next rule month),
// where Outlook too falls on the month's last day.
Date monthlyPatternStart(const Event& e) {
    Date start = e.startDate();
    int32_t interval = e.monthlyDateInterval;
    int32_t day = e.monthlyDate;
    // Unusable input falls back to the event's own start, so the record still carries a date.
    if (!isValidDate(start) || interval < 1 || day < 1 || day > 31) return start;
    Date month = {start.month, 1, start.year};
    // Walks the rule months from the start month, checking at most 48 of them and stopping past
    // kLastYear. Example: a start of 5 Feb 2023 with day 30 and interval 1 skips February (28
    // days) and returns 30 Mar 2023.
    for (int32_t step = 0; step < 48 && month.year <= kLastYear; ++step) {
        if (daysInMonth(month.month, month.year) >= day) {
            Date d{month.month, day, month.year};
            // A rule date earlier than the start in the start month, such as day 10 for a start on
            // the 20th, is passed over. The pattern then begins in a later rule month.
            if (isOnOrBefore(start, d)) return d;
        }
        month = addMonths(interval, month);
    }
    // No month of the rule has the day: the month's last day.
    Date first = dayOrLast(start.month, start.year, day);
    if (isOnOrBefore(start, first)) return first;
    // Otherwise the next rule month's clamped day is tried, and the event's start is the last
    // fallback.
    Date next = addMonths(interval, {start.month, 1, start.year});
    Date second = dayOrLast(next.month, next.year, day);
    if (isOnOrBefore(start, second)) return second;
    return start;
}

// yearlyMonth/yearlyDate in the year, a 29 February moved on by the interval
// until a leap year; none when there is no such date up to the last year.
std::optional<Date> yearlyDateFrom(int32_t month, int32_t day, int32_t year, int32_t interval) {
    if (month < 1 || month > 12 || day < 1 || interval < 1) return std::nullopt;
    if (month == 2 && day == 29) {
        while (year <= kLastYear && !isLeapYear(year)) year += interval;
        if (year > kLastYear) return std::nullopt;
    }
    // Catches days past the month's length, such as 31 April, which the range checks above let
    // through.
    if (!isValidDate(month, day, year)) return std::nullopt;
    return Date{month, day, year};
}

// Takes the rule date in the event's year, or one interval later when that date is before the
// start; if both miss, the start is kept. Example: rule 10 March, year 2024, start 20 Mar 2024,
// interval 1 gives 10 Mar 2025.
Date yearlyPatternStart(const Event& e) {
    Date start = e.startDate();
    auto d = yearlyDateFrom(e.yearlyMonth, e.yearlyDate, e.year, e.yearlyInterval);
    if (!d) return start;
    if (isBefore(*d, start)) {
        d = yearlyDateFrom(e.yearlyMonth, e.yearlyDate, d->year + e.yearlyInterval, e.yearlyInterval);
        if (!d || isBefore(*d, start)) return start;
    }
    return *d;
}

}  // namespace

// Clears the record and copies the shared fields, then fills the rule fields by event type. A
// return of 1 comes before any start date is set, and addRecordForEvent then drops the record.
int32_t eventToRecord(const StoredEvent& s, int32_t index, OwnedSyncRecord& out) {
    const Event& e = s.ev;
    out.rec = SyncRecord{};
    SyncRecord& r = out.rec;
    r.tableIndex = index;
    r.recordId = e.outlookRecordId;
    r.child = e.outlookChild;
    // Bit 0 of outlookSyncFlags becomes the changed flag and bit 1 the deleted flag.
    r.changed = e.outlookSyncFlags & 1;
    r.deleted = (e.outlookSyncFlags >> 1) & 1;
    r.removed = 0;
    // shown 0 maps to private and any other value to public; writeRecordToEvent maps private back
    // to shown 0.
    r.isPrivate = e.shown == 0 ? 1 : 0;
    r.timed = e.timed;
    r.startHour = e.startHour;
    r.startMinute = e.startMinute;
    r.endHour = e.endHour;
    r.endMinute = e.endMinute;
    r.alarm = e.outlookReminderSet;
    r.alarmAdvance = e.outlookReminderAdvance;
    r.alarmUnits = e.outlookReminderUnits;
    // The copy always takes the whole record field, and the last byte is forced to NUL, so a name
    // that fills the field is cut instead of left unterminated.
    std::memcpy(r.description, e.name, sizeof r.description);
    r.description[sizeof r.description - 1] = '\0';
    // The comment may hold inner NULs; the note ends at the first one.
    out.note = s.comment.substr(0, std::strlen(s.comment.c_str()));
    out.exceptions = s.exceptions;
    // bind runs after the note and exceptions are stored and before the attributes below read
    // exceptionCount, which nothing else here sets.
    out.bind();

    // Every record starts out as repeating with a description. Only the one-time case clears the
    // repeating bit again; holidays, birthdays and anniversaries keep it.
    r.attributes = AttrDescription | AttrRepeating;
    if (!out.note.empty()) r.attributes |= AttrNote;
    if (e.outlookReminderSet != 0) r.attributes |= AttrAlarm;
    if (r.exceptionCount > 0) r.attributes |= AttrExceptions;
    // Frequency 1 stays for the cases that never set one: holidays, birthdays, anniversaries and
    // one-time events.
    r.repeatFrequency = 1;

    switch (e.type) {
    case Scheduled:
        setStart(r, e.startDate());
        // The end date is sent only when all three parts are set. A -1 in any part means
        // open-ended, the same value resetRule stores.
        if (e.endMonth != -1 && e.endDay != -1 && e.endYear != -1) {
            r.hasEndDate = 1;
            r.endMonth = e.endMonth;
            r.endDay = e.endDay;
            r.endYear = e.endYear;
        }
        switch (e.frequency) {
        case Daily:
            // A weekdays-only daily rule has no daily form in the record. It goes out as a weekly
            // rule every week with the fixed day set 62, and applyRule reads it back as a weekly
            // rule.
            if (e.dailyWeekdaysOnly == 1) {
                r.repeatType = RepeatWeekly;
                r.repeatFrequency = 1;
                r.repeatOn = 62;
            } else {
                r.repeatType = RepeatDaily;
                r.repeatFrequency = e.dailyInterval;
            }
            break;
        case Weekly:
            r.repeatType = RepeatWeekly;
            r.repeatFrequency = e.weeklyInterval;
            r.repeatOn = e.weeklyDays;
            break;
        case Monthly:
            if (e.monthlyByPosition) {
                r.repeatType = RepeatMonthlyByPosition;
                r.repeatFrequency = e.monthlyPositionInterval;
                r.repeatOn = positionCode(e.monthlyPosition, e.monthlyDayKind);
            } else {
                r.repeatType = RepeatMonthlyByDate;
                r.repeatFrequency = e.monthlyDateInterval;
                // applyRule reads monthlyDate back from startDay, so the start must be a date the
                // rule actually hits.
                setStart(r, monthlyPatternStart(e));
            }
            break;
        case Yearly:
            if (e.yearlyByPosition) {
                r.repeatType = RepeatYearlyByPosition;
                r.repeatOn = positionCode(e.yearlyPosition, e.yearlyDayKind);
                r.repeatMonth = e.yearlyPositionMonth;
                r.repeatFrequency = e.yearlyInterval;
            } else {
                r.repeatType = RepeatYearlyByDate;
                r.repeatFrequency = e.yearlyInterval;
                // applyRule takes yearlyMonth and yearlyDate from the start date, so the start
                // must be the rule's own date.
                setStart(r, yearlyPatternStart(e));
            }
            break;
        default:   // One Time
            r.repeatType = RepeatNone;
            r.attributes &= ~AttrRepeating;
            break;
        }
        break;
    case Holiday:
        // Computed holidays and holidays by position cannot be carried, so 1 is returned.
        if (isComputedHoliday(e.holidayRule) || e.yearlyByPosition == 1) return 1;
        r.repeatType = RepeatYearlyByDate;
        // A fixed-date holiday sends its rule month and day with year 1904, not the event's own
        // start.
        setStart(r, {e.yearlyMonth, e.yearlyDate, 1904});
        break;
    default:   // Birthday, Anniversary
        r.repeatType = RepeatYearlyByDate;
        // Birthdays and anniversaries repeat yearly from the event's own start, with frequency 1.
        setStart(r, e.startDate());
        break;
    }
    return 0;
}

bool addRecordForEvent(const EventTable& table, int32_t index, SyncRecordList& records,
                       ConduitLog& log) {
    // An index outside the table is ignored and still counts as success.
    if (index < 0 || index >= table.count()) return true;
    const StoredEvent& s = table.events[size_t(index)];
    try {
        OwnedSyncRecord rec;
        // A skipped holiday is only logged at info level and reported as success.
        if (eventToRecord(s, index, rec) == 1) {
            log.info("Holiday record skipped, repeat options not available on Outlook: " +
                     fieldText(s.ev.name));
            return true;
        }
        // Only timed records are checked, and the record is appended even after the warning.
        if (rec.rec.timed &&
            isTimeBefore(rec.rec.endHour, rec.rec.endMinute, rec.rec.startHour, rec.rec.startMinute))
            log.warning("Warning: Record has start time after end time.  Event: " +
                        fieldText(s.ev.name));
        records.push_back(rec);
    } catch (const std::bad_alloc&) {
        log.warning("memory allocation error");
        return false;
    }
    return true;
}

std::optional<std::string> yearlyIntervalWarning(const SyncRecord& r) {
    // Example: a yearly-by-date record with frequency 2 gets the message naming its description;
    // frequency 1 or any monthly record gets none.
    if ((r.repeatType != RepeatYearlyByDate && r.repeatType != RepeatYearlyByPosition) ||
        r.repeatFrequency == 1)
        return std::nullopt;
    return "Mapping Warning: " + fieldText(r.description) +
           "\n  Outlook only supports recurrence frequency of 1 for yearly events.  "
           "Frequency set to 1 on Outlook.";
}

namespace {

UtcStamp stampNow() {
    DateTime t = utcNow();
    return UtcStamp{uint16_t(t.date.month), uint16_t(t.date.day), uint16_t(t.date.year),
                    uint16_t(t.hour), uint16_t(t.minute), uint16_t(t.second)};
}

// Puts every rule field back to its default, so applyRule sets only the fields of one repeat type
// and no leftovers of an earlier rule stay.
void resetRule(Event& e) {
    e.frequency = OneTime;
    e.dailyWeekdaysOnly = 0;
    e.dailyInterval = 1;
    e.weeklyInterval = 1;
    e.weeklyDays = 1;
    e.monthlyByPosition = 0;
    e.monthlyPosition = 0;
    e.monthlyDayKind = 3;
    e.monthlyPositionInterval = 1;
    e.monthlyDateInterval = 1;
    e.monthlyDate = 1;
    e.yearlyByPosition = 0;
    e.yearlyPosition = 0;
    e.yearlyDayKind = 3;
    e.yearlyPositionMonth = 1;
    e.yearlyMonth = 1;
    e.yearlyDate = 1;
    e.yearlyInterval = 1;
    e.endMonth = e.endDay = e.endYear = -1;
}

// Reverses the rule part of eventToRecord on top of a reset rule. The end date is applied last,
// except for one-time records, which return early.
void applyRule(Event& e, const SyncRecord& r) {
    resetRule(e);
    switch (r.repeatType) {
    case RepeatDaily:
        e.frequency = Daily;
        e.dailyInterval = r.repeatFrequency;
        break;
    case RepeatWeekly:
        e.frequency = Weekly;
        e.weeklyInterval = r.repeatFrequency;
        e.weeklyDays = r.repeatOn;
        break;
    case RepeatMonthlyByPosition:
        e.frequency = Monthly;
        e.monthlyByPosition = 1;
        e.monthlyPositionInterval = r.repeatFrequency;
        e.monthlyPosition = positionFromCode(r.repeatOn);
        e.monthlyDayKind = dayKindFromCode(r.repeatOn);
        break;
    case RepeatMonthlyByDate:
        e.frequency = Monthly;
        e.monthlyDateInterval = r.repeatFrequency;
        // The day comes from the start day, which eventToRecord set to the pattern's first date.
        e.monthlyDate = r.startDay;
        break;
    case RepeatYearlyByDate:
        e.frequency = Yearly;
        e.yearlyInterval = r.repeatFrequency;
        e.yearlyMonth = r.startMonth;
        e.yearlyDate = r.startDay;
        break;
    case RepeatYearlyByPosition:
        e.frequency = Yearly;
        e.yearlyByPosition = 1;
        e.yearlyInterval = r.repeatFrequency;
        e.yearlyPosition = positionFromCode(r.repeatOn);
        e.yearlyDayKind = dayKindFromCode(r.repeatOn);
        e.yearlyPositionMonth = r.repeatMonth;
        break;
    default: {
        // A non-repeating appointment that ends on a later day spans days.
        Date start{r.startMonth, r.startDay, r.startYear};
        // The end must be a valid date in years 1 to 2200, and the start valid, or the event stays
        // one-time.
        if (r.endYear >= 1 && r.endYear <= 2200 && isValidDate(r.endMonth, r.endDay, r.endYear) &&
            isValidDate(start)) {
            Date last{r.endMonth, r.endDay, r.endYear};
            // An untimed end is exclusive. Start 3 May and end 5 May give a daily rule from 3 to 4
            // May, while an end of 4 May leaves a one-time event.
            if (!r.timed) last = previousDay(last);
            if (isBefore(start, last)) {
                e.frequency = Daily;
                e.dailyInterval = 1;
                e.endMonth = last.month;
                e.endDay = last.day;
                e.endYear = last.year;
            }
        }
        // The early return keeps hasEndDate below from overwriting the end just derived.
        return;
    }
    }
    // Without an end date the fields keep the -1 set by resetRule.
    if (r.hasEndDate == 1) {
        e.endMonth = r.endMonth;
        e.endDay = r.endDay;
        e.endYear = r.endYear;
    }
}

// This is the only record shape a holiday, birthday or anniversary keeps its type for: yearly by
// date, every year, no end and no exceptions.
bool isPlainYearlyDate(const SyncRecord& r) {
    return r.repeatType == RepeatYearlyByDate && r.repeatFrequency == 1 && r.hasEndDate != 1 &&
           r.exceptionCount == 0;
}

void copyText(char* field, size_t size, const std::string& text) { setField(field, size, text); }

}  // namespace

// A linear scan takes the first event with the record's Outlook id. With no match the index stays
// -1 and a new event is appended.
int32_t updateOrAddEvent(EventTable& table, const SyncRecord& r, const MappingSettings& s) {
    int32_t index = -1;
    for (int32_t i = 0; i < table.count(); ++i)
        if (table.events[size_t(i)].ev.outlookRecordId == r.recordId) {
            index = i;
            break;
        }
    return writeRecordToEvent(table, r, s, index);
}

int32_t writeRecordToEvent(EventTable& table, const SyncRecord& r, const MappingSettings& s,
                           int32_t index) {
    // With filter option 1, a record failing the category filter leaves an existing event's
    // comment as it was, and a new event gets an empty one.
    bool takeNote = !(s.filter.option == 1 && !passesOutlookCategoryFilter(r, s.filter));
    // An index past the end, like a negative one, makes a new event instead of failing.
    if (index >= table.count()) index = -1;
    try {
        // Both reads from the record happen before the table changes, so a bad_alloc here leaves
        // the table untouched.
        std::string note = takeNote ? recordNote(r) : std::string();
        std::vector<ExceptionDate> exceptions = recordExceptions(r);
        bool isNew = index < 0;
        if (isNew) {
            StoredEvent fresh;
            table.events.push_back(std::move(fresh));
            index = table.count() - 1;
            table.events.back().ev.uniqueId = ++table.lastUniqueId;
        }
        StoredEvent& se = table.events[size_t(index)];
        Event& e = se.ev;

        // Clearing outlookSyncFlags means a later eventToRecord reports this event as neither
        // changed nor deleted.
        e.handheldSyncFlags = 1;
        e.outlookSyncFlags = 0;
        if (isNew) e.handheldRecordId = 0;
        e.outlookRecordId = r.recordId;
        e.outlookChild = r.child;
        e.timed = r.timed;
        e.startHour = r.startHour;
        e.startMinute = r.startMinute;
        e.endHour = r.endHour;
        e.endMinute = r.endMinute;
        e.outlookReminderSet = r.alarm;
        e.outlookReminderAdvance = r.alarmAdvance;
        e.outlookReminderUnits = r.alarmUnits;
        copyText(e.name, sizeof e.name, fieldText(r.description));
        touchModified(e);
        // An existing event keeps its comment when the note was not taken.
        if (takeNote || isNew) se.comment = note;
        e.shown = r.isPrivate == 1 ? 0 : 1;
        se.exceptions = exceptions;
        se.syncCounts();

        // For holidays the date fields below stay as they were while the rule remains a plain
        // yearly date, so the stored month and day are only the rule's when the holiday type is
        // dropped.
        applyRule(e, r);

        if (isNew) {
            e.month = r.startMonth;
            e.day = r.startDay;
            e.year = r.startYear;
            e.type = Scheduled;
            e.holidayRule = -1;
            // A new event's acknowledgement and email-sent dates are set to the day before the
            // local date. Its remaining options come from the configured defaults, or are emptied.
            DateTime now = localNow();
            Date yesterday = previousDay(now.date);
            e.setAckThroughDate(yesterday);
            e.ackStampMonth = now.date.month;
            e.ackStampDay = now.date.day;
            e.ackStampYear = now.date.year;
            e.ackStampHour = now.hour;
            e.ackStampMinute = now.minute;
            e.ackPinned = 0;
            const NewEventDefaults& d = s.defaults;
            e.emailEnabled = d.emailEnabled;
            e.emailDaysPrior = d.emailDaysPrior;
            copyText(e.emailTo, sizeof e.emailTo, d.emailTo);
            e.emailIncludeEnabled = d.emailIncludeEnabled;
            copyText(e.emailIncludeFile, sizeof e.emailIncludeFile, d.emailIncludeFile);
            e.emailAttachEnabled = d.emailAttachEnabled;
            copyText(e.emailAttachFile, sizeof e.emailAttachFile, d.emailAttachFile);
            e.emailPrompt = d.emailPrompt;
            e.emailSentMonth = yesterday.month;
            e.emailSentDay = yesterday.day;
            e.emailSentYear = yesterday.year;
            e.alarmDaysPrior = d.alarmDaysPrior;
            e.alarmAtStartup = d.alarmAtStartup;
            e.alarmAtTime = d.alarmAtTime;
            e.alarmHour = d.alarmHour;
            e.alarmMinute = d.alarmMinute;
            e.alarmSoundEnabled = d.alarmSoundEnabled;
            copyText(e.alarmSoundFile, sizeof e.alarmSoundFile, d.alarmSoundFile);
            e.taskEnabled = 0;
            e.taskProgram[0] = '\0';
            e.foregroundColor[0] = '\0';
            e.backgroundColor[0] = '\0';
            e.border = 0;
            e.categories[0] = '\0';
            e.created = stampNow();
        } else if (e.type == Holiday) {
            if (!isPlainYearlyDate(r)) {
                e.type = Scheduled;
                e.holidayRule = -1;
                e.month = r.startMonth;
                e.day = r.startDay;
                e.year = r.startYear;
            }
        } else {
            // Birthdays and anniversaries always take the record's start, and they become
            // scheduled once the rule is no longer a plain yearly date.
            e.month = r.startMonth;
            e.day = r.startDay;
            e.year = r.startYear;
            if ((e.type == Birthday || e.type == Anniversary) && !isPlainYearlyDate(r)) {
                e.type = Scheduled;
                e.holidayRule = -1;
            }
        }
        return index;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Times, alarm details, the end date and repeat details are compared only when the flag that makes
// them meaningful is set. That flag has already been compared equal at that point.
bool recordEqualsEvent(const StoredEvent& event, const SyncRecord& r, const MappingSettings& s) {
    OwnedSyncRecord scratch;
    eventToRecord(event, 0, scratch);
    const SyncRecord& x = scratch.rec;
    if (x.child != r.child) return false;
    if (x.timed != r.timed) return false;
    if (x.timed && (x.startHour != r.startHour || x.startMinute != r.startMinute ||
                    x.endHour != r.endHour || x.endMinute != r.endMinute))
        return false;
    if (x.startYear != r.startYear || x.startMonth != r.startMonth || x.startDay != r.startDay)
        return false;
    // The add-in marks every record as carrying a note, whether it has one or
    // not; the note itself is compared below.
    if ((x.attributes & 0xFF & ~AttrNote) != (r.attributes & 0xFF & ~AttrNote)) return false;
    if (x.alarm != r.alarm) return false;
    if (x.alarm && (x.alarmAdvance != r.alarmAdvance || x.alarmUnits != r.alarmUnits)) return false;
    if (x.repeatType != r.repeatType) return false;
    if (x.repeatType != RepeatNone) {
        if (x.hasEndDate != r.hasEndDate) return false;
        if (x.hasEndDate && (x.endYear != r.endYear || x.endMonth != r.endMonth || x.endDay != r.endDay))
            return false;
        if (x.repeatFrequency != r.repeatFrequency || x.repeatOn != r.repeatOn ||
            x.repeatMonth != r.repeatMonth)
            return false;
        std::vector<ExceptionDate> theirs = recordExceptions(r);
        // The count must agree with both the parsed list and the record's own count. Dates are
        // then compared position by position, so the same dates in a different order count as
        // unequal.
        if (size_t(x.exceptionCount) != theirs.size() || x.exceptionCount != r.exceptionCount)
            return false;
        for (size_t i = 0; i < theirs.size(); ++i) {
            const ExceptionDate& a = scratch.exceptions[i];
            const ExceptionDate& b = theirs[i];
            if (a.month != b.month || a.day != b.day || a.year != b.year) return false;
        }
    }
    // The descriptions are compared up to the field size, stopping at the first NUL.
    if (std::strncmp(x.description, r.description, sizeof x.description) != 0) return false;
    // Outlook keeps only so much of a comment; a longer comment equals its
    // carried beginning.
    std::string theirs = recordNote(r);
    const std::string& ours = scratch.note;
    if (ours == theirs) return true;
    size_t carried = carriedCommentLength(s);
    // Example: with 254 carried, a 300-character comment equals a note made of its first 254
    // characters. A comment of exactly 254 characters must match exactly.
    return ours.size() > carried && theirs == ours.substr(0, carried);
}

}  // namespace tavrin
