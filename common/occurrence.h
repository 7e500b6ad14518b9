// When events happen: the occurrence engine.
//
// Every question of when an event happens is answered here, on demand, from
// the rule fields of the event; nothing is materialised. All arithmetic runs
// on day numbers (dates.h), every rule jumps straight to the right week, month
// or year, and every search stops at the end of 2200.
//
// Damaged rules (an interval of 0, a month, position or day kind out of
// range, a start date that is no date) give no occurrences; they never divide
// by zero, index out of bounds or show a message.
//
// February 29 birthdays and anniversaries fall on February 28 in common years
// (the date, the age and the caption all follow that rule), so the engine never
// hands out an invalid date.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "event_table.h"

namespace tavrin {

// ---- Questions about one event ----------------------------------------------

// The first date on or after `from` on which the event occurs, or none.
// Tombstones have no occurrences. Deleted occurrences are skipped.
std::optional<Date> nextOccurrence(const StoredEvent& e, const Date& from);
std::optional<Date> nextOccurrence(const Event& e, const std::vector<ExceptionDate>& exceptions,
                                   const Date& from);
// The same with the deleted occurrences ignored: the bare rule.
std::optional<Date> nextRuleOccurrence(const Event& e, const Date& from);

// Whether the event occurs on the date (nextOccurrence(e, date) == date).
bool occursOn(const StoredEvent& e, const Date& date);
bool occursOn(const Event& e, const std::vector<ExceptionDate>& exceptions, const Date& date);

// Every occurrence in first..last (both inclusive), in date order, computed in
// one pass over the range (for month and year grids). `out` is cleared first.
void occurrencesInRange(const StoredEvent& e, const Date& first, const Date& last,
                        std::vector<Date>& out);
std::vector<Date> occurrencesInRange(const StoredEvent& e, const Date& first, const Date& last);
// The same as day numbers (dates.h), for grids indexed by day.
void occurrenceDaysInRange(const StoredEvent& e, const Date& first, const Date& last,
                           std::vector<int64_t>& out);
// The same between two day numbers (dayNumber of real dates), for a grid
// that asks every event about one range.
void occurrenceDaysInRange(const StoredEvent& e, int64_t firstDay, int64_t lastDay,
                           std::vector<int64_t>& out);

// The next occurrence after the acknowledged-through date: the "Next Date" of
// the lists and the date alarms and e-mail reminders work towards. An
// acknowledged-through date that is no date counts as nothing acknowledged.
std::optional<Date> nextDate(const StoredEvent& e);
// Days from today to nextDate, or none.
std::optional<int32_t> daysUntil(const StoredEvent& e, const Date& today);

// An occurrence is acknowledged when it lies on or before the
// acknowledged-through date.
bool isAcknowledged(const Event& e, const Date& occurrence);

// Age on the date: years since `year`, one less before the month/day of the
// event (February 29 counts as February 28 in common years); 0 when the event
// has no year, never below 0. "Current Age" is age(e, today), "Next Age" that
// plus one.
int32_t age(const Event& e, const Date& on);
// "st", "nd", "rd" or "th" for the number.
const char* ordinalSuffix(int32_t n);

// ---- Captions ----------------------------------------------------------------

// Formats a time of day the way the user's locale does, without seconds; with
// withMarker false the AM/PM marker is left out. The Windows build passes the
// locale's format; defaultTimeFormat gives "9:05 AM" / "9:05".
using TimeFormat = std::function<std::string(int32_t hour, int32_t minute, bool withMarker)>;
std::string defaultTimeFormat(int32_t hour, int32_t minute, bool withMarker);

// Timed-event display formats of the view options (bits).
constexpr int32_t kTimeAboveEvent = 0x08;
constexpr int32_t kTimeAndEventSameLine = 0x10;
constexpr int32_t kStartTimeAndEventSameLine = 0x20;
constexpr int32_t kStartTimeNoMarkerSameLine = 0x40;

struct OccurrenceCaption {
    std::string timeLine;   // empty except for timed events shown "Time above event"
    std::string caption;
};
// The lines every calendar view, tooltip and printout draws for the occurrence
// of the event on the date.
OccurrenceCaption occurrenceCaption(const Event& e, const Date& occurrence,
                                    int32_t timedDisplayFormat,
                                    const TimeFormat& timeFormat = defaultTimeFormat);

// ---- Maintenance of deleted occurrences --------------------------------------

// How the user answered the "Delete Occurrence on date" / "Delete All
// Occurrences" choice.
enum class DeleteScope { Occurrence, WholeEvent, Cancel };
// The choice as a Prompt question: Yes = "Delete Occurrence on date", No =
// "Delete All Occurrences", Cancel = neither.
DeleteScope askDeleteScope(const Event& e, const Date& date);

enum class DeleteOccurrenceResult {
    OccurrenceDeleted,   // the date became a deleted occurrence
    EventDeleted,        // the whole event went (deleteEvent, logged for Google)
    AlreadyDeleted,      // "Error: Occurrence on this date has already been deleted" was shown
    Cancelled,           // the user chose neither
    Failed               // no such event
};
// Deletes the occurrence on `date` of the event at `index`. A recurring
// Scheduled event with at least two occurrences asks `ask` (default
// askDeleteScope): the occurrence becomes a deleted date (already deleted:
// "Error: Occurrence on this date has already been deleted"), or the whole
// event goes. Any other event (one time, a single occurrence left, birthdays,
// anniversaries, holidays) is deleted whole after "Delete '%s' %s Event?",
// which is asked only while the prompts/askdelete setting is on. Deleted
// events are logged for Google. The caller re-sorts, refreshes and saves when
// something changed.
DeleteOccurrenceResult deleteOccurrence(
    EventTable& table, int32_t index, const Date& date,
    const std::function<DeleteScope(const Event&, const Date&)>& ask = askDeleteScope);

// Drops deleted occurrences that are no dates or duplicates, folds deleted
// leading occurrences of a Scheduled event into its start date, and drops
// deleted occurrences that are no longer occurrences of the rule. An event
// with no occurrence left keeps its start date and its deleted occurrences.
// True if anything changed.
bool normaliseExceptions(StoredEvent& e);

}  // namespace tavrin
