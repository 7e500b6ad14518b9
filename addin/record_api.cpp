/*
 * Carries out a sync run's record operations over the ol:: object model: counting appointments and
 * reading them as SyncRecords, writing records back, deleting, and purging. Reading takes two
 * steps that must come in order. First getTotalRecCount or getModDelRecCount rebuilds children_,
 * the list of modified occurrences and, for the change pass, vanished child IDs. Then the matching
 * read call serves the parents first and the entries of children_ after them. ids_ maps an entry
 * ID, plus an occurrence date for a child, to a record ID, and changes_ lists the entry IDs
 * journalled since the last run. A std::bad_alloc is caught and returned as code 11.
 */
#include "addin/record_api.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <tuple>
#include <unordered_set>

#include "addin/appointment_rules.h"
#include "addin/ole_date.h"
#include "common/env.h"

namespace tavrin {

namespace {

// printf-style formatting into a 1024-byte buffer. vsnprintf cuts off longer output.
std::string fmt(const char* pattern, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, pattern);
    std::vsnprintf(buf, sizeof buf, pattern, ap);
    va_end(ap);
    return buf;
}

// Item `index` as an appointment: 1, or 0 for an item of another kind (the
// reader skips it), -1 when Outlook failed to hand the item over (an error,
// not a reason to leave the item out).
int32_t getAppointment(ol::Items& items, int32_t index, ol::AppointmentPtr& out) {
    int32_t cls = 0;
    // A failed item call, a null item and an unreadable class all give -1.
    if (!items.item(index, out) || !out || !out->getClass(cls)) return -1;
    return cls == ol::kClassAppointment ? 1 : 0;
}

using DateKey = std::tuple<int32_t, int32_t, int32_t>;
// The tuple puts the year first, so a std::set of DateKey orders by calendar date and matches only
// whole dates.
DateKey keyOf(const Date& d) { return {d.year, d.month, d.day}; }

// The record's end time is earlier than its start time: the appointment ends
// on the following day.
bool endsNextDay(const SyncRecord& r) {
    // For example, 22:30 to 01:15 compares 75 < 1350, so the appointment ends the next day. Equal
    // start and end times do not count as the next day.
    return r.endHour * 60 + r.endMinute < r.startHour * 60 + r.startMinute;
}

}  // namespace

RecordApi::RecordApi(ol::Session& session, RecordIdTable& ids, ChangeList& changes,
                     RecordApiHost& host)
    : session_(session), ids_(ids), changes_(changes), host_(host) {}

// An empty calendarId selects the session's default calendar. Otherwise the folder is opened by
// its entry ID. The call must succeed and the folder must be non-null.
bool RecordApi::syncFolder(ol::FolderPtr& out) {
    out.reset();
    bool ok = calendarId.empty() ? session_.getDefaultFolder(ol::kFolderCalendar, out)
                                 : session_.getFolderFromId(calendarId, out);
    return ok && out;
}

// Reports a failed step to the host with its location, then passes ok through unchanged. Most
// steps of copyHhToAppt that go through this carry on after a failure.
bool RecordApi::guarded(bool ok, const std::string& location) {
    if (!ok) host_.outlookError("copy_hh_to_appt(" + location + ")");
    return ok;
}

// ---- reading ------------------------------------------------------------------

int32_t RecordApi::appendChildren(ol::Appointment& item, int32_t parent, int32_t& count) {
    // Adds one ChildEntry to children_ for each non-deleted exception of item's pattern, recording
    // the parent (a folder index or a change index) and the 1-based exception index, and raises
    // count once for each. If OriginalDate cannot be read, the host is told, but the child is
    // kept.
    ol::RecurrencePatternPtr pattern;
    if (!item.getRecurrencePattern(pattern) || !pattern) return 6;
    ol::ExceptionsPtr exceptions;
    if (!pattern->getExceptions(exceptions) || !exceptions) return 7;
    int32_t n = 0;
    if (!exceptions->getCount(n)) return 7;
    for (int32_t u = 1; u <= n; ++u) {
        ol::ExceptionPtr x;
        bool deleted = false;
        if (!exceptions->item(u, x) || !x || !x->getDeleted(deleted)) return 10;
        if (deleted) continue;
        ChildEntry c;
        c.parent = parent;
        c.exceptionIndex = u;
        double original = 0;
        if (x->getOriginalDate(original)) {
            Date d = oleDateDay(original);
            c.month = d.month;
            c.day = d.day;
            c.year = d.year;
        } else {
            host_.outlookError("OriginalDate");
        }
        children_.push_back(c);
        ++count;
    }
    return 0;
}

// Counts every folder item plus every modified occurrence. readRecordByIndex then serves 1..n as
// folder items and n+1 onwards as children_. Items that are not appointments still count in total,
// even though they are skipped here.
int32_t RecordApi::getTotalRecCount(int32_t* count) {
    host_.refreshStatus();
    if (!count) return kRecordOutlookFailure;
    *count = 0;
    try {
        children_.clear();
        children_.reserve(100);
        ol::FolderPtr folder;
        if (!syncFolder(folder)) return 15;
        ol::ItemsPtr items;
        int32_t n = 0;
        if (!folder->getItems(items) || !items || !items->getCount(n)) return 1;
        int32_t total = n;
        for (int32_t i = 1; i <= n; ++i) {
            // Status text is shown at every tenth item: 10, 20, 30, and so on.
            if (i % 10 == 0) {
                host_.setStatusText(fmt("Counting Exceptions: Searching Parent %d of %d", i, n));
                host_.refreshStatus();
            }
            ol::AppointmentPtr item;
            int32_t got = getAppointment(*items, i, item);
            if (got < 0) return kRecordOutlookFailure;
            if (got == 0) {
                host_.log("OGTRC NULL Item found, skipping...");
                continue;
            }
            // Any nonzero code from appendChildren ends the count, and *count stays 0.
            if (int32_t r = appendChildren(*item, i, total)) return r;
        }
        *count = total;
        return 0;
    } catch (const std::bad_alloc&) {
        return 11;
    }
}

// Reads exception exceptionIndex of master's pattern as a child record dated by its original date.
// An exception that was deleted after the count returns 4 and is not read.
int32_t RecordApi::readChild(ol::Appointment& master, int32_t exceptionIndex, SyncRecord& record) {
    ol::RecurrencePatternPtr pattern;
    if (!master.getRecurrencePattern(pattern) || !pattern) return 6;
    ol::ExceptionsPtr exceptions;
    if (!pattern->getExceptions(exceptions) || !exceptions) return 7;
    ol::ExceptionPtr x;
    if (!exceptions->item(exceptionIndex, x) || !x) return 10;
    bool deleted = false;
    if (!x->getDeleted(deleted)) return 10;
    if (deleted) return 4;
    ol::AppointmentPtr occurrence;
    double original = 0;
    if (!x->getAppointmentItem(occurrence) || !occurrence || !x->getOriginalDate(original))
        return 10;
    return copyAppointmentToRecord(*occurrence, record, true, oleDateDay(original));
}

// Depends on children_ from getTotalRecCount and on the folder not having changed since then. An
// index whose item is not an appointment returns 3, and a child whose parent index no longer holds
// an appointment returns 5.
int32_t RecordApi::readRecordByIndex(int32_t index, SyncRecord* record) {
    host_.refreshStatus();
    if (!record) return kRecordOutlookFailure;
    try {
        ol::FolderPtr folder;
        ol::ItemsPtr items;
        int32_t n = 0;
        if (!syncFolder(folder) || !folder->getItems(items) || !items || !items->getCount(n))
            return kRecordOutlookFailure;
        if (index < 1) return 3;
        if (index <= n) {
            ol::AppointmentPtr item;
            int32_t got = getAppointment(*items, index, item);
            if (got < 0) return kRecordOutlookFailure;
            if (got == 0) return 3;
            return copyAppointmentToRecord(*item, *record, false, Date{0, 0, 0});
        }
        // With n = 40, index 41 gives k = 0, which is the first child.
        size_t k = size_t(index - n - 1);
        if (k >= children_.size()) return 3;
        const ChildEntry& c = children_[k];
        ol::AppointmentPtr master;
        if (getAppointment(*items, c.parent, master) != 1) return 5;
        return readChild(*master, c.exceptionIndex, *record);
    } catch (const std::bad_alloc&) {
        return 11;
    }
}

// Indexes 0..changeCount_-1 are the journalled entry IDs, and children_ follows them. opened_
// records which IDs opened during the count. For each ID that opens, its modified occurrences are
// added. Then each child ID the table holds under that entry, whose date is not among those
// occurrences, is added as a ChildEntry that has only vanishedId and parent set.
int32_t RecordApi::getModDelRecCount(int32_t* count) {
    host_.refreshStatus();
    if (!count) return kRecordOutlookFailure;
    *count = 0;
    try {
        children_.clear();
        children_.reserve(100);
        opened_.assign(changes_.count(), 0);
        changeCount_ = int32_t(changes_.count());
        int32_t total = changeCount_;
        for (int32_t c = 0; c < changeCount_; ++c) {
            const std::string& entryId = changes_.entryIdAt(size_t(c));
            // first marks where this ID's children begin, so `present` holds only this series'
            // dates.
            size_t first = children_.size();
            ol::AppointmentPtr item;
            if (session_.getItemFromId(entryId, item) && item) {
                opened_[size_t(c)] = 1;
                if (int32_t r = appendChildren(*item, c, total)) return r;
            }
            // The children the table knows and Outlook no longer lists: also
            // every child of a series that is gone altogether.
            std::set<DateKey> present;
            for (size_t k = first; k < children_.size(); ++k)
                present.insert({children_[k].year, children_[k].month, children_[k].day});
            int32_t known = ids_.countChildIds(entryId);
            for (int32_t k = 0; k < known; ++k) {
                RecordIdEntry child;
                if (!ids_.childIdAt(entryId, k, child)) continue;
                if (present.count({child.year, child.month, child.day})) continue;
                ChildEntry v;
                v.parent = c;
                v.vanishedId = child.id;
                children_.push_back(v);
                ++total;
            }
        }
        *count = total;
        return 0;
    } catch (const std::bad_alloc&) {
        return 11;
    }
}

// The index is 0-based here, unlike in readRecordByIndex, and children_ must come from
// getModDelRecCount.
int32_t RecordApi::readRecordByModDelIndex(int32_t index, SyncRecord* record) {
    host_.refreshStatus();
    if (!record || index < 0) return kRecordOutlookFailure;
    try {
        if (index < changeCount_) {
            const std::string& entryId = changes_.entryIdAt(size_t(index));
            ol::AppointmentPtr item;
            bool opens = session_.getItemFromId(entryId, item) && item;
            // The count and the read must agree on whether the appointment is
            // there: a call that failed once is an Outlook error, not a
            // deletion, and must not cost the event on the other side.
            if (opens != (opened_[size_t(index)] != 0)) return 11;
            if (!opens) {
                // A journalled item that no longer opens is read as a deleted record under the
                // master ID that findOrAddId gives. A zero ID returns 4.
                int32_t id = ids_.findOrAddId(entryId, 0, 0, 0, 0);
                if (!id) return 4;
                makeDeletedRecord(*record, id);
                return 0;
            }
            return copyAppointmentToRecord(*item, *record, false, Date{0, 0, 0});
        }
        size_t k = size_t(index - changeCount_);
        if (k >= children_.size()) return 3;
        const ChildEntry& c = children_[k];
        // A vanished child has no exception index to read, so it is turned straight into a deleted
        // record under its old record ID.
        if (c.exceptionIndex == 0) {
            makeDeletedRecord(*record, c.vanishedId);
            return 0;
        }
        // The master is opened again by the parent's entry ID. If that now fails even though it
        // opened during the count, the result is 11.
        ol::AppointmentPtr master;
        if (!session_.getItemFromId(changes_.entryIdAt(size_t(c.parent)), master) || !master)
            return 11;
        return readChild(*master, c.exceptionIndex, *record);
    } catch (const std::bad_alloc&) {
        return 11;
    }
}

// Fills r from one appointment or occurrence. The caller-owned exceptions and note buffers are
// saved and put back around the memset that zeroes every other field. isChild keys the record ID
// by originalDate and skips the recurrence block, so an occurrence is read as a single event. The
// changed and deleted flags come from the change list, not from Outlook.
int32_t RecordApi::copyAppointmentToRecord(ol::Appointment& a, SyncRecord& r, bool isChild,
                                           const Date& originalDate) {
    ExceptionDate* exceptionBuffer = r.exceptions;
    char* noteBuffer = r.note;
    std::memset(&r, 0, sizeof r);
    r.exceptions = exceptionBuffer;
    r.note = noteBuffer;
    if (noteBuffer) noteBuffer[0] = '\0';

    std::string entryId;
    if (!a.getEntryId(entryId)) return 4;
    r.recordId = isChild ? ids_.findOrAddId(entryId, 1, originalDate.month, originalDate.day,
                                            originalDate.year)
                         : ids_.findOrAddId(entryId, 0, 0, 0, 0);
    if (!r.recordId) return 5;
    ChangeFlags flags = changes_.changeFlagsFor(entryId);
    r.changed = flags.changed;
    r.deleted = flags.deleted;
    r.child = 0;

    int32_t sensitivity = 0;
    if (!a.getSensitivity(sensitivity)) return kRecordOutlookFailure;
    // Only kSensitivityPrivate counts as private. Any other sensitivity is read as public.
    r.isPrivate = sensitivity == ol::kSensitivityPrivate ? 1 : 0;

    bool allDay = false;
    double start = 0, end = 0;
    if (!a.getAllDayEvent(allDay) || !a.getStart(start) || !a.getEnd(end))
        return kRecordOutlookFailure;
    r.timed = allDay ? 0 : 1;
    DateTime s = fromOleDate(start);
    DateTime e = fromOleDate(end);
    r.startYear = s.date.year;
    r.startMonth = s.date.month;
    r.startDay = s.date.day;
    // An all-day event keeps hours and minutes at zero from the memset.
    if (r.timed) {
        r.startHour = s.hour;
        r.startMinute = s.minute;
        r.endHour = e.hour;
        r.endMinute = e.minute;
    }

    r.attributes = AttrDescription | AttrNote;
    bool reminder = false;
    if (!a.getReminderSet(reminder)) return kRecordOutlookFailure;
    if (reminder) {
        int32_t minutes = 0;
        if (!a.getReminderMinutesBeforeStart(minutes)) return kRecordOutlookFailure;
        r.attributes |= AttrAlarm;
        r.alarm = 1;
        // The advance is always read in minutes, with alarmUnits 0. copyHhToAppt converts the
        // other units back into minutes.
        r.alarmUnits = 0;
        r.alarmAdvance = minutes;
    }

    bool recurring = false;
    if (!a.getIsRecurring(recurring)) return kRecordOutlookFailure;
    if (recurring && !isChild) {
        r.attributes |= AttrRepeating;
        ol::RecurrencePatternPtr p;
        if (!a.getRecurrencePattern(p) || !p) return 6;
        ol::ExceptionsPtr xs;
        int32_t n = 0;
        if (!p->getExceptions(xs) || !xs || !xs->getCount(n)) return 7;
        // If there are more exceptions than the record can hold, the whole read fails with 9
        // instead of dropping dates.
        if (n > kSyncMaxExceptions) return 9;
        if (n >= 1) r.attributes |= AttrExceptions;
        std::vector<ExceptionDate> dates;
        dates.reserve(size_t(n));
        for (int32_t u = 1; u <= n; ++u) {
            ol::ExceptionPtr x;
            double original = 0;
            if (!xs->item(u, x) || !x || !x->getOriginalDate(original)) return 10;
            Date d = oleDateDay(original);
            dates.push_back({d.month, d.day, d.year});
        }
        if (!copyExceptionsToRecord(r, dates)) return 9;

        int32_t type = 0;
        if (!p->getRecurrenceType(type)) return 14;
        switch (type) {
        case ol::RecursDaily: r.repeatType = RepeatDaily; break;
        case ol::RecursWeekly: r.repeatType = RepeatWeekly; break;
        case ol::RecursMonthly: r.repeatType = RepeatMonthlyByDate; break;
        case ol::RecursMonthNth: r.repeatType = RepeatMonthlyByPosition; break;
        case ol::RecursYearly: r.repeatType = RepeatYearlyByDate; break;
        case ol::RecursYearNth: r.repeatType = RepeatYearlyByPosition; break;
        default: return 8;
        }
        bool noEnd = true;
        double patternStart = 0, patternEnd = 0;
        if (!p->getNoEndDate(noEnd) || !p->getPatternStartDate(patternStart))
            return kRecordOutlookFailure;
        if (!noEnd) {
            if (!p->getPatternEndDate(patternEnd)) return kRecordOutlookFailure;
            Date d = oleDateDay(patternEnd);
            r.hasEndDate = 1;
            r.endYear = d.year;
            r.endMonth = d.month;
            r.endDay = d.day;
        }
        // A series starts on its pattern start date, which replaces the start date taken from
        // Start above.
        Date ps = oleDateDay(patternStart);
        r.startYear = ps.year;
        r.startMonth = ps.month;
        r.startDay = ps.day;
        // Yearly types keep a frequency of 1. The other four types read Interval, and any value
        // below 1 is raised to 1.
        r.repeatFrequency = 1;
        if (type == ol::RecursDaily || type == ol::RecursWeekly || type == ol::RecursMonthly ||
            type == ol::RecursMonthNth) {
            int32_t interval = 1;
            if (!p->getInterval(interval)) return kRecordOutlookFailure;
            r.repeatFrequency = interval < 1 ? 1 : interval;
        }
        if (type == ol::RecursWeekly || type == ol::RecursMonthNth || type == ol::RecursYearNth) {
            int32_t mask = 0;
            if (!p->getDayOfWeekMask(mask)) return 11;
            if (type == ol::RecursWeekly) {
                r.repeatOn = mask;
            } else {
                int32_t kind = dayKindForMask(mask);
                if (kind < 0) return 12;
                int32_t instance = 0;
                if (!p->getInstance(instance)) return kRecordOutlookFailure;
                if (instance < 1 || instance > 5) return 13;
                // Packs the kind from dayKindForMask together with the instance. For example, kind
                // 3 in instance 4 gives 3 + 30 = 33. copyHhToAppt unpacks it again with %10 and
                // /10 + 1.
                r.repeatOn = kind + (instance - 1) * 10;
                if (type == ol::RecursYearNth) {
                    int32_t month = 0;
                    if (!p->getMonthOfYear(month)) return kRecordOutlookFailure;
                    r.repeatMonth = month;
                }
            }
        }
    } else {
        // A single event or an occurrence takes its end date from End.
        r.attributes &= ~(AttrRepeating | AttrExceptions);
        r.repeatType = RepeatNone;
        r.endYear = e.date.year;
        r.endMonth = e.date.month;
        r.endDay = e.date.day;
    }

    std::string subject, categories, note;
    if (!a.getSubject(subject)) return kRecordOutlookFailure;
    setField(r.description, subject);
    // A failure to read Categories is reported to the host but does not stop the read.
    if (a.getCategories(categories))
        setField(r.categories, categories);
    else
        host_.outlookError("Categories");
    // commentMap 1 reads the note from Body, and any other value reads it from Location.
    // copyHhToAppt writes to the same place.
    if (!(commentMap == 1 ? a.getBody(note) : a.getLocation(note))) return kRecordOutlookFailure;
    copyNoteToRecord(r, note);
    return 0;
}

// ---- writing ------------------------------------------------------------------

int32_t RecordApi::copyHhToAppt(ol::Appointment& a, const SyncRecord& r) {
    // Writes record r onto a. Results: 1 when everything was written; 0 for a repeat type or
    // position code Outlook cannot express, in which case no new pattern is written;
    // kCopyUnguardedFailure when an unguarded call failed; other codes for errors in the pattern
    // or exceptions. The appointment is saved here only before exceptions are applied, so callers
    // save it when the result is 1.
    auto step = [&](const char* name) { host_.trace(2, fmt("copy_hh_to_appt %s", name)); };
    Date start{r.startMonth, r.startDay, r.startYear};
    Date nextDayOfStart = nextDay(start);

    step("Subject");
    if (!a.setSubject(fieldText(r.description))) return kCopyUnguardedFailure;
    step("Note");
    std::string note = recordNote(r);
    if (commentMap == 1) {
        if (!a.setBody(note)) return kCopyUnguardedFailure;
    } else {
        if (!a.setLocation(note.substr(0, 254))) return kCopyUnguardedFailure;
    }
    step("IsRecurring");
    bool recurring = false;
    if (!a.getIsRecurring(recurring)) return kCopyUnguardedFailure;
    // The old pattern is cleared before any date is set. If the record repeats, the new pattern is
    // built from scratch further down.
    if (recurring) guarded(a.clearRecurrencePattern(), "ClearRecurrencePattern");

    bool retryAllDay = false;
    double startValue, endValue;
    if (r.timed) {
        startValue = toOleDate(start, r.startHour, r.startMinute);
        // For example, 23:00 to 01:00 on 5 March becomes 5 March 23:00 to 6 March 01:00.
        endValue = toOleDate(endsNextDay(r) ? nextDayOfStart : start, r.endHour, r.endMinute);
        step("AllDayEvent");
        // If clearing AllDayEvent fails, the recurrence state is logged and the clear is tried
        // again once the reminder has been set.
        if (!guarded(a.setAllDayEvent(false), "AllDayEvent")) {
            int32_t state = 0;
            const char* text = "Unable to determine RecurrenceState";
            if (a.getRecurrenceState(state)) {
                switch (state) {
                case ol::ApptNotRecurring: text = "Not Recurring Appointment"; break;
                case ol::ApptMaster: text = "Master Appointment"; break;
                case ol::ApptOccurrence: text = "Occurence Appointment"; break;
                case ol::ApptException: text = "Exception Appointment"; break;
                default: text = "Unknown RecurrenceState"; break;
                }
            }
            host_.log(text);
            retryAllDay = true;
        }
        step("Start");
        guarded(a.setStart(startValue), "Start");
        step("End");
        guarded(a.setEnd(endValue), "End");
    } else {
        startValue = toOleDate(start);
        // An all-day event runs from midnight to the next midnight.
        endValue = toOleDate(nextDayOfStart);
        step("AllDayEvent AD");
        guarded(a.setAllDayEvent(true), "AllDayEvent AD");
        guarded(a.setStart(startValue), "Start AD");
        guarded(a.setEnd(endValue), "End AD");
    }

    step("Reminder");
    if (r.attributes & AttrAlarm) {
        // alarmUnits 0 gives a factor of 1, 1 gives 60, and any other value gives 1440 minutes.
        // For example, an advance of 2 in unit 1 becomes 120 minutes.
        int32_t factor = r.alarmUnits == 0 ? 1 : r.alarmUnits == 1 ? 60 : 1440;
        if (!a.setReminderSet(true) || !a.setReminderMinutesBeforeStart(r.alarmAdvance * factor))
            return kCopyUnguardedFailure;
    } else if (!a.setReminderSet(false)) {
        return kCopyUnguardedFailure;
    }
    if (retryAllDay) guarded(a.setAllDayEvent(false), "2nd (AllDayEvent)");

    // An event that is no longer private stops being private in Outlook too.
    step("Sensitivity");
    if (!applyRecordSensitivity(a, r)) return kCopyUnguardedFailure;

    if (!(r.attributes & AttrRepeating)) return 1;

    // What the pattern becomes; a record Outlook cannot express writes no pattern.
    int32_t type = 0, mask = 0, instance = 0;
    switch (r.repeatType) {
    case RepeatDaily: type = ol::RecursDaily; break;
    case RepeatWeekly: type = ol::RecursWeekly; break;
    case RepeatMonthlyByPosition: type = ol::RecursMonthNth; break;
    case RepeatMonthlyByDate: type = ol::RecursMonthly; break;
    case RepeatYearlyByDate: type = ol::RecursYearly; break;
    case RepeatYearlyByPosition: type = ol::RecursYearNth; break;
    default: return 0;
    }
    // Unpacks the reader's position code: 33 gives kind 3 and instance 4. An invalid code returns
    // 0 before the pattern is opened.
    if (type == ol::RecursMonthNth || type == ol::RecursYearNth) {
        if (!isValidPositionCode(r.repeatOn)) return 0;
        mask = dayOfWeekMaskForKind(r.repeatOn % 10);
        instance = r.repeatOn / 10 + 1;
    }

    step("GetRecurrencePattern");
    ol::RecurrencePatternPtr p;
    if (!a.getRecurrencePattern(p) || !p) return 10;
    step("RecurrenceType");
    if (!p->setRecurrenceType(type)) return kCopyUnguardedFailure;
    // A weekly pattern takes repeatOn directly as its day-of-week mask.
    if (type == ol::RecursWeekly && !p->setDayOfWeekMask(r.repeatOn)) return kCopyUnguardedFailure;
    if (mask) {
        if (!p->setDayOfWeekMask(mask) || !p->setInstance(instance)) return kCopyUnguardedFailure;
        if (type == ol::RecursYearNth && !p->setMonthOfYear(r.repeatMonth))
            return kCopyUnguardedFailure;
    }
    // Yearly types set no interval.
    if (type != ol::RecursYearly && type != ol::RecursYearNth &&
        !p->setInterval(r.repeatFrequency))
        return kCopyUnguardedFailure;

    host_.trace(2, fmt("Setting PatternStartDate: %d/%d/%d", r.startMonth, r.startDay, r.startYear));
    guarded(p->setPatternStartDate(toOleDate(start)), "PatternStartDate 1");
    if (r.hasEndDate) {
        host_.trace(2, fmt("Setting PatternEndDate: %d/%d/%d", r.endMonth, r.endDay, r.endYear));
        if (!p->setNoEndDate(false)) return kCopyUnguardedFailure;
        guarded(p->setPatternEndDate(toOleDate(Date{r.endMonth, r.endDay, r.endYear})),
                "PatternEndDate 1");
    } else if (!p->setNoEndDate(true)) {
        return kCopyUnguardedFailure;
    }

    step("StartTime");
    const char* ad = r.timed ? "" : " AD";
    int32_t duration = 1440;
    if (r.timed) {
        // The duration is in minutes. For example, 09:30 to 11:00 gives 90, and 23:00 to 01:00
        // gives -1320 + 1440 = 120. All-day series keep 1440.
        duration = (r.endHour - r.startHour) * 60 + r.endMinute - r.startMinute;
        if (endsNextDay(r)) duration += 1440;
    }
    guarded(p->setStartTime(startValue), std::string("StartTime") + ad);
    guarded(p->setEndTime(endValue), std::string("EndTime") + ad);
    guarded(p->setDuration(duration), std::string("Duration") + ad);

    if (!(r.attributes & AttrExceptions)) return 1;
    step("Exceptions");
    ol::ExceptionsPtr xs;
    if (!p->getExceptions(xs) || !xs) return 11;
    // Occurrences are looked up and deleted only after this save.
    if (!a.save()) return kCopyUnguardedFailure;
    // The occurrences Outlook already has deleted.
    std::set<DateKey> deletedAlready;
    int32_t n = 0;
    if (!xs->getCount(n)) return 12;
    for (int32_t u = 1; u <= n; ++u) {
        ol::ExceptionPtr x;
        bool deleted = false;
        double original = 0;
        if (!xs->item(u, x) || !x || !x->getDeleted(deleted) || !x->getOriginalDate(original))
            return 12;
        if (deleted) deletedAlready.insert(keyOf(oleDateDay(original)));
    }
    double itemStart = 0;
    if (!a.getStart(itemStart)) return kCopyUnguardedFailure;
    DateTime at = fromOleDate(itemStart);
    // Each exception date of the record becomes a deleted occurrence at the item's start time.
    // Invalid dates and dates already deleted are skipped, so no date is deleted twice.
    for (const ExceptionDate& d : recordExceptions(r)) {
        Date day{d.month, d.day, d.year};
        if (!isValidDate(day) || deletedAlready.count(keyOf(day))) continue;
        ol::AppointmentPtr occurrence;
        if (!p->getOccurrence(toOleDate(day, at.hour, at.minute), occurrence) || !occurrence)
            continue;   // not an occurrence of the pattern
        guarded(occurrence->deleteItem(), "adding deleted exception");
    }
    return 1;
}

// A recordId of 0 means a new record. A new item is added, written and saved, and its entry ID is
// registered as a master ID that goes back into the record. For any other ID, the table entry
// decides between writeMaster and writeChild. A copyHhToAppt result other than 1 comes back offset
// by 200 here, so 0 becomes 200.
int32_t RecordApi::writeRec(SyncRecord* record) {
    host_.refreshStatus();
    if (!record) return kRecordOutlookFailure;
    try {
        if (record->recordId == 0) {
            ol::FolderPtr folder;
            ol::ItemsPtr items;
            ol::AppointmentPtr item;
            if (!syncFolder(folder) || !folder->getItems(items) || !items) return 1;
            if (!items->add(item) || !item) return 1;
            int32_t r = copyHhToAppt(*item, *record);
            if (r == kCopyUnguardedFailure || (r == 1 && !item->save())) {
                host_.log("OutlookWriteRec Catch");
                return 10;
            }
            if (r != 1) return 200 + r;
            std::string entryId;
            if (!item->getEntryId(entryId)) return 3;
            int32_t id = ids_.addMasterId(entryId);
            if (!id) return 4;
            record->recordId = id;
            host_.log(fmt("OutlookWriteRec New EID:HHID: %s:%d", entryId.c_str(), id));
            return 0;
        }
        RecordIdEntry entry;
        if (!ids_.findById(record->recordId, entry)) return 11;
        host_.log(fmt("OutlookWriteRec Edit 1: EID:HHID:Child %s:%d:%d", entry.entryId.c_str(),
                      entry.id, entry.child));
        return entry.child ? writeChild(entry, *record) : writeMaster(entry, *record);
    } catch (const std::bad_alloc&) {
        return 11;
    }
}

// When the item is a series, each modified occurrence is read into scratch, written as a new saved
// appointment, and deleted from the series. detachChildId then moves its child ID to the new entry
// ID. An occurrence that does not read cleanly stays in the series. A copyHhToAppt result other
// than 1 is returned offset by 300.
int32_t RecordApi::writeMaster(const RecordIdEntry& entry, SyncRecord& record) {
    ol::AppointmentPtr item;
    if (!session_.getItemFromId(entry.entryId, item) || !item) {
        host_.log("OutlookWriteRec Catch");
        return 10;
    }
    bool recurring = false;
    if (!item->getIsRecurring(recurring)) return 10;
    if (recurring) {
        // Rewriting the pattern discards the modified occurrences: each first
        // becomes an appointment of its own that keeps its record ID.
        ol::RecurrencePatternPtr p;
        if (!item->getRecurrencePattern(p) || !p) return 20;
        ol::ExceptionsPtr xs;
        int32_t n = 0;
        if (!p->getExceptions(xs) || !xs || !xs->getCount(n)) return 21;
        // scratch owns a full-size note buffer and exceptions buffer that are bound into
        // scratch.rec, so copyAppointmentToRecord can fill them.
        OwnedSyncRecord scratch;
        scratch.note.assign(size_t(kSyncNoteBufferSize), '\0');
        scratch.exceptions.resize(size_t(kSyncMaxExceptions));
        scratch.bind();
        ol::FolderPtr folder;
        ol::ItemsPtr items;
        for (int32_t u = 1; u <= n; ++u) {
            ol::ExceptionPtr x;
            bool deleted = false;
            if (!xs->item(u, x) || !x || !x->getDeleted(deleted)) return 21;
            if (deleted) continue;
            host_.log(fmt("moving modified children %d", u));
            ol::AppointmentPtr occurrence;
            double original = 0;
            if (!x->getAppointmentItem(occurrence) || !occurrence || !x->getOriginalDate(original))
                return 21;
            Date day = oleDateDay(original);
            if (copyAppointmentToRecord(*occurrence, scratch.rec, true, day) != 0) continue;
            // The folder and its Items are fetched only once, for the first occurrence that needs
            // moving.
            if (!folder && (!syncFolder(folder) || !folder->getItems(items) || !items)) return 15;
            ol::AppointmentPtr moved;
            if (!items->add(moved) || !moved) return 15;
            if (copyHhToAppt(*moved, scratch.rec) != 1 || !moved->save()) return 16;
            if (!occurrence->deleteItem()) return kRecordOutlookFailure;
            std::string movedId;
            if (!moved->getEntryId(movedId)) return 18;
            if (!ids_.detachChildId(entry.entryId, movedId, day.month, day.day, day.year)) return 19;
        }
    }
    int32_t r = copyHhToAppt(*item, record);
    if (r == kCopyUnguardedFailure || (r == 1 && !item->save())) {
        host_.log("OutlookWriteRec Catch");
        return 10;
    }
    if (r != 1) return 300 + r;
    return 0;
}

// Finds the non-deleted exception whose original date matches the child entry's date and returns
// its appointment. Each kind of failure returns the code the caller passed in.
int32_t RecordApi::findOccurrence(ol::Appointment& master, const RecordIdEntry& child,
                                  ol::AppointmentPtr& out, int32_t noPattern,
                                  int32_t noExceptions, int32_t badException, int32_t notFound) {
    ol::RecurrencePatternPtr p;
    if (!master.getRecurrencePattern(p) || !p) return noPattern;
    ol::ExceptionsPtr xs;
    int32_t n = 0;
    if (!p->getExceptions(xs) || !xs || !xs->getCount(n)) return noExceptions;
    for (int32_t u = 1; u <= n; ++u) {
        ol::ExceptionPtr x;
        bool deleted = false;
        double original = 0;
        if (!xs->item(u, x) || !x || !x->getDeleted(deleted) || !x->getOriginalDate(original))
            return badException;
        if (deleted) continue;
        Date d = oleDateDay(original);
        if (d.month != child.month || d.day != child.day || d.year != child.year) continue;
        if (!x->getAppointmentItem(out) || !out) return badException;
        return 0;
    }
    return notFound;
}

// A child is written by turning its occurrence into an appointment of its own. The matching
// occurrence is found, a new item receives the record and is saved, then the occurrence is deleted
// and the table entry is detached to the new entry ID.
int32_t RecordApi::writeChild(const RecordIdEntry& entry, SyncRecord& record) {
    ol::AppointmentPtr master;
    if (!session_.getItemFromId(entry.entryId, master) || !master) return 6;
    ol::AppointmentPtr occurrence;
    // Here 7, 8 and 9 are the failure codes, and 5 means no non-deleted occurrence has that date.
    if (int32_t r = findOccurrence(*master, entry, occurrence, 7, 8, 9, 5)) {
        if (r == 7) host_.log(fmt("Name of Event: %s", fieldText(record.description).c_str()));
        return r;
    }
    ol::FolderPtr folder;
    ol::ItemsPtr items;
    ol::AppointmentPtr item;
    if (!syncFolder(folder) || !folder->getItems(items) || !items || !items->add(item) || !item)
        return 12;
    // The new appointment is complete before the occurrence leaves the series.
    int32_t r = copyHhToAppt(*item, record);
    if (r == kCopyUnguardedFailure || (r == 1 && !item->save())) {
        host_.log("OutlookWriteRec Catch");
        return 10;
    }
    if (r != 1) return 300 + r;
    if (!occurrence->deleteItem()) return kRecordOutlookFailure;
    std::string entryId;
    if (!item->getEntryId(entryId)) return 13;
    if (!ids_.detachChildId(entry.entryId, entryId, entry.month, entry.day, entry.year)) return 14;
    return 0;
}

// ---- deleting and purging -----------------------------------------------------

int32_t RecordApi::folderHolds(const std::string& entryId) {
    ol::FolderPtr folder;
    ol::ItemsPtr items;
    int32_t n = 0;
    if (!syncFolder(folder) || !folder->getItems(items) || !items || !items->getCount(n)) return -1;
    for (int32_t i = 1; i <= n; ++i) {
        ol::AppointmentPtr item;
        std::string id;
        if (!items->item(i, item) || !item || !item->getEntryId(id)) return -1;
        if (id == entryId) return 1;
    }
    return 0;
}

// An unknown record ID returns 1. A master item is deleted outright, while a child deletes only
// its occurrence. An occurrence that is already absent (findOccurrence's -1) still counts as
// deleted. The table entry is removed only after all of that.
int32_t RecordApi::deleteRec(int32_t recordId) {
    host_.refreshStatus();
    try {
        RecordIdEntry entry;
        if (!ids_.findById(recordId, entry)) return 1;
        host_.log(fmt("\tszEntryID: %s\n\tnEID: %d\n\tbChild: %d\n\tDate: %d/%d/%d\n",
                      entry.entryId.c_str(), entry.id, entry.child, entry.month, entry.day,
                      entry.year));
        ol::AppointmentPtr item;
        if (!session_.getItemFromId(entry.entryId, item) || !item) {
            host_.log(entry.child ? "OutlookDeleteRec catch 1" : "OutlookDeleteRec catch 0");
            // Gone already counts as deleted; an appointment that is still in
            // the folder failed to open and is not.
            int32_t present = folderHolds(entry.entryId);
            // present != 0 covers both "still there" (1) and "could not tell" (-1).
            if (present != 0) return kRecordOutlookFailure;
        } else if (!entry.child) {
            if (!item->deleteItem()) return kRecordOutlookFailure;
        } else {
            ol::AppointmentPtr occurrence;
            int32_t r = findOccurrence(*item, entry, occurrence, 7, 8, 9, -1);
            if (r > 0) return r;
            if (r == 0 && !occurrence->deleteItem()) return kRecordOutlookFailure;
            if (r < 0) host_.log("OutlookDeleteRec catch 1");   // the occurrence is gone already
        }
        ids_.removeIdEntry(entry.entryId, entry.child, entry.month, entry.day, entry.year);
        return 0;
    } catch (const std::bad_alloc&) {
        return 11;
    }
}

// Removes items from the last index down, so each removal leaves the lower indexes in place. For
// example, with n = 25 it removes 25, 24, …, 1 and shows status after the 10th and 20th removal.
// Cancelling returns 4 and leaves the ID table untouched, and the table is reset only once every
// item is gone.
int32_t RecordApi::purgeAllRecs() {
    host_.refreshStatus();
    ol::FolderPtr folder;
    if (!syncFolder(folder)) return 16;
    ol::ItemsPtr items;
    int32_t n = 0;
    if (!folder->getItems(items) || !items || !items->getCount(n)) return 1;
    for (int32_t k = n; k >= 1; --k) {
        int32_t done = n - k + 1;
        if (done % 10 == 0) {
            host_.setStatusText(fmt("Removing Outlook appointments %d of %d", done, n));
            host_.refreshStatus();
        }
        if (host_.cancelRequested()) return 4;
        if (!items->remove(k)) return kRecordOutlookFailure;
    }
    ids_.resetIdTable();
    return 0;
}

// Deletes the journal file, then removes from the ID table every entry ID the change list marks as
// deleted and every vanished child ID from the last getModDelRecCount. If memory runs out, the
// table clean-up is skipped, but the change list is still cleared and 0 is returned.
int32_t RecordApi::purgeDeletedAndResetSyncFlags() {
    host_.refreshStatus();
    try {
        if (!journalPath.empty() && env().fs) env().fs->remove(journalPath);
        std::unordered_set<std::string> gone;
        for (const ChangeEntry& c : changes_.entries())
            if (c.flags.deleted) gone.insert(c.entryId);
        std::unordered_set<int32_t> vanished;
        for (const ChildEntry& c : children_)
            if (c.exceptionIndex == 0 && c.vanishedId) vanished.insert(c.vanishedId);
        ids_.removeIdsFor(gone, vanished);
    } catch (const std::bad_alloc&) {
    }
    changes_.clear();
    return 0;
}

int32_t RecordApi::refreshStatusDialog() {
    host_.refreshStatus();
    return 0;
}

}  // namespace tavrin
