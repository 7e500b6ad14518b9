/*
 * Decides which events may be dragged to another day and carries out a drop. dropEventOnDate
 * checks the index, the target date and isDragMovable, and requires an occurrence in the shown
 * year. It then builds a copy placed on the target, gives it a fresh sync identity and timestamps,
 * and adds it. Without `copy` it deletes the original, then re-sorts and looks the new event up
 * again by unique ID.
 */
#include "app/views/month_drag.h"

#include "common/env.h"
#include "common/occurrence.h"

namespace tavrin::views {

namespace {

// The fields are ordered month, day, year, hour, minute, second, as UtcStamp takes them.
UtcStamp stampNow() {
    DateTime t = utcNow();
    return {uint16_t(t.date.month), uint16_t(t.date.day), uint16_t(t.date.year),
            uint16_t(t.hour), uint16_t(t.minute), uint16_t(t.second)};
}

}  // namespace

bool isDragMovable(const Event& e, const std::vector<ExceptionDate>& exceptions) {
    if (e.isTombstone()) return false;
    switch (e.type) {
    case Birthday:
    case Anniversary:
        return true;
    case Scheduled:
        if (e.frequency == OneTime) return true;
        // A yearly event may move only when it repeats by date (yearlyByPosition 0) and has no
        // exceptions.
        return e.frequency == Yearly && e.yearlyByPosition == 0 && exceptions.empty();
    case Holiday:
        return e.holidayRule < 0 && e.yearlyByPosition == 0 && exceptions.empty();
    default:
        return false;
    }
}

DropOutcome dropEventOnDate(EventTable& table, int32_t index, const Date& target,
                            int32_t shownYear, bool copy) {
    DropOutcome out;
    // A bad index or an invalid target returns the default outcome, Ignored.
    if (index < 0 || index >= table.count() || !isValidDate(target)) return out;
    const StoredEvent& original = table.events[size_t(index)];
    if (!isDragMovable(original.ev, original.exceptions)) return out;

    // This is the first occurrence from 1 January of the shown year. If none exists, or it falls
    // in a later year, the drop is refused.
    std::optional<Date> occurrence = nextOccurrence(original, Date{1, 1, shownYear});
    if (!occurrence || occurrence->year != shownYear) {
        out.result = DropResult::NoOccurrence;
        return out;
    }

    Event e = original.ev;
    placeOnDate(e, target);
    // Yearly kinds also take the target's month and day, so later repeats follow the new date.
    bool yearly = (e.type == Scheduled && e.frequency == Yearly) || e.type == Holiday;
    if (yearly) {
        e.yearlyMonth = target.month;
        e.yearlyDate = target.day;
    }
    // An acknowledged original makes the copy acknowledged through the target; otherwise the ack
    // date stops the day before, so the target stays due.
    bool covered = isAcknowledged(original.ev, *occurrence);
    e.setAckThroughDate(covered ? target : previousDay(target));

    // A new event for every sync partner, never a second event tied to the
    // original's appointment.
    e.handheldSyncFlags = 1;
    e.outlookSyncFlags = 1;
    e.handheldRecordId = 0;
    e.outlookRecordId = 0;
    e.outlookChild = 0;
    UtcStamp now = stampNow();
    e.created = now;
    e.modified = now;

    // The copy carries the original's comment and exceptions; a negative result means the add
    // failed.
    int32_t added = addEvent(table, e, original.comment, original.exceptions);
    if (added < 0) {
        out.result = DropResult::Failed;
        return out;
    }
    // The unique ID is read now because the delete and the sort shift indices.
    out.uniqueId = table.events[size_t(added)].ev.uniqueId;
    if (!copy) deleteEvent(table, index, true);
    sortEventTable(table);
    // The sort moves the new event, so its index is found again by unique ID.
    out.index = findEventByUniqueId(table, out.uniqueId);
    out.result = copy ? DropResult::Copied : DropResult::Moved;
    return out;
}

}  // namespace tavrin::views
