// The event table: the one owner of every event and category of the calendar.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "event.h"
#include "secret.h"

namespace tavrin {

// An event with what it owns: its comment (without the terminating NUL the
// file stores; it may hold inner NUL bytes) and its deleted occurrences.
// ev.commentLength and ev.exceptionCount are kept equal to
// comment.size() + 1 and exceptions.size() by syncCounts().
struct StoredEvent {
    Event ev{};
    std::string comment;
    std::vector<ExceptionDate> exceptions;

    StoredEvent() = default;
    // The event of a whole current record (sizeof(Event) bytes), copied as it
    // is without clearing it first.
    explicit StoredEvent(const uint8_t* record) : ev(eventFromRecord(record)) {}
    static Event eventFromRecord(const uint8_t* record) {
        Event e;
        std::memcpy(&e, record, sizeof e);
        return e;
    }

    void syncCounts() {
        ev.commentLength = static_cast<int32_t>(comment.size() + 1);
        ev.exceptionCount = static_cast<int32_t>(exceptions.size());
    }
};

// Header values of the calendar file that belong to the table state.
struct CalendarHeader {
    uint8_t reserved[2] = {0, 0};
    int32_t version = 9;
    int32_t encrypted = 0;
};

struct EventTable {
    std::vector<StoredEvent> events;
    int32_t lastUniqueId = 0;
    std::vector<Category> categories;
    uint8_t categoryReserved[16] = {};
    int32_t selected = -1;   // index of the selected event, -1 = none
    CalendarHeader header;
    Secret password;

    int32_t count() const { return static_cast<int32_t>(events.size()); }
    void clear() {
        events.clear();
        events.shrink_to_fit();
        categories.clear();
        lastUniqueId = 0;
        selected = -1;
        for (auto& b : categoryReserved) b = 0;
        header = CalendarHeader{};
        password.clear();
    }
};

// Pre-fills the recurrence fields from the event's date, so that a change of
// frequency starts from a sensible rule; position is the week of the month of
// the "by position" rules (cut to the last).
void fillRecurrenceFromDate(Event& e, int32_t position);

// Puts a single-date event (pasted on a day or dropped on one) on `target`:
// a one-time Scheduled event takes the whole date; birthdays, anniversaries,
// holidays and yearly events take its month and day and keep their year, so
// ages stay right, unless the kept year makes no date (February 29 of a
// common year), when the target's year is taken. The yearly rule fields are
// left to the caller.
void placeOnDate(Event& e, const Date& target);

// Fills e with the new-event defaults for the date; minuteOfDay 0..1438 makes
// a timed event starting then, anything else an all-day event. The comment is
// empty and there are no deleted occurrences.
bool newEvent(Event& e, int32_t month, int32_t day, int32_t year, int32_t minuteOfDay);
inline bool newEvent(StoredEvent& s, int32_t month, int32_t day, int32_t year,
                     int32_t minuteOfDay) {
    s.comment.clear();
    s.exceptions.clear();
    return newEvent(s.ev, month, day, year, minuteOfDay);
}

// Appends a copy of the event with its comment and deleted occurrences, gives
// it uniqueId = lastUniqueId + 1 and advances lastUniqueId. Returns the new
// index, or -1 after "Insufficient memory error." (table unchanged).
int32_t addEvent(EventTable& table, const Event& e, const std::string& comment,
                 const std::vector<ExceptionDate>& exceptions);

int32_t findEventByUniqueId(const EventTable& table, int32_t id);
// The table indexes of the events with these unique IDs, in the same order, in
// one pass over the table; events that are gone are left out.
std::vector<int32_t> findEventsByUniqueIds(const EventTable& table, const std::vector<int32_t>& ids);

// Removes the event, or leaves an Outlook tombstone when Outlook sync is active
// and the event is known to Outlook. With logForGoogle the unique ID of a
// removed event goes to the Google delete log first.
void deleteEvent(EventTable& table, int32_t index, bool logForGoogle);
// deleteEvent for many events at once (indexes in any order, repeats ignored),
// with a single pass that closes the gaps; the removed events' unique IDs go
// to the Google delete log together, under one time stamp.
void deleteEvents(EventTable& table, const std::vector<int32_t>& indexes, bool logForGoogle);
// Hands the unique IDs of one delete command to the Google delete log at once.
void logGoogleDeletes(const std::vector<int32_t>& uniqueIds);

// Orders the table: all-day events first (by alarm time, then name ignoring
// case), then timed events by start time; the order is stable and the
// selection follows its record. O(n log n).
void sortEventTable(EventTable& table);
// The ordering rule of the sort: true when b must come before a.
bool sortsBefore(const Event& b, const Event& a);

void touchModified(Event& e);
void markChanged(Event& e);
void resetUniqueIds(EventTable& table);
void stampAll(EventTable& table);
void defaultCategories(EventTable& table);

// Position in the category list of the first of the event's category names
// that is a known category (case-insensitive), or -1.
int32_t firstKnownCategory(const EventTable& table, const std::string& categoriesText);
// Removes names equal (ignoring case) to an earlier one; true if the string changed.
bool removeDuplicateCategories(Event& e);


}  // namespace tavrin
