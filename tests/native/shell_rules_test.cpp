/*
 * Checks the main window's window-free rules: the command table and the menus, accelerators and
 * letter keys that refer to it; toolbar and status-bar layout; the tray icon choice; stored window
 * geometry and its clamping to the screen; launcher errors; command-line hand-over; and list
 * deletion. Many tests feed a table of inputs and expected results to one function. The deletion
 * tests build an EventTable through addNamed, fix the test environment's clock and answer its
 * prompts in advance. Menus are checked by walking or flattening their MenuItem trees.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "app/shell/logic/commands.h"
#include "app/shell/logic/main_window_rules.h"
#include "common/event_table.h"
#include "support/test_env.h"

using namespace tavrin;

// Every command id must be unique, lie within 40001..40131 and have non-empty help text. Every
// menu item or accelerator id must then be found by findCommand.
TEST(Commands, EveryMenuItemAndAcceleratorNamesACommandOfTheTable) {
    std::set<int32_t> ids;
    for (const CommandInfo& c : commandTable()) {
        EXPECT_TRUE(ids.insert(c.id).second) << "duplicate " << c.id;
        EXPECT_GE(c.id, 40001);
        EXPECT_LE(c.id, 40131);
        EXPECT_NE(std::strlen(c.help), 0u) << c.id;
    }
    // Recurses into every pop-up. Items with id 0 are skipped and only their children are walked.
    std::function<void(const std::vector<MenuItem>&)> walk = [&](const std::vector<MenuItem>& m) {
        for (const MenuItem& i : m) {
            if (i.id) EXPECT_TRUE(findCommand(i.id)) << i.id;
            walk(i.children);
        }
    };
    // The flag arguments are chosen so that the optional items appear too.
    walk(mainMenu(true));
    walk(reducedMenu());
    walk(trayMenu());
    walk(listItemMenu(true));
    walk(dayMenu(true, true));
    for (const Accelerator& a : fullAccelerators()) EXPECT_TRUE(findCommand(a.id)) << a.id;
    EXPECT_EQ(reducedAccelerators().size(), 2u);
}

TEST(Commands, GoogleItemOnlyWithItsHelper) {
    auto hasGoogle = [](const std::vector<MenuItem>& menu) {
        // Only the direct items of the first top-level pop-up are searched. mainMenu's flag
        // decides whether the Google command is among them.
        for (const MenuItem& i : menu[0].children)
            if (i.id == cmd::GoogleSync) return true;
        return false;
    };
    EXPECT_TRUE(hasGoogle(mainMenu(true)));
    EXPECT_FALSE(hasGoogle(mainMenu(false)));
}

TEST(Commands, LetterKeysAndBusyTexts) {
    EXPECT_EQ(commandForCharacter('d'), cmd::DayView);
    // Letter case is ignored ('Y' maps like 'y'). A letter with no binding gives 0.
    EXPECT_EQ(commandForCharacter('Y'), cmd::YearView);
    EXPECT_EQ(commandForCharacter('t'), cmd::Today);
    EXPECT_EQ(commandForCharacter('x'), 0);
    // With no busy flag set there is no refusal text.
    EXPECT_EQ(busyRefusalText({}), "");
    EXPECT_EQ(busyRefusalText({false, true, true}),
              "Action not allowed while a calendar subscription download is in progress");
}

TEST(Toolbar, ButtonsAndSeparators) {
    std::array<bool, kToolbarImages> all;
    all.fill(true);
    std::vector<ToolbarButton> b = toolbarButtons(all);
    ASSERT_EQ(b.size(), 20u);   // 18 buttons and two separators
    // An image of -1 marks a separator, here at index 3.
    EXPECT_EQ(b[3].image, -1);
    EXPECT_TRUE(b[4].check);
    EXPECT_EQ(b.back().command, cmd::HelpContents);

    std::array<bool, kToolbarImages> noViews = all;
    // Switching off images 3..7 must not leave two separators side by side; the loop checks that
    // no neighbouring pair both have image < 0.
    for (int i = 3; i <= 7; ++i) noViews[size_t(i)] = false;   // a whole group off
    b = toolbarButtons(noViews);
    for (size_t i = 1; i < b.size(); ++i) EXPECT_FALSE(b[i].image < 0 && b[i - 1].image < 0);

    std::array<bool, kToolbarImages> none{};
    none[9] = true;   // only Find: no separator before it
    b = toolbarButtons(none);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].command, cmd::Find);
}

TEST(Toolbar, ButtonSizes) {
    // With btnsize 0 the size follows ppi: below 96 gives 16, 96..119 gives 20, 120..143 gives 24,
    // and 144 or more gives 32. Settings 1..4 fix 16, 20, 24 and 32 whatever the ppi, and -1 gives
    // 32.
    struct Case { int btnsize, ppi, px; } cases[] = {
        {0, 72, 16}, {0, 96, 20}, {0, 119, 20}, {0, 120, 24}, {0, 143, 24}, {0, 144, 32},
        {1, 144, 16}, {2, 96, 20}, {3, 96, 24}, {4, 96, 32}, {-1, 96, 32},
    };
    for (const auto& c : cases) EXPECT_EQ(toolbarButtonSize(c.btnsize, c.ppi), c.px);
}

TEST(StatusBar, Texts) {
    FilterState f;
    // A default FilterState leaves hidden events out.
    EXPECT_EQ(filterStateText(f), "Showing All Non-Hidden Events");
    f.hidden = true;
    EXPECT_EQ(filterStateText(f), "Showing All Events");
    f.holidays = false;
    // Turning holidays off reports the filter as on, whatever hidden says.
    EXPECT_EQ(filterStateText(f), "Event Filter On");
    EXPECT_EQ(selectionCountText(2, 92000), "S 2, D 92000");
}

// The last edge 783 is 800 minus the 17-pixel grip. Each earlier edge lies its sample plus 8
// pixels further left: 783-68=715, 715-58=657, 657-98=559. At width 100 the edges are 83, then 15,
// then 15-58 and below, which are clamped to 0.
TEST(StatusBar, PartEdgesFromTheSampleWidths) {
    // 800-pixel client, 17-pixel grip, samples 90 (count), 50 (time), 60 (date).
    EXPECT_EQ(statusPartEdges(800, 17, {90, 50, 60}), (std::array<int32_t, 4>{559, 657, 715, 783}));
    // A window narrower than the samples never gives negative edges.
    EXPECT_EQ(statusPartEdges(100, 17, {90, 50, 60}), (std::array<int32_t, 4>{0, 0, 15, 83}));
}

// The table's numbers fit one pattern. Closed or uncoloured: 130 plus day minus 1, whatever the
// colour. Open and coloured: 700 plus 40 per colour plus day minus 1, with colour 9 treated like
// 0, so day 5 gives 704.
TEST(TrayIcon, DayAndAlarmColours) {
    struct { int32_t day; bool open, colorize; int32_t colour; int32_t icon; } cases[] = {
        {1, false, true, 0, 130},  {31, false, true, 2, 160}, {12, true, false, 1, 141},
        {1, true, true, 0, 700},   {31, true, true, 0, 730},  {1, true, true, 1, 740},
        {15, true, true, 2, 794},  {31, true, true, 3, 850},  {5, true, true, 9, 704},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trayIconResource(c.day, c.open, c.colorize, c.colour), c.icon)
            << c.day << " " << c.open << c.colorize << " " << c.colour;
}

TEST(Geometry, StoredPairs) {
    EXPECT_EQ(storedPair("120,45"), std::make_pair(120, 45));
    EXPECT_EQ(storedPair("-30,10"), std::make_pair(-30, 10));   // left of a second monitor
    // -1 in either half means nothing is stored, while other negative coordinates stay valid.
    // Three parts, one part or letters are refused.
    for (const char* bad : {"-1,-1", "-1,20", "", "12", "12,x", "1,2,3", "a,b"})
        EXPECT_FALSE(storedPair(bad)) << bad;
    EXPECT_EQ(storedPairText(-5, 7), "-5,7");
}

// A view switch resizes to the stored size of its kind, unless it keeps the
// size, the window is maximised or minimised, or nothing usable is stored.
TEST(Geometry, ViewSwitchSizes) {
    using views::WindowSize;
    using Size = std::optional<std::pair<int32_t, int32_t>>;
    // want is the new size; nullopt means the window is not resized. A zero width counts as
    // unusable, just like "-1" or "x".
    struct Case { WindowSize which; const char* month; const char* year; bool zoomedOrIconic; Size want; };
    const Case cases[] = {
        {WindowSize::Month, "700,500", "900,800", false, std::make_pair(700, 500)},
        {WindowSize::Year, "700,500", "900,800", false, std::make_pair(900, 800)},
        {WindowSize::Keep, "700,500", "900,800", false, std::nullopt},
        {WindowSize::Month, "700,500", "900,800", true, std::nullopt},
        {WindowSize::Year, "700,500", "-1", false, std::nullopt},
        {WindowSize::Month, "x", "900,800", false, std::nullopt},
        {WindowSize::Month, "0,500", "900,800", false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewSwitchSize(c.which, c.month, c.year, c.zoomedOrIconic), c.want)
            << c.month << " " << c.year << " " << int(c.which) << " " << c.zoomedOrIconic;
}

TEST(Geometry, MainWindowBoxDefaultsAndClamps) {
    ScreenFacts s;
    s.virtualScreen = {0, 0, 1024, 768};
    s.desktop = {0, 0, 1024, 768};
    s.workArea = {0, 0, 1024, 740};
    s.captionHeight = 20;
    struct Case {
        const char* name;
        const char* position;
        const char* size;
        int32_t defaultWidth, defaultHeight;
        WindowBox expected;
    } cases[] = {
        {"stored, on screen", "100,50", "600,500", 700, 900, {100, 50, 600, 500}},
        {"no position: default size cut to the work area, centred", "-1,-1", "600,500", 700, 900,
         {162, 14, 700, 740}},
        {"no size: default", "100,50", "-1,-1", 500, 400, {262, 184, 500, 400}},
        {"default wider than the desktop: left not below 0", "-1,-1", "-1,-1", 5000, 300,
         {0, 234, 1024, 300}},
        {"far right: 5 caption heights stay visible", "5000,50", "600,500", 0, 0, {924, 50, 600, 500}},
        {"far left", "-2000,50", "600,500", 0, 0, {-500, 50, 600, 500}},
        {"below the screen", "100,3000", "600,500", 0, 0, {100, 668, 600, 500}},
        {"above the screen", "100,-300", "600,500", 0, 0, {100, 0, 600, 500}},
        {"tiny", "100,50", "10,10", 0, 0, {100, 50, 60, 60}},
        {"huge", "0,0", "9000,9000", 0, 0, {0, 0, 2048, 1536}},
    };
    // The expected numbers trace as follows. A missing position or size centres the box on the
    // 1024x768 desktop: (1024-700)/2=162, and (768-740)/2=14 once height 900 is cut to the 740
    // work area. Off the right or bottom edge, 5 caption heights (100 px) stay inside:
    // 1024-100=924 and 768-100=668. Off the left, 100 px stay inside: -600+100=-500. The top never
    // goes above 0. Sizes stay between 60 and twice the virtual screen, 2048x1536.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowBox b = mainWindowBox(c.position, c.size, c.defaultWidth, c.defaultHeight, s);
        EXPECT_EQ(b.left, c.expected.left);
        EXPECT_EQ(b.top, c.expected.top);
        EXPECT_EQ(b.width, c.expected.width);
        EXPECT_EQ(b.height, c.expected.height);
    }
}

TEST(Launcher, ErrorTexts) {
    // Code 42 gives no message, code 2 names the target, and code 0 gives the memory text.
    EXPECT_EQ(launchErrorText(42, "x"), "");
    EXPECT_EQ(launchErrorText(2, "C:\\Tavrin\\Tavrin.chm"),
              "C:\\Tavrin\\Tavrin.chm was not accessible.\nThis feature requires a web browser to "
              "be installed on your computer\nand that your shell be configured to open URLs.");
    EXPECT_EQ(launchErrorText(27, "x"), "The file name association is incomplete or invalid.");
    EXPECT_EQ(launchErrorText(31, "x"),
              "There is no application associated with the given file name extension.");
    EXPECT_EQ(launchErrorText(0, "x"), "There was not enough memory to complete the operation.");
    EXPECT_EQ(launchErrorText(26, "x"), "Other ShellExecute Error");
    // The help target is the folder, the help file, the start page inside it and the window name,
    // joined in that order.
    EXPECT_EQ(helpContentsTarget("C:\\P\\"), "C:\\P\\Tavrin.chm::/help/index.htm>mywin");
}

// Only exactly one notch of 120, either way, gives an arrow step; two notches give 0.
TEST(Input, WheelNotches) {
    EXPECT_EQ(wheelArrow(120), 1);
    EXPECT_EQ(wheelArrow(-120), -1);
    EXPECT_EQ(wheelArrow(240), 0);
    EXPECT_EQ(wheelArrow(-240), 0);
}

TEST(HandOver, OnlyOurTagAndTerminatedText) {
    const char text[] = "\"C:\\Program Files\\x\\a.ics\"";
    // A copied command line is accepted only with our tag, a non-null pointer, a length that
    // counts the terminating zero, and a size within kMaxCopiedCommandLine. Passing "sizeof text -
    // 1" leaves out the zero and is refused.
    EXPECT_EQ(acceptCopiedCommandLine(kCommandLineCopyTag, text, sizeof text),
              std::string(text));
    EXPECT_FALSE(acceptCopiedCommandLine(0, text, sizeof text));
    EXPECT_FALSE(acceptCopiedCommandLine(kCommandLineCopyTag, text, sizeof text - 1));
    EXPECT_FALSE(acceptCopiedCommandLine(kCommandLineCopyTag, nullptr, 10));
    std::string huge(kMaxCopiedCommandLine + 1, 'a');
    EXPECT_FALSE(acceptCopiedCommandLine(kCommandLineCopyTag, huge.c_str(), huge.size() + 1));
}

namespace {
// Builds each event on the same date, with weeklyDays holding that date's weekday bit so that a
// Weekly event recurs on it. Returns the uniqueId found through the index that addEvent returns.
int32_t addNamed(EventTable& t, const char* name, int frequency) {
    Event e;
    newEvent(e, 1, 10, 2024, -1);
    setField(e.name, name);
    e.frequency = frequency;
    e.weeklyDays = 1 << dayOfWeek(1, 10, 2024);
    return t.events[size_t(addEvent(t, e, "", {}))].ev.uniqueId;
}
}  // namespace

TEST(ListDelete, SeveralEventsAfterOneQuestion) {
    test::TestEnv env_;
    env_.clock.set(1, 5, 2024);
    std::vector<int32_t> log;
    // Records every id passed to the hook, so the test can count them afterwards.
    env().logGoogleDelete = [&](int32_t id) { log.push_back(id); };
    EventTable t;
    int32_t a = addNamed(t, "a", OneTime), b = addNamed(t, "b", OneTime);
    addNamed(t, "c", OneTime);
    // A single No answer cancels the whole deletion, and nothing is removed.
    env_.prompt.answers = {PromptAnswer::No};
    EXPECT_EQ(deleteListSelection(t, {a, b}, {}), ListDeleteResult::Cancelled);
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(env_.prompt.shown.back(), "Delete 2 Events?");
    // The unknown id 999 is skipped: a and b are deleted, c remains, and the hook saw two ids.
    EXPECT_EQ(deleteListSelection(t, {a, b, 999}, {}), ListDeleteResult::Deleted);
    ASSERT_EQ(t.count(), 1);
    EXPECT_EQ(fieldText(t.events[0].ev.name), "c");
    EXPECT_EQ(log.size(), 2u);
}

TEST(ListDelete, OneEventAndTheBusyRefusal) {
    test::TestEnv env_;
    env_.clock.set(1, 5, 2024);
    EventTable t;
    int32_t a = addNamed(t, "once", OneTime);
    int32_t w = addNamed(t, "weekly", Weekly);
    BusyState busy;
    busy.googleSync = true;
    // With googleSync set the deletion is refused, and the refusal text is the last prompt shown.
    EXPECT_EQ(deleteListSelection(t, {a}, busy), ListDeleteResult::Refused);
    EXPECT_EQ(env_.prompt.shown.back(), "Sync with Google in progress.  Operation not allowed.");
    // With askdelete set to 0 the single event is deleted without a question.
    env_.settings.ints["prompts/askdelete"] = 0;
    EXPECT_EQ(deleteListSelection(t, {a}, {}), ListDeleteResult::Deleted);   // no question
    EXPECT_EQ(t.count(), 1);
    // A weekly event: the "occurrence or all" choice; Yes deletes the next occurrence.
    env_.prompt.answers = {PromptAnswer::Yes};
    EXPECT_EQ(deleteListSelection(t, {w}, {}), ListDeleteResult::Deleted);
    ASSERT_EQ(t.count(), 1);
    // Yes removes only the next occurrence: either one exception is added or the start moves off
    // day 10, not both, and the event count stays 1.
    EXPECT_EQ(t.events[0].exceptions.size() + (t.events[0].ev.day != 10 ? 1 : 0), 1u);
}

// The alarm window's context menus, flattened to "text=id" (pop-ups as
// "text>" before their items, separators as "-").
namespace {
void flatten(const std::vector<MenuItem>& items, std::vector<std::string>& out) {
    for (const MenuItem& m : items) {
        // A pop-up is recognised by its children before the id 0 test, so it is never taken for a
        // separator.
        if (!m.children.empty()) {
            out.push_back(m.text + ">");
            flatten(m.children, out);
        } else if (m.id == 0) {
            out.push_back("-");
        } else {
            out.push_back(m.text + "=" + std::to_string(m.id));
        }
    }
}
}  // namespace

// Menus 119 and 124 differ only in their first item; 438 is a short list with no pop-ups.
TEST(AlarmWindowMenus, ItemsOfTheThreeMenus) {
    struct Case {
        int32_t menu;
        std::vector<std::string> items;
    } cases[] = {
        {119,
         {"&Acknowledge=40029", "&Edit...=40022", "&Delete=40025", "&Copy=40099", "-",
          "&Select All=40139", "Select &None=40140", "-", "&Print>", "Print &Selected=40096",
          "Print &All=40125", "iCalenda&r>", "&Forward by E-mail=40089", "&Save to File...=40090",
          "-", "&List Font...=40117"}},
        {124,
         {"&Undo Acknowledgment=40030", "&Edit...=40022", "&Delete=40025", "&Copy=40099", "-",
          "&Select All=40139", "Select &None=40140", "-", "&Print>", "Print &Selected=40096",
          "Print &All=40125", "iCalenda&r>", "&Forward by E-mail=40089", "&Save to File...=40090",
          "-", "&List Font...=40117"}},
        {438, {"&List Font...=40117", "Print &All=40125", "&Select All=40139", "Select &None=40140"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        std::vector<std::string> got;
        flatten(alarmWindowMenu(c.menu), got);
        EXPECT_EQ(got, c.items);
    }
}
