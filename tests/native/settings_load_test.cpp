// Loading and saving every preference: the key table round trip, the load
// rules and the differences of the save.
#include <gtest/gtest.h>

#include "tests/shared/settings_compare.h"

#include <cstring>
#include <set>

#include "app/settings/ini_file.h"
#include "app/settings/preferences.h"
#include "app/settings/settings_reader.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

// Protection a test can see through: a marker and the bytes inverted.
class FakeProtector : public SecretProtector {
public:
    // When set, protect fails, which lets a test check what a save does when protection is
    // refused.
    bool refuse = false;
    // The block is the four marker bytes "PROT" followed by each byte of the text inverted, so the
    // test can see that protection happened.
    bool protect(const std::string& plain, std::vector<uint8_t>& block) override {
        if (refuse) return false;
        block = {'P', 'R', 'O', 'T'};
        for (char c : plain) block.push_back(uint8_t(~c));
        return true;
    }
    // Only blocks that start with "PROT" unprotect. Blocks that are shorter or carry another
    // marker fail, and the text is cleared before decoding.
    bool unprotect(const std::vector<uint8_t>& block, std::string& plain) override {
        if (block.size() < 4 || std::memcmp(block.data(), "PROT", 4) != 0) return false;
        plain.clear();
        for (size_t i = 4; i < block.size(); ++i) plain.push_back(char(~block[i]));
        return true;
    }
    // "PROX": protected the same way for another user; never unprotects here.
    bool recognizes(const std::vector<uint8_t>& block) override {
        // "PROX" blocks count as protected but cannot be unprotected. This is how the tests build
        // a password stored for another user.
        return block.size() >= 4 && (std::memcmp(block.data(), "PROT", 4) == 0 ||
                                     std::memcmp(block.data(), "PROX", 4) == 0);
    }
};

// Writes each byte as two uppercase hex digits, high nibble first, matching the hex text checked
// at the "50524F54" prefix below.
std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// The protected form of the fake for another user ("PROX" + inverted bytes).
std::string protectedElsewhere(const std::string& plain) {
    // Stored as hex text, so it looks like a real protected value that recognizes() accepts but
    // unprotect() refuses.
    std::string block = "PROX";
    for (char c : plain) block.push_back(char(~c));
    return hexOf(block);
}

// The old scrambled form of an SMTP password, computed here byte by byte.
std::string scrambled(const std::string& plain) {
    // XOR with 0xA7 on each byte, so applying it twice gives back the original text.
    std::string out;
    for (unsigned char c : plain) out.push_back(char(c ^ 0xA7));
    return out;
}

// Gives a distinct int for each table key (1000 + its position), except for keys whose load rules
// would clamp or replace such a number. Those get values the rules keep, so a round trip compares
// equal.
int32_t sampleInt(const PrefKey& k, int n) {
    std::string id = std::string(k.section()) + "/" + k.name;
    // Values the load rules leave alone.
    if (id == "newevent/alarmdays") return 42;
    if (id == "newevent/alarmhour") return 17;
    if (id == "newevent/alarmmin") return 45;
    if (id == "view/startweek") return 1;
    if (id == "view/startweekend") return 5;
    if (id == "view/displayoptions") return 0x31;
    if (id == "google/gsync_advopt") return 0x15;
    if (id == "dayweekview/gridminutes") return 15;
    if (id == "conduit/outen" || id == "conduit/outinst") return 1;
    // List order keys get the reversed order, a valid permutation. A duplicate or out-of-range
    // order would be replaced by the default on load.
    if (k.name.rfind("lvo", 0) == 0 && std::strcmp(k.section(), "list") == 0)
        return kListColumns - 1 - k.index;
    return 1000 + n;
}

// Makes a font block whose height, width, weight, character set and face name all depend on n, so
// fonts of different keys never compare equal by chance.
FontBlock sampleFont(int n) {
    FontFields f;
    f.height = -n;
    f.width = n / 2;
    f.weight = 400 + n;
    f.italic = 1;
    f.charSet = uint8_t(n);
    f.pitchAndFamily = 0x22;
    f.faceName = "Face " + std::to_string(n);
    return fontBlock(f);
}

// Every value of the table set to something distinct and valid.
AppSettings sampleSettings() {
    // Every held key is given a distinct, valid value. Legacy, direct and write-only keys are
    // skipped because AppSettings does not hold them in a form that loads back. Text is cut to the
    // entry size minus one so it fits with its terminator. The version fields are set to what a
    // save writes (toolbar 1, list layout 3), and two subscription records are filled with a byte
    // pattern.
    AppSettings s;
    int n = 0;
    for (const PrefKey& k : prefKeys()) {
        ++n;
        if (k.has(kPrefLegacy) || k.has(kPrefDirect) || k.has(kPrefWriteOnly)) continue;
        switch (k.kind()) {
        case PrefKind::Int: *k.intField(s) = sampleInt(k, n); break;
        case PrefKind::Text: {
            std::string v = "v" + std::to_string(n) + " " + k.name + " \\path";
            *k.textField(s) = v.substr(0, k.entry->size - 1);
            break;
        }
        case PrefKind::Font: {
            FontBlock f = sampleFont(n);
            std::memcpy(k.blockField(s), f.data(), f.size());
            break;
        }
        case PrefKind::IntBlock:
            // The alarm column order is set to 8 down to 0, a permutation that loads back
            // unchanged.
            for (int i = 0; i < kAlarmListColumns; ++i) s.alarmlist.colmord[i] = 8 - i;
            break;
        default: break;
        }
    }
    s.subscriptions.count = 2;
    s.subscriptions.data.resize(2 * kSubscriptionRecordSize);
    for (size_t i = 0; i < s.subscriptions.data.size(); ++i) s.subscriptions.data[i] = uint8_t(i * 7);
    s.list.listfieldversion = 3;
    s.toolbar.version = 1;
    s.mapi.smtppass = "smtp secret 123";
    s.mapi.pass = "mapi secret";
    return s;
}

// Forwards to the shared field-by-field comparison, so each test names its settings pair the same
// way.
void expectSame(AppSettings& a, AppSettings& b) { test::expectSameSettings(a, b); }

// The store owns an in-memory backend. memory_ keeps a raw pointer to it, so tests can read and
// delete raw stored values behind the store. The context supplies the folders that
// machine-dependent defaults are built from, and the fake protector for passwords.
class LoadFixture : public ::testing::Test {
protected:
    test::TestEnv env_;
    test::TempDir dir_;
    FakeProtector protector_;
    PreferenceContext ctx_;
    MemoryPrefBackend* memory_ = nullptr;
    PrefStore store_;

    LoadFixture() {
        auto m = std::make_unique<MemoryPrefBackend>();
        memory_ = m.get();
        store_ = PrefStore(std::move(m), nullptr);
        ctx_.protector = &protector_;
        ctx_.programFolder = "D:\\Apps\\Tavrin\\";
        ctx_.windowsFolder = "C:\\WINDOWS";
        ctx_.documentsFolder = "C:\\Users\\kim\\Documents";
    }
    // Each load starts from fresh settings, so keys missing from the store get the table defaults
    // and not values left over from a previous load.
    AppSettings load(LoadReport* report = nullptr) {
        AppSettings s;
        LoadReport r = LoadAllPreferences(store_, s, ctx_);
        if (report) *report = r;
        return s;
    }
    void set(const char* section, const char* key, int32_t v) { store_.WritePrefInt(section, key, v); }
};

// Keys must be unique by section and lowercased name, so two spellings of one key cannot both
// exist. findPrefKey must return the table entry itself. Every key that AppSettings holds must map
// to an int, text or block field.
TEST(PrefTable, CoversEveryKeyOnce) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const PrefKey& k : prefKeys()) {
        std::string s = k.section(), n = k.name;
        for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.emplace(s, n).second) << s << "/" << k.name;
        EXPECT_EQ(findPrefKey(s, k.name), &k);
        bool held = !k.has(kPrefDirect) && !k.has(kPrefWriteOnly) && k.kind() != PrefKind::Subscriptions;
        if (held) {
            AppSettings a;
            EXPECT_TRUE(k.intField(a) || k.textField(a) || k.blockField(a)) << s << "/" << k.name;
        }
    }
    // every key of the master list, prompts/updatehost, the download limits
    // subscriptions/maxkb and subscriptions/timeout, and the token wait mapi/oauthwait
    EXPECT_EQ(prefKeys().size(), 388u);
    EXPECT_FALSE(isApplicationSection("outlook"));
    EXPECT_TRUE(isApplicationSection("MiscPrefs"));
    EXPECT_EQ(applicationSections().size(), 24u);
}

// A full save and load through an INI file must give back every held value, including the window
// state taken from the context. Direct keys are then checked through the store alone. Finally the
// raw file is searched to show neither password appears as typed.
TEST_F(LoadFixture, EveryKeyRoundTripsThroughTheIniFile) {
    std::string path = dir_.file("tvprefs.txt");
    PrefStore ini(std::make_unique<IniPrefBackend>(path), nullptr);
    AppSettings written = sampleSettings();
    ctx_.windowState = written.windows.state = 3;
    ASSERT_TRUE(SaveAllPreferences(ini, written, ctx_));

    AppSettings read;
    LoadAllPreferences(ini, read, ctx_);
    expectSame(written, read);

    // Keys that live only in the store round-trip as themselves.
    for (const PrefKey& k : prefKeys()) {
        if (!k.has(kPrefDirect)) continue;
        if (k.kind() == PrefKind::Int) {
            ini.WritePrefInt(k.section(), k.name, 7000 + k.index);
            EXPECT_EQ(ini.ReadPrefInt(k.section(), k.name, -1), 7000 + k.index) << k.name;
        } else {
            ini.WritePrefString(k.section(), k.name, "E:\\Exports\\");
            std::string v;
            ini.ReadPrefString(k.section(), k.name, v, "", k.entry->size);
            EXPECT_EQ(v, "E:\\Exports\\");
        }
    }
    // The file never holds a password as typed.
    std::vector<uint8_t> bytes = test::readFileBytes(path);
    std::string file(bytes.begin(), bytes.end());
    EXPECT_EQ(file.find("smtp secret"), std::string::npos);
    EXPECT_EQ(file.find("mapi secret"), std::string::npos);
}

// The same round trip through the in-memory tree. Outlook syncing reads as active because the
// sample values set both conduit outen and outinst to 1.
TEST_F(LoadFixture, EveryKeyRoundTripsThroughTheRegistryTree) {
    AppSettings written = sampleSettings();
    written.windows.state = ctx_.windowState = 2;
    SaveAllPreferences(store_, written, ctx_);
    AppSettings read = load();
    expectSame(written, read);
    EXPECT_TRUE(read.outlookSyncActive);
}

// With an empty store, every value comes from the table, and atboot reports that it was never
// stored. Folder defaults are built from the context, for example the Windows folder plus Media.
// List width 28 stays -1. The default order puts column 28 right after column 2, at index 3. A
// missing listfieldversion loads as 0, the old layout.
TEST_F(LoadFixture, FirstRunGivesTheTableDefaults) {
    LoadReport report;
    AppSettings s = load(&report);
    EXPECT_TRUE(report.atbootNeverStored);
    EXPECT_EQ(s.newevent.alarmdays, 3);
    EXPECT_EQ(s.newevent.alarmhour, 8);
    EXPECT_EQ(s.view.calendarView, 3);
    EXPECT_EQ(s.view.displayoptions, 12);
    EXPECT_EQ(s.google.advopt, 5);
    EXPECT_EQ(s.prompts.askexit, 1);
    EXPECT_EQ(s.toolbar.btn[11], 1);
    EXPECT_EQ(s.toolbar.btn[12], 0);
    EXPECT_EQ(s.list.displayed[8], 1);
    EXPECT_EQ(s.list.displayed[9], 0);
    EXPECT_EQ(s.list.width[28], -1);
    EXPECT_EQ(s.windows.customColors[0], 0xC8D0D4);
    EXPECT_EQ(s.windows.customColors[15], 0xBCE2FE);
    EXPECT_EQ(s.windows.colors[kColorSegment], 0xF0F0F0);   // the button face
    EXPECT_EQ(s.windows.position, "-1,-1");
    EXPECT_EQ(s.wallpaper.lastDataPath, "never");
    EXPECT_EQ(s.wallpaper.background, 0x763B0A);
    EXPECT_EQ(s.alarmlist.defsnooze, "5 minutes");
    EXPECT_EQ(s.mapi.defSubject[2], "Scheduled Event: <Name>");
    EXPECT_EQ(s.mapi.port, -1);
    EXPECT_EQ(s.mapi.smtpSecurity, 0);
    EXPECT_EQ(s.folders.wav, "C:\\WINDOWS\\Media");
    EXPECT_EQ(s.folders.include, "D:\\Apps\\Tavrin\\E-Mail Include Templates");
    EXPECT_EQ(s.folders.icalendar, "c:\\");
    EXPECT_EQ(s.folders.cleanafter, 90);
    EXPECT_EQ(s.conduit.outen, 1);
    EXPECT_FALSE(s.outlookSyncActive);
    EXPECT_EQ(s.subscriptions.count, 0);
    EXPECT_EQ(s.alarmlist.colmord[8], 8);
    int32_t order[kListColumns];
    defaultListOrder(order);
    EXPECT_EQ(std::vector<int32_t>(s.list.order, s.list.order + kListColumns),
              std::vector<int32_t>(order, order + kListColumns));
    EXPECT_EQ(s.list.order[3], 28);
    EXPECT_EQ(s.list.order[4], 3);
    EXPECT_EQ(s.list.listfieldversion, 0);   // never stored: an old layout
    EXPECT_EQ(s.toolbar.version, 1);
}

// Without a media folder the WAV folder is the Windows folder itself. A documents default gets a
// trailing backslash, and with no documents folder it falls back to "C:\".
TEST_F(LoadFixture, NoMediaFolderGivesTheWindowsFolder) {
    ctx_.mediaFolderExists = false;
    EXPECT_EQ(load().folders.wav, "C:\\WINDOWS");
    EXPECT_EQ(machineDefaultText(PrefDefaultFrom::DocumentsFolder, ctx_), "C:\\Users\\kim\\Documents\\");
    ctx_.documentsFolder.clear();
    EXPECT_EQ(machineDefaultText(PrefDefaultFrom::DocumentsFolder, ctx_), "C:\\");
}

// For many keys, the value already in the settings serves as the default when the store has no
// value. Keys with a fixed default, such as alarmdays, are reset to it anyway: 55 becomes 3.
TEST_F(LoadFixture, CurrentValuesServeAsDefaults) {
    AppSettings s;
    s.windows.colors[kColorMonthHeader] = 0x123456;
    s.view.dlgsize = 10;
    s.fonts.month[kMonthFontDay] = sampleFont(9);
    s.folders.attach = "E:\\att";
    s.newevent.alarmdays = 55;   // a fixed default: not taken from here
    LoadAllPreferences(store_, s, ctx_);
    EXPECT_EQ(s.windows.colors[kColorMonthHeader], 0x123456);
    EXPECT_EQ(s.view.dlgsize, 10);
    EXPECT_EQ(fontFields(s.fonts.month[kMonthFontDay]).faceName, "Face 9");
    EXPECT_EQ(s.folders.attach, "E:\\att");
    EXPECT_EQ(s.newevent.alarmdays, 3);
}

struct ClampCase {
    const char* section;
    const char* key;
    int32_t stored;
    int32_t loaded;
};

class ClampTest : public LoadFixture, public ::testing::WithParamInterface<ClampCase> {};

// Each case stores one raw int, loads, and reads the result through the table's field for that
// key.
TEST_P(ClampTest, LoadsAsListed) {
    const ClampCase& c = GetParam();
    set(c.section, c.key, c.stored);
    AppSettings s = load();
    const PrefKey* k = findPrefKey(c.section, c.key);
    ASSERT_TRUE(k);
    EXPECT_EQ(*k->intField(s), c.loaded);
}

// Out-of-range values get a fixed replacement: alarmhour outside 0–23 becomes 8, alarmdays outside
// 0–99 becomes 0, alarmmin 60 becomes 0, and gridminutes 20 or 0 becomes 30. displayoptions 1
// loads as 9 and 0 as 8. gsync_advopt 6 and 7 lose 0x2, while 2 alone keeps it. A sort value of -1
// becomes 1, except sortcolalm, which keeps -1.
INSTANTIATE_TEST_SUITE_P(
    Rules, ClampTest,
    ::testing::Values(
        ClampCase{"newevent", "alarmhour", 24, 8}, ClampCase{"newevent", "alarmhour", -1, 8},
        ClampCase{"newevent", "alarmhour", 23, 23}, ClampCase{"newevent", "alarmdays", 100, 0},
        ClampCase{"newevent", "alarmdays", -1, 0}, ClampCase{"newevent", "alarmdays", 99, 99},
        ClampCase{"newevent", "alarmmin", 60, 0}, ClampCase{"newevent", "alarmmin", 59, 59},
        ClampCase{"dayweekview", "gridminutes", 20, 30}, ClampCase{"dayweekview", "gridminutes", 0, 30},
        ClampCase{"dayweekview", "gridminutes", 60, 60}, ClampCase{"dayweekview", "gridminutes", 5, 5},
        ClampCase{"view", "startweekend", 7, 6}, ClampCase{"view", "startweekend", 0, 0},
        ClampCase{"view", "startweek", 7, 0}, ClampCase{"view", "startweek", -3, 0},
        ClampCase{"view", "startweek", 6, 6},
        ClampCase{"view", "displayoptions", 1, 9}, ClampCase{"view", "displayoptions", 0x14, 0x14},
        ClampCase{"view", "displayoptions", 0, 8}, ClampCase{"view", "displayoptions", 0x40, 0x40},
        ClampCase{"google", "gsync_advopt", 6, 4}, ClampCase{"google", "gsync_advopt", 2, 2},
        ClampCase{"google", "gsync_advopt", 7, 5},
        ClampCase{"list", "sortasc", -1, 1}, ClampCase{"list", "sortcol", -1, 1},
        ClampCase{"list", "sortascfind", -1, 1}, ClampCase{"list", "sortcolfind", -1, 1},
        ClampCase{"list", "sortcol", 0, 0}, ClampCase{"list", "sortcolalm", -1, -1}));

// Any stored atboot, even 0, means the store is not from a first run.
TEST_F(LoadFixture, StoredAtbootIsNotFirstRun) {
    set("startup", "atboot", 0);
    LoadReport r;
    AppSettings s = load(&r);
    EXPECT_FALSE(r.atbootNeverStored);
    EXPECT_EQ(s.startup.atboot, 0);
}

// The legacy background colour is only the default for the segment colour. Once colorSegment is
// stored, it wins.
TEST_F(LoadFixture, LegacyBackgroundColourIsTheSegmentDefault) {
    set("windows", "backgroundcolor", 0x112233);
    EXPECT_EQ(load().windows.colors[kColorSegment], 0x112233);
    set("windows", "colorSegment", 0x445566);
    EXPECT_EQ(load().windows.colors[kColorSegment], 0x445566);
}

// The legacy SSL switch maps only 1 to security 1, and 2 gives 0. A stored SMTPSecurity then
// overrides it.
TEST_F(LoadFixture, LegacySslSwitchIsTheSecurityDefault) {
    set("mapi", "useSSLSMTP", 1);
    EXPECT_EQ(load().mapi.smtpSecurity, 1);
    set("mapi", "useSSLSMTP", 2);
    EXPECT_EQ(load().mapi.smtpSecurity, 0);
    set("mapi", "SMTPSecurity", 2);
    EXPECT_EQ(load().mapi.smtpSecurity, 2);
}

// Legacy font text is "height,weight,italic,face" and is applied over the current font. The face
// stops at the first blank and at 31 characters. A field that is not a number, such as "bold",
// leaves that field unchanged. Fields the text does not mention, such as the character set, stay
// as they were. When the binary "lf" key exists, its block replaces the font whole.
TEST_F(LoadFixture, LegacyFontTextIsReadAndTheBlockReplacesIt) {
    AppSettings s;
    FontFields base;
    base.height = -11;
    base.weight = 400;
    base.faceName = "Tahoma";
    base.charSet = 1;
    s.fonts.month[kMonthFontMonthYear] = fontBlock(base);
    s.fonts.year[kYearFontEvent] = fontBlock(base);
    s.fonts.printList = fontBlock(base);
    store_.WritePrefString("monthfonts", "monthyear", "-16,700,1,Arial Narrow");
    store_.WritePrefString("yearfonts", "event", "-9,bold");
    store_.WritePrefString("printfonts", "list", "-20,600,0,AVeryLongFaceNameThatGoesOnAndOnForever");
    LoadAllPreferences(store_, s, ctx_);
    FontFields f = fontFields(s.fonts.month[kMonthFontMonthYear]);
    EXPECT_EQ(f.height, -16);
    EXPECT_EQ(f.weight, 700);
    EXPECT_EQ(f.italic, 1);
    EXPECT_EQ(f.faceName, "Arial");   // ends at the first blank
    EXPECT_EQ(f.charSet, 1);          // the rest of the record stays
    FontFields partial = fontFields(s.fonts.year[kYearFontEvent]);
    EXPECT_EQ(partial.height, -9);
    EXPECT_EQ(partial.weight, 400);
    EXPECT_EQ(partial.faceName, "Tahoma");
    EXPECT_EQ(fontFields(s.fonts.printList).faceName, std::string("AVeryLongFaceNameThatGoesOnAndOnForever").substr(0, 31));

    FontBlock block = sampleFont(3);
    store_.WritePrefBinary("monthfonts", "monthyearlf", block.data(), block.size());
    AppSettings t;
    t.fonts.month[kMonthFontMonthYear] = fontBlock(base);
    LoadAllPreferences(store_, t, ctx_);
    EXPECT_EQ(t.fonts.month[kMonthFontMonthYear], block);
}

// A stored block with no terminator in its face name still loads with byte 59 set to 0, so the
// face name is cut to 31 characters.
TEST_F(LoadFixture, FontFaceNameIsAlwaysTerminated) {
    FontBlock block;
    block.fill('A');
    store_.WritePrefBinary("dayweekfonts", "Header", block.data(), block.size());
    AppSettings s = load();
    EXPECT_EQ(s.fonts.dayWeek[kDayWeekFontHeader][59], 0);
    EXPECT_EQ(fontFields(s.fonts.dayWeek[kDayWeekFontHeader]).faceName, std::string(31, 'A'));
}

// Legacy 1-based widthcolN keys are defaults for the 0-based lvw keys. widthcol1 gives width[0].
// For width[8], the stored lvw8 (95) wins over widthcol9 (90). Columns with neither key stay -1.
TEST_F(LoadFixture, LegacyColumnWidthsAreTheDefaultsOfTheNewOnes) {
    set("list", "widthcol1", 120);
    set("list", "widthcol9", 90);
    set("list", "lvw8", 95);
    AppSettings s = load();
    EXPECT_EQ(s.list.width[0], 120);
    EXPECT_EQ(s.list.width[8], 95);
    EXPECT_EQ(s.list.width[1], -1);
}

// Writes the order as lvo0, lvo1, ... and then the layout version with it.
void storeOrder(PrefStore& store, const std::vector<int32_t>& order, int version) {
    for (size_t i = 0; i < order.size(); ++i)
        store.WritePrefInt("list", "lvo" + std::to_string(i), order[i]);
    store.WritePrefInt("list", "listfieldversion", version);
}

std::vector<int32_t> defaultOrder() {
    std::vector<int32_t> o(kListColumns);
    defaultListOrder(o.data());
    return o;
}

// An order saved before column 28 existed, meaning version 2 or 0 or no version at all, has -1 in
// its last slot. On load, 28 is put right after wherever column 2 is and the -1 is dropped. The
// identity order therefore becomes the default order.
TEST_F(LoadFixture, OldColumnOrderGetsColumn28AfterColumn2) {
    std::vector<int32_t> old(kListColumns);
    for (int i = 0; i < 28; ++i) old[i] = i;
    old[28] = -1;
    storeOrder(store_, old, 2);
    AppSettings s = load();
    EXPECT_EQ(std::vector<int32_t>(s.list.order, s.list.order + kListColumns), defaultOrder());

    // Column 2 elsewhere: 28 follows it wherever it is.
    std::vector<int32_t> moved = {5, 2, 0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                  19, 20, 21, 22, 23, 24, 25, 26, 27, -1};
    storeOrder(store_, moved, 0);
    s = load();
    std::vector<int32_t> expected = {5, 2, 28, 0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    EXPECT_EQ(std::vector<int32_t>(s.list.order, s.list.order + kListColumns), expected);

    // A store from before the layout version existed has no listfieldversion
    // at all: its order is upgraded the same way.
    memory_->deleteSection("list");
    for (int i = 0; i < kListColumns; ++i)
        store_.WritePrefInt("list", "lvo" + std::to_string(i), moved[size_t(i)]);
    s = load();
    EXPECT_EQ(s.list.listfieldversion, 0);
    EXPECT_EQ(std::vector<int32_t>(s.list.order, s.list.order + kListColumns), expected);
}

// A current-version order is kept as stored, but a single duplicate, or a value outside the column
// range such as 29, replaces the whole order with the default.
TEST_F(LoadFixture, CurrentColumnOrderIsKeptAndABrokenOneReplaced) {
    std::vector<int32_t> reversed(kListColumns);
    for (int i = 0; i < kListColumns; ++i) reversed[i] = kListColumns - 1 - i;
    storeOrder(store_, reversed, 3);
    AppSettings s = load();
    EXPECT_EQ(std::vector<int32_t>(s.list.order, s.list.order + kListColumns), reversed);

    std::vector<int32_t> dup = reversed;
    dup[0] = 5;   // 5 twice
    storeOrder(store_, dup, 3);
    s = load();
    EXPECT_EQ(std::vector<int32_t>(s.list.order, s.list.order + kListColumns), defaultOrder());

    std::vector<int32_t> outside = reversed;
    outside[3] = 29;
    storeOrder(store_, outside, 3);
    s = load();
    EXPECT_EQ(std::vector<int32_t>(s.list.order, s.list.order + kListColumns), defaultOrder());
}

// The alarm column order is nine little-endian 32-bit ints. Putting 3 in slot 4 makes a duplicate,
// so the whole order falls back to 0..8.
TEST_F(LoadFixture, AlarmColumnOrderMustBeAPermutation) {
    std::vector<uint8_t> bytes(36, 0);
    for (int i = 0; i < 9; ++i) bytes[4 * i] = uint8_t(i == 4 ? 3 : i);
    store_.WritePrefBinary("alarmlist", "colmord", bytes.data(), bytes.size());
    AppSettings s = load();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.alarmlist.colmord[i], i);
}

// Subscriptions load only when nCount matches the records in v1Data. A count without data, more
// records announced than stored, or a zero, negative or huge count all load as none, with empty
// data.
TEST_F(LoadFixture, Subscriptions) {
    set("subscriptions", "nCount", 3);   // no v1Data
    EXPECT_EQ(load().subscriptions.count, 0);

    std::vector<uint8_t> two(2 * kSubscriptionRecordSize, 0x5A);
    store_.WritePrefBinary("subscriptions", "v1Data", two.data(), two.size());
    EXPECT_EQ(load().subscriptions.count, 0);   // three announced, two stored

    set("subscriptions", "nCount", 2);
    AppSettings s = load();
    EXPECT_EQ(s.subscriptions.count, 2);
    EXPECT_EQ(s.subscriptions.data, two);

    for (int32_t absurd : {0, -4, 0x7FFFFFFF, 100000}) {
        set("subscriptions", "nCount", absurd);
        s = load();
        EXPECT_EQ(s.subscriptions.count, 0) << absurd;
        EXPECT_TRUE(s.subscriptions.data.empty()) << absurd;
    }
}

// In portable mode the INI values are read, but Outlook syncing is forced off. The report still
// tells whether the store held the pairing as enabled, so start-up can undo it.
TEST_F(LoadFixture, PortableModeSwitchesOutlookSyncingOff) {
    set("conduit", "outinst", 1);
    set("conduit", "outen", 1);
    EXPECT_TRUE(load().outlookSyncActive);
    auto ini = std::make_unique<IniPrefBackend>(dir_.file("tvprefs.txt"));
    ini->writeText("conduit", "outinst", "1");
    ini->writeText("conduit", "outen", "1");
    store_.setIni(std::move(ini));
    store_.setPortableMode(true);
    LoadReport report;
    AppSettings s = load(&report);
    EXPECT_EQ(s.conduit.outen, 0);
    EXPECT_FALSE(s.outlookSyncActive);
    // The pairing the store held is reported, for the start-up check to undo.
    EXPECT_TRUE(report.outlookPairedAsStored);
    store_.ini()->writeText("conduit", "outen", "0");
    load(&report);
    EXPECT_FALSE(report.outlookPairedAsStored);
}

// A saved password is stored as hex text of the protected block, never as typed, while the
// settings in memory keep it plain. Loading gives back both passwords.
TEST_F(LoadFixture, PasswordsAreStoredProtected) {
    AppSettings s;
    s.mapi.smtppass = "hunter2";
    s.mapi.pass = "letmein";
    SaveAllPreferences(store_, s, ctx_);
    std::string stored;
    ASSERT_TRUE(memory_->readText("mapi", "smtppass", stored, 10000));
    EXPECT_EQ(stored.find("hunter2"), std::string::npos);
    EXPECT_EQ(stored.substr(0, 8), "50524F54");   // hex of the protected block
    EXPECT_EQ(s.mapi.smtppass, "hunter2");       // still plain in memory
    AppSettings back = load();
    EXPECT_EQ(back.mapi.smtppass, "hunter2");
    EXPECT_EQ(back.mapi.pass, "letmein");
}

// Every form a stored password can have: the protected one of this computer,
// the old forms of earlier versions (the SMTP password scrambled, the MAPI
// password as typed), read once and stored protected at once, and a protected
// value this computer cannot read, which reads empty, says so, and stays
// stored for the computer that can read it.
TEST_F(LoadFixture, PasswordsInEveryStoredForm) {
    // rewrittenProtected means the load itself stores the value again, in protected form.
    struct Case {
        const char* what;
        const char* key;
        std::string stored;
        std::string expected;
        bool enterAgain;
        bool rewrittenProtected;   // false: the stored text stays as it was
    };
    const Case cases[] = {
        {"protected smtp", "smtppass", secretToStored("hunter2", protector_), "hunter2", false, false},
        {"protected mapi", "pass", secretToStored("letmein", protector_), "letmein", false, false},
        {"old scrambled smtp", "smtppass", scrambled("hunter2"), "hunter2", false, true},
        {"old scrambled smtp, hex-like", "smtppass", scrambled("0BADF00D"), "0BADF00D", false, true},
        {"old plain mapi", "pass", "letmein", "letmein", false, true},
        {"old plain mapi, hex-like", "pass", "DEADBEEF", "DEADBEEF", false, true},
        {"smtp of another computer", "smtppass", protectedElsewhere("hunter2"), "", true, false},
        {"mapi of another computer", "pass", protectedElsewhere("letmein"), "", true, false},
        {"protected, too long", "smtppass", secretToStored(std::string(300, 'x'), protector_), "",
         true, false},
        {"protected, 255 in a 254 field", "pass", secretToStored(std::string(255, 'y'), protector_),
         "", true, false},
        {"nothing", "smtppass", "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The section is cleared for each case, so the other password key from a previous case
        // cannot change the result.
        memory_->deleteSection("mapi");
        store_.WritePrefString("mapi", c.key, c.stored);
        AppSettings s = load();
        const std::string& field = std::string(c.key) == "pass" ? s.mapi.pass : s.mapi.smtppass;
        EXPECT_EQ(field, c.expected);
        EXPECT_EQ(passwordMustBeEnteredAgain(s, c.key), c.enterAgain);
        std::string now;
        // kSecretStoredMax is used so the raw value, not the settings field, is compared against
        // what was stored.
        memory_->readText("mapi", c.key, now, kSecretStoredMax);
        if (c.rewrittenProtected) {
            EXPECT_EQ(now, secretToStored(c.expected, protector_));
            EXPECT_EQ(now.find(c.expected), std::string::npos);
        } else {
            EXPECT_EQ(now, c.stored);
        }
        // A save leaves a password of another computer as it is stored...
        ASSERT_TRUE(SaveAllPreferences(store_, s, ctx_));
        memory_->readText("mapi", c.key, now, kSecretStoredMax);
        // A foreign protected value survives the save unchanged, because the empty field in memory
        // is not written over it.
        if (c.enterAgain) EXPECT_EQ(now, c.stored);
        // Both passwords read empty only when the case expects an empty password. The section
        // holds just this case's key.
        EXPECT_EQ(load().mapi.pass.empty() && load().mapi.smtppass.empty(), c.expected.empty());
        // ...until one is entered here.
        if (c.enterAgain) {
            // Entering a password clears the flag, and the next save then writes the new protected
            // value over the foreign one.
            passwordEntered(s, c.key, "typed here");
            EXPECT_FALSE(passwordMustBeEnteredAgain(s, c.key));
            ASSERT_TRUE(SaveAllPreferences(store_, s, ctx_));
            memory_->readText("mapi", c.key, now, kSecretStoredMax);
            EXPECT_EQ(now, secretToStored("typed here", protector_));
        }
    }
    EXPECT_FALSE(std::string(kPasswordEnterAgainNotice).empty());
}

TEST(SmtpPasswordScrambling, IsItsOwnInverseAndChangesEveryByte) {
    std::string text = "p@ss word 123";
    std::string once = text;
    ScrambleSmtpPassword(once);
    // Every byte must change. This holds for this text, whose bytes all differ from their XOR with
    // 0xA7.
    for (size_t i = 0; i < text.size(); ++i) EXPECT_NE(once[i], text[i]) << i;
    EXPECT_EQ(once, scrambled(text));
    ScrambleSmtpPassword(once);
    EXPECT_EQ(once, text);
}

// When protection is refused, an empty text is stored instead of the password as typed.
TEST_F(LoadFixture, PasswordIsDroppedRatherThanStoredPlainWhenProtectionFails) {
    protector_.refuse = true;
    AppSettings s;
    s.mapi.smtppass = "hunter2";
    SaveAllPreferences(store_, s, ctx_);
    std::string stored = "x";
    ASSERT_TRUE(memory_->readText("mapi", "smtppass", stored, 10000));
    EXPECT_EQ(stored, "");
}

// A save writes fixed versions (toolbar 1, list layout 3) whatever is in memory, and the window
// state from the context. It lets captureListColumns update the settings before the list widths
// are written. It blanks gsync_passw and writes no legacy keys. v1Data is not written when there
// are no subscriptions. Keys owned elsewhere, such as backup/lastindex, are left alone.
TEST_F(LoadFixture, SaveDifferences) {
    AppSettings s;
    s.toolbar.version = 7;
    s.list.listfieldversion = 1;
    s.windows.colors[kColorSegment] = 0x0A0B0C;
    s.subscriptions.count = 0;
    store_.WritePrefString("google", "gsync_passw", "old secret");
    ctx_.windowState = 3;
    bool captured = false;
    ctx_.captureListColumns = [&](AppSettings& a) {
        captured = true;
        a.list.width[0] = 321;
    };
    ASSERT_TRUE(SaveAllPreferences(store_, s, ctx_));
    EXPECT_TRUE(captured);
    EXPECT_EQ(store_.ReadPrefInt("list", "lvw0", 0), 321);
    EXPECT_EQ(store_.ReadPrefInt("toolbar", "version", 0), 1);
    EXPECT_EQ(store_.ReadPrefInt("list", "listfieldversion", 0), 3);
    EXPECT_EQ(store_.ReadPrefInt("windows", "state", 0), 3);
    std::string text = "x";
    EXPECT_TRUE(memory_->readText("google", "gsync_passw", text, 100));
    EXPECT_EQ(text, "");
    for (const char* legacy : {"backgroundcolor"})
        EXPECT_FALSE(memory_->readText("windows", legacy, text, 100));
    EXPECT_FALSE(memory_->readText("mapi", "useSSLSMTP", text, 100));
    EXPECT_FALSE(memory_->readText("monthfonts", "monthyear", text, 100));
    EXPECT_FALSE(memory_->readText("printfonts", "list", text, 100));
    EXPECT_FALSE(memory_->readText("list", "widthcol1", text, 100));
    // widthcol1 in the alarm list section is a current key and is written; only the list section's
    // widthcolN keys are legacy.
    EXPECT_TRUE(memory_->readText("alarmlist", "widthcol1", text, 100));
    std::vector<uint8_t> block;
    EXPECT_EQ(memory_->readBinary("subscriptions", "v1Data", block, 1 << 20), BinaryReadResult::NotFound);
    // Keys that belong to their users are not touched by the save.
    EXPECT_FALSE(memory_->readText("backup", "lastindex", text, 100));
    EXPECT_FALSE(memory_->readText("folders", "lastexp", text, 100));
}

// Damage affects only the damaged keys. A non-numeric hour gets its default. A font block with a
// wrong checksum or that is too short leaves the current font. Truncated subscription data loads
// as none. Over-long snooze text gets its default instead of being cut. A password protected for
// another user reads empty. Every other key in the same sections still loads.
TEST_F(LoadFixture, DamagedIniGivesDefaultsForTheDamagedKeys) {
    std::string path = dir_.file("tvprefs.txt");
    std::string file =
        "[newevent]\r\nalarmdays=12\r\nalarmhour=noon\r\n"
        "[monthfonts]\r\ndaylf=" + std::string(122, '0') + "01\r\n"   // checksum wrong
        "[yearfonts]\r\nyearlf=00112233\r\n"                            // block too short
        "[subscriptions]\r\nnCount=1\r\nv1Data=" + std::string(583, 'A') + "\r\n"  // truncated
        "[alarmlist]\r\ndefsnooze=" + std::string(5000, 'z') + "\r\n"
        "[mapi]\r\nsmtppass=50524F58FF\r\nserver=smtp.example.com\r\n";  // not for this user
    test::writeFileBytes(path, std::vector<uint8_t>(file.begin(), file.end()));
    PrefStore ini(std::make_unique<IniPrefBackend>(path), nullptr);
    AppSettings s;
    FontBlock current = sampleFont(1);
    s.fonts.month[kMonthFontDay] = current;
    s.fonts.year[kYearFontYear] = current;
    LoadAllPreferences(ini, s, ctx_);
    EXPECT_EQ(s.newevent.alarmdays, 12);
    EXPECT_EQ(s.newevent.alarmhour, 8);
    EXPECT_EQ(s.fonts.month[kMonthFontDay], current);
    EXPECT_EQ(s.fonts.year[kYearFontYear], current);
    EXPECT_EQ(s.subscriptions.count, 0);
    EXPECT_EQ(s.alarmlist.defsnooze, "5 minutes");
    EXPECT_EQ(s.mapi.smtppass, "");
    EXPECT_EQ(s.mapi.server, "smtp.example.com");
}

// The reader answers table keys from the settings in memory, with section and key matched without
// regard to case, and turns an int into text on request. Keys the table does not hold, such as
// backup/lastindex or outlook keys, are read from the store, and the given default is used when
// the store has nothing.
TEST_F(LoadFixture, ReaderAnswersFromSettingsAndTheStore) {
    AppSettings s = load();
    s.newevent.alarmdays = 9;
    s.startup.soundfile = "ding.wav";
    PreferenceReader reader(s, store_);
    // The override is created before env().settings is pointed at reader, which lives only as long
    // as this test.
    EnvOverride keep;
    env().settings = &reader;
    EXPECT_EQ(settingInt("newevent", "alarmdays", 3), 9);
    EXPECT_EQ(settingInt("NewEvent", "AlarmDays", 3), 9);
    EXPECT_EQ(settingText("startup", "soundfile", ""), "ding.wav");
    EXPECT_EQ(settingText("newevent", "alarmdays", ""), "9");
    store_.WritePrefInt("backup", "lastindex", 17);
    EXPECT_EQ(settingInt("backup", "lastindex", 0), 17);
    EXPECT_EQ(settingInt("backup", "count", 30), 30);
    store_.WritePrefInt("outlook", "addinkey", 4);
    EXPECT_EQ(settingInt("outlook", "addinkey", 0), 4);
    EXPECT_EQ(settingText("outlook", "nothing", "dflt"), "dflt");
}

}  // namespace
}  // namespace tavrin
