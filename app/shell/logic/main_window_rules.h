// Rules of the main window that need no window: the toolbar's buttons and
// size, the status-bar texts, the mouse wheel, the hand-over from a second
// instance, the deletion of list events.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/event_table.h"
#include "common/occurrence.h"
#include "app/views/view_state.h"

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

// ---- Main window geometry ----------------------------------------------------
struct WindowBox {
    int32_t left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const WindowBox& a, const WindowBox& b) {
        return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
    }
};
struct ScreenFacts {
    WindowBox virtualScreen;     // all monitors
    WindowBox workArea;          // the primary monitor without the taskbar
    WindowBox desktop;           // the primary monitor
    int32_t captionHeight = 0;
};
// "%d,%d" as stored in windows/position and windows/monthsize; nothing when
// damaged or holding -1.
std::optional<std::pair<int32_t, int32_t>> storedPair(const std::string& text);
std::string storedPairText(int32_t a, int32_t b);
// The window's rectangle at start: the stored position and size, or (either
// one missing) defaultWidth/defaultHeight cut to the work area and centred on
// the desktop; then kept on the virtual screen: at least 3 and at most twice
// the virtual screen, top inside it with 5 caption heights to spare, left so
// that 5 caption heights stay visible.
WindowBox mainWindowBox(const std::string& position, const std::string& size,
                        int32_t defaultWidth, int32_t defaultHeight, const ScreenFacts& screen);

// ---- View switches ------------------------------------------------------------
// The outer size a view switch gives the window: the stored size of its kind
// (windows/yearsize for the year view, windows/monthsize for the others).
// Nothing when the switch keeps the size, when the window is maximised or
// minimised, or when the stored size is missing or damaged.
std::optional<std::pair<int32_t, int32_t>> viewSwitchSize(views::WindowSize which,
                                                          const std::string& monthsize,
                                                          const std::string& yearsize,
                                                          bool maximisedOrMinimised);

// ---- Tray icon ------------------------------------------------------------------
// The icon resource for the day of month: 130..160, or while alarm windows are
// open and colouring is on, the coloured set 700 + 40 x colour + day - 1
// (0 red, 1 green, 2 blue, 3 yellow; another colour value gives red).
int32_t trayIconResource(int32_t dayOfMonth, bool alarmWindowsOpen, bool colorize, int32_t colour);

// ---- Status bar parts ---------------------------------------------------------
// Right edges of the four parts: the last ends at clientWidth - gripWidth, each
// part 1..3 is its sample text's width + 8 pixels wide, part 0 takes the rest.
std::array<int32_t, 4> statusPartEdges(int32_t clientWidth, int32_t gripWidth,
                                       const std::array<int32_t, 3>& sampleWidths);
constexpr const char* kStatusCountSample = "S 9000, D 92000";

// ---- Help and web pages -------------------------------------------------------
// The text for a failed open of a help file or web page (the shell's result
// code; 32 and below is a failure), "" on success.
std::string launchErrorText(int32_t code, const std::string& target);
// The help file of the program folder and the topic the Contents command opens.
std::string helpContentsTarget(const std::string& programFolder);
// The vendor's pages (Help menu, About box, the newer-version question).
constexpr const char* kHomePageAddress = "https://www.tavrin.example/";
constexpr const char* kCompanyPageAddress = "https://www.dorvex.example/";
constexpr const char* kDownloadPageAddress = "https://www.tavrin.example/download.htm";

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
