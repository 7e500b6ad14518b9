// The category commands of the main window: the category dialogs' host (they
// save the calendar through it), "Ca&tegories..." for the selected list events
// and the category filter (the Include menu's "&Categories..." and the
// toolbar's Filter button).
#include "shell_win.h"

#include "app/categories/category_dialogs_win.h"

namespace tavrin::shell {

namespace {

// Every view shows the table again after categories or the filter changed.
void showCategoryChange(Program& p) {
    refillList(p);
    p.month.filterChanged();
    calendarEventsChanged(p);
    calendarViewsFilterChanged(p);
    rebuildCalendar(p);
    updateStatusBar(p);
    InvalidateRect(p.mainWindow, nullptr, FALSE);
}

COLORREF g_customColors[16];

// The colour chooser's custom colours go back into the settings.
void keepCustomColors() {
    for (int i = 0; i < 16 && i < kCustomColors; ++i)
        appSettings().windows.customColors[i] = int32_t(g_customColors[i]);
}

}  // namespace

void installCategoryDialogs(Program& p) {
    categories::CategoryDialogHost host;
    host.instance = p.instance;
    host.table = &p.table;
    host.dialogId = dialogId;
    host.save = [] { saveTable(*g_program); };
    host.defaultForeground = [] { return COLORREF(calendarColors()[views::colorMonthEvent] & 0xFFFFFF); };
    host.defaultBackground = [] { return COLORREF(calendarColors()[views::colorSegment] & 0xFFFFFF); };
    for (int i = 0; i < 16 && i < kCustomColors; ++i)
        g_customColors[i] = COLORREF(appSettings().windows.customColors[i]);
    host.customColors = g_customColors;
    host.help = [](const char* keyword) { openHelpKeyword(*g_program, keyword); };
    categories::setCategoryDialogHost(host);
}

void assignListCategories(Program& p) {
    std::vector<int32_t> indexes = selectedListIndexes(p);
    if (indexes.empty()) return;
    bool changed = categories::assignCategories(p.mainWindow, indexes);
    keepCustomColors();
    if (changed) showCategoryChange(p);
}

void chooseCategoryFilter(Program& p) {
    AppSettings::Include& include = appSettings().include;
    bool changed =
        categories::categoryFilterDialog(p.mainWindow, include.catFilterType, include.catAllOtherDisplay);
    keepCustomColors();
    if (changed) showCategoryChange(p);
}

}  // namespace tavrin::shell
