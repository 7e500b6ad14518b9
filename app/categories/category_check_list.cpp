/*
 * Builds, toggles and stores back the rows of the category check lists. recordRows and eventRows
 * turn event category texts and the table's category list into rows whose initial and state start
 * equal. toggleCheckRow and setAllRows change only state, rowsChanged compares the two, and
 * recordTextFromRows or applyEventRows write the checked names back through joinCategoryNames.
 * filterRows and applyFilterRows do the same for the filter flags, with row 0 standing for the
 * other categories, so rows must keep the order their builder gave them.
 */
#include "category_check_list.h"

#include "categories.h"

namespace tavrin::categories {

std::string checkRowText(const CheckRow& row) {
    return row.notInList ? row.name + " (Not in Category List)" : row.name;
}

void toggleCheckRow(CheckRow& row, int32_t eventCount) {
    // Mixed only with more than one event and a name carried by some but not all of them. With 3
    // events, carriedBy 2 is mixed, while carriedBy 0 or 3, or a record or filter list (eventCount
    // 1), toggles between two states.
    const bool mixed = eventCount > 1 && row.carriedBy > 0 && row.carriedBy < eventCount;
    if (mixed) {
        switch (row.state) {
        case CheckState::Partial: row.state = CheckState::Unchecked; break;
        case CheckState::Unchecked: row.state = CheckState::Checked; break;
        case CheckState::Checked: row.state = CheckState::Partial; break;
        }
        return;
    }
    // A Partial row that is not mixed goes to Unchecked here, because only Unchecked leads to
    // Checked.
    row.state = row.state == CheckState::Unchecked ? CheckState::Checked : CheckState::Unchecked;
}

void setAllRows(std::vector<CheckRow>& rows, CheckState state) {
    for (CheckRow& r : rows) r.state = state;
}

bool rowsChanged(const std::vector<CheckRow>& rows) {
    for (const CheckRow& r : rows)
        if (r.state != r.initial) return true;
    return false;
}

std::vector<CheckRow> recordRows(const EventTable& table, const std::string& categoriesText) {
    std::vector<std::string> names = parseCategoryList(categoriesText);
    std::vector<CheckRow> rows;
    std::vector<std::string> outside;
    for (const std::string& n : names) {
        // Each outside name gets one row: an empty name, one the list has (ignoring case) or one
        // already collected is skipped, so "Trip, trip" gives a single row.
        if (n.empty() || findCategory(table, n) >= 0 || containsCategoryName(outside, n)) continue;
        outside.push_back(n);
        CheckRow r;
        r.name = n;
        r.notInList = true;
        r.initial = r.state = CheckState::Checked;
        rows.push_back(r);
    }
    // Categories follow the outside names in list order, each checked by a case-insensitive match
    // against the parsed text.
    for (const Category& c : table.categories) {
        CheckRow r;
        r.name = fieldText(c.name);
        r.initial = r.state =
            containsCategoryName(names, r.name) ? CheckState::Checked : CheckState::Unchecked;
        rows.push_back(r);
    }
    return rows;
}

std::string recordTextFromRows(const std::vector<CheckRow>& rows) {
    std::vector<std::string> names;
    for (const CheckRow& r : rows)
        if (r.state == CheckState::Checked) names.push_back(r.name);
    return joinCategoryNames(names);
}

std::vector<CheckRow> eventRows(const EventTable& table, const std::vector<int32_t>& indexes) {
    std::vector<std::vector<std::string>> texts;
    // Indexes outside the table are dropped here, so texts.size() can be smaller than
    // indexes.size(), and the counts below are measured against texts.
    for (int32_t i : indexes)
        if (i >= 0 && i < table.count())
            texts.push_back(parseCategoryList(fieldText(table.events[size_t(i)].ev.categories)));
    std::vector<CheckRow> rows;
    for (const Category& c : table.categories) {
        CheckRow r;
        r.name = fieldText(c.name);
        rows.push_back(r);
    }
    std::vector<std::string> outside;
    for (const auto& names : texts)
        for (const std::string& n : names) {
            if (n.empty() || findCategory(table, n) >= 0 || containsCategoryName(outside, n)) continue;
            outside.push_back(n);
            CheckRow r;
            r.name = n;
            r.notInList = true;
            rows.push_back(r);
        }
    // With 4 valid events, carriedBy 0 gives Unchecked, 4 gives Checked and 1 to 3 gives Partial.
    const int32_t count = int32_t(texts.size());
    for (CheckRow& r : rows) {
        for (const auto& names : texts)
            if (containsCategoryName(names, r.name)) ++r.carriedBy;
        r.initial = r.carriedBy == 0       ? CheckState::Unchecked
                    : r.carriedBy == count ? CheckState::Checked
                                           : CheckState::Partial;
        r.state = r.initial;
    }
    return rows;
}

bool applyEventRows(EventTable& table, const std::vector<int32_t>& indexes,
                    const std::vector<CheckRow>& rows) {
    bool changed = false;
    for (int32_t i : indexes) {
        // The first index outside the table ends the loop, so events listed after it keep their
        // texts.
        if (i < 0 || i >= table.count()) break;
        Event& e = table.events[size_t(i)].ev;
        const std::string before = fieldText(e.categories);
        std::vector<std::string> had = parseCategoryList(before);
        std::vector<std::string> names;
        for (const CheckRow& r : rows) {
            // A Partial row keeps the name only on events that already had it (ignoring case): a
            // name on 2 of 3 events stays on those 2. The new text follows row order, not the
            // event's old order.
            if (r.state == CheckState::Checked ||
                (r.state == CheckState::Partial && containsCategoryName(had, r.name)))
                names.push_back(r.name);
        }
        std::string text = joinCategoryNames(names);
        // Only a text that differs is stored and counted, so rows that reproduce an event's text
        // leave that event untouched.
        if (text != before) {
            setField(e.categories, text);
            changed = true;
        }
    }
    return changed;
}

std::vector<CheckRow> filterRows(const EventTable& table, bool allOthersChecked) {
    std::vector<CheckRow> rows;
    CheckRow all;
    all.name = kAllOthersText;
    // Row 0 stands for the other categories; applyFilterRows reads it back from rows[0].
    all.initial = all.state = allOthersChecked ? CheckState::Checked : CheckState::Unchecked;
    rows.push_back(all);
    for (const Category& c : table.categories) {
        CheckRow r;
        r.name = fieldText(c.name);
        r.initial = r.state = c.filterSelected == 1 ? CheckState::Checked : CheckState::Unchecked;
        rows.push_back(r);
    }
    return rows;
}

bool applyFilterRows(EventTable& table, const std::vector<CheckRow>& rows, int32_t newType,
                     int32_t& type, int32_t& allOthers) {
    // The type alone can make the result true, and it is stored whether or not anything else
    // changes.
    bool changed = newType != type;
    type = newType;
    if (!rows.empty()) {
        int32_t all = rows[0].state == CheckState::Checked ? 1 : 0;
        changed = changed || all != allOthers;
        allOthers = all;
    }
    // Row i belongs to category i-1 because row 0 is the all-others row; rows beyond the category
    // count are ignored.
    for (size_t i = 1; i < rows.size() && i - 1 < table.categories.size(); ++i) {
        int32_t flag = rows[i].state == CheckState::Checked ? 1 : 0;
        Category& c = table.categories[i - 1];
        if (c.filterSelected != flag) changed = true;
        c.filterSelected = flag;
    }
    return changed;
}

}  // namespace tavrin::categories
