/*
 * Decides whether an event's category text passes the category display filter. The constructor
 * copies each category's selected flag and indexes the categories by lower-cased name. passes
 * sends events without categories to one stored outcome and every other event through passesText,
 * which keeps decide's result for each exact text. Rebuilding is the only way to pick up changed
 * flags or settings, because neither cache is ever cleared.
 */
#include "category_filter.h"

#include <cctype>

namespace tavrin::categories {

namespace {
// Lower-cases byte by byte, so "Work" and "WORK" give the same key in byName_ and in decide's
// lookups.
std::string folded(const std::string& s) {
    std::string f = s;
    for (char& c : f) c = char(std::tolower(static_cast<unsigned char>(c)));
    return f;
}
}  // namespace

CategoryFilter::CategoryFilter(const EventTable& table, const CategoryFilterSettings& settings)
    : settings_(settings), selected_(table.categories.size()) {
    // A type outside 0..2 sets any_, so passesText returns true before any parsing or caching.
    any_ = settings.type < InAnySelected || settings.type > InAllSelected;
    for (size_t i = 0; i < table.categories.size(); ++i) {
        std::string name = fieldText(table.categories[i].name);
        selected_[i] = table.categories[i].filterSelected == 1;
        // Categories without a name are never indexed and can never match. A name held by two
        // categories maps to both indexes.
        if (!name.empty()) byName_[folded(name)].push_back(i);
    }
}

bool CategoryFilter::passes(const Event& e) const {
    if (e.categories[0] == 0) {
        // Worked out on the first event without categories and reused for the rest. Empty text
        // counts only toward "<All Others>".
        if (emptyOutcome_ < 0) emptyOutcome_ = passesText(std::string()) ? 1 : 0;
        return emptyOutcome_ == 1;
    }
    return passesText(fieldText(e.categories));
}

bool CategoryFilter::passesText(const std::string& text) const {
    if (any_) return true;
    auto found = cache_.find(text);
    if (found != cache_.end()) return found->second;
    bool result = decide(text);
    cache_.emplace(text, result);
    return result;
}

bool CategoryFilter::decide(const std::string& text) const {
    std::vector<std::string> names = parseCategoryList(text);
    // Which selected entries the event belongs to, and how many entries are selected.
    std::vector<bool> member(selected_.size());
    bool others = names.empty();
    for (const std::string& n : names) {
        // An empty name, like an unknown one, counts toward "<All Others>".
        auto it = n.empty() ? byName_.end() : byName_.find(folded(n));
        if (it == byName_.end()) others = true;
        else
            for (size_t i : it->second) member[i] = true;   // a name the list holds twice
    }
    size_t selectedCount = 0, belongsTo = 0;
    for (size_t i = 0; i < selected_.size(); ++i) {
        if (!selected_[i]) continue;
        ++selectedCount;
        if (member[i]) ++belongsTo;
    }
    // "<All Others>" counts as one more selected entry. With Work selected, allOthers 1, and names
    // {"work", "Gym"}, selectedCount is 2 and belongsTo is 2, so InAllSelected passes.
    if (settings_.allOthers == 1) {
        ++selectedCount;
        if (others) ++belongsTo;
    }
    switch (settings_.type) {
    case InAnySelected: return belongsTo > 0;
    case NotInAnySelected: return belongsTo == 0;
    case InAllSelected: return belongsTo == selectedCount;
    }
    return true;
}

bool passesCategoryFilter(const EventTable& table, const Event& e,
                          const CategoryFilterSettings& settings) {
    // A new filter per call, so nothing is cached between events.
    return CategoryFilter(table, settings).passes(e);
}

}  // namespace tavrin::categories
