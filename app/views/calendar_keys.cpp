/*
 * Turns Windows virtual-key codes into KeyPress values and answers each press with a KeyResult
 * that tells the window what to do. HandleCalendarKey handles Tab, Escape, Delete and digits
 * itself and passes the other keys to the current view's handler. A view handler either moves the
 * selection through GoToDate or moves the shown period through RefreshCalendar, and both change
 * the ViewState passed in. Day typing keeps its last digit and time in that state between calls.
 */
#include "calendar_keys.h"

#include <algorithm>
#include <optional>

namespace tavrin::views {

namespace {

// Virtual-key codes of the keys the calendar handles.
constexpr uint32_t kVkTab = 0x09, kVkEscape = 0x1B, kVkPrior = 0x21, kVkNext = 0x22,
                   kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26,
                   kVkRight = 0x27, kVkDown = 0x28, kVkDelete = 0x2E, kVk0 = 0x30,
                   kVkNumpad0 = 0x60;

// The same day `months` months away, cut to that month's length; none when
// it leaves 1800 .. 2200.
std::optional<Date> shiftMonths(const Date& d, int32_t months) {
    // Months count from year 0 as year * 12 + month - 1. For day 31 of month 1 in 2023 plus one
    // month, the index is 24277, which gives month 2 of 2023 with the day cut to 28.
    int64_t index = int64_t(d.year) * 12 + (d.month - 1) + months;
    if (index < int64_t(kFirstViewYear) * 12 || index > int64_t(kLastViewYear) * 12 + 11)
        return std::nullopt;
    Date r{int32_t(index % 12) + 1, 0, int32_t(index / 12)};
    r.day = std::clamp(d.day, 1, daysInMonth(r.month, r.year));
    return r;
}

// A move of the shown period: the shown date moves, the selection stays.
KeyResult showPeriod(ViewState& state, std::optional<Date> shown) {
    KeyResult r;
    r.handled = true;
    // An out-of-range move is still marked handled, but nothing changes.
    if (!shown) return r;
    state.shownDate = *shown;
    r.update = RefreshCalendar(state);
    return r;
}

// A move of the selection.
KeyResult select(ViewState& state, int32_t month, int32_t day, int32_t year) {
    KeyResult r;
    r.handled = true;
    // The day can be 0, negative or past the month's end here; GoToDate receives it as it is.
    r.update = GoToDate(state, month, day, year, false);
    r.showKeyboardHighlight = true;
    return r;
}

KeyResult select(ViewState& state, std::optional<Date> d) {
    if (!d) {
        KeyResult r;
        r.handled = true;
        return r;
    }
    return select(state, d->month, d->day, d->year);
}

KeyResult scroll(GridScroll s) {
    KeyResult r;
    r.handled = true;
    r.scroll = s;
    return r;
}

bool isArrow(CalendarKey k) {
    return k == CalendarKey::Left || k == CalendarKey::Right || k == CalendarKey::Up ||
           k == CalendarKey::Down;
}
bool isBackward(CalendarKey k) { return k == CalendarKey::Left || k == CalendarKey::Up; }

KeyResult typeDigit(ViewState& state, const KeyPress& key) {
    int32_t digit = std::clamp(key.digit, 0, 9);
    int32_t number = digit;
    // The unsigned difference stays right across the wrap of the message clock. A 1 at 5000 ms and
    // then a 5 at 5600 ms give 15. A quick third digit 3 then pairs with the 5 to give 53, not
    // with 15.
    if (state.lastDigit >= 0 && uint32_t(key.time - state.lastDigitTime) <= kDayTypingMs)
        number = state.lastDigit * 10 + digit;
    state.lastDigit = digit;
    state.lastDigitTime = key.time;

    const Date& shown = state.shownDate;
    const Date& sel = state.selectedDate;
    int32_t month = shown.month;
    // In the year view the month is the selection's month when the selection lies in the shown
    // year, otherwise December.
    if (state.calendarView == CalendarView::Year)
        month = sel.year == shown.year ? sel.month : 12;
    return select(state, month, number, shown.year);
}

KeyResult dayWeekKey(ViewState& state, const KeyPress& key) {
    const Date& sel = state.selectedDate;
    // Ctrl moves twelve months and wins over Shift; here the selection moves, not just the shown
    // period.
    if (isArrow(key.key) && (key.ctrl || key.shift))
        return select(state, shiftMonths(sel, (key.ctrl ? 12 : 1) * (isBackward(key.key) ? -1 : 1)));
    // Left and Right step one day, or one week in the week view; Up, Down and the other keys
    // scroll the time grid instead.
    int32_t step = state.calendarView == CalendarView::Week ? 7 : 1;
    switch (key.key) {
    case CalendarKey::Left: return select(state, sel.month, sel.day - step, sel.year);
    case CalendarKey::Right: return select(state, sel.month, sel.day + step, sel.year);
    case CalendarKey::Up: return scroll(GridScroll::LineUp);
    case CalendarKey::Down: return scroll(GridScroll::LineDown);
    case CalendarKey::PageUp: return scroll(GridScroll::PageUp);
    case CalendarKey::PageDown: return scroll(GridScroll::PageDown);
    case CalendarKey::Home: return scroll(GridScroll::Top);
    case CalendarKey::End: return scroll(GridScroll::Bottom);
    default: return {};
    }
}

KeyResult monthKey(ViewState& state, const KeyPress& key) {
    const Date& shown = state.shownDate;
    const Date& sel = state.selectedDate;
    if (isArrow(key.key) && (key.ctrl || key.shift))
        return showPeriod(state, shiftMonths(shown, (key.ctrl ? 12 : 1) * (isBackward(key.key) ? -1 : 1)));
    // When the selection is outside the shown month, the first arrow lands on the month's last day
    // (Left, Up) or its first day (Right, Down).
    bool inside = sel.month == shown.month && sel.year == shown.year;
    int32_t last = daysInMonth(shown.month, shown.year);
    switch (key.key) {
    case CalendarKey::Left:
        return inside ? select(state, sel.month, sel.day - 1, sel.year)
                      : select(state, shown.month, last, shown.year);
    case CalendarKey::Right:
        return inside ? select(state, sel.month, sel.day + 1, sel.year)
                      : select(state, shown.month, 1, shown.year);
    case CalendarKey::Up:
        return inside ? select(state, sel.month, sel.day - 7, sel.year)
                      : select(state, shown.month, last, shown.year);
    case CalendarKey::Down:
        return inside ? select(state, sel.month, sel.day + 7, sel.year)
                      : select(state, shown.month, 1, shown.year);
    case CalendarKey::PageUp: return showPeriod(state, shiftMonths(shown, -1));
    case CalendarKey::PageDown: return showPeriod(state, shiftMonths(shown, 1));
    // Home and End go to months 1 and 12 of the shown year; with month 5 shown, Home shifts by -4
    // and End by 7.
    case CalendarKey::Home: return showPeriod(state, shiftMonths(shown, 1 - shown.month));
    case CalendarKey::End: return showPeriod(state, shiftMonths(shown, 12 - shown.month));
    default: return {};
    }
}

KeyResult yearKey(ViewState& state, const KeyPress& key) {
    const Date& shown = state.shownDate;
    const Date& sel = state.selectedDate;
    bool inside = sel.year == shown.year;
    if (isArrow(key.key) && key.ctrl)
        return showPeriod(state, shiftMonths(shown, isBackward(key.key) ? -12 : 12));
    // Shift moves the selection one month only when it is inside the shown year; otherwise the key
    // is swallowed without a move.
    if (isArrow(key.key) && key.shift) {
        if (!inside) {
            KeyResult r;
            r.handled = true;
            return r;
        }
        return select(state, shiftMonths(sel, isBackward(key.key) ? -1 : 1));
    }
    switch (key.key) {
    case CalendarKey::Left:
        return inside ? select(state, sel.month, sel.day - 1, sel.year)
                      : select(state, 12, 31, shown.year);
    case CalendarKey::Right:
        return inside ? select(state, sel.month, sel.day + 1, sel.year)
                      : select(state, 1, 1, shown.year);
    case CalendarKey::Up:
        return inside ? select(state, sel.month, sel.day - 7, sel.year)
                      : select(state, 12, 31, shown.year);
    case CalendarKey::Down:
        return inside ? select(state, sel.month, sel.day + 7, sel.year)
                      : select(state, 1, 1, shown.year);
    case CalendarKey::PageUp: return showPeriod(state, shiftMonths(shown, -12));
    case CalendarKey::PageDown: return showPeriod(state, shiftMonths(shown, 12));
    // Here Home and End select the year's first and last days rather than moving the shown period.
    case CalendarKey::Home: return select(state, 1, 1, shown.year);
    case CalendarKey::End: return select(state, 12, 31, shown.year);
    default: return {};
    }
}

}  // namespace

KeyPress keyFromVirtualKey(uint32_t vk, bool shift, bool ctrl, uint32_t time) {
    KeyPress k;
    k.shift = shift;
    k.ctrl = ctrl;
    k.time = time;
    switch (vk) {
    case kVkTab: k.key = CalendarKey::Tab; break;
    case kVkEscape: k.key = CalendarKey::Escape; break;
    case kVkPrior: k.key = CalendarKey::PageUp; break;
    case kVkNext: k.key = CalendarKey::PageDown; break;
    case kVkEnd: k.key = CalendarKey::End; break;
    case kVkHome: k.key = CalendarKey::Home; break;
    case kVkLeft: k.key = CalendarKey::Left; break;
    case kVkUp: k.key = CalendarKey::Up; break;
    case kVkRight: k.key = CalendarKey::Right; break;
    case kVkDown: k.key = CalendarKey::Down; break;
    case kVkDelete: k.key = CalendarKey::Delete; break;
    default:
        // Both the main row and the number pad give digits 0 .. 9; any other code stays None.
        if (vk >= kVk0 && vk <= kVk0 + 9) {
            k.key = CalendarKey::Digit;
            k.digit = int32_t(vk - kVk0);
        } else if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) {
            k.key = CalendarKey::Digit;
            k.digit = int32_t(vk - kVkNumpad0);
        }
    }
    return k;
}

KeyResult HandleCalendarKey(ViewState& state, const KeyPress& key) {
    KeyResult r;
    switch (key.key) {
    case CalendarKey::None: return r;
    case CalendarKey::Tab:
        // Tab and Delete count as handled only while the list is shown; otherwise handled stays
        // false.
        r.handled = r.focusList = state.listShown;
        return r;
    case CalendarKey::Escape:
        r.handled = r.hideTooltip = true;
        return r;
    case CalendarKey::Delete:
        r.handled = r.deleteListSelection = state.listShown;
        return r;
    case CalendarKey::Digit:
        // Typing a day needs a calendar to show it.
        if (state.calendarView == CalendarView::None) return r;
        return typeDigit(state, key);
    default:
        break;
    }
    // Without a calendar view every remaining key stays unhandled.
    switch (state.calendarView) {
    case CalendarView::Day:
    case CalendarView::Week: return dayWeekKey(state, key);
    case CalendarView::Month: return monthKey(state, key);
    case CalendarView::Year: return yearKey(state, key);
    default: return r;
    }
}

}  // namespace tavrin::views
