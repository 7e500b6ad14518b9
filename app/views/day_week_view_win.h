// The day and week calendars on Windows: painting into any device context and
// the DayWeekView the main window drives (header, column titles, the untimed
// band and the time grid with their scroll bars 20800 and 20900, the "Show
// Weekends" check box 2013, hover with the status bar and the tooltip, double
// clicks to edit or to add at the clicked time, drag to another day or time).
//
// How the main window uses DayWeekView:
//   creation   view.attach(mainHwnd); view.setDropDowns(month, year);
//              view.configure(config)                (again after options change)
//   rebuild    view.rebuild() after a change of events (eventsChanged() first),
//              of the filter (filterChanged()), of the shown date, options,
//              fonts or colours; the columns are re-read only when their inputs
//              changed, the layout and boxes are computed here, never per paint
//   size       view.layout(calendarRect)
//   show       view.show(CalendarView::Day / Week / None)
//   paint      view.paint(hdc, update)  (double-buffered)
//   mouse      onLButtonDown/onLButtonUp/onMouseMove/onDoubleClick(x, y)
//   keys       onGridScroll(GridScroll) for Up/Down/Page/Home/End and the wheel
//   scrolling  onVScroll(bar, code) for WM_VSCROLL from 20800 / 20900
//   commands   onCommand(id, notification) for the check box (2013)
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/views/calendar_keys.h"
#include "app/views/colors.h"
#include "app/views/day_week_layout.h"
#include "app/views/display_options.h"
#include "app/views/month_drag.h"
#include "app/views/view_fonts.h"
#include "app/views/view_state.h"
#include "common/occurrence.h"

namespace tavrin::views {

constexpr int32_t kUntimedScrollBarId = 20800;
constexpr int32_t kGridScrollBarId = 20900;
constexpr int32_t kShowWeekendsId = 2013;
constexpr int32_t kCommandAddAtTime = 40028;
constexpr int32_t kCommandEditFromView = 40105;

// Whether the user's locale writes times on a 24-hour clock.
bool Uses24HourClock();

// The fonts of the day and week drawing; handles belong to the caller (ViewFonts).
struct DayWeekFonts {
    HFONT header = nullptr;       // dayweekfonts/Header
    HFONT dayOfWeek = nullptr;    // dayweekfonts/DayOfWeek
    HFONT event = nullptr;        // dayweekfonts/Event
    HFONT notes = nullptr;        // dayweekfonts/EventNotes
    HFONT timeLabels = nullptr;   // dayweekfonts/TimeLabels
    HFONT timeSmall = nullptr;    // the time-label font at half height
};
DayWeekFonts dayWeekFontsOf(const ViewFonts& fonts);

// Line heights and widths as the device context renders them.
struct DayWeekFontMetrics {
    DayWeekMetrics layout;
    int32_t eventAscent = 12;
    int32_t labelHeight = 22;   // the time-label font's character height
};
DayWeekFontMetrics measureDayWeekFonts(HDC dc, const DayWeekFonts& fonts, bool uses24Hour);

// Everything PaintDayWeekView draws from (all computed at the rebuild).
struct DayWeekPaintInput {
    const EventTable* table = nullptr;
    const std::vector<DayColumn>* columns = nullptr;
    const DayWeekLayout* layout = nullptr;
    const std::vector<TimedBox>* boxes = nullptr;
    const ColorSet* colors = nullptr;
    ViewPreferences prefs;
    DayWeekFonts fonts;
    DayWeekFontMetrics metrics;
    bool weekView = false;
    Date today;
    int32_t nowMinutes = -1;     // the current time in today's column, -1 = none
    TimeFormat timeFormat;
    bool uses24Hour = false;
    bool blackAndWhite = false;
    int32_t selectedBox = -1;    // highlighted in colorDWHighlite
    // Printed pages: the heading in place of the view's title and the column
    // titles' form (empty: the view's own).
    std::string title;
    std::function<std::string(const Date&)> columnTitle;
};
void PaintDayWeekView(HDC dc, const DayWeekPaintInput& in);

struct DayWeekViewConfig {
    EventTable* table = nullptr;   // drags change it
    ViewState* state = nullptr;
    ColorSet colors;
    ViewPreferences prefs;
    DayWeekFonts fonts;
    EventFilter filter;
    TimeFormat timeFormat;          // empty: localeTimeFormat
    bool uses24Hour = false;
    HCURSOR dragCursor = nullptr;
    HCURSOR copyCursor = nullptr;
    std::function<bool()> mayChangeEvents;
    std::function<void(const DropOutcome&)> eventsDropped;
    std::function<void(const std::string&)> statusText;
    // Right click: show menu `menuId` (the day panel's event or day menus) at
    // the screen point for `event` (-1: off an event) on `date`.
    std::function<void(int32_t menuId, POINT screen, int32_t event, const Date& date)> contextMenu;
    // The "Show Weekends" box changed view/showweekends.
    std::function<void(bool)> showWeekendsChanged;
};

struct DayWeekMouseResult {
    bool handled = false;
    CalendarUpdate update;        // apply like any other
    bool addAt = false;           // double click off an event: add at date/minutes (40028)
    bool edit = false;            // double click on an event: edit it (40105)
    int32_t eventIndex = -1;
    Date date;
    int32_t minutes = -1;         // start time of the clicked grid row; -1 in the band
};

class DayWeekView {
public:
    DayWeekView() = default;
    ~DayWeekView();
    DayWeekView(const DayWeekView&) = delete;
    DayWeekView& operator=(const DayWeekView&) = delete;

    bool attach(HWND main);
    void setDropDowns(HWND monthList, HWND yearList);
    void configure(const DayWeekViewConfig& config);

    void eventsChanged() { dirty_ = true; }
    void filterChanged() { dirty_ = true; }
    void rebuild();
    void layout(const RECT& calendar);
    void show(CalendarView view);
    bool visible() const { return view_ == CalendarView::Day || view_ == CalendarView::Week; }
    CalendarView view() const { return view_; }

    void paint(HDC dc, const RECT& update);
    DayWeekMouseResult onLButtonDown(int32_t x, int32_t y);
    DayWeekMouseResult onLButtonUp(int32_t x, int32_t y);
    DayWeekMouseResult onMouseMove(int32_t x, int32_t y);
    DayWeekMouseResult onDoubleClick(int32_t x, int32_t y);
    bool onRButtonUp(int32_t x, int32_t y);
    void onGridScroll(GridScroll scroll);
    bool onVScroll(HWND bar, int32_t code);
    bool onCommand(int32_t id, int32_t notification);
    bool onKeyDown(WPARAM key);

    // The hovered event (table index, -1 = none) and its date, for commands.
    int32_t hoveredEvent() const { return hoveredEvent_; }
    Date hoveredDate() const { return hoveredDate_; }
    const DayWeekLayout& dayWeekLayout() const { return layout_; }
    const std::vector<DayColumn>& columns() const { return columns_; }
    const std::vector<TimedBox>& boxes() const { return boxes_; }
    int32_t firstRow() const { return firstRow_; }
    int32_t buildCount() const { return builds_; }
    HWND tooltip() const { return tooltip_; }
    std::string tooltipText() const { return tipText_; }

private:
    static void CALLBACK hoverTimerProc(HWND, UINT, UINT_PTR, DWORD);
    void hoverTimer();
    void hideTooltip();
    void relayout();
    void updateScrollBars();
    void placeControls();
    int32_t boxAt(int32_t x, int32_t y) const;
    bool untimedAt(int32_t x, int32_t y, int32_t& event, Date& date) const;
    void setHovered(int32_t event, const Date& date, const RECT& r);
    std::vector<Date> shownDates() const;

    HWND main_ = nullptr;
    HWND bandBar_ = nullptr;
    HWND gridBar_ = nullptr;
    HWND weekends_ = nullptr;
    HWND tooltip_ = nullptr;
    HWND monthList_ = nullptr;
    HWND yearList_ = nullptr;
    DayWeekViewConfig config_;
    DayWeekFontMetrics metrics_;
    CalendarView view_ = CalendarView::None;
    RECT calendar_{};

    // Built data: the dates and columns (re-read when dirty or the dates
    // changed), the layout and the boxes (on every rebuild and size change).
    bool dirty_ = true;
    std::vector<Date> dates_;
    const void* tableData_ = nullptr;
    size_t tableSize_ = 0;
    std::vector<DayColumn> columns_;
    DayWeekLayout layout_;
    std::vector<TimedBox> boxes_;
    int32_t builds_ = 0;
    int32_t firstRow_ = -1;         // -1: not yet set from the working day
    int32_t gridMinutes_ = 0;
    int32_t firstUntimedRow_ = 0;

    // Hover, press and drag.
    int32_t hoveredEvent_ = -1;
    Date hoveredDate_;
    int32_t hoveredBox_ = -1;
    int32_t pressedBox_ = -1;
    POINT pressPoint_{};
    bool dragging_ = false;
    RECT tipRect_{};
    DWORD restSince_ = 0;
    bool tipShown_ = false;
    bool timerOn_ = false;
    std::string tipText_;
};

}  // namespace tavrin::views
