// The Apply rules of the password page and switching Outlook sync off when the
// calendar becomes encrypted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/store/outlook_switch.h"
#include "app/store/password_page.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

using test::TempDir;
using test::TestEnv;

class PasswordPageTest : public testing::Test {
protected:
    TestEnv t;
    TempDir dir;
    EventTable table;

    void encrypted(const std::string& password) {
        table.header.encrypted = 1;
        table.password.assign(password);
    }
    // Builds a fresh page on each call, so protect and both fields are always given explicitly;
    // dir.path() is the folder where applyPasswordPage looks for the Outlook snapshot files when
    // it has to switch sync off.
    PasswordApplyOutcome apply(bool protect, const std::string& first, const std::string& second) {
        PasswordPageData page;
        page.protect = protect;
        page.password.assign(first);
        page.confirm.assign(second);
        return applyPasswordPage(table, page, dir.path());
    }
    // Checks the header flag and the stored password together, since a refused or abandoned apply
    // must leave both exactly as they were.
    void expectState(int32_t flag, const std::string& password) {
        EXPECT_EQ(table.header.encrypted, flag);
        EXPECT_EQ(table.password.text(), password);
    }
};

TEST_F(PasswordPageTest, InvalidEntriesChangeNothing) {
    struct Case {
        const char* first;
        const char* second;
        const char* message;
    };
    // A mismatch is reported even when the confirmation is also too short ("abcdefgh"/""), and an
    // empty pair counts as too short; seven characters are refused while eight pass in the other
    // tests.
    const Case cases[] = {
        {"abcdefgh", "abcdefgi", "Entered passwords were not the same"},
        {"abcdefgh", "", "Entered passwords were not the same"},
        {"abcdefg", "abcdefg", "The password must be at least 8 characters long"},
        {"", "", "The password must be at least 8 characters long"},
    };
    // Each bad entry is tried both from an unprotected table and from one already protected with
    // "old password", and neither state may change.
    for (bool wasOn : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << wasOn << " " << c.first << "/" << c.second);
            table.header.encrypted = wasOn ? 1 : 0;
            table.password.assign(wasOn ? "old password" : "");
            // Clearing the prompt log per case makes the next check mean that exactly one message,
            // the error, was shown and no warning followed it.
            t.prompt.shown.clear();
            EXPECT_EQ(apply(true, c.first, c.second).result, PasswordApplyResult::Invalid);
            EXPECT_EQ(t.prompt.shown, std::vector<std::string>{c.message});
            expectState(wasOn ? 1 : 0, wasOn ? "old password" : "");
        }
    }
}

// The queued Cancel answers the warning, so the apply ends as Abandoned with nothing stored.
TEST_F(PasswordPageTest, SwitchingOnWarnsFirstAndCancelAbandons) {
    t.prompt.answers = {PromptAnswer::Cancel};
    EXPECT_EQ(apply(true, "abcdefgh", "abcdefgh").result, PasswordApplyResult::Abandoned);
    ASSERT_EQ(t.prompt.shown.size(), 1u);
    EXPECT_EQ(t.prompt.shown[0],
              "WARNING:  Enabling password protection requires you to enter your password in "
              "order to open your calendar.  If you forget your password your data will be "
              "permanently lost.  Press OK to continue, or Cancel to abort.");
    expectState(0, "");

    // The warning is shown again on this second attempt, which makes two prompts in all, and this
    // time the password and flag are stored.
    EXPECT_EQ(apply(true, "abcdefgh", "abcdefgh").result, PasswordApplyResult::Changed);
    expectState(1, "abcdefgh");
    EXPECT_EQ(t.prompt.shown.size(), 2u);
}

// Starting from an already protected table, no prompt appears at any step of this test;
// re-entering the same password is reported as Unchanged.
TEST_F(PasswordPageTest, ChangesWithoutWarningOnceProtected) {
    encrypted("abcdefgh");
    EXPECT_EQ(apply(true, "abcdefgh", "abcdefgh").result, PasswordApplyResult::Unchanged);
    EXPECT_EQ(apply(true, "a longer password", "a longer password").result,
              PasswordApplyResult::Changed);
    expectState(1, "a longer password");
    // Switching off drops the password; the fields do not matter then.
    EXPECT_EQ(apply(false, "x", "y").result, PasswordApplyResult::Changed);
    expectState(0, "");
    // Off to off is Unchanged even with empty fields.
    EXPECT_EQ(apply(false, "", "").result, PasswordApplyResult::Unchanged);
    EXPECT_TRUE(t.prompt.shown.empty());
}

// With the flag off, opening the page also clears a leftover password from the table itself, not
// only from the page.
TEST_F(PasswordPageTest, OpeningThePageShowsTheFlagAndDropsAStrayPassword) {
    PasswordPageData page;
    table.password.assign("left over");
    initPasswordPage(table, page);
    EXPECT_FALSE(page.protect);
    EXPECT_TRUE(page.password.empty());
    EXPECT_TRUE(table.password.empty());

    encrypted("abcdefgh");
    // With the flag on, both fields are prefilled with the stored password, so applying them
    // untouched counts as Unchanged.
    initPasswordPage(table, page);
    EXPECT_TRUE(page.protect);
    EXPECT_EQ(page.password.text(), "abcdefgh");
    EXPECT_EQ(page.confirm.text(), "abcdefgh");
}

// A table paired with Outlook: three events with Outlook record IDs, the
// middle one a tombstone waiting for the next Outlook sync, and one event
// never synchronised.
class OutlookOffTest : public PasswordPageTest {
protected:
    // Collects every ID handed to env().logGoogleDelete while the pairing is undone.
    std::vector<int32_t> googleLog;

    // addEvent's returned index must equal i, so events 0 to 3 are Alpha, Tomb, Gamma, Local in
    // that order; the first three get record IDs 100 to 102, and Local gets 0.
    void SetUp() override {
        env().logGoogleDelete = [this](int32_t id) { googleLog.push_back(id); };
        const char* names[] = {"Alpha", "Tomb", "Gamma", "Local"};
        for (int i = 0; i < 4; ++i) {
            StoredEvent s;
            newEvent(s, 6, 10 + i, 2024, -1);
            snprintf(s.ev.name, sizeof s.ev.name, "%s", names[i]);
            s.ev.outlookRecordId = i < 3 ? 100 + i : 0;
            ASSERT_EQ(addEvent(table, s.ev, s.comment, s.exceptions), i);
        }
        // Bit 2 of outlookSyncFlags marks Tomb as the tombstone the class comment describes.
        table.events[1].ev.outlookSyncFlags |= 2;
        // Selecting Gamma at index 2 lets the tests check that the selection moves down when Tomb
        // ahead of it is removed.
        table.selected = 2;
        // Only lasthh.snc and lastout.snc are expected to be removed; other.snc stays as a
        // control.
        test::writeFileBytes(dir.file("lasthh.snc"), {1});
        test::writeFileBytes(dir.file("lastout.snc"), {2});
        test::writeFileBytes(dir.file("other.snc"), {3});
    }
    // Sync counts as active only when both settings are nonzero: 1/1 unpairs, while 0/1, 1/0 and
    // 0/0 leave everything alone.
    void outlookActive(int outinst, int outen) {
        t.settings.ints["conduit/outinst"] = outinst;
        t.settings.ints["conduit/outen"] = outen;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& s : table.events) out.push_back(s.ev.name);
        return out;
    }
};

// Unpairing removes the tombstone, clears the record IDs of every survivor, and deletes the two
// snapshot files.
TEST_F(OutlookOffTest, ActiveSyncIsUnpaired) {
    outlookActive(1, 1);
    OutlookSwitchOff r = switchOutlookSyncOff(table, dir.path());
    EXPECT_TRUE(r.wasActive);
    EXPECT_TRUE(r.tableChanged);
    EXPECT_TRUE(r.undeletedFiles.empty());
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Gamma", "Local"}));
    for (const auto& s : table.events) EXPECT_EQ(s.ev.outlookRecordId, 0);
    EXPECT_EQ(googleLog, std::vector<int32_t>{2});   // the tombstone's unique ID
    // Tomb sat at index 1, before the selection, so removing it shifts Gamma from 2 to 1.
    EXPECT_EQ(table.selected, 1);                     // still on "Gamma"
    EXPECT_FALSE(t.fs.exists(dir.file("lasthh.snc")));
    EXPECT_FALSE(t.fs.exists(dir.file("lastout.snc")));
    EXPECT_TRUE(t.fs.exists(dir.file("other.snc")));

    // Nothing left to undo a second time.
    EXPECT_FALSE(switchOutlookSyncOff(table, dir.path()).tableChanged);
}

TEST_F(OutlookOffTest, InactiveSyncLeavesEverything) {
    // The same table is reused for all three inactive combinations, so the checks after the loop
    // cover all of them together.
    for (auto [outinst, outen] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{0, 0}}) {
        outlookActive(outinst, outen);
        OutlookSwitchOff r = switchOutlookSyncOff(table, dir.path());
        EXPECT_FALSE(r.wasActive);
        EXPECT_FALSE(r.tableChanged);
    }
    EXPECT_EQ(table.count(), 4);
    EXPECT_EQ(table.events[0].ev.outlookRecordId, 100);
    EXPECT_TRUE(t.fs.exists(dir.file("lasthh.snc")));
}

TEST_F(OutlookOffTest, ASnapshotThatCannotBeDeletedIsReported) {
    outlookActive(1, 1);
    // Both snapshot files are missing, so lasthh.snc is the one removed first.
    t.fs.failAtCall = 1;   // the first removal fails
    // The trailing slash shows that the reported path is joined without a doubled separator, and
    // lastout.snc is still deleted after the failure.
    OutlookSwitchOff r = switchOutlookSyncOff(table, dir.path() + "/");
    EXPECT_EQ(r.undeletedFiles, std::vector<std::string>{dir.file("lasthh.snc")});
    EXPECT_FALSE(t.fs.exists(dir.file("lastout.snc")));
}

// Only an apply that ends as Changed unpairs Outlook; Invalid and Abandoned leave the record IDs
// and events in place.
TEST_F(OutlookOffTest, EncryptingOnThePageSwitchesOutlookOff) {
    outlookActive(1, 1);
    // A refused entry or an abandoned warning leaves the pairing alone.
    EXPECT_EQ(apply(true, "abcdefgh", "abcdefgx").result, PasswordApplyResult::Invalid);
    t.prompt.answers = {PromptAnswer::Cancel};
    EXPECT_EQ(apply(true, "abcdefgh", "abcdefgh").result, PasswordApplyResult::Abandoned);
    EXPECT_EQ(table.count(), 4);
    EXPECT_EQ(table.events[0].ev.outlookRecordId, 100);

    PasswordApplyOutcome r = apply(true, "abcdefgh", "abcdefgh");
    EXPECT_EQ(r.result, PasswordApplyResult::Changed);
    EXPECT_TRUE(r.outlook.wasActive);
    EXPECT_TRUE(r.outlook.tableChanged);
    EXPECT_EQ(table.count(), 3);
    EXPECT_FALSE(t.fs.exists(dir.file("lastout.snc")));
}

TEST_F(OutlookOffTest, EveryChangeOfTheProtectionSwitchesOutlookOff) {
    // Outlook sync switched on again while the calendar was encrypted: the
    // conduit could not read the file, so removing the protection unpairs too.
    encrypted("abcdefgh");
    outlookActive(1, 1);
    // A Changed result that turns protection off fills r.outlook as well.
    PasswordApplyOutcome r = apply(false, "", "");
    EXPECT_EQ(r.result, PasswordApplyResult::Changed);
    EXPECT_TRUE(r.outlook.wasActive);
    EXPECT_EQ(table.count(), 3);
}

TEST_F(OutlookOffTest, AtStartPortableOrGoogleSyncedCalendarsLeaveOutlook) {
    outlookActive(1, 1);
    const std::string calendar = dir.file("mydata.bdy");
    // Neither portable nor synced with Google: the pairing stays.
    StartupOutlookCheck c = checkOutlookSyncAtStartup(table, calendar, false, false, true);
    EXPECT_FALSE(c.switchedOff);
    EXPECT_EQ(table.count(), 4);
    EXPECT_TRUE(t.fs.exists(dir.file("lasthh.snc")));

    // Google sync alone switches Outlook off, and it does so without showing any prompt.
    c = checkOutlookSyncAtStartup(table, calendar, false, true, true);
    EXPECT_TRUE(c.switchedOff);
    EXPECT_TRUE(c.result.tableChanged);
    EXPECT_EQ(table.count(), 3);
    EXPECT_FALSE(t.fs.exists(dir.file("lasthh.snc")));
    EXPECT_TRUE(t.prompt.shown.empty());
}

// A portable start reads conduit/outen as 0 (the load forces it), yet the
// pairing the store held must still be undone: the check goes by what was
// stored, not by the forced value.
TEST_F(OutlookOffTest, PortableStartUndoesThePairingTheStoreHeld) {
    const std::string calendar = dir.file("mydata.bdy");
    struct Case { const char* what; bool paired; bool unpaired; };
    const Case cases[] = {
        {"paired as stored", true, true},
        {"never paired", false, false},
    };
    for (const Case& c : cases) {
        // Resetting the table and re-running SetUp gives each case the four events and three
        // snapshot files again.
        table = EventTable{};
        SetUp();
        outlookActive(1, 0);   // what the settings say after the portable load
        // Only the stored pairing flag decides whether anything is undone; with false, switchedOff
        // is still true but the table and files stay untouched.
        StartupOutlookCheck check = checkOutlookSyncAtStartup(table, calendar, true, false, c.paired);
        EXPECT_TRUE(check.switchedOff) << c.what;
        EXPECT_EQ(check.result.wasActive, c.unpaired) << c.what;
        EXPECT_EQ(check.result.tableChanged, c.unpaired) << c.what;
        EXPECT_EQ(table.count(), c.unpaired ? 3 : 4) << c.what;
        EXPECT_EQ(t.fs.exists(dir.file("lasthh.snc")), !c.unpaired) << c.what;
        bool anyRecordId = false;
        for (const auto& s : table.events) anyRecordId = anyRecordId || s.ev.outlookRecordId != 0;
        EXPECT_EQ(anyRecordId, !c.unpaired) << c.what;
    }
}

TEST_F(OutlookOffTest, AtStartACalendarPathWithoutAFolderShowsError439) {
    outlookActive(1, 1);
    // A bare file name has no folder, so Error 439 is shown and no snapshot file is deleted, yet
    // the events are still unpaired and the tombstone removed.
    StartupOutlookCheck c = checkOutlookSyncAtStartup(table, "mydata.bdy", true, false, true);
    EXPECT_TRUE(c.switchedOff);
    EXPECT_TRUE(t.prompt.sawText("Error 439"));
    EXPECT_TRUE(t.fs.exists(dir.file("lasthh.snc")));   // no folder, nothing deleted
    EXPECT_EQ(table.count(), 3);
}

// The joining separator follows the folder's style, and a folder that already ends in a separator
// gets no second one.
TEST(PathInFolder, UsesTheFoldersSeparator) {
    EXPECT_EQ(pathInFolder("C:\\Data\\Tavrin", "lasthh.snc"), "C:\\Data\\Tavrin\\lasthh.snc");
    EXPECT_EQ(pathInFolder("C:\\Data\\", "lasthh.snc"), "C:\\Data\\lasthh.snc");
    EXPECT_EQ(pathInFolder("/tmp/x", "lasthh.snc"), "/tmp/x/lasthh.snc");
}

}  // namespace
}  // namespace tavrin
