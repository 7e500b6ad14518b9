// The year calendar on Windows: twelve month blocks painted with the month
// view's cell rules at the year fonts, the title band with its two buttons and
// the year drop-down (2012), the scroll bars 20600 (vertical) and 20700
// (horizontal) shown only when the calendar area is smaller than the content.
//
// How the main window uses YearView:
//   creation   view.attach(mainHwnd); view.configure(config)
//   rebuild    view.rebuild() after a change of events (eventsChanged()), of
//              the filter (filterChanged()), the shown year, options, fonts or
//              colours; the grids are re-read only when their inputs changed
//   size       view.layout(calendarRect)
//   show       view.show(bool)
//   paint      view.paint(hdc, update)  (double-buffered)
//   mouse      onLButtonDown/onLButtonUp/onDoubleClick(x, y); the results
//              carry a CalendarUpdate, and a double click on a month block the
//              month to show in the Month view
//   scrolling  onScroll(bar, code) for WM_HSCROLL / WM_VSCROLL
//   drop-down  CBN_SELCHANGE of yearList() goes through SetShownYear
//   selection  selectionChanged() after GoToDate moved the selected day
//   day panel  the selected day is the day panel ("DayPop", day_panel_win.h)
//              over its cell, as in the month view: hover, tooltip, click to
//              edit, double click to add, context menus, drag to another day
//              of the year (config.mayChangeEvents, config.eventsDropped);
//              its commands use panelEventIndex() and panelDate()
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <string>

#include "app/views/colors.h"
#include "app/views/day_panel_win.h"
#include "app/views/month_drag.h"
#include "app/views/month_view_win.h"
#include "app/views/view_fonts.h"
#include "app/views/view_state.h"
#include "app/views/year_layout.h"

namespace tavrin::views {

constexpr int32_t kYearVScrollBarId = 20600;
constexpr int32_t kYearHScrollBarId = 20700;
constexpr int32_t kYearDropDownId = 2012;

// The year fonts in the month drawing's roles: yearlf, the year weekday font,
// the year day font, the year event font and its 0.75 derivative.
MonthFonts yearFontsOf(const ViewFonts& fonts);

// Everything PaintYearView draws from: the twelve grids, their layout, the
// cells' drawing (the month view's, at the year fonts), the month-name font.
struct YearPaintInput {
    const YearGrids* grids = nullptr;
    const YearLayout* layout = nullptr;
    MonthPaintInput cells;       // forScreen false: no buttons
    HFONT monthFont = nullptr;
    RECT area{};                 // blocks meeting it are drawn
    RECT background{};           // filled first
    std::array<bool, 2> pressed{};
    Date selected;               // framed like the day panel (none when invalid)
};
// The title, the buttons on screen, the month names, weekday letters and cells.
void PaintYearView(HDC dc, const YearPaintInput& in);
// The year layout's font sizes as the device context renders them.
YearLayoutMetrics measureYearFonts(HDC dc, const MonthFonts& fonts, HFONT monthFont,
                                   const MonthMetrics& metrics);

struct YearViewConfig {
    EventTable* table = nullptr;   // drags change it
    ViewState* state = nullptr;
    ColorSet colors;
    ViewPreferences prefs;
    MonthFonts fonts;     // yearFontsOf(viewFonts)
    HFONT monthFont = nullptr;   // yearfonts/monthlf: the month names
    EventFilter filter;
    TimeFormat timeFormat;
    // The day panel, as in MonthViewConfig.
    HCURSOR dragCursor = nullptr;
    HCURSOR copyCursor = nullptr;
    std::function<bool()> mayChangeEvents;
    std::function<void(const DropOutcome&)> eventsDropped;
    std::function<void(const std::string&)> statusText;
    std::function<void(int32_t menuId, POINT screen)> contextMenu;
};

struct YearMouseResult {
    bool handled = false;
    CalendarUpdate update;
    int32_t showMonth = 0;   // a double click on a month block: show it in the Month view
};

class YearView {
public:
    YearView() = default;
    YearView(const YearView&) = delete;
    YearView& operator=(const YearView&) = delete;

    bool attach(HWND main);
    void configure(const YearViewConfig& config);
    void eventsChanged() { cache_.eventsChanged(); }
    void filterChanged() { cache_.filterChanged(); }
    void rebuild();
    void layout(const RECT& calendar);
    void show(bool visible);
    bool visible() const { return visible_; }

    void paint(HDC dc, const RECT& update);
    YearMouseResult onLButtonDown(int32_t x, int32_t y);
    YearMouseResult onLButtonUp(int32_t x, int32_t y);
    YearMouseResult onDoubleClick(int32_t x, int32_t y);
    bool onScroll(HWND bar, int32_t code);
    void selectionChanged();
    bool onKeyDown(WPARAM key);

    // The day panel: its event under the pointer (-1 = none) and its date.
    int32_t panelEventIndex() const { return panel_.eventIndex(); }
    Date panelDate() const { return panel_.date(); }
    HWND panel() const { return panel_.window(); }
    HWND tooltip() const { return panel_.tooltip(); }
    std::string tooltipText() const { return panel_.tooltipText(); }

    HWND yearList() const { return yearList_; }
    const YearGrids& grids() const { return cache_.grids(); }
    const YearLayout& yearLayout() const { return layout_; }
    int32_t buildCount() const { return cache_.buildCount(); }
    POINT scrollPosition() const { return POINT{scrollX_, scrollY_}; }

private:
    void relayout();
    void movePanel();
    void finishDrop(POINT client, int32_t index, bool copy);

    HWND main_ = nullptr;
    HWND vBar_ = nullptr;
    HWND hBar_ = nullptr;
    HWND yearList_ = nullptr;
    YearViewConfig config_;
    MonthMetrics metrics_;
    YearLayoutMetrics layoutMetrics_;
    YearEventCache cache_;
    YearLayout layout_;
    RECT calendar_{};
    RECT visibleArea_{};
    bool visible_ = false;
    int32_t scrollX_ = 0, scrollY_ = 0;
    ScrollRange hRange_, vRange_;
    int32_t held_ = -1;                // the title button held down
    std::array<bool, 2> pressed_{};
    DayPanel panel_;
};

}  // namespace tavrin::views
