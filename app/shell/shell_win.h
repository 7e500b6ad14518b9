// The main window's shared state and the functions its parts call on each
// other: the event list, the calendar area, the tray icon, the iCalendar
// commands and the window itself (main_win.cpp).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/alarms/alarm_scheduler.h"
#include "app/alarms/alarm_window_win.h"
#include "app/ical/ical_import.h"
#include "app/list/column_layout.h"
#include "app/list/list_rows.h"
#include "app/settings/preferences.h"
#include "app/shell/logic/startup_args.h"
#include "app/views/day_week_view_win.h"
#include "app/views/month_view_win.h"
#include "app/views/view_state.h"
#include "app/views/views_win.h"
#include "app/views/year_view_win.h"
#include "common/event_table.h"
#include "update_check_win.h"
#include "win_prompt_win.h"

namespace tavrin::shell {

inline constexpr char kClassName[] = "Tavrin";
inline constexpr char kMutexName[] = "TavrinPrevent2InstanceMutex";

constexpr UINT kTrayCallback = WM_USER + 1;       // 1025
// 1029: run the second command-line pass on the arguments waiting in
// Program::pendingArguments. It carries nothing: any process can send it.
constexpr UINT kCommandLineMessage = WM_USER + 5;
constexpr UINT kTrayIconId = 100;
constexpr UINT_PTR kTickTimer = 1;
constexpr int kToolbarId = 20500;
constexpr int kListId = 20100;
constexpr int kStatusId = 20200;

// Arguments for the second command-line pass: the program's own, and those a
// second instance handed over (which first bring the window back).
struct PendingArguments {
    std::string text;
    bool fromSecondInstance = false;
};

struct Program {
    WinPrompt prompt;
    StartupArgs args;
    std::string programFolder;
    std::string documentsFolder;
    std::string dataFolder;
    std::string calendarFilePath;
    bool portableMode = false;
    PreferenceContext preferences;
    LoadReport preferencesLoaded;   // what the start-up load found in the store
    EventTable table;
    bool tableLoaded = false;       // the calendar file was read: only then is the table saved
    bool startupFinished = false;   // the window is up; hand-overs and commands are taken
    std::deque<PendingArguments> pendingArguments;
    bool runningArguments = false;  // a second pass is under way
    AlarmHost alarmHost;
    views::ViewState view;
    views::GdiFontEngine fontEngine;
    std::unique_ptr<views::ViewFonts> fonts;
    views::MonthView month;
    HWND monthList = nullptr;   // 2010
    HWND yearList = nullptr;    // 2011
    RECT calendarRect{};
    views::MonthViewConfig monthConfig;   // kept for a change of the system colours
    views::DayWeekView dayWeek;            // the day and week calendars
    views::DayWeekViewConfig dayWeekConfig;
    views::YearView year;
    views::YearViewConfig yearConfig;
    HFONT listFont = nullptr;       // list/listfont, when one is stored
    HFONT listOwnFont = nullptr;    // the list control's own font (not ours to delete)
    bool geometryApplied = false;   // from then on moves and sizes are remembered
    UINT clipboardFormat = 0;       // "TVHL Calendar V1"

    HINSTANCE instance = nullptr;
    HWND mainWindow = nullptr;
    HWND toolbar = nullptr;
    HWND status = nullptr;
    HWND list = nullptr;
    HMENU mainMenu = nullptr;
    HACCEL accelerators = nullptr;
    UINT taskbarCreated = 0;
    bool trayIconPresent = false;
    int trayIconId = 0;             // the icon resource the tray shows
    int mainIconId = 101;           // the main window's icon (2052 while alarms are open)
    bool trayUpdateFailed = false;
    Date today;
    std::vector<int32_t> listIds;   // unique IDs of the list rows
    std::vector<int32_t> listIndexHints;   // each row's table index at the last refill
    std::vector<Date> listNext;     // each row's next occurrence at the last refill
    std::vector<int32_t> listColumns;   // the displayed column ids, by sub-item
    list::ColumnArray listAppliedOrder{};   // the column order the control was built with
    int listTotalWidth = 0;         // of the displayed columns when they were built
    bool listRefilling = false;     // selection changes of a refill are not reported one by one
    std::string statusTexts[4];
    bool statusPart0Held = false;   // menu help or an event's description shows in part 0
    Date contextDay{0, 0, 0};       // the day under the calendar's last right click
    UpdateChecker updateCheck;
    bool wallpaperAfterLoad = false;   // the calendar was loaded or saved since the
    bool wallpaperAfterSave = false;   // last tick: the wallpaper may redraw
    bool wallpaperRedraw = false;      // the display options changed: redraw at the next tick
};

// The one program of the process (window procedures and callbacks reach it here).
extern Program* g_program;

// ---- The window (main_win.cpp) ----
std::string systemErrorText(DWORD code);
// Every dialog exists at N (8 pt), N + 500 (10 pt) and N + 1000 (12 pt).
int dialogId(int base);
bool saveTable(Program& p);
// Writes every preference to the store (registry or "tvprefs.txt").
void savePreferences(Program& p);
// The busy refusal's message when a sync or download owns the calendar.
bool refusedWhileBusy();
bool commandEnabled(int32_t id);
void updateCommandStates(Program& p);
void layout(Program& p);
void createToolbar(Program& p);
void recreateToolbar(Program& p);
void updateStatusBar(Program& p);
// Part 0 of the status bar shows the text until released; the tick leaves it.
void holdStatusPart0(Program& p, const std::string& text);
// Part 0 goes back to the filter state.
void releaseStatusPart0(Program& p);
void launch(Program& p, const std::string& file, const std::string& parameters,
            const std::string& shownName);
// The help file at a page (helpTopicOf, helpKeywordTopic), at the contents
// page, at the page of an index keyword; a missing file is reported.
void openHelpAt(Program& p, const std::string& topic);
void openHelpContents(Program& p);
void openHelpKeyword(Program& p, const std::string& keyword);

// ---- Sync notices (sync_notice_win.cpp) ----
// Message 5684 from a synchronising program: the reply.
LRESULT onSyncNotice(Program& p, WPARAM wParam, LPARAM lParam);
// The tick's check for a sync whose caller died during the run: the flag is
// cleared and the calendar read again.
void checkSyncPeer(Program& p);
// ---- The event list (event_list_win.cpp) ----
std::string shortDate(const Date& d);
// Whether the Include menu lets the event show (list and calendar).
bool listed(const Event& e);
std::vector<int32_t> selectedListIds(Program& p);
// How many rows are selected, without collecting them (the menus, buttons and
// status bar ask on every selection change).
size_t selectedListCount(Program& p);
std::vector<int32_t> selectedListIndexes(Program& p);
bool everySelectedAcknowledged(Program& p);
void refillList(Program& p, int32_t selectNear = -1);
void listCellText(Program& p, int row, int column, char* out, int size);
// The row's icon in the list's image list: its event's type, or -1.
int listRowImage(Program& p, int row);
void createList(Program& p);
void applyListLook(Program& p);
void chooseListFont(Program& p);
DeleteScope askDeleteScopeDialog(const Event& e, const Date& date);
void deleteFromList(Program& p);
// A click on a row moves the calendar to that event's next occurrence.
void goToListEvent(Program& p, int row);
// The in-place rename of a row's name (false refuses it).
bool beginListRename(Program& p);
void endListRename(Program& p, int row, const char* text);
// The category dialogs over the program's table: the host they save through,
// "Ca&tegories..." for the selected events and the category filter.
void installCategoryDialogs(Program& p);
void assignListCategories(Program& p);
void chooseCategoryFilter(Program& p);

// ---- The list's columns (list_columns_win.cpp) ----
// User message 1033: the headers were dragged or resized.
constexpr UINT kCaptureColumnsMessage = WM_USER + 9;
const list::ListFormats& listFormats();
list::CellContext listCellContext(Program& p);
list::ColumnLayout storedColumnLayout();
void storeColumnLayout(const list::ColumnLayout& layout);
// Removes every column and inserts the displayed ones in the stored order.
void buildListColumns(Program& p);
// Orders refilled rows by the sort column and direction.
void sortListRows(Program& p, std::vector<list::ListRow>& rows);
// A click on the header at the position.
void sortList(Program& p, int position);
void showSortArrow(Program& p);
// Reads dragged and resized headers back into the stored layout.
void captureColumnLayout(Program& p);
void chooseColumns(Program& p);
LRESULT CALLBACK headerProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR);

// ---- The calendar area (calendar_area_win.cpp) ----
void createCalendar(Program& p);
void applyCalendarUpdate(Program& p, const views::CalendarUpdate& u);
void calendarEventsChanged(Program& p);
void syncViewChecks(Program& p);
void syncIncludeChecks(Program& p);
void toggleInclude(Program& p, int32_t id);
void applyViewSwitch(Program& p, const views::ViewSwitch& s);
views::ColorSet calendarColors();
void runPanelCommand(Program& p, int32_t id);
// The day panel of the shown view (month or year): the event under the
// pointer (-1 = none) and the panel's day.
int32_t dayPanelEvent(Program& p);
Date dayPanelDate(Program& p);
void runEventCommand(Program& p, int32_t id, int32_t index, const Date& date);
void calendarContextMenu(Program& p, int32_t x, int32_t y);

// ---- The day, week and year calendars (calendar_views_win.cpp) ----
void createCalendarViews(Program& p);
void configureCalendarViews(Program& p);
void showCalendarViews(Program& p);
// Rebuilds the shown calendar view (its grid or columns only when their inputs changed).
void rebuildCalendar(Program& p);
void calendarViewsEventsChanged(Program& p);
void calendarViewsFilterChanged(Program& p);
void layoutCalendarViews(Program& p, const RECT& calendar);
void openNewEventAt(Program& p, const Date& date, int32_t minutes);
void editEventFromView(Program& p, int32_t index, const Date& date);
// The messages of the day, week and year views while one is shown; true when handled.
bool calendarViewsMessage(Program& p, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// ---- Alarm windows (alarm_hooks_win.cpp) ----
AlarmWindowHooks alarmWindowHooks();

// ---- E-mail (mail_commands_win.cpp) ----
void installReminderMailer();
// The "E-Mail Configuration" dialog for an event type (1..4) over the owner;
// the preferences are saved when it stored anything. The options sheet's new
// event defaults page calls this too.
void configureEmail(HWND owner, int32_t eventType);
// The e-mail page's Test for the dialog's working copy; true when sent.
bool testEmail(HWND owner, const StoredEvent& work);
void updateAlarmIcons(Program& p);

// ---- Tray icon (tray_win.cpp) ----
int wantedTrayIcon(const Date& day);
bool trayCall(Program& p, DWORD message, int attempts);
void addTrayIcon(Program& p);
void setTrayTip(Program& p, const std::string& tip);
void removeTrayIcon(Program& p);
void hideToTray(Program& p);
void restoreFromTray(Program& p);

// ---- Printing (print_commands_win.cpp) ----
// The Print dialog and what it chose: print, preview, Page Setup.
void printCommand(Program& p);
void pageSetupCommand(Program& p);
// The detailed view without the dialog: the events on a day, one event.
void printDayEvents(Program& p, const Date& date);
void printEventAt(Program& p, int32_t index, const Date& date);
// The list's selected events, each at its next occurrence.
void printSelectedEvents(Program& p);

// ---- The wallpaper (wallpaper_win.cpp) ----
// Marks loads and saves of the calendar for the next wallpaperTick.
void installWallpaperHook();
// Draws and sets the wallpaper now (nothing when it is off); records the
// drawing on success.
bool redrawWallpaper(Program& p);
// After start-up and on every tick: the redraw a load or save asked for.
void wallpaperTick(Program& p);
void wallpaperDateChanged(Program& p, const Date& before, const Date& now);
// The Other page's "Option&s...": the Wallpaper Options dialog; a change is
// stored and drawn with the next tick.
void wallpaperOptionsCommand(Program& p, HWND owner);

// ---- Adding and editing events (event_commands_win.cpp) ----
// The Event Information dialog for a new event on the date (minuteOfDay -1:
// no start time), for the event at the table index, for the list's first
// selected event, or for an event just imported.
void addEventOn(Program& p, const Date& date, int32_t minuteOfDay = -1);
void editEventAt(Program& p, int32_t index);
// The Event dialog over an alarm window; the window refreshes its own items.
bool editEventFromAlarmWindow(Program& p, HWND owner, int32_t index);
void editFirstSelectedEvent(Program& p);
void openImportedEvent(Program& p, int32_t uniqueId);

// ---- Copy and paste of events (clipboard_win.cpp) ----
// The texts of the list's displayed columns for the event, in display order;
// unlimited (when given) marks the Comment column, which copying never cuts.
std::vector<std::string> listRowCells(Program& p, const StoredEvent& s,
                                      std::vector<bool>* unlimited = nullptr);
// Puts the events at the table indexes on the clipboard (the private block
// and the list columns as text). False after a message.
bool copyEvents(Program& p, HWND owner, const std::vector<int32_t>& indexes);
// The private format is on the clipboard.
bool clipboardHoldsEvents(Program& p);
// The block on the clipboard reads and every event in it falls on one date.
bool canPasteOnDay(Program& p);
// Appends the clipboard's events (placed on the target day when given and
// possible), then saves and refreshes. A damaged block adds nothing.
void pasteFromClipboard(Program& p, const std::optional<Date>& target);

// ---- Finding events (find_dialog_win.cpp) ----
// The modeless Find dialog (brought forward when it is already open).
void openFindDialog(Program& p);
// Closes the Find dialog (its placement is kept) when it is open.
void closeFindDialog();
// Keyboard messages for the Find dialog; true when it took the message.
bool findDialogMessage(MSG& msg);

// ---- iCalendar commands (ical_commands_win.cpp) ----
void afterImport(Program& p, const ical::ImportResult& result, bool openSingle);
void handleCommandLineArguments(Program& p, const std::string& argument);
// Runs the second pass on every waiting argument, in the order they came.
void runPendingArguments(Program& p);
void importDropped(Program& p, HDROP drop);
void exportEvents(Program& p, const std::vector<int32_t>& indexes, bool selection);
// "Forward by E-mail" of the events at the indexes, or of the list's selection.
void forwardEvents(Program& p, const std::vector<int32_t>& indexes);
void forwardSelection(Program& p);
void exportSelection(Program& p);
void exportEntireCalendar(Program& p);

// ---- Google sync (google_sync_win.cpp) ----
// User message 1034: a request of the Google sync helper (code, tag).
constexpr UINT kGoogleRequestMessage = WM_USER + 10;
// The worker's report that the helper ended (1, exit code) or could not be
// started (0, system error code).
constexpr UINT kGoogleSyncEndedMessage = WM_APP + 34;
// At start-up: whether the helper is there, the delete-log hook, the command.
void installGoogleSync(Program& p);
bool googleSyncConfigured(const Program& p);
bool googleSyncRunning();
// The Sync page was applied: the automatic sync counts from now.
void googleSyncPageApplied();
// "Sync with &Google" (40119), from the menu, its key or the timer.
void startGoogleSync(Program& p);
LRESULT onGoogleRequest(Program& p, WPARAM code, LPARAM tag);
LRESULT onGoogleSyncEnded(Program& p, WPARAM started, LPARAM code);
// Timer step: posts the automatic sync when it is due.
void googleSyncTick(Program& p);

// ---- Calendar subscriptions (subscriptions_win.cpp) ----
// A "webcal://" link: a new subscription with that address, then the
// question whether to update now.
void subscribeFromLink(Program& p, const std::string& url);
// Timer step: the daily automatic update when it is due.
void subscriptionTick(Program& p);

}  // namespace tavrin::shell
