/*
 * Keeps an event table's category list and each event's comma-separated category text consistent:
 * names are checked before storing and compared through sameCategoryName, and a rename is carried
 * into every event's text and, optionally, into one record being edited. Values pass through
 * CategoryValues and reach the fixed fields only via storeValues, so changeCategory compares
 * against what those fields actually keep. Indexes from add, find and sort are positions in
 * table.categories, which deleteCategory shifts.
 */
#include "categories.h"

#include <algorithm>
#include <cctype>

namespace tavrin::categories {

std::string joinCategoryNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        // A name that would push the text past kMaxCategoriesText is skipped rather than cut, and
        // later shorter names may still fit; the 2 counts the ", " separator.
        size_t length = joined.empty() ? name.size() : joined.size() + 2 + name.size();
        if (length > kMaxCategoriesText) continue;
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

bool containsCategoryName(const std::vector<std::string>& names, const std::string& name) {
    // An empty name matches nothing, so empty list entries never count as present.
    if (name.empty()) return false;
    for (const std::string& n : names)
        if (sameCategoryName(n, name)) return true;
    return false;
}

int32_t findCategory(const EventTable& table, const std::string& name) {
    if (name.empty()) return -1;
    for (size_t i = 0; i < table.categories.size(); ++i)
        if (sameCategoryName(fieldText(table.categories[i].name), name)) return int32_t(i);
    return -1;
}

NameCheck checkCategoryName(const EventTable& table, const std::string& name, int32_t editedIndex) {
    // A name of blanks only would parse to an empty piece, which matches nothing.
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }))
        return NameCheck::Empty;
    if (name.find(',') != std::string::npos) return NameCheck::Comma;
    // editedIndex lets a category keep its own name while being edited; a negative index checks
    // against every category.
    for (size_t i = 0; i < table.categories.size(); ++i)
        if (int32_t(i) != editedIndex && sameCategoryName(fieldText(table.categories[i].name), name))
            return NameCheck::Duplicate;
    return NameCheck::Ok;
}

const char* nameCheckMessage(NameCheck check) {
    switch (check) {
    case NameCheck::Empty: return "Please enter a category name.";
    case NameCheck::Comma: return "Category names can not have a comma in them.";
    case NameCheck::Duplicate: return "This category name already exists.\nPlease enter a unique name.";
    case NameCheck::Ok: break;
    }
    return "";
}

CategoryValues categoryValues(const Category& c) {
    CategoryValues v;
    v.name = fieldText(c.name);
    v.foreground = fieldText(c.textColor);
    v.background = fieldText(c.backgroundColor);
    v.border = c.border != 0;
    return v;
}

bool isColorText(const std::string& text) {
    uint32_t rgb = 0;
    // The size passed includes the terminating null.
    return parseColor(text.c_str(), text.size() + 1, rgb);
}

namespace {
void storeValues(Category& c, const CategoryValues& v) {
    setField(c.name, v.name);
    setField(c.textColor, v.foreground);
    setField(c.backgroundColor, v.background);
    c.border = v.border ? 1 : 0;
}
}  // namespace

int32_t addCategory(EventTable& table, const CategoryValues& values) {
    Category c{};
    storeValues(c, values);
    c.filterSelected = 1;
    table.categories.push_back(c);
    return int32_t(table.categories.size() - 1);
}

bool renameInText(std::string& text, const std::string& from, const std::string& to) {
    std::vector<std::string> names = parseCategoryList(text);
    bool found = false;
    for (std::string& n : names)
        if (!n.empty() && sameCategoryName(n, from)) {
            n = to;
            found = true;
        }
    if (found) text = joinCategoryNames(names);
    return found;
}

bool changeCategory(EventTable& table, int32_t index, const CategoryValues& values,
                    std::string* record, bool* recordRenamed) {
    if (index < 0 || size_t(index) >= table.categories.size()) return false;
    Category& c = table.categories[size_t(index)];
    CategoryValues old = categoryValues(c);
    Category probe = c;
    storeValues(probe, values);
    // The probe round trip makes values that the fields would store identically count as no
    // change, so false is returned without touching any event.
    CategoryValues now = categoryValues(probe);   // as the fixed fields keep them
    if (old.name == now.name && old.foreground == now.foreground &&
        old.background == now.background && old.border == now.border)
        return false;
    // A rename from an empty old name is not carried into events, since empty pieces never match.
    if (old.name != now.name && !old.name.empty()) {
        for (StoredEvent& s : table.events) {
            std::string text = fieldText(s.ev.categories);
            if (renameInText(text, old.name, now.name)) setField(s.ev.categories, text);
        }
        if (record && renameInText(*record, old.name, now.name) && recordRenamed)
            *recordRenamed = true;
    }
    storeValues(c, values);
    return true;
}

bool deleteCategory(EventTable& table, int32_t index) {
    if (index < 0 || size_t(index) >= table.categories.size()) return false;
    // Event texts keep the name, and every index above the deleted one shifts down by one.
    table.categories.erase(table.categories.begin() + index);
    return true;
}

std::vector<int32_t> categoriesByName(const EventTable& table) {
    std::vector<int32_t> order(table.categories.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    auto lower = [](std::string s) {
        for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    // Orders by ASCII-lowercased name; stable_sort keeps equal names in table order.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return lower(fieldText(table.categories[size_t(a)].name)) <
               lower(fieldText(table.categories[size_t(b)].name));
    });
    return order;
}

}  // namespace tavrin::categories
