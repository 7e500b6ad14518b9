// The settings store against the real registry and file system of Windows
// (run under Wine): every key round-trips through the registry, portable mode
// moves every value both ways and leaves the add-in's section alone, and the
// passwords are never readable where they are stored.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/shared/settings_compare.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "app/settings/portable_mode.h"
#include "common/env.h"
#include "app/settings/preferences.h"
#include "app/settings/window_placement.h"
#include "app/settings/window_placement_win.h"

namespace tavrin {
namespace {

// Root key of the program's settings under HKEY_CURRENT_USER; each settings section is a subkey of
// it, so keyPath("view") names the key that holds the "view" values.
const char kSection[] = "Software\\Dorvex Software\\Tavrin\\CurrentVersion\\";

std::string keyPath(const char* section) { return std::string(kSection) + section; }

// Reads one value exactly as the registry holds it, without the settings store, so tests can check
// the stored kind and bytes. It queries twice: once with no buffer to learn the size, then into a
// buffer of that size. It returns false if the key or value is missing.
bool rawValue(const char* section, const char* name, DWORD& type, std::vector<uint8_t>& data) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath(section).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    bool ok = RegQueryValueExA(k, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    if (ok) {
        data.resize(size);
        ok = RegQueryValueExA(k, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(k);
    return ok;
}

// Opens the key read-only just to test whether it is there; used to show that reads through the
// store create no keys.
bool keyExists(const std::string& path) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// Reads the whole file as bytes, so line endings stay as written; a file that does not exist gives
// an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Records each text it is asked to show and answers Ok at once, so portable-mode switches run
// without a window and tests can count their messages in shown.
class SilentPrompt : public Prompt {
public:
    std::vector<std::string> shown;
    PromptAnswer show(const std::string& text, PromptButtons, PromptIcon) override {
        shown.push_back(text);
        return PromptAnswer::Ok;
    }
};

// Builds settings with a distinct value in every field that SaveAllPreferences handles, so a round
// trip that swaps or drops a field shows up. Int fields get 2000 plus the key's position n in
// prefKeys. Legacy, direct and write-only keys are skipped; direct ints are checked one by one in
// the round-trip test.
AppSettings sampleSettings() {
    AppSettings s;
    int n = 0;
    for (const PrefKey& k : prefKeys()) {
        ++n;
        if (k.has(kPrefLegacy) || k.has(kPrefDirect) || k.has(kPrefWriteOnly)) continue;
        std::string id = std::string(k.section()) + "/" + k.name;
        switch (k.kind()) {
        case PrefKind::Int: {
            int32_t v = 2000 + n;
            // These keys get fixed values instead of 2000 + n. List column-order keys (names
            // starting "lvo" in a section starting with 'l') get kListColumns - 1 - index, which
            // reverses the order.
            if (id == "newevent/alarmdays") v = 42;
            else if (id == "newevent/alarmhour") v = 17;
            else if (id == "newevent/alarmmin") v = 45;
            else if (id == "view/startweek") v = 1;
            else if (id == "view/startweekend") v = 5;
            else if (id == "view/displayoptions") v = 0x31;
            else if (id == "google/gsync_advopt") v = 0x15;
            else if (id == "dayweekview/gridminutes") v = 60;
            else if (id == "conduit/outen" || id == "conduit/outinst") v = 1;
            else if (id == "list/listfieldversion" || id == "toolbar/version") v = id[0] == 'l' ? 3 : 1;
            else if (k.name.rfind("lvo", 0) == 0 && id[0] == 'l') v = kListColumns - 1 - k.index;
            *k.intField(s) = v;
            break;
        }
        case PrefKind::Text:
            *k.textField(s) = ("w" + std::to_string(n) + " " + k.name + " C:\\x").substr(0, k.entry->size - 1);
            break;
        case PrefKind::Font: {
            FontFields f;
            f.height = -n;
            f.weight = 100 + n;
            f.faceName = "Face" + std::to_string(n);
            FontBlock b = fontBlock(f);
            // The font block's bytes are copied straight into the raw field of the settings.
            std::memcpy(k.blockField(s), b.data(), b.size());
            break;
        }
        case PrefKind::IntBlock:
            // Any IntBlock key fills alarmlist.colmord with 8, 7, 6, and so on; the registry check
            // later expects the first stored byte to be 8.
            for (int i = 0; i < kAlarmListColumns; ++i) s.alarmlist.colmord[i] = 8 - i;
            break;
        default:
            break;
        }
    }
    // Three subscription records filled with the pattern i * 13, which wraps past 255, so
    // neighbouring bytes differ.
    s.subscriptions.count = 3;
    s.subscriptions.data.assign(3 * kSubscriptionRecordSize, 0);
    for (size_t i = 0; i < s.subscriptions.data.size(); ++i) s.subscriptions.data[i] = uint8_t(i * 13);
    // Fixed passwords replace whatever the loop wrote, so the password tests can search the stored
    // bytes for them.
    s.mapi.smtppass = "Smtp-Secret-4711";
    s.mapi.pass = "Mapi-Secret-0815";
    return s;
}

// Thin wrapper so tests read as expectSame(written, read); the shared helper does the
// field-by-field comparison.
void expectSame(AppSettings& a, AppSettings& b) { test::expectSameSettings(a, b); }

// Each test starts from an empty program tree in the registry and a fresh temp folder for the
// process, and removes both again afterwards. The store is backed by the registry and has no ini
// file path.
class RegistryFixture : public ::testing::Test {
protected:
    SilentPrompt prompt_;
    EnvOverride keep_;
    PrefStore store_{makeRegistryBackend(), nullptr};
    std::string folder_;

    void SetUp() override {
        // Prompts go to the recorder before any switch can show a message.
        env().prompt = &prompt_;
        // The whole tree under the vendor key is deleted, not just the program's, so no value from
        // an earlier run can leak in.
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Dorvex Software");
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id in the folder name keeps runs that happen at the same time from sharing
        // an ini file.
        folder_ = std::string(temp) + "tavrin-settings-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    void TearDown() override {
        DeleteFileA((folder_ + "tvprefs.txt").c_str());
        // RemoveDirectoryA removes only an empty folder, and only tvprefs.txt is deleted first.
        RemoveDirectoryA(folder_.c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Dorvex Software");
    }
    // Writes two values under the "outlook" section straight through the registry API, outside the
    // store; the portable tests check that they are still there afterwards.
    void writeAddInSection() {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyPath("outlook").c_str(), 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
        const char text[] = "Work;Family";
        // sizeof text counts the terminator, so the REG_SZ value is stored with its zero.
        RegSetValueExA(k, "catfilter", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
        DWORD one = 1;
        RegSetValueExA(k, "loglevel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
        RegCloseKey(k);
    }
    void expectAddInSectionIntact() {
        DWORD type = 0;
        std::vector<uint8_t> data;
        ASSERT_TRUE(rawValue("outlook", "catfilter", type, data));
        EXPECT_EQ(type, DWORD(REG_SZ));
        EXPECT_STREQ(reinterpret_cast<const char*>(data.data()), "Work;Family");
        ASSERT_TRUE(rawValue("outlook", "loglevel", type, data));
        EXPECT_EQ(type, DWORD(REG_DWORD));
    }
};

// Every field of sampleSettings is saved and loaded back and must match; the window state is set
// both in the context and in the settings.
TEST_F(RegistryFixture, EveryKeyRoundTripsThroughTheRegistry) {
    AppSettings written = sampleSettings();
    PreferenceContext ctx;
    ctx.windowState = written.windows.state = 3;
    SaveAllPreferences(store_, written, ctx);
    AppSettings read;
    LoadAllPreferences(store_, read, ctx);
    expectSame(written, read);

    // Direct int keys are not handled by SaveAllPreferences, so each is written and read on its
    // own; 5000 + index is a value that could only come from that key.
    for (const PrefKey& k : prefKeys()) {
        if (!k.has(kPrefDirect) || k.kind() != PrefKind::Int) continue;
        store_.WritePrefInt(k.section(), k.name, 5000 + k.index);
        EXPECT_EQ(store_.ReadPrefInt(k.section(), k.name, -1), 5000 + k.index) << k.name;
    }

    // Kinds as stored: texts and integers REG_SZ with their terminator,
    // blocks REG_BINARY.
    DWORD type = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(rawValue("newevent", "alarmdays", type, data));
    EXPECT_EQ(type, DWORD(REG_SZ));
    // 42 is stored as the three bytes '4', '2', 0.
    EXPECT_EQ(std::string(data.begin(), data.end()), std::string("42\0", 3));
    ASSERT_TRUE(rawValue("monthfonts", "daylf", type, data));
    EXPECT_EQ(type, DWORD(REG_BINARY));
    // A font block is stored as 60 raw bytes.
    EXPECT_EQ(data.size(), 60u);
    ASSERT_TRUE(rawValue("alarmlist", "colmord", type, data));
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(data.size(), 36u);
    // The first byte is the low byte of the first column value, 8, from sampleSettings.
    EXPECT_EQ(data[0], 8);
    ASSERT_TRUE(rawValue("subscriptions", "v1Data", type, data));
    EXPECT_EQ(data.size(), 3 * kSubscriptionRecordSize);
}

// Reads of missing values return the caller's default (7 here) or the block read's result code,
// and they must not create the section key. Only a write creates it, and it gives the key the
// class string checked below.
TEST_F(RegistryFixture, SectionKeysCarryTheClassAndReadsCreateNothing) {
    EXPECT_EQ(store_.ReadPrefInt("view", "list", 7), 7);
    std::string text;
    store_.ReadPrefString("folders", "wav", text, "d", 259);
    uint8_t block[60];
    EXPECT_EQ(store_.ReadPrefBinary("monthfonts", "daylf", block, nullptr, 60, 0), 2);
    EXPECT_FALSE(keyExists(keyPath("view")));
    EXPECT_FALSE(keyExists(keyPath("monthfonts")));

    ASSERT_TRUE(store_.WritePrefInt("view", "list", 0));
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, keyPath("view").c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    char cls[64] = {};
    DWORD clsLen = sizeof cls;
    ASSERT_EQ(RegQueryInfoKeyA(k, cls, &clsLen, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_STREQ(cls, "Application Per-User Data");

    // A block under a key path longer than 299 characters is not read.
    std::string longSection(300, 's');
    EXPECT_EQ(store_.ReadPrefBinary(longSection, "x", block, nullptr, 60, 0), 0);
}

// Values written outside the store with the wrong type, no terminator, too much length or too few
// bytes each give the default or leave the current value.
TEST_F(RegistryFixture, ValuesOfTheWrongKindOrSizeGiveDefaults) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyPath("newevent").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    DWORD five = 5;
    RegSetValueExA(k, "alarmdays", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&five), 4);
    const char unterminated[3] = {'1', '2', '3'};
    RegSetValueExA(k, "alarmhour", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated), 3);
    // 70000 characters, far more than the field holds; the value is expected to load as empty.
    std::string huge(70000, 'x');
    RegSetValueExA(k, "emailto", 0, REG_SZ, reinterpret_cast<const BYTE*>(huge.c_str()), DWORD(huge.size() + 1));
    // Ten bytes, fewer than the 60 of a font block.
    const BYTE shortFont[10] = {};
    RegCloseKey(k);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyPath("monthfonts").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExA(k, "daylf", 0, REG_BINARY, shortFont, sizeof shortFont);
    // A text value where a block is expected; four bytes including the terminator.
    RegSetValueExA(k, "eventlf", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 4);
    RegCloseKey(k);

    AppSettings s;
    FontFields f;
    // Both month fonts start with the face "Current", so the test can see that the bad values left
    // them untouched.
    f.faceName = "Current";
    s.fonts.month[kMonthFontDay] = fontBlock(f);
    s.fonts.month[kMonthFontEvent] = fontBlock(f);
    PreferenceContext ctx;
    LoadAllPreferences(store_, s, ctx);
    EXPECT_EQ(s.newevent.alarmdays, 3);      // REG_DWORD is not text
    EXPECT_EQ(s.newevent.alarmhour, 8);      // "123" read bounded, then clamped
    EXPECT_EQ(s.newevent.emailto, "");       // too long for its field
    EXPECT_EQ(fontFields(s.fonts.month[kMonthFontDay]).faceName, "Current");
    EXPECT_EQ(fontFields(s.fonts.month[kMonthFontEvent]).faceName, "Current");
}

// Passwords must be stored in a form longer than 40 bytes that holds neither the plain text nor
// its plain hex, yet loading must give them back. The same holds in the ini file after a switch to
// portable mode.
TEST_F(RegistryFixture, PasswordsAreNotReadableInTheRegistryOrTheIniFile) {
    AppSettings s;
    s.mapi.smtppass = "Smtp-Secret-4711";
    s.mapi.pass = "Mapi-Secret-0815";
    PreferenceContext ctx;
    SaveAllPreferences(store_, s, ctx);

    DWORD type = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(rawValue("mapi", "smtppass", type, data));
    std::string raw(data.begin(), data.end());
    EXPECT_GT(raw.size(), 40u);
    EXPECT_EQ(raw.find("Smtp-Secret"), std::string::npos);
    EXPECT_EQ(raw.find("536D74702D536563726574"), std::string::npos);   // not mere hex either
    ASSERT_TRUE(rawValue("mapi", "pass", type, data));
    EXPECT_EQ(std::string(data.begin(), data.end()).find("Mapi-Secret"), std::string::npos);

    AppSettings back;
    LoadAllPreferences(store_, back, ctx);
    EXPECT_EQ(back.mapi.smtppass, "Smtp-Secret-4711");
    EXPECT_EQ(back.mapi.pass, "Mapi-Secret-0815");

    PortableSwitchContext pctx;
    pctx.programFolder = folder_;
    pctx.dataFolder = folder_ + "data\\";
    // The store is set to portable mode before EnablePortableMode writes tvprefs.txt into
    // programFolder.
    store_.setPortableMode(true);
    ASSERT_TRUE(EnablePortableMode(store_, back, pctx));
    std::string ini = fileText(folder_ + "tvprefs.txt");
    EXPECT_NE(ini.find("[mapi]"), std::string::npos);
    EXPECT_EQ(ini.find("Smtp-Secret"), std::string::npos);
    EXPECT_EQ(ini.find("Mapi-Secret"), std::string::npos);
    AppSettings portable;
    LoadAllPreferences(store_, portable, ctx);
    EXPECT_EQ(portable.mapi.smtppass, "Smtp-Secret-4711");

    // A value that was protected, but not for this user, reads as empty and
    // asks for the password again.
    const std::string elsewhere =
        "01000000D08C9DDF0115D1118C7A00C04FC297EB" "0102030405060708090A";
    store_.WritePrefString("mapi", "smtppass", elsewhere);
    LoadAllPreferences(store_, portable, ctx);
    EXPECT_EQ(portable.mapi.smtppass, "");
    EXPECT_TRUE(passwordMustBeEnteredAgain(portable, "smtppass"));
}

// What earlier versions stored (the SMTP password scrambled, the MAPI password
// as typed) is read once and replaced by the protected form right away.
TEST_F(RegistryFixture, OldPasswordFormsAreReadAndStoredProtected) {
    // Old SMTP form: each character is XORed with 0xA7. The MAPI password is written as plain
    // text.
    std::string smtp = "Old-Smtp-99";
    for (char& c : smtp) c = char(uint8_t(c) ^ 0xA7);   // the old scrambling
    store_.WritePrefString("mapi", "smtppass", smtp);
    store_.WritePrefString("mapi", "pass", "Old-Mapi-42");
    PreferenceContext ctx;
    AppSettings s;
    // Loading reads both old forms and rewrites them at once, so the raw values checked below are
    // already protected.
    LoadAllPreferences(store_, s, ctx);
    EXPECT_EQ(s.mapi.smtppass, "Old-Smtp-99");
    EXPECT_EQ(s.mapi.pass, "Old-Mapi-42");
    EXPECT_FALSE(passwordMustBeEnteredAgain(s, "smtppass"));
    for (const char* key : {"smtppass", "pass"}) {
        DWORD type = 0;
        std::vector<uint8_t> data;
        ASSERT_TRUE(rawValue("mapi", key, type, data)) << key;
        std::string raw(data.begin(), data.end());
        EXPECT_EQ(raw.find("Old-"), std::string::npos) << key;
        EXPECT_EQ(raw.find(smtp), std::string::npos) << key;
        // The hex of a block of the system's data protection.
        std::vector<uint8_t> block;
        // Decodes the stored text as hex pairs up to the first zero byte; for example "0A1F" gives
        // the bytes 10 and 31. The decoded block must be longer than 20 bytes and be recognized by
        // the platform protector.
        for (size_t i = 0; i + 1 < raw.size() && raw[i] && raw[i + 1]; i += 2)
            block.push_back(uint8_t(std::stoi(raw.substr(i, 2), nullptr, 16)));
        EXPECT_GT(block.size(), 20u) << key;
        EXPECT_TRUE(platformSecretProtector().recognizes(block)) << key;
    }
    // Plain bytes that begin 1, 0, 0, 0 must not be recognized.
    std::vector<uint8_t> notABlock = {1, 0, 0, 0, 'p', 'a', 's', 's', 'w', 'o', 'r', 'd', '1',
                                      '2', '3', '4', '5', '6', '7', '8', '9', '0'};
    EXPECT_FALSE(platformSecretProtector().recognizes(notABlock));
    AppSettings again;
    // A second load reads the values that are now protected and gives back the same passwords.
    LoadAllPreferences(store_, again, ctx);
    EXPECT_EQ(again.mapi.smtppass, "Old-Smtp-99");
    EXPECT_EQ(again.mapi.pass, "Old-Mapi-42");
}

// Settings and a few direct values go from the registry to the ini file and back. The calendar is
// moved each way through moveCalendarTo, no prompt is shown, and the "outlook" section is neither
// copied into the ini file nor removed from the registry.
TEST_F(RegistryFixture, PortableModeBothWaysLeavesTheAddInSectionAlone) {
    writeAddInSection();
    AppSettings original = sampleSettings();
    PreferenceContext ctx;
    ctx.windowState = original.windows.state = 1;
    SaveAllPreferences(store_, original, ctx);
    // Direct values that are not part of AppSettings must move both ways as well.
    store_.WritePrefInt("miscprefs", "CAT_WL", 123);
    store_.WritePrefInt("backup", "lastindex", 9);
    store_.WritePrefString("folders", "lastexp", "E:\\exports\\");

    std::vector<std::string> moves;
    PortableSwitchContext pctx;
    pctx.programFolder = folder_;
    pctx.dataFolder = folder_ + "data\\";
    pctx.preferences = ctx;
    // Records each destination instead of moving a file; the last check expects the program folder
    // first and then the data folder.
    pctx.moveCalendarTo = [&](const std::string& p) { moves.push_back(p); return true; };

    AppSettings live = original;
    store_.setPortableMode(true);
    ASSERT_TRUE(EnablePortableMode(store_, live, pctx));
    EXPECT_TRUE(prompt_.shown.empty());
    std::string ini = fileText(folder_ + "tvprefs.txt");
    EXPECT_EQ(ini.find("[outlook]"), std::string::npos);
    EXPECT_NE(ini.find("CAT_WL=123"), std::string::npos);
    expectAddInSectionIntact();

    AppSettings fromIni;
    LoadAllPreferences(store_, fromIni, ctx);
    // The differences expected after enabling: outen off, syncing inactive, and the data path in
    // the program folder.
    original.conduit.outen = 0;   // no Outlook syncing while portable
    original.outlookSyncActive = false;
    original.startup.currentDataPath = folder_ + "mydata.bdy";
    expectSame(original, fromIni);
    EXPECT_EQ(store_.ReadPrefInt("backup", "lastindex", 0), 9);

    // Changes while portable go to the file and come back.
    store_.WritePrefInt("backup", "lastindex", 10);
    store_.WritePrefInt("miscprefs", "CAT_WL", 124);
    live.newevent.alarmdays = 64;
    // The mode flag is cleared before ExitPortableMode, which then writes to the registry; the ini
    // file is expected to be gone afterwards.
    store_.setPortableMode(false);
    ASSERT_TRUE(ExitPortableMode(store_, live, pctx));
    EXPECT_TRUE(prompt_.shown.empty());
    EXPECT_EQ(GetFileAttributesA((folder_ + "tvprefs.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    expectAddInSectionIntact();
    EXPECT_EQ(store_.ReadPrefInt("backup", "lastindex", 0), 10);
    EXPECT_EQ(store_.ReadPrefInt("miscprefs", "CAT_WL", 0), 124);
    std::string lastexp;
    store_.ReadPrefString("folders", "lastexp", lastexp, "", 259);
    EXPECT_EQ(lastexp, "E:\\exports\\");
    AppSettings fromRegistry;
    LoadAllPreferences(store_, fromRegistry, ctx);
    // After exiting, the alarmdays change made while portable is kept, and the data path points
    // into the data folder.
    original.newevent.alarmdays = 64;
    original.startup.currentDataPath = folder_ + "data\\mydata.bdy";
    expectSame(original, fromRegistry);
    DWORD type = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(rawValue("monthfonts", "daylf", type, data));
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(moves, (std::vector<std::string>{folder_ + "mydata.bdy", folder_ + "data\\mydata.bdy"}));
}

// The program folder is on a drive that does not exist: enabling fails, the store leaves portable
// mode again, and a single prompt names the file that could not be created.
TEST_F(RegistryFixture, EnableFailsInAFolderThatCannotBeWritten) {
    PortableSwitchContext pctx;
    pctx.programFolder = "Q:\\no such drive\\";
    AppSettings s;
    store_.setPortableMode(true);
    EXPECT_FALSE(EnablePortableMode(store_, s, pctx));
    EXPECT_FALSE(store_.portableMode());
    ASSERT_EQ(prompt_.shown.size(), 1u);
    EXPECT_NE(prompt_.shown[0].find("Unable to create file: Q:\\no such drive\\tvprefs.txt"), std::string::npos);
}

TEST_F(RegistryFixture, DialogPlacementIsPulledBackOntoTheMonitor) {
    // The global store uses the registry, with the temp folder's ini path and portable mode off.
    configurePrefStore(prefStore(), makeRegistryBackend(), folder_ + "tvprefs.txt", false);
    HWND w = CreateWindowExA(0, "STATIC", "placement", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(w);
    MoveWindow(w, 100, 120, 400, 300, FALSE);
    // Placement goes to miscprefs as FIND_WL, FIND_WB and so on; a window at 100, 120 that is 400
    // by 300 gives WL 100 and WB 420, that is 120 + 300.
    SaveWindowPlacement(w, "FIND");
    EXPECT_EQ(prefStore().ReadPrefInt("miscprefs", "FIND_WL", 0), 100);
    EXPECT_EQ(prefStore().ReadPrefInt("miscprefs", "FIND_WB", 0), 420);

    // Saved on a monitor to the right that is no longer there.
    storeWindowPlacement(prefStore(), "FIND", PlacementRect{5000, 100, 5400, 400});
    RECT out{};
    // The 400-pixel-wide rectangle at x 5000 is pulled left until 320 of its pixels lie on the
    // screen, keeping its width and top; on a screen 1024 wide, left becomes 704. The window
    // itself is moved there too.
    RestoreWindowPlacement(w, &out, "FIND", nullptr);
    int screenW = GetSystemMetrics(SM_CXSCREEN);
    EXPECT_EQ(out.left, screenW - 320);   // 80 % of the 400 pixels stay on the screen
    EXPECT_EQ(out.right - out.left, 400);
    EXPECT_EQ(out.top, 100);
    RECT now{};
    GetWindowRect(w, &now);
    EXPECT_EQ(now.left, out.left);
    EXPECT_EQ(now.bottom, out.bottom);
    DestroyWindow(w);
}

}  // namespace
}  // namespace tavrin
