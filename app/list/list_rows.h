// The rows of the event list and their order: which events are listed (the
// display filter and an occurrence still to come), and the sort by any column
// in either direction. Sort keys are computed once per sort, so a list of
// 100,000 events fills and sorts at once.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/list/list_columns.h"

namespace tavrin::list {

struct ListRow {
    int32_t index = -1;     // the event's position in the table at the fill
    int32_t uniqueId = 0;
    Date next;              // its next occurrence after the acknowledged-through date
};

// Every event that passes `shown` (types, hidden events, categories) and has
// an occurrence after its acknowledged-through date, in table order.
std::vector<ListRow> listRows(const EventTable& table,
                              const std::function<bool(const StoredEvent&)>& shown);

enum class SortDirection : int32_t { Ascending = 1, Descending = 2 };

// Orders the rows by the column with that id. Descending order reverses every
// comparison, tie-breaks included; rows equal in every respect keep table order.
void sortRows(std::vector<ListRow>& rows, const EventTable& table, int32_t column,
              SortDirection direction, const CellContext& context);

// The comparison of two rows by the column, ascending: negative, 0 or positive.
// sortRows orders exactly as this does; it is kept for the tests and for
// callers that compare single pairs.
int compareRows(const ListRow& a, const ListRow& b, const EventTable& table, int32_t column,
                const CellContext& context);

}  // namespace tavrin::list
