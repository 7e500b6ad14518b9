// Finding events: the search of the "Find Events" dialog over the table, the
// order of its result rows and the texts of their cells.
//
// Result rows hold unique IDs: whatever happens to the table while the dialog
// is open, a row names its event or nothing (findEventByUniqueId), never
// another event.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/event_table.h"

namespace tavrin::editing {

// "&In:" (the combo's order).
enum class FindIn : int32_t { NameOnly = 0, NameAndComment = 1, CommentOnly = 2, AllFields = 3 };
// "S&earch:" (the combo's order).
enum class FindScope : int32_t {
    AllEvents = 0, DisplayedEvents = 1, AllOccurrences = 2, DisplayedOccurrences = 3
};
// view/findacktype; a stored value outside 0..2 counts as Both.
enum class AckFilter : int32_t { Both = 0, UnacknowledgedOnly = 1, AcknowledgedOnly = 2 };
AckFilter ackFilterFromSetting(int32_t value);

struct FindQuery {
    std::string text;   // "*" matches every event
    FindIn in = FindIn::NameOnly;
    Date from;
    Date through;
    FindScope scope = FindScope::AllEvents;
    AckFilter ack = AckFilter::Both;
};

struct FindRow {
    int32_t uniqueId = 0;
    Date date;   // the occurrence
};

// Whether the event passes the display filters of the views (types, hidden
// events, categories); used by the "Displayed Events" scopes.
using DisplayedFilter = std::function<bool(const StoredEvent&)>;

// The search, in table order, one row per event or per occurrence in the
// "(all occurrences)" scopes. An empty search text shows "Please enter some
// search text" and returns false (rows untouched); otherwise rows is replaced
// by the hits (unsorted) and true returned. Tombstones are never found. When
// memory runs out, "Insufficient memory error." ends the search and the rows
// found so far stay.
bool findEvents(const EventTable& table, const FindQuery& query, const DisplayedFilter& displayed,
                std::vector<FindRow>& rows);

// Whether the event's text fields hold the search text (already lower case,
// not empty) in the fields "In" names; "*" matches everything.
bool findTextMatches(const Event& e, const std::string& comment, const std::string& lowerText,
                     FindIn in);

// The result list's columns.
enum FindColumn : int32_t { FindName = 0, FindOccurrence = 1, FindComment = 2 };
struct FindSort {
    int32_t column = FindOccurrence;   // list/sortcolfind
    bool ascending = true;             // list/sortascfind 1; 2 = descending
};
// <0, 0, >0 like strcmp: the order of two rows for the sort column, negated
// for descending order. Rows whose events are gone compare by date only.
int compareFindRows(const EventTable& table, const FindRow& a, const FindRow& b, const FindSort& sort);
// Sorts the rows (stable) by compareFindRows.
void sortFindRows(const EventTable& table, std::vector<FindRow>& rows, const FindSort& sort);
// A header click: the current column flips the direction, another column
// sorts by it in the current direction.
FindSort headerClicked(FindSort sort, int32_t column);

// The cell texts: Name (CR LF shown as a blank) and Comment (its first 255
// characters, CR LF shown as blanks). The Occurrence cell is the date in the
// user's short format, which the caller formats.
std::string findNameCell(const Event& e);
std::string findCommentCell(const std::string& comment);

// The events of selected rows (in list order) for the commands that act on
// several: each event once, with the occurrence date of its first row; rows
// whose event is gone are skipped.
struct FoundEvent {
    int32_t index;
    Date date;
};
std::vector<FoundEvent> collectFoundEvents(const EventTable& table, const std::vector<FindRow>& rows);

// "Copy Search Results": each row's cells joined by tabs (at most 511
// characters each), each row ended by CR LF.
std::string searchResultsText(const std::vector<std::vector<std::string>>& rows);

}  // namespace tavrin::editing
