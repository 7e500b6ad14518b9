/*
 * Creates, finds, deletes and orders the event records of an EventTable and keeps its category
 * list. A new record takes its defaults from the "newevent" settings, and addEvent gives it its
 * unique ID from the table's lastUniqueId counter. Deletion reads the conduit settings on each
 * call. While Outlook sync is on, a record with an Outlook record ID becomes a tombstone in place.
 * Any other record is removed, and its unique ID can go to the Google delete log through the Env
 * hooks. Deleting and sorting keep the selected index on the same record.
 */
#include "event_table.h"

#include <algorithm>
#include <unordered_map>
#include <cctype>
#include <cstring>
#include <new>
#include <numeric>

#include "env.h"
#include "occurrence.h"

namespace tavrin {

namespace {

UtcStamp stampOf(const DateTime& t) {
    return UtcStamp{uint16_t(t.date.month), uint16_t(t.date.day), uint16_t(t.date.year),
                    uint16_t(t.hour), uint16_t(t.minute), uint16_t(t.second)};
}

int32_t clampedSetting(const char* key, int32_t def, int32_t lo, int32_t hi, int32_t outside) {
    int32_t v = settingInt("newevent", key, def);
    // An out-of-range value takes the outside value, not the nearer bound: alarmdays 150 gives 0,
    // alarmhour 24 gives 8.
    return v < lo || v > hi ? outside : v;
}

int compareIgnoringCase(const char* a, const char* b, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        // Equal characters that are both zero mean both strings ended, so bytes after the NUL are
        // never compared; reaching size without a NUL counts as equal.
        if (ca == 0) return 0;
    }
    return 0;
}

}  // namespace

void fillRecurrenceFromDate(Event& e, int32_t position) {
    // An invalid start date falls back to weekday 0. The weekday picks the one bit in weeklyDays
    // and, offset by 3, the matching weekday value of DayKind.
    int32_t weekday = isValidDate(e.month, e.day, e.year) ? dayOfWeek(e.month, e.day, e.year) : 0;
    // Only positions past Last are clamped; a negative one is stored as given.
    if (position > Last) position = Last;
    e.dailyWeekdaysOnly = 0;
    e.dailyInterval = 1;
    e.weeklyInterval = 1;
    e.weeklyDays = 1 << weekday;
    e.monthlyByPosition = 0;
    e.yearlyByPosition = 0;
    e.monthlyPosition = position;
    e.yearlyPosition = position;
    e.monthlyDayKind = weekday + 3;
    e.yearlyDayKind = weekday + 3;
    e.monthlyPositionInterval = 1;
    e.monthlyDateInterval = 1;
    e.monthlyDate = e.day;
    e.yearlyDate = e.day;
    e.yearlyPositionMonth = e.month;
    e.yearlyMonth = e.month;
}

void placeOnDate(Event& e, const Date& target) {
    e.month = target.month;
    e.day = target.day;
    // A recurring event keeps its own year unless the new month and day are invalid in it, as 2/29
    // in a non-leap year; then the target year is taken.
    if ((e.type == Scheduled && e.frequency == OneTime) || !isValidDate(e.month, e.day, e.year))
        e.year = target.year;
}

bool newEvent(Event& e, int32_t month, int32_t day, int32_t year, int32_t minuteOfDay) {
    std::memset(&e, 0, sizeof e);
    // A negative minute or 1439 leaves the event untimed.
    if (minuteOfDay >= 0 && minuteOfDay <= 1438) {
        e.timed = 1;
        e.startHour = minuteOfDay / 60;
        e.startMinute = minuteOfDay % 60;
        // Minute 600 with the default 30 gives 10:00 to 10:30. The end is capped at 23:59 and
        // raised back to the start for a negative duration.
        int32_t end = minuteOfDay + settingInt("newevent", "defaultduration", 30);
        if (end > 1439) end = 1439;
        if (end < minuteOfDay) end = minuteOfDay;
        e.endHour = end / 60;
        e.endMinute = end % 60;
    }
    e.month = month;
    e.day = day;
    e.year = year;
    e.commentLength = 1;
    e.type = settingInt("newevent", "lastnewtype", Scheduled);
    // A stored last type outside Birthday..Holiday falls back to Scheduled.
    if (e.type < Birthday || e.type > Holiday) e.type = Scheduled;
    e.holidayRule = -1;
    e.frequency = OneTime;

    // The week of the month gives the position: days 1-7 first, day 23 gives (23-1)/7 = 3, fourth,
    // and days 29-31 give Last.
    fillRecurrenceFromDate(e, day >= 1 ? (day - 1) / 7 : 0);
    e.yearlyInterval = 1;
    e.endMonth = e.endDay = e.endYear = -1;

    DateTime now = localNow();
    Date yesterday = previousDay(now.date);
    e.setAckThroughDate(yesterday);
    e.emailSentMonth = yesterday.month;
    e.emailSentDay = yesterday.day;
    e.emailSentYear = yesterday.year;
    e.ackStampMonth = now.date.month;
    e.ackStampDay = now.date.day;
    e.ackStampYear = now.date.year;
    e.ackStampHour = now.hour;
    e.ackStampMinute = now.minute;
    e.ackPinned = 0;
    e.shown = 1;

    e.emailEnabled = settingInt("newevent", "email", 0);
    e.emailDaysPrior = settingInt("newevent", "emaildays", 0);
    setField(e.emailTo, settingText("newevent", "emailto", ""));
    e.emailIncludeEnabled = settingInt("newevent", "emailinc", 0);
    setField(e.emailIncludeFile, settingText("newevent", "emailincfile", ""));
    e.emailAttachEnabled = settingInt("newevent", "emailatt", 0);
    setField(e.emailAttachFile, settingText("newevent", "emailattfile", ""));
    e.emailPrompt = settingInt("newevent", "emailprompt", 1);
    e.alarmDaysPrior = clampedSetting("alarmdays", 3, 0, 99, 0);
    e.alarmAtStartup = settingInt("newevent", "alarmboot", 1);
    e.alarmAtTime = settingInt("newevent", "alarmtime", 0);
    e.alarmHour = clampedSetting("alarmhour", 8, 0, 23, 8);
    e.alarmMinute = clampedSetting("alarmmin", 0, 0, 59, 0);
    e.alarmSoundEnabled = settingInt("newevent", "alarmsound", 0);
    setField(e.alarmSoundFile, settingText("newevent", "alarmsoundfile", ""));

    e.handheldSyncFlags = 1;
    e.outlookSyncFlags = 1;
    e.outlookReminderAdvance = 5;
    e.exceptionCount = 0;
    e.uniqueId = 0;   // set by addEvent (lastUniqueId + 1)
    UtcStamp stamp = stampOf(utcNow());
    e.modified = stamp;
    e.created = stamp;
    return true;
}

int32_t addEvent(EventTable& table, const Event& e, const std::string& comment,
                 const std::vector<ExceptionDate>& exceptions) {
    try {
        StoredEvent s;
        s.ev = e;
        s.comment = comment;
        s.exceptions = exceptions;
        s.syncCounts();
        // The ID is set before the push, but the counter moves only after the push succeeds. A
        // failed allocation therefore leaves lastUniqueId unchanged and returns -1 after the
        // message.
        s.ev.uniqueId = table.lastUniqueId + 1;
        table.events.push_back(std::move(s));
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.");
        return -1;
    }
    ++table.lastUniqueId;
    return table.count() - 1;
}

int32_t findEventByUniqueId(const EventTable& table, int32_t id) {
    for (int32_t i = 0; i < table.count(); ++i)
        if (table.events[size_t(i)].ev.uniqueId == id) return i;
    return -1;
}

std::vector<int32_t> findEventsByUniqueIds(const EventTable& table,
                                           const std::vector<int32_t>& ids) {
    std::unordered_map<int32_t, int32_t> indexOf;
    indexOf.reserve(table.events.size());
    for (int32_t i = 0; i < table.count(); ++i)
        indexOf.emplace(table.events[size_t(i)].ev.uniqueId, i);   // the first of duplicates
    std::vector<int32_t> out;
    out.reserve(ids.size());
    // IDs with no record are skipped, so the result can be shorter than ids and need not line up
    // with it; a repeated ID gives its index twice.
    for (int32_t id : ids) {
        auto it = indexOf.find(id);
        if (it != indexOf.end()) out.push_back(it->second);
    }
    return out;
}

namespace {

bool outlookSyncActive() {
    // Both flags must be 1; the installed flag defaults to off, the enabled flag to on.
    return settingInt("conduit", "outinst", 0) == 1 && settingInt("conduit", "outen", 1) == 1;
}

// An event known to Outlook stays as a tombstone while Outlook sync is active.
bool keptAsTombstone(Event& e, bool outlookActive) {
    if (!outlookActive || e.outlookRecordId == 0) return false;
    // Setting bit 1 makes isTombstone true and clearing the handheld byte and ID detaches it from
    // the handheld side; the record stays in the table.
    e.outlookSyncFlags |= 2;
    e.handheldSyncFlags = 0;
    e.handheldRecordId = 0;
    return true;
}

}  // namespace

void deleteEvent(EventTable& table, int32_t index, bool logForGoogle) {
    if (index < 0 || index >= table.count()) return;
    Event& e = table.events[size_t(index)].ev;
    // A tombstoned record is neither logged for Google nor removed, and the selection is left
    // alone.
    if (keptAsTombstone(e, outlookSyncActive())) return;
    if (logForGoogle && env().logGoogleDelete) env().logGoogleDelete(e.uniqueId);
    table.events.erase(table.events.begin() + index);
    // The selection follows its record: cleared if it was the deleted one, one lower if it stood
    // after it.
    if (table.selected == index) table.selected = -1;
    else if (table.selected > index) --table.selected;
}

void logGoogleDeletes(const std::vector<int32_t>& uniqueIds) {
    if (uniqueIds.empty()) return;
    if (env().logGoogleDeletes) {
        env().logGoogleDeletes(uniqueIds);
        return;
    }
    if (env().logGoogleDelete)
        for (int32_t id : uniqueIds) env().logGoogleDelete(id);
}

void deleteEvents(EventTable& table, const std::vector<int32_t>& indexes, bool logForGoogle) {
    const bool outlookActive = outlookSyncActive();
    // Marks by original position, so every index refers to the table before the call and a
    // repeated index counts once.
    std::vector<char> gone(table.events.size(), 0);
    std::vector<int32_t> logged;
    for (int32_t index : indexes) {
        if (index < 0 || index >= table.count() || gone[size_t(index)]) continue;
        Event& e = table.events[size_t(index)].ev;
        if (keptAsTombstone(e, outlookActive)) continue;
        if (logForGoogle) logged.push_back(e.uniqueId);
        gone[size_t(index)] = 1;
    }
    // The whole batch goes to the log in one call, before any record moves.
    logGoogleDeletes(logged);
    int32_t kept = 0, selected = -1;
    for (int32_t i = 0; i < table.count(); ++i) {
        if (gone[size_t(i)]) continue;
        if (i == table.selected) selected = kept;
        // Survivors close up in their original order; the selection moves with its record or
        // becomes -1 if that record went.
        if (kept != i) table.events[size_t(kept)] = std::move(table.events[size_t(i)]);
        ++kept;
    }
    table.events.resize(size_t(kept));
    table.selected = selected;
}

bool sortsBefore(const Event& next, const Event& current) {
    // An all-day record sorts before a timed one. Timed ones order by start time, and all-day ones
    // by alarm time, then by name ignoring case.
    if (current.timed != next.timed) return current.timed != 0;
    if (current.timed) return isTimeBefore(next.startHour, next.startMinute, current.startHour,
                                           current.startMinute);
    if (next.alarmHour != current.alarmHour || next.alarmMinute != current.alarmMinute)
        return isTimeBefore(next.alarmHour, next.alarmMinute, current.alarmHour,
                            current.alarmMinute);
    return compareIgnoringCase(next.name, current.name, sizeof next.name) < 0;
}

// A stable sort gives exactly the order of the bubble sort: both only ever
// move a record past one that must come after it, so records that compare
// equal keep their order. The sort runs over small keys (timed flag, the
// minute that orders, the name folded to lower case) so that it never walks
// the 2 KB records; the records move once, at the end.
void sortEventTable(EventTable& table) {
    const size_t n = table.events.size();
    if (n < 2) return;
    struct Key {
        int32_t timed;
        int32_t hour;
        int32_t minute;
        uint32_t index;
        std::string name;   // compared only between all-day events
    };
    std::vector<Key> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const Event& e = table.events[i].ev;
        Key& k = keys[i];
        k.timed = e.timed ? 1 : 0;
        k.index = uint32_t(i);
        // Timed keys order by start time, all-day keys by alarm time, as in sortsBefore.
        if (k.timed) {
            k.hour = e.startHour;
            k.minute = e.startMinute;
        } else {
            k.hour = e.alarmHour;
            k.minute = e.alarmMinute;
            k.name = fieldText(e.name);
            for (char& c : k.name) c = char(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.timed != b.timed) return a.timed < b.timed;
        if (a.hour != b.hour) return a.hour < b.hour;
        if (a.minute != b.minute) return a.minute < b.minute;
        // Timed records with the same start compare equal, so the stable sort keeps their order.
        if (a.timed) return false;
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    // Apply the permutation in place, one cycle at a time: position i
    // receives the record that stood at keys[i].index.
    int32_t selected = -1;
    std::vector<bool> placed(n, false);
    for (size_t start = 0; start < n; ++start) {
        if (placed[start]) continue;
        if (keys[start].index == start) {
            placed[start] = true;
            continue;
        }
        StoredEvent carried = std::move(table.events[start]);
        size_t at = start;
        // Walks one cycle: each position takes the record from keys[at].index until the cycle
        // returns to start, which takes the carried record. With indexes [2,0,1]: 0 takes old 2, 2
        // takes old 1, 1 takes old 0.
        while (keys[at].index != start) {
            table.events[at] = std::move(table.events[keys[at].index]);
            placed[at] = true;
            at = keys[at].index;
        }
        table.events[at] = std::move(carried);
        placed[at] = true;
    }
    for (size_t i = 0; i < n; ++i)
        if (int32_t(keys[i].index) == table.selected) selected = int32_t(i);
    if (table.selected >= 0) table.selected = selected;
}

void touchModified(Event& e) { e.modified = stampOf(utcNow()); }

void markChanged(Event& e) {
    e.handheldSyncFlags = 1;
    // Assigning 1 also clears bit 1, so a tombstone marked changed is no longer a tombstone.
    e.outlookSyncFlags = 1;
}

void resetUniqueIds(EventTable& table) {
    // Numbers run 1..count in table order, so the next added record gets count + 1.
    for (int32_t i = 0; i < table.count(); ++i) table.events[size_t(i)].ev.uniqueId = i + 1;
    table.lastUniqueId = table.count();
}

void stampAll(EventTable& table) {
    // One stamp serves all records, so every modified and created time is identical afterwards.
    UtcStamp stamp = stampOf(utcNow());
    for (auto& s : table.events) {
        s.ev.modified = stamp;
        s.ev.created = stamp;
        normaliseExceptions(s);
    }
}

void defaultCategories(EventTable& table) {
    table.categories.clear();
    for (const char* name : {"Business", "Personal"}) {
        // Value-initialised, so both colour fields are empty, which means the default colour.
        Category c{};
        setField(c.name, name);
        c.border = 0;
        c.filterSelected = 1;
        table.categories.push_back(c);
    }
    std::memset(table.categoryReserved, 0, sizeof table.categoryReserved);
}

int32_t firstKnownCategory(const EventTable& table, const std::string& categoriesText) {
    for (const std::string& name : parseCategoryList(categoriesText)) {
        // Names are tried in their order in the text, so "Personal, Business" returns Personal's
        // index; empty pieces are skipped, and -1 means none is known.
        if (name.empty()) continue;
        for (size_t i = 0; i < table.categories.size(); ++i)
            if (sameCategoryName(name, fieldText(table.categories[i].name)))
                return int32_t(i);
    }
    return -1;
}

bool removeDuplicateCategories(Event& e) {
    std::vector<std::string> names = parseCategoryList(fieldText(e.categories));
    std::vector<std::string> kept;
    bool removed = false;
    for (const std::string& name : names) {
        bool duplicate = false;
        for (const std::string& k : kept)
            if (sameCategoryName(k, name)) duplicate = true;
        // The first spelling is kept, and later names equal to it ignoring case are dropped; two
        // empty pieces also count as duplicates.
        if (duplicate) removed = true;
        else kept.push_back(name);
    }
    // With no duplicate the field stays exactly as it was, spacing included.
    if (!removed) return false;
    std::string joined;
    for (const std::string& name : kept) {
        std::string next = joined.empty() ? name : joined + ", " + name;
        // A name that would push the text past 255 characters is left out, though a later, shorter
        // one can still fit.
        if (next.size() > 255) continue;
        joined = next;
    }
    setField(e.categories, joined);
    return true;
}

}  // namespace tavrin
