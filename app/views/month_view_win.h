// The month calendar on Windows: painting into any device context, event
// blocks shared with the year view, printing and the wallpaper, and the
// MonthView the main window drives (grid mouse, the day panel "DayPop" with
// its hover, tooltip, clicks, context menus and drag to move or copy).
//
// How the main window uses MonthView:
//   creation      view.attach(mainHwnd); view.setDropDowns(month, year);
//                 view.configure(config)            (again after options change)
//   rebuild       view.rebuild()  after every change of events (call
//                 eventsChanged() first), of the filter (filterChanged()),
//                 of the shown month, options, fonts or colours; it re-reads
//                 the grid only when its inputs changed and repaints
//   size          view.layout(calendarRect)   on WM_SIZE and view switches
//   selection     view.selectionChanged()   after GoToDate moved the highlight
//   show / hide   view.show(bool)             with the Month view
//   paint         view.paint(hdc, updateRect)   from WM_PAINT (double-buffered;
//                 the main window class needs no background erase over the
//                 calendar and WS_CLIPCHILDREN so that the day panel stays)
//   mouse         view.onLButtonDown/onLButtonUp/onMouseMove(x, y) with client
//                 coordinates; each returns a MonthMouseResult whose `update`
//                 the main window applies like any other CalendarUpdate (select
//                 the drop-downs, and when `rebuild` call view.rebuild())
//   keyboard      view.onKeyDown(vk): Escape hides the tooltip; every other
//                 key stays with HandleCalendarKey
//   commands      the day panel sends WM_COMMAND 40022 (edit), 40027 (add on
//                 the panel's day) to the main window, and asks for context
//                 menus through config.contextMenu; the commands then use
//                 view.panelEventIndex() and view.panelDate()
//   drag          a drop changes the table itself (dropEventOnDate) and then
//                 calls config.eventsDropped; the main window refills the list,
//                 rebuilds the due list, saves the calendar and calls
//                 eventsChanged() + rebuild().
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <string>

#include "app/views/colors.h"
#include "app/views/day_panel_win.h"
#include "app/views/display_options.h"
#include "app/views/month_drag.h"
#include "app/views/month_grid.h"
#include "app/views/view_fonts.h"
#include "app/views/view_state.h"
#include "common/occurrence.h"

namespace tavrin::views {

// The window class of the day panel.
constexpr const char* kDayPanelClass = "DayPop";
// The hover tooltip's timer (on the day panel), every 100 ms.
constexpr UINT_PTR kHoverTimerId = 17748;
// The user's locale time format, without seconds (and without the AM/PM
// marker when asked), for occurrenceCaption.
std::string localeTimeFormat(int32_t hour, int32_t minute, bool withMarker);

// ---- Drawing on any device context ----------------------------------------------------

// The fonts of the month drawing; handles belong to the caller (ViewFonts).
struct MonthFonts {
    HFONT title = nullptr;      // monthfonts/monthyearlf
    HFONT weekday = nullptr;    // monthfonts/weekdaylf
    HFONT day = nullptr;        // monthfonts/daylf
    HFONT event = nullptr;      // monthfonts/eventlf
    HFONT eventSmall = nullptr; // the event font at 0.75 of its height
};
MonthFonts monthFontsOf(const ViewFonts& fonts);

// Line heights of the fonts as the device context renders them.
struct MonthMetrics {
    MonthLayoutMetrics layout;
    BlockMetrics block;
};
MonthMetrics measureMonthFonts(HDC dc, const MonthFonts& fonts);

// What DrawEventBlock needs besides the event.
struct EventBlockStyle {
    const EventTable* table = nullptr;   // categories
    HFONT eventFont = nullptr;
    HFONT smallFont = nullptr;
    BlockMetrics metrics;
    int32_t displayOptions = 0;          // the timed-event format bits
    uint32_t defaultText = 0;            // 0x00BBGGRR
    uint32_t moreArrowColor = 0;
    TimeFormat timeFormat;               // empty: localeTimeFormat
};

// Draws the occurrence of `e` on `date` into the cell at yOffset below the
// day line: colours and border from the event, its category or the default,
// texts cut with an ellipsis. When the block does not fit, draws the "more
// events" triangle instead. Returns the block's height (yOffset grows by it
// either way); `drawn` tells which of the two happened.
int32_t DrawEventBlock(HDC dc, const EventBlockStyle& style, const StoredEvent& e, const Date& date,
                       const RECT& cell, int32_t yOffset, bool* drawn = nullptr);
// The "more events" triangle near the cell's top-right corner.
void DrawMoreArrow(HDC dc, const RECT& cell, int32_t dayLine, uint32_t color);
// The week number centred at the top of the cell on its box (the widest of
// " 52 ", " 52", "52" that leaves room for the day number and the marker).
void DrawWeekNumber(HDC dc, const RECT& cell, int32_t number, int32_t dayLine, COLORREF text,
                    COLORREF back);

// Everything PaintMonthView draws from.
struct MonthPaintInput {
    const EventTable* table = nullptr;
    const MonthGrid* grid = nullptr;
    const MonthLayout* layout = nullptr;
    const ColorSet* colors = nullptr;
    ViewPreferences prefs;
    MonthFonts fonts;
    MonthMetrics metrics;
    Date today;
    TimeFormat timeFormat;
    bool forScreen = true;       // false: the wallpaper
    bool showEvents = true;      // with forScreen false: wallpaper/showevents
    bool blackAndWhite = false;  // printing in black and white
    int32_t skipRow = -1;        // the cell the day panel covers, or -1
    int32_t skipColumn = -1;
    std::array<bool, 4> pressed{};   // navigation buttons held down
};
// Title, buttons, weekday names and every cell but the skipped one.
void PaintMonthView(HDC dc, const MonthPaintInput& in);
// One day cell (background, border, day number, week number, events, the X
// over past days); the month and year views paint every cell with it. Reads
// in's table, colours, preferences, fonts, metrics, today and print flags.
void PaintMonthCell(HDC dc, const MonthPaintInput& in, const MonthCell& cell, const RECT& r);
// A raised navigation button with its arrow (double for the year buttons).
void DrawNavButton(HDC dc, const RECT& r, NavButton b, bool pressed, const ColorSet& colors);

// ---- The view the main window drives --------------------------------------------------

struct MonthViewConfig {
    EventTable* table = nullptr;        // drags change it
    ViewState* state = nullptr;
    ColorSet colors;
    ViewPreferences prefs;
    MonthFonts fonts;                   // monthFontsOf(viewFonts)
    EventFilter filter;                 // event types, hidden events, categories
    TimeFormat timeFormat;              // empty: localeTimeFormat
    HCURSOR dragCursor = nullptr;       // shown while dragging (default: the arrow)
    HCURSOR copyCursor = nullptr;       // while Ctrl is held (default: dragCursor)
    // False refuses a drop (the busy refusal shows its message itself).
    std::function<bool()> mayChangeEvents;
    // After a drop changed the table (already sorted).
    std::function<void(const DropOutcome&)> eventsDropped;
    // The status bar's text for the hovered event ("" when none).
    std::function<void(const std::string&)> statusText;
    // Right click in the panel: show menu `menuId` at the screen point; its
    // commands go to the main window.
    std::function<void(int32_t menuId, POINT screen)> contextMenu;
};

struct MonthMouseResult {
    bool handled = false;        // the point was on the month view
    bool dateSelected = false;   // GoToDate ran (update says what to refresh)
    CalendarUpdate update;
};

class MonthView {
public:
    MonthView() = default;
    ~MonthView();
    MonthView(const MonthView&) = delete;
    MonthView& operator=(const MonthView&) = delete;

    // Registers "DayPop" and creates the (hidden) day panel and the tooltip.
    bool attach(HWND main);
    // The two drop-down lists that layout() moves into the title band.
    void setDropDowns(HWND monthList, HWND yearList);
    void configure(const MonthViewConfig& config);

    void eventsChanged() { cache_.eventsChanged(); }
    void filterChanged() { cache_.filterChanged(); }
    // Brings the grid up to date, lays out and repaints.
    void rebuild();
    void layout(const RECT& calendar);
    void selectionChanged();
    void show(bool visible);
    bool visible() const { return visible_; }

    void paint(HDC dc, const RECT& update);
    MonthMouseResult onLButtonDown(int32_t x, int32_t y);
    MonthMouseResult onLButtonUp(int32_t x, int32_t y);
    MonthMouseResult onMouseMove(int32_t x, int32_t y);
    bool onKeyDown(WPARAM key);

    // The event under the pointer in the day panel (table index, -1 = none)
    // and the panel's date, for the panel's commands.
    int32_t panelEventIndex() const { return panel_.eventIndex(); }
    Date panelDate() const { return panel_.date(); }

    const MonthGrid& grid() const { return cache_.grid(); }
    const MonthLayout& monthLayout() const { return layout_; }
    const MonthMetrics& metrics() const { return metrics_; }
    HWND panel() const { return panel_.window(); }
    HWND tooltip() const { return panel_.tooltip(); }
    std::string tooltipText() const { return panel_.tooltipText(); }

private:
    void finishDrop(POINT client, int32_t index, bool copy);
    void movePanel();
    MonthPaintInput paintInput(bool skipSelected) const;

    HWND main_ = nullptr;
    HWND monthList_ = nullptr;
    HWND yearList_ = nullptr;
    MonthViewConfig config_;
    MonthEventCache cache_;
    MonthLayout layout_;
    MonthMetrics metrics_;
    RECT calendar_{};
    bool visible_ = false;
    std::array<bool, 4> pressed_{};
    NavButton held_ = NavButton::None;

    // The day panel over the selected cell.
    DayPanel panel_;
    int32_t panelRow_ = -1, panelColumn_ = -1;
};

}  // namespace tavrin::views
