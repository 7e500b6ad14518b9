// Rules of the main window that need no window: the toolbar's buttons and
// size, the status-bar texts, the mouse wheel, the hand-over from a second
// instance, the deletion of list events.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/event_table.h"
#include "common/occurrence.h"

namespace tavrin {

// ---- Toolbar ----------------------------------------------------------------
constexpr int kToolbarImages = 18;
struct ToolbarButton {
    int32_t image = -1;     // -1 = separator
    int32_t command = 0;
    bool check = false;     // List, Day, Week, Month and Year are check buttons
};
// The buttons in their order; enabled[i] is toolbar/btn<i>. No separator
// starts the bar or follows another separator.
std::vector<ToolbarButton> toolbarButtons(const std::array<bool, kToolbarImages>& enabled);
// Pixels of a button for toolbar/btnsize at the screen's pixels per inch.
int32_t toolbarButtonSize(int32_t btnsize, int32_t pixelsPerInch);
// The label strings 620..637.
const char* toolbarLabel(int32_t image);

// ---- Status bar -------------------------------------------------------------
struct FilterState {
    bool birthdays = true, anniversaries = true, scheduled = true, holidays = true;
    bool hidden = false;
    int32_t categoryFilterType = 0;
    bool allOthersShown = true;
    bool everyCategorySelected = true;
};
std::string filterStateText(const FilterState& f);
std::string selectionCountText(int32_t selected, int32_t listed);

// ---- Input ------------------------------------------------------------------
// One notch of the wheel acts as an arrow key: +1 = Up, -1 = Down, 0 = ignored.
int32_t wheelArrow(int32_t delta);

// ---- Hand-over from a second instance ----------------------------------------
// The data-copy message carries our tag and the arguments, NUL-terminated.
constexpr uint32_t kCommandLineCopyTag = 0x5456434C;   // "TVCL"
constexpr size_t kMaxCopiedCommandLine = 2048;
// The text of a data-copy message, or nothing when it is not ours or malformed.
std::optional<std::string> acceptCopiedCommandLine(uint32_t tag, const void* data, size_t size);

// ---- Deleting from the list -------------------------------------------------
enum class ListDeleteResult { Nothing, Refused, Cancelled, Deleted, Failed };
// Deletes the list's selected events (by unique ID): one event by its next
// occurrence after its acknowledged-through date (single-event deletion),
// several after "Delete %d Events?". The caller rebuilds its displays and
// saves when the result is Deleted.
// `ask` chooses between the occurrence and the whole event of a recurring one.
ListDeleteResult deleteListSelection(
    EventTable& table, const std::vector<int32_t>& selectedIds, const BusyState& busy,
    const std::function<DeleteScope(const Event&, const Date&)>& ask = askDeleteScope);

}  // namespace tavrin
