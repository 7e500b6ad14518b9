// Help buttons and F1 in the program's dialogs under Wine (the main window's
// dialogs, the start-up questions about future acknowledgments and about a
// calendar's password): each opens the help viewer on the help file beside the
// program at the dialog's own page (the page the help index gives the dialog's
// keyword), not at the contents. The test build logs every launch to
// TAVRIN_TEST_LAUNCH_LOG; F1 is typed as the keyboard does, into the dialog in
// front.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "app/shell/logic/commands.h"
#include "app/store/calendar_cipher.h"
#include "app/store/password_dialog_ids.h"
#include "common/calendar_file.h"
#include "driver/driver.h"
#include "resources/dialogs/about_ids.h"
#include "resources/dialogs/event_info_ids.h"
#include "resources/dialogs/find_events_ids.h"
#include "resources/dialogs/future_notifications_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 20000;

class HelpButtons : public ::testing::Test {
protected:
    void SetUp() override {
        setPreference("prompts", "askexit", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("startup", "hidden", 0);
        SetEnvironmentVariableA("TAVRIN_TEST_LAUNCH_LOG", launchLog.c_str());
    }
    void TearDown() override {
        closeViewer();
        if (program && program->running()) EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        SetEnvironmentVariableA("TAVRIN_TEST_LAUNCH_LOG", nullptr);
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", nullptr);
    }
    void launch(const EventTable& table) {
        ASSERT_TRUE(writeFile(cal, serializeCalendar(table)));
        program = startOnCalendar(tavrinTestExe(), cal, main);
        ASSERT_TRUE(main);
    }
    // What the help viewer is started with for a page of the help file.
    static std::string viewerLine(const std::string& page) {
        std::string exe = tavrinTestExe();
        std::string folder = exe.substr(0, exe.find_last_of('\\') + 1);
        return "hh.exe " + folder + "Tavrin.chm::/help/" + page + ">mywin\n";
    }
    // The launches logged since the last call (waited for until there is one).
    std::string launched() {
        std::string text;
        waitFor([&] {
            std::vector<uint8_t> bytes = readFile(launchLog);
            text.assign(bytes.begin(), bytes.end());
            return !text.empty();
        }, kWait);
        DeleteFileA(launchLog.c_str());
        return text;
    }
    void closeViewer() {
        HWND viewer = nullptr;
        if (waitFor([&] { return (viewer = FindWindowA("HH Parent", nullptr)) != nullptr; }, 3000)) {
            PostMessageA(viewer, WM_CLOSE, 0, 0);
            waitFor([&] { return !IsWindow(viewer); }, kWait);
        }
    }
    static void click(HWND dialog, int id) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
    }
    // F1 as typed: the dialog in front, the key pressed and released.
    static bool pressF1(HWND dialog) {
        SetForegroundWindow(dialog);
        if (!waitFor([&] { return GetForegroundWindow() == dialog; }, 5000)) return false;
        INPUT keys[2] = {};
        keys[0].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = VK_F1;
        keys[1] = keys[0];
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        return SendInput(2, keys, sizeof(INPUT)) == 2;
    }
    static bool closeDialog(HWND dialog, int id) {
        click(dialog, id);
        return waitFor([&] { return !IsWindow(dialog); }, kWait);
    }

    ScratchFolder dir{"helpbuttons"};
    std::string cal = dir.file("mydata.bdy");
    std::string launchLog = dir.file("launches.txt");
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

// Each dialog opened from the main window's command, its Help button pressed
// or F1 typed, and the page it must open.
TEST_F(HelpButtons, EachDialogOpensItsOwnPage) {
    struct Case {
        const char* what;
        int command;            // opens the dialog
        const char* caption;    // its caption starts with this
        int helpButton;         // 0: F1 instead
        const char* page;
        int closeButton;
    };
    const Case cases[] = {
        {"Event Information, Help", cmd::Add, "Event Information", IDC_EVENT_HELP, "event_dialog.htm", IDCANCEL},
        {"Event Information, F1", cmd::Add, "Event Information", 0, "event_dialog.htm", IDCANCEL},
        {"Find Events, Help", cmd::Find, "Find Events", IDC_FIND_HELP, "find_events.htm", IDCANCEL},
        {"File Properties, F1", cmd::Properties, "File Properties", 0, "file_properties.htm", IDOK},
        {"About, Contact", cmd::About, "About Tavrin", IDC_ABOUT_CONTACT, "contact.htm", IDOK},
        {"About, F1", cmd::About, "About Tavrin", 0, "about.htm", IDOK},
    };
    launch(calendarWith({"Alpha"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(launchLog.c_str());
        PostMessageA(main, WM_COMMAND, WPARAM(c.command), 0);
        HWND dialog = waitForDialogStartingWith(*program, c.caption, kWait);
        ASSERT_TRUE(dialog);
        if (c.helpButton) click(dialog, c.helpButton);
        else ASSERT_TRUE(pressF1(dialog));
        EXPECT_EQ(launched(), viewerLine(c.page));
        closeViewer();
        EXPECT_TRUE(IsWindow(dialog));   // help leaves the dialog open
        EXPECT_TRUE(closeDialog(dialog, c.closeButton));
    }
}

// The Event Frequency dialog over the Event Information dialog has a page of
// its own; F1 there does not open the event dialog's page.
TEST_F(HelpButtons, EventFrequencyOpensItsPage) {
    launch(calendarWith({"Alpha"}));
    PostMessageA(main, WM_COMMAND, cmd::Add, 0);
    HWND editor = waitForDialogStartingWith(*program, "Event Information", kWait);
    ASSERT_TRUE(editor);
    click(editor, IDC_EVENT_FREQUENCY);
    HWND frequency = waitForDialog(*program, "Event Frequency", kWait);
    ASSERT_TRUE(frequency);
    DeleteFileA(launchLog.c_str());
    ASSERT_TRUE(pressF1(frequency));
    EXPECT_EQ(launched(), viewerLine("frequency_dialog.htm"));
    closeViewer();
    EXPECT_TRUE(closeDialog(frequency, IDCANCEL));
    EXPECT_TRUE(closeDialog(editor, IDCANCEL));
}

// The start-up question about acknowledgments stamped in the future of the
// program's clock (a later day, or the same day at a later minute): its Help
// button and F1 open the question's page (the help file ships with the
// program), the question stays until it is answered, and after "No" the main
// window comes up.
TEST_F(HelpButtons, FutureNotificationsHelpOpensItsPage) {
    struct Case {
        const char* what;
        Date stamp;
        int hour, minute;
        bool byF1;
    };
    // The clock reads June 15, 2024, 09:30.
    const Case cases[] = {
        {"next day, Help button", Date{6, 16, 2024}, 0, 0, false},
        {"next day, F1", Date{6, 16, 2024}, 0, 0, true},
        {"same day a minute later, Help button", Date{6, 15, 2024}, 9, 31, false},
        {"same day a minute later, F1", Date{6, 15, 2024}, 9, 31, true},
    };
    const std::string clock = dir.file("clock.txt");
    const std::string now = "2024-06-15 09:30";
    ASSERT_TRUE(writeFile(clock, std::vector<uint8_t>(now.begin(), now.end())));
    SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(launchLog.c_str());
        EventTable t = calendarWith({"Alpha"});
        Event& e = t.events[0].ev;
        e.setAckThroughDate(c.stamp);
        e.ackStampMonth = c.stamp.month, e.ackStampDay = c.stamp.day, e.ackStampYear = c.stamp.year;
        e.ackStampHour = c.hour, e.ackStampMinute = c.minute;
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
        program = std::make_unique<Process>(tavrinTestExe(), "\"" + cal + "\"");
        HWND dialog = waitForDialog(*program, "Future Notifications Detected", kWait);
        ASSERT_TRUE(dialog);
        if (c.byF1) {
            ASSERT_TRUE(pressF1(dialog));
        } else {
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_FUTURE_HELP)));
            click(dialog, IDC_FUTURE_HELP);
        }
        EXPECT_EQ(launched(), viewerLine("future_notifications.htm"));
        closeViewer();
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_TRUE(closeDialog(dialog, IDNO));
        main = waitForWindow(*program, "Tavrin", kWait, true);
        ASSERT_TRUE(main);
        EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        program.reset();
        main = nullptr;
    }
}

// The password question of an encrypted calendar, asked before the main
// window exists: its Help button opens the question's page and the question
// stays until it is answered.
TEST_F(HelpButtons, PasswordQuestionHelpOpensItsPage) {
    EventTable t = calendarWith({"Secret"});
    t.header.encrypted = 1;
    t.password.assign("open sesame");
    std::vector<uint8_t> sealed;
    ASSERT_TRUE(calendarCipher().encrypt(serializeBody(t), t.password.text(), sealed));
    std::vector<uint8_t> image = serializeCalendar(t);
    image.resize(kHeaderSize);
    image.insert(image.end(), sealed.begin(), sealed.end());
    ASSERT_TRUE(writeFile(cal, image));
    program = std::make_unique<Process>(tavrinTestExe(), "\"" + cal + "\"");
    HWND dialog = waitForDialog(*program, "Password Required - Tavrin", kWait);
    ASSERT_TRUE(dialog);
    click(dialog, IDC_PASSWORD_HELP);
    EXPECT_EQ(launched(), viewerLine("password_dialog.htm"));
    closeViewer();
    EXPECT_TRUE(IsWindow(dialog));
    SetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, "open sesame");
    click(dialog, IDOK);
    main = waitForWindow(*program, "Tavrin", kWait, true);
    ASSERT_TRUE(main);
}
