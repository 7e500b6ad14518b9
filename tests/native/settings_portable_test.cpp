// Switching between the registry and the portable INI file, both ways.
#include <gtest/gtest.h>

#include <cstring>

#include "app/settings/ini_file.h"
#include "app/settings/portable_mode.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

class XorProtector : public SecretProtector {
public:
    bool protect(const std::string& plain, std::vector<uint8_t>& block) override {
        block.assign(plain.begin(), plain.end());
        for (auto& b : block) b ^= 0xA5;
        block.push_back(0x01);
        return true;
    }
    bool unprotect(const std::vector<uint8_t>& block, std::string& plain) override {
        // An empty block, or one not ending in the marker, is refused. The caller then sees
        // unprotect fail rather than receiving garbage.
        if (block.empty() || block.back() != 0x01) return false;
        plain.assign(block.begin(), block.end() - 1);
        for (auto& c : plain) c = char(c ^ 0xA5);
        return true;
    }
};

// The file system of the test, except that nothing can be removed.
class NoRemoveFileSystem : public test::FaultyFileSystem {
public:
    // Every removal fails. The INI file therefore survives any attempt to delete it, while reads
    // and writes keep working.
    bool remove(const std::string&) override { return false; }
};

// The exact enable-failure prompt text; the test appends the INI path to it before comparing.
const char kEnableFailedPrefix[] =
    "Failed to enable portable mode.\n\nPortable mode requires write permission into the folder "
    "where Tavrin is installed.\n\nMake sure you've installed Tavrin to a directory that you have "
    "write permission.\n\nUnable to create file: ";

// Shared setup for the portable-mode tests. It provides an in-memory registry owned by store_, a
// temporary program folder and a recorder for calendar moves.
class PortableFixture : public ::testing::Test {
protected:
    test::TestEnv env_;
    test::TempDir dir_;
    XorProtector protector_;
    // Direct handle to the in-memory registry after ownership passes into store_. Tests use it to
    // write and read registry values behind the store's back.
    MemoryPrefBackend* registry_ = nullptr;
    PrefStore store_;
    PortableSwitchContext ctx_;
    // Every path passed to moveCalendarTo, in call order.
    std::vector<std::string> calendarMoves_;
    // Return value of the calendar move; setting it to false simulates a calendar that cannot be
    // saved at its new path.
    bool calendarSaves_ = true;
    std::string iniPath_;

    PortableFixture() {
        auto reg = std::make_unique<MemoryPrefBackend>();
        registry_ = reg.get();
        store_ = PrefStore(std::move(reg), nullptr);
        // The trailing slash lets paths be formed by plain concatenation, as with programFolder +
        // "mydata.bdy" below.
        ctx_.programFolder = dir_.path() + "/";
        ctx_.dataFolder = "C:\\Users\\kim\\AppData\\Roaming\\Tavrin\\";
        ctx_.preferences.protector = &protector_;
        ctx_.moveCalendarTo = [this](const std::string& path) {
            calendarMoves_.push_back(path);
            return calendarSaves_;
        };
        // Computed once from the program folder. The tests compare it with prompt text and check
        // whether the file exists.
        iniPath_ = portableIniPath(ctx_.programFolder);
    }

    std::string iniText() {
        auto b = test::readFileBytes(iniPath_);
        return std::string(b.begin(), b.end());
    }

    // Writes settings whose survival the tests check. FIND_WL and lastindex are written through
    // the store directly rather than through AppSettings. The "outlook" section is written
    // straight into the registry, and the enable test expects it to stay out of the INI file.
    void fillRegistry(AppSettings& s) {
        s.newevent.alarmdays = 17;
        s.mapi.smtppass = "p@ss word";
        s.fonts.month[kMonthFontDay][28] = 'Z';
        // Outlook sync is switched on so the enable tests can see it switched off, or kept on
        // after a rollback.
        s.conduit.outen = 1;
        s.conduit.outinst = 1;
        SaveAllPreferences(store_, s, ctx_.preferences);
        store_.WritePrefInt("miscprefs", "FIND_WL", 77);
        store_.WritePrefInt("backup", "lastindex", 12);
        registry_->writeText("outlook", "catfilter", "Work");
        const uint8_t addinBlock[3] = {1, 2, 3};
        registry_->writeBinary("outlook", "state", addinBlock, 3);
    }
};

// Every test sets the store's portable flag before calling EnablePortableMode. The failure tests
// expect the flag to be cleared again when enabling fails.
TEST_F(PortableFixture, EnableCopiesTheApplicationsSectionsIntoTheIniFile) {
    AppSettings s;
    fillRegistry(s);
    store_.setPortableMode(true);
    ASSERT_TRUE(EnablePortableMode(store_, s, ctx_));
    EXPECT_TRUE(store_.portableMode());
    EXPECT_TRUE(env_.prompt.shown.empty());

    std::string ini = iniText();
    EXPECT_NE(ini.find("[newevent]\r\n"), std::string::npos);
    EXPECT_NE(ini.find("alarmdays=17\r\n"), std::string::npos);
    EXPECT_NE(ini.find("FIND_WL=77\r\n"), std::string::npos);
    EXPECT_EQ(ini.find("[outlook]"), std::string::npos);
    // The password must not appear in the INI file in plain text, yet it loads back correctly
    // below.
    EXPECT_EQ(ini.find("p@ss word"), std::string::npos);
    // Blocks in the checksummed hex form.
    std::vector<uint8_t> font;
    ASSERT_EQ(store_.ini()->readBinary("monthfonts", "daylf", font, 60), BinaryReadResult::Ok);
    EXPECT_EQ(font[28], 'Z');

    std::string calendar = ctx_.programFolder + "mydata.bdy";
    EXPECT_EQ(calendarMoves_, std::vector<std::string>{calendar});
    EXPECT_EQ(s.startup.currentDataPath, calendar);
    std::string stored;
    store_.ReadPrefString("startup", "current_data_path", stored, "", 260);
    EXPECT_EQ(stored, calendar);
    EXPECT_EQ(s.conduit.outen, 0);
    EXPECT_FALSE(s.outlookSyncActive);

    // Everything reads back from the file.
    AppSettings loaded;
    LoadAllPreferences(store_, loaded, ctx_.preferences);
    EXPECT_EQ(loaded.newevent.alarmdays, 17);
    EXPECT_EQ(loaded.mapi.smtppass, "p@ss word");
    EXPECT_EQ(loaded.fonts.month[kMonthFontDay], s.fonts.month[kMonthFontDay]);
}

// failAtCall = 1 makes the first file-system call fail. Creating the INI file therefore fails
// before anything is written.
TEST_F(PortableFixture, EnableFailsWhenTheFileCannotBeCreated) {
    AppSettings s;
    fillRegistry(s);
    env_.fs.failAtCall = 1;
    store_.setPortableMode(true);
    EXPECT_FALSE(EnablePortableMode(store_, s, ctx_));
    EXPECT_FALSE(store_.portableMode());
    ASSERT_EQ(env_.prompt.shown.size(), 1u);
    EXPECT_EQ(env_.prompt.shown[0], kEnableFailedPrefix + iniPath_);
    EXPECT_FALSE(env_.fs.exists(iniPath_));
    EXPECT_TRUE(calendarMoves_.empty());
    // Reading alarmdays through the store still gives 17, so the store went back to the registry.
    EXPECT_EQ(store_.ReadPrefInt("newevent", "alarmdays", 0), 17);   // the registry is in use
}

// Creating the file succeeds here but moving the calendar fails. Enabling must remove the new INI
// file and restore the data path and sync flag as they were.
TEST_F(PortableFixture, EnableRollsBackWhenTheCalendarCannotMove) {
    AppSettings s;
    fillRegistry(s);
    s.startup.currentDataPath = "C:\\old\\mydata.bdy";
    calendarSaves_ = false;
    store_.setPortableMode(true);
    EXPECT_FALSE(EnablePortableMode(store_, s, ctx_));
    EXPECT_FALSE(store_.portableMode());
    EXPECT_FALSE(env_.fs.exists(iniPath_));
    EXPECT_EQ(s.startup.currentDataPath, "C:\\old\\mydata.bdy");
    EXPECT_EQ(s.conduit.outen, 1);
    EXPECT_EQ(env_.prompt.shown.size(), 1u);
}

TEST_F(PortableFixture, ExitMovesEverythingBackAndLeavesTheAddInAlone) {
    AppSettings s;
    fillRegistry(s);
    store_.setPortableMode(true);
    ASSERT_TRUE(EnablePortableMode(store_, s, ctx_));
    // While portable: changes in the file only.
    store_.WritePrefInt("miscprefs", "FIND_WL", 88);
    store_.WritePrefInt("backup", "lastindex", 13);
    s.newevent.alarmdays = 21;
    // A value left behind in the registry's application section.
    registry_->writeText("view", "stale", "1");

    store_.setPortableMode(false);
    ASSERT_TRUE(ExitPortableMode(store_, s, ctx_));
    EXPECT_FALSE(store_.portableMode());
    EXPECT_FALSE(env_.fs.exists(iniPath_));
    EXPECT_TRUE(env_.prompt.shown.empty());

    EXPECT_EQ(store_.ReadPrefInt("miscprefs", "FIND_WL", 0), 88);
    EXPECT_EQ(store_.ReadPrefInt("backup", "lastindex", 0), 13);
    EXPECT_EQ(store_.ReadPrefInt("newevent", "alarmdays", 0), 21);
    std::string t;
    // The stale entry is gone: returning to the registry clears the application's own sections,
    // while the add-in's "outlook" section is kept.
    EXPECT_FALSE(registry_->readText("view", "stale", t, 10));
    EXPECT_TRUE(registry_->readText("outlook", "catfilter", t, 10));
    EXPECT_EQ(t, "Work");
    std::vector<uint8_t> addin;
    EXPECT_EQ(registry_->readBinary("outlook", "state", addin, 10), BinaryReadResult::Ok);
    // Blocks are blocks again, not their hex text.
    std::vector<uint8_t> font;
    EXPECT_EQ(registry_->readBinary("monthfonts", "daylf", font, 60), BinaryReadResult::Ok);
    // The block must have been written as binary again. Reading it as text fails.
    EXPECT_FALSE(registry_->readText("monthfonts", "daylf", t, 1000));

    std::string calendar = ctx_.dataFolder + "mydata.bdy";
    EXPECT_EQ(calendarMoves_.back(), calendar);
    EXPECT_EQ(s.startup.currentDataPath, calendar);
    store_.ReadPrefString("startup", "current_data_path", t, "", 260);
    EXPECT_EQ(t, calendar);

    AppSettings loaded;
    LoadAllPreferences(store_, loaded, ctx_.preferences);
    EXPECT_EQ(loaded.mapi.smtppass, "p@ss word");
    EXPECT_EQ(loaded.fonts.month[kMonthFontDay], s.fonts.month[kMonthFontDay]);
}

// The file system is swapped for one that cannot remove files, so the final step of exiting fails.
TEST_F(PortableFixture, ExitFailsWhenTheIniFileCannotBeDeleted) {
    AppSettings s;
    fillRegistry(s);
    store_.setPortableMode(true);
    ASSERT_TRUE(EnablePortableMode(store_, s, ctx_));
    NoRemoveFileSystem stubborn;
    env().fs = &stubborn;
    // Supplies the system error text, which the tests expect as the first of the two prompts.
    ctx_.lastErrorText = [] { return std::string("Access is denied."); };
    store_.setPortableMode(false);
    EXPECT_FALSE(ExitPortableMode(store_, s, ctx_));
    EXPECT_TRUE(store_.portableMode());
    ASSERT_EQ(env_.prompt.shown.size(), 2u);
    EXPECT_EQ(env_.prompt.shown[0], "Access is denied.");
    // The message has two spaces before the path, so the comparison must match that exactly.
    EXPECT_EQ(env_.prompt.shown[1], "Failed to exit portable mode.\n\nUnable to delete INI file:  " + iniPath_);
    // Still portable: the calendar beside the program is the one in use again.
    std::string portableCalendar = ctx_.programFolder + "mydata.bdy";
    // Three moves: to the program folder on enable, to the data folder on exit, then back to the
    // program folder once deleting the INI file fails.
    EXPECT_EQ(calendarMoves_, (std::vector<std::string>{portableCalendar,
                                                        ctx_.dataFolder + "mydata.bdy",
                                                        portableCalendar}));
    EXPECT_EQ(s.startup.currentDataPath, portableCalendar);
    EXPECT_TRUE(stubborn.exists(iniPath_));
    std::string t;
    store_.ReadPrefString("startup", "current_data_path", t, "", 260);
    EXPECT_EQ(t, portableCalendar);
}

// The calendar moves first: when it cannot be saved in the data folder the
// program stays portable, keeps its INI file, its path and the registry as
// they were, and says why.
TEST_F(PortableFixture, ExitFailsBeforeAnyChangeWhenTheCalendarCannotMove) {
    AppSettings s;
    fillRegistry(s);
    store_.setPortableMode(true);
    ASSERT_TRUE(EnablePortableMode(store_, s, ctx_));
    const std::string portableCalendar = ctx_.programFolder + "mydata.bdy";
    // Written while portable, so this goes into the INI file; the snapshot below must match it
    // after the failed exit.
    store_.WritePrefInt("newevent", "alarmdays", 33);
    const std::string iniBefore = iniText();
    registry_->writeText("view", "kept", "1");
    calendarSaves_ = false;

    store_.setPortableMode(false);
    EXPECT_FALSE(ExitPortableMode(store_, s, ctx_));
    EXPECT_TRUE(store_.portableMode());
    EXPECT_EQ(iniText(), iniBefore);
    EXPECT_EQ(s.startup.currentDataPath, portableCalendar);
    EXPECT_EQ(calendarMoves_.back(), ctx_.dataFolder + "mydata.bdy");
    ASSERT_EQ(env_.prompt.shown.size(), 1u);
    EXPECT_EQ(env_.prompt.shown[0], "Failed to exit portable mode.\n\nUnable to move the calendar "
                                    "to:  " + ctx_.dataFolder + "mydata.bdy");
    std::string t;
    EXPECT_TRUE(registry_->readText("view", "kept", t, 10));   // the registry is untouched
    EXPECT_EQ(store_.ReadPrefInt("newevent", "alarmdays", 0), 33);
    store_.ReadPrefString("startup", "current_data_path", t, "", 260);
    EXPECT_EQ(t, portableCalendar);
}

// The portable INI file is detected by its presence. configurePrefStore with true then reads from
// it: the stored 0 wins over the default 1.
TEST_F(PortableFixture, StartupDetectionAndConfiguration) {
    EXPECT_FALSE(detectPortableMode(iniPath_));
    // A minimal INI body with \n line ends, which the reader must accept.
    test::writeFileBytes(iniPath_, {'[', 'v', 'i', 'e', 'w', ']', '\n', 'l', 'i', 's', 't', '=', '0', '\n'});
    EXPECT_TRUE(detectPortableMode(iniPath_));
    PrefStore store;
    configurePrefStore(store, std::make_unique<MemoryPrefBackend>(), iniPath_, true);
    EXPECT_TRUE(store.portableMode());
    EXPECT_EQ(store.ReadPrefInt("view", "list", 1), 0);
}

}  // namespace
}  // namespace tavrin
