/*
 * Tests the calendar's keyboard and date navigation on a ViewState. It covers how each key, plain
 * or with Shift or Ctrl, moves the selected and shown dates in the day, week, month and year
 * views, and when a move needs a rebuild or a grid scroll. It also covers typing a day number,
 * mapping virtual keys, going to a date or to today, normalising out-of-range dates, the drop-down
 * selections, and switching views and the list on and off. Every date must stay within January 1,
 * 1800 to December 31, 2200, and year drop-down indices count from 1800. Each test builds a state
 * with stateAt, makes a call, then compares the state and the returned update flags.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "app/views/calendar_keys.h"
#include "app/views/view_state.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::views;

namespace tavrin {
// Declared in the namespace of Date, so googletest finds it by argument-dependent lookup and
// prints failing dates as month/day/year.
inline std::ostream& operator<<(std::ostream& os, const Date& d) {
    return os << d.month << "/" << d.day << "/" << d.year;
}
}  // namespace tavrin

namespace {

// The list is shown with every view except Year, matching the rule that the year view and the list
// are never shown together. Today is fixed at June 15, 2024.
ViewState stateAt(CalendarView view, Date selected, Date shown, int32_t startWeek = 0) {
    ViewState s;
    s.listShown = view != CalendarView::Year;
    s.calendarView = view;
    s.today = {6, 15, 2024};
    s.selectedDate = selected;
    s.shownDate = shown;
    s.startWeek = startWeek;
    return s;
}

// Month 0 is never a real date, so this value cannot clash with an expected date in the tables.
constexpr Date kNone{0, 0, 0};   // "as before" in the tables

enum Mod { Plain, Shift, Ctrl };

// One row of the key table. The tri-state fields let a row say "unchanged" or "follows the
// selection" without repeating dates.
struct KeyCase {
    const char* what;
    CalendarView view;
    Date selected;
    Date shown;             // kNone: the same as selected
    CalendarKey key;
    Mod mod;
    Date expectSelected;    // kNone: unchanged
    Date expectShown;       // kNone: the same as the expected selection
    // The expected rebuild flag of the returned update.
    bool rebuild;
    GridScroll scroll;
};

constexpr auto D = CalendarView::Day;
constexpr auto W = CalendarView::Week;
constexpr auto M = CalendarView::Month;
constexpr auto Y = CalendarView::Year;
constexpr auto L = CalendarKey::Left;
constexpr auto R = CalendarKey::Right;
constexpr auto U = CalendarKey::Up;
constexpr auto Dn = CalendarKey::Down;
constexpr auto PU = CalendarKey::PageUp;
constexpr auto PD = CalendarKey::PageDown;
constexpr auto Hm = CalendarKey::Home;
constexpr auto En = CalendarKey::End;
constexpr auto NoScroll = GridScroll::None;

// Rows are grouped by view. A move within the shown period changes only the highlight, while
// crossing into another period rebuilds. Moves that would leave 1800..2200 stay put, or stop at
// the range's end with no rebuild. A Shift month step cuts the day to the target month's length:
// March 31 minus a month is February 29 in 2024. Page keys, Home, End and Ctrl move only the shown
// date. When the selection lies outside the shown month or year, the first arrow enters the shown
// period at its first or last day without a rebuild.
const KeyCase kKeyCases[] = {
    // Day view: arrows move a day, the grid keys scroll, Shift/Ctrl a month/year.
    {"day: back into a leap day", D, {3, 1, 2024}, kNone, L, Plain, {2, 29, 2024}, kNone, true, NoScroll},
    {"day: over a common February's end", D, {2, 28, 2023}, kNone, R, Plain, {3, 1, 2023}, kNone, true, NoScroll},
    {"day: over the year's end", D, {12, 31, 2023}, kNone, R, Plain, {1, 1, 2024}, kNone, true, NoScroll},
    {"day: last day of the range stays", D, {12, 31, 2200}, kNone, R, Plain, {12, 31, 2200}, kNone, false, NoScroll},
    {"day: first day of the range stays", D, {1, 1, 1800}, kNone, L, Plain, {1, 1, 1800}, kNone, false, NoScroll},
    {"day: Up scrolls the grid", D, {5, 5, 2024}, kNone, U, Plain, kNone, {5, 5, 2024}, false, GridScroll::LineUp},
    {"day: Down scrolls the grid", D, {5, 5, 2024}, kNone, Dn, Plain, kNone, {5, 5, 2024}, false, GridScroll::LineDown},
    {"day: Page Up", D, {5, 5, 2024}, kNone, PU, Plain, kNone, {5, 5, 2024}, false, GridScroll::PageUp},
    {"day: Page Down", D, {5, 5, 2024}, kNone, PD, Plain, kNone, {5, 5, 2024}, false, GridScroll::PageDown},
    {"day: Home", D, {5, 5, 2024}, kNone, Hm, Plain, kNone, {5, 5, 2024}, false, GridScroll::Top},
    {"day: End", D, {5, 5, 2024}, kNone, En, Plain, kNone, {5, 5, 2024}, false, GridScroll::Bottom},
    {"day: Shift+Left cuts March 31 to the leap day", D, {3, 31, 2024}, kNone, L, Shift, {2, 29, 2024}, kNone, true, NoScroll},
    {"day: Shift+Down cuts January 31", D, {1, 31, 2023}, kNone, Dn, Shift, {2, 28, 2023}, kNone, true, NoScroll},
    {"day: Ctrl+Left from a leap day", D, {2, 29, 2024}, kNone, L, Ctrl, {2, 28, 2023}, kNone, true, NoScroll},
    {"day: Ctrl+Right over the range's end", D, {6, 1, 2200}, kNone, R, Ctrl, kNone, {6, 1, 2200}, false, NoScroll},
    {"day: Shift+Up before the range's start", D, {1, 15, 1800}, kNone, U, Shift, kNone, {1, 15, 1800}, false, NoScroll},
    {"day: Shift+Left into December of the year before", D, {1, 15, 1801}, kNone, L, Shift, {12, 15, 1800}, kNone, true, NoScroll},

    // Week view: arrows move seven days.
    {"week: back over a leap day", W, {3, 5, 2024}, kNone, L, Plain, {2, 27, 2024}, kNone, true, NoScroll},
    {"week: on into the next year", W, {12, 28, 2023}, kNone, R, Plain, {1, 4, 2024}, kNone, true, NoScroll},
    {"week: on past 2200 stops at its last day", W, {12, 28, 2200}, kNone, R, Plain, {12, 31, 2200}, kNone, false, NoScroll},
    {"week: back before 1800 stops at its first day", W, {1, 3, 1800}, kNone, L, Plain, {1, 1, 1800}, kNone, false, NoScroll},
    {"week: Up scrolls the grid", W, {5, 5, 2024}, kNone, U, Plain, kNone, {5, 5, 2024}, false, GridScroll::LineUp},
    {"week: End scrolls to the bottom", W, {5, 5, 2024}, kNone, En, Plain, kNone, {5, 5, 2024}, false, GridScroll::Bottom},
    {"week: Shift+Right to the leap day", W, {1, 31, 2024}, kNone, R, Shift, {2, 29, 2024}, kNone, true, NoScroll},
    {"week: Ctrl+Up", W, {7, 10, 2024}, kNone, U, Ctrl, {7, 10, 2023}, kNone, true, NoScroll},

    // Month view, selection inside the shown month.
    {"month: December 31 on to January 1", M, {12, 31, 2024}, kNone, R, Plain, {1, 1, 2025}, kNone, true, NoScroll},
    {"month: back into the leap day", M, {3, 1, 2024}, kNone, L, Plain, {2, 29, 2024}, kNone, true, NoScroll},
    {"month: within the month only the highlight moves", M, {3, 10, 2024}, kNone, R, Plain, {3, 11, 2024}, kNone, false, NoScroll},
    {"month: Up a week into February", M, {3, 5, 2024}, kNone, U, Plain, {2, 27, 2024}, kNone, true, NoScroll},
    {"month: Down a week into March", M, {2, 25, 2024}, kNone, Dn, Plain, {3, 3, 2024}, kNone, true, NoScroll},
    {"month: Down within the month", M, {2, 1, 2023}, kNone, Dn, Plain, {2, 8, 2023}, kNone, false, NoScroll},
    {"month: last day of the range stays", M, {12, 31, 2200}, kNone, R, Plain, {12, 31, 2200}, kNone, false, NoScroll},
    {"month: a week before 1800 stops at its first day", M, {1, 4, 1800}, kNone, U, Plain, {1, 1, 1800}, kNone, false, NoScroll},
    // ... selection outside the shown month: the arrows enter it at an end.
    {"month outside: Left takes the last day", M, {5, 10, 2024}, {3, 1, 2024}, L, Plain, {3, 31, 2024}, kNone, false, NoScroll},
    {"month outside: Right takes day 1", M, {5, 10, 2024}, {3, 1, 2024}, R, Plain, {3, 1, 2024}, kNone, false, NoScroll},
    {"month outside: Up takes February's leap day", M, {5, 10, 2024}, {2, 1, 2024}, U, Plain, {2, 29, 2024}, kNone, false, NoScroll},
    {"month outside: Down takes day 1", M, {5, 10, 2024}, {2, 1, 2024}, Dn, Plain, {2, 1, 2024}, kNone, false, NoScroll},
    // ... the shown period moves, the selection stays.
    {"month: Page Up from March 31 shows February", M, {3, 31, 2024}, kNone, PU, Plain, kNone, {2, 29, 2024}, true, NoScroll},
    {"month: Page Down from January 31 shows February", M, {1, 31, 2023}, kNone, PD, Plain, kNone, {2, 28, 2023}, true, NoScroll},
    {"month: Page Down over the year's end", M, {12, 5, 2024}, kNone, PD, Plain, kNone, {1, 5, 2025}, true, NoScroll},
    {"month: Page Up at January 1800 does nothing", M, {1, 20, 1800}, kNone, PU, Plain, kNone, {1, 20, 1800}, false, NoScroll},
    {"month: Page Down at December 2200 does nothing", M, {12, 20, 2200}, kNone, PD, Plain, kNone, {12, 20, 2200}, false, NoScroll},
    {"month: Home shows January", M, {7, 31, 2024}, kNone, Hm, Plain, kNone, {1, 31, 2024}, true, NoScroll},
    {"month: End shows December", M, {2, 29, 2024}, kNone, En, Plain, kNone, {12, 29, 2024}, true, NoScroll},
    {"month: Shift+Left shows the month before", M, {3, 30, 2023}, kNone, L, Shift, kNone, {2, 28, 2023}, true, NoScroll},
    {"month: Shift+Down shows the month after", M, {12, 1, 1999}, kNone, Dn, Shift, kNone, {1, 1, 2000}, true, NoScroll},
    {"month: Ctrl+Up shows the year before", M, {2, 29, 2024}, kNone, U, Ctrl, kNone, {2, 28, 2023}, true, NoScroll},
    {"month: Ctrl+Right at 2200 does nothing", M, {3, 3, 2200}, kNone, R, Ctrl, kNone, {3, 3, 2200}, false, NoScroll},

    // Year view, selection inside the shown year.
    {"year: back over New Year", Y, {1, 1, 2024}, kNone, L, Plain, {12, 31, 2023}, kNone, true, NoScroll},
    {"year: on into the leap day", Y, {2, 28, 2024}, kNone, R, Plain, {2, 29, 2024}, kNone, false, NoScroll},
    {"year: a week back over New Year", Y, {1, 3, 2024}, kNone, U, Plain, {12, 27, 2023}, kNone, true, NoScroll},
    {"year: a week on within the year", Y, {2, 26, 2024}, kNone, Dn, Plain, {3, 4, 2024}, kNone, false, NoScroll},
    {"year: last day of the range stays", Y, {12, 31, 2200}, kNone, R, Plain, {12, 31, 2200}, kNone, false, NoScroll},
    {"year: first day of the range stays", Y, {1, 1, 1800}, kNone, L, Plain, {1, 1, 1800}, kNone, false, NoScroll},
    // ... outside the shown year.
    {"year outside: Left takes December 31", Y, {5, 5, 2020}, {1, 1, 2024}, L, Plain, {12, 31, 2024}, kNone, false, NoScroll},
    {"year outside: Right takes January 1", Y, {5, 5, 2020}, {1, 1, 2024}, R, Plain, {1, 1, 2024}, kNone, false, NoScroll},
    {"year outside: Up takes December 31", Y, {5, 5, 2020}, {1, 1, 2024}, U, Plain, {12, 31, 2024}, kNone, false, NoScroll},
    {"year outside: Down takes January 1", Y, {5, 5, 2020}, {1, 1, 2024}, Dn, Plain, {1, 1, 2024}, kNone, false, NoScroll},
    {"year outside: Home selects January 1", Y, {5, 5, 2020}, {8, 1, 2024}, Hm, Plain, {1, 1, 2024}, kNone, false, NoScroll},
    {"year outside: End selects December 31", Y, {5, 5, 2020}, {8, 1, 2024}, En, Plain, {12, 31, 2024}, kNone, false, NoScroll},
    {"year outside: Shift does nothing", Y, {5, 5, 2020}, {8, 1, 2024}, L, Shift, kNone, {8, 1, 2024}, false, NoScroll},
    // ... the shown year moves.
    {"year: Page Up", Y, {2, 29, 2024}, kNone, PU, Plain, kNone, {2, 28, 2023}, true, NoScroll},
    {"year: Page Down", Y, {6, 1, 2024}, kNone, PD, Plain, kNone, {6, 1, 2025}, true, NoScroll},
    {"year: Page Up at 1800 does nothing", Y, {6, 1, 1800}, kNone, PU, Plain, kNone, {6, 1, 1800}, false, NoScroll},
    {"year: Ctrl+Left shows the year before", Y, {6, 1, 2024}, kNone, L, Ctrl, kNone, {6, 1, 2023}, true, NoScroll},
    {"year: Ctrl+Down at 2200 does nothing", Y, {6, 1, 2200}, kNone, Dn, Ctrl, kNone, {6, 1, 2200}, false, NoScroll},
    // ... Shift inside moves the selection a month.
    {"year: Shift+Left cuts March 31 to the leap day", Y, {3, 31, 2024}, kNone, L, Shift, {2, 29, 2024}, kNone, false, NoScroll},
    {"year: Shift+Right into the next year", Y, {12, 15, 2024}, kNone, R, Shift, {1, 15, 2025}, kNone, true, NoScroll},
    {"year: Shift+Up before 1800 does nothing", Y, {1, 10, 1800}, kNone, U, Shift, kNone, {1, 10, 1800}, false, NoScroll},
};

TEST(CalendarKeys, NavigationTable) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.what);
        // A row without its own shown date shows the selected one.
        Date shown = c.shown == kNone ? c.selected : c.shown;
        ViewState s = stateAt(c.view, c.selected, shown);
        KeyPress k;
        k.key = c.key;
        k.shift = c.mod == Shift;
        k.ctrl = c.mod == Ctrl;
        // Every key in the table is handled in every listed view, including the cases that change
        // nothing.
        KeyResult r = HandleCalendarKey(s, k);
        EXPECT_TRUE(r.handled);
        Date expSel = c.expectSelected == kNone ? c.selected : c.expectSelected;
        // With no expected shown date, the shown date follows the expected selection. Rows that
        // leave the selection unchanged always give the shown date explicitly.
        Date expShown = c.expectShown == kNone ? c.expectSelected : c.expectShown;
        EXPECT_EQ(s.selectedDate, expSel);
        EXPECT_EQ(s.shownDate, expShown);
        EXPECT_EQ(r.update.rebuild, c.rebuild);
        EXPECT_EQ(r.scroll, c.scroll);
        // The keyboard highlight appears exactly when the row expects a selection. That includes
        // range-end rows such as {12, 31, 2200}, where the date stays the same but is given
        // explicitly.
        EXPECT_EQ(r.showKeyboardHighlight, c.expectSelected != kNone);
        EXPECT_FALSE(r.update.showDayPopup);
        // Whatever happened, the drop-downs and grids stay within 1800 .. 2200.
        EXPECT_TRUE(isValidDate(s.selectedDate));
        EXPECT_TRUE(isValidDate(s.shownDate));
        EXPECT_GE(s.selectedDate.year, 1800);
        EXPECT_LE(s.selectedDate.year, 2200);
        EXPECT_GE(s.shownDate.year, 1800);
        EXPECT_LE(s.shownDate.year, 2200);
        // The indices are checked only when their flag is set: the year index is year - 1800 and
        // the month index is month - 1.
        if (r.update.setYearDropDowns) EXPECT_EQ(r.update.yearIndex, s.shownDate.year - 1800);
        if (r.update.setMonthDropDown) EXPECT_EQ(r.update.monthIndex, s.shownDate.month - 1);
    }
}

// Hammering every key in every view from the range's ends never leaves it.
TEST(CalendarKeys, RangeEndsHoldUnderEveryKey) {
    const CalendarKey keys[] = {L, R, U, Dn, PU, PD, Hm, En};
    for (CalendarView v : {D, W, M, Y}) {
        for (Date start : {Date{1, 1, 1800}, Date{12, 31, 2200}}) {
            for (CalendarKey key : keys) {
                for (Mod mod : {Plain, Shift, Ctrl}) {
                    ViewState s = stateAt(v, start, start);
                    KeyPress k;
                    k.key = key;
                    k.shift = mod == Shift;
                    k.ctrl = mod == Ctrl;
                    // Thirty presses are far more than enough to run into the range's end from
                    // either side, whatever the key moves by.
                    for (int i = 0; i < 30; ++i) HandleCalendarKey(s, k);
                    EXPECT_TRUE(isValidDate(s.selectedDate));
                    EXPECT_TRUE(isValidDate(s.shownDate));
                    EXPECT_GE(s.selectedDate.year, 1800);
                    EXPECT_LE(s.shownDate.year, 2200);
                    EXPECT_GE(s.shownDate.year, 1800);
                }
            }
        }
    }
}

// Right walks every date from January 1, 1800 to December 31, 2200 in the
// day, month and year views (the shown period following), Left walks back,
// and both stop at the range's end.
TEST(CalendarKeys, ArrowsWalkEveryDateOfTheRange) {
    const Date first{1, 1, 1800}, last{12, 31, 2200};
    for (CalendarView v : {D, M, Y}) {
        // The view is traced by its number so the failing view can be identified.
        SCOPED_TRACE(int(v));
        ViewState s = stateAt(v, first, first);
        KeyPress right, left;
        right.key = R;
        left.key = L;
        Date expect = first;
        int rebuilds = 0;
        while (expect != last) {
            expect = nextDay(expect);
            KeyResult r = HandleCalendarKey(s, right);
            ASSERT_EQ(s.selectedDate, expect);
            ASSERT_EQ(s.shownDate, expect);
            // The day view rebuilds on every step. The month view rebuilds only on reaching day 1,
            // and the year view only on reaching January 1.
            ASSERT_EQ(r.update.rebuild, v == D || (v == M && expect.day == 1) ||
                                            (v == Y && expect.day == 1 && expect.month == 1));
            rebuilds += r.update.rebuild;
        }
        // Worked counts: the day view rebuilds once per step. The month view rebuilds at each
        // month start after January 1800, which is 401 years * 12 - 1 = 4811 times. The year view
        // rebuilds at each January 1 from 1801 to 2200, which is 400 times.
        EXPECT_EQ(rebuilds, v == D ? daysBetween(first, last) : v == M ? 401 * 12 - 1 : 400);
        // One more Right on December 31, 2200 leaves the selection there.
        HandleCalendarKey(s, right);
        EXPECT_EQ(s.selectedDate, last);
        while (expect != first) {
            expect = previousDay(expect);
            HandleCalendarKey(s, left);
            ASSERT_EQ(s.selectedDate, expect);
        }
        HandleCalendarKey(s, left);
        EXPECT_EQ(s.selectedDate, first);
    }
}

TEST(CalendarKeys, OtherKeys) {
    ViewState s = stateAt(M, {5, 5, 2024}, {5, 5, 2024});
    KeyPress k;
    k.key = CalendarKey::Tab;
    KeyResult r = HandleCalendarKey(s, k);
    // Tab moves focus to the list, Delete acts on the list's selection and Escape hides the
    // tooltip.
    EXPECT_TRUE(r.handled && r.focusList);
    k.key = CalendarKey::Delete;
    r = HandleCalendarKey(s, k);
    EXPECT_TRUE(r.handled && r.deleteListSelection);
    k.key = CalendarKey::Escape;
    r = HandleCalendarKey(s, k);
    EXPECT_TRUE(r.handled && r.hideTooltip);

    // With the list hidden, Tab and Delete are no longer handled, so they pass on to other
    // handlers.
    s.listShown = false;   // Tab and Delete need the list
    k.key = CalendarKey::Tab;
    EXPECT_FALSE(HandleCalendarKey(s, k).handled);
    k.key = CalendarKey::Delete;
    EXPECT_FALSE(HandleCalendarKey(s, k).handled);

    // Without a calendar view every navigation key is unhandled.
    s.calendarView = CalendarView::None;   // without a view the arrows do nothing
    for (CalendarKey key : {L, R, U, Dn, PU, PD, Hm, En}) {
        k.key = key;
        EXPECT_FALSE(HandleCalendarKey(s, k).handled);
    }
    k.key = CalendarKey::Digit;   // nor does day typing
    k.digit = 9;
    EXPECT_FALSE(HandleCalendarKey(s, k).handled);
    // The ignored digit left the selection untouched.
    EXPECT_EQ(s.selectedDate, (Date{5, 5, 2024}));
}

// One typed digit and the message time it arrived at. Times are ticks compared by unsigned
// difference, where 1000 counts as a second.
struct Typed {
    int32_t digit;
    uint32_t time;
};

struct TypingCase {
    const char* what;
    CalendarView view;
    Date selected;
    Date shown;
    std::vector<Typed> keys;
    Date expect;
};

TEST(CalendarKeys, DayTyping) {
    // Worked cases: 1 then 5 within 1000 ticks makes day 15, and a gap of 1001 makes the second
    // digit day 5 on its own. Day 31 of February 2023 carries on to March 3, and day 0 is the
    // previous month's last day. 0xFFFFFF00 to 0x100 is 0x200 ticks by unsigned subtraction, so 2
    // and 8 pair into 28. 99 in December 2200 stops at the 31st.
    const TypingCase cases[] = {
        {"two digits within a second", M, {3, 3, 2024}, {3, 3, 2024}, {{1, 0}, {5, 500}}, {3, 15, 2024}},
        {"exactly a second apart still pair", M, {3, 3, 2024}, {3, 3, 2024}, {{1, 0}, {5, 1000}}, {3, 15, 2024}},
        {"a longer pause starts anew", M, {3, 3, 2024}, {3, 3, 2024}, {{1, 0}, {5, 1001}}, {3, 5, 2024}},
        {"the third digit pairs with the second", M, {3, 3, 2024}, {3, 3, 2024}, {{1, 0}, {2, 100}, {3, 200}}, {3, 23, 2024}},
        {"the shown month counts, not the selection's", M, {5, 10, 2024}, {2, 1, 2024}, {{9, 0}}, {2, 9, 2024}},
        {"past the month's end carries on", M, {2, 1, 2023}, {2, 1, 2023}, {{3, 0}, {1, 10}}, {3, 3, 2023}},
        {"0 is the previous month's last day", M, {3, 3, 2024}, {3, 3, 2024}, {{0, 0}}, {2, 29, 2024}},
        {"the message clock wraps around", M, {3, 3, 2024}, {3, 3, 2024}, {{2, 0xFFFFFF00u}, {8, 0x100}}, {3, 28, 2024}},
        {"year view inside: the selected month", Y, {7, 4, 2024}, {1, 1, 2024}, {{9, 0}}, {7, 9, 2024}},
        {"year view outside: December of the shown year", Y, {7, 4, 2020}, {1, 1, 2024}, {{1, 0}, {7, 300}}, {12, 17, 2024}},
        {"day view: the shown month", D, {6, 20, 2024}, {6, 20, 2024}, {{2, 0}}, {6, 2, 2024}},
        {"a carry past 2200 stops at its last day", M, {12, 1, 2200}, {12, 1, 2200}, {{9, 0}, {9, 10}}, {12, 31, 2200}},
    };
    // Only the result of the last digit in each sequence is checked.
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ViewState s = stateAt(c.view, c.selected, c.shown);
        KeyResult r;
        for (const Typed& t : c.keys) {
            KeyPress k;
            k.key = CalendarKey::Digit;
            k.digit = t.digit;
            k.time = t.time;
            r = HandleCalendarKey(s, k);
        }
        EXPECT_TRUE(r.handled);
        EXPECT_TRUE(r.showKeyboardHighlight);
        EXPECT_EQ(s.selectedDate, c.expect);
    }
}

TEST(CalendarKeys, VirtualKeys) {
    struct {
        uint32_t vk;
        CalendarKey key;
        int32_t digit;
    } const cases[] = {
        {0x25, L, 0},  {0x27, R, 0},  {0x26, U, 0},  {0x28, Dn, 0},
        {0x21, PU, 0}, {0x22, PD, 0}, {0x24, Hm, 0}, {0x23, En, 0},
        {0x09, CalendarKey::Tab, 0}, {0x1B, CalendarKey::Escape, 0},
        {0x2E, CalendarKey::Delete, 0},
        {0x30, CalendarKey::Digit, 0}, {0x39, CalendarKey::Digit, 9},
        {0x60, CalendarKey::Digit, 0}, {0x69, CalendarKey::Digit, 9},
        {0x41, CalendarKey::None, 0},  {0x2F, CalendarKey::None, 0}, {0x3A, CalendarKey::None, 0},
    };
    for (const auto& c : cases) {
        // Shift, Ctrl and the time are passed through unchanged, whatever key the code maps to.
        KeyPress k = keyFromVirtualKey(c.vk, true, false, 77);
        EXPECT_EQ(k.key, c.key) << std::hex << c.vk;
        EXPECT_EQ(k.digit, c.digit) << std::hex << c.vk;
        EXPECT_TRUE(k.shift);
        EXPECT_FALSE(k.ctrl);
        EXPECT_EQ(k.time, 77u);
    }
}

// ---- GoToDate ---------------------------------------------------------------

struct GoCase {
    const char* what;
    CalendarView view;
    Date shown;
    int32_t startWeek;
    Date target;
    bool rebuild;
};

// GoToDate always moves both the selected and shown dates to the target. It rebuilds only when the
// target lies outside the period shown before: the same day, week, month or year. The week is set
// by startWeek.
TEST(GoToDate, RebuildsOnlyWhenLeavingTheShownPeriod) {
    const GoCase cases[] = {
        {"day: same date", D, {3, 13, 2024}, 0, {3, 13, 2024}, false},
        {"day: next date", D, {3, 13, 2024}, 0, {3, 14, 2024}, true},
        // Wednesday March 13, 2024: the Sunday week is March 10 .. 16.
        {"week: Saturday of the week", W, {3, 13, 2024}, 0, {3, 16, 2024}, false},
        {"week: Sunday of the week", W, {3, 13, 2024}, 0, {3, 10, 2024}, false},
        {"week: the Sunday after", W, {3, 13, 2024}, 0, {3, 17, 2024}, true},
        {"week: the Saturday before", W, {3, 13, 2024}, 0, {3, 9, 2024}, true},
        // With Monday as the first day the week is March 11 .. 17.
        {"week from Monday: Sunday after is inside", W, {3, 13, 2024}, 1, {3, 17, 2024}, false},
        {"week from Monday: Sunday before is outside", W, {3, 13, 2024}, 1, {3, 10, 2024}, true},
        {"week across New Year", W, {12, 31, 2024}, 0, {1, 4, 2025}, false},
        {"month: same month", M, {3, 1, 2024}, 0, {3, 31, 2024}, false},
        {"month: next month", M, {3, 31, 2024}, 0, {4, 1, 2024}, true},
        {"month: same month a year later", M, {3, 1, 2024}, 0, {3, 1, 2025}, true},
        {"year: same year", Y, {1, 1, 2024}, 0, {12, 31, 2024}, false},
        {"year: next year", Y, {12, 31, 2024}, 0, {1, 1, 2025}, true},
        {"no view never rebuilds", CalendarView::None, {1, 1, 2024}, 0, {1, 1, 2099}, false},
    };
    for (const GoCase& c : cases) {
        SCOPED_TRACE(c.what);
        ViewState s = stateAt(c.view, c.shown, c.shown, c.startWeek);
        CalendarUpdate u = GoToDate(s, c.target, false);
        EXPECT_EQ(u.rebuild, c.rebuild);
        EXPECT_EQ(s.selectedDate, c.target);
        EXPECT_EQ(s.shownDate, c.target);
        // The update flags are set only for what changed, while both indices always describe the
        // target.
        EXPECT_EQ(u.selectionChanged, c.target != c.shown);
        EXPECT_EQ(u.setMonthDropDown, c.target.month != c.shown.month);
        EXPECT_EQ(u.setYearDropDowns, c.target.year != c.shown.year);
        EXPECT_EQ(u.monthIndex, c.target.month - 1);
        EXPECT_EQ(u.yearIndex, c.target.year - 1800);
    }
}

// Out-of-range parts carry as in date arithmetic, and then the year is clamped into 1800..2200.
// Month 13 of 2200 becomes January 2201, which is clamped to January 1, 2200 keeping month and
// day. A carry past the range's end instead stops at its last day. Worked example: month -25 of
// 2024 is 26 months before January, which gives November 2021.
TEST(GoToDate, NormalisesAndStaysInRange) {
    struct {
        int32_t month, day, year;
        Date expect;
    } const cases[] = {
        {2, 30, 2023, {3, 2, 2023}},
        {13, 1, 2200, {1, 1, 2200}},     // month wraps into 2201, the year is clamped
        {0, 15, 2024, {12, 15, 2023}},
        {3, 0, 2024, {2, 29, 2024}},
        {12, 32, 2200, {12, 31, 2200}},  // the day carry would reach 2201
        {1, 0, 1800, {1, 1, 1800}},      // ... or 1799
        {1, -400, 1800, {1, 1, 1800}},
        {12, 5000, 2200, {12, 31, 2200}},
        {6, 15, 1500, {6, 15, 1800}},
        {6, 15, 9999, {6, 15, 2200}},
        {-25, 1, 2024, {11, 1, 2021}},
    };
    for (const auto& c : cases) {
        ViewState s = stateAt(M, {6, 15, 2024}, {6, 15, 2024});
        CalendarUpdate u = GoToDate(s, c.month, c.day, c.year, true);
        EXPECT_EQ(s.selectedDate, c.expect) << c.month << "/" << c.day << "/" << c.year;
        EXPECT_EQ(s.shownDate, c.expect);
        // Passing true asks for the day popup in every case.
        EXPECT_TRUE(u.showDayPopup);
        EXPECT_GE(u.yearIndex, 0);
        EXPECT_LE(u.yearIndex, 400);
    }
}

TEST(GoToDate, TodayAndTheChangeOfDate) {
    ViewState s = stateAt(M, {2, 10, 2024}, {2, 10, 2024});
    s.today = {6, 15, 2024};
    // GoToToday selects the state's today and, from February, rebuilds into June.
    CalendarUpdate u = GoToToday(s, true);
    EXPECT_EQ(s.selectedDate, (Date{6, 15, 2024}));
    EXPECT_TRUE(u.rebuild);
    EXPECT_TRUE(u.showDayPopup);

    // SetToday moves today and the selection together. Staying in the shown month needs no rebuild
    // and no popup.
    u = SetToday(s, {6, 16, 2024});   // midnight passes: same month, highlight only
    EXPECT_EQ(s.today, (Date{6, 16, 2024}));
    EXPECT_EQ(s.selectedDate, (Date{6, 16, 2024}));
    EXPECT_FALSE(u.rebuild);
    EXPECT_FALSE(u.showDayPopup);

    // A clock date past the range is clamped before it becomes today.
    SetToday(s, {1, 1, 2201});        // a clock past the range shows its last day
    EXPECT_EQ(s.today, (Date{12, 31, 2200}));
    EXPECT_EQ(s.selectedDate, (Date{12, 31, 2200}));
}

TEST(RefreshCalendar, NormalisesTheShownDate) {
    // The shown date 13/40/2199 is January 40, 2200, which is February 9, 2200, so the month index
    // is 1.
    ViewState s = stateAt(M, {6, 15, 2024}, {13, 40, 2199});
    CalendarUpdate u = RefreshCalendar(s);
    EXPECT_EQ(s.shownDate, (Date{2, 9, 2200}));
    EXPECT_EQ(u.monthIndex, 1);
    s.shownDate = {12, 40, 2200};   // the carry would reach 2201
    u = RefreshCalendar(s);
    EXPECT_EQ(s.shownDate, (Date{12, 31, 2200}));
    EXPECT_TRUE(u.rebuild);
    EXPECT_EQ(u.monthIndex, 11);
    EXPECT_EQ(u.yearIndex, 400);
    // RefreshCalendar rewrites only the shown date, leaving the selection as it was.
    EXPECT_EQ(s.selectedDate, (Date{6, 15, 2024}));

    s.calendarView = CalendarView::None;
    EXPECT_FALSE(RefreshCalendar(s).rebuild);
}

TEST(RefreshCalendar, DropDownSelections) {
    ViewState s = stateAt(M, {2, 29, 2024}, {2, 29, 2024});
    // The argument is a year index from 1800. The day is cut to the month's length, so February 29
    // becomes February 28 in 2023, and the selection stays.
    CalendarUpdate u = SetShownYear(s, 2023 - 1800);
    EXPECT_EQ(s.shownDate, (Date{2, 28, 2023}));
    EXPECT_TRUE(u.rebuild);
    EXPECT_EQ(s.selectedDate, (Date{2, 29, 2024}));
    // Indices below 0 or above 400 are clamped to the range's first or last year.
    SetShownYear(s, -5);
    EXPECT_EQ(s.shownDate.year, 1800);
    SetShownYear(s, 1000);
    EXPECT_EQ(s.shownDate.year, 2200);
    s.shownDate = {1, 31, 2024};
    // The month index is zero-based, so 3 is April, where day 31 is cut to 30. Later calls keep
    // the cut day: index 40 clamps to December 30 and -1 to January 30.
    SetShownMonth(s, 3);
    EXPECT_EQ(s.shownDate, (Date{4, 30, 2024}));
    SetShownMonth(s, 40);
    EXPECT_EQ(s.shownDate, (Date{12, 30, 2024}));
    u = SetShownMonth(s, -1);
    EXPECT_EQ(s.shownDate, (Date{1, 30, 2024}));
    EXPECT_EQ(u.monthIndex, 0);
}

// ---- View switches ------------------------------------------------------------

TEST(ViewSwitch, SelectingTheShownViewSwitchesItOff) {
    ViewState s = stateAt(M, {6, 15, 2024}, {6, 15, 2024});
    // Selecting the view already shown turns it off, leaving the list and the window size alone.
    ViewSwitch r = SelectView(s, M);
    EXPECT_EQ(s.calendarView, CalendarView::None);
    EXPECT_EQ(r.switchedOff, M);
    EXPECT_EQ(r.switchedOn, CalendarView::None);
    EXPECT_EQ(r.resize, WindowSize::Keep);
    EXPECT_TRUE(s.listShown);

    // Selecting it again turns it back on, resizes for the month view and asks for a rebuild.
    r = SelectView(s, M);
    EXPECT_EQ(s.calendarView, M);
    EXPECT_EQ(r.switchedOff, CalendarView::None);
    EXPECT_EQ(r.switchedOn, M);
    EXPECT_EQ(r.resize, WindowSize::Month);
    EXPECT_TRUE(r.refresh.rebuild);
}

TEST(ViewSwitch, AnotherViewReplacesTheShownOne) {
    // Selecting another view reports the old one as switched off and the new one as switched on.
    // The list is not touched.
    ViewState s = stateAt(D, {6, 15, 2024}, {6, 15, 2024});
    ViewSwitch r = SelectView(s, W);
    EXPECT_EQ(r.switchedOff, D);
    EXPECT_EQ(r.switchedOn, W);
    EXPECT_EQ(s.calendarView, W);
    EXPECT_FALSE(r.listSwitchedOff);
}

TEST(ViewSwitch, YearViewAndListNeverTogether) {
    ViewState s = stateAt(M, {6, 15, 2024}, {6, 15, 2024});
    ASSERT_TRUE(s.listShown);
    // Turning the year view on hides the list and recomputes the menus.
    ViewSwitch r = SelectView(s, Y);
    EXPECT_EQ(r.switchedOff, M);
    EXPECT_TRUE(r.listSwitchedOff);
    EXPECT_TRUE(r.recomputeMenus);
    EXPECT_EQ(r.switchedOn, Y);
    EXPECT_EQ(r.resize, WindowSize::Year);
    EXPECT_FALSE(s.listShown);
    EXPECT_EQ(s.calendarView, Y);

    // Turning the list on from the year view turns that view off and resizes to the month size.
    r = ToggleList(s);
    EXPECT_TRUE(r.listSwitchedOn);
    EXPECT_EQ(r.switchedOff, Y);
    EXPECT_EQ(r.resize, WindowSize::Month);
    EXPECT_TRUE(r.recomputeMenus);
    EXPECT_TRUE(s.listShown);
    EXPECT_EQ(s.calendarView, CalendarView::None);

    r = ToggleList(s);   // both panes off
    EXPECT_TRUE(r.listSwitchedOff);
    EXPECT_EQ(r.resize, WindowSize::Keep);
    EXPECT_FALSE(s.listShown);
    EXPECT_EQ(s.calendarView, CalendarView::None);

    // This sequence turns the list on, selects Month, then turns the list off and on again. The
    // last toggle leaves the month view in place.
    r = ToggleList(s);   // the list comes back beside a month view untouched
    SelectView(s, M);
    ToggleList(s);
    r = ToggleList(s);
    EXPECT_EQ(r.switchedOff, CalendarView::None);
    EXPECT_EQ(s.calendarView, M);
}

TEST(ViewSwitch, ControlsAndCommands) {
    // Each view has its own fixed set of visible controls, and no view shows none.
    EXPECT_EQ(visibleControls(D), kMonthDropDown | kYearDropDown | kDayWeekScrollBars);
    EXPECT_EQ(visibleControls(W),
              kShowWeekendsCheck | kMonthDropDown | kYearDropDown | kDayWeekScrollBars);
    EXPECT_EQ(visibleControls(M), kMonthDropDown | kYearDropDown | kDayPopup);
    EXPECT_EQ(visibleControls(Y), kYearViewDropDown | kYearViewScrollBars | kDayPopup);
    EXPECT_EQ(visibleControls(CalendarView::None), 0u);
    // The command ids round-trip through viewOfCommand, and the literal ids below are fixed. The
    // list command maps to no view.
    for (CalendarView v : {D, W, M, Y}) EXPECT_EQ(viewOfCommand(commandOfView(v)), v);
    EXPECT_EQ(viewOfCommand(40103), D);
    EXPECT_EQ(viewOfCommand(40104), W);
    EXPECT_EQ(viewOfCommand(40005), M);
    EXPECT_EQ(viewOfCommand(40006), Y);
    EXPECT_EQ(viewOfCommand(kCommandList), CalendarView::None);
}

TEST(ViewSwitch, StartStateFromTheSettings) {
    test::TestEnv env;
    // With no stored setting the start state shows the list beside the month view, and all three
    // dates are the given clock date.
    ViewState s = startViewState({6, 15, 2024});
    EXPECT_TRUE(s.listShown);
    EXPECT_EQ(s.calendarView, M);
    EXPECT_EQ(s.selectedDate, (Date{6, 15, 2024}));
    EXPECT_EQ(s.shownDate, (Date{6, 15, 2024}));
    EXPECT_EQ(s.today, (Date{6, 15, 2024}));

    // A stored year view with the list shown yields no calendar view, because the two are never
    // shown together.
    env.settings.ints["view/calendar_view"] = 4;   // Year beside the list
    s = startViewState({6, 15, 2024});
    EXPECT_TRUE(s.listShown);
    EXPECT_EQ(s.calendarView, CalendarView::None);

    env.settings.ints["view/list"] = 0;
    s = startViewState({6, 15, 2024});
    EXPECT_EQ(s.calendarView, Y);

    // An unknown view number falls back to Month, and an out-of-range week start falls back to 0.
    env.settings.ints["view/calendar_view"] = 9;
    env.settings.ints["view/startweek"] = 7;
    s = startViewState({6, 15, 2024});
    EXPECT_EQ(s.calendarView, M);
    EXPECT_EQ(s.startWeek, 0);

    env.settings.ints["view/startweek"] = 1;
    // A clock date past 2200 is clamped to the range's last day.
    s = startViewState({1, 1, 2300});   // a clock outside the views' range
    EXPECT_EQ(s.startWeek, 1);
    EXPECT_EQ(s.selectedDate, (Date{12, 31, 2200}));
}

TEST(ViewSwitch, WeekStart) {
    // Wednesday March 13, 2024.
    EXPECT_EQ(weekStartDate({3, 13, 2024}, 0), (Date{3, 10, 2024}));
    // The result is the latest date on or before the given one whose weekday index equals the
    // start, with 0 being Sunday. Thursday (4) before Wednesday March 13, 2024 is March 7.
    EXPECT_EQ(weekStartDate({3, 13, 2024}, 1), (Date{3, 11, 2024}));
    EXPECT_EQ(weekStartDate({3, 13, 2024}, 3), (Date{3, 13, 2024}));
    EXPECT_EQ(weekStartDate({3, 13, 2024}, 4), (Date{3, 7, 2024}));
    // Wednesday January 1, 2025 reaches back across the year's end to Sunday December 29, 2024.
    EXPECT_EQ(weekStartDate({1, 1, 2025}, 0), (Date{12, 29, 2024}));
}

}  // namespace
