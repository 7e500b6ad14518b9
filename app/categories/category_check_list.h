// The rows of the category check lists: "Select Categories" for one record or
// for several events, and "Category Filter". The dialogs keep these rows in
// their own table; the list control only shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/event_table.h"

namespace tavrin::categories {

// The check image of a row (the list control's state image index).
enum class CheckState : int32_t { Unchecked = 1, Checked = 2, Partial = 3 };

struct CheckRow {
    std::string name;            // the bare name
    bool notInList = false;      // a name of an event text that no category has
    CheckState initial = CheckState::Unchecked;
    CheckState state = CheckState::Unchecked;
    int32_t carriedBy = 0;       // several events: how many carry the name
};

// The text the row shows: the name, or "%s (Not in Category List)".
std::string checkRowText(const CheckRow& row);

// A click on the check image or the space bar. A row whose name some but not
// all of `eventCount` events carry cycles partly checked -> unchecked ->
// checked -> partly checked; any other row toggles between checked and
// unchecked.
void toggleCheckRow(CheckRow& row, int32_t eventCount);
void setAllRows(std::vector<CheckRow>& rows, CheckState state);
bool rowsChanged(const std::vector<CheckRow>& rows);

// "Select Categories" for one record's text: first the names that no category
// has (checked), then every category in list order, checked when the text
// holds it.
std::vector<CheckRow> recordRows(const EventTable& table, const std::string& categoriesText);
// The record's new text: the checked rows in row order, joined.
std::string recordTextFromRows(const std::vector<CheckRow>& rows);

// "Select Categories" for several events by table index: every category in
// list order, then each name of the events' texts that no category has (once,
// ignoring case). Indexes outside the table are skipped.
std::vector<CheckRow> eventRows(const EventTable& table, const std::vector<int32_t>& indexes);
// Rewrites the texts of the events from the rows (a partly checked name stays
// where it was); stops at an index outside the table. True when any text was
// rewritten. Modification times and sync bytes are left alone.
bool applyEventRows(EventTable& table, const std::vector<int32_t>& indexes,
                    const std::vector<CheckRow>& rows);

// "Category Filter": the first row is "<All Others>", then every category in
// list order, checked by its filterSelected flag.
constexpr const char* kAllOthersText = "<All Others>";
std::vector<CheckRow> filterRows(const EventTable& table, bool allOthersChecked);
// Stores the checks back into the categories' flags and `allOthers`; true when
// any of them or the type changed.
bool applyFilterRows(EventTable& table, const std::vector<CheckRow>& rows, int32_t newType,
                     int32_t& type, int32_t& allOthers);

}  // namespace tavrin::categories
