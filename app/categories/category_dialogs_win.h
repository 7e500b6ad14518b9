// The category dialogs: "Select Categories" for one record or for several
// events, "Edit Category List", "Category Properties" and "Category Filter".
// The rules are in categories.h and category_check_list.h; these only show
// them. Every change of the list, a flag or an event text is saved at once
// through the host.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/event_table.h"

namespace tavrin::categories {

struct CategoryDialogHost {
    HINSTANCE instance = nullptr;
    EventTable* table = nullptr;
    std::function<int(int base)> dialogId;   // the dialog-size variant of a dialog
    std::function<void()> save;               // writes the calendar file
    // The colour chooser's start without a colour (0x00BBGGRR) and the
    // application's sixteen custom colours.
    std::function<COLORREF()> defaultForeground;
    std::function<COLORREF()> defaultBackground;
    COLORREF* customColors = nullptr;
    // A Help button: the help file at the page of an index keyword.
    std::function<void(const char* keyword)> help;
};
// Installed by the program at start-up; the dialogs do nothing without it.
void setCategoryDialogHost(const CategoryDialogHost& host);

// Dialog 2034 for one record's category text (a working copy). True when the
// text changed; *renamed is raised when a category the text carries was
// renamed meanwhile (the text then changed even after Cancel).
bool selectCategories(HWND owner, std::string& categoriesText, bool* renamed = nullptr);
// Dialog 2034 for several events by table index; true when any text changed
// (already saved; the caller refreshes its views).
bool assignCategories(HWND owner, const std::vector<int32_t>& indexes);
// Dialog 2035; true when the list changed.
bool editCategoryList(HWND owner);
// Dialog 2037 over include/CatFilterType and CatAllOtherDisplay; true when
// anything changed (already saved; the caller refreshes its views).
bool categoryFilterDialog(HWND owner, int32_t& type, int32_t& allOthers);

}  // namespace tavrin::categories
