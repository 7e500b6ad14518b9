/*
 * Pure rules behind the main window's chrome and a few of its actions. They decide which toolbar
 * buttons appear and at what size, and the filter and selection texts of the status bar. They
 * parse stored position and size strings and pull the box back onto the virtual screen, and pick
 * the tray icon resource and the status bar part edges. They also validate a command line received
 * as copied data, and word a failed shell launch. deleteListSelection removes the list's
 * selection: it refuses while a sync or download owns the data, and asks before deleting several
 * events.
 */
#include "main_window_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "common/env.h"
#include "common/occurrence.h"

namespace tavrin {

std::vector<ToolbarButton> toolbarButtons(const std::array<bool, kToolbarImages>& enabled) {
    struct Slot { int32_t image; int32_t command; bool check; };
    // This table is the toolbar's left-to-right layout, and image numbers do not follow it (Hide's
    // image 10 sits near the end). Entries with image -1 are separators.
    static const Slot order[] = {
        {0, cmd::Add, false},         {1, cmd::Edit, false},       {2, cmd::Delete, false},
        {-1, 0, false},
        {3, cmd::ToggleList, true},   {4, cmd::DayView, true},     {5, cmd::WeekView, true},
        {6, cmd::MonthView, true},    {7, cmd::YearView, true},
        {-1, 0, false},
        {8, cmd::Today, false},       {9, cmd::Find, false},       {11, cmd::CategoryFilter, false},
        {12, cmd::Print, false},      {13, cmd::AlarmList, false}, {14, cmd::Options, false},
        {15, cmd::Backup, false},     {17, cmd::Properties, false}, {10, cmd::HideToTray, false},
        {16, cmd::HelpContents, false},
    };
    std::vector<ToolbarButton> out;
    for (const Slot& s : order) {
        if (s.image < 0) {
            // A separator is added only after a real button, so a group whose buttons are all
            // disabled leaves no leading or doubled separator. A trailing separator remains when
            // everything after it is disabled.
            if (!out.empty() && out.back().image >= 0) out.push_back(ToolbarButton{});
            continue;
        }
        // enabled is indexed by image number, not by slot position.
        if (enabled[size_t(s.image)]) out.push_back(ToolbarButton{s.image, s.command, s.check});
    }
    return out;
}

int32_t toolbarButtonSize(int32_t btnsize, int32_t ppi) {
    // Size 0 follows the screen's pixels per inch: below 96 gives 16, 96 gives 20, 120 gives 24,
    // and 144 or more gives 32. Sizes 1 to 3 pick 16, 20 and 24; any other value gives 32.
    switch (btnsize) {
    case 0:
        if (ppi < 96) return 16;
        if (ppi < 120) return 20;
        if (ppi < 144) return 24;
        return 32;
    case 1: return 16;
    case 2: return 20;
    case 3: return 24;
    default: return 32;
    }
}

const char* toolbarLabel(int32_t image) {
    static const char* const labels[kToolbarImages] = {
        "Add", "Edit", "Delete", "List", "Day", "Week", "Month", "Year", "Today",
        "Find", "Hide", "Filter", "Print", "Alarms", "Options", "Backup", "Help", "Properties"};
    // An out-of-range image gets an empty label instead of reading past the array.
    return image >= 0 && image < kToolbarImages ? labels[image] : "";
}

std::string filterStateText(const FilterState& f) {
    // All events count as shown only when every event kind is included, the category filter type
    // is 0 and all categories and others are shown. Hidden events only choose between the two
    // "Showing" texts.
    bool all = f.birthdays && f.anniversaries && f.scheduled && f.holidays &&
               f.categoryFilterType == 0 && f.allOthersShown && f.everyCategorySelected;
    if (!all) return "Event Filter On";
    return f.hidden ? "Showing All Events" : "Showing All Non-Hidden Events";
}

std::string selectionCountText(int32_t selected, int32_t listed) {
    char text[48];
    // For example, 3 selected of 120 listed gives "S 3, D 120".
    std::snprintf(text, sizeof text, "S %d, D %d", selected, listed);
    return text;
}

int32_t wheelArrow(int32_t delta) {
    // Only a delta of exactly plus or minus 120 moves one step; any other delta, such as 240 or
    // 60, gives 0.
    if (delta == 120) return 1;
    if (delta == -120) return -1;
    return 0;
}

std::optional<std::string> acceptCopiedCommandLine(uint32_t tag, const void* data, size_t size) {
    if (tag != kCommandLineCopyTag || !data || size == 0 || size > kMaxCopiedCommandLine)
        return std::nullopt;
    const char* text = static_cast<const char*>(data);
    // The search stays within size, so it never reads past the buffer; anything after the first
    // zero byte is dropped.
    const void* end = std::memchr(text, 0, size);
    if (!end) return std::nullopt;   // the byte count must include the terminator
    return std::string(text, static_cast<const char*>(end));
}

ListDeleteResult deleteListSelection(
    EventTable& table, const std::vector<int32_t>& selectedIds, const BusyState& busy,
    const std::function<DeleteScope(const Event&, const Date&)>& ask) {
    if (selectedIds.empty()) return ListDeleteResult::Nothing;
    // The busy check comes before any lookup or prompt, so a running sync or download refuses even
    // a single delete with one warning.
    std::string refusal = busyRefusalText({busy.outlookSync, busy.subscriptionDownload,
                                           busy.googleSync});
    if (!refusal.empty()) {
        showMessage(refusal, PromptButtons::Ok, PromptIcon::Warning);
        return ListDeleteResult::Refused;
    }
    // A single selection deletes only the event's next occurrence, with ask passed on to
    // deleteOccurrence. An event with no next date is left untouched and reports Nothing.
    if (selectedIds.size() == 1) {
        int32_t index = findEventByUniqueId(table, selectedIds[0]);
        // An id no longer in the table reports Failed, not Nothing.
        if (index < 0) return ListDeleteResult::Failed;
        std::optional<Date> date = nextDate(table.events[size_t(index)]);
        if (!date) return ListDeleteResult::Nothing;
        switch (deleteOccurrence(table, index, *date, ask)) {
        case DeleteOccurrenceResult::OccurrenceDeleted:
        case DeleteOccurrenceResult::EventDeleted: return ListDeleteResult::Deleted;
        case DeleteOccurrenceResult::Cancelled:
        case DeleteOccurrenceResult::AlreadyDeleted: return ListDeleteResult::Cancelled;
        // Any other result of deleteOccurrence maps to Failed.
        default: return ListDeleteResult::Failed;
        }
    }
    char question[64];
    std::snprintf(question, sizeof question, "Delete %d Events?", int(selectedIds.size()));
    if (showMessage(question, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return ListDeleteResult::Cancelled;
    // The rows hold unique IDs, so an event that went meanwhile is simply skipped.
    std::vector<int32_t> indices = findEventsByUniqueIds(table, selectedIds);
    // Descending order puts duplicate indices side by side for std::unique. It also hands
    // deleteEvents the highest indices first.
    std::sort(indices.rbegin(), indices.rend());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    std::vector<int32_t> ids;
    // The ids are read before deleting, while the indices still point at those events.
    for (int32_t index : indices) ids.push_back(table.events[size_t(index)].ev.uniqueId);
    logGoogleDeletes(ids);   // one time stamp for the whole group
    deleteEvents(table, indices, false);
    // The result is Nothing when none of the selected ids were still in the table, even after the
    // user confirmed.
    return indices.empty() ? ListDeleteResult::Nothing : ListDeleteResult::Deleted;
}

// ---- Main window geometry ----------------------------------------------------

std::optional<std::pair<int32_t, int32_t>> storedPair(const std::string& text) {
    int a = 0, b = 0;
    char tail = 0;
    // The %c must stay unfilled, so any trailing text rejects the pair. "10,20" parses, while
    // "10,20px", "10,20 " and "10" give nullopt.
    if (std::sscanf(text.c_str(), "%d,%d%c", &a, &b, &tail) != 2) return std::nullopt;
    // A -1 in either half counts as no stored value.
    if (a == -1 || b == -1) return std::nullopt;
    return std::make_pair(int32_t(a), int32_t(b));
}

std::string storedPairText(int32_t a, int32_t b) {
    return std::to_string(a) + "," + std::to_string(b);
}

WindowBox mainWindowBox(const std::string& position, const std::string& size,
                        int32_t defaultWidth, int32_t defaultHeight, const ScreenFacts& s) {
    WindowBox box;
    auto pos = storedPair(position), dim = storedPair(size);
    // Stored values are used only when both position and size parse. Otherwise the default size,
    // capped to the work area, is centred on the desktop and never placed left of or above 0.
    if (pos && dim) {
        box = WindowBox{pos->first, pos->second, dim->first, dim->second};
    } else {
        box.width = std::min(defaultWidth, s.workArea.width);
        box.height = std::min(defaultHeight, s.workArea.height);
        box.left = std::max(0, s.desktop.left + (s.desktop.width - box.width) / 2);
        box.top = std::max(0, s.desktop.top + (s.desktop.height - box.height) / 2);
    }
    const int32_t c = s.captionHeight;
    const WindowBox& v = s.virtualScreen;
    // The box is then kept reachable. Width and height stay between three caption heights and
    // twice the virtual screen, and at least five caption heights stay on screen horizontally. For
    // example, with caption 20 and a virtual screen 1920 wide from 0, left is held between 100
    // minus the width and 1820.
    box.width = std::clamp(box.width, 3 * c, std::max(3 * c, 2 * v.width));
    box.height = std::clamp(box.height, 3 * c, std::max(3 * c, 2 * v.height));
    // Each std::max keeps the lower bound no greater than the upper one, which std::clamp
    // requires, even on a very small screen.
    box.top = std::clamp(box.top, v.top, std::max(v.top, v.top + v.height - 5 * c));
    const int32_t minLeft = v.left + 5 * c - box.width;
    box.left = std::clamp(box.left, minLeft, std::max(minLeft, v.left + v.width - 5 * c));
    return box;
}

// ---- Tray icon ------------------------------------------------------------------

int32_t trayIconResource(int32_t day, bool alarmWindowsOpen, bool colorize, int32_t colour) {
    // Days outside 1..31 are pulled into range. Day 5 without colour gives 134; with colour 2 it
    // gives 700 + 80 + 4 = 784. Colours outside 0..3 fall back to 0.
    day = std::clamp(day, 1, 31);
    if (!alarmWindowsOpen || !colorize) return 129 + day;
    if (colour < 0 || colour > 3) colour = 0;
    return 700 + 40 * colour + day - 1;
}

// ---- Status bar parts ---------------------------------------------------------

std::array<int32_t, 4> statusPartEdges(int32_t clientWidth, int32_t gripWidth,
                                       const std::array<int32_t, 3>& sampleWidths) {
    std::array<int32_t, 4> edges{};
    // Edges run leftwards from the size grip, each part being its sample width plus 8, and never
    // below 0. For example, width 800, grip 20 and samples 100, 60, 40 give edges 556, 664, 732
    // and 780.
    int32_t edge = std::max(0, clientWidth - gripWidth);
    edges[3] = edge;
    for (int part = 2; part >= 0; --part) {
        edge = std::max(0, edge - (sampleWidths[size_t(part)] + 8));
        edges[size_t(part)] = edge;
    }
    return edges;
}

// ---- Help and web pages -------------------------------------------------------

std::optional<std::pair<int32_t, int32_t>> viewSwitchSize(views::WindowSize which,
                                                          const std::string& monthsize,
                                                          const std::string& yearsize,
                                                          bool maximisedOrMinimised) {
    // Keep, or a maximised or minimised window, leaves the size alone. Otherwise the stored year
    // or month size is used only when it parses with both values positive.
    if (which == views::WindowSize::Keep || maximisedOrMinimised) return std::nullopt;
    std::optional<std::pair<int32_t, int32_t>> size =
        storedPair(which == views::WindowSize::Year ? yearsize : monthsize);
    if (!size || size->first <= 0 || size->second <= 0) return std::nullopt;
    return size;
}

std::string launchErrorText(int32_t code, const std::string& target) {
    // ShellExecute returns values above 32 on success, so there is no text.
    if (code > 32) return "";
    switch (code) {
    case 2:    // file not found
    case 3:    // path not found
    case 5: {  // access denied
        std::string text = "%s was not accessible.\nThis feature requires a web browser to be "
                           "installed on your computer\nand that your shell be configured to "
                           "open URLs.";
        // The target replaces the single %s in the message.
        return text.replace(text.find("%s"), 2, target);
    }
    case 27: return "The file name association is incomplete or invalid.";
    case 31: return "There is no application associated with the given file name extension.";
    // A return of 0 shares the out-of-memory text with 8.
    case 0:
    case 8: return "There was not enough memory to complete the operation.";
    default: return "Other ShellExecute Error";
    }
}

std::string helpContentsTarget(const std::string& programFolder) {
    // The same target form as helpTopicTarget, fixed at the contents page.
    return programFolder + "Tavrin.chm::/help/index.htm>mywin";
}

}  // namespace tavrin
