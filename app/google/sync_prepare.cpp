/*
 * Readies the event table for the Google sync helper and decides when the timer starts a sync.
 * prepareTableForSync runs three passes in order: it tidies exceptions, deletes repeating
 * Scheduled events with no occurrence from their start date, and pulls back timed end times that
 * fall before the start. It reports whether any pass changed something.
 */
#include "app/google/sync_prepare.h"

#include "common/occurrence.h"

namespace tavrin::google {

namespace {

int64_t secondsOf(const DateTime& t) {
    return dayNumber(t.date) * 86400 + int64_t(t.hour) * 3600 + int64_t(t.minute) * 60 + t.second;
}

}  // namespace

bool prepareTableForSync(EventTable& table) {
    bool changed = false;
    for (StoredEvent& s : table.events) changed |= normaliseExceptions(s);
    // The loop runs backwards so that deleting index i leaves the indexes still to visit
    // unchanged.
    for (int32_t i = table.count() - 1; i >= 0; --i) {
        const StoredEvent& s = table.events[size_t(i)];
        if (s.ev.type != Scheduled || s.ev.frequency == OneTime) continue;
        if (nextOccurrence(s, s.ev.startDate())) continue;
        deleteEvent(table, i, true);
        changed = true;
    }
    for (StoredEvent& s : table.events) {
        Event& e = s.ev;
        if (!e.timed) continue;
        // Times compare as minutes of the day: 14:30 to 9:15 compares 555 with 870, so the end
        // becomes 14:30.
        if (e.endHour * 60 + e.endMinute < e.startHour * 60 + e.startMinute) {
            e.endHour = e.startHour;
            e.endMinute = e.startMinute;
            changed = true;
        }
    }
    return changed;
}

bool autoSyncDue(const AutoSyncState& s) {
    if (!s.autoEnabled || !s.configured || s.busy || !s.idle) return false;
    int32_t minutes = s.minutes < 1 ? 1 : s.minutes > 9999 ? 9999 : s.minutes;
    // With 60 minutes at least 3600 seconds must pass; a last time later than now gives a negative
    // difference, so no sync is due.
    return secondsOf(s.now) - secondsOf(s.last) >= int64_t(minutes) * 60;
}

}  // namespace tavrin::google
