// Every text the main window shows from its tables: the menu item of each
// command, its status-bar help (where the program's documentation fixes it),
// the pop-up names, the top-level menus' help, the toolbar labels and the
// launcher's messages; and every menu, item by item, against those texts.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/shell/logic/commands.h"
#include "app/shell/logic/main_window_rules.h"

using namespace tavrin;

namespace {

// One row per command id, holding the menu text and the expected help.
struct CommandText {
    int32_t id;
    const char* menuText;
    const char* help;   // nullptr: the program chooses its own help text
};

// The expected texts, written down from the program's documentation.
const CommandText kCommandTexts[] = {
    {40001, "Page &Setup...", nullptr},
    {40002, "&Print...\tCtrl+P", nullptr},
    {40003, "E&xit", nullptr},
    {40004, "&List", nullptr},
    {40005, "&Month", nullptr},
    {40006, "&Year", nullptr},
    {40007, "&Contents...\tF1", nullptr},
    {40011, "Tavrin &Home Page", nullptr},
    {40012, "Dorvex &Software", nullptr},
    {40013, "&About...", nullptr},
    {40014, "&Birthdays", nullptr},
    {40015, "&Anniversaries", nullptr},
    {40016, "&Scheduled Events", nullptr},
    {40017, "&Holidays", nullptr},
    {40018, "&Hidden Events", nullptr},
    {40019, "&Add...\tCtrl+A", "Create a new event"},
    {40020, "&Edit...\tCtrl+E", nullptr},
    {40021, "&Delete\tCtrl+D", nullptr},
    {40022, "&Edit...", nullptr},
    {40023, "&Edit...", nullptr},
    {40024, "List &Columns...", nullptr},
    {40025, "&Delete", nullptr},
    {40028, "&Add...", nullptr},
    {40031, "&Add Event...", nullptr},
    {40032, "&Restore Window...", nullptr},
    {40033, "E&xit", nullptr},
    {40034, "&Hide to Tray\tCtrl+H", nullptr},
    {40035, "&Acknowledge", "Acknowledge the selected event(s)"},
    {40036, "&Reset Acknowledgments", "Reset acknowledgments for the selected event(s)"},
    {40043, "&Options...", nullptr},
    {40044, "&Today", nullptr},
    {40045, "&Acknowledge", "Acknowledge the selected event(s)"},
    {40046, "&Reset Acknowledgments", "Reset acknowledgments for the selected event(s)"},
    {40047, "Reset All Acknowledgments", nullptr},
    {40052, "&Check For Updates...", nullptr},
    {40071, "Customize...", nullptr},
    {40082, "&Find...\tCtrl+F", nullptr},
    {40084, "&Alarm List...\tF10", "Display list of due alarms"},
    {40085, "&List Font...", nullptr},
    {40087, "&Forward by E-mail", nullptr},
    {40088, "&Save to File...", nullptr},
    {40091, "&Week Starts On...", nullptr},
    {40094, "&Print Day's Events", nullptr},
    {40095, "&Print", nullptr},
    {40098, "&Paste\tCtrl+V", nullptr},
    {40099, "&Copy\tCtrl+C", nullptr},
    {40101, "&Backup...", nullptr},
    {40102, "&Restore...", nullptr},
    {40103, "&Day", nullptr},
    {40104, "&Week", nullptr},
    {40105, "&Edit...", nullptr},
    {40106, "&Delete", nullptr},
    {40107, "&Acknowledge", nullptr},
    {40108, "&Undo Acknowledgment", nullptr},
    {40109, "&Copy", nullptr},
    {40111, "&Print", nullptr},
    {40112, "&Forward by E-mail", nullptr},
    {40113, "&Save to File...", nullptr},
    {40115, "Ca&tegories...", "Edit category assignments for selected event(s)"},
    {40116, "&Categories...", "Select categories to display"},
    {40117, "&List Font...", nullptr},
    {40119, "Sync with &Google\tCtrl+S", nullptr},
    {40120, "Paste", nullptr},
    {40129, "Propert&ies...", nullptr},
    {40131, "&Customize . . .", nullptr},
};

// One menu flattened: pop-ups as "name>" followed by their items, then "<";
// separators are left out.
std::vector<std::string> texts(const std::vector<MenuItem>& menu) {
    std::vector<std::string> out;
    for (const MenuItem& i : menu) {
        if (!i.children.empty()) {
            out.push_back(i.text + ">");
            std::vector<std::string> inner = texts(i.children);
            out.insert(out.end(), inner.begin(), inner.end());
            // "<" closes the pop-up, so its items cannot run into the items that follow it.
            out.push_back("<");
        } else if (i.id != 0) {
            out.push_back(i.text);
        }
    }
    return out;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(Texts, EveryCommandMenuAndStringTableText) {
    // The command table: every command's menu text and help, no command missing.
    std::map<int32_t, const CommandText*> expected;
    // Keyed by id, so each command from the table is looked up directly.
    for (const CommandText& c : kCommandTexts) expected[c.id] = &c;
    std::set<int32_t> seen;
    for (const CommandInfo& c : commandTable()) {
        SCOPED_TRACE(c.id);
        auto it = expected.find(c.id);
        // ASSERT stops the test at the first command that has no expected row.
        ASSERT_NE(it, expected.end()) << "a command without its expected texts";
        seen.insert(c.id);
        EXPECT_EQ(std::string(c.menuText), it->second->menuText);
        // Where help is nullptr, only the presence of some help text is checked.
        if (it->second->help) EXPECT_EQ(std::string(c.help), it->second->help);
        else EXPECT_STRNE(c.help, "");
    }
    // seen holds distinct table ids and each was found in expected, so equal sizes mean no
    // expected command is missing from the table.
    EXPECT_EQ(seen.size(), expected.size());

    // Every menu, item by item.
    const Texts kAck = {"&Edit...", "&Delete", "&Acknowledge", "Ca&tegories...", "iCalendar>",
                        "&Forward by E-mail", "&Save to File...", "<", "&Print", "&List Font..."};
    Texts ackAndReset = kAck;
    // Index 2 puts "&Reset Acknowledgments" right after "&Delete".
    ackAndReset.insert(ackAndReset.begin() + 2, "&Reset Acknowledgments");
    const Texts kEventPanel = {"&Edit...", "&Delete", "&Acknowledge", "&Copy", "&Print",
                               "iCalendar>", "&Forward by E-mail", "&Save to File...", "<"};
    Texts undoPanel = kEventPanel;
    // The acknowledged panel swaps "&Acknowledge" for "&Undo Acknowledgment".
    undoPanel[2] = "&Undo Acknowledgment";
    Texts holidayPanel = kEventPanel;
    // The holiday panel has no acknowledge item at all.
    holidayPanel.erase(holidayPanel.begin() + 2);
    struct MenuCase {
        const char* name;
        std::vector<MenuItem> menu;
        Texts expected;
    };
    // Each case name carries its menu's number in parentheses, for the failure message. The view
    // menu built from 116 must equal the day panel's.
    const MenuCase menus[] = {
        {"main",
         mainMenu(true),
         {"&File>", "Page &Setup...", "&Print...\tCtrl+P", "&Backup...", "&Restore...",
          "Propert&ies...", "Sync with &Google\tCtrl+S", "&Hide to Tray\tCtrl+H", "E&xit", "<",
          "&Edit>", "&Add...\tCtrl+A", "&Edit...\tCtrl+E", "&Delete\tCtrl+D", "&Copy\tCtrl+C",
          "&Paste\tCtrl+V", "&Find...\tCtrl+F", "&Options...", "<",
          "&View>", "&List", "&Day", "&Week", "&Month", "&Year", "&Alarm List...\tF10",
          "List &Columns...", "&List Font...", "<",
          "&Include>", "&Birthdays", "&Anniversaries", "&Scheduled Events", "&Holidays",
          "&Hidden Events", "&Categories...", "<",
          "&Help>", "&Contents...\tF1", "Tavrin &Home Page", "Dorvex &Software",
          "&Check For Updates...", "&About...", "<"}},
        {"reduced (Google sync)",
         reducedMenu(),
         {"&File>", "&Hide to Tray\tCtrl+H", "<", "&Help>", "&Contents...\tF1", "&About...", "<"}},
        {"tray (121)",
         trayMenu(),
         {"&Add Event...", "&Restore Window...", "&Alarm List...", "E&xit"}},
        {"list items (117)", listItemMenu(false), kAck},
        {"list items, all acknowledged (122)", listItemMenu(true), ackAndReset},
        {"day panel, event (116)", dayPanelMenuItems(116), kEventPanel},
        {"day panel, acknowledged (126)", dayPanelMenuItems(126), undoPanel},
        {"day panel, holiday (128)", dayPanelMenuItems(128), holidayPanel},
        {"day panel, day with events (132)", dayPanelMenuItems(132), {"&Add...", "&Print Day's Events"}},
        {"day panel, empty day (114)", dayPanelMenuItems(114), {"&Add..."}},
        {"day and week views, event (134)", viewEventMenuItems(116), kEventPanel},
        {"day with events (133)", dayMenu(true, false), {"&Add...", "&Print Day's Events"}},
        {"empty day (115)", dayMenu(false, false), {"&Add..."}},
        {"empty day, pasteable", dayMenu(false, true), {"&Add...", "Paste"}},
    };
    for (const MenuCase& m : menus) EXPECT_EQ(texts(m.menu), m.expected) << m.name;

    // String-table texts of the top-level menus and the toolbar labels.
    const Texts kTopHelp = {"Print or quit program", "Add, edit, or delete events",
                            "Set viewing options", "Specify type of events to include in display"};
    // Each of the first four top-level menus has fixed help text.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(topMenuHelp(i), kTopHelp[size_t(i)]) << i;
    // The fifth menu, Help, is only required to have some help text.
    EXPECT_STRNE(topMenuHelp(4), "");   // the Help menu's own text
    const Texts kLabels = {"Add", "Edit", "Delete", "List", "Day", "Week", "Month", "Year", "Today",
                           "Find", "Hide", "Filter", "Print", "Alarms", "Options", "Backup", "Help",
                           "Properties"};
    // One label per toolbar image, in image order, kToolbarImages of them.
    for (int i = 0; i < kToolbarImages; ++i) EXPECT_EQ(toolbarLabel(i), kLabels[size_t(i)]) << i;

    // The launcher's strings 80 .. 84.
    struct LaunchCase { int32_t code; const char* text; };
    const LaunchCase launches[] = {
        {2, "x.htm was not accessible.\nThis feature requires a web browser to be installed on "
            "your computer\nand that your shell be configured to open URLs."},
        {27, "The file name association is incomplete or invalid."},
        {31, "There is no application associated with the given file name extension."},
        {8, "There was not enough memory to complete the operation."},
        {26, "Other ShellExecute Error"},
        {33, ""},
    };
    // Code 8 gives the memory text, like code 0 does; code 33 gives no text, and code 2 puts
    // "x.htm" at the start of its message.
    for (const LaunchCase& l : launches) EXPECT_EQ(launchErrorText(l.code, "x.htm"), l.text) << l.code;
}
