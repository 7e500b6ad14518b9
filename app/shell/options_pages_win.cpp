// The options pages in their windows: each fills its controls from a form of
// the portable rules, follows its controls (enabling, browse, test) and on
// OK hands the form back to the rules, which apply it or refuse.
#include "options_sheet_win.h"

#include <commctrl.h>

#include "app/alarms/alarm_actions.h"
#include "app/settings/portable_mode.h"
#include "app/settings/pref_store.h"
#include "app/store/outlook_switch.h"
#include "app/shell/logic/main_window_rules.h"
#include "app/store/password_page.h"
#include "common/calendar_file.h"
#include "common/env.h"
#include "common/file_dialog_win.h"
#include "resources/dialogs/options_pages_ids.h"
#include "startup_shortcut_win.h"

namespace tavrin::shell {

namespace {

using namespace options;

// ---- Control helpers ----------------------------------------------------------

bool checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void setChecked(HWND page, int id, bool on) {
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}
// The 512-byte buffer cuts longer field text to 511 characters.
std::string text(HWND page, int id) {
    char buffer[512] = {};
    GetDlgItemTextA(page, id, buffer, sizeof buffer);
    return buffer;
}
void setText(HWND page, int id, const std::string& value, size_t limit) {
    // The limit is set before the text, so the user cannot type beyond it later.
    SendDlgItemMessageA(page, id, EM_LIMITTEXT, WPARAM(limit), 0);
    SetDlgItemTextA(page, id, value.c_str());
}
void enable(HWND page, int id, bool on) { EnableWindow(GetDlgItem(page, id), on); }

// The texts are appended to whatever the combo already holds. An out-of-range selected index
// leaves the combo with no selection.
template <size_t N>
void fillCombo(HWND page, int id, const char* const (&texts)[N], int32_t selected) {
    for (const char* t : texts) SendDlgItemMessageA(page, id, CB_ADDSTRING, 0, LPARAM(t));
    SendDlgItemMessageA(page, id, CB_SETCURSEL, WPARAM(selected), 0);
}
int32_t comboIndex(HWND page, int id) {
    LRESULT r = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
    // A combo with no selection reads as its first entry, index 0.
    return r == CB_ERR ? 0 : int32_t(r);
}

// A time picker shows hours and minutes in the user's short time format
// (no seconds: the settings keep none).
void showWithoutSeconds(HWND picker) {
    char format[80] = {};
    // The call returns a count that includes the terminator, so 1 or less means an empty or failed
    // lookup, and a fixed 12-hour format is used instead.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTTIME, format, sizeof format) <= 1)
        lstrcpynA(format, "h:mm tt", sizeof format);
    SendMessageA(picker, DTM_SETFORMATA, 0, LPARAM(format));
}

void setPickerMinutes(HWND page, int id, int32_t minutes) {
    showWithoutSeconds(GetDlgItem(page, id));
    SYSTEMTIME t{};
    // The picker needs a full date, so today's local date carries the time. For example, 570
    // minutes shows 9:30.
    GetLocalTime(&t);
    t.wHour = WORD(minutes / 60);
    t.wMinute = WORD(minutes % 60);
    t.wSecond = 0;
    t.wMilliseconds = 0;
    SendDlgItemMessageA(page, id, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&t));
}
int32_t pickerMinutes(HWND page, int id) {
    SYSTEMTIME t{};
    // -1 signals a picker with no valid time; callers decide what to use instead. Otherwise 9:30
    // gives 9 * 60 + 30 = 570.
    if (SendDlgItemMessageA(page, id, DTM_GETSYSTEMTIME, 0, LPARAM(&t)) != GDT_VALID) return -1;
    return int32_t(t.wHour) * 60 + int32_t(t.wMinute);
}

// The boxes must have consecutive control ids starting at firstId, one for each entry. The
// vector's size, which comes from the form, decides how many are read.
void readChecks(HWND page, int firstId, std::vector<bool>& checks) {
    for (size_t i = 0; i < checks.size(); ++i) checks[i] = checked(page, firstId + int(i));
}
// Each check box i takes id firstId + i, just as readChecks reads them back.
void writeChecks(HWND page, int firstId, const std::vector<bool>& checks) {
    for (size_t i = 0; i < checks.size(); ++i) setChecked(page, firstId + int(i), checks[i]);
}

void browseFile(HWND page, int fieldId, const char* title, const char* filterName,
                const char* pattern) {
    FileDialogRequest r;
    r.owner = GetParent(page);
    r.title = title;
    r.filters = {filterName, pattern, "All Files (*.*)", "*.*"};
    // The field's current text seeds the dialog. The field changes only when a file is actually
    // chosen.
    r.initialName = text(page, fieldId);
    std::string chosen;
    if (chooseFileWithDialog(r, chosen)) SetDlgItemTextA(page, fieldId, chosen.c_str());
}

// "Test" plays the file through the program's sound, to its end.
void testSound(HWND page, int fieldId) {
    std::string file = text(page, fieldId);
    // An empty field is reported as a failure without trying to play anything.
    if (file.empty() || !alarmSound().play(file, false))
        showMessage("Unable to play sound file:  " + file, PromptButtons::Ok, PromptIcon::Warning);
}

// A focus control of 0 means no particular control is named.
PageApplyOutcome outcome(ApplyResult r, int focusControl = 0) { return {std::move(r), focusControl}; }

// ---- Prompts ------------------------------------------------------------------

void promptsInit(HWND page) {
    // The form's snooze entries fill the combo before the stored index is selected, so the index
    // points into those entries.
    PromptsForm f = promptsForm(appSettings());
    writeChecks(page, IDC_PR_FIRST_CHECK, f.checks);
    for (const std::string& e : f.snoozeEntries)
        SendDlgItemMessageA(page, IDC_PR_SNOOZE, CB_ADDSTRING, 0, LPARAM(e.c_str()));
    SendDlgItemMessageA(page, IDC_PR_SNOOZE, CB_SETCURSEL, WPARAM(f.snooze), 0);
    fillCombo(page, IDC_PR_DLGSIZE, kDialogSizeTexts, f.dialogSize);
    fillCombo(page, IDC_PR_VERSION, kVersionCheckTexts, f.versionCheck);
}

PageApplyOutcome promptsApply(HWND page) {
    // The form starts from the current settings, so anything not on the page keeps its stored
    // value, and the checks vector gets its size from there.
    PromptsForm f = promptsForm(appSettings());
    readChecks(page, IDC_PR_FIRST_CHECK, f.checks);
    f.snooze = comboIndex(page, IDC_PR_SNOOZE);
    f.dialogSize = comboIndex(page, IDC_PR_DLGSIZE);
    f.versionCheck = comboIndex(page, IDC_PR_VERSION);
    return outcome(applyPrompts(f, appSettings()));
}

// ---- Startup ------------------------------------------------------------------

void startupEnable(HWND page) {
    bool sound = checked(page, IDC_ST_SOUND);
    // The sound file field and its Browse and Test buttons follow the sound box; the quit box is
    // usable only with start at boot.
    for (int id : {IDC_ST_SOUNDFILE, IDC_ST_BROWSE, IDC_ST_TEST}) enable(page, id, sound);
    enable(page, IDC_ST_QUIT, checked(page, IDC_ST_ATBOOT));
}

void startupInit(HWND page) {
    StartupForm f = startupForm(appSettings());
    // Only the matching radio button is checked; the dialog's radio group leaves the other one
    // clear.
    setChecked(page, f.hidden ? IDC_ST_HIDDEN : IDC_ST_NORMAL, true);
    setChecked(page, IDC_ST_SOUND, f.sound);
    setText(page, IDC_ST_SOUNDFILE, f.soundFile, kPathFieldMax);
    setChecked(page, IDC_ST_ATBOOT, f.atBoot);
    setChecked(page, IDC_ST_QUIT, f.quitAfterBoot);
    startupEnable(page);
}

void startupCommand(HWND page, int id, int code) {
    if (code != BN_CLICKED) return;
    if (id == IDC_ST_BROWSE) browseFile(page, IDC_ST_SOUNDFILE, "Select Sound File", "Sound Files (*.wav)", "*.wav");
    else if (id == IDC_ST_TEST) testSound(page, IDC_ST_SOUNDFILE);
    else startupEnable(page);
}

PageApplyOutcome startupApply(HWND page) {
    // Unlike the other pages, this form is built fresh; every field it needs is read from the
    // page.
    StartupForm f;
    f.hidden = checked(page, IDC_ST_HIDDEN);
    f.sound = checked(page, IDC_ST_SOUND);
    f.soundFile = text(page, IDC_ST_SOUNDFILE);
    f.atBoot = checked(page, IDC_ST_ATBOOT);
    f.quitAfterBoot = checked(page, IDC_ST_QUIT);
    ApplyResult r = applyStartup(f, appSettings());
    // The startup shortcut is updated from the settings after the rules stored them, not from the
    // raw boxes, and only when the page was applied.
    if (r.applied)
        UpdateStartWithWindowsShortcut(appSettings().startup.atboot != 0,
                                       appSettings().startup.quitafterboot != 0);
    return outcome(r);
}

// ---- New Event Defaults -------------------------------------------------------

void newEventEnable(HWND page) {
    // Each option's fields are usable only while its box is checked.
    enable(page, IDC_NE_TIME, checked(page, IDC_NE_ALARMTIME));
    bool sound = checked(page, IDC_NE_SOUND);
    for (int id : {IDC_NE_SOUNDFILE, IDC_NE_SOUNDBROWSE, IDC_NE_SOUNDTEST}) enable(page, id, sound);
    bool email = checked(page, IDC_NE_EMAIL);
    enable(page, IDC_NE_EMAILTO, email);
    enable(page, IDC_NE_EMAILDAYS, email);
    bool inc = checked(page, IDC_NE_INC);
    enable(page, IDC_NE_INCFILE, inc);
    enable(page, IDC_NE_INCBROWSE, inc);
    bool att = checked(page, IDC_NE_ATT);
    enable(page, IDC_NE_ATTFILE, att);
    enable(page, IDC_NE_ATTBROWSE, att);
}

void newEventInit(HWND page) {
    NewEventForm f = newEventForm(appSettings());
    setChecked(page, IDC_NE_ALARMBOOT, f.alarmBoot);
    setChecked(page, IDC_NE_ALARMTIME, f.alarmTime);
    // The stored hour and minute become one minute count for the picker. For example, 8:15 gives
    // 495.
    setPickerMinutes(page, IDC_NE_TIME, f.hour * 60 + f.minute);
    // The day-count fields take at most two characters.
    setText(page, IDC_NE_DAYS, f.alarmDays, 2);
    setChecked(page, IDC_NE_SOUND, f.alarmSound);
    setText(page, IDC_NE_SOUNDFILE, f.alarmSoundFile, kPathFieldMax);
    setChecked(page, IDC_NE_EMAIL, f.email);
    setText(page, IDC_NE_EMAILTO, f.emailTo, kAddressFieldMax);
    setText(page, IDC_NE_EMAILDAYS, f.emailDays, 2);
    setChecked(page, IDC_NE_INC, f.emailInc);
    setText(page, IDC_NE_INCFILE, f.emailIncFile, kPathFieldMax);
    setChecked(page, IDC_NE_ATT, f.emailAtt);
    setText(page, IDC_NE_ATTFILE, f.emailAttFile, kPathFieldMax);
    setChecked(page, IDC_NE_PROMPT, f.emailPrompt);
    newEventEnable(page);
}

void newEventCommand(HWND page, int id, int code) {
    if (code != BN_CLICKED) return;
    switch (id) {
    case IDC_NE_SOUNDBROWSE:
        browseFile(page, IDC_NE_SOUNDFILE, "Select Sound File", "Sound Files (*.wav)", "*.wav");
        break;
    case IDC_NE_SOUNDTEST: testSound(page, IDC_NE_SOUNDFILE); break;
    // The mail settings a new event's reminder is sent with (regular events).
    case IDC_NE_CONFIGURE: configureEmail(GetParent(page), 1); break;
    case IDC_NE_INCBROWSE:
        browseFile(page, IDC_NE_INCFILE, "Select File to Include", "Text Files (*.txt)", "*.txt");
        break;
    case IDC_NE_ATTBROWSE:
        browseFile(page, IDC_NE_ATTFILE, "Select File to Attach", "All Files (*.*)", "*.*");
        break;
    // Any other click re-evaluates which controls are enabled.
    default: newEventEnable(page); break;
    }
}

PageApplyOutcome newEventApply(HWND page) {
    NewEventForm f;
    f.alarmBoot = checked(page, IDC_NE_ALARMBOOT);
    f.alarmTime = checked(page, IDC_NE_ALARMTIME);
    int32_t minutes = pickerMinutes(page, IDC_NE_TIME);
    // A picker with no valid time keeps the stored alarm time rather than passing -1 to the rules.
    if (minutes < 0) minutes = appSettings().newevent.alarmhour * 60 + appSettings().newevent.alarmmin;
    f.hour = minutes / 60;
    f.minute = minutes % 60;
    f.alarmDays = text(page, IDC_NE_DAYS);
    f.alarmSound = checked(page, IDC_NE_SOUND);
    f.alarmSoundFile = text(page, IDC_NE_SOUNDFILE);
    f.email = checked(page, IDC_NE_EMAIL);
    f.emailTo = text(page, IDC_NE_EMAILTO);
    f.emailDays = text(page, IDC_NE_EMAILDAYS);
    f.emailInc = checked(page, IDC_NE_INC);
    f.emailIncFile = text(page, IDC_NE_INCFILE);
    f.emailAtt = checked(page, IDC_NE_ATT);
    f.emailAttFile = text(page, IDC_NE_ATTFILE);
    f.emailPrompt = checked(page, IDC_NE_PROMPT);
    ApplyResult r = applyNewEvent(f, appSettings());
    // A refusal for the alarm days focuses that field; any other result names the e-mail days
    // field.
    int focus = r.refusal.field == NewEventForm::AlarmDays ? IDC_NE_DAYS : IDC_NE_EMAILDAYS;
    return outcome(r, focus);
}

// ---- Other --------------------------------------------------------------------

bool googleConfigured() {
    // Google counts as configured when it is enabled or a user name is stored, even if it is
    // turned off.
    return appSettings().google.enable != 0 || !appSettings().google.user.empty();
}

void otherEnable(HWND page) {
    enable(page, IDC_OT_PURGEDAYS, checked(page, IDC_OT_PURGE));
    enable(page, IDC_OT_WPOPTIONS, checked(page, IDC_OT_WALLPAPER));
    enable(page, IDC_OT_ICONCOLOR, checked(page, IDC_OT_COLORIZE));
}

void otherInit(HWND page) {
    Program& p = *g_program;
    OtherForm f = otherForm(appSettings(), p.portableMode);
    setChecked(page, IDC_OT_PURGE, f.purge);
    setText(page, IDC_OT_PURGEDAYS, f.purgeDays, 3);
    writeChecks(page, IDC_OT_FIRST_CHECK, f.checks);
    setChecked(page, IDC_OT_WALLPAPER, f.wallpaper);
    setChecked(page, IDC_OT_PORTABLE, f.portable);
    setChecked(page, IDC_OT_OUTLOOK, f.outlook);
    // The Outlook box is shown only when the settings record Outlook as installed.
    ShowWindow(GetDlgItem(page, IDC_OT_OUTLOOK), appSettings().conduit.outinst ? SW_SHOW : SW_HIDE);
    // The Outlook box is usable only outside portable mode and without Google; otherApply applies
    // the same rule again after a change.
    enable(page, IDC_OT_OUTLOOK, !p.portableMode && !googleConfigured());
    setChecked(page, IDC_OT_COLORIZE, f.colorizeIcon);
    fillCombo(page, IDC_OT_ICONCOLOR, kTrayColorTexts, f.iconColor);
    otherEnable(page);
}

void otherCommand(HWND page, int id, int code) {
    if (id == IDC_OT_WPOPTIONS && code == BN_CLICKED)
        return wallpaperOptionsCommand(*g_program, GetAncestor(page, GA_ROOT));
    // Any other click re-evaluates which controls are enabled.
    if (code == BN_CLICKED) otherEnable(page);
}

std::string folderOf(const std::string& path) {
    // Both slash forms count as separators, and the trailing one is kept. For example,
    // C:\Data\cal.dat gives C:\Data\, and a bare name gives an empty string.
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

PortableSwitchContext portableContext(Program& p) {
    PortableSwitchContext ctx;
    // The folders and preferences are copied into the context when it is built; a later change to
    // the program does not reach it.
    ctx.programFolder = p.programFolder;
    ctx.dataFolder = p.dataFolder;
    ctx.preferences = p.preferences;
    // The calendar is written at its new place before that place is used.
    ctx.moveCalendarTo = [](const std::string& path) {
        Program& q = *g_program;
        // The lambda reads the program when it is called. If the table is not loaded or saving
        // fails, it returns false and the calendar path stays unchanged.
        if (!q.tableLoaded || !saveCalendar(q.table, path)) return false;
        q.calendarFilePath = path;
        return true;
    };
    // The error text is taken from GetLastError when it is called, right after the failing step.
    ctx.lastErrorText = [] { return systemErrorText(GetLastError()); };
    return ctx;
}

PageApplyOutcome otherApply(HWND page) {
    Program& p = *g_program;
    // The form starts from the current settings, so fields not shown on the page keep their stored
    // values.
    OtherForm f = otherForm(appSettings(), p.portableMode);
    f.purge = checked(page, IDC_OT_PURGE);
    f.purgeDays = text(page, IDC_OT_PURGEDAYS);
    readChecks(page, IDC_OT_FIRST_CHECK, f.checks);
    f.wallpaper = checked(page, IDC_OT_WALLPAPER);
    f.portable = checked(page, IDC_OT_PORTABLE);
    f.outlook = checked(page, IDC_OT_OUTLOOK);
    f.colorizeIcon = checked(page, IDC_OT_COLORIZE);
    f.iconColor = comboIndex(page, IDC_OT_ICONCOLOR);
    OtherEffects e;
    ApplyResult r = applyOther(f, appSettings(), p.portableMode, googleConfigured(), e);
    if (!r.applied)
        return outcome(r, r.refusal.field == OtherForm::PurgeDays ? IDC_OT_PURGEDAYS : IDC_OT_OUTLOOK);
    if (e.outlookOff) {
        // Turning Outlook off may change the table. It is saved only in that case, and the sync
        // flag is cleared either way.
        OutlookSwitchOff off = switchOutlookSyncOff(p.table, folderOf(p.calendarFilePath), true);
        appSettings().conduit.outen = 0;
        if (off.tableChanged) saveTable(p);
    }
    if (e.enablePortable) {
        // Entering and leaving portable mode exclude each other. The program's flag changes only
        // when the switch reports success.
        if (EnablePortableMode(prefStore(), appSettings(), portableContext(p))) p.portableMode = true;
    } else if (e.exitPortable) {
        if (ExitPortableMode(prefStore(), appSettings(), portableContext(p))) p.portableMode = false;
    }
    // The box shows what is in effect after a failed switch.
    setChecked(page, IDC_OT_PORTABLE, p.portableMode);
    enable(page, IDC_OT_OUTLOOK, !p.portableMode && !googleConfigured());
    // Sync counts as active only when both the installed and enabled flags are exactly 1.
    appSettings().outlookSyncActive =
        appSettings().conduit.outinst == 1 && appSettings().conduit.outen == 1;
    // Switching the wallpaper on draws it at once.
    if (e.wallpaperOn) redrawWallpaper(p);
    return outcome(r);
}

// ---- Display ------------------------------------------------------------------

void displayInit(HWND page) {
    DisplayForm f = displayForm(appSettings());
    fillCombo(page, IDC_DI_WEEKSTART, kWeekdayTexts, f.weekStart);
    fillCombo(page, IDC_DI_WEEKEND, kWeekdayTexts, f.weekendStart);
    setPickerMinutes(page, IDC_DI_WORKSTART, f.workdayStart);
    setPickerMinutes(page, IDC_DI_WORKEND, f.workdayEnd);
    fillCombo(page, IDC_DI_GRID, kGridTexts, f.grid);
    fillCombo(page, IDC_DI_WEEKNUMBERS, kWeekNumberTexts, f.weekNumbers);
    fillCombo(page, IDC_DI_FORMAT, kTimedFormatTexts, f.timedFormat);
    fillCombo(page, IDC_DI_TOOLTIP, kTooltipTexts, f.tooltip);
    writeChecks(page, IDC_DI_FIRST_CHECK, f.checks);
}

PageApplyOutcome displayApply(HWND page) {
    DisplayForm f = displayForm(appSettings());
    f.weekStart = comboIndex(page, IDC_DI_WEEKSTART);
    f.weekendStart = comboIndex(page, IDC_DI_WEEKEND);
    // A picker without a valid time gives -1, which is passed on to the rules to accept or refuse.
    f.workdayStart = pickerMinutes(page, IDC_DI_WORKSTART);
    f.workdayEnd = pickerMinutes(page, IDC_DI_WORKEND);
    f.grid = comboIndex(page, IDC_DI_GRID);
    f.weekNumbers = comboIndex(page, IDC_DI_WEEKNUMBERS);
    f.timedFormat = comboIndex(page, IDC_DI_FORMAT);
    f.tooltip = comboIndex(page, IDC_DI_TOOLTIP);
    readChecks(page, IDC_DI_FIRST_CHECK, f.checks);
    bool refresh = false;
    ApplyResult r = applyDisplay(f, appSettings(), refresh);
    // The views are configured anew on message 1131, which also hides a hover tooltip.
    // After the views took the new options (message 1131), the next tick redraws.
    if (r.applied && refresh) g_program->wallpaperRedraw = true;
    // The work-start picker is named as the control to focus, whatever the refusal was.
    return outcome(r, IDC_DI_WORKSTART);
}

// ---- Toolbar ------------------------------------------------------------------

void toolbarInit(HWND page) {
    ToolbarForm f = toolbarForm(appSettings());
    HWND list = GetDlgItem(page, IDC_TB_BUTTONS);
    // Check boxes mark which buttons are shown; the full-row selection covers the whole row.
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    // The buttons' 16-pixel pictures; the list owns its image list.
    HINSTANCE instance = g_program->instance;
    HBITMAP image = HBITMAP(LoadImageA(instance, MAKEINTRESOURCEA(429), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    HBITMAP mask = HBITMAP(LoadImageA(instance, MAKEINTRESOURCEA(430), IMAGE_BITMAP, 0, 0, LR_MONOCHROME));
    // If either bitmap fails to load, the list gets no images, but the items are still added.
    if (image && mask) {
        // The image list starts with room for kToolbarImages pictures. ImageList_Add copies the
        // bitmaps, so they are deleted below either way.
        HIMAGELIST icons = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, kToolbarImages, 0);
        ImageList_Add(icons, image, mask);
        ListView_SetImageList(list, icons, LVSIL_SMALL);
    }
    for (HBITMAP b : {image, mask})
        if (b) DeleteObject(b);
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    RECT r;
    GetClientRect(list, &r);
    // One column spans the client width minus a vertical scroll bar, so a scroll bar never adds a
    // horizontal one.
    column.cx = r.right - r.left - GetSystemMetrics(SM_CXVSCROLL);
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, LPARAM(&column));
    for (size_t i = 0; i < f.images.size(); ++i) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = int(i);
        item.iImage = f.images[i];
        // The image index serves as the picture, the label and the item data, in the order of
        // f.images.
        item.lParam = f.images[i];
        item.pszText = const_cast<char*>(toolbarLabel(f.images[i]));
        SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item));
        // The check state can be set only after the item exists, and it uses the same position i.
        ListView_SetCheckState(list, int(i), f.shown[i] ? TRUE : FALSE);
    }
    setChecked(page, IDC_TB_TIPS, f.tips);
    setChecked(page, IDC_TB_LABELS, f.labels);
    fillCombo(page, IDC_TB_SIZE, kButtonSizeTexts, f.size);
}

PageApplyOutcome toolbarApply(HWND page) {
    ToolbarForm f = toolbarForm(appSettings());
    HWND list = GetDlgItem(page, IDC_TB_BUTTONS);
    // The check states are read by position. They line up with f.images because the form is
    // rebuilt from the same settings that toolbarInit used.
    for (size_t i = 0; i < f.images.size(); ++i) f.shown[i] = ListView_GetCheckState(list, int(i)) != 0;
    f.tips = checked(page, IDC_TB_TIPS);
    f.labels = checked(page, IDC_TB_LABELS);
    f.size = comboIndex(page, IDC_TB_SIZE);
    ApplyResult r = applyToolbar(f, appSettings());
    // The toolbar is rebuilt only when the rules accepted the page.
    if (r.applied) recreateToolbar(*g_program);
    return outcome(r);
}

// ---- Password -----------------------------------------------------------------

void passwordEnable(HWND page) {
    bool on = checked(page, IDC_PW_PROTECT);
    enable(page, IDC_PW_PASSWORD, on);
    enable(page, IDC_PW_CONFIRM, on);
}

void passwordInit(HWND page) {
    PasswordPageData data;
    initPasswordPage(g_program->table, data);
    setChecked(page, IDC_PW_PROTECT, data.protect);
    // Both fields show the current password, so OK without edits confirms it unchanged. 127
    // characters fit the 128-byte buffer that fieldSecret reads into.
    setText(page, IDC_PW_PASSWORD, data.password.text(), 127);
    setText(page, IDC_PW_CONFIRM, data.password.text(), 127);
    passwordEnable(page);
}

void passwordCommand(HWND page, int id, int code) {
    if (id == IDC_PW_PROTECT && code == BN_CLICKED) passwordEnable(page);
}

Secret fieldSecret(HWND page, int id) {
    char buffer[128] = {};
    GetDlgItemTextA(page, id, buffer, sizeof buffer);
    Secret s{std::string(buffer)};
    // The stack copy is wiped once the secret holds the text, so no plain copy stays in the
    // buffer.
    secureWipe(buffer, sizeof buffer);
    return s;
}

PageApplyOutcome passwordApply(HWND page) {
    Program& p = *g_program;
    PasswordPageData data;
    data.protect = checked(page, IDC_PW_PROTECT);
    data.password = fieldSecret(page, IDC_PW_PASSWORD);
    data.confirm = fieldSecret(page, IDC_PW_CONFIRM);
    PasswordApplyOutcome out = applyPasswordPage(p.table, data, p.dataFolder);
    if (out.result == PasswordApplyResult::Invalid)
        return outcome(ApplyResult::refuse("", 0), IDC_PW_PASSWORD);   // already told
    if (out.result == PasswordApplyResult::Changed) {
        // A changed password switches Outlook sync off in both the stored flag and the active
        // flag.
        appSettings().conduit.outen = 0;
        appSettings().outlookSyncActive = false;
        // The calendar is written in its new form at once.
        saveTable(p);
        // Each file that could not be deleted gets its own message.
        for (const std::string& file : out.outlook.undeletedFiles)
            showMessage("Unable to delete file:\n\n" + file, PromptButtons::Ok, PromptIcon::Warning);
    }
    return outcome(ApplyResult{});
}

// Pages with a null command handler have no controls that react before OK.
const OptionsPageHandlers kToolbar{toolbarInit, nullptr, toolbarApply};
const OptionsPageHandlers kPassword{passwordInit, passwordCommand, passwordApply};
const OptionsPageHandlers kPrompts{promptsInit, nullptr, promptsApply};
const OptionsPageHandlers kStartup{startupInit, startupCommand, startupApply};
const OptionsPageHandlers kNewEvent{newEventInit, newEventCommand, newEventApply};
const OptionsPageHandlers kOther{otherInit, otherCommand, otherApply};
const OptionsPageHandlers kDisplay{displayInit, nullptr, displayApply};

}  // namespace

// The four appearance pages share one source, which picks handlers by id. Any id not listed gets
// nullptr.
const OptionsPageHandlers* optionsPageHandlers(PageId id) {
    switch (id) {
    case PageId::DayWeekFonts:
    case PageId::MonthFonts:
    case PageId::YearFonts:
    case PageId::Colors: return &appearancePageHandlers(id);
    case PageId::Prompts: return &kPrompts;
    case PageId::Toolbar: return &kToolbar;
    case PageId::Password: return &kPassword;
    case PageId::Import: return &importPageHandlers();
    case PageId::Startup: return &kStartup;
    case PageId::NewEventDefaults: return &kNewEvent;
    case PageId::Other: return &kOther;
    case PageId::Display: return &kDisplay;
    case PageId::Sync: return &syncPageHandlers();
    case PageId::Subscribe: return &subscribePageHandlers();
    default: return nullptr;
    }
}

}  // namespace tavrin::shell
