// Program entry and the main window of Tavrin.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/alarms/alarm_scheduler.h"
#include "app/alarms/alarm_window_win.h"
#include "app/editing/event_dialog_win.h"
#include "app/settings/portable_mode.h"
#include "app/settings/preferences.h"
#include "app/settings/settings_reader.h"
#include "app/shell/logic/commands.h"
#include "app/shell/logic/help_topics.h"
#include "app/shell/logic/options_sheet.h"
#include "app/shell/logic/main_window_rules.h"
#include "app/shell/logic/options_appearance.h"
#include "app/shell/logic/startup_args.h"
#include "app/shell/logic/view_font_settings.h"
#include "app/ical/ical_dialogs.h"
#include "app/ical/ical_export.h"
#include "app/ical/ical_import.h"
#include "app/ical/local_zone.h"
#include "app/views/calendar_keys.h"
#include "app/views/display_options.h"
#include "app/views/month_view_win.h"
#include "app/views/view_state.h"
#include "app/views/views_win.h"
#include "app/store/backup_prefs.h"
#include "app/store/backups.h"
#include "app/store/calendar_cipher.h"
#include "app/store/outlook_switch.h"
#include "resources/dialogs/about_ids.h"
#include "resources/dialogs/confirm_exit_ids.h"
#include "resources/dialogs/delete_question_ids.h"
#include "resources/dialogs/file_properties_ids.h"
#include "resources/dialogs/future_notifications_ids.h"
#include "common/calendar_file.h"
#include "common/env.h"
#include "common/event_table.h"
#include "common/file_dialog_win.h"
#include "common/occurrence.h"
#include "common/recurrence_text.h"
#include "common/sync_notice.h"
#include "file_version_win.h"
#include "menus_win.h"
#include "options_sheet_win.h"
#include "shell_dialogs_win.h"
#include "startup_shortcut_win.h"
#include "update_check_win.h"
#include "win_prompt_win.h"
#include "shell_win.h"

#ifdef TAVRIN_TEST_HOOKS
#include "app/alarms/file_clock.h"
#endif

namespace tavrin::shell {

// Declared ahead of their definitions because exitProgram opens the exit question with
// confirmExitProc and layout sizes the status bar parts with statusSampleWidths, and both callers
// come earlier in the file.
INT_PTR CALLBACK confirmExitProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam);
std::array<int32_t, 3> statusSampleWidths(Program& p);

// startProgram points this at the Program on its own stack and clears it after the message loop
// ends. Every window procedure, dialog procedure and stored callback reaches the program's state
// through it, so none of them may run outside startProgram.
Program* g_program = nullptr;

// FormatMessage allocates the text itself because of FORMAT_MESSAGE_ALLOCATE_BUFFER, so the text
// is copied into the string before LocalFree releases it. When the system has no text for the
// code, the pointer stays null and the result is "Error " plus the number, for example "Error
// 1234".
std::string systemErrorText(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = text ? text : "Error " + std::to_string(code);
    if (text) LocalFree(text);
    return out;
}

// Adds one backslash only when one is missing: "C:\Data" becomes "C:\Data\", "C:\Data\" stays as
// it is, and an empty string stays empty rather than becoming a bare backslash.
std::string withBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

// Every dialog exists at N (8 pt), N + 500 (10 pt) and N + 1000 (12 pt).
int dialogId(int base) {
    // The setting is compared against thresholds rather than exact values. Any value below 10,
    // including 0 or a negative one, picks the base set, 10 or 11 adds 500, and 12 or more adds
    // 1000. For example, dlgsize 11 with base 200 gives 700.
    int size = appSettings().view.dlgsize;
    return base + (size >= 12 ? 1000 : size >= 10 ? 500 : 0);
}

// Turns the backup module's description of a dialog into a FileDialogRequest owned by the main
// window. createMainWindowContents installs it as backupHost().chooseFile after mainWindow is set.
// The result and the chosen path come straight from chooseFileWithDialog.
bool chooseBackupFile(const BackupFileDialog& d, std::string& path) {
    FileDialogRequest r;
    r.owner = g_program->mainWindow;
    r.save = d.save;
    r.title = d.title;
    r.filters = {d.filterName, d.filterPattern};
    r.defaultExtension = d.defaultExtension;
    r.initialFolder = d.initialFolder;
    return chooseFileWithDialog(r, path);
}

// ---- Folders, preferences and the calendar -----------------------------------

bool settleFolders(Program& p) {
    char documents[MAX_PATH] = {};
    // The Documents folder is looked up first, then the roaming data folder. Each failure shows
    // its own warning and returns false, which makes createMainWindowContents fail the window's
    // creation.
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) {
        showMessage("ERROR: Unable to find Personal Documents folder", PromptButtons::Ok,
                    PromptIcon::Warning);
        return false;
    }
    p.documentsFolder = withBackslash(documents);
    char appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
        showMessage("ERROR: Unable to locate Application Data folder", PromptButtons::Ok,
                    PromptIcon::Warning);
        return false;
    }
    p.dataFolder = withBackslash(appData) + "Tavrin\\";
    // From the second start on, CreateDirectory fails with ERROR_ALREADY_EXISTS; that case counts
    // as success, and any other error stops start-up.
    if (!CreateDirectoryA(p.dataFolder.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        showMessage("ERROR: Unable to create data folder.", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    CreateDirectoryA((p.dataFolder + "DelLogs").c_str(), nullptr);
    return true;
}

void settleCalendarPath(Program& p) {
    // Precedence: portable mode always uses the program folder, then a path given on the command
    // line, then the use3xpath setting. The setting comes from the stored preferences, so this
    // must run after loadPreferences.
    if (p.portableMode)
        p.calendarFilePath = p.programFolder + "mydata.bdy";
    else if (p.args.calendarPathGiven)
        p.calendarFilePath = p.args.calendarPath;
    else
        p.calendarFilePath =
            (appSettings().startup.use3xpath ? p.programFolder : p.dataFolder) + "mydata.bdy";
}

void loadPreferences(Program& p) {
    // The context is filled with system colours and folders before LoadAllPreferences, because the
    // loader takes its defaults from it. The colour set and view fonts are also written into the
    // settings first, so that stored values read afterwards overwrite them.
    PreferenceContext& ctx = p.preferences;
    ctx.buttonFaceColor = int32_t(GetSysColor(COLOR_BTNFACE));
    ctx.windowTextColor = int32_t(GetSysColor(COLOR_WINDOWTEXT));
    ctx.windowColor = int32_t(GetSysColor(COLOR_WINDOW));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    ctx.windowsFolder = windows;
    ctx.mediaFolderExists =
        GetFileAttributesA((ctx.windowsFolder + "\\Media").c_str()) != INVALID_FILE_ATTRIBUTES;
    ctx.programFolder = p.programFolder;
    ctx.documentsFolder = p.documentsFolder;
    // The default colours are the Windows scheme's, derived from the system
    // colours; stored ones replace them.
    views::ColorSet scheme = views::DeriveWindowsSchemeColors(views::readSystemColors());
    options::storeColorSet(scheme, appSettings());
    // The default view fonts likewise; stored ones replace them.
    storeViewFonts(views::defaultViewFonts(views::screenPixelsPerInch()), appSettings());
    LoadReport& report = p.preferencesLoaded;
    // The report is kept on the Program because createMainWindowContents reads it later:
    // atbootNeverStored here, and outlookPairedAsStored for the start-up sync check.
    report = LoadAllPreferences(prefStore(), appSettings(), ctx);
    // First run: the start-with-Windows shortcut follows the default.
    if (report.atbootNeverStored)
        UpdateStartWithWindowsShortcut(appSettings().startup.atboot != 0,
                                       appSettings().startup.quitafterboot != 0);
    // The reader is static because env().settings keeps only a pointer to it, and a local would
    // leave that pointer dangling. It is built once, on the first call; any later call only points
    // env().settings at the same object again.
    static PreferenceReader reader(appSettings(), prefStore());
    env().settings = &reader;
}

// A table that was never read from the file (start-up not done, or the load
// failed) is never written over it.
bool saveTable(Program& p) {
    // A table that was never loaded returns false without touching the file; otherwise the result
    // is saveCalendar's.
    if (!p.tableLoaded) return false;
    return saveCalendar(p.table, p.calendarFilePath);
}

void savePreferences(Program& p) {
    // Column widths are taken from the list first, so the saved layout matches what is shown. The
    // state codes are 3 for maximised, 2 for minimised and 1 for normal, the same codes
    // startProgram reads back to choose its ShowWindow command.
    captureColumnLayout(p);
    p.preferences.windowState = IsZoomed(p.mainWindow) ? 3 : IsIconic(p.mainWindow) ? 2 : 1;
    SaveAllPreferences(prefStore(), appSettings(), p.preferences);
}

// The busy refusal: true (after its message) while a sync or download owns the data.
bool refusedWhileBusy() {
    // busyRefusalText gets the three busy flags and returns empty text when none is set. In that
    // case the caller may go on, and no message is shown.
    std::string refusal = busyRefusalText(
        {env().busy.outlookSync, env().busy.subscriptionDownload, env().busy.googleSync});
    if (refusal.empty()) return false;
    showMessage(refusal, PromptButtons::Ok, PromptIcon::Warning);
    return true;
}

// ---- Commands ----------------------------------------------------------------

bool commandEnabled(int32_t id) {
    // The main menu, the pop-up menus, the toolbar and runCommand all ask this one function, so a
    // command is off in all of them at once. The selection-bound commands need at least one
    // selected row while the list is shown, and Paste also waits out a Google sync.
    Program& p = *g_program;
    if (!commandAvailable(id)) return false;
    size_t selected = selectedListCount(p);
    switch (id) {
    case cmd::Delete:
    case cmd::ListDelete:
    case cmd::Edit:
    case cmd::ListEdit:
    case cmd::ListEditEnter:
    case cmd::ListCategories:
    case cmd::IcalSave:
    case cmd::IcalMail:
    case cmd::Copy: return selected >= 1 && p.view.listShown;
    case cmd::Paste: return !env().busy.googleSync && clipboardHoldsEvents(p);
    default: return true;
    }
}

void updateCommandStates(Program& p) {
    // Either control may still be missing during creation, so each is updated only when it exists.
    // Every command in commandTable is sent to the toolbar, whichever buttons the toolbar
    // currently has.
    if (p.mainMenu) refreshMenuStates(p.mainMenu, commandEnabled);
    if (p.toolbar) {
        for (const CommandInfo& c : commandTable())
            SendMessageA(p.toolbar, TB_ENABLEBUTTON, WPARAM(c.id), MAKELPARAM(commandEnabled(c.id), 0));
    }
}

// Exit: the question, the purge, preferences and the rotating backup. False
// when the user stays.
bool exitProgram(Program& p) {
    // A sync or download that owns the table must finish first: the exit
    // purges, saves and frees it.
    if (refusedWhileBusy()) return false;
    // The question is asked only when askexit is exactly 1. The dialog ends with IDYES or IDNO, so
    // No, Cancel or closing the box all keep the program running.
    if (appSettings().prompts.askexit == 1 &&
        DialogBoxParamA(p.instance, MAKEINTRESOURCEA(dialogId(IDD_CONFIRM_EXIT)), p.mainWindow,
                        confirmExitProc, 0) != IDYES)
        return false;
    // If the purge does not complete, the exit stops before anything is saved. The order matters:
    // preferences are saved while the main window and the list still exist, because
    // savePreferences reads their state. The timer is killed before the alarm windows close and
    // the scheduler detaches, so no tick runs on a detached scheduler.
    if (!purgeAtExit(p.table, p.calendarFilePath)) return false;
    savePreferences(p);
    rotateBackup(p.calendarFilePath);
    KillTimer(p.mainWindow, kTickTimer);
    closeFindDialog();
    AlarmWindows::closeAll();
    alarmScheduler().detach();
    DestroyWindow(p.mainWindow);
    return true;
}

// Declared here because aboutProc, defined before launch, opens the home page through it.
void launch(Program& p, const std::string& file, const std::string& parameters,
            const std::string& shownName);

// "Version %d.%d", with the Google helper's and the Outlook add-in's major
// versions when they are there.
std::string aboutVersionText(Program& p) {
    // 1.0 is used when executableFileVersion leaves the numbers as they are. Only the helpers'
    // major numbers are shown, for example "Version 3.2 (Google 5)". The add-in is looked up only
    // when outinst is 1, and comments is reused as scratch space for every lookup.
    int major = 1, minor = 0;
    std::string comments;
    executableFileVersion(major, minor, comments);
    char text[128];
    std::snprintf(text, sizeof text, "Version %d.%d", major, minor);
    std::string out = text;
    int helperMajor = 0, helperMinor = 0;
    if (fileVersion(p.programFolder + "TVGSync.exe", helperMajor, helperMinor, comments))
        out += " (Google " + std::to_string(helperMajor) + ")";
    if (appSettings().conduit.outinst == 1 &&
        fileVersion(p.programFolder + "hloaddin.dll", helperMajor, helperMinor, comments))
        out += " (Outlook " + std::to_string(helperMajor) + ")";
    return out;
}

INT_PTR CALLBACK aboutProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
    // The font handle is static because a dialog procedure has nowhere else to keep it between
    // messages. It is created at WM_INITDIALOG and deleted at WM_DESTROY, which assumes only one
    // About box is open at a time.
    static HFONT large = nullptr;
    switch (message) {
    case WM_INITDIALOG: {
        SetDlgItemTextA(dlg, IDC_ABOUT_VERSION, aboutVersionText(*g_program).c_str());
        int major = 0, minor = 0;
        std::string comments;
        executableFileVersion(major, minor, comments);
        // The release line uses the version resource's comments text, read again here, and not the
        // version numbers.
        SetDlgItemTextA(dlg, IDC_ABOUT_RELEASE, ("Release Date: " + comments).c_str());
        LOGFONTA lf{};
        // A negative height asks for a character height of 24 logical units rather than a cell
        // height.
        lf.lfHeight = -24;
        lf.lfWeight = FW_BOLD;
        lstrcpyA(lf.lfFaceName, "MS Shell Dlg");
        large = CreateFontIndirectA(&lf);
        SendDlgItemMessageA(dlg, IDC_ABOUT_PRODUCT, WM_SETFONT, WPARAM(large), TRUE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ABOUT_WEBPAGE: launch(*g_program, kHomePageAddress, "", kHomePageAddress); break;
        case IDC_ABOUT_CONTACT: openHelpAt(*g_program, helpTopicOf("Contact")); break;
        case IDOK:
        // OK and Cancel both close the box the same way, and aboutBox ignores the returned value.
        case IDCANCEL: EndDialog(dlg, IDOK); break;
        }
        return TRUE;
    case WM_HELP:
        openHelpAt(*g_program, helpTopicOf("About Tavrin"));
        return TRUE;
    case WM_DESTROY:
        if (large) DeleteObject(large);
        large = nullptr;
        return FALSE;
    }
    return FALSE;
}

// Help file and web pages: a failure is explained by the launcher's texts.
// Test builds also append "<file> <parameters>" to the file
// TAVRIN_TEST_LAUNCH_LOG names, one line per launch.
void launch(Program& p, const std::string& file, const std::string& parameters,
            const std::string& shownName) {
    // ShellExecute returns a number above 32 on success and an error code otherwise. The number is
    // passed to launchErrorText, and only non-empty text produces a warning, which names shownName
    // rather than the file that was run.
    auto code = int32_t(INT_PTR(ShellExecuteA(p.mainWindow, "open", file.c_str(),
                                               parameters.empty() ? nullptr : parameters.c_str(),
                                               nullptr, SW_SHOWNORMAL)));
#ifdef TAVRIN_TEST_HOOKS
    // The log line is written whether or not the launch worked, and before any error message. With
    // no parameters, the line is the file followed by a single space.
    if (const char* log = std::getenv("TAVRIN_TEST_LAUNCH_LOG")) {
        if (FILE* f = std::fopen(log, "ab")) {
            std::fprintf(f, "%s %s\n", file.c_str(), parameters.c_str());
            std::fclose(f);
        }
    }
#endif
    std::string text = launchErrorText(code, shownName);
    if (!text.empty()) showMessage(text, PromptButtons::Ok, PromptIcon::Warning);
}

// Every Help button and F1 come here: the help file beside the program, in
// the help window "mywin", at a page.
void openHelpAt(Program& p, const std::string& topic) {
    std::string file = p.programFolder + "Tavrin.chm";
    // The help file is checked before hh.exe starts. A missing file gets the launcher's text for
    // code 2, the code ShellExecute reports for a file that is not found, naming the help file.
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        showMessage(launchErrorText(2, file), PromptButtons::Ok, PromptIcon::Warning);
        return;
    }
    // hh.exe gets the target built from the program folder and the topic. The help file is passed
    // as the shown name, so a failure names it rather than hh.exe.
    launch(p, "hh.exe", helpTopicTarget(p.programFolder, topic), file);
}

void openHelpContents(Program& p) { openHelpAt(p, "index.htm"); }

void openHelpKeyword(Program& p, const std::string& keyword) {
    openHelpAt(p, helpKeywordTopic(keyword));
}

void showFileProperties(Program& p) {
    // The count of events currently in the list comes from listIds. The predicate lets
    // fileProperties count the listed events across the whole table, and the callback gives the
    // dialog's Help button its page.
    FileProperties props =
        fileProperties(p.table, p.calendarFilePath, int32_t(p.listIds.size()),
                       [](const StoredEvent& s) { return listed(s.ev); }, userFileTimeFormat());
    showFilePropertiesDialog(p.instance, p.mainWindow, dialogId(IDD_FILE_PROPERTIES), props,
                             [&p] { openHelpAt(p, helpTopicOf("File Properties")); });
}

void aboutBox(Program& p) {
    // The box is modal, owned by the main window, and sized through dialogId like every other
    // dialog.
    DialogBoxParamA(p.instance, MAKEINTRESOURCEA(dialogId(IDD_ABOUT)), p.mainWindow, aboutProc, 0);
}

// The exit question: Yes and No both store "Do Not Ask Again"; closing the
// box counts as No.
INT_PTR CALLBACK confirmExitProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        // The "Do Not Ask Again" state is written to askexit only in memory. After No, exitProgram
        // stops before savePreferences, so the choice reaches storage at a later save.
        if (id == IDYES || id == IDNO || id == IDCANCEL) {
            bool noAsk = IsDlgButtonChecked(dlg, IDC_CONFIRM_NOASK) == BST_CHECKED;
            appSettings().prompts.askexit = noAsk ? 0 : 1;
            EndDialog(dlg, id == IDYES ? IDYES : IDNO);
        }
        return TRUE;
    }
    case WM_HELP:
        openHelpAt(*g_program, helpTopicOf("Confirm Exit Prompt"));
        return TRUE;
    }
    return FALSE;
}

void runCommand(Program& p, int32_t id) {
    // Nothing runs on a calendar that start-up has not finished loading.
    if (!p.startupFinished) return;
    // The day panel's click on an event arrives as 40022 (the list's own menu
    // item runs directly from its menu).
    if (id == cmd::ListEdit && dayPanelEvent(p) >= 0) {
        // The day panel's event is edited directly, bypassing commandEnabled, which would refuse
        // ListEdit when no list row is selected.
        editEventAt(p, dayPanelEvent(p));
        return;
    }
    // Accelerators and typed characters arrive here without greyed menus to stop them, so the
    // enabled check is repeated for every command.
    if (!commandEnabled(id)) return;
    const CommandInfo* info = findCommand(id);
    // Only commands marked as changing events are refused while a sync or download owns the table.
    // View switches, help and similar commands still run.
    if (info && info->changesEvents) {
        if (refusedWhileBusy()) return;
    }
    switch (id) {
    case cmd::Exit:
    case cmd::TrayExit:
        // When the user stays, or the exit is refused, an attached scheduler is told. Alarms ask
        // for the exit by posting cmd::Exit through requestExit.
        if (!exitProgram(p) && alarmScheduler().attached()) alarmScheduler().exitCancelled();
        break;
    case cmd::AlarmList: alarmScheduler().showAlarmList(); break;
    case cmd::ResetAllAck:
        alarmScheduler().resetAllAcknowledgmentsCommand();
        // The list is refilled because acknowledgment states change the colours of its rows.
        refillList(p);
        break;
    case cmd::HideToTray: hideToTray(p); break;
    case cmd::TrayRestore:
        // The "show today on restore" display option moves the calendar to today before the window
        // comes back.
        if (appSettings().view.displayoptions & views::kShowTodayOnRestore) {
            applyCalendarUpdate(p, views::GoToToday(p.view, false));
            InvalidateRect(p.mainWindow, nullptr, FALSE);
        }
        restoreFromTray(p);
        // The Google sync helper's window comes forward with the program.
        if (googleSyncRunning())
            if (HWND helper = FindWindowA(nullptr, "Tavrin Google Sync")) {
                ShowWindow(helper, SW_RESTORE);
                SetForegroundWindow(helper);
            }
        break;
    case cmd::About: aboutBox(p); break;
    case cmd::Print: printCommand(p); break;
    case cmd::PageSetup: pageSetupCommand(p); break;
    case cmd::PrintDay: printDayEvents(p, p.contextDay); break;
    case cmd::ListPrint: printSelectedEvents(p); break;
    case cmd::Backup: backupTo(p.table, p.calendarFilePath); break;
    case cmd::IcalSave: exportSelection(p); break;
    case cmd::IcalMail: forwardSelection(p); break;
    case cmd::Restore: restoreFrom(p.table, p.calendarFilePath); break;
    case cmd::ToggleList: applyViewSwitch(p, views::ToggleList(p.view)); break;
    case cmd::MonthView:
    case cmd::DayView:
    case cmd::WeekView:
    case cmd::YearView: applyViewSwitch(p, views::SelectView(p.view, views::viewOfCommand(id))); break;
    case cmd::Today:
        applyCalendarUpdate(p, views::GoToToday(p.view, false));
        InvalidateRect(p.mainWindow, nullptr, FALSE);
        break;
    case cmd::Delete:
    case cmd::ListDelete: deleteFromList(p); break;
    case cmd::Add:
    case cmd::TrayAdd: addEventOn(p, p.view.selectedDate); break;
    case cmd::Edit:
    case cmd::ListEdit:
    case cmd::ListEditEnter: editFirstSelectedEvent(p); break;
    case cmd::ViewAdd: addEventOn(p, p.contextDay); break;
    case cmd::Copy: copyEvents(p, p.mainWindow, selectedListIndexes(p)); break;
    case cmd::Find: openFindDialog(p); break;
    case cmd::Paste: pasteFromClipboard(p, std::nullopt); break;
    case cmd::ViewPaste:
        // A contextDay whose month is 0 has no day behind the right-click, so ViewPaste does
        // nothing.
        if (p.contextDay.month) pasteFromClipboard(p, p.contextDay);
        break;
    case panel::AddOnDay: addEventOn(p, dayPanelDate(p)); break;
    case cmd::IncludeBirthdays:
    case cmd::IncludeAnniversaries:
    case cmd::IncludeScheduled:
    case cmd::IncludeHolidays:
    case cmd::IncludeHidden: toggleInclude(p, id); break;
    case cmd::Acknowledge:
    case cmd::Acknowledge2: alarmScheduler().acknowledgeEvents(selectedListIndexes(p)); break;
    case cmd::ResetAck:
    case cmd::ResetAck2: alarmScheduler().undoAcknowledgments(selectedListIndexes(p)); break;
    case cmd::Properties: showFileProperties(p); break;
    case cmd::HelpContents: openHelpContents(p); break;
    case cmd::HomePage: launch(p, kHomePageAddress, "", kHomePageAddress); break;
    case cmd::CompanyPage: launch(p, kCompanyPageAddress, "", kCompanyPageAddress); break;
    case cmd::CheckForUpdates: launch(p, kDownloadPageAddress, "", kDownloadPageAddress); break;
    case cmd::ListFont:
    case cmd::ListFont2: chooseListFont(p); break;
    case cmd::Options:
    case cmd::ToolbarCustomize:
    // All three commands open the options sheet; pageForCommand picks the page it opens at.
    case cmd::WeekStartsOn: openOptionsSheet(p, options::pageForCommand(id)); break;
    case cmd::ListColumns:
    case cmd::HeaderCustomize: chooseColumns(p); break;
    case cmd::ListCategories: assignListCategories(p); break;
    case cmd::CategoryFilter: chooseCategoryFilter(p); break;
    case cmd::GoogleSync: startGoogleSync(p); break;
    default: break;
    }
}

// ---- Child windows and layout ------------------------------------------------

// After the Toolbar options page: the toolbar made anew from the settings
// (its image lists go with the old one), its states and the layout.
void recreateToolbar(Program& p) {
    if (p.toolbar) {
        // The image lists are fetched before the toolbar is destroyed, because after that they can
        // no longer be asked for. The hot list is the same object as the normal list, so
        // destroying the normal and disabled lists frees all three.
        HIMAGELIST lists[] = {
            HIMAGELIST(SendMessageA(p.toolbar, TB_GETIMAGELIST, 0, 0)),
            HIMAGELIST(SendMessageA(p.toolbar, TB_GETDISABLEDIMAGELIST, 0, 0)),
        };
        DestroyWindow(p.toolbar);
        p.toolbar = nullptr;
        for (HIMAGELIST l : lists)
            if (l) ImageList_Destroy(l);
    }
    createToolbar(p);
    updateCommandStates(p);
    syncViewChecks(p);
    layout(p);
}

void createToolbar(Program& p) {
    // Tooltips are part of the window style, so a change to the tips setting takes effect only
    // through recreateToolbar. CCS_NORESIZE leaves the toolbar's position and size to layout.
    p.toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                                WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT |
                                    (appSettings().toolbar.tips ? TBSTYLE_TOOLTIPS : 0) |
                                    CCS_NORESIZE | CCS_NODIVIDER,
                                0, 0, 0, 0, p.mainWindow, HMENU(INT_PTR(kToolbarId)), p.instance,
                                nullptr);
    SendMessageA(p.toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // The strips of the button size: image, mask, disabled image.
    HDC screen = GetDC(nullptr);
    // The screen's horizontal pixels per inch go into toolbarButtonSize, so the button size
    // follows the display scaling.
    int ppi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    int px = toolbarButtonSize(appSettings().toolbar.btnsize, ppi);
    // The button size picks the first of three consecutive resources: the image, its mask and the
    // disabled image. 16 gives 429, 20 gives 1447, 24 gives 1450, and any other size gives 1453.
    int base = px == 16 ? 429 : px == 20 ? 1447 : px == 24 ? 1450 : 1453;
    auto strip = [&](int id, UINT flags) {
        return static_cast<HBITMAP>(LoadImageA(p.instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                                               flags));
    };
    HBITMAP image = strip(base, LR_CREATEDIBSECTION), mask = strip(base + 1, LR_MONOCHROME);
    HBITMAP disabled = strip(base + 2, LR_CREATEDIBSECTION);
    // Without both an image and a mask, no image list is set and every button gets I_IMAGENONE.
    // The disabled strip is optional and reuses the normal mask.
    bool haveImages = image && mask;
    if (haveImages) {
        HIMAGELIST normal = ImageList_Create(px, px, ILC_COLOR32 | ILC_MASK, kToolbarImages, 0);
        ImageList_Add(normal, image, mask);
        SendMessageA(p.toolbar, TB_SETIMAGELIST, 0, LPARAM(normal));
        SendMessageA(p.toolbar, TB_SETHOTIMAGELIST, 0, LPARAM(normal));
        if (disabled) {
            HIMAGELIST grey = ImageList_Create(px, px, ILC_COLOR32 | ILC_MASK, kToolbarImages, 0);
            ImageList_Add(grey, disabled, mask);
            SendMessageA(p.toolbar, TB_SETDISABLEDIMAGELIST, 0, LPARAM(grey));
        }
    }
    // The bitmaps are deleted once they have been added, because ImageList_Add copies them into
    // the image lists.
    for (HBITMAP b : {image, mask, disabled})
        if (b) DeleteObject(b);
    std::array<bool, kToolbarImages> enabled;
    // One flag per toolbar image, taken from the stored button choices, and toolbarButtons turns
    // these flags into the button sequence.
    for (int i = 0; i < kToolbarImages; ++i) enabled[size_t(i)] = appSettings().toolbar.btn[i] != 0;
    std::vector<TBBUTTON> buttons;
    for (const ToolbarButton& b : toolbarButtons(enabled)) {
        TBBUTTON tb{};
        // A negative image index marks a separator, which needs no command, state or label.
        if (b.image < 0) {
            tb.fsStyle = BTNS_SEP;
        } else {
            tb.iBitmap = haveImages ? b.image : I_IMAGENONE;
            tb.idCommand = b.command;
            tb.fsState = TBSTATE_ENABLED;
            tb.fsStyle = BTNS_AUTOSIZE | (b.check ? BTNS_CHECK : BTNS_BUTTON);
            if (appSettings().toolbar.labels)
                tb.iString = INT_PTR(SendMessageA(p.toolbar, TB_ADDSTRINGA, 0,
                                                  LPARAM((std::string(toolbarLabel(b.image)) + '\0').c_str())));
            else
                tb.iString = -1;
        }
        buttons.push_back(tb);
    }
    SendMessageA(p.toolbar, TB_ADDBUTTONSA, buttons.size(), LPARAM(buttons.data()));
    SendMessageA(p.toolbar, TB_AUTOSIZE, 0, 0);
}

void layout(Program& p) {
    RECT client;
    GetClientRect(p.mainWindow, &client);
    // The status bar positions itself on WM_SIZE, so its height is read only after that message.
    SendMessageA(p.status, WM_SIZE, 0, 0);
    RECT sr;
    GetWindowRect(p.status, &sr);
    // The panes are stacked from the top: toolbar, list, calendar. The status bar keeps the
    // bottom, and the toolbar's height is its button height plus an edge.
    int statusHeight = sr.bottom - sr.top;
    DWORD size = DWORD(SendMessageA(p.toolbar, TB_GETBUTTONSIZE, 0, 0));
    int toolbarHeight = HIWORD(size) + GetSystemMetrics(SM_CYEDGE);
    MoveWindow(p.toolbar, 0, 0, client.right, toolbarHeight, TRUE);
    // In a very short window the calendar's bottom edge is kept at or below the toolbar, so no
    // pane gets a negative height.
    int bottom = std::max(toolbarHeight, int(client.bottom) - statusHeight);
    bool calendar = p.view.calendarView != views::CalendarView::None;
    int divider = appSettings().windows.dividerposition;
    // A negative divider means a third of the space between toolbar and status bar. For example,
    // with a toolbar at 30 and bottom at 630, the divider is 200 and the list runs from 30 to 230.
    if (divider < 0) divider = (bottom - toolbarHeight) / 3;
    // With no calendar view, the list takes all the space. With the list shown, it ends at the
    // divider but never below bottom. With the list hidden, it ends at the toolbar, so the
    // calendar gets everything.
    int listBottom = !calendar ? bottom : p.view.listShown ? std::min(bottom, toolbarHeight + divider)
                                                           : toolbarHeight;
    if (p.view.listShown) MoveWindow(p.list, 0, toolbarHeight, client.right, listBottom - toolbarHeight, TRUE);
    RECT cal{0, listBottom, client.right, bottom};
    p.calendarRect = cal;
    p.month.layout(cal);
    layoutCalendarViews(p, cal);
    // The four part edges are worked out from the client width, the scroll bar width and the
    // measured sample texts, so the time and date parts fit the user's formats.
    std::array<int32_t, 4> edges = statusPartEdges(client.right, GetSystemMetrics(SM_CXVSCROLL),
                                                   statusSampleWidths(p));
    int widths[4] = {edges[0], edges[1], edges[2], edges[3]};
    SendMessageA(p.status, SB_SETPARTS, 4, LPARAM(widths));
    // The outer size is remembered for the next start (not while minimised or
    // maximised): the year view's apart from the others'.
    if (p.geometryApplied && !IsIconic(p.mainWindow) && !IsZoomed(p.mainWindow)) {
        RECT outer;
        GetWindowRect(p.mainWindow, &outer);
        AppSettings::Windows& w = appSettings().windows;
        (p.view.calendarView == views::CalendarView::Year ? w.yearsize : w.monthsize) =
            storedPairText(outer.right - outer.left, outer.bottom - outer.top);
    }
}

// Where the main window goes at start and how high the list pane is.
void applyStoredGeometry(Program& p) {
    // The screen facts go to mainWindowBox together with the stored position and size texts, which
    // they are checked against when the window box is chosen.
    ScreenFacts s;
    s.virtualScreen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    s.workArea = {work.left, work.top, work.right - work.left, work.bottom - work.top};
    s.desktop = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    s.captionHeight = GetSystemMetrics(SM_CYCAPTION);
    // Default: the list's displayed columns side by side (their total as the
    // columns were built), 45 lines of the day-number font high.
    int width = p.listTotalWidth + 2 * GetSystemMetrics(SM_CXEDGE) + 3 * GetSystemMetrics(SM_CXFRAME);
    // 16 pixels is used when no DC or text metrics are available. For example, a day font 20
    // pixels high makes a default height of 900.
    int lineHeight = 16;
    if (HDC dc = GetDC(p.mainWindow)) {
        HGDIOBJ old = SelectObject(dc, views::monthFontsOf(*p.fonts).day);
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm)) lineHeight = tm.tmHeight;
        SelectObject(dc, old);
        ReleaseDC(p.mainWindow, dc);
    }
    const AppSettings::Windows& w = appSettings().windows;
    WindowBox box = mainWindowBox(w.position, w.monthsize, width, 45 * lineHeight, s);
    // No repaint is asked for: this runs during creation, before the window is first shown.
    MoveWindow(p.mainWindow, box.left, box.top, box.width, box.height, FALSE);
    if (w.dividerposition < 0) {
        RECT client;
        GetClientRect(p.mainWindow, &client);
        // A divider that was never stored becomes a third of the client height, once the window
        // has its real size, and is kept in the settings for layout.
        appSettings().windows.dividerposition = client.bottom / 3;
    }
    // Set last: from now on, WM_MOVE and layout store the window's position and outer size.
    p.geometryApplied = true;
}

// Widths of the status bar's sample texts: the count, a time, a date.
std::array<int32_t, 3> statusSampleWidths(Program& p) {
    SYSTEMTIME st{};
    // Every field of the sample date and time has two digits, so the measured widths cover any
    // date or time in the same format.
    st.wYear = 2000;
    st.wMonth = 12;
    st.wDay = 28;
    st.wHour = 23;
    st.wMinute = 58;
    char date[64] = {}, time[64] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, time, sizeof time);
    // The fallback width of 110 pixels stays for any sample when there is no DC or a measurement
    // fails.
    std::array<int32_t, 3> widths{110, 110, 110};
    HDC dc = GetDC(p.status);
    if (!dc) return widths;
    // The status bar's own font is selected, so the measured widths match the text as the bar
    // draws it.
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(p.status, WM_GETFONT, 0, 0)));
    const char* samples[3] = {kStatusCountSample, time, date};
    for (int i = 0; i < 3; ++i) {
        SIZE size{};
        if (GetTextExtentPoint32A(dc, samples[i], int(std::strlen(samples[i])), &size))
            widths[size_t(i)] = size.cx;
    }
    SelectObject(dc, old);
    ReleaseDC(p.status, dc);
    return widths;
}

void setStatusPart(Program& p, int part, const std::string& text) {
    // The cached text skips unchanged parts, so the once-a-second tick does not redraw the bar.
    // statusTexts must always match what the bar shows. Every part but the first is drawn without
    // borders.
    if (p.statusTexts[part] == text) return;
    p.statusTexts[part] = text;
    SendMessageA(p.status, SB_SETTEXTA, WPARAM(part | (part ? SBT_NOBORDERS : 0)),
                 LPARAM(text.c_str()));
}

void holdStatusPart0(Program& p, const std::string& text) {
    // While this flag is set, updateStatusBar leaves part 0 alone, until releaseStatusPart0 clears
    // it and rewrites the part.
    p.statusPart0Held = true;
    setStatusPart(p, 0, text);
}

void releaseStatusPart0(Program& p) {
    p.statusPart0Held = false;
    updateStatusBar(p);
}

void updateStatusBar(Program& p) {
    // The bar is missing until creation has made it, and every tick calls this function.
    if (!p.status) return;
    FilterState f;
    const AppSettings& s = appSettings();
    f.birthdays = s.include.birthdays != 0;
    f.anniversaries = s.include.anniversaries != 0;
    f.scheduled = s.include.scheduled != 0;
    f.holidays = s.include.holidays != 0;
    f.hidden = s.include.disabled != 0;
    f.categoryFilterType = s.include.catFilterType;
    f.allOthersShown = s.include.catAllOtherDisplay == 1;
    // std::all_of is true for an empty category list, so a calendar with no categories counts as
    // having every category selected.
    f.everyCategorySelected = std::all_of(p.table.categories.begin(), p.table.categories.end(),
                                          [](const Category& c) { return c.filterSelected == 1; });
    // Menu help and a view's description of an event keep part 0 while they last.
    if (!p.statusPart0Held) setStatusPart(p, 0, filterStateText(f));
    // A leading tab centres a part's text in a status bar.
    setStatusPart(p, 1, "\t" + selectionCountText(int32_t(selectedListCount(p)),
                                                  int32_t(p.listIds.size())));
    SYSTEMTIME now;
    GetLocalTime(&now);
    char time[64] = {};
    GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &now, nullptr, time, sizeof time);
    setStatusPart(p, 2, std::string("\t") + time);
    setStatusPart(p, 3, "\t" + shortDate(p.today));
}

// The creation handler: folders, preferences, calendar, child windows, tray
// icon, timer. False aborts the creation and the program ends.
bool createMainWindowContents(HWND hwnd) {
    Program& p = *g_program;
    p.mainWindow = hwnd;
    p.today = today();
    if (!settleFolders(p)) return false;
    // Preferences are loaded before the calendar path is chosen, because use3xpath comes from
    // them. The data folder must be known before either step.
    loadPreferences(p);
    settleCalendarPath(p);
    installOldDataMigration(p.programFolder);
    connectBackupPrefs(backupHost());
    backupHost().chooseFile = chooseBackupFile;
    // After a restore replaces the table, the table is sorted again before the list, the alarm due
    // list and the calendar views are rebuilt from it.
    backupHost().calendarReplaced = [] {
        sortEventTable(g_program->table);
        refillList(*g_program);
        alarmScheduler().rebuildDueList();
        calendarEventsChanged(*g_program);
    };
    // The chosen calendar path is written to the preference store on every start.
    prefStore().WritePrefString("startup", "current_data_path", p.calendarFilePath);
    // The rich edit library is loaded before any control that needs it is created, and start-up
    // stops without it.
    if (!LoadLibraryA("Riched20.dll")) {
        showMessage("No Riched20.dll Error.");
        return false;
    }
    createToolbar(p);
    createList(p);
    p.status = CreateWindowExA(0, STATUSCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP,
                               0, 0, 0, 0, hwnd, HMENU(INT_PTR(kStatusId)), p.instance, nullptr);
    // A missing child window fails the creation, so the program ends instead of running with part
    // of its window.
    if (!p.toolbar || !p.list || !p.status) return false;
    createCalendar(p);
    installWallpaperHook();
    // On a failed load tableLoaded stays false, so neither saveTable nor the alarm host's save can
    // write an empty table over the file.
    if (!loadCalendar(p.table, p.calendarFilePath, false)) return false;
    p.tableLoaded = true;
    sortEventTable(p.table);
    installCategoryDialogs(p);

    AlarmHost& h = p.alarmHost;
    // Alarms hold off while a restore runs or the event dialog is open, since both work on the
    // same table.
    h.otherBusy = [] { return restoreInProgress() || editing::eventDialogOpen(); };
    h.trayIconExists = [] { return g_program->trayIconPresent; };
    h.setTrayTip = [](const std::string& tip) { setTrayTip(*g_program, tip); };
    // Acknowledgments change the list's and the calendar's colours alike.
    h.refreshViews = [] {
        refillList(*g_program);
        calendarEventsChanged(*g_program);
    };
    h.timeFormat = views::localeTimeFormat;
    // Saves made by the alarm code are also refused until the table has been read.
    h.saveCalendar = [](const EventTable& t) {
        return g_program->tableLoaded && saveCalendar(t, g_program->calendarFilePath);
    };
    h.requestExit = [] {
        // The exit runs from the message loop, not inside the alarm check.
        PostMessageA(g_program->mainWindow, WM_COMMAND, cmd::Exit, 0);
        return true;
    };
    h.askFutureNotifications = [](const std::string& text, const std::string& question) {
        Program& q = *g_program;
        return askFutureNotificationsDialog(
            q.instance, q.mainWindow, dialogId(IDD_FUTURE_NOTIFICATIONS), text, question,
            [&q] { openHelpKeyword(q, "future notification warning"); });
    };
    AlarmWindows::install(h, alarmScheduler(), hwnd);
    AlarmWindows::setHooks(alarmWindowHooks());
    installReminderMailer();
    // The scheduler is attached only after the host's callbacks, the alarm window hooks and the
    // reminder mailer are in place, since it may call any of them.
    alarmScheduler().attach(p.table, h);
    alarmScheduler().setQuitAfterStartupCheck(p.args.quitAfterStartup);
    alarmScheduler().checkFutureNotifications();
    StartupOutlookCheck outlook = checkOutlookSyncAtStartup(
        p.table, p.calendarFilePath, p.portableMode, appSettings().google.enable == 1,
        p.preferencesLoaded.outlookPairedAsStored);
    // When the start-up check switches sync off, the setting is cleared in memory; a changed table
    // is saved at once.
    if (outlook.switchedOff) appSettings().conduit.outen = 0;
    if (outlook.result.tableChanged) saveTable(p);
    // The due list is built after the sync check because that check may have changed the table.
    alarmScheduler().rebuildDueList();
    applyStoredGeometry(p);
    addTrayIcon(p);
    alarmScheduler().armStartupCheck();
    p.taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    // A failed registration shows the system's error text and then a warning, and fails the
    // creation.
    p.clipboardFormat = RegisterClipboardFormatA("TVHL Calendar V1");
    if (!p.clipboardFormat) {
        showMessage(systemErrorText(GetLastError()));
        showMessage("Failed to register clipboard format", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    DragAcceptFiles(hwnd, TRUE);
    p.updateCheck.start(p.dataFolder);
    // The tick runs every 1000 ms, and a timer that cannot be set fails the creation too.
    return SetTimer(hwnd, kTickTimer, 1000, nullptr) != 0;
}

void tick(Program& p) {
    // During a restore the table is being replaced, so the whole tick is skipped.
    if (restoreInProgress()) return;
    checkSyncPeer(p);
    if (!p.mainWindow) return;
    Date now = today();
    // A new day, or alarm windows opening or all closed, changes the icon.
    int icon = wantedTrayIcon(now);
    if (icon != p.trayIconId || p.trayUpdateFailed) {
        p.trayIconId = icon;
        // A failed modify keeps trayUpdateFailed set, so the next tick tries again even when the
        // icon is unchanged. With no icon in the tray, nothing is marked as failed.
        p.trayUpdateFailed = p.trayIconPresent && !trayCall(p, NIM_MODIFY, 4);
    }
    updateAlarmIcons(p);
    // At a date change, the scheduler, the list, the calendar views and the wallpaper each learn
    // the new date, and before is passed so the wallpaper can compare the two dates.
    if (now != p.today) {
        const Date before = p.today;
        p.today = now;
        alarmScheduler().dateChanged();
        refillList(p);
        applyCalendarUpdate(p, views::SetToday(p.view, now));
        InvalidateRect(p.mainWindow, nullptr, FALSE);
        wallpaperDateChanged(p, before, now);
    }
    wallpaperTick(p);
    updateStatusBar(p);
    // The alarm check waits while a Google sync owns the calendar.
    if (!env().busy.googleSync) alarmScheduler().alarmTick();
    subscriptionTick(p);
    googleSyncTick(p);
    p.updateCheck.scheduleTick();
    p.updateCheck.promptTick(p.mainWindow);
}

LRESULT onNotify(Program& p, NMHDR* n) {
    if (n->hwndFrom == p.list) {
        switch (n->code) {
        case LVN_GETDISPINFOA: {
            auto* di = reinterpret_cast<NMLVDISPINFOA*>(n);
            // The list keeps no text of its own: each cell's text and the first column's image are
            // produced when the list asks for them.
            if (di->item.mask & LVIF_TEXT)
                listCellText(p, di->item.iItem, di->item.iSubItem, di->item.pszText,
                             di->item.cchTextMax);
            if ((di->item.mask & LVIF_IMAGE) && di->item.iSubItem == 0)
                di->item.iImage = listRowImage(p, di->item.iItem);
            return 0;
        }
        case NM_CUSTOMDRAW: {
            // Selected rows keep the highlight colours when the list has no
            // focus (behind a dialog, after a click on the calendar), instead
            // of the faint face colour.
            auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(n);
            // Asking for item notifications at the prepaint stage is what makes the list send the
            // item stage that follows.
            if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
            if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && GetFocus() != p.list &&
                ListView_GetItemState(p.list, int(cd->nmcd.dwItemSpec), LVIS_SELECTED)) {
                cd->nmcd.uItemState &= ~UINT(CDIS_SELECTED);
                cd->clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
                cd->clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
            }
            return CDRF_DODEFAULT;
        }
        case LVN_ITEMCHANGED:
        case LVN_ODSTATECHANGED:
            // During a refill the per-item changes are ignored, so the status bar and command
            // states are not rebuilt once for each row.
            if (p.listRefilling) return 0;
            updateStatusBar(p);
            updateCommandStates(p);
            return 0;
        case NM_RCLICK: {
            HMENU menu = buildMenu(listItemMenu(everySelectedAcknowledged(p)), true);
            refreshMenuStates(menu, commandEnabled);
            // Editing works on one event, so the list's pop-up menu greys ListEdit whenever
            // several rows are selected.
            if (selectedListCount(p) > 1) EnableMenuItem(menu, cmd::ListEdit, MF_BYCOMMAND | MF_GRAYED);
            POINT pt;
            GetCursorPos(&pt);
            int32_t id = int32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0,
                                                p.mainWindow, nullptr));
            DestroyMenu(menu);
            if (id == cmd::ListEdit) {
                // ListEdit from this menu edits the selection directly, checking commandEnabled
                // itself because runCommand is bypassed.
                if (commandEnabled(id)) editFirstSelectedEvent(p);
            } else if (id) {
                runCommand(p, id);
            }
            return 0;
        }
        case NM_CLICK: {
            auto* a = reinterpret_cast<NMITEMACTIVATE*>(n);
            if (a->iItem >= 0) goToListEvent(p, a->iItem);
            return 0;
        }
        case LVN_COLUMNCLICK:
            sortList(p, reinterpret_cast<NMLISTVIEW*>(n)->iSubItem);
            return 0;
        case LVN_BEGINLABELEDITA:
            // Returning TRUE cancels the label edit when beginListRename refuses it.
            return beginListRename(p) ? FALSE : TRUE;
        case LVN_ENDLABELEDITA: {
            auto* di = reinterpret_cast<NMLVDISPINFOA*>(n);
            endListRename(p, di->item.iItem, di->item.pszText);
            return FALSE;
        }
        case NM_DBLCLK:
            if (selectedListCount(p) > 0) runCommand(p, cmd::Edit);
            return 0;
        case NM_RETURN: runCommand(p, cmd::ListEditEnter); return 0;
        case LVN_KEYDOWN: {
            auto* k = reinterpret_cast<NMLVKEYDOWN*>(n);
            if (k->wVKey == VK_DELETE) runCommand(p, cmd::ListDelete);
            // Tab leaves the list for the calendar when one is shown.
            if (k->wVKey == VK_TAB && p.view.calendarView != views::CalendarView::None)
                SetFocus(p.mainWindow);
            return 0;
        }
        }
    }
    // The toolbar's right click: menu 453 with "&Customize . . .".
    if (n->hwndFrom == p.toolbar && n->code == NM_RCLICK) {
        HMENU menu = buildMenu({MenuItem{cmd::ToolbarCustomize, "&Customize . . .", {}}}, true);
        refreshMenuStates(menu, commandEnabled);
        POINT pt;
        GetCursorPos(&pt);
        int32_t id = int32_t(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0,
                                            p.mainWindow, nullptr));
        DestroyMenu(menu);
        if (id) runCommand(p, id);
        return TRUE;
    }
    if (n->code == TTN_GETDISPINFOA) {
        auto* tt = reinterpret_cast<NMTTDISPINFOA*>(n);
        if (const CommandInfo* c = findCommand(int32_t(n->idFrom))) {
            // The tooltip shows the command's help text, which is the same text shown for its menu
            // item.
            tt->lpszText = const_cast<char*>(c->help);
        }
    }
    return 0;
}

LRESULT CALLBACK mainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Program& p = *g_program;
    // taskbarCreated is 0 until creation registers it, so the check on 0 keeps message 0 from
    // matching. When the taskbar is recreated, the tray icon is added again.
    if (message == p.taskbarCreated && message != 0) {
        addTrayIcon(p);
        return 0;
    }
    // The calendar views get each message first once the status bar exists, which is only after
    // creation has made the child windows.
    if (LRESULT handled = 0; p.status && calendarViewsMessage(p, hwnd, message, wParam, lParam, handled))
        return handled;
    switch (message) {
    case WM_CREATE:
        // Returning -1 makes CreateWindowEx fail and return null, so startProgram ends with 1.
        return createMainWindowContents(hwnd) ? 0 : -1;
    case options::kRelayoutMessage:
        relayoutAfterOptions(p);
        return 0;
    case WM_SIZE:
        // A minimised window is not laid out, so the panes keep their sizes and no zero size is
        // recorded.
        if (wParam != SIZE_MINIMIZED && p.status) layout(p);
        return 0;
    case WM_MOVE:
        if (p.geometryApplied && !IsIconic(hwnd) && !IsZoomed(hwnd)) {
            RECT outer;
            GetWindowRect(hwnd, &outer);
            appSettings().windows.position = storedPairText(outer.left, outer.top);
        }
        return 0;
    case WM_INITMENUPOPUP:
        // The clipboard may have changed since the last selection change.
        refreshMenuStates(HMENU(wParam), commandEnabled);
        return 0;
    case WM_COMMAND:
        // A choice in the month or year box moves the calendar and gives focus back to the main
        // window so the calendar keys work again.
        if (HIWORD(wParam) == CBN_SELCHANGE && (HWND(lParam) == p.monthList || HWND(lParam) == p.yearList)) {
            int index = int(SendMessageA(HWND(lParam), CB_GETCURSEL, 0, 0));
            applyCalendarUpdate(p, HWND(lParam) == p.monthList ? views::SetShownMonth(p.view, index)
                                                               : views::SetShownYear(p.view, index));
            InvalidateRect(hwnd, nullptr, FALSE);
            SetFocus(hwnd);
            return 0;
        }
        runCommand(p, int32_t(LOWORD(wParam)));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (p.month.visible()) p.month.paint(dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The month view paints its own area double-buffered; everything else
        // (also what the flat toolbar shows through) gets the button face.
        HDC dc = HDC(wParam);
        RECT box;
        GetClipBox(dc, &box);
        int saved = SaveDC(dc);
        // The calendar area is left out only for the main window's own DC, so a child control's
        // background still gets the button face everywhere.
        if (p.month.visible() && WindowFromDC(dc) == hwnd)
            ExcludeClipRect(dc, p.calendarRect.left, p.calendarRect.top, p.calendarRect.right,
                            p.calendarRect.bottom);
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
        RestoreDC(dc, saved);
        return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
        // The coordinates are read as signed values, so a point left of or above the client area,
        // during capture, stays negative.
        int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
        views::MonthMouseResult r = message == WM_LBUTTONDOWN ? p.month.onLButtonDown(x, y)
                                    : message == WM_LBUTTONUP ? p.month.onLButtonUp(x, y)
                                                              : p.month.onMouseMove(x, y);
        if (r.handled) applyCalendarUpdate(p, r.update);
        return 0;
    }
    case WM_KEYDOWN: {
        // The month and year views get the key first, and only keys they decline go to the shared
        // calendar key handling.
        if (p.month.onKeyDown(wParam) || p.year.onKeyDown(wParam)) return 0;
        views::KeyResult r = views::HandleCalendarKey(
            p.view, views::keyFromVirtualKey(uint32_t(wParam), GetKeyState(VK_SHIFT) < 0,
                                             GetKeyState(VK_CONTROL) < 0, uint32_t(GetMessageTime())));
        if (r.handled) {
            applyCalendarUpdate(p, r.update);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        if (r.deleteListSelection) runCommand(p, cmd::ListDelete);
        if (r.focusList) SetFocus(p.list);
        return 0;
    }
    case WM_SYSCOLORCHANGE:
        if (appSettings().windows.colorScheme == views::kWindowsScheme) {
            p.monthConfig.colors = calendarColors();
            p.month.configure(p.monthConfig);
            configureCalendarViews(p);
            rebuildCalendar(p);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_SETTINGCHANGE:
        refillList(p);
        return 0;
    case WM_RBUTTONDOWN:
        calendarContextMenu(p, short(LOWORD(lParam)), short(HIWORD(lParam)));
        return 0;
    case WM_MOUSEWHEEL: {
        int arrow = wheelArrow(GET_WHEEL_DELTA_WPARAM(wParam));
        // A wheel step is sent as an Up or Down key, so it moves the calendar exactly as the arrow
        // keys do.
        if (arrow) SendMessageA(hwnd, WM_KEYDOWN, arrow > 0 ? VK_UP : VK_DOWN, 0);
        return 0;
    }
    case WM_NOTIFY:
        return onNotify(p, reinterpret_cast<NMHDR*>(lParam));
    case WM_MENUSELECT: {
        if (HIWORD(wParam) == 0xFFFF && lParam == 0) {   // the menu closed
            releaseStatusPart0(p);
            return 0;
        }
        UINT id = LOWORD(wParam);
        const CommandInfo* c = (HIWORD(wParam) & MF_POPUP) ? nullptr : findCommand(int32_t(id));
        std::string help = c ? c->help
                             : (HIWORD(wParam) & MF_POPUP) && HMENU(lParam) == p.mainMenu
                                   ? topMenuHelp(int32_t(id))
                                   : "";
        holdStatusPart0(p, help);
        return 0;
    }
    case WM_EXITMENULOOP:
        releaseStatusPart0(p);
        return 0;
    case WM_CHAR:
        if (int32_t id = commandForCharacter(char(wParam))) runCommand(p, id);
        return 0;
    case WM_TIMER:
        if (wParam == kTickTimer) tick(p);
        return 0;
    case WM_COPYDATA: {
        auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        std::optional<std::string> args =
            acceptCopiedCommandLine(uint32_t(cds->dwData), cds->lpData, cds->cbData);
        if (!args) return 0;
        // A hand-over can come while start-up still waits for an answer (the
        // password, a damaged file) with nothing loaded: it waits its turn.
        p.pendingArguments.push_back({*args, true});
        if (p.startupFinished) runPendingArguments(p);
        return 1;
    }
    case kTrayCallback:
        switch (LOWORD(lParam)) {
        case WM_LBUTTONDOWN:
            // A left click toggles: a visible window goes to the tray, and a hidden one comes
            // back.
            runCommand(p, IsWindowVisible(hwnd) ? cmd::HideToTray : cmd::TrayRestore);
            break;
        case WM_RBUTTONDOWN: {
            HMENU menu = buildMenu(trayMenu(), true);
            POINT pt;
            GetCursorPos(&pt);
            // The window is brought to the foreground before the menu opens, and WM_NULL is posted
            // afterwards, so the tray menu closes when the user clicks elsewhere.
            SetForegroundWindow(hwnd);
            TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0,
                           hwnd, nullptr);
            PostMessageA(hwnd, WM_NULL, 0, 0);
            DestroyMenu(menu);
            break;
        }
        }
        return 0;
    case WM_DROPFILES:
        importDropped(p, HDROP(wParam));
        return 0;
    case kSyncNoticeMessage:
        return onSyncNotice(p, wParam, lParam);
    case kCaptureColumnsMessage:
        captureColumnLayout(p);
        return 0;
    case kGoogleRequestMessage:
        return onGoogleRequest(p, wParam, lParam);
    case kGoogleSyncEndedMessage:
        return onGoogleSyncEnded(p, wParam, lParam);
    case kCommandLineMessage:
        if (p.startupFinished) runPendingArguments(p);
        return 0;
    case WM_CLOSE:
        // Closing the window only hides it to the tray; exitProgram, through the Exit command, is
        // the way out.
        PostMessageA(hwnd, WM_COMMAND, cmd::HideToTray, 0);
        return 0;
    case WM_QUERYENDSESSION:
        // At the end of the session the preferences are saved and the backup is rotated, without
        // the exit question or the purge.
        savePreferences(p);
        rotateBackup(p.calendarFilePath);
        return TRUE;
    case WM_DESTROY:
        KillTimer(hwnd, kTickTimer);
        // The update check's worker is waited for before the quit message is posted, so it ends
        // before startProgram's Program goes away.
        p.updateCheck.waitForWorker();
        removeTrayIcon(p);
        p.mainWindow = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// A second instance hands its arguments to the first one and ends. When the
// first one's window does not show up within a few seconds, it ends too:
// two instances never work on one calendar.
bool handOverToFirstInstance(const std::string& commandLine) {
    std::string args = commandLineArgument(commandLine);
    // Up to 50 tries 100 ms apart, about five seconds, for the first instance's window to appear.
    for (int attempt = 0; attempt < 50; ++attempt) {
        HWND first = FindWindowA(kClassName, nullptr);
        if (first) {
            COPYDATASTRUCT cds{};
            cds.dwData = kCommandLineCopyTag;
            // The size includes the terminating NUL. The call waits up to 30 seconds, ignores the
            // reply, and returns true whether or not the first instance answered.
            cds.cbData = DWORD(args.size() + 1);
            cds.lpData = const_cast<char*>(args.c_str());
            DWORD_PTR result = 0;
            SendMessageTimeoutA(first, WM_COPYDATA, WPARAM(GetDesktopWindow()), LPARAM(&cds),
                                SMTO_NORMAL, 30000, &result);
            return true;
        }
        Sleep(100);
    }
    showMessage("Tavrin is already running, but was unable to find its window.");
    return false;
}

void allowCopyDataFromLowerIntegrity() {
    using Filter = BOOL(WINAPI*)(UINT, DWORD);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    // The function is looked up at run time, and when user32 does not export it, nothing is
    // changed.
    auto filter = user32 ? reinterpret_cast<Filter>(reinterpret_cast<void*>(
                               GetProcAddress(user32, "ChangeWindowMessageFilter")))
                         : nullptr;
    if (filter) filter(WM_COPYDATA, 1 /* MSGFLT_ADD */);
}

}  // namespace tavrin::shell

namespace tavrin {

int startProgram(const std::string& commandLine, int showCommand) {
    using namespace shell;
    Program program;
    // Everything reached through g_program and env().prompt lives in this stack frame, and both
    // are cleared before it returns.
    g_program = &program;
    env().prompt = &program.prompt;
    program.prompt.passwordHelp = [&program](HWND) {
        openHelpAt(program, helpTopicOf("Password Required - Tavrin"));
    };
    program.instance = GetModuleHandleA(nullptr);
#ifdef TAVRIN_TEST_HOOKS
    // Test builds only: the clock reads the time from the file the test names.
    static std::unique_ptr<FileClock> testClock;
    if (const char* clockFile = std::getenv("TAVRIN_TEST_CLOCK")) {
        testClock = std::make_unique<FileClock>(clockFile);
        env().clock = testClock.get();
    }
#endif

    char modulePath[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, modulePath, MAX_PATH);
    std::string exePath = modulePath;
    size_t slash = exePath.find_last_of('\\');
    // Without a backslash, programFolder stays empty, which keeps portable mode off.
    if (slash == std::string::npos)
        showMessage("GetModuleFileName failed", PromptButtons::Ok, PromptIcon::Warning);
    else
        program.programFolder = exePath.substr(0, slash + 1);

    std::string ini = portableIniPath(program.programFolder);
    program.portableMode = !program.programFolder.empty() && detectPortableMode(ini);
    // The preference store is configured before anything reads a setting; the registry and the
    // portable file depend on the mode just found.
    configurePrefStore(prefStore(), makeRegistryBackend(), ini, program.portableMode);
    setBodyCipher(&calendarCipher());

    // The mutex is created already owned. ERROR_ALREADY_EXISTS means another instance holds it, so
    // this instance hands over its command line and ends with 0.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kMutexName);
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        handOverToFirstInstance(commandLine);
        return 0;
    }

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        showMessage("Error initializing COM", PromptButtons::Ok, PromptIcon::Error);
        return 0;
    }
    // These two settings are read straight from the store because appSettings is loaded only
    // later, during WM_CREATE.
    bool outlookSyncActive = prefStore().ReadPrefInt("conduit", "outinst", 0) == 1 &&
                             prefStore().ReadPrefInt("conduit", "outen", 1) == 1;
    program.args = parseStartupCommandLine(commandLine, outlookSyncActive, program.portableMode);

    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES |
                                             ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = mainWindowProc;
    wc.hInstance = program.instance;
    wc.hIcon = LoadIconA(program.instance, MAKEINTRESOURCEA(101));
    if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Adding 1 to a system colour index is how a window class names that colour instead of a brush
    // handle.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    RegisterClassExA(&wc);

    installGoogleSync(program);
    program.mainMenu = buildMenu(
        mainMenu(GetFileAttributesA((program.programFolder + "TVGSync.exe").c_str()) !=
                 INVALID_FILE_ATTRIBUTES),
        false);
    // WM_CREATE is sent from inside this call, so folders, preferences, calendar, alarms and timer
    // are all set up before it returns.
    HWND hwnd = CreateWindowExA(0, kClassName, "Tavrin", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                CW_USEDEFAULT, CW_USEDEFAULT, 760, 680, nullptr, program.mainMenu,
                                program.instance, nullptr);
    if (!hwnd) {
        CoUninitialize();
        if (mutex) CloseHandle(mutex);
        return 1;
    }
    program.prompt.owner = hwnd;
    program.accelerators = buildAccelerators(fullAccelerators());
    const AppSettings::Startup& startup = appSettings().startup;
    if (startup.sound && !startup.soundfile.empty()) {
        // The start-up sound plays to its end before the window shows.
        SetCapture(hwnd);
        HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        PlaySoundA(startup.soundfile.c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT);
        SetCursor(previous);
        ReleaseCapture();
    }
    ShowWindow(program.list, program.view.listShown ? SW_SHOW : SW_HIDE);
    syncViewChecks(program);
    syncIncludeChecks(program);
    layout(program);
    refillList(program);
    rebuildCalendar(program);

    // A hidden start or a quit-after-start run keeps the window hidden, and the tray icon is the
    // only way in.
    if (appSettings().startup.hidden == 1 || program.args.quitAfterStartup) {
        // Kept in the notification area only.
    } else {
        int state = appSettings().windows.state;
        // A stored state of 2, 3 or 1 decides how the window is shown; any other value uses the
        // show command the system passed in.
        ShowWindow(hwnd, state == 2 ? SW_SHOWMINIMIZED
                         : state == 3 ? SW_SHOWMAXIMIZED
                         : state == 1 ? SW_SHOWNORMAL
                                      : showCommand);
        UpdateWindow(hwnd);
    }
    allowCopyDataFromLowerIntegrity();
    // The program's own arguments go first, then whatever second instances
    // handed over while start-up ran.
    if (commandLine.size() <= 500)
        program.pendingArguments.push_front({commandLineArgument(commandLine), false});
    // The flag is set before the message below, so runPendingArguments runs the whole queue,
    // including arguments handed over during start-up.
    program.startupFinished = true;
    wallpaperTick(program);
    SendMessageA(hwnd, kCommandLineMessage, 0, 0);

    MSG msg;
    // GetMessage returns -1 on error, so the loop runs only while the result is positive and ends
    // at WM_QUIT.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Keys typed in the Find dialog are its own, never the main window's shortcuts.
        if (findDialogMessage(msg)) continue;
        if (program.mainWindow && TranslateAcceleratorA(program.mainWindow, program.accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DestroyAcceleratorTable(program.accelerators);
    env().prompt = nullptr;
    g_program = nullptr;
    CoUninitialize();
    if (mutex) CloseHandle(mutex);
    // msg.wParam is WM_QUIT's code, which is 0 from PostQuitMessage in WM_DESTROY.
    return int(msg.wParam);
}

}  // namespace tavrin

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    // The instance handle and lpCmdLine passed to WinMain are ignored, and GetCommandLineA's full
    // line is handed to startProgram.
    return tavrin::startProgram(GetCommandLineA(), showCommand);
}
