// What the main window shows and which dates the calendar views work from.
//
// One ViewState lives in the main window. Every operation here changes it and
// answers with what the window has to do (show or hide controls, set the
// drop-down lists, rebuild the calendar, resize); the window performs that
// and the views read the state, never a copy of it.
#pragma once

#include <cstdint>

#include "common/dates.h"

namespace tavrin::views {

enum class CalendarView : int32_t { None = 0, Day = 1, Week = 2, Month = 3, Year = 4 };

// The command numbers of the view switches.
constexpr int32_t kCommandList = 40004;
constexpr int32_t kCommandMonth = 40005;
constexpr int32_t kCommandYear = 40006;
constexpr int32_t kCommandToday = 40044;
constexpr int32_t kCommandDay = 40103;
constexpr int32_t kCommandWeek = 40104;
// The view a command selects, or None for any other command.
CalendarView viewOfCommand(int32_t command);
int32_t commandOfView(CalendarView view);

struct ViewState {
    bool listShown = true;                        // view/list
    CalendarView calendarView = CalendarView::Month;   // view/calendar_view
    Date today{1, 1, 2000};
    Date shownDate{1, 1, 2000};      // month and year of the month view, year of the year
                                     // view, the date of the day view, the week view's reference
    Date selectedDate{1, 1, 2000};   // the highlighted day; new events default to it
    int32_t startWeek = 0;           // view/startweek: which seven days the week view shows

    // Two-digit day typing: the last digit typed and when (milliseconds of
    // the message clock); lastDigit < 0 when none is pending.
    int32_t lastDigit = -1;
    uint32_t lastDigitTime = 0;
};

// The state at start-up: list and view from view/list and view/calendar_view
// (a view outside 0 .. 4 becomes Month; a Year view stored beside a shown list
// is switched off), view/startweek (outside 0 .. 6 becomes 0), and today in
// all three dates.
ViewState startViewState(const Date& today);

// The child controls of the calendar area, as flags.
enum ViewControl : uint32_t {
    kMonthDropDown = 0x01,        // month drop-down (2010)
    kYearDropDown = 0x02,         // the month view's year drop-down (2011)
    kYearViewDropDown = 0x04,     // the year view's year drop-down (2012)
    kDayWeekScrollBars = 0x08,    // the untimed band's and the time grid's scroll bars
    kShowWeekendsCheck = 0x10,    // "Show Weekends" (2013)
    kDayPopup = 0x20,             // the day pop-up panel
    kYearViewScrollBars = 0x40,   // the year view's vertical and horizontal scroll bars
};
// The controls visible with a view (none without one).
uint32_t visibleControls(CalendarView view);

// What the window does after a change of dates.
struct CalendarUpdate {
    bool selectionChanged = false;   // move the highlight
    bool rebuild = false;            // rebuild the view's layout and event data, repaint
    bool setMonthDropDown = false;   // select monthIndex in the month drop-down
    int32_t monthIndex = 0;          // month - 1
    bool setYearDropDowns = false;   // select yearIndex in both year drop-downs
    int32_t yearIndex = 0;           // year - 1800
    bool showDayPopup = false;
};

// Makes a date the selection and brings it into view. The date is normalised
// (month wrap, year clamp, day carry) and then kept inside 1800 .. 2200: a
// carry before January 1, 1800 gives that day, one after December 31, 2200
// that day. The calendar is rebuilt only when the date leaves what the view
// shows: the day view's date, the week view's seven days, the month view's
// month, the year view's year; otherwise only the highlight moves.
CalendarUpdate GoToDate(ViewState& state, int32_t month, int32_t day, int32_t year,
                        bool showDayPopup);
inline CalendarUpdate GoToDate(ViewState& state, const Date& date, bool showDayPopup) {
    return GoToDate(state, date.month, date.day, date.year, showDayPopup);
}

// "Today" (command 40044, key T: with the day pop-up; restoring from the tray
// with view/displayoptions 0x004: without).
CalendarUpdate GoToToday(ViewState& state, bool showDayPopup);
// The tick saw the date change: today becomes `newToday` and the calendar
// moves to it.
CalendarUpdate SetToday(ViewState& state, const Date& newToday);

// Normalises the shown date into 1800 .. 2200 and asks for a rebuild of the
// current view and both drop-downs (after any change of events, options,
// fonts, colours or the shown period).
CalendarUpdate RefreshCalendar(ViewState& state);

// The drop-down lists: the month drop-down's selection (month - 1) and the
// year drop-downs' selection (year - 1800) become the shown month or year;
// out-of-range selections are clamped; the day is cut to the month's length.
CalendarUpdate SetShownMonth(ViewState& state, int32_t monthIndex);
CalendarUpdate SetShownYear(ViewState& state, int32_t yearIndex);

// The week view's first day: the day on or before `date` that falls on
// startWeek (0 Sunday .. 6 Saturday).
Date weekStartDate(const Date& date, int32_t startWeek);
// Whether `date` lies in the period the current view shows.
bool isInShownPeriod(const ViewState& state, const Date& date);

// Which stored window size applies.
enum class WindowSize { Keep, Month, Year };   // windows/monthsize, windows/yearsize

// What the window does after a view switch, in this order: switch off the
// old view (uncheck its menu item and toolbar button, hide its controls),
// switch the list off or on, switch the new view on (check it, show its
// controls), resize to the stored size unless maximised or minimised,
// recompute the menu states, re-lay-out the list band and the calendar.
struct ViewSwitch {
    CalendarView switchedOff = CalendarView::None;
    bool listSwitchedOff = false;
    bool listSwitchedOn = false;   // also enable the toolbar's Edit and Delete buttons
    CalendarView switchedOn = CalendarView::None;
    WindowSize resize = WindowSize::Keep;
    bool recomputeMenus = false;
    CalendarUpdate refresh;
};

// The commands Day, Week, Month, Year (and the keys D, W, M, Y): selecting the
// current view switches it off; selecting Year hides the list.
ViewSwitch SelectView(ViewState& state, CalendarView view);
// The command List (and the key L): showing the list switches a Year view off.
ViewSwitch ToggleList(ViewState& state);

}  // namespace tavrin::views
