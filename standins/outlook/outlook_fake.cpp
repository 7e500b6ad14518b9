/*
 * Keeps calendar folders, appointments, recurring series and their exceptions in memory, and
 * serves them through the ol:: interface classes, with FakeOutlook owning all state. Application
 * gives a Session, the Session gives Folders, a Folder gives Items, and Items give Appointments.
 * Each interface object holds the FakeOutlook plus a reference or shared pointer to the
 * FolderState or ItemState it reads. An Appointment copies its item's data and pattern into
 * pending fields, and a RecurrencePattern edits that pending copy; only save() writes them back
 * and fires the folder's sink events. Each ol:: member first calls fails() with its member name,
 * so a test can count calls and inject failures.
 */
#include "standins/outlook/outlook_fake.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "addin/ole_date.h"

namespace tavrin::standin {

// Two patterns are equal when their recurrence fields match and their start and end dates fall on
// the same days. The time parts of patternStart and patternEnd, and startTime, endTime and
// duration, are not compared. save() uses this to decide whether the exceptions survive, so
// changing only a pattern's start time keeps them.
bool operator==(const PatternData& a, const PatternData& b) {
    return a.type == b.type && a.interval == b.interval && a.dayOfWeekMask == b.dayOfWeekMask &&
           a.instance == b.instance && a.monthOfYear == b.monthOfYear &&
           oleDateDay(a.patternStart) == oleDateDay(b.patternStart) &&
           oleDateDay(a.patternEnd) == oleDateDay(b.patternEnd) && a.noEndDate == b.noEndDate;
}

// ---- pattern expansion -------------------------------------------------------

namespace {

// Counts months from year 0 so that months can be stepped by adding; March 2024 gives 2024*12 + 2
// = 24290.
int64_t monthIndex(const Date& d) { return int64_t(d.year) * 12 + (d.month - 1); }
// Inverts monthIndex and clamps the day to the month's length: index 24289 (February 2024) with
// day 31 gives day 29.
Date fromMonthIndex(int64_t m, int32_t day) {
    int32_t year = int32_t(m / 12), month = int32_t(m % 12) + 1;
    int32_t n = daysInMonth(month, year);
    return {month, day > n ? n : day, year};
}

// The instance-th day (5 = last) of the month whose weekday is in the mask.
std::optional<Date> nthInMonth(int32_t month, int32_t year, int32_t mask, int32_t instance) {
    // Collects, in order, every day of the month whose weekday bit is set, so with two weekdays in
    // the mask the instances count across both.
    std::vector<int32_t> days;
    int32_t n = daysInMonth(month, year);
    // dow is the weekday of the 1st; day d then has weekday (dow + d - 1) % 7, the bit tested in
    // the mask.
    int32_t dow = dayOfWeek(month, 1, year);
    for (int32_t d = 1; d <= n; ++d)
        if (mask & (1 << ((dow + d - 1) % 7))) days.push_back(d);
    // An empty mask or an instance outside 1..5 yields no date.
    if (days.empty() || instance < 1 || instance > 5) return std::nullopt;
    if (instance == 5) return Date{month, days.back(), year};
    if (size_t(instance) > days.size()) return std::nullopt;
    return Date{month, days[size_t(instance - 1)], year};
}

}  // namespace

// Expands a pattern into its dates within first..last, clipped to the pattern's own start and end
// days. Each type steps from the pattern start, so the stride is anchored there and not at first:
// a daily pattern starting on day number 1000 with interval 3 and first at 1004 yields 1006, 1009
// and so on. An invalid start or end date, an interval below 1 (yearly excepted), an empty weekday
// mask, a monthOfYear outside 1..12 or an unknown type gives an empty result.
std::vector<Date> patternDates(const PatternData& p, const Date& first, const Date& last) {
    std::vector<Date> out;
    Date start = oleDateDay(p.patternStart);
    // With no end date the range runs to the last day of kLastYear, so the result is bounded only
    // by last.
    Date end = p.noEndDate ? Date{12, 31, kLastYear} : oleDateDay(p.patternEnd);
    if (!isValidDate(start) || !isValidDate(end)) return out;
    // end is clipped to last, and lo takes the later of the pattern start and first; the loops
    // below run up to hi.
    if (isBefore(last, end)) end = last;
    int64_t lo = std::max(dayNumber(start), dayNumber(first)), hi = dayNumber(end);
    if (hi < lo) return out;
    // keep drops candidates outside lo..hi; the weekly, monthly and yearly loops produce such
    // days, e.g. the weekdays of the start's week that come before the start itself.
    auto keep = [&](const Date& d) {
        int64_t n = dayNumber(d);
        if (n >= lo && n <= hi && n >= dayNumber(start)) out.push_back(d);
    };
    int32_t interval = p.interval;
    switch (p.type) {
    case ol::RecursDaily:
        if (interval < 1) break;
        for (int64_t n = dayNumber(start); n <= hi; n += interval)
            if (n >= lo) out.push_back(dateFromDayNumber(n));
        break;
    case ol::RecursWeekly: {
        // Only the seven low mask bits count, bit k meaning weekday k as dayOfWeek numbers it.
        if (interval < 1 || (p.dayOfWeekMask & 0x7F) == 0) break;
        // week is the day number of weekday 0 in the start's week; stepping it by 7 * interval
        // visits every interval-th week. E.g. start day 1000 with weekday 3 gives week 997: mask
        // bit 5 yields day 1002, while bit 1 yields 998, which keep drops as before the start.
        int64_t week = dayNumber(start) - dayOfWeek(start);
        for (; week <= hi; week += 7 * int64_t(interval))
            for (int32_t k = 0; k < 7; ++k)
                if (p.dayOfWeekMask & (1 << k)) keep(dateFromDayNumber(week + k));
        break;
    }
    case ol::RecursMonthly:
        if (interval < 1) break;
        // Months are stepped from the start's month to the end's month, and each date reuses
        // start.day clamped to that month, so a series starting on January 31 falls on the last
        // day of February and again on March 31.
        for (int64_t m = monthIndex(start); m <= monthIndex(end); m += interval)
            keep(fromMonthIndex(m, start.day));
        break;
    case ol::RecursMonthNth:
        if (interval < 1) break;
        for (int64_t m = monthIndex(start); m <= monthIndex(end); m += interval) {
            // Only the month and year of anchor are used; the nth matching day is searched within
            // that month.
            Date anchor = fromMonthIndex(m, 1);
            if (auto d = nthInMonth(anchor.month, anchor.year, p.dayOfWeekMask & 0x7F, p.instance)) keep(*d);
        }
        break;
    case ol::RecursYearly:
        // Every year from the start's to the end's gives one date; interval is not read, and a
        // February 29 start falls on February 28 in years where daysInMonth gives 28.
        for (int32_t y = start.year; y <= end.year; ++y) {
            int32_t n = daysInMonth(start.month, y);
            keep({start.month, start.day > n ? n : start.day, y});
        }
        break;
    case ol::RecursYearNth:
        // The month comes from monthOfYear, not from the start date; the start still bounds the
        // first year through keep.
        if (p.monthOfYear < 1 || p.monthOfYear > 12) break;
        for (int32_t y = start.year; y <= end.year; ++y)
            if (auto d = nthInMonth(p.monthOfYear, y, p.dayOfWeekMask & 0x7F, p.instance)) keep(*d);
        break;
    default:
        break;
    }
    return out;
}

// ---- interface objects -----------------------------------------------------

namespace {

// Fraction of an automation date as a positive value: 45000.75 gives 0.75, and -1.25 gives 0.25.
double timeOfDay(double v) { return std::fabs(v - std::trunc(v)); }
// Minutes past midnight of the converted date, used to compare times of day regardless of the
// date.
int32_t minutesOf(double v) { DateTime t = fromOleDate(v); return t.hour * 60 + t.minute; }

class FakeAppointment;

// A RecurrencePattern view of one appointment's pending pattern. It keeps its owner alive through
// the shared pointer and reads and writes the owner's pattern_ directly, so changes reach the
// stored item only when the owner saves.
class FakePattern : public ol::RecurrencePattern {
public:
    FakePattern(FakeOutlook& o, std::shared_ptr<FakeAppointment> owner) : o_(o), owner_(std::move(owner)) {}
    bool getRecurrenceType(int32_t& v) override;
    bool setRecurrenceType(int32_t v) override;
    bool getInterval(int32_t& v) override;
    bool setInterval(int32_t v) override;
    bool getDayOfWeekMask(int32_t& v) override;
    bool setDayOfWeekMask(int32_t v) override;
    bool getInstance(int32_t& v) override;
    bool setInstance(int32_t v) override;
    bool getMonthOfYear(int32_t& v) override;
    bool setMonthOfYear(int32_t v) override;
    bool getPatternStartDate(double& v) override;
    bool setPatternStartDate(double v) override;
    bool getPatternEndDate(double& v) override;
    bool setPatternEndDate(double v) override;
    bool getNoEndDate(bool& v) override;
    bool setNoEndDate(bool v) override;
    bool getStartTime(double& v) override;
    bool setStartTime(double v) override;
    bool getEndTime(double& v) override;
    bool setEndTime(double v) override;
    bool getDuration(int32_t& v) override;
    bool setDuration(int32_t v) override;
    bool getExceptions(ol::ExceptionsPtr& out) override;
    bool getOccurrence(double start, ol::AppointmentPtr& out) override;

private:
    // field maps a PatternData to the member to read or write, so each accessor below is a
    // one-line lambda.
    template <class T, class F> bool get(const char* member, T& out, F field);
    template <class T, class F> bool set(const char* member, T v, F field);
    FakeOutlook& o_;
    std::shared_ptr<FakeAppointment> owner_;
};

// A stored item, a new item not yet saved, or an occurrence of a series
// (original date set). Property changes are pending until save().
class FakeAppointment : public ol::Appointment, public std::enable_shared_from_this<FakeAppointment> {
public:
    // Two objects opened on the same item each hold their own copy, and each save writes its whole
    // copy, so the later save overwrites fields set through the earlier one.
    FakeAppointment(FakeOutlook& o, std::shared_ptr<ItemState> item) : o_(o), item_(std::move(item)) {
        d_ = item_->data;
        pattern_ = item_->pattern;
        recurring_ = item_->recurring;
    }
    // Occurrence form: item_ is the series, original is the occurrence's date in the pattern, and
    // data holds its own start, end and fields; the pattern is read from the series but cannot be
    // changed through this object.
    FakeAppointment(FakeOutlook& o, std::shared_ptr<ItemState> master, const Date& original,
                    const AppointmentData& data)
        : o_(o), item_(std::move(master)), occurrence_(true), original_(original), d_(data) {
        pattern_ = item_->pattern;
        recurring_ = true;
    }

    bool getClass(int32_t& v) override { return get("Appointment.Class", v, d_.itemClass); }
    bool getEntryId(std::string& v) override {
        // An unsaved item has no entry ID yet, so this getter fails until the first save.
        if (o_.fails("Appointment.EntryID") || !item_->saved) return false;
        v = item_->data.entryId;
        return true;
    }
    bool getSubject(std::string& v) override { return get("Appointment.Subject", v, d_.subject); }
    bool setSubject(const std::string& v) override { return set("Appointment.Subject", v, d_.subject); }
    bool getBody(std::string& v) override { return get("Appointment.Body", v, d_.body); }
    bool setBody(const std::string& v) override { return set("Appointment.Body", v, d_.body); }
    bool getLocation(std::string& v) override { return get("Appointment.Location", v, d_.location); }
    bool setLocation(const std::string& v) override { return set("Appointment.Location", v, d_.location); }
    bool getCategories(std::string& v) override { return get("Appointment.Categories", v, d_.categories); }
    bool setCategories(const std::string& v) override { return set("Appointment.Categories", v, d_.categories); }
    bool getSensitivity(int32_t& v) override { return get("Appointment.Sensitivity", v, d_.sensitivity); }
    bool setSensitivity(int32_t v) override { return set("Appointment.Sensitivity", v, d_.sensitivity); }
    bool getAllDayEvent(bool& v) override { return get("Appointment.AllDayEvent", v, d_.allDay); }
    bool setAllDayEvent(bool v) override { return set("Appointment.AllDayEvent", v, d_.allDay); }
    bool getStart(double& v) override { return get("Appointment.Start", v, d_.start); }
    bool setStart(double v) override {
        // Moving the start keeps the duration, as Outlook does.
        if (o_.fails("Appointment.Start")) return false;
        // E.g. start 45000.375 and end 45000.4375, then setStart(45001.5), gives end 45001.5625.
        double length = d_.end - d_.start;
        d_.start = v;
        d_.end = v + length;
        return true;
    }
    bool getEnd(double& v) override { return get("Appointment.End", v, d_.end); }
    bool setEnd(double v) override { return set("Appointment.End", v, d_.end); }
    bool getDuration(int32_t& v) override {
        if (o_.fails("Appointment.Duration")) return false;
        // Minutes from the day span: 0.0625 days times 1440 rounds to 90.
        v = int32_t(std::llround((d_.end - d_.start) * 1440.0));
        return true;
    }
    bool setDuration(int32_t v) override {
        if (o_.fails("Appointment.Duration")) return false;
        // Moves only the end: 90 minutes from start 45000.375 gives end 45000.4375. Since setStart
        // shifts the end along, setting the duration after the start keeps it.
        d_.end = d_.start + v / 1440.0;
        return true;
    }
    bool getReminderSet(bool& v) override { return get("Appointment.ReminderSet", v, d_.reminderSet); }
    bool setReminderSet(bool v) override { return set("Appointment.ReminderSet", v, d_.reminderSet); }
    bool getReminderMinutesBeforeStart(int32_t& v) override {
        return get("Appointment.ReminderMinutesBeforeStart", v, d_.reminderMinutes);
    }
    bool setReminderMinutesBeforeStart(int32_t v) override {
        return set("Appointment.ReminderMinutesBeforeStart", v, d_.reminderMinutes);
    }
    bool getIsRecurring(bool& v) override { return get("Appointment.IsRecurring", v, recurring_); }
    bool getRecurrenceState(int32_t& v) override {
        if (o_.fails("Appointment.RecurrenceState")) return false;
        // An occurrence counts as an exception once a live exception with its original date
        // exists, whether it was saved from this object or another.
        if (occurrence_)
            v = modifiedIndex() >= 0 ? ol::ApptException : ol::ApptOccurrence;
        else
            v = recurring_ ? ol::ApptMaster : ol::ApptNotRecurring;
        return true;
    }
    bool getRecurrencePattern(ol::RecurrencePatternPtr& out) override {
        if (o_.fails("Appointment.GetRecurrencePattern")) return false;
        if (!recurring_ && !occurrence_) {
            // A new pattern: weekly on the start's weekday from the start date.
            Date s = oleDateDay(d_.start);
            pattern_ = PatternData{};
            // Bit k of the mask is weekday k; an invalid start date falls back to bit 0. Nothing
            // here marks the item recurring, so until a setter runs each call rebuilds this
            // default and save() leaves the item single.
            pattern_.dayOfWeekMask = isValidDate(s) ? 1 << dayOfWeek(s) : 1;
            pattern_.patternStart = std::trunc(d_.start);
            pattern_.startTime = d_.start;
            pattern_.endTime = d_.end;
        }
        // The pattern object holds a shared pointer to this appointment, so shared_from_this needs
        // the appointment owned by a shared_ptr, as every creation in this file does.
        out = std::make_shared<FakePattern>(o_, shared_from_this());
        return true;
    }
    bool clearRecurrencePattern() override {
        // Occurrences cannot drop the series' pattern; the change takes effect on save, which then
        // clears the exceptions because the recurring flag differs.
        if (o_.fails("Appointment.ClearRecurrencePattern") || occurrence_) return false;
        recurring_ = false;
        pattern_ = PatternData{};
        return true;
    }
    bool save() override {
        if (o_.fails("Appointment.Save")) return false;
        // A deleted item cannot be saved again, so an object still open on it does not bring it
        // back.
        if (item_->deleted) return false;
        if (occurrence_) {
            // Saving an occurrence writes straight into the series' exceptions: a new entry keyed
            // by the original date, or an update of the live one. Pending edits in other objects
            // on the series are untouched.
            int i = modifiedIndex();
            if (i < 0) {
                item_->exceptions.push_back({original_, false, d_});
            } else {
                item_->exceptions[size_t(i)].modified = d_;
            }
            o_.fireChange(*item_->folder, item_);
            return true;
        }
        // The pending copy may carry an old or empty entry ID; the stored one is kept so the ID
        // stays stable across saves.
        std::string entryId = item_->data.entryId;
        item_->data = d_;
        item_->data.entryId = entryId;
        if (recurring_ != item_->recurring || !(pattern_ == item_->pattern))
            item_->exceptions.clear();   // a new pattern drops the exceptions
        item_->recurring = recurring_;
        item_->pattern = pattern_;
        // The first save assigns the entry ID and only then adds the item to its folder, so
        // Items.Count and findItem see it from here on; later saves fire a change instead of an
        // add.
        if (!item_->saved) {
            item_->saved = true;
            item_->data.entryId = o_.newEntryId();
            item_->folder->items.push_back(item_);
            o_.fireAdd(*item_->folder, item_);
        } else {
            o_.fireChange(*item_->folder, item_);
        }
        return true;
    }
    bool deleteItem() override {
        if (o_.fails("Appointment.Delete")) return false;
        if (item_->deleted || !item_->saved) return false;
        // Deleting an occurrence marks its live exception deleted or adds a deleted entry keyed by
        // its original date; the series stays in the folder.
        if (occurrence_) {
            int i = modifiedIndex();
            if (i >= 0) {
                item_->exceptions[size_t(i)].deleted = true;
            } else {
                item_->exceptions.push_back({original_, true, {}});
            }
            o_.fireChange(*item_->folder, item_);
            return true;
        }
        auto& items = item_->folder->items;
        // The item leaves its folder's list and is flagged deleted, so findItem no longer returns
        // it and save or delete on other objects for it fail.
        items.erase(std::remove(items.begin(), items.end(), item_), items.end());
        item_->deleted = true;
        o_.fireRemove(*item_->folder);
        return true;
    }

    // For the pattern object.
    PatternData& pendingPattern() { return pattern_; }
    // A pattern setter turns a single item into a series; occurrences stay as they are.
    void markRecurring() { if (!occurrence_) recurring_ = true; }
    const std::shared_ptr<ItemState>& item() const { return item_; }
    bool isOccurrence() const { return occurrence_; }

private:
    template <class T, class U> bool get(const char* member, T& out, const U& field) {
        if (o_.fails(member)) return false;
        out = field;
        return true;
    }
    template <class T, class U> bool set(const char* member, const T& v, U& field) {
        if (o_.fails(member)) return false;
        field = v;
        return true;
    }
    // Index of the live exception for this occurrence's original date, or -1; deleted entries are
    // skipped, so a deleted occurrence is not treated as modified.
    int modifiedIndex() const {
        for (size_t i = 0; i < item_->exceptions.size(); ++i)
            if (item_->exceptions[i].originalDate == original_ && !item_->exceptions[i].deleted) return int(i);
        return -1;
    }

    FakeOutlook& o_;
    std::shared_ptr<ItemState> item_;
    // occurrence_ and original_ are set only by the occurrence constructor; original_ is the
    // pattern date, which stays fixed when the occurrence is moved.
    bool occurrence_ = false;
    Date original_;
    AppointmentData d_;
    // pattern_ and recurring_ are pending like d_; for an occurrence they mirror the series and
    // are never written back.
    PatternData pattern_;
    bool recurring_ = false;
};

template <class T, class F> bool FakePattern::get(const char* member, T& out, F field) {
    if (o_.fails(member)) return false;
    out = field(owner_->pendingPattern());
    return true;
}
// Refused on an occurrence before the value is written; a successful set marks the owner
// recurring, so setting any field makes a single appointment a series on its next save.
template <class T, class F> bool FakePattern::set(const char* member, T v, F field) {
    if (o_.fails(member) || owner_->isOccurrence()) return false;
    field(owner_->pendingPattern()) = v;
    owner_->markRecurring();
    return true;
}

bool FakePattern::getRecurrenceType(int32_t& v) { return get("RecurrencePattern.RecurrenceType", v, [](PatternData& p) -> int32_t& { return p.type; }); }
bool FakePattern::setRecurrenceType(int32_t v) { return set("RecurrencePattern.RecurrenceType", v, [](PatternData& p) -> int32_t& { return p.type; }); }
bool FakePattern::getInterval(int32_t& v) { return get("RecurrencePattern.Interval", v, [](PatternData& p) -> int32_t& { return p.interval; }); }
bool FakePattern::setInterval(int32_t v) { return set("RecurrencePattern.Interval", v, [](PatternData& p) -> int32_t& { return p.interval; }); }
bool FakePattern::getDayOfWeekMask(int32_t& v) { return get("RecurrencePattern.DayOfWeekMask", v, [](PatternData& p) -> int32_t& { return p.dayOfWeekMask; }); }
bool FakePattern::setDayOfWeekMask(int32_t v) { return set("RecurrencePattern.DayOfWeekMask", v, [](PatternData& p) -> int32_t& { return p.dayOfWeekMask; }); }
bool FakePattern::getInstance(int32_t& v) { return get("RecurrencePattern.Instance", v, [](PatternData& p) -> int32_t& { return p.instance; }); }
bool FakePattern::setInstance(int32_t v) { return set("RecurrencePattern.Instance", v, [](PatternData& p) -> int32_t& { return p.instance; }); }
bool FakePattern::getMonthOfYear(int32_t& v) { return get("RecurrencePattern.MonthOfYear", v, [](PatternData& p) -> int32_t& { return p.monthOfYear; }); }
bool FakePattern::setMonthOfYear(int32_t v) { return set("RecurrencePattern.MonthOfYear", v, [](PatternData& p) -> int32_t& { return p.monthOfYear; }); }
bool FakePattern::getPatternStartDate(double& v) { return get("RecurrencePattern.PatternStartDate", v, [](PatternData& p) -> double& { return p.patternStart; }); }
// Start and end dates keep only the day part, so a time passed in is dropped.
bool FakePattern::setPatternStartDate(double v) { return set("RecurrencePattern.PatternStartDate", std::trunc(v), [](PatternData& p) -> double& { return p.patternStart; }); }
bool FakePattern::getPatternEndDate(double& v) { return get("RecurrencePattern.PatternEndDate", v, [](PatternData& p) -> double& { return p.patternEnd; }); }
bool FakePattern::setPatternEndDate(double v) { return set("RecurrencePattern.PatternEndDate", std::trunc(v), [](PatternData& p) -> double& { return p.patternEnd; }); }
bool FakePattern::getNoEndDate(bool& v) { return get("RecurrencePattern.NoEndDate", v, [](PatternData& p) -> bool& { return p.noEndDate; }); }
bool FakePattern::setNoEndDate(bool v) { return set("RecurrencePattern.NoEndDate", v, [](PatternData& p) -> bool& { return p.noEndDate; }); }
bool FakePattern::getStartTime(double& v) { return get("RecurrencePattern.StartTime", v, [](PatternData& p) -> double& { return p.startTime; }); }
bool FakePattern::setStartTime(double v) { return set("RecurrencePattern.StartTime", v, [](PatternData& p) -> double& { return p.startTime; }); }
bool FakePattern::getEndTime(double& v) { return get("RecurrencePattern.EndTime", v, [](PatternData& p) -> double& { return p.endTime; }); }
bool FakePattern::setEndTime(double v) { return set("RecurrencePattern.EndTime", v, [](PatternData& p) -> double& { return p.endTime; }); }
bool FakePattern::getDuration(int32_t& v) { return get("RecurrencePattern.Duration", v, [](PatternData& p) -> int32_t& { return p.duration; }); }
bool FakePattern::setDuration(int32_t v) { return set("RecurrencePattern.Duration", v, [](PatternData& p) -> int32_t& { return p.duration; }); }

// One entry of a series' exception list, addressed by position. Each getter rechecks the index
// because a save that changes the pattern can empty the list while this object is held.
class FakeException : public ol::Exception {
public:
    FakeException(FakeOutlook& o, std::shared_ptr<ItemState> item, size_t index)
        : o_(o), item_(std::move(item)), index_(index) {}
    bool getDeleted(bool& v) override {
        if (o_.fails("Exception.Deleted") || index_ >= item_->exceptions.size()) return false;
        v = item_->exceptions[index_].deleted;
        return true;
    }
    bool getOriginalDate(double& v) override {
        if (o_.fails("Exception.OriginalDate") || index_ >= item_->exceptions.size()) return false;
        const ExceptionData& x = item_->exceptions[index_];
        // The stored original is only a date; the series' start time is added, so a series at
        // 09:30 reports each original date at 09:30.
        DateTime t = fromOleDate(item_->data.start);
        v = toOleDate(x.originalDate, t.hour, t.minute);
        return true;
    }
    bool getAppointmentItem(ol::AppointmentPtr& out) override {
        if (o_.fails("Exception.AppointmentItem") || index_ >= item_->exceptions.size()) return false;
        const ExceptionData& x = item_->exceptions[index_];
        // A deleted occurrence has no appointment to return.
        if (x.deleted) return false;
        // The returned object is an occurrence keyed by the same original date, so saving it
        // updates this exception entry.
        out = std::make_shared<FakeAppointment>(o_, item_, x.originalDate, x.modified);
        return true;
    }

private:
    FakeOutlook& o_;
    std::shared_ptr<ItemState> item_;
    size_t index_;
};

// A live view of a series' exception list: Count and Item read the current vector, with 1-based
// positions.
class FakeExceptions : public ol::Exceptions {
public:
    FakeExceptions(FakeOutlook& o, std::shared_ptr<ItemState> item) : o_(o), item_(std::move(item)) {}
    bool getCount(int32_t& v) override {
        if (o_.fails("Exceptions.Count")) return false;
        v = int32_t(item_->exceptions.size());
        return true;
    }
    bool item(int32_t index, ol::ExceptionPtr& out) override {
        if (o_.fails("Exceptions.Item")) return false;
        if (index < 1 || size_t(index) > item_->exceptions.size()) return false;
        out = std::make_shared<FakeException>(o_, item_, size_t(index - 1));
        return true;
    }

private:
    FakeOutlook& o_;
    std::shared_ptr<ItemState> item_;
};

// The collection reads the stored item, not the owner's pending pattern, so it shows saved
// exceptions only.
bool FakePattern::getExceptions(ol::ExceptionsPtr& out) {
    if (o_.fails("RecurrencePattern.Exceptions")) return false;
    out = std::make_shared<FakeExceptions>(o_, owner_->item());
    return true;
}

// Finds the occurrence of a saved series that starts at start. Moved occurrences match by their
// own start within half a minute (0.5 / 1440 of a day). Otherwise the time must equal the series'
// start time to the minute, the day must be a pattern date, and no exception may hold that
// original date. The stored pattern is used, so unsaved pattern edits do not count.
bool FakePattern::getOccurrence(double start, ol::AppointmentPtr& out) {
    if (o_.fails("RecurrencePattern.GetOccurrence")) return false;
    const std::shared_ptr<ItemState>& item = owner_->item();
    if (!item->saved || !item->recurring) return false;
    Date day = oleDateDay(start);
    // A modified occurrence is found at its own start.
    for (const auto& x : item->exceptions)
        if (!x.deleted && std::fabs(x.modified.start - start) < 0.5 / 1440) {
            out = std::make_shared<FakeAppointment>(o_, item, x.originalDate, x.modified);
            return true;
        }
    // A plain occurrence: a date of the pattern, not an exception, at the
    // series' start time.
    if (minutesOf(start) != minutesOf(item->data.start)) return false;
    // Expanding the pattern over the single day tests membership with the same rules as the full
    // expansion.
    std::vector<Date> on = patternDates(item->pattern, day, day);
    if (on.empty()) return false;
    // Deleted and moved occurrences both exclude the day; a moved one is reachable only at its new
    // start.
    for (const auto& x : item->exceptions)
        if (x.originalDate == day) return false;
    AppointmentData d = item->data;
    double length = d.end - d.start;
    // The occurrence takes the day plus the series' time of day and keeps its length: a series
    // from 45000.375 to 45000.4375 gives, on day 45007, 45007.375 to 45007.4375.
    d.start = std::trunc(toOleDate(day)) + timeOfDay(item->data.start);
    d.end = d.start + length;
    out = std::make_shared<FakeAppointment>(o_, item, day, d);
    return true;
}

// Items of one folder, held by reference to its FolderState; positions are 1-based, and each Item
// call creates a new appointment object.
class FakeItems : public ol::Items {
public:
    FakeItems(FakeOutlook& o, FolderState& f) : o_(o), f_(f) {}
    bool getCount(int32_t& v) override {
        if (o_.fails("Items.Count")) return false;
        v = int32_t(f_.items.size());
        return true;
    }
    bool item(int32_t index, ol::AppointmentPtr& out) override {
        if (o_.fails("Items.Item")) return false;
        if (index < 1 || size_t(index) > f_.items.size()) return false;
        out = std::make_shared<FakeAppointment>(o_, f_.items[size_t(index - 1)]);
        return true;
    }
    bool add(ol::AppointmentPtr& out) override {
        if (o_.fails("Items.Add")) return false;
        // A new item knows its folder but is not in its list; it joins the list and gets an entry
        // ID on its first save, and nothing stores it if it is never saved.
        auto item = std::make_shared<ItemState>();
        item->folder = &f_;
        out = std::make_shared<FakeAppointment>(o_, item);
        return true;
    }
    bool remove(int32_t index) override {
        if (o_.fails("Items.Remove")) return false;
        if (index < 1 || size_t(index) > f_.items.size()) return false;
        // Flagging the item deleted makes objects still open on it refuse save and delete.
        f_.items[size_t(index - 1)]->deleted = true;
        f_.items.erase(f_.items.begin() + (index - 1));
        o_.fireRemove(f_);
        return true;
    }
    bool advise(ol::ItemsSink* sink) override {
        if (o_.fails("Items.Advise")) return false;
        // A folder has one sink; advising again replaces it, and a null sink stops the events.
        f_.sink = sink;
        return true;
    }

private:
    FakeOutlook& o_;
    FolderState& f_;
};

class FakeFolder : public ol::Folder {
public:
    FakeFolder(FakeOutlook& o, FolderState& f) : o_(o), f_(f) {}
    bool getName(std::string& v) override { return read("Folder.Name", v, f_.name); }
    bool getEntryId(std::string& v) override { return read("Folder.EntryID", v, f_.entryId); }
    bool getDefaultMessageClass(std::string& v) override {
        return read("Folder.DefaultMessageClass", v, f_.messageClass);
    }
    bool getItems(ol::ItemsPtr& out) override {
        if (o_.fails("Folder.Items")) return false;
        out = std::make_shared<FakeItems>(o_, f_);
        return true;
    }

private:
    bool read(const char* member, std::string& out, const std::string& v) {
        if (o_.fails(member)) return false;
        out = v;
        return true;
    }
    FakeOutlook& o_;
    FolderState& f_;
};

class FakeSession : public ol::Session {
public:
    explicit FakeSession(FakeOutlook& o) : o_(o) {}
    bool getDefaultFolder(int32_t kind, ol::FolderPtr& out) override {
        // Only the calendar kind is served, and the calendar is the first folder, created by the
        // FakeOutlook constructor.
        if (o_.fails("Session.GetDefaultFolder") || kind != ol::kFolderCalendar) return false;
        out = std::make_shared<FakeFolder>(o_, o_.calendar());
        return true;
    }
    bool getFolderFromId(const std::string& id, ol::FolderPtr& out) override {
        if (o_.fails("Session.GetFolderFromID")) return false;
        // Folders are found by entry ID with a linear search; each FolderState is held by
        // unique_ptr, so references to it stay valid as folders are added.
        for (auto& f : o_.folders())
            if (f->entryId == id) {
                out = std::make_shared<FakeFolder>(o_, *f);
                return true;
            }
        return false;
    }
    bool getItemFromId(const std::string& id, ol::AppointmentPtr& out) override {
        if (o_.fails("Session.GetItemFromID")) return false;
        // findItem skips deleted items, so the ID of a removed item fails here.
        auto item = o_.findItem(id);
        if (!item) return false;
        out = std::make_shared<FakeAppointment>(o_, item);
        return true;
    }
    bool pickFolder(ol::FolderPtr& out) override {
        if (o_.fails("Session.PickFolder") || !o_.pickedFolder) return false;
        out = std::make_shared<FakeFolder>(o_, *o_.pickedFolder);
        return true;
    }

private:
    FakeOutlook& o_;
};

class FakeApplication : public ol::Application {
public:
    explicit FakeApplication(FakeOutlook& o) : o_(o) {}
    bool getVersion(std::string& v) override {
        if (o_.fails("Application.Version")) return false;
        v = o_.version;
        return true;
    }
    bool getName(std::string& v) override {
        if (o_.fails("Application.Name")) return false;
        v = "Outlook stand-in";
        return true;
    }
    bool getSession(std::shared_ptr<ol::Session>& out) override {
        // The member name counted here is Application.GetNamespace, so faults for this getter are
        // injected under that name.
        if (o_.fails("Application.GetNamespace")) return false;
        // Each call returns a new Session object over the same state.
        out = o_.session();
        return true;
    }

private:
    FakeOutlook& o_;
};

}  // namespace

// ---- FakeOutlook -------------------------------------------------------------

FakeOutlook::FakeOutlook() { addFolder("Calendar"); }

// Appends a folder with a new entry ID; the returned reference stays valid while the folder
// remains in folders_.
FolderState& FakeOutlook::addFolder(const std::string& name, const std::string& messageClass) {
    auto f = std::make_unique<FolderState>();
    f->name = name;
    f->messageClass = messageClass;
    f->entryId = newEntryId();
    folders_.push_back(std::move(f));
    return *folders_.back();
}

std::shared_ptr<ol::Application> FakeOutlook::application() { return std::make_shared<FakeApplication>(*this); }
std::shared_ptr<ol::Session> FakeOutlook::session() { return std::make_shared<FakeSession>(*this); }

// Formats the pre-incremented counter as 30 hex digits after a fixed prefix, so IDs are unique
// within one FakeOutlook, shared between folders and items, and the first is numbered 1.
std::string FakeOutlook::newEntryId() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "00000000D5A1C0FFEE%030X", ++entryCounter_);
    return buf;
}

// Assigns the entry ID and marks the item saved, so findItem finds it and Items lists it at once.
std::shared_ptr<ItemState> FakeOutlook::addAppointment(FolderState& folder, AppointmentData data) {
    auto item = std::make_shared<ItemState>();
    item->data = std::move(data);
    item->data.entryId = newEntryId();
    item->folder = &folder;
    item->saved = true;
    folder.items.push_back(item);
    return item;
}

std::shared_ptr<ItemState> FakeOutlook::addSeries(FolderState& folder, AppointmentData data, PatternData pattern) {
    auto item = addAppointment(folder, std::move(data));
    item->recurring = true;
    // The pattern is set after the insert; no exceptions are added.
    item->pattern = pattern;
    return item;
}

// Searches the folders in order and returns the first live item with that ID, or nullptr when none
// matches.
std::shared_ptr<ItemState> FakeOutlook::findItem(const std::string& entryId) const {
    for (const auto& f : folders_)
        for (const auto& i : f->items)
            if (i->data.entryId == entryId && !i->deleted) return i;
    return nullptr;
}

// Each call creates a separate appointment object with its own pending copy of the item.
ol::AppointmentPtr FakeOutlook::appointment(const std::shared_ptr<ItemState>& item) {
    return std::make_shared<FakeAppointment>(*this, item);
}

// For a series, pattern days that carry any exception are removed, then the days of live modified
// exceptions inside first..last are added, and the list is sorted. A modified occurrence moved
// onto another pattern day makes that day appear twice, once per occurrence. Only the stored
// pattern and exceptions are read, not any object's pending edits.
std::vector<Date> FakeOutlook::occurrenceDates(const ItemState& item, const Date& first, const Date& last) const {
    std::vector<Date> out;
    if (!item.recurring) {
        Date d = oleDateDay(item.data.start);
        // A single appointment counts on its start day only, even if it spans several days.
        if (isOnOrBefore(first, d) && isOnOrBefore(d, last)) out.push_back(d);
        return out;
    }
    for (const Date& d : patternDates(item.pattern, first, last)) {
        bool excepted = false;
        for (const auto& x : item.exceptions) excepted |= x.originalDate == d;
        if (!excepted) out.push_back(d);
    }
    for (const auto& x : item.exceptions) {
        if (x.deleted) continue;
        Date d = oleDateDay(x.modified.start);
        if (isOnOrBefore(first, d) && isOnOrBefore(d, last)) out.push_back(d);
    }
    std::sort(out.begin(), out.end(), [](const Date& a, const Date& b) { return isBefore(a, b); });
    return out;
}

void FakeOutlook::failOn(const std::string& member, int nth, bool fromThenOn) {
    // The fault is placed after the calls already counted: with 3 calls so far and nth 2, the 5th
    // call fails. An nth below 1 means the next call, and a second failOn for the same member
    // replaces the first.
    faults_[member] = Fault{callCount(member) + (nth < 1 ? 1 : nth), fromThenOn};
}

bool FakeOutlook::fails(const std::string& member) {
    // The call is counted before the fault check, so failing calls also advance the count.
    int n = ++calls_[member];
    auto it = faults_.find(member);
    if (it == faults_.end()) return false;
    // With fromThenOn every call from the target on fails; otherwise only the call equal to the
    // target fails and later calls succeed.
    return it->second.fromThenOn ? n >= it->second.at : n == it->second.at;
}

int FakeOutlook::callCount(const std::string& member) const {
    auto it = calls_.find(member);
    return it == calls_.end() ? 0 : it->second;
}

void FakeOutlook::fireAdd(FolderState& f, const std::shared_ptr<ItemState>& item) {
    // Without an advised sink the event is dropped; the sink receives a new appointment object for
    // the item.
    if (f.sink) f.sink->itemAdd(appointment(item));
}
void FakeOutlook::fireChange(FolderState& f, const std::shared_ptr<ItemState>& item) {
    if (f.sink) f.sink->itemChange(appointment(item));
}
void FakeOutlook::fireRemove(FolderState& f) {
    // Removal events carry no item.
    if (f.sink) f.sink->itemRemove();
}

}  // namespace tavrin::standin
