/*
 * Holds the program's command catalogue and builds its menus from it. A static table gives each
 * command id its menu text, with an ampersand mnemonic and a tab before any key name, its status
 * help, and a flag set for commands such as Add, Edit, Delete, Paste, Restore and Google sync. The
 * main, reduced, tray, list and day menus look their text up by id through item. Day-panel,
 * alarm-window and find-result menus spell their text inline. A separate mutable map decides
 * availability: ids not in it count as unavailable until setCommandAvailable adds them.
 * Accelerator lists, single-key view shortcuts, top-menu help texts and busy-refusal messages
 * complete the catalogue.
 */
#include "commands.h"

#include "app/alarms/alarm_window_rules.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace tavrin {

namespace {

// Built once on first use. Lookups scan it from the top, so the first entry with an id is the one
// used.
const std::vector<CommandInfo>& table() {
    static const std::vector<CommandInfo> t = {
        {cmd::PageSetup, "Page &Setup...", "Set up the printer and the page", false},
        {cmd::Print, "&Print...\tCtrl+P", "Print calendars and event lists", false},
        {cmd::Exit, "E&xit", "Quit Tavrin", false},
        {cmd::ToggleList, "&List", "Show or hide the event list", false},
        {cmd::MonthView, "&Month", "Show the month calendar", false},
        {cmd::YearView, "&Year", "Show the year calendar", false},
        {cmd::HelpContents, "&Contents...\tF1", "Open the help", false},
        {cmd::HomePage, "Tavrin &Home Page", "Visit the Tavrin web page", false},
        {cmd::CompanyPage, "Dorvex &Software", "Visit the Dorvex Software web page", false},
        {cmd::About, "&About...", "Show the version of Tavrin", false},
        {cmd::IncludeBirthdays, "&Birthdays", "Include birthdays in the display", false},
        {cmd::IncludeAnniversaries, "&Anniversaries", "Include anniversaries in the display", false},
        {cmd::IncludeScheduled, "&Scheduled Events", "Include scheduled events in the display", false},
        {cmd::IncludeHolidays, "&Holidays", "Include holidays in the display", false},
        {cmd::IncludeHidden, "&Hidden Events", "Include hidden events in the display", false},
        {cmd::Add, "&Add...\tCtrl+A", "Create a new event", true},
        {cmd::Edit, "&Edit...\tCtrl+E", "Edit the selected event", true},
        {cmd::Delete, "&Delete\tCtrl+D", "Delete the selected events", true},
        {cmd::ListEdit, "&Edit...", "Edit the selected event", true},
        {cmd::ListEditEnter, "&Edit...", "Edit the selected event", true},
        {cmd::ListColumns, "List &Columns...", "Choose the columns of the event list", false},
        {cmd::ListDelete, "&Delete", "Delete the selected events", true},
        {cmd::ViewAdd, "&Add...", "Create a new event on this day", true},
        {cmd::TrayAdd, "&Add Event...", "Create a new event", true},
        {cmd::TrayRestore, "&Restore Window...", "Show the Tavrin window", false},
        {cmd::TrayExit, "E&xit", "Quit Tavrin", false},
        {cmd::HideToTray, "&Hide to Tray\tCtrl+H", "Hide Tavrin in the notification area", false},
        {cmd::Acknowledge, "&Acknowledge", "Acknowledge the selected event(s)", true},
        {cmd::ResetAck, "&Reset Acknowledgments", "Reset acknowledgments for the selected event(s)", true},
        {cmd::Options, "&Options...", "Change Tavrin's options", false},
        {cmd::Today, "&Today", "Go to today", false},
        {cmd::Acknowledge2, "&Acknowledge", "Acknowledge the selected event(s)", true},
        {cmd::ResetAck2, "&Reset Acknowledgments", "Reset acknowledgments for the selected event(s)", true},
        {cmd::ResetAllAck, "Reset All Acknowledgments", "Reset all acknowledgments", true},
        {cmd::CheckForUpdates, "&Check For Updates...", "Look for a newer version of Tavrin", false},
        {cmd::HeaderCustomize, "Customize...", "Choose the columns of the event list", false},
        {cmd::Find, "&Find...\tCtrl+F", "Find events", false},
        {cmd::AlarmList, "&Alarm List...\tF10", "Display list of due alarms", false},
        {cmd::ListFont, "&List Font...", "Choose the font of the event list", false},
        {cmd::IcalMail, "&Forward by E-mail", "Send the selected events as iCalendar by e-mail", false},
        {cmd::IcalSave, "&Save to File...", "Save the selected events to an iCalendar file", false},
        {cmd::WeekStartsOn, "&Week Starts On...", "Choose the first day of the week", false},
        {cmd::PrintDay, "&Print Day's Events", "Print the events of this day", false},
        {cmd::ListPrint, "&Print", "Print the selected events", false},
        {cmd::Paste, "&Paste\tCtrl+V", "Paste events from the clipboard", true},
        {cmd::Copy, "&Copy\tCtrl+C", "Copy the selected events to the clipboard", false},
        {cmd::Backup, "&Backup...", "Save a backup copy of the calendar", false},
        {cmd::Restore, "&Restore...", "Restore the calendar from a backup copy", true},
        {cmd::DayView, "&Day", "Show the day calendar", false},
        {cmd::WeekView, "&Week", "Show the week calendar", false},
        {cmd::ViewEdit, "&Edit...", "Edit this event", true},
        {cmd::ViewDelete, "&Delete", "Delete this event", true},
        {cmd::ViewAcknowledge, "&Acknowledge", "Acknowledge this occurrence", true},
        {cmd::ViewUndoAck, "&Undo Acknowledgment", "Undo the acknowledgment of this occurrence", true},
        {cmd::ViewCopy, "&Copy", "Copy this event to the clipboard", false},
        {cmd::ViewPrint, "&Print", "Print this event", false},
        {cmd::ViewIcalMail, "&Forward by E-mail", "Send this event as iCalendar by e-mail", false},
        {cmd::ViewIcalSave, "&Save to File...", "Save this event to an iCalendar file", false},
        {cmd::ListCategories, "Ca&tegories...", "Edit category assignments for selected event(s)", true},
        {cmd::CategoryFilter, "&Categories...", "Select categories to display", false},
        {cmd::ListFont2, "&List Font...", "Choose the font of the event list", false},
        {cmd::GoogleSync, "Sync with &Google\tCtrl+S", "Synchronise with Google Calendar", true},
        {cmd::ViewPaste, "Paste", "Paste events on this day", true},
        {cmd::Properties, "Propert&ies...", "Show the properties of the calendar file", false},
        {cmd::ToolbarCustomize, "&Customize . . .", "Choose the buttons of the toolbar", false},
    };
    return t;
}

// Each listed id maps to true, including panel and find ids that have no row in the table. Ids
// absent from the map, such as GoogleSync or the view's edit and delete commands, read as
// unavailable.
std::map<int32_t, bool>& availability() {
    // What this build performs; the rest is listed and disabled.
    static std::map<int32_t, bool> a = {
        {cmd::Exit, true}, {cmd::TrayExit, true}, {cmd::HideToTray, true},
        {cmd::TrayRestore, true}, {cmd::About, true}, {cmd::Delete, true},
        {cmd::ListDelete, true}, {cmd::Backup, true}, {cmd::Restore, true},
        {cmd::AlarmList, true}, {cmd::ResetAllAck, true}, {cmd::ToggleList, true},
        {cmd::MonthView, true}, {cmd::DayView, true}, {cmd::WeekView, true}, {cmd::YearView, true},
        {cmd::Today, true}, {cmd::IcalSave, true}, {cmd::IcalMail, true},
        {panel::UndoAck, true}, {panel::Acknowledge, true}, {panel::SaveEvent, true},
        {panel::MailEvent, true},
        {cmd::IncludeBirthdays, true}, {cmd::IncludeAnniversaries, true},
        {cmd::IncludeScheduled, true}, {cmd::IncludeHolidays, true}, {cmd::IncludeHidden, true},
        {cmd::Acknowledge, true}, {cmd::Acknowledge2, true}, {cmd::ResetAck, true},
        {cmd::ResetAck2, true}, {cmd::Properties, true}, {cmd::HelpContents, true},
        {cmd::HomePage, true}, {cmd::CompanyPage, true}, {cmd::CheckForUpdates, true},
        {cmd::ListFont, true}, {cmd::ListFont2, true}, {cmd::ListColumns, true},
        {cmd::HeaderCustomize, true}, {cmd::ListCategories, true}, {cmd::CategoryFilter, true},
        {cmd::Add, true}, {cmd::TrayAdd, true}, {cmd::ViewAdd, true}, {cmd::Edit, true},
        {cmd::ListEdit, true}, {cmd::ListEditEnter, true}, {panel::AddOnDay, true},
        {panel::Edit, true}, {cmd::Copy, true}, {cmd::Paste, true}, {cmd::ViewPaste, true},
        {panel::CopyEvent, true}, {cmd::Find, true}, {findcmd::CopyResults, true},
        {cmd::Options, true}, {cmd::ToolbarCustomize, true}, {cmd::WeekStartsOn, true},
        {cmd::Print, true}, {cmd::PageSetup, true}, {cmd::PrintDay, true}, {cmd::ListPrint, true},
        {panel::PrintDay, true}, {panel::PrintEvent, true}, {cmd::ViewPrint, true},
    };
    return a;
}

// An id with no table entry still yields an item, with empty text.
MenuItem item(int32_t id) {
    const CommandInfo* c = findCommand(id);
    return MenuItem{id, c ? c->menuText : "", {}};
}
// A default item, with id 0 and no text or children, serves as the separator.
MenuItem separator() { return MenuItem{}; }
// Popups carry id 0; only their children carry commands.
MenuItem popup(const char* text, std::vector<MenuItem> children) {
    return MenuItem{0, text, std::move(children)};
}

}  // namespace

const std::vector<CommandInfo>& commandTable() { return table(); }

// A linear scan of the table. Null is returned for an id it lacks, so callers must check before
// reading text.
const CommandInfo* findCommand(int32_t id) {
    for (const CommandInfo& c : table())
        if (c.id == id) return &c;
    return nullptr;
}

// False both for ids missing from the map and for ids set false.
bool commandAvailable(int32_t id) {
    auto it = availability().find(id);
    return it != availability().end() && it->second;
}

// Using operator[] inserts ids not yet present, so any id can be enabled or disabled later.
void setCommandAvailable(int32_t id, bool available) { availability()[id] = available; }

// The Google sync item and its separator appear only when the helper is present. The five popups
// are in the order whose help texts topMenuHelp returns by index 0 to 4.
std::vector<MenuItem> mainMenu(bool googleHelperPresent) {
    std::vector<MenuItem> file = {item(cmd::PageSetup), item(cmd::Print), separator(),
                                  item(cmd::Backup), item(cmd::Restore), item(cmd::Properties),
                                  separator()};
    if (googleHelperPresent) {
        file.push_back(item(cmd::GoogleSync));
        file.push_back(separator());
    }
    file.push_back(item(cmd::HideToTray));
    file.push_back(item(cmd::Exit));
    return {
        popup("&File", file),
        popup("&Edit", {item(cmd::Add), item(cmd::Edit), item(cmd::Delete), separator(),
                        item(cmd::Copy), item(cmd::Paste), separator(), item(cmd::Find),
                        separator(), item(cmd::Options)}),
        popup("&View", {item(cmd::ToggleList), separator(), item(cmd::DayView),
                        item(cmd::WeekView), item(cmd::MonthView), item(cmd::YearView),
                        separator(), item(cmd::AlarmList), item(cmd::ListColumns),
                        item(cmd::ListFont)}),
        popup("&Include", {item(cmd::IncludeBirthdays), item(cmd::IncludeAnniversaries),
                           item(cmd::IncludeScheduled), item(cmd::IncludeHolidays),
                           item(cmd::IncludeHidden), separator(), item(cmd::CategoryFilter)}),
        popup("&Help", {item(cmd::HelpContents), separator(), item(cmd::HomePage),
                        item(cmd::CompanyPage), item(cmd::CheckForUpdates), separator(),
                        item(cmd::About)}),
    };
}

// Two popups only, whose items are the two commands that reducedAccelerators binds.
std::vector<MenuItem> reducedMenu() {
    return {popup("&File", {item(cmd::HideToTray)}),
            popup("&Help", {item(cmd::HelpContents), separator(), item(cmd::About)})};
}

std::vector<MenuItem> trayMenu() {
    // The tray menu has no keys: its alarm list item shows no "F10".
    return {item(cmd::TrayAdd), item(cmd::TrayRestore),
            MenuItem{cmd::AlarmList, "&Alarm List...", {}}, separator(), item(cmd::TrayExit)};
}

// withReset puts Reset Acknowledgments just before Acknowledge. The second list-font id keeps this
// item separate from the View menu's.
std::vector<MenuItem> listItemMenu(bool withReset) {
    std::vector<MenuItem> m = {item(cmd::ListEdit), item(cmd::ListDelete), separator()};
    if (withReset) m.push_back(item(cmd::ResetAck2));
    m.push_back(item(cmd::Acknowledge2));
    m.push_back(separator());
    m.push_back(item(cmd::ListCategories));
    m.push_back(popup("iCalendar", {item(cmd::IcalMail), item(cmd::IcalSave)}));
    m.push_back(item(cmd::ListPrint));
    m.push_back(separator());
    m.push_back(item(cmd::ListFont2));
    return m;
}

// Menu 132 gets Add and Print Day's Events, and menu 114 only Add. Any other id gets the event
// items. For example, 116 yields Edit, Delete, separator, Acknowledge, separator, Copy, Print and
// the iCalendar popup; 126 has Undo Acknowledgment in that place; 128 has neither and drops the
// second separator.
std::vector<MenuItem> dayPanelMenuItems(int32_t menuId) {
    auto it = [](int32_t id, const char* text) { return MenuItem{id, text, {}}; };
    if (menuId == 132) return {it(panel::AddOnDay, "&Add..."), it(panel::PrintDay, "&Print Day's Events")};
    if (menuId == 114) return {it(panel::AddOnDay, "&Add...")};
    std::vector<MenuItem> m = {it(panel::Edit, "&Edit..."), it(panel::Delete, "&Delete"), separator()};
    if (menuId == 116) m.push_back(it(panel::Acknowledge, "&Acknowledge"));
    if (menuId == 126) m.push_back(it(panel::UndoAck, "&Undo Acknowledgment"));
    if (menuId != 128) m.push_back(separator());
    m.push_back(it(panel::CopyEvent, "&Copy"));
    m.push_back(it(panel::PrintEvent, "&Print"));
    m.push_back(popup("iCalendar", {it(panel::MailEvent, "&Forward by E-mail"),
                                    it(panel::SaveEvent, "&Save to File...")}));
    return m;
}

// The same items, with the top-level print-event id changed to the view's print command. The
// print-day id in menu 132 and the popup's children keep their panel ids.
std::vector<MenuItem> viewEventMenuItems(int32_t menuId) {
    std::vector<MenuItem> m = dayPanelMenuItems(menuId);
    for (MenuItem& i : m)
        if (i.id == panel::PrintEvent) i.id = cmd::ViewPrint;
    return m;
}

// With no row under the pointer there are four items: font, print all, select all and select none.
// With a row, the first item is Undo Acknowledgment for an acknowledged row and Acknowledge
// otherwise. Print All and the font item are the same items in both menus.
std::vector<MenuItem> alarmWindowMenu(int32_t menuId) {
    auto it = [](int32_t id, const char* text) { return MenuItem{id, text, {}}; };
    const MenuItem font = it(alarmcmd::ListFont, "&List Font...");
    const MenuItem all = it(alarmcmd::SelectAll, "&Select All");
    const MenuItem none = it(alarmcmd::SelectNone, "Select &None");
    const MenuItem printAll = it(alarmcmd::PrintAll, "Print &All");
    if (menuId == alarmcmd::kMenuNoRow) return {font, printAll, all, none};
    return {menuId == alarmcmd::kMenuRowAcknowledged ? it(alarmcmd::UndoAck, "&Undo Acknowledgment")
                                                     : it(alarmcmd::Acknowledge, "&Acknowledge"),
            it(alarmcmd::Edit, "&Edit..."),
            it(alarmcmd::Delete, "&Delete"),
            it(alarmcmd::Copy, "&Copy"),
            separator(),
            all,
            none,
            separator(),
            popup("&Print", {it(alarmcmd::PrintSelected, "Print &Selected"), printAll}),
            popup("iCalenda&r", {it(alarmcmd::IcalMail, "&Forward by E-mail"),
                                 it(alarmcmd::IcalSave, "&Save to File...")}),
            separator(),
            font};
}

// A fixed menu. Its printing and iCalendar commands sit in popups, and only the copy-results id
// also appears in the availability map.
std::vector<MenuItem> findResultsMenu() {
    auto it = [](int32_t id, const char* text) { return MenuItem{id, text, {}}; };
    return {it(findcmd::Edit, "&Edit..."),
            it(findcmd::Delete, "&Delete"),
            it(findcmd::Categories, "Ca&tegories..."),
            separator(),
            it(findcmd::CopyEvents, "&Copy Event(s)"),
            it(findcmd::CopyResults, "Copy Search &Results"),
            separator(),
            popup("&Print", {it(findcmd::PrintSelected, "Print &Selected"), it(findcmd::PrintAll, "Print &All")}),
            popup("iC&alendar", {it(findcmd::IcalMail, "&Forward by E-mail"),
                                 it(findcmd::IcalSave, "&Save to File...")})};
}

// Add is always present. Print Day's Events needs events on the day, and Paste needs something to
// paste.
std::vector<MenuItem> dayMenu(bool dayHasEvents, bool canPaste) {
    std::vector<MenuItem> m = {item(cmd::ViewAdd)};
    if (dayHasEvents) m.push_back(item(cmd::PrintDay));
    if (canPaste) m.push_back(item(cmd::ViewPaste));
    return m;
}

// The true flag marks the letter keys whose menu texts show Ctrl+; the two function keys carry
// false. Ctrl+R for resetting all acknowledgments has no menu text naming it.
std::vector<Accelerator> fullAccelerators() {
    return {
        {'P', true, cmd::Print},  {'A', true, cmd::Add},        {'E', true, cmd::Edit},
        {'D', true, cmd::Delete}, {'H', true, cmd::HideToTray}, {'R', true, cmd::ResetAllAck},
        {'F', true, cmd::Find},   {'V', true, cmd::Paste},      {'C', true, cmd::Copy},
        {'S', true, cmd::GoogleSync},
        {0x70 /* F1 */, false, cmd::HelpContents},
        {0x79 /* F10 */, false, cmd::AlarmList},
    };
}

// Only help and hiding to the tray, matching the reduced menu's two commands.
std::vector<Accelerator> reducedAccelerators() {
    return {{0x70 /* F1 */, false, cmd::HelpContents}, {'H', true, cmd::HideToTray}};
}

// Case-insensitive, so 'm' and 'M' both give the month view. The cast to unsigned char keeps
// toupper defined for negative chars; other characters give 0.
int32_t commandForCharacter(char c) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'D': return cmd::DayView;
    case 'L': return cmd::ToggleList;
    case 'M': return cmd::MonthView;
    case 'W': return cmd::WeekView;
    case 'Y': return cmd::YearView;
    case 'T': return cmd::Today;
    default: return 0;
    }
}

// Indexes 0 to 4 follow the main menu's File, Edit, View, Include and Help popups; any other index
// gives an empty string.
const char* topMenuHelp(int32_t index) {
    static const char* const texts[] = {"Print or quit program", "Add, edit, or delete events",
                                        "Set viewing options",
                                        "Specify type of events to include in display",
                                        "Help and information about Tavrin"};
    return index >= 0 && index < 5 ? texts[index] : "";
}

// When several flags are set, the checks decide which text is shown: Outlook sync, then
// subscription download, then Google sync. An empty string means nothing is busy.
std::string busyRefusalText(const BusyFlags& busy) {
    if (busy.outlookSync) return "Action not allowed while a Sync is in progress.";
    if (busy.subscriptionDownload)
        return "Action not allowed while a calendar subscription download is in progress";
    if (busy.googleSync) return "Sync with Google in progress.  Operation not allowed.";
    return "";
}

}  // namespace tavrin
