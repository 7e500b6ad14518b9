// The category part of the display filter: which events the calendar views,
// printing and the event list show by their categories.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/event_table.h"

namespace tavrin::categories {

// include/CatFilterType: 0 in any selected entry, 1 in none of them, 2 in all
// of them; any other value lets every event pass.
enum CategoryFilterType : int32_t { InAnySelected = 0, NotInAnySelected = 1, InAllSelected = 2 };

struct CategoryFilterSettings {
    int32_t type = InAnySelected;
    int32_t allOthers = 1;   // include/CatAllOtherDisplay: "<All Others>" selected
};

// The filter over one state of the category list. An event belongs to a
// category whose name equals one of its names ignoring case, and to
// "<All Others>" when it has no names or a name no category has. The outcome
// for each distinct category text is kept, so a list of many events parses
// each text once. Build a new filter after the categories, their flags or the
// settings change.
class CategoryFilter {
public:
    CategoryFilter() = default;
    CategoryFilter(const EventTable& table, const CategoryFilterSettings& settings);
    bool passes(const Event& e) const;
    bool passesText(const std::string& categoriesText) const;

private:
    bool decide(const std::string& text) const;
    CategoryFilterSettings settings_{};
    std::unordered_map<std::string, std::vector<size_t>> byName_;   // folded name -> categories
    std::vector<bool> selected_;
    bool any_ = false;   // no table: every event passes
    mutable std::unordered_map<std::string, bool> cache_;
    // Most events carry no categories: their outcome is kept apart.
    mutable int8_t emptyOutcome_ = -1;   // -1 not decided yet, else 0 or 1
};

// One event against the table's list and the settings (no cache).
bool passesCategoryFilter(const EventTable& table, const Event& e,
                          const CategoryFilterSettings& settings);

}  // namespace tavrin::categories
