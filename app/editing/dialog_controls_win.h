// Small helpers the editing dialogs share: texts, check boxes, pickers.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/editing/event_form.h"
#include "common/dates.h"

namespace tavrin::editing::win {

inline std::string itemText(HWND dlg, int id) {
    HWND w = GetDlgItem(dlg, id);
    int length = w ? GetWindowTextLengthA(w) : 0;
    std::string text(size_t(length) + 1, '\0');
    if (length > 0) GetWindowTextA(w, &text[0], length + 1);
    text.resize(strlen(text.c_str()));
    return text;
}
inline void setItemText(HWND dlg, int id, const std::string& text) {
    SetDlgItemTextA(dlg, id, text.c_str());
}
inline bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
inline void setChecked(HWND dlg, int id, bool on) {
    CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED);
}
inline void enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }
inline void show(HWND dlg, int id, bool on) { ShowWindow(GetDlgItem(dlg, id), on ? SW_SHOW : SW_HIDE); }

// Puts the focus on a control and, for an edit field, selects its text.
inline void focusControl(HWND dlg, int id, bool selectText) {
    HWND w = GetDlgItem(dlg, id);
    if (!w) return;
    SendMessageA(dlg, WM_NEXTDLGCTL, WPARAM(w), TRUE);
    if (selectText) SendMessageA(w, EM_SETSEL, 0, -1);
}

inline SYSTEMTIME systemTimeOf(const Date& d, int hour = 0, int minute = 0) {
    SYSTEMTIME st{};
    st.wYear = WORD(d.year);
    st.wMonth = WORD(d.month);
    st.wDay = WORD(d.day);
    st.wDayOfWeek = WORD(dayOfWeek(d));
    st.wHour = WORD(hour);
    st.wMinute = WORD(minute);
    return st;
}

// A date picker: the date, or nothing when unchecked (GDT_NONE) or unreadable.
enum class PickerState { Valid, None, Error };
inline PickerState pickerDate(HWND dlg, int id, Date& date) {
    SYSTEMTIME st{};
    LRESULT r = SendDlgItemMessageA(dlg, id, DTM_GETSYSTEMTIME, 0, LPARAM(&st));
    if (r == GDT_NONE) return PickerState::None;
    if (r != GDT_VALID) return PickerState::Error;
    date = {st.wMonth, st.wDay, st.wYear};
    return PickerState::Valid;
}
inline PickerState pickerTime(HWND dlg, int id, TimeOfDay& t) {
    SYSTEMTIME st{};
    LRESULT r = SendDlgItemMessageA(dlg, id, DTM_GETSYSTEMTIME, 0, LPARAM(&st));
    if (r == GDT_NONE) return PickerState::None;
    if (r != GDT_VALID) return PickerState::Error;
    t = {st.wHour, st.wMinute};
    return PickerState::Valid;
}
inline void setPickerDate(HWND dlg, int id, const Date& d) {
    if (!isValidDate(d)) return;
    SYSTEMTIME st = systemTimeOf(d);
    SendDlgItemMessageA(dlg, id, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
}
// Unchecks a picker's check box. The time passed along is not used, but some
// implementations refuse the call without one.
inline void setPickerNone(HWND dlg, int id) {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    SendDlgItemMessageA(dlg, id, DTM_SETSYSTEMTIME, GDT_NONE, LPARAM(&st));
}
inline void setPickerTime(HWND dlg, int id, const Date& day, const TimeOfDay& t) {
    SYSTEMTIME st = systemTimeOf(day, t.hour, t.minute);
    SendDlgItemMessageA(dlg, id, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
}

// The user's time format without seconds, for the time pickers.
void applyTimeFormat(HWND picker);
// Centres the window on the work area of the monitor that holds `owner`.
void centreOnOwnerMonitor(HWND window, HWND owner);

}  // namespace tavrin::editing::win
