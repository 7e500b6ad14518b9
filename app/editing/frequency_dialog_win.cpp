/*
 * Runs the modal frequency dialog, which edits the repeat pattern of a StoredEvent in place. The
 * frequency combo picks which of five control sets shows. Switching sets, or pressing OK, first
 * checks and stores the shown set into the event through storeFrequencySet and stays put when that
 * fails. A copy taken at start is written back on Cancel, Close or a close request, which undoes
 * every set stored meanwhile. Typing in a number or choosing in a combo selects that alternative's
 * radio through selectAlternativeFor. The fillingPattern flag keeps this from happening while the
 * code fills the controls itself.
 */
#include "frequency_dialog_win.h"

#include <commctrl.h>

#include <vector>

#include "app/editing/dialog_controls_win.h"
#include "app/editing/event_dialog_win.h"
#include "app/editing/frequency_form.h"
#include "common/recurrence_text.h"
#include "resources/dialogs/event_frequency_ids.h"

namespace tavrin::editing {

namespace {

using namespace win;

// The open frequency dialog's window, or null: it is set at WM_INITDIALOG and cleared when that
// window is destroyed or the dialog returns.
HWND g_frequencyDialog = nullptr;

// The state of one dialog run, which lives on openFrequencyDialog's stack and is reached through
// DWLP_USER. `work` is the caller's event, edited in place, and `backup` is its copy for Cancel.
// fillingPattern is true while controls are filled by code, and `shown` is the frequency whose set
// is visible and gets stored.
struct FrequencyDialog {
    StoredEvent* work = nullptr;
    StoredEvent backup;
    bool fillingPattern = false;
    int32_t shown = OneTime;   // the frequency whose set shows
    std::function<void()> help;
};

// Index i is bit i of weeklyDays, so Sunday is bit 0 and Saturday is bit 6.
const int kWeekdayBoxes[7] = {IDC_FREQ_WEEKLY_SUNDAY,   IDC_FREQ_WEEKLY_MONDAY, IDC_FREQ_WEEKLY_TUESDAY,
                              IDC_FREQ_WEEKLY_WEDNESDAY, IDC_FREQ_WEEKLY_THURSDAY, IDC_FREQ_WEEKLY_FRIDAY,
                              IDC_FREQ_WEEKLY_SATURDAY};

// The controls of each set, in the order of the frequencies.
const std::vector<int>& setControls(int32_t frequency) {
    static const std::vector<int> sets[5] = {
        {IDC_FREQ_ONETIME_TEXT},
        {IDC_FREQ_DAILY_EVERY, IDC_FREQ_DAILY_NUMBER, IDC_FREQ_DAILY_SPIN, IDC_FREQ_DAILY_DAYS,
         IDC_FREQ_DAILY_WEEKDAY},
        {IDC_FREQ_WEEKLY_EVERY, IDC_FREQ_WEEKLY_NUMBER, IDC_FREQ_WEEKLY_SPIN, IDC_FREQ_WEEKLY_ON,
         IDC_FREQ_WEEKLY_SUNDAY, IDC_FREQ_WEEKLY_MONDAY, IDC_FREQ_WEEKLY_TUESDAY,
         IDC_FREQ_WEEKLY_WEDNESDAY, IDC_FREQ_WEEKLY_THURSDAY, IDC_FREQ_WEEKLY_FRIDAY,
         IDC_FREQ_WEEKLY_SATURDAY},
        {IDC_FREQ_MONTHLY_DAY, IDC_FREQ_MONTHLY_DATE, IDC_FREQ_MONTHLY_DATE_SPIN, IDC_FREQ_MONTHLY_OF1,
         IDC_FREQ_MONTHLY_EVERY1, IDC_FREQ_MONTHLY_EVERY1_SPIN, IDC_FREQ_MONTHLY_MONTHS1,
         IDC_FREQ_MONTHLY_THE, IDC_FREQ_MONTHLY_POSITION, IDC_FREQ_MONTHLY_KIND, IDC_FREQ_MONTHLY_OF2,
         IDC_FREQ_MONTHLY_EVERY2, IDC_FREQ_MONTHLY_EVERY2_SPIN, IDC_FREQ_MONTHLY_MONTHS2},
        {IDC_FREQ_YEARLY_EVERY, IDC_FREQ_YEARLY_NUMBER, IDC_FREQ_YEARLY_SPIN, IDC_FREQ_YEARLY_YEARS,
         IDC_FREQ_YEARLY_ON, IDC_FREQ_YEARLY_MONTH, IDC_FREQ_YEARLY_DATE, IDC_FREQ_YEARLY_DATE_SPIN,
         IDC_FREQ_YEARLY_THE, IDC_FREQ_YEARLY_POSITION, IDC_FREQ_YEARLY_KIND, IDC_FREQ_YEARLY_OF,
         IDC_FREQ_YEARLY_POSITION_MONTH},
    };
    // The array is indexed by the frequency value itself; any value outside OneTime..Yearly gets
    // the first set.
    return sets[frequency >= OneTime && frequency <= Yearly ? frequency : 0];
}

void showSet(HWND dlg, int32_t frequency) {
    // Every control of every set is shown or hidden, so nothing of the previous set stays visible.
    for (int32_t f = OneTime; f <= Yearly; ++f)
        for (int id : setControls(f)) show(dlg, id, f == frequency);
}

// CB_GETCURSEL gives CB_ERR (-1) when nothing is selected, which readControls passes on, giving 0
// for the month fields.
int comboIndex(HWND dlg, int id) { return int(SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0)); }
void selectCombo(HWND dlg, int id, int index) { SendDlgItemMessageA(dlg, id, CB_SETCURSEL, WPARAM(index), 0); }

void fillCombos(HWND dlg) {
    auto add = [&](int id, const char* text) { SendDlgItemMessageA(dlg, id, CB_ADDSTRING, 0, LPARAM(text)); };
    for (int id : {IDC_FREQ_MONTHLY_POSITION, IDC_FREQ_YEARLY_POSITION})
        for (int32_t p = First; p <= Last; ++p) add(id, positionText(p));
    for (int id : {IDC_FREQ_MONTHLY_KIND, IDC_FREQ_YEARLY_KIND})
        for (int32_t k = AnyDay; k <= KindSaturday; ++k) add(id, dayKindText(k));
    for (int id : {IDC_FREQ_YEARLY_MONTH, IDC_FREQ_YEARLY_POSITION_MONTH})
        for (int32_t m = 1; m <= 12; ++m) add(id, monthName(m));
    // Intervals are limited to 1..999 and day-of-month dates to 1..31; the edit fields still take
    // other text, which storeFrequencySet checks.
    const struct { int spin, low, high; } ranges[] = {
        {IDC_FREQ_DAILY_SPIN, 1, 999},         {IDC_FREQ_WEEKLY_SPIN, 1, 999},
        {IDC_FREQ_MONTHLY_DATE_SPIN, 1, 31},   {IDC_FREQ_MONTHLY_EVERY1_SPIN, 1, 999},
        {IDC_FREQ_MONTHLY_EVERY2_SPIN, 1, 999}, {IDC_FREQ_YEARLY_SPIN, 1, 999},
        {IDC_FREQ_YEARLY_DATE_SPIN, 1, 31},
    };
    for (const auto& r : ranges) SendDlgItemMessageA(dlg, r.spin, UDM_SETRANGE32, r.low, r.high);
}

void fillControls(HWND dlg, FrequencyDialog& d, const FrequencyControls& c) {
    // Setting texts and selections sends EN_CHANGE and CBN_SELCHANGE, which must not select radios
    // while the stored pattern is shown.
    d.fillingPattern = true;
    setChecked(dlg, IDC_FREQ_DAILY_EVERY, !c.dailyWeekdaysOnly);
    setChecked(dlg, IDC_FREQ_DAILY_WEEKDAY, c.dailyWeekdaysOnly);
    setItemText(dlg, IDC_FREQ_DAILY_NUMBER, c.dailyInterval);
    setItemText(dlg, IDC_FREQ_WEEKLY_NUMBER, c.weeklyInterval);
    // Bit i of weeklyDays checks the box for weekday i, from Sunday.
    for (int i = 0; i < 7; ++i) setChecked(dlg, kWeekdayBoxes[i], (c.weeklyDays >> i) & 1);
    setChecked(dlg, IDC_FREQ_MONTHLY_DAY, !c.monthlyByPosition);
    setChecked(dlg, IDC_FREQ_MONTHLY_THE, c.monthlyByPosition);
    setItemText(dlg, IDC_FREQ_MONTHLY_DATE, c.monthlyDate);
    setItemText(dlg, IDC_FREQ_MONTHLY_EVERY1, c.monthlyDateInterval);
    selectCombo(dlg, IDC_FREQ_MONTHLY_POSITION, c.monthlyPosition);
    selectCombo(dlg, IDC_FREQ_MONTHLY_KIND, c.monthlyDayKind);
    setItemText(dlg, IDC_FREQ_MONTHLY_EVERY2, c.monthlyPositionInterval);
    setItemText(dlg, IDC_FREQ_YEARLY_NUMBER, c.yearlyInterval);
    setChecked(dlg, IDC_FREQ_YEARLY_ON, !c.yearlyByPosition);
    setChecked(dlg, IDC_FREQ_YEARLY_THE, c.yearlyByPosition);
    // The month combos list January first, so the combo index is the month minus one.
    selectCombo(dlg, IDC_FREQ_YEARLY_MONTH, c.yearlyMonth - 1);
    setItemText(dlg, IDC_FREQ_YEARLY_DATE, c.yearlyDate);
    selectCombo(dlg, IDC_FREQ_YEARLY_POSITION, c.yearlyPosition);
    selectCombo(dlg, IDC_FREQ_YEARLY_KIND, c.yearlyDayKind);
    selectCombo(dlg, IDC_FREQ_YEARLY_POSITION_MONTH, c.yearlyPositionMonth - 1);
    d.fillingPattern = false;
}

FrequencyControls readControls(HWND dlg, int32_t frequency) {
    FrequencyControls c;
    c.frequency = frequency;
    c.dailyWeekdaysOnly = checked(dlg, IDC_FREQ_DAILY_WEEKDAY);
    c.dailyInterval = itemText(dlg, IDC_FREQ_DAILY_NUMBER);
    c.weeklyInterval = itemText(dlg, IDC_FREQ_WEEKLY_NUMBER);
    // All sets are read whatever shows; storeFrequencySet is given the frequency saying which to
    // use.
    for (int i = 0; i < 7; ++i)
        if (checked(dlg, kWeekdayBoxes[i])) c.weeklyDays |= 1 << i;
    c.monthlyByPosition = checked(dlg, IDC_FREQ_MONTHLY_THE);
    c.monthlyDate = itemText(dlg, IDC_FREQ_MONTHLY_DATE);
    c.monthlyDateInterval = itemText(dlg, IDC_FREQ_MONTHLY_EVERY1);
    c.monthlyPosition = comboIndex(dlg, IDC_FREQ_MONTHLY_POSITION);
    c.monthlyDayKind = comboIndex(dlg, IDC_FREQ_MONTHLY_KIND);
    c.monthlyPositionInterval = itemText(dlg, IDC_FREQ_MONTHLY_EVERY2);
    c.yearlyInterval = itemText(dlg, IDC_FREQ_YEARLY_NUMBER);
    c.yearlyByPosition = checked(dlg, IDC_FREQ_YEARLY_THE);
    // Adding one undoes the month combo's offset; no selection reads as 0.
    c.yearlyMonth = comboIndex(dlg, IDC_FREQ_YEARLY_MONTH) + 1;
    c.yearlyDate = itemText(dlg, IDC_FREQ_YEARLY_DATE);
    c.yearlyPosition = comboIndex(dlg, IDC_FREQ_YEARLY_POSITION);
    c.yearlyDayKind = comboIndex(dlg, IDC_FREQ_YEARLY_KIND);
    c.yearlyPositionMonth = comboIndex(dlg, IDC_FREQ_YEARLY_POSITION_MONTH) + 1;
    return c;
}

int controlOf(FrequencyField f) {
    switch (f) {
    case FrequencyField::DailyInterval: return IDC_FREQ_DAILY_NUMBER;
    case FrequencyField::WeeklyInterval: return IDC_FREQ_WEEKLY_NUMBER;
    case FrequencyField::WeeklySunday: return IDC_FREQ_WEEKLY_SUNDAY;
    case FrequencyField::MonthlyDate: return IDC_FREQ_MONTHLY_DATE;
    case FrequencyField::MonthlyDateInterval: return IDC_FREQ_MONTHLY_EVERY1;
    case FrequencyField::MonthlyPositionInterval: return IDC_FREQ_MONTHLY_EVERY2;
    case FrequencyField::YearlyInterval: return IDC_FREQ_YEARLY_NUMBER;
    case FrequencyField::YearlyDate: return IDC_FREQ_YEARLY_DATE;
    }
    // The weekly day boxes answer to the Sunday box. Any other field goes to the frequency combo.
    return IDC_FREQ_COMBO;
}

// Checks and stores the shown set; false (after its message, focus on the
// field) when it fails.
bool storeShownSet(HWND dlg, FrequencyDialog& d) {
    FrequencyControls c = readControls(dlg, d.shown);
    // A returned field means the set failed; per the comment above, a message has been shown by
    // then, and focus moves to that field's control.
    if (auto f = storeFrequencySet(d.shown, c, d.work->ev)) {
        focusControl(dlg, controlOf(*f), true);
        return false;
    }
    return true;
}

// The radio pairs: a click checks one and clears the other.
struct RadioPair {
    int first, second;
};
// These radios are checked and cleared by this code on each click, which keeps each pair
// exclusive.
const RadioPair kRadioPairs[] = {{IDC_FREQ_DAILY_EVERY, IDC_FREQ_DAILY_WEEKDAY},
                                 {IDC_FREQ_MONTHLY_DAY, IDC_FREQ_MONTHLY_THE},
                                 {IDC_FREQ_YEARLY_ON, IDC_FREQ_YEARLY_THE}};

// Typing in a number or choosing in a combo selects its alternative's radio.
bool patternInputOf(int id, int code, PatternInput& input) {
    struct Entry {
        int id;
        PatternInput input;
        bool combo;
    };
    static const Entry entries[] = {
        {IDC_FREQ_DAILY_NUMBER, PatternInput::DailyInterval, false},
        {IDC_FREQ_MONTHLY_DATE, PatternInput::MonthlyDate, false},
        {IDC_FREQ_MONTHLY_EVERY1, PatternInput::MonthlyDateInterval, false},
        {IDC_FREQ_MONTHLY_POSITION, PatternInput::MonthlyPosition, true},
        {IDC_FREQ_MONTHLY_KIND, PatternInput::MonthlyDayKind, true},
        {IDC_FREQ_MONTHLY_EVERY2, PatternInput::MonthlyPositionInterval, false},
        {IDC_FREQ_YEARLY_MONTH, PatternInput::YearlyMonth, true},
        {IDC_FREQ_YEARLY_DATE, PatternInput::YearlyDate, false},
        {IDC_FREQ_YEARLY_POSITION, PatternInput::YearlyPosition, true},
        {IDC_FREQ_YEARLY_KIND, PatternInput::YearlyDayKind, true},
        {IDC_FREQ_YEARLY_POSITION_MONTH, PatternInput::YearlyPositionMonth, true},
    };
    for (const Entry& e : entries) {
        if (e.id != id) continue;
        // Edits count only on EN_CHANGE and combos only on CBN_SELCHANGE. The weekly interval has
        // no entry, as the weekly set has no radios.
        if (e.combo ? code != CBN_SELCHANGE : code != EN_CHANGE) return false;
        input = e.input;
        return true;
    }
    return false;
}

void endCancelled(HWND dlg, FrequencyDialog& d) {
    *d.work = d.backup;
    EndDialog(dlg, IDCANCEL);
}

INT_PTR CALLBACK frequencyProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer, which is why later branches check d.
    auto* d = reinterpret_cast<FrequencyDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        d = reinterpret_cast<FrequencyDialog*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(d));
        d->backup = *d->work;
        d->fillingPattern = true;
        const Event& e = d->work->ev;
        // A holiday's combo holds only the Yearly item at index 0, so its index is not a
        // frequency. That is why selection changes and OK leave a holiday's frequency alone.
        if (e.type == Holiday) {
            SendDlgItemMessageA(dlg, IDC_FREQ_COMBO, CB_ADDSTRING, 0, LPARAM(frequencyText(Yearly)));
            selectCombo(dlg, IDC_FREQ_COMBO, 0);
        } else {
            for (int32_t f = OneTime; f <= Yearly; ++f)
                SendDlgItemMessageA(dlg, IDC_FREQ_COMBO, CB_ADDSTRING, 0, LPARAM(frequencyText(f)));
            selectCombo(dlg, IDC_FREQ_COMBO, e.frequency >= OneTime && e.frequency <= Yearly ? e.frequency : 0);
        }
        fillCombos(dlg);
        FrequencyControls c = frequencyControlsOf(e);
        // `shown` comes from the pattern, not from the combo, and decides which set is visible and
        // stored.
        d->shown = c.frequency;
        showSet(dlg, d->shown);
        fillControls(dlg, *d, c);
        d->fillingPattern = false;
        g_frequencyDialog = dlg;
        // The dialog is centred by the owner of its parent window, when there is a parent.
        centreOnOwnerMonitor(dlg, GetParent(dlg) ? GetWindow(GetParent(dlg), GW_OWNER) : nullptr);
        return TRUE;
    }
    case kCloseRequestMessage:
        // A close request cancels like the Cancel button and restores the backup.
        if (d) endCancelled(dlg, *d);
        return TRUE;
    case WM_HELP:
        if (d && d->help) d->help();
        return TRUE;
    case WM_COMMAND: {
        if (!d) return FALSE;
        int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDOK) {
            // When the shown set fails, the dialog stays open on the failing field.
            if (storeShownSet(dlg, *d)) {
                if (d->work->ev.type != Holiday) d->work->ev.frequency = d->shown;
                EndDialog(dlg, IDOK);
            }
            return TRUE;
        }
        if (id == IDCANCEL) {
            endCancelled(dlg, *d);
            return TRUE;
        }
        if (id == IDC_FREQ_COMBO && code == CBN_SELCHANGE) {
            // A holiday keeps its single combo item, so there is nothing to switch.
            if (d->work->ev.type == Holiday) return TRUE;
            int32_t wanted = comboIndex(dlg, IDC_FREQ_COMBO);
            if (wanted == d->shown) return TRUE;
            // The old set must store before the switch; when it fails, the combo goes back and the
            // failing set stays shown.
            if (!storeShownSet(dlg, *d)) {
                selectCombo(dlg, IDC_FREQ_COMBO, d->shown);
                return TRUE;
            }
            d->work->ev.frequency = wanted;
            d->shown = wanted;
            showSet(dlg, wanted);
            // The new set is filled from the event as now stored, so values stored for that
            // frequency earlier reappear.
            fillControls(dlg, *d, frequencyControlsOf(d->work->ev));
            return TRUE;
        }
        if (code == BN_CLICKED) {
            // Radio clicks are handled before pattern input, and only the pair's two buttons
            // change.
            for (const RadioPair& r : kRadioPairs) {
                if (id == r.first || id == r.second) {
                    setChecked(dlg, r.first, id == r.first);
                    setChecked(dlg, r.second, id == r.second);
                    return TRUE;
                }
            }
        }
        PatternInput input;
        // Only the radios are written back from c; the typed values stay in their controls.
        if (!d->fillingPattern && patternInputOf(id, code, input)) {
            FrequencyControls c = readControls(dlg, d->shown);
            selectAlternativeFor(input, d->fillingPattern, c);
            setChecked(dlg, IDC_FREQ_DAILY_EVERY, !c.dailyWeekdaysOnly);
            setChecked(dlg, IDC_FREQ_DAILY_WEEKDAY, c.dailyWeekdaysOnly);
            setChecked(dlg, IDC_FREQ_MONTHLY_DAY, !c.monthlyByPosition);
            setChecked(dlg, IDC_FREQ_MONTHLY_THE, c.monthlyByPosition);
            setChecked(dlg, IDC_FREQ_YEARLY_ON, !c.yearlyByPosition);
            setChecked(dlg, IDC_FREQ_YEARLY_THE, c.yearlyByPosition);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE:
        if (d) endCancelled(dlg, *d);
        return TRUE;
    case WM_DESTROY:
        // Only this dialog's own window clears the handle.
        if (g_frequencyDialog == dlg) g_frequencyDialog = nullptr;
        return FALSE;
    }
    return FALSE;
}

}  // namespace

bool openFrequencyDialog(HINSTANCE instance, HWND owner, int dialogId, StoredEvent& work,
                         const std::function<void()>& help) {
    FrequencyDialog d;
    d.work = &work;
    d.help = help;
    // DialogBoxParamA returns only when the dialog ends, so `d` outlives every message. Its -1
    // failure also yields false.
    INT_PTR r = DialogBoxParamA(instance, MAKEINTRESOURCEA(dialogId), owner, frequencyProc, LPARAM(&d));
    // The handle is cleared even if WM_DESTROY did not clear it.
    g_frequencyDialog = nullptr;
    return r == IDOK;
}

// Null whenever no frequency dialog is open.
HWND frequencyDialogWindow() { return g_frequencyDialog; }

}  // namespace tavrin::editing
