// An encrypted calendar with the real program under Wine: the password is
// asked for at start, a wrong one asks again, the right one loads.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "app/shell/logic/commands.h"
#include "app/store/calendar_cipher.h"
#include "common/calendar_file.h"
#include "driver/driver.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

// Twenty seconds for each wait on the program's windows.
constexpr DWORD kWait = 20000;
// Control ids in the program's password dialog and main window that the test drives directly.
constexpr int kPasswordEdit = 1403;
constexpr int kListId = 20100;

}  // namespace

// Builds the encrypted file by hand: the calendar's header, followed by the body encrypted with
// the password.
TEST(Password, WrongPasswordAsksAgainAndTheRightOneLoads) {
    setPreference("prompts", "askexit", 0);
    ScratchFolder dir("password");
    std::string cal = dir.file("mydata.bdy");
    EventTable t = calendarWith({"Secret meeting", "Surprise party"});
    t.header.encrypted = 1;
    t.password.assign("correct horse battery");
    std::vector<uint8_t> sealed;
    std::vector<uint8_t> body = serializeBody(t);
    ASSERT_TRUE(calendarCipher().encrypt(body, t.password.text(), sealed));
    std::vector<uint8_t> image = serializeCalendar(t);
    // Keeps only the header, then appends the encrypted body in its place.
    image.resize(kHeaderSize);
    image.insert(image.end(), sealed.begin(), sealed.end());
    ASSERT_TRUE(writeFile(cal, image));

    Process p(tavrinExe(), "\"" + cal + "\"");
    HWND dialog = waitForDialog(p, "Password Required - Tavrin", kWait);
    ASSERT_TRUE(dialog);
    // Sets the field directly and posts OK, instead of typing, since the dialog belongs to another
    // process.
    SetDlgItemTextA(dialog, kPasswordEdit, "wrong password!");
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    MessageBoxInfo box = waitForMessageBox(p, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "Invalid Password");
    // Closing the message box brings the password dialog back for a second try.
    answer(box, IDOK);

    dialog = waitForDialog(p, "Password Required - Tavrin", kWait);
    ASSERT_TRUE(dialog);
    SetDlgItemTextA(dialog, kPasswordEdit, "correct horse battery");
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    HWND main = waitForWindow(p, "Tavrin", kWait, true);
    ASSERT_TRUE(main);
    // Both events appear in the list once the right password is given.
    EXPECT_EQ(SendMessageA(GetDlgItem(main, kListId), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(readFile(cal), image);   // loading writes nothing
    // askexit was set to 0, so exiting does not ask first and the process can end with code 0.
    PostMessageA(main, WM_COMMAND, cmd::Exit, 0);
    EXPECT_EQ(p.wait(kWait), 0);
}
