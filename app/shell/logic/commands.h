// The command table: every command of the main window by number, shared by
// the menus, the accelerators, the toolbar and the context menus. A command
// whose feature is not in this build is listed but not available: its menu
// item is greyed and its button disabled, never a stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

namespace cmd {
enum : int32_t {
    PageSetup = 40001, Print = 40002, Exit = 40003, ToggleList = 40004, MonthView = 40005,
    YearView = 40006, HelpContents = 40007, HomePage = 40011, CompanyPage = 40012,
    About = 40013, IncludeBirthdays = 40014, IncludeAnniversaries = 40015,
    IncludeScheduled = 40016, IncludeHolidays = 40017, IncludeHidden = 40018, Add = 40019,
    Edit = 40020, Delete = 40021, ListEdit = 40022, ListEditEnter = 40023,
    ListColumns = 40024, ListDelete = 40025, ViewAdd = 40028, TrayAdd = 40031,
    TrayRestore = 40032, TrayExit = 40033, HideToTray = 40034, Acknowledge = 40035,
    ResetAck = 40036, Options = 40043, Today = 40044, Acknowledge2 = 40045,
    ResetAck2 = 40046, ResetAllAck = 40047, CheckForUpdates = 40052, HeaderCustomize = 40071,
    Find = 40082, AlarmList = 40084, ListFont = 40085, IcalMail = 40087, IcalSave = 40088,
    WeekStartsOn = 40091, PrintDay = 40094, ListPrint = 40095, Paste = 40098, Copy = 40099,
    Backup = 40101, Restore = 40102, DayView = 40103, WeekView = 40104, ViewEdit = 40105,
    ViewDelete = 40106, ViewAcknowledge = 40107, ViewUndoAck = 40108, ViewCopy = 40109,
    ViewPrint = 40111, ViewIcalMail = 40112, ViewIcalSave = 40113, ListCategories = 40115,
    ListFont2 = 40117, CategoryFilter = 40116, GoogleSync = 40119, ViewPaste = 40120,
    Properties = 40129, ToolbarCustomize = 40131,
};
}  // namespace cmd

struct CommandInfo {
    int32_t id;
    const char* menuText;   // as the menus show it, with & and \t shortcut
    const char* help;       // status-bar help and toolbar tooltip
    bool changesEvents;     // refused while a sync or download owns the data
};

const std::vector<CommandInfo>& commandTable();
const CommandInfo* findCommand(int32_t id);

// Whether the feature behind the command exists in this build.
bool commandAvailable(int32_t id);
void setCommandAvailable(int32_t id, bool available);

// Menus as plain data: an item is a command (id > 0), a separator (id 0,
// no text) or a pop-up (id 0 with text and children).
struct MenuItem {
    int32_t id = 0;
    std::string text;
    std::vector<MenuItem> children;
};
std::vector<MenuItem> mainMenu(bool googleHelperPresent);
std::vector<MenuItem> reducedMenu();     // while a Google sync runs
std::vector<MenuItem> trayMenu();
// The list items' menu: with reset when every selected event is acknowledged through today.
std::vector<MenuItem> listItemMenu(bool withReset);
// The month view's day panel: menu 116 (an event), 126 (an event acknowledged
// through the day: undo instead of acknowledge), 128 (a holiday: no
// acknowledgment items), 132 (a day with events, off an event), 114 (an empty day).
namespace panel {
enum : int32_t {
    Edit = 40023, Delete = 40025, AddOnDay = 40027, UndoAck = 40039, Acknowledge = 40040,
    MailEvent = 40089, SaveEvent = 40090, PrintDay = 40092, PrintEvent = 40093, CopyEvent = 40100,
};
}  // namespace panel
std::vector<MenuItem> dayPanelMenuItems(int32_t menuId);
// The day and week views' menu 134 on an event: the panel's items, but its
// Print is the views' own "&Print" (cmd::ViewPrint).
std::vector<MenuItem> viewEventMenuItems(int32_t menuId);

// The alarm window's context menus: 119 (a row not acknowledged), 124 (a row
// acknowledged: undo instead of acknowledge), 438 (no row under the cursor).
// The command numbers are the alarm window's own (alarmcmd).
std::vector<MenuItem> alarmWindowMenu(int32_t menuId);

// The Find dialog's result-list menu 129; its command numbers are the
// dialog's own (findcmd). Items whose feature is not in this build are greyed.
namespace findcmd {
enum : int32_t {
    Edit = 40022, Delete = 40025, IcalMail = 40089, IcalSave = 40090, PrintSelected = 40096,
    CopyEvents = 40099, Categories = 40115, PrintAll = 40125, CopyResults = 40141,
};
}  // namespace findcmd
std::vector<MenuItem> findResultsMenu();

// The calendar area's menu on a day (with "Print Day's Events" when it has events).
std::vector<MenuItem> dayMenu(bool dayHasEvents, bool canPaste);

struct Accelerator {
    uint16_t virtualKey;   // 'A'..'Z' or a VK_ code value
    bool control;
    int32_t id;
};
std::vector<Accelerator> fullAccelerators();
std::vector<Accelerator> reducedAccelerators();

// The letter keys of the main window: D, L, M, W, Y, T (any case) -> command, else 0.
int32_t commandForCharacter(char c);

// Help texts of the top-level menus for the status bar.
const char* topMenuHelp(int32_t index);

// The single text of a busy refusal, or "" when nothing owns the data.
struct BusyFlags {
    bool outlookSync = false;
    bool subscriptionDownload = false;
    bool googleSync = false;
};
std::string busyRefusalText(const BusyFlags& busy);

}  // namespace tavrin
