// The category list and the category texts of events: names, the checks of a
// new or changed category, adding, changing (a rename rewrites whole names in
// every event's text) and deleting categories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/event_table.h"

namespace tavrin::categories {

// The longest category text an event holds.
constexpr size_t kMaxCategoriesText = 255;
// The longest category name.
constexpr size_t kMaxCategoryName = 15;

// Joins names with ", "; a name that would make the text longer than 255
// characters is left out (later, shorter names may still fit).
std::string joinCategoryNames(const std::vector<std::string>& names);
// Whether one of the names equals `name` ignoring case (an empty name matches nothing).
bool containsCategoryName(const std::vector<std::string>& names, const std::string& name);
// Position of the category named `name` (ignoring case) in the list, or -1.
int32_t findCategory(const EventTable& table, const std::string& name);

// Why a name typed into "Category Properties" is refused.
enum class NameCheck { Ok, Empty, Comma, Duplicate };
// `editedIndex` is the category being changed (-1 for a new one); it may keep
// its own name in another case.
NameCheck checkCategoryName(const EventTable& table, const std::string& name, int32_t editedIndex);
// The message shown for a refused name ("" for Ok).
const char* nameCheckMessage(NameCheck check);

// What "Category Properties" edits.
struct CategoryValues {
    std::string name;
    std::string foreground;   // "" or six hexadecimal digits
    std::string background;
    bool border = false;
};
CategoryValues categoryValues(const Category& c);
// A colour text the "Use Default" box counts as a colour (six hex digits, optional "#").
bool isColorText(const std::string& text);

// Appends a new category with filterSelected 1; returns its index.
int32_t addCategory(EventTable& table, const CategoryValues& values);

// Replaces every name equal to `from` (ignoring case) by `to` and joins the
// text again; true when the text held `from` (the text is then rewritten).
bool renameInText(std::string& text, const std::string& from, const std::string& to);

// Stores changed values in the category at `index`. When the name changed
// (compared exactly) every event whose text holds the old name gets the new
// one, as does `record` when given (then *recordRenamed is set). False when
// nothing differs (nothing is touched) or the index is out of range.
bool changeCategory(EventTable& table, int32_t index, const CategoryValues& values,
                    std::string* record = nullptr, bool* recordRenamed = nullptr);

// Removes the category from the list; events keep the name in their texts.
bool deleteCategory(EventTable& table, int32_t index);

// The positions of the categories sorted by name ignoring case, as the sorted
// list box of "Edit Category List" shows them.
std::vector<int32_t> categoriesByName(const EventTable& table);

}  // namespace tavrin::categories
