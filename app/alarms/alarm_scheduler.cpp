/*
 * Decides which events are due and when their alarms fire. AlarmScheduler attaches to an
 * EventTable and builds a DueList with one item per event whose warning period has started and
 * whose next occurrence is not yet acknowledged; each rebuild carries snoozes and window ownership
 * over from the old list. Each minute's tick opens the alarm window through the host callbacks
 * when any item fires; windows then claim, dismiss, snooze or acknowledge items, which changes the
 * events and saves through the host. Items name events by uniqueId, resolved through a cached
 * index that is rebuilt whenever the table's storage moves, resizes or is re-sorted.
 */
#include "alarm_scheduler.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <tuple>

#include "common/env.h"

namespace tavrin {

namespace {

const char* const kOutOfMemory = "Insufficient memory error.";

// Date-times compare as (year, month, day, hour, minute).
using Moment = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;

// Tuple order puts the year first, so comparing two moments compares them chronologically.
Moment moment(const Date& d, int32_t hour, int32_t minute) {
    return Moment{d.year, d.month, d.day, hour, minute};
}

// The moment an alarm window last dismissed the event, or a reset; firesAt compares it with alarm
// times to tell whether an alarm has already been handled.
Moment ackStamp(const Event& ev) {
    return Moment{ev.ackStampYear, ev.ackStampMonth, ev.ackStampDay, ev.ackStampHour,
                  ev.ackStampMinute};
}

void setAckStamp(Event& ev, const DateTime& now) {
    ev.ackStampMonth = now.date.month;
    ev.ackStampDay = now.date.day;
    ev.ackStampYear = now.date.year;
    ev.ackStampHour = now.hour;
    ev.ackStampMinute = now.minute;
}

// The acknowledged-through date as a day number; a date that is no date
// counts as nothing acknowledged, earlier than any day.
int64_t ackDayNumber(const Event& ev) {
    Date a = ev.ackThroughDate();
    // INT64_MIN makes every occurrence later than the acknowledgment, so an unacknowledged event
    // is never skipped.
    return isValidDate(a) ? dayNumber(a) : INT64_MIN;
}

// Case is folded for ASCII letters only; bytes outside A-Z compare as they are.
bool lessIgnoringCase(const std::string& a, const std::string& b) {
    auto lower = [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
}

// name is a fixed array that may fill up without a terminating zero; memchr keeps the copy inside
// the array.
std::string boundedName(const Event& ev) {
    const char* end = static_cast<const char*>(std::memchr(ev.name, 0, sizeof ev.name));
    return std::string(ev.name, end ? static_cast<size_t>(end - ev.name) : sizeof ev.name);
}

}  // namespace

// ---- DueList ---------------------------------------------------------------

DueItem* DueList::find(uint32_t eventKey) {
    // Returned pointers are valid only until the next assign replaces items_.
    auto it = byKey_.find(eventKey);
    return it == byKey_.end() ? nullptr : &items_[it->second];
}

const DueItem* DueList::find(uint32_t eventKey) const {
    auto it = byKey_.find(eventKey);
    return it == byKey_.end() ? nullptr : &items_[it->second];
}

void DueList::assign(std::vector<DueItem>&& items) {
    std::unordered_map<uint32_t, size_t> index;
    index.reserve(items.size());
    // emplace keeps the first position for a key, so with duplicate keys find returns the earliest
    // item.
    for (size_t i = 0; i < items.size(); ++i) index.emplace(items[i].eventKey, i);
    items_ = std::move(items);
    byKey_ = std::move(index);
}

// ---- The firing test ---------------------------------------------------------

bool firesAt(const StoredEvent& event, const DueItem& item, const AlarmMoment& at,
             bool showAll) {
    const Event& ev = event.ev;
    // A start-up check fires every alarm-at-startup event before any time, acknowledgment or
    // snooze test.
    if (at.startup && ev.alarmAtStartup) return true;

    if (ev.alarmAtTime) {
        const int32_t th = ev.alarmHour, tm = ev.alarmMinute;
        const Moment stamp = ackStamp(ev);
        // Example: alarm 09:00, now 08:30, stamp from yesterday 08:00. The stamp is before today's
        // 09:00, so yesterday is tested: if the warning had begun by yesterday, the occurrence is
        // not acknowledged and the stamp is before yesterday's 09:00, the missed alarm fires now.
        if (isTimeBefore(at.hour, at.minute, th, tm)) {
            // Before today's alarm time: the alarm may have been missed
            // yesterday (the program was not running at that time).
            if (stamp < moment(at.date, th, tm)) {
                Date y = previousDay(at.date);
                std::optional<Date> o = nextDate(event);
                if (o) {
                    int64_t on = dayNumber(*o);
                    int64_t warningStart = on - ev.alarmDaysPrior;
                    if (warningStart <= dayNumber(y) && ackDayNumber(ev) < on &&
                        stamp < moment(y, th, tm))
                        return true;
                }
            }
        } else if (showAll || stamp < moment(at.date, th, tm)) {
            return true;
        }
        // Dismissed or snoozed since today's alarm time: only a snooze fires.
    }

    // A snooze fires once its moment has been reached, even when the time alarm above did not; a
    // stale stamp cannot block it.
    return item.snoozed &&
           moment({item.snoozeMonth, item.snoozeDay, item.snoozeYear}, item.snoozeHour,
                  item.snoozeMinute) <= moment(at.date, at.hour, at.minute);
}

// ---- Tray tip and snooze text ---------------------------------------------------

std::string packTrayTip(const std::vector<std::string>& lines) {
    // Lines are added while they fit in kTrayTipLimit; the first line that does not fit is
    // replaced by a count of it and all later lines, e.g. three lines of which two fit give
    // "a\nb\n+ 1 more...". With no line fitting the count reads "N events due today...".
    if (lines.empty()) return "<No Due Events>";
    std::string tip;
    size_t shown = 0;
    auto fits = [&](const std::string& add) { return tip.size() + add.size() <= kTrayTipLimit; };
    for (const std::string& line : lines) {
        const std::string sep = shown == 0 ? "" : "\n";
        if (fits(sep + line)) {
            tip += sep + line;
            ++shown;
            continue;
        }
        char summary[64];
        size_t left = lines.size() - shown;
        if (shown == 0)
            std::snprintf(summary, sizeof summary, "%zu events due today...", left);
        else
            std::snprintf(summary, sizeof summary, "+ %zu more...", left);
        if (fits(sep + summary))
            tip += sep + summary;
        else if (fits(sep + "..."))
            tip += sep + "...";
        else
            tip = tip.substr(0, kTrayTipLimit - 3) + "...";
        break;
    }
    return tip;
}

// Runs of blanks collapse to one space, then the text splits into a number and a unit. "15" and
// "15 Minutes" give 15 minutes, "2 hours" gives 2 hours; "15min", "0", "1 hour 30 minutes" and "3
// days" are refused.
bool parseSnoozeText(const std::string& text, int32_t& hours, int32_t& minutes) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    std::string t;
    for (char c : text) {
        if (blank(c)) {
            if (!t.empty() && t.back() != ' ') t += ' ';
        } else {
            t += c;
        }
    }
    if (!t.empty() && t.back() == ' ') t.pop_back();

    size_t space = t.find(' ');
    std::string number = t.substr(0, space);
    std::string unit = space == std::string::npos ? "" : t.substr(space + 1);
    if (number.empty()) return false;
    int64_t n = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
        // Checking after each digit stops a long digit string from overflowing n.
        if (n > INT32_MAX) return false;
    }
    if (n == 0) return false;

    for (char& c : unit)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool minute = unit.find("minute") != std::string::npos;
    bool hour = unit.find("hour") != std::string::npos;
    // At most 99 days, so the snooze moment is always a real date.
    const int64_t maxMinutes = int64_t(99) * 24 * 60;
    // A unit naming neither minutes nor hours is refused unless it is empty, which means minutes.
    if (unit.empty() || (minute && !hour)) {
        if (n > maxMinutes) return false;
        hours = 0;
        minutes = static_cast<int32_t>(n);
        return true;
    }
    if (hour && !minute) {
        if (n * 60 > maxMinutes) return false;
        hours = static_cast<int32_t>(n);
        minutes = 0;
        return true;
    }
    return false;
}

// ---- Building the list ---------------------------------------------------------

void AlarmScheduler::attach(EventTable& table, AlarmHost host) {
    // Attaching drops any previous due list; the caller must rebuild it to get items for this
    // table.
    table_ = &table;
    host_ = std::move(host);
    due_.assign({});
    indexedData_ = nullptr;
    reindexEvents();
}

void AlarmScheduler::detach() {
    table_ = nullptr;
    host_ = AlarmHost{};
    due_.assign({});
    eventIndex_.clear();
    indexedData_ = nullptr;
}

// The data pointer and size are kept so eventIndexOf can tell when the vector has been reallocated
// or resized since the map was made.
void AlarmScheduler::reindexEvents() const {
    eventIndex_.clear();
    if (!table_) return;
    eventIndex_.reserve(table_->events.size());
    for (int32_t i = 0; i < table_->count(); ++i)
        eventIndex_.emplace(table_->events[size_t(i)].ev.uniqueId, i);
    indexedData_ = table_->events.data();
    indexedCount_ = table_->events.size();
}

int32_t AlarmScheduler::eventIndexOf(uint32_t eventKey) const {
    if (!table_) return -1;
    // eventKey holds the event's uniqueId, stored unsigned in the item.
    const int32_t id = static_cast<int32_t>(eventKey);
    auto lookup = [&]() -> int32_t {
        auto it = eventIndex_.find(id);
        if (it == eventIndex_.end()) return -1;
        int32_t i = it->second;
        if (i < table_->count() && table_->events[size_t(i)].ev.uniqueId == id) return i;
        // -2 marks a key found at a position that no longer holds that event.
        return -2;   // the table was re-sorted since
    };
    int32_t i = lookup();
    if (i >= 0) return i;
    // Not found, or found at a stale place: index again when the table may
    // have changed since the map was made.
    if (i == -2 || indexedData_ != table_->events.data() ||
        indexedCount_ != table_->events.size()) {
        reindexEvents();
        i = lookup();
    }
    return i < 0 ? -1 : i;
}

// Events with no alarm at all are acknowledged through yesterday on every full rebuild, so they
// never appear as overdue. A pinned date, e.g. the 10th with yesterday the 8th, stays; once
// yesterday is the 11th it moves there and is unpinned.
void AlarmScheduler::autoAcknowledge(const Date& today) {
    const Date y = previousDay(today);
    const int64_t yn = dayNumber(y);
    for (StoredEvent& s : table_->events) {
        Event& ev = s.ev;
        if (ev.alarmAtStartup || ev.alarmAtTime) continue;
        if (ev.ackPinned) {
            // A hand-made acknowledgment is never moved backwards; it stands
            // until yesterday has passed it.
            if (yn > ackDayNumber(ev)) {
                ev.setAckThroughDate(y);
                ev.ackPinned = 0;
            }
        } else {
            ev.setAckThroughDate(y);
        }
    }
}

// Example: next occurrence 3 days from today with alarmDaysPrior 5 means the warning began 2 days
// ago, so the event is listed. Only occurrences today or earlier get the acknowledge box ticked by
// default.
std::vector<DueItem> AlarmScheduler::computeItems(const Date& today, bool applyAckDefault) const {
    std::vector<DueItem> items;
    const int64_t todayN = dayNumber(today);
    for (int32_t i = 0; i < table_->count(); ++i) {
        const StoredEvent& s = table_->events[size_t(i)];
        std::optional<Date> o = nextDate(s);
        if (!o) continue;
        const int64_t on = dayNumber(*o);
        if (on - s.ev.alarmDaysPrior > todayN) continue;   // warning not yet started
        // An occurrence on or before the acknowledged-through date is already handled.
        if (on <= ackDayNumber(s.ev)) continue;
        DueItem item;
        item.eventKey = static_cast<uint32_t>(s.ev.uniqueId);
        item.eventIndex = i;
        item.occurrenceMonth = o->month;
        item.occurrenceDay = o->day;
        item.occurrenceYear = o->year;
        item.acknowledgeChecked = applyAckDefault && on <= todayN ? 1 : 0;
        items.push_back(item);
    }
    return items;
}

// Matching is by event key against the current due_, so this must run before the new list is
// assigned.
void AlarmScheduler::carryOver(std::vector<DueItem>& items, bool fullRebuild) const {
    for (DueItem& item : items) {
        const DueItem* old = due_.find(item.eventKey);
        if (!old) continue;
        item.snoozeMonth = old->snoozeMonth;
        item.snoozeDay = old->snoozeDay;
        item.snoozeYear = old->snoozeYear;
        item.snoozeHour = old->snoozeHour;
        item.snoozeMinute = old->snoozeMinute;
        // A snooze waits for its moment through every rebuild (a change of
        // date, an edit, an import) while the item is still about the same
        // occurrence; an occurrence acknowledged or moved meanwhile ends it.
        if (old->snoozed && item.occurrence() == old->occurrence()) item.snoozed = 1;
        if (!fullRebuild) {
            // A plain refresh keeps the old flags as they were, including a snooze for an
            // occurrence that has changed.
            item.snoozed = old->snoozed;
            item.acknowledgeChecked = old->acknowledgeChecked;
            item.ownerWindow = old->ownerWindow;
        } else if (old->ownerWindow && isAlarmWindowOpen(old->ownerWindow)) {
            // A window left open over the change of date still owns its rows.
            item.acknowledgeChecked = old->acknowledgeChecked;
            item.ownerWindow = old->ownerWindow;
        }
    }
}

void AlarmScheduler::rebuildDueList() { recomputeDueList(true); }

void AlarmScheduler::refreshDueList() { recomputeDueList(false); }

// Auto-acknowledgment runs before the items are computed so they see the new dates. On bad_alloc
// the old list stays in place and the tray tip is not touched.
void AlarmScheduler::recomputeDueList(bool full) {
    if (!table_) return;
    const Date t = today();
    try {
        // Both settings are read only on a full rebuild; auto-acknowledge defaults on, the ticked
        // acknowledge box off.
        if (full && settingInt("prompts", "autoacknoalrm", 1)) autoAcknowledge(t);
        std::vector<DueItem> items =
            computeItems(t, full && settingInt("prompts", "ackdef", 0) != 0);
        carryOver(items, full);
        due_.assign(std::move(items));
        reindexEvents();
    } catch (const std::bad_alloc&) {
        showMessage(kOutOfMemory, PromptButtons::Ok, PromptIcon::Warning);
        return;
    }
    updateDueTrayTip();
}

// ---- Firing ----------------------------------------------------------------------

bool AlarmScheduler::isItemDue(int32_t itemIndex, bool startup, int32_t hour, int32_t minute,
                               int32_t month, int32_t day, int32_t year,
                               AlarmWindowHandle window, bool showAll) const {
    return isItemDue(itemIndex, AlarmMoment{startup, hour, minute, {month, day, year}}, window,
                     showAll);
}

bool AlarmScheduler::isItemDue(int32_t itemIndex, const AlarmMoment& at,
                               AlarmWindowHandle window, bool showAll) const {
    // Items owned by another window are skipped so two windows never show the same row.
    if (!table_ || table_->events.empty() || itemIndex < 0 || itemIndex >= due_.count())
        return false;
    const DueItem& item = due_.items()[size_t(itemIndex)];
    if (item.ownerWindow && item.ownerWindow != window) return false;
    int32_t e = eventIndexOf(item.eventKey);
    if (e < 0) return false;
    return firesAt(table_->events[size_t(e)], item, at, showAll);
}

// Called periodically; nothing is checked while a sync, a subscription download or another host
// task is running. checkInProgress_ blocks re-entry while the modal alarm window is open.
void AlarmScheduler::alarmTick() {
    if (!table_ || checkInProgress_) return;
    const BusyState& busy = env().busy;
    if (busy.outlookSync || busy.googleSync || busy.subscriptionDownload) return;
    if (host_.otherBusy && host_.otherBusy()) return;

    checkInProgress_ = true;
    const bool startup = startupCheckPending_;
    // The start-up flag is used up by the first tick that passes the busy checks.
    startupCheckPending_ = false;
    lastCheckWasStartup_ = startup;

    const DateTime now = localNow();
    // At most one check per minute: a tick in the same minute and date as the last check does
    // nothing.
    if (now.hour == lastCheckHour_ && now.minute == lastCheckMinute_ &&
        now.date == lastCheckDate_) {
        checkInProgress_ = false;
        return;
    }
    lastCheckHour_ = now.hour;
    lastCheckMinute_ = now.minute;
    lastCheckDate_ = now.date;

    const AlarmMoment at{startup, now.hour, now.minute, now.date};
    // One firing item is enough to open the window, which then claims every firing item itself.
    for (int32_t i = 0; i < due_.count(); ++i) {
        if (!isItemDue(i, at, nullptr, false)) continue;
        // The window collects every item that fires; it is modal, so this
        // returns when it has been closed.
        if (host_.openAlarmWindow) host_.openAlarmWindow(ModeCheck);
        break;
    }

    if (startup && quitAfterStartupCheck_) {
        // No further check while the program ends, whatever the window did.
        checkInProgress_ = true;
        if (!host_.requestExit || !host_.requestExit()) exitCancelled();
        return;
    }
    checkInProgress_ = false;
}

void AlarmScheduler::exitCancelled() {
    checkInProgress_ = false;
    quitAfterStartupCheck_ = false;
}

// The list opened by the user counts as a start-up check, so alarm-at-startup events show in it;
// recording the minute also keeps the next tick in that minute from opening a second window.
void AlarmScheduler::showAlarmList() {
    if (!table_) return;
    lastCheckWasStartup_ = true;
    const DateTime now = localNow();
    lastCheckHour_ = now.hour;
    lastCheckMinute_ = now.minute;
    lastCheckDate_ = now.date;
    if (host_.openAlarmWindow) host_.openAlarmWindow(ModeUser);
}

AlarmMoment AlarmScheduler::checkMoment() const {
    // The date is always today's, not the date of the last check.
    return AlarmMoment{lastCheckWasStartup_, lastCheckHour_, lastCheckMinute_, today()};
}

// ---- Alarm windows -----------------------------------------------------------------

void AlarmScheduler::alarmWindowOpened(AlarmWindowHandle window) {
    // Null and already-known windows are ignored, so each window is counted once.
    if (!window || !openWindows_.insert(window).second) return;
    ++openAlarmWindowCount_;
    ++alarmWindowCascade_;
}

void AlarmScheduler::alarmWindowClosed(AlarmWindowHandle window) {
    // Releasing the window's items lets a later window or tick claim them again; both counters
    // return to 0 with the last window.
    if (!window || openWindows_.erase(window) == 0) return;
    for (DueItem& item : due_.items())
        if (item.ownerWindow == window) item.ownerWindow = nullptr;
    if (--openAlarmWindowCount_ <= 0) {
        openAlarmWindowCount_ = 0;
        alarmWindowCascade_ = 0;
    }
}

bool AlarmScheduler::isAlarmWindowOpen(AlarmWindowHandle window) const {
    return openWindows_.count(window) != 0;
}

// The returned positions index the due list and stay valid only until the next rebuild or refresh.
std::vector<int32_t> AlarmScheduler::claimFiringItems(AlarmWindowHandle window,
                                                      const AlarmMoment& at, bool showAll) {
    std::vector<int32_t> claimed;
    for (int32_t i = 0; i < due_.count(); ++i) {
        if (!isItemDue(i, at, window, showAll)) continue;
        due_.items()[size_t(i)].ownerWindow = window;
        claimed.push_back(i);
    }
    return claimed;
}

bool AlarmScheduler::setAcknowledgeChecked(uint32_t eventKey, bool checked) {
    DueItem* item = due_.find(eventKey);
    if (!item) return false;
    item->acknowledgeChecked = checked ? 1 : 0;
    return true;
}

// Each item the window owns is released, then acknowledged when ticked or else snoozed when asked;
// every processed event gets a new ack stamp. A refresh, a view update and a save follow only when
// any item was processed.
void AlarmScheduler::dismissWindowItems(AlarmWindowHandle window, int32_t snoozeHours,
                                        int32_t snoozeMinutes, bool snooze) {
    if (!table_ || !window) return;
    const DateTime now = localNow();
    const Date t = now.date;
    const Date yesterday = previousDay(t);
    int processed = 0;
    for (DueItem& item : due_.items()) {
        if (item.ownerWindow != window) continue;
        item.ownerWindow = nullptr;
        int32_t e = eventIndexOf(item.eventKey);
        if (e < 0) continue;   // the event is gone
        StoredEvent& s = table_->events[size_t(e)];
        ++processed;
        item.snoozed = 0;
        // Example: occurrence on the 3rd, today the 5th: acknowledged through the 4th; an
        // occurrence on the 7th is acknowledged through the 7th.
        if (item.acknowledgeChecked) {
            // Acknowledging an overdue item acknowledges everything up to
            // yesterday; an upcoming one just that occurrence. An event with
            // no occurrence left keeps its date.
            if (std::optional<Date> o = nextDate(s))
                s.ev.setAckThroughDate(isBefore(*o, t) ? yesterday : *o);
        } else if (snooze) {
            // Bounded (0 .. 99 days) whatever the caller passes.
            const int64_t span = std::clamp<int64_t>(
                int64_t(std::max(0, snoozeHours)) * 60 + std::max(0, snoozeMinutes), 0,
                int64_t(99) * 24 * 60);
            // Example: now 23:50, snooze 15 minutes: minute 65, hour 24, so minute 5, one day on,
            // hour 0, giving tomorrow 00:05.
            int64_t minute = int64_t(now.minute) + span;
            int64_t hour = int64_t(now.hour) + minute / 60;
            minute %= 60;
            Date d = addDays(t, hour / 24);
            hour %= 24;
            item.snoozed = 1;
            item.snoozeMonth = d.month;
            item.snoozeDay = d.day;
            item.snoozeYear = d.year;
            item.snoozeHour = static_cast<int32_t>(hour);
            item.snoozeMinute = static_cast<int32_t>(minute);
        }
        // The stamp is set even for an item neither ticked nor snoozed, so today's alarm time does
        // not fire it again.
        setAckStamp(s.ev, now);
    }
    if (processed == 0) return;
    // A refresh rather than a full rebuild keeps the new snoozes and the other windows' ticks as
    // they are.
    refreshDueList();
    if (host_.refreshViews) host_.refreshViews();
    save();
}

// ---- Acknowledgment commands ---------------------------------------------------------

void AlarmScheduler::afterAcknowledgmentChange() {
    if (host_.refreshViews) host_.refreshViews();
    // Views are refreshed before the due list is rebuilt, and the save comes last.
    rebuildDueList();
    save();
}

bool AlarmScheduler::save() {
    // False with no table or no save callback installed.
    return table_ && host_.saveCalendar ? host_.saveCalendar(*table_) : false;
}

// The views' commands change the acknowledged-through date only: the ack
// stamp records an alarm window's dismissal (and the reset), so undoing an
// acknowledgment after today's alarm time lets that alarm fire again.
void AlarmScheduler::acknowledgeEvents(const std::vector<int32_t>& eventIndexes) {
    if (!table_) return;
    bool changed = false;
    for (int32_t i : eventIndexes) {
        if (i < 0 || i >= table_->count()) continue;
        StoredEvent& s = table_->events[size_t(i)];
        // With no occurrence left, a valid acknowledged date moves one day on; an invalid one
        // stays, and the event is still pinned.
        if (std::optional<Date> o = nextDate(s))
            s.ev.setAckThroughDate(*o);
        else if (isValidDate(s.ev.ackThroughDate()))
            s.ev.setAckThroughDate(nextDay(s.ev.ackThroughDate()));
        // Pinning keeps autoAcknowledge from moving this date backwards.
        s.ev.ackPinned = 1;
        changed = true;
    }
    if (changed) afterAcknowledgmentChange();
}

void AlarmScheduler::acknowledgeEvent(int32_t eventIndex) { acknowledgeEvents({eventIndex}); }

void AlarmScheduler::undoAcknowledgments(const std::vector<int32_t>& eventIndexes) {
    if (!table_) return;
    const DateTime now = localNow();
    bool changed = false;
    for (int32_t i : eventIndexes) {
        // Only events acknowledged through today or later are undone; this check also rejects
        // indexes outside the table.
        if (!isAcknowledgedThroughToday(i)) continue;
        Event& ev = table_->events[size_t(i)].ev;
        ev.setAckThroughDate(previousDay(now.date));
        ev.ackPinned = 1;
        changed = true;
    }
    if (changed) afterAcknowledgmentChange();
}

void AlarmScheduler::undoAcknowledgment(int32_t eventIndex) { undoAcknowledgments({eventIndex}); }

void AlarmScheduler::acknowledgeOccurrence(int32_t eventIndex, const Date& date) {
    if (!table_ || eventIndex < 0 || eventIndex >= table_->count() || !isValidDate(date)) return;
    Event& ev = table_->events[size_t(eventIndex)].ev;
    ev.setAckThroughDate(date);
    ev.ackPinned = 1;
    afterAcknowledgmentChange();
}

void AlarmScheduler::clearAcknowledgmentAt(int32_t eventIndex, const Date& date) {
    if (!table_ || eventIndex < 0 || eventIndex >= table_->count() || !isValidDate(date)) return;
    Event& ev = table_->events[size_t(eventIndex)].ev;
    // Unlike the acknowledge commands this leaves ackPinned as it is.
    ev.setAckThroughDate(previousDay(date));
    afterAcknowledgmentChange();
}

bool AlarmScheduler::isAcknowledgedThroughToday(int32_t eventIndex) const {
    if (!table_ || eventIndex < 0 || eventIndex >= table_->count()) return false;
    return ackDayNumber(table_->events[size_t(eventIndex)].ev) >= dayNumber(today());
}

// ---- Reset and start-up checks -----------------------------------------------------------

void AlarmScheduler::resetAllAcknowledgments() {
    // Besides moving acknowledgments back to yesterday, every event's e-mail sent date becomes
    // yesterday and its ack stamp now, so nothing dismissed earlier counts as dismissed today.
    if (!table_) return;
    const DateTime now = localNow();
    const Date y = previousDay(now.date);
    const int64_t yn = dayNumber(y);
    for (StoredEvent& s : table_->events) {
        Event& ev = s.ev;
        // Only backwards: an occurrence due since before yesterday that
        // nobody has seen stays unacknowledged.
        if (ackDayNumber(ev) > yn) ev.setAckThroughDate(y);
        ev.emailSentMonth = y.month;
        ev.emailSentDay = y.day;
        ev.emailSentYear = y.year;
        setAckStamp(ev, now);
    }
    save();
}

void AlarmScheduler::resetAllAcknowledgmentsCommand() {
    if (!table_) return;
    if (showMessage("Reset All Acknowledgments?", PromptButtons::YesNo, PromptIcon::Question) !=
        PromptAnswer::Yes)
        return;
    resetAllAcknowledgments();
    if (host_.refreshViews) host_.refreshViews();
    rebuildDueList();
}

// An ack stamp later than now means a dismissal was recorded at a time that has not yet come, as
// after the clock was set back; the user is offered a reset.
void AlarmScheduler::checkFutureNotifications() {
    if (!table_) return;
    const DateTime now = localNow();
    const Moment n = moment(now.date, now.hour, now.minute);
    bool future = std::any_of(table_->events.begin(), table_->events.end(),
                              [&](const StoredEvent& s) { return ackStamp(s.ev) > n; });
    if (!future) return;
    const std::string text =
        "Tavrin has detected one or more events were shown at a future date/time.  If your "
        "computer is currently set at the correct date/time you may wish to reset all "
        "acknowledgments.";
    const std::string question = "Would you like to reset all acknowledgments now?";
    // A host dialog, when installed, replaces the plain message box.
    bool yes = host_.askFutureNotifications
                   ? host_.askFutureNotifications(text, question)
                   : showMessage(text + "\n\n" + question, PromptButtons::YesNo,
                                 PromptIcon::Warning) == PromptAnswer::Yes;
    if (yes) resetAllAcknowledgments();
}

// ---- Tray tip -----------------------------------------------------------------------------

// The text is kept even while there is no icon yet, so the icon shows the due
// list from the moment it is added (start-up, "TaskbarCreated", Hide).
void AlarmScheduler::updateDueTrayTip() {
    if (!table_) return;
    // A start-up moment at 23:59 with showAll lists every item that fires at any time today,
    // start-up alarms included.
    const AlarmMoment endOfDay{true, 23, 59, today()};

    struct Row {
        int64_t day;
        const Event* ev;
        std::string name;
    };
    std::vector<Row> rows;
    for (int32_t i = 0; i < due_.count(); ++i) {
        if (!isItemDue(i, endOfDay, nullptr, true)) continue;
        const DueItem& item = due_.items()[size_t(i)];
        int32_t e = eventIndexOf(item.eventKey);
        // e is valid here because isItemDue has just resolved the same key.
        const Event& ev = table_->events[size_t(e)].ev;
        rows.push_back(Row{dayNumber(item.occurrence()), &ev, boundedName(ev)});
    }
    // The event list's "Next Date" order: by date; all-day events before
    // timed ones, timed ones by start time; then by name.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.day != b.day) return a.day < b.day;
        bool ta = a.ev->timed != 0, tb = b.ev->timed != 0;
        if (ta != tb) return !ta;
        if (ta) {
            int32_t sa = a.ev->startHour * 60 + a.ev->startMinute;
            int32_t sb = b.ev->startHour * 60 + b.ev->startMinute;
            if (sa != sb) return sa < sb;
        }
        return lessIgnoringCase(a.name, b.name);
    });

    const bool showTime = settingInt("alarmlist", "showtimeinname", 1) != 0;
    // The host's time format when set, otherwise the default one.
    const TimeFormat& format = host_.timeFormat ? host_.timeFormat : TimeFormat(defaultTimeFormat);
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    for (const Row& r : rows) {
        std::string line = r.name;
        if (showTime && r.ev->timed)
            line = "(" + format(r.ev->startHour, r.ev->startMinute, true) + ") " + line;
        lines.push_back(std::move(line));
    }
    trayTip_ = packTrayTip(lines);
    // With no tray icon the text is only stored; the icon picks it up when it is added.
    if (host_.trayIconExists && !host_.trayIconExists()) return;
    if (host_.setTrayTip) host_.setTrayTip(trayTip_);
}

// ---- The application's scheduler ---------------------------------------------------------------

AlarmScheduler& alarmScheduler() {
    // The one scheduler of the application; the free functions below forward to it.
    static AlarmScheduler scheduler;
    return scheduler;
}

void rebuildDueList() { alarmScheduler().rebuildDueList(); }
void refreshDueList() { alarmScheduler().refreshDueList(); }

}  // namespace tavrin
