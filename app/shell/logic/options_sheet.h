// The "Options" property sheet as data: its pages in order, the dialog and
// help page of each, and which page the sheet opens at. The window side
// (options_sheet_win.cpp) builds the sheet from this one table; a new page is
// a new row here and a page procedure there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrin::options {

// The pages, by their place in the complete sheet (the index the entry points
// and the Google set-up prompt ask for).
enum class PageId : int32_t {
    DayWeekFonts = 0, MonthFonts = 1, YearFonts = 2, Colors = 3, Toolbar = 4, Prompts = 5,
    Password = 6, Import = 7, Startup = 8, NewEventDefaults = 9, Other = 10, Display = 11,
    Sync = 12, Subscribe = 13,
};

struct PageInfo {
    PageId id;
    const char* caption;   // the tab's text; also the window name of its help page
    int32_t dialog;        // the 8 pt template; +500 and +1000 for the larger sizes
};

// Every page in the sheet's order.
const std::vector<PageInfo>& allPages();

// The pages this sheet shows, in order: those the program has (hasPage), and
// "Sync" only when the Google helper program exists.
std::vector<PageInfo> sheetPages(bool googleHelperPresent,
                                 const std::function<bool(PageId)>& hasPage);

// The position in `pages` the sheet opens at when asked for the page at index
// `requested` of the complete sheet; a page that is not shown, or an index
// beyond the last page, opens the first page.
int32_t startPosition(const std::vector<PageInfo>& pages, int32_t requested);

// The page index a command opens the sheet at: "&Options..." (40043) the
// Startup page, the toolbar's "&Customize . . ." (40131) the Toolbar page,
// "&Week Starts On..." (40091) the Display page; -1 for any other command.
int32_t pageForCommand(int32_t command);

// The help page of an options page (below "/help/" in the help file).
std::string pageHelpTopic(const PageInfo& page);

// User message an applied page sends to the sheet's owner: lay the main
// window out again and repaint it.
constexpr uint32_t kRelayoutMessage = 1131;

}  // namespace tavrin::options
