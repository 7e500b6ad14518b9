/*
 * Describes the Options sheet as one static page table, filters it into the pages a given sheet
 * shows, maps a complete-sheet index or a menu command to the page to open, and names each page's
 * help topic; startPosition expects the filtered list that sheetPages returns.
 */
#include "options_sheet.h"

#include "commands.h"
#include "help_topics.h"

namespace tavrin::options {

const std::vector<PageInfo>& allPages() {
    // Built once on the first call; the rows follow PageId's values, so a row's index in this full
    // table equals its id.
    static const std::vector<PageInfo> pages = {
        {PageId::DayWeekFonts, "Day/Week Calendar Fonts", 2032},
        {PageId::MonthFonts, "Month Calendar Fonts", 2012},
        {PageId::YearFonts, "Year Calendar Fonts", 2011},
        {PageId::Colors, "Colors", 2028},
        {PageId::Toolbar, "Toolbar", 2051},
        {PageId::Prompts, "Prompts", 2008},
        {PageId::Password, "Password", 2046},
        {PageId::Import, "Import", 2031},
        {PageId::Startup, "Startup", 2009},
        {PageId::NewEventDefaults, "New Event Defaults", 2010},
        {PageId::Other, "Other", 2024},
        {PageId::Display, "Display", 2048},
        {PageId::Sync, "Sync", 2042},
        {PageId::Subscribe, "Subscribe", 2039},
    };
    return pages;
}

std::vector<PageInfo> sheetPages(bool googleHelperPresent,
                                 const std::function<bool(PageId)>& hasPage) {
    std::vector<PageInfo> out;
    for (const PageInfo& p : allPages()) {
        if (p.id == PageId::Sync && !googleHelperPresent) continue;
        // An empty hasPage keeps every page.
        if (hasPage && !hasPage(p.id)) continue;
        out.push_back(p);
    }
    return out;
}

int32_t startPosition(const std::vector<PageInfo>& pages, int32_t requested) {
    // Compares ids, not positions: without Sync, asking for Subscribe (13) gives position 12.
    for (size_t i = 0; i < pages.size(); ++i)
        if (int32_t(pages[i].id) == requested) return int32_t(i);
    return 0;
}

int32_t pageForCommand(int32_t command) {
    switch (command) {
    case cmd::Options: return int32_t(PageId::Startup);
    case cmd::ToolbarCustomize: return int32_t(PageId::Toolbar);
    case cmd::WeekStartsOn: return int32_t(PageId::Display);
    default: return -1;
    }
}

std::string pageHelpTopic(const PageInfo& page) { return helpTopicOf(page.caption); }

}  // namespace tavrin::options
