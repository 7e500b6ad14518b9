// The "Import" options page (holidays, moon phases, iCalendar import and
// export, the default handlers) and the "Add Moon Phases" dialog it opens.
#include "options_sheet_win.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "app/alarms/alarm_scheduler.h"
#include "app/categories/category_dialogs_win.h"
#include "app/ical/ical_import.h"
#include "app/shell/logic/default_handlers.h"
#include "app/shell/logic/moon_phase_events.h"
#include "common/file_dialog_win.h"
#include "common/holidays.h"
#include "resources/dialogs/options_pages_ids.h"

namespace tavrin::shell {

namespace {

using namespace options;

// The order of these texts matters: importFile stores the chosen index plus one as the yearly
// type, and importInit preselects index 2.
const char* const kYearlyTexts[4] = {"Birthday", "Anniversary", "Scheduled", "Holiday"};

// After events were added from the page: order, file, list, due list, calendar.
void eventsAdded(Program& p) {
    // The table is sorted before it is saved, so the file on disk and the refilled list both show
    // the new events in order.
    sortEventTable(p.table);
    saveTable(p);
    refillList(p);
    // The due list is rebuilt from the table only after the table is final, so alarms for the
    // added events are included.
    alarmScheduler().rebuildDueList();
    calendarEventsChanged(p);
}

// ---- "Add Moon Phases" -----------------------------------------------------------

Date pickerDate(HWND dialog, int id) {
    SYSTEMTIME t{};
    SendDlgItemMessageA(dialog, id, DTM_GETSYSTEMTIME, 0, LPARAM(&t));
    // Only the date part of the picker is read; its time of day is ignored.
    return Date{t.wMonth, t.wDay, t.wYear};
}
void setPickerDate(HWND dialog, int id, const Date& d) {
    SYSTEMTIME t{};
    // The time fields stay zero; GDT_VALID tells the picker that a date is present rather than
    // none.
    t.wYear = WORD(d.year);
    t.wMonth = WORD(d.month);
    t.wDay = WORD(d.day);
    SendDlgItemMessageA(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&t));
}

// "Categories...": the category chooser on the field's text; what it
// chooses replaces the text.
void chooseCategoriesInto(HWND dialog, int field) {
    // 256 bytes holds the 255 characters the category fields are limited to, plus the terminator.
    char text[256] = {};
    GetDlgItemTextA(dialog, field, text, sizeof text);
    std::string chosen = cleanedCategoryText(text);
    bool renamed = false;
    // The field is also rewritten when the chooser reports no choice but a category was renamed
    // inside it, so the field never keeps a stale name.
    if (categories::selectCategories(dialog, chosen, &renamed) || renamed)
        SetDlgItemTextA(dialog, field, chosen.c_str());
}

INT_PTR CALLBACK moonPhasesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        // The initial request is built from today's date and fills every control. Returning TRUE
        // lets the system place the first focus.
        MoonPhaseRequest r = initialMoonPhaseRequest(today());
        CheckDlgButton(dialog, IDC_MO_FULL, r.fullMoons ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_MO_NEW, r.newMoons ? BST_CHECKED : BST_UNCHECKED);
        setPickerDate(dialog, IDC_MO_FROM, r.from);
        setPickerDate(dialog, IDC_MO_TO, r.to);
        SendDlgItemMessageA(dialog, IDC_MO_CATEGORY, EM_LIMITTEXT, 255, 0);
        SetDlgItemTextA(dialog, IDC_MO_CATEGORY, r.category.c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_MO_CATEGORIES && HIWORD(wParam) == BN_CLICKED) {
            chooseCategoriesInto(dialog, IDC_MO_CATEGORY);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            MoonPhaseRequest r;
            r.fullMoons = IsDlgButtonChecked(dialog, IDC_MO_FULL) == BST_CHECKED;
            r.newMoons = IsDlgButtonChecked(dialog, IDC_MO_NEW) == BST_CHECKED;
            r.from = pickerDate(dialog, IDC_MO_FROM);
            r.to = pickerDate(dialog, IDC_MO_TO);
            char category[256] = {};
            GetDlgItemTextA(dialog, IDC_MO_CATEGORY, category, sizeof category);
            int32_t field = 0;
            // A non-empty refusal keeps the dialog open; field names the control at fault, and any
            // value other than From or To focuses the full-moon box.
            std::string refusal = checkMoonPhaseRequest(r, field);
            if (!refusal.empty()) {
                showMessage(refusal, PromptButtons::Ok, PromptIcon::Warning);
                int focus = field == MoonPhaseRequest::From ? IDC_MO_FROM
                            : field == MoonPhaseRequest::To ? IDC_MO_TO
                                                            : IDC_MO_FULL;
                SetFocus(GetDlgItem(dialog, focus));
                return TRUE;
            }
            // The category is cleaned and written back only once the request passed its check, so
            // a refused request leaves the typed text untouched.
            r.category = cleanedCategoryText(category);
            SetDlgItemTextA(dialog, IDC_MO_CATEGORY, r.category.c_str());
            // The events go straight into the program's table. Sorting, saving and refreshing are
            // left to the caller through eventsAdded.
            int32_t added = addMoonPhaseEvents(g_program->table, r, views::localeTimeFormat);
            // The result is encoded so that 0 always means nothing to report. For example, 3 added
            // events end the dialog with 4, and a negative count ends it with 0, the same as
            // Cancel.
            EndDialog(dialog, added < 0 ? 0 : added + 1);
            return TRUE;
        }
        // Other commands are left to the default dialog handling.
        return FALSE;
    }
    return FALSE;
}

// ---- The page ---------------------------------------------------------------------

// The program the system opens the type or protocol with, by its description.
std::string handlerOf(const char* association) {
    char text[260] = {};
    DWORD size = sizeof text;
    // ASSOCF_NOTRUNCATE makes a name too long for the buffer fail instead of being cut. Any
    // failure leaves the text empty, and handlerText decides what is shown for that.
    if (AssocQueryStringA(ASSOCF_NOTRUNCATE, ASSOCSTR_FRIENDLYAPPNAME, association, "open", text,
                          &size) != S_OK)
        text[0] = 0;
    return handlerText(text);
}

void showHandlers(HWND page) {
    SetDlgItemTextA(page, IDC_IM_ICS_HANDLER, handlerOf(".ics").c_str());
    SetDlgItemTextA(page, IDC_IM_WEBCAL_HANDLER, handlerOf("webcal").c_str());
}

// Only the current user's classes change; every command quotes the program.
bool makeDefaultHandler() {
    char exe[MAX_PATH] = {};
    // A zero return means the program's own path could not be read, so nothing is written.
    if (!GetModuleFileNameA(nullptr, exe, MAX_PATH)) return false;
    std::vector<RegistryValue> values = defaultHandlerValues(exe);
    if (values.empty()) return false;
    for (const RegistryValue& v : values) {
        HKEY key = nullptr;
        // Each key is created or opened under the current user with write access only. The loop
        // stops at the first failure, and values already written stay in place.
        if (RegCreateKeyExA(HKEY_CURRENT_USER, v.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return false;
        // An empty value name writes the key's default value. The size counts the terminating zero
        // that REG_SZ data needs.
        LONG r = RegSetValueExA(key, v.name.empty() ? nullptr : v.name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(v.data.c_str()), DWORD(v.data.size() + 1));
        RegCloseKey(key);
        if (r != ERROR_SUCCESS) return false;
    }
    // The shell is told that associations changed, so the handler names that the page queries
    // again afterwards show the new program.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return true;
}

void importFile(HWND page) {
    Program& p = *g_program;
    // The busy check comes first, so nothing on the page changes while another operation runs.
    if (refusedWhileBusy()) return;
    char category[256] = {};
    GetDlgItemTextA(page, IDC_IM_CATEGORY, category, sizeof category);
    std::string cleaned = cleanedCategoryText(category);
    // The cleaned category is shown in the field before the file dialog opens, even if the dialog
    // is then cancelled.
    SetDlgItemTextA(page, IDC_IM_CATEGORY, cleaned.c_str());
    FileDialogRequest r;
    r.owner = GetParent(page);
    r.title = "Browse for iCalendar File";
    r.filters = {"iCalendar (*.ics)", "*.ics", "All (*.*)", "*.*"};
    r.initialFolder = appSettings().folders.icalendar;
    std::string path;
    if (!chooseFileWithDialog(r, path)) return;
    size_t cut = path.find_last_of('\\');
    // The folder is remembered as soon as a file is chosen, whether or not the import then goes
    // ahead. For example, C:\Cal\a.ics stores C:\Cal, while a path without a backslash leaves the
    // setting unchanged.
    if (cut != std::string::npos) appSettings().folders.icalendar = path.substr(0, cut);
    ical::ImportOptions options;
    LRESULT yearly = SendDlgItemMessageA(page, IDC_IM_YEARLY, CB_GETCURSEL, 0, 0);
    // The combo's index plus one is the type, in the order of kYearlyTexts. For example, "Holiday"
    // at index 3 gives 4, and no selection falls back to Scheduled.
    options.yearlyAsType = yearly == CB_ERR ? Scheduled : int32_t(yearly) + 1;
    options.category = cleaned;
    ical::ImportResult result;
    // afterImport runs only when the import went ahead. Cancelling at any prompt leaves the table
    // and the list as they were.
    if (ical::importFileAsked(p.table, path, options, result)) afterImport(p, result, false);
}

void importInit(HWND page) {
    SendDlgItemMessageA(page, IDC_IM_CATEGORY, EM_LIMITTEXT, 255, 0);
    for (const char* t : kYearlyTexts) SendDlgItemMessageA(page, IDC_IM_YEARLY, CB_ADDSTRING, 0, LPARAM(t));
    // Index 2 is "Scheduled" in kYearlyTexts.
    SendDlgItemMessageA(page, IDC_IM_YEARLY, CB_SETCURSEL, 2, 0);
    showHandlers(page);
}

void importCommand(HWND page, int id, int code) {
    // Every action on this page is a button, so other notifications are ignored.
    if (code != BN_CLICKED) return;
    Program& p = *g_program;
    switch (id) {
    case IDC_IM_HOLIDAYS: {
        if (refusedWhileBusy()) return;
        int32_t added = addBuiltInHolidays(p.table, true);
        // When no holiday was added, nothing is saved and no message appears.
        if (added > 0) eventsAdded(p);
        if (added > 0) showMessage(holidaysImportedText(added), PromptButtons::Ok, PromptIcon::Information);
        break;
    }
    case IDC_IM_MOON: {
        if (refusedWhileBusy()) return;
        INT_PTR r = DialogBoxParamA(p.instance, MAKEINTRESOURCEA(dialogId(IDD_MOON_PHASES)),
                                    GetParent(page), moonPhasesProc, 0);
        // A result of 0 (Cancel, a failed add) or -1 (the dialog could not be created) ends here
        // without a message.
        if (r <= 0) break;
        // The dialog's result is the added count plus one, so this undoes that encoding.
        int32_t added = int32_t(r) - 1;
        if (added > 0) eventsAdded(p);
        // The message is shown even when the count is zero, so the user learns that no new phases
        // were added.
        showMessage(moonPhasesAddedText(added), PromptButtons::Ok, PromptIcon::Information);
        break;
    }
    case IDC_IM_FILE: importFile(page); break;
    case IDC_IM_CATEGORIES: chooseCategoriesInto(page, IDC_IM_CATEGORY); break;
    case IDC_IM_MAKE_DEFAULT:
        if (!makeDefaultHandler())
            showMessage("Unable to register Tavrin as the default iCalendar handler.",
                        PromptButtons::Ok, PromptIcon::Warning);
        // The handler names are read again whether or not registration worked, so the page shows
        // what the system actually uses.
        showHandlers(page);
        break;
    case IDC_IM_EXPORT: exportEntireCalendar(p); break;
    default: break;
    }
}

// Everything on this page acts at once; OK has nothing left to apply.
PageApplyOutcome importApply(HWND) { return PageApplyOutcome{}; }

// The page registers its three callbacks; importApply has nothing to apply.
const OptionsPageHandlers kImport{importInit, importCommand, importApply};

}  // namespace

// The handlers are kept in a namespace-level constant, so the reference stays valid for the
// program's lifetime.
const OptionsPageHandlers& importPageHandlers() { return kImport; }

}  // namespace tavrin::shell
