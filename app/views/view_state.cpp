/*
 * Keeps the main window's view and dates in a ViewState and turns each navigation or view command
 * into a CalendarUpdate or ViewSwitch that tells the window what to redo. GoToDate is the common
 * path for SetToday and GoToToday and decides whether only the highlight moves or the calendar
 * rebuilds. The drop-down setters and the view switches end in RefreshCalendar. Every stored date
 * is clamped to the drop-downs' year range.
 */
#include "view_state.h"

#include <algorithm>

#include "common/env.h"

namespace tavrin::views {

namespace {

constexpr Date kFirstViewDate{1, 1, kFirstViewYear};
constexpr Date kLastViewDate{12, 31, kLastViewYear};

// The navigation rules of dates.h may carry a day into 1799 or 2201; the
// views keep every date inside the range their drop-downs and grids cover.
Date clampToViewRange(const Date& d) {
    // A day before the first year becomes January 1 of kFirstViewYear, one after the last year
    // December 31 of kLastViewYear.
    if (d.year < kFirstViewYear) return kFirstViewDate;
    if (d.year > kLastViewYear) return kLastViewDate;
    return d;
}

bool validView(int32_t v) { return v >= 0 && v <= 4; }

}  // namespace

CalendarView viewOfCommand(int32_t command) {
    switch (command) {
    case kCommandDay: return CalendarView::Day;
    case kCommandWeek: return CalendarView::Week;
    case kCommandMonth: return CalendarView::Month;
    case kCommandYear: return CalendarView::Year;
    default: return CalendarView::None;
    }
}

int32_t commandOfView(CalendarView view) {
    switch (view) {
    case CalendarView::Day: return kCommandDay;
    case CalendarView::Week: return kCommandWeek;
    case CalendarView::Month: return kCommandMonth;
    case CalendarView::Year: return kCommandYear;
    default: return 0;
    }
}

ViewState startViewState(const Date& today) {
    ViewState s;
    s.listShown = settingInt("view", "list", 1) != 0;
    int32_t v = settingInt("view", "calendar_view", 3);
    s.calendarView = validView(v) ? CalendarView(v) : CalendarView::Month;
    // The year view and the list are not shown together; a stored year view gives way to the list.
    if (s.listShown && s.calendarView == CalendarView::Year) s.calendarView = CalendarView::None;
    s.startWeek = settingInt("view", "startweek", 0);
    if (s.startWeek < 0 || s.startWeek > 6) s.startWeek = 0;
    // SetToday puts today into all three dates; its CalendarUpdate is not needed here and is
    // discarded.
    SetToday(s, today);
    return s;
}

uint32_t visibleControls(CalendarView view) {
    switch (view) {
    case CalendarView::Day: return kMonthDropDown | kYearDropDown | kDayWeekScrollBars;
    case CalendarView::Week:
        return kShowWeekendsCheck | kMonthDropDown | kYearDropDown | kDayWeekScrollBars;
    case CalendarView::Month: return kMonthDropDown | kYearDropDown | kDayPopup;
    case CalendarView::Year: return kYearViewDropDown | kYearViewScrollBars | kDayPopup;
    default: return 0;
    }
}

Date weekStartDate(const Date& date, int32_t startWeek) {
    // The double modulo keeps startWeek in 0 .. 6 even when negative, and + 7 keeps the difference
    // non-negative: a Wednesday (3) with startWeek 1 goes back 2 days, with startWeek 4 back 6.
    int32_t back = (dayOfWeek(date) - ((startWeek % 7 + 7) % 7) + 7) % 7;
    return addDays(date, -back);
}

bool isInShownPeriod(const ViewState& state, const Date& date) {
    const Date& shown = state.shownDate;
    switch (state.calendarView) {
    case CalendarView::Day: return date == shown;
    case CalendarView::Week: {
        int64_t first = dayNumber(weekStartDate(shown, state.startWeek));
        int64_t n = dayNumber(date);
        return n >= first && n < first + 7;
    }
    case CalendarView::Month: return date.month == shown.month && date.year == shown.year;
    case CalendarView::Year: return date.year == shown.year;
    default: return true;
    }
}

CalendarUpdate GoToDate(ViewState& state, int32_t month, int32_t day, int32_t year,
                        bool showDayPopup) {
    Date d = clampToViewRange(normalizeDate(month, day, year));
    CalendarUpdate u;
    u.showDayPopup = showDayPopup;
    u.selectionChanged = d != state.selectedDate;
    // Checked against the old shownDate, before it is overwritten below.
    u.rebuild = state.calendarView != CalendarView::None && !isInShownPeriod(state, d);
    if (d.month != state.shownDate.month || d.year != state.shownDate.year) {
        u.setMonthDropDown = d.month != state.shownDate.month;
        u.setYearDropDowns = d.year != state.shownDate.year;
    }
    u.monthIndex = d.month - 1;
    u.yearIndex = d.year - kFirstViewYear;
    state.selectedDate = d;
    state.shownDate = d;
    return u;
}

CalendarUpdate GoToToday(ViewState& state, bool showDayPopup) {
    return GoToDate(state, state.today, showDayPopup);
}

CalendarUpdate SetToday(ViewState& state, const Date& newToday) {
    // A clock outside the range gives its nearest end.
    Date t = clampToViewRange(newToday);
    // The normalised date is clamped again in case the carry leaves the range.
    state.today = clampToViewRange(normalizeDate(t.month, t.day, t.year));
    return GoToDate(state, state.today, false);
}

CalendarUpdate RefreshCalendar(ViewState& state) {
    const Date& s = state.shownDate;
    state.shownDate = clampToViewRange(normalizeDate(s.month, s.day, s.year));
    CalendarUpdate u;
    u.rebuild = state.calendarView != CalendarView::None;
    u.setMonthDropDown = u.setYearDropDowns = true;
    u.monthIndex = state.shownDate.month - 1;
    u.yearIndex = state.shownDate.year - kFirstViewYear;
    return u;
}

CalendarUpdate SetShownMonth(ViewState& state, int32_t monthIndex) {
    Date& s = state.shownDate;
    s.month = std::clamp(monthIndex + 1, 1, 12);
    // Cuts the day to the new month's length: day 31 in a switch to April becomes 30.
    s.day = std::clamp(s.day, 1, daysInMonth(s.month, s.year));
    return RefreshCalendar(state);
}

CalendarUpdate SetShownYear(ViewState& state, int32_t yearIndex) {
    Date& s = state.shownDate;
    s.year = std::clamp(yearIndex, 0, kLastViewYear - kFirstViewYear) + kFirstViewYear;
    s.month = std::clamp(s.month, 1, 12);
    // February 29 moved into a non-leap year becomes February 28.
    s.day = std::clamp(s.day, 1, daysInMonth(s.month, s.year));
    return RefreshCalendar(state);
}

namespace {

void switchOff(ViewState& state, ViewSwitch& r) {
    r.switchedOff = state.calendarView;
    state.calendarView = CalendarView::None;
}

}  // namespace

ViewSwitch SelectView(ViewState& state, CalendarView view) {
    ViewSwitch r;
    // None or an out-of-range view leaves the state alone and returns an empty switch.
    if (view == CalendarView::None || !validView(int32_t(view))) return r;
    if (state.calendarView == view) {
        // Selecting the current view turns it off and leaves no view on.
        switchOff(state, r);
    } else {
        if (state.calendarView != CalendarView::None) switchOff(state, r);
        if (view == CalendarView::Year && state.listShown) {
            state.listShown = false;
            r.listSwitchedOff = true;
            r.recomputeMenus = true;
        }
        state.calendarView = view;
        r.switchedOn = view;
        // Year has its own stored window size; Day, Week and Month share the month size.
        r.resize = view == CalendarView::Year ? WindowSize::Year : WindowSize::Month;
    }
    r.refresh = RefreshCalendar(state);
    return r;
}

ViewSwitch ToggleList(ViewState& state) {
    ViewSwitch r;
    if (state.listShown) {
        state.listShown = false;
        r.listSwitchedOff = true;
    } else {
        // Showing the list turns off a year view, the converse of SelectView hiding the list for
        // Year.
        if (state.calendarView == CalendarView::Year) switchOff(state, r);
        state.listShown = true;
        r.listSwitchedOn = true;
        r.resize = WindowSize::Month;
    }
    r.recomputeMenus = true;
    r.refresh = RefreshCalendar(state);
    return r;
}

}  // namespace tavrin::views
