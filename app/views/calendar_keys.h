// Keyboard navigation of the calendar views.
#pragma once

#include <cstdint>

#include "view_state.h"

namespace tavrin::views {

enum class CalendarKey {
    None, Left, Right, Up, Down, PageUp, PageDown, Home, End, Tab, Escape, Delete, Digit
};

struct KeyPress {
    CalendarKey key = CalendarKey::None;
    bool shift = false;
    bool ctrl = false;
    int32_t digit = 0;    // 0 .. 9 for CalendarKey::Digit
    uint32_t time = 0;    // milliseconds of the message clock (wraps around)
};

// The key of a virtual-key code (arrows, Page Up/Down, Home/End, Tab, Escape,
// Delete, the digits of the main keyboard and of the number pad).
KeyPress keyFromVirtualKey(uint32_t virtualKey, bool shift, bool ctrl, uint32_t time);

// How the day and week views' time grid scrolls.
enum class GridScroll { None, LineUp, LineDown, PageUp, PageDown, Top, Bottom };

struct KeyResult {
    bool handled = false;
    CalendarUpdate update;               // as from GoToDate or RefreshCalendar
    bool showKeyboardHighlight = false;  // the selection moved by key
    GridScroll scroll = GridScroll::None;
    bool focusList = false;              // Tab with the list shown
    bool hideTooltip = false;            // Escape
    bool deleteListSelection = false;    // Delete with the list shown
};

// Two digits typed within this many milliseconds form one day number.
constexpr uint32_t kDayTypingMs = 1000;

// One key-down of the main window or of the drop-down lists. Without a
// calendar view the arrows, the paging keys and day typing do nothing.
//
// Date moves go through GoToDate (without the day pop-up). Moves of the shown
// period (Page Up/Down in the month and year views, Home/End in the month
// view, Shift and Ctrl with an arrow in the day, week and month views) change
// the shown month or year and refresh the calendar; at the ends of 1800 ..
// 2200 they do nothing. In the day and week views the shown date is the
// selection's own, so Shift and Ctrl move the selection a month or a year,
// the day cut to the target month's length.
KeyResult HandleCalendarKey(ViewState& state, const KeyPress& key);

}  // namespace tavrin::views
