/*
 * Loads and saves every AppSettings value through a PrefStore by walking prefKeys in order, and
 * converts font blocks, protected secrets and int blocks on the way. LoadAllPreferences calls
 * loadKey for each stored key, taking its default from the machine context, from the value already
 * in the field, or from the table; applyLoadRules then clamps ranges and derives flags.
 * SaveAllPreferences calls saveKey for every key that is neither legacy nor direct. Both hold a
 * PrefStore::Batch for the whole walk. A password found unreadable on load stays as stored until
 * passwordEntered supplies a new one.
 */
#include "preferences.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/env.h"
#include "common/secret.h"

namespace tavrin {

namespace {

// The face name fills bytes 28 to 59 of the 60-byte font block, after the fixed fields that
// fontFields decodes.
constexpr size_t kFaceNameOffset = 28;
constexpr size_t kFaceNameSize = 32;

// Assembles by byte position, so a block reads the same on any host; putLE32 is the inverse, e.g.
// -1 becomes four 0xFF bytes.
int32_t getLE32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

void putLE32(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

// A protector supplied in the context takes precedence over the platform one.
SecretProtector& protectorOf(const PreferenceContext& ctx) {
    return ctx.protector ? *ctx.protector : platformSecretProtector();
}

// Adds a backslash unless the folder is empty or already ends in either separator: "C:\Windows"
// gives "C:\Windows\", and "" stays "".
std::string withBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

// Machine colour sources win. Otherwise a kPrefCurrent row with a field defaults to its current
// value, which is how an earlier legacy row seeds its replacement; every other row takes the table
// value.
int32_t defaultInt(const PrefKey& k, AppSettings& s, const PreferenceContext& ctx) {
    switch (k.entry->from) {
    case PrefDefaultFrom::SysButtonFace: return ctx.buttonFaceColor;
    case PrefDefaultFrom::SysWindowText: return ctx.windowTextColor;
    case PrefDefaultFrom::SysWindow: return ctx.windowColor;
    default: break;
    }
    if (k.has(kPrefCurrent) && k.intField(s)) return *k.intField(s);
    return k.tableInt();
}

std::string defaultText(const PrefKey& k, AppSettings& s, const PreferenceContext& ctx) {
    if (k.entry->from != PrefDefaultFrom::Table) return machineDefaultText(k.entry->from, ctx);
    if (k.has(kPrefCurrent) && k.textField(s)) return *k.textField(s);
    return k.entry->defText;
}

// The old font text "%d,%d,%d,%s": height, weight, italic, face name (up to the
// first blank, at most 31 characters). Fields are taken in order until one
// does not parse, as the old reader did.
void applyLegacyFontText(const std::string& text, FontBlock& block) {
    // Starting from the block's own fields means that any field the text lacks keeps its current
    // value.
    FontFields f = fontFields(block);
    size_t p = 0;
    auto readInt = [&](int32_t& out) {
        size_t q = p;
        while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
        size_t start = q;
        if (q < text.size() && (text[q] == '-' || text[q] == '+')) ++q;
        size_t digits = q;
        while (q < text.size() && text[q] >= '0' && text[q] <= '9') ++q;
        // A sign with no digit after it, or a number that parseLeadingInt rejects, stops the
        // parse; no blank may come before a comma.
        if (q == digits || !parseLeadingInt(text.substr(start, q - start), out)) return false;
        p = q;
        return true;
    };
    auto comma = [&] {
        if (p >= text.size() || text[p] != ',') return false;
        ++p;
        return true;
    };
    // Trace: "-13,400,1,Serif Bold" sets height -13, weight 400, italic 1 and face "Serif"; "12,x"
    // sets only the height.
    int32_t v;
    if (readInt(v)) {
        f.height = v;
        if (comma() && readInt(v)) {
            f.weight = v;
            if (comma() && readInt(v)) {
                f.italic = static_cast<uint8_t>(v);
                if (comma()) {
                    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
                    size_t e = p;
                    while (e < text.size() && text[e] != ' ' && text[e] != '\t') ++e;
                    // An empty name after the last comma leaves the face as it was; the cap of 31
                    // leaves room for the terminator.
                    if (e > p) f.faceName = text.substr(p, std::min<size_t>(e - p, kFaceNameSize - 1));
                }
            }
        }
    }
    block = fontBlock(f);
}

// Only the two mapi passwords track whether they could be read; for any other key callers get null
// and skip the flag.
bool* unreadableFlag(AppSettings& s, const std::string& key) {
    if (key == "pass") return &s.mapi.passUnreadable;
    if (key == "smtppass") return &s.mapi.smtppassUnreadable;
    return nullptr;
}

// True when order holds each of 0 to n - 1 exactly once: {0,2,1} passes, while {0,0,2} or any
// negative value fails. n must not exceed 64, the size of seen.
bool validPermutation(const int32_t* order, int n) {
    bool seen[64] = {};
    for (int i = 0; i < n; ++i) {
        if (order[i] < 0 || order[i] >= n || seen[order[i]]) return false;
        seen[order[i]] = true;
    }
    return true;
}

// Relies on nCount having been loaded earlier in the walk. A count below 1, or one whose block
// would exceed kMaxPrefValueBytes, empties the data and frees its memory. A failed allocation, or
// a read that does not return 1, leaves count 0, so the next save writes nothing.
void loadSubscriptions(PrefStore& store, AppSettings& s) {
    auto& sub = s.subscriptions;
    if (sub.count < 1 || size_t(sub.count) > kMaxPrefValueBytes / kSubscriptionRecordSize) {
        sub.data.clear();
        sub.data.shrink_to_fit();
        sub.count = 0;
        return;
    }
    size_t size = size_t(sub.count) * kSubscriptionRecordSize;
    try {
        sub.data.assign(size, 0);
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.", PromptButtons::Ok, PromptIcon::Warning);
        sub.data.clear();
        sub.count = 0;
        return;
    }
    if (store.ReadPrefBinary("subscriptions", "v1Data", sub.data.data(), nullptr, size, 0) != 1) {
        sub.data.clear();
        sub.count = 0;
    }
}

// Rows without a field return at once, without touching the store.
void loadKey(PrefStore& store, const PrefKey& k, AppSettings& s, const PreferenceContext& ctx) {
    const char* sec = k.section();
    switch (k.kind()) {
    case PrefKind::Int: {
        int32_t* field = k.intField(s);
        if (!field) return;
        int32_t def = defaultInt(k, s, ctx);
        // The old SSL switch: SMTPSecurity defaults to 1 exactly when it was 1.
        if (k.has(kPrefLegacy) && k.name == "useSSLSMTP") {
            *field = store.ReadPrefInt(sec, k.name, 0) == 1 ? 1 : 0;
            return;
        }
        *field = store.ReadPrefInt(sec, k.name, def);
        return;
    }
    case PrefKind::Text: {
        std::string* field = k.textField(s);
        if (!field) return;
        if (k.has(kPrefSecret)) {
            // Stored hex is much longer than the plain text, so it is read up to kSecretStoredMax,
            // and the plain length is capped at size - 1 separately.
            std::string stored;
            store.ReadPrefString(sec, k.name, stored, "", kSecretStoredMax);
            SecretProtector& protector = protectorOf(ctx);
            // The old unprotected forms differ: smtppass was kept scrambled, pass as plain text.
            SecretRead read = readStoredSecret(
                stored, k.entry->size - 1, protector,
                k.name == "smtppass" ? OldSecretForm::Scrambled : OldSecretForm::Plain);
            // Copies of the secret outside the field are wiped once the field holds it.
            if (!stored.empty()) secureWipe(&stored[0], stored.size());
            *field = read.plain;
            if (read.plain.size()) secureWipe(&read.plain[0], read.plain.size());
            // The flag is set again on every load, so a password that can be read now clears it.
            if (bool* unreadable = unreadableFlag(s, k.name))
                *unreadable = read.form == SecretRead::Form::Unreadable;
            // An old form is read once and replaced by the protected form at
            // once; if it cannot be protected the next save drops it.
            if (read.form == SecretRead::Form::Old) {
                std::string protectedForm = secretToStored(*field, protector);
                if (!protectedForm.empty()) store.WritePrefString(sec, k.name, protectedForm);
            }
            return;
        }
        std::string def = defaultText(k, s, ctx), value;
        // The field changes only when the read returns 1; otherwise it keeps its earlier value,
        // such as the constructor's default.
        if (store.ReadPrefString(sec, k.name, value, def, k.entry->size) == 1) *field = value;
        return;
    }
    case PrefKind::Font: {
        uint8_t* block = k.blockField(s);
        // The current bytes are passed as the default, which is how a font parsed from the legacy
        // text key just before is carried into the read of the new block key.
        store.ReadPrefBinary(sec, k.name, block, block, k.entry->size, k.entry->size);
        // Forces byte 59 to zero whatever was stored.
        block[kFaceNameOffset + kFaceNameSize - 1] = 0;   // the face name stays terminated
        return;
    }
    case PrefKind::LegacyFontText: {
        std::string text;
        // The block changes only when the raw text read through store.active() succeeds.
        if (store.active().readText(sec, k.name, text, k.entry->size - 1)) {
            FontBlock* font = reinterpret_cast<FontBlock*>(k.blockField(s));
            applyLegacyFontText(text, *font);
        }
        return;
    }
    case PrefKind::IntBlock: {
        // The current values, encoded little-endian, serve as the default bytes; for example, 9
        // columns give a 36-byte block.
        int32_t* values = reinterpret_cast<int32_t*>(k.blockField(s));
        size_t n = k.entry->size / 4;
        std::vector<uint8_t> bytes(k.entry->size);
        for (size_t i = 0; i < n; ++i) putLE32(&bytes[4 * i], values[i]);
        store.ReadPrefBinary(sec, k.name, bytes.data(), bytes.data(), bytes.size(), bytes.size());
        std::vector<int32_t> read(n);
        for (size_t i = 0; i < n; ++i) read[i] = getLE32(&bytes[4 * i]);
        // An order that is not a permutation of the columns is not used.
        if (!validPermutation(read.data(), int(n)))
            for (size_t i = 0; i < n; ++i) read[i] = k.entry->defInts ? k.entry->defInts[i] : int32_t(i);
        for (size_t i = 0; i < n; ++i) values[i] = read[i];
        return;
    }
    case PrefKind::Subscriptions:
        loadSubscriptions(store, s);
        return;
    }
}

// Before listfieldversion 3, column kListColumns - 1 is inserted right after column 2's position
// and the old last entry drops off. With 9 columns, {0,1,2,3,4,5,6,7,x} becomes
// {0,1,2,8,3,4,5,6,7}. If column 2 is not found before the last slot, only the check below
// applies.
void upgradeAndCheckListOrder(AppSettings& s) {
    int32_t* order = s.list.order;
    if (s.list.listfieldversion < 3) {
        for (int p = 0; p <= kListColumns - 2; ++p) {
            if (order[p] != 2) continue;
            for (int i = kListColumns - 1; i > p + 1; --i) order[i] = order[i - 1];
            order[p + 1] = kListColumns - 1;
            break;
        }
    }
    if (!validPermutation(order, kListColumns)) defaultListOrder(order);
}

// Runs after every key has been read, so each rule sees loaded values. Out-of-range values are
// reset to fixed values, e.g. an alarmhour of 25 becomes 8.
void applyLoadRules(PrefStore& store, AppSettings& s, LoadReport& report) {
    // gsync_advopt: bit 4 excludes bit 2.
    if (s.google.advopt & 4) s.google.advopt &= ~2;
    // atboot read again: 99 means it has never been stored.
    report.atbootNeverStored = store.ReadPrefInt("startup", "atboot", 99) == 99;
    auto& ne = s.newevent;
    if (ne.alarmdays < 0 || ne.alarmdays > 99) ne.alarmdays = 0;
    if (ne.alarmhour < 0 || ne.alarmhour > 23) ne.alarmhour = 8;
    if (ne.alarmmin < 0 || ne.alarmmin > 59) ne.alarmmin = 0;
    if (s.view.startweek < 0 || s.view.startweek > 6) s.view.startweek = 0;
    if (s.view.startweekend < 0 || s.view.startweekend > 6) s.view.startweekend = 6;
    // If none of the bits in 0x78 is set, 0x08 is turned on.
    if ((s.view.displayoptions & 0x78) == 0) s.view.displayoptions |= 0x08;
    // Only these four sort values map -1 to 1; the alarm list sort values are left as read.
    for (int32_t* v : {&s.list.sortasc, &s.list.sortcol, &s.list.sortascfind, &s.list.sortcolfind})
        if (*v == -1) *v = 1;
    upgradeAndCheckListOrder(s);
    // The pairing is reported as stored, before portable mode clears outen, so the caller still
    // sees it while outlookSyncActive is false.
    report.outlookPairedAsStored = s.conduit.outinst == 1 && s.conduit.outen == 1;
    if (store.portableMode()) s.conduit.outen = 0;
    s.outlookSyncActive = s.conduit.outinst == 1 && s.conduit.outen == 1;
    // Any step other than 5, 10, 15, 30 or 60 becomes 30.
    switch (s.dayweekview.gridminutes) {
    case 5: case 10: case 15: case 30: case 60: break;
    default: s.dayweekview.gridminutes = 30;
    }
}

// Write-only rows write their table default. Every other row that reaches the switch from
// SaveAllPreferences has a field, which is why fields are dereferenced without a check.
void saveKey(PrefStore& store, const PrefKey& k, AppSettings& s, const PreferenceContext& ctx) {
    const char* sec = k.section();
    if (k.has(kPrefWriteOnly)) {
        if (k.kind() == PrefKind::Text) store.WritePrefString(sec, k.name, k.entry->defText);
        else store.WritePrefInt(sec, k.name, k.tableInt());
        return;
    }
    switch (k.kind()) {
    case PrefKind::Int: {
        int32_t value = *k.intField(s);
        if (k.has(kPrefWriteConst)) value = k.entry->writtenInt;
        if (k.name == "state" && std::strcmp(sec, "windows") == 0) value = ctx.windowState;
        store.WritePrefInt(sec, k.name, value);
        return;
    }
    case PrefKind::Text: {
        const std::string& text = *k.textField(s);
        if (k.has(kPrefSecret)) {
            // A password protected elsewhere stays stored for the computer
            // that can read it until the user enters a new one here.
            if (const bool* unreadable = unreadableFlag(s, k.name))
                if (*unreadable && text.empty()) return;
            // Each save protects the secret again, with the context's protector or the platform
            // one.
            std::string stored = secretToStored(text, protectorOf(ctx));
            store.WritePrefString(sec, k.name, stored);
            return;
        }
        store.WritePrefString(sec, k.name, text);
        return;
    }
    case PrefKind::Font:
        store.WritePrefBinary(sec, k.name, k.blockField(s), k.entry->size);
        return;
    case PrefKind::IntBlock: {
        const int32_t* values = reinterpret_cast<const int32_t*>(k.blockField(s));
        std::vector<uint8_t> bytes(k.entry->size);
        for (size_t i = 0; i < bytes.size() / 4; ++i) putLE32(&bytes[4 * i], values[i]);
        store.WritePrefBinary(sec, k.name, bytes.data(), bytes.size());
        return;
    }
    case PrefKind::Subscriptions: {
        auto& sub = s.subscriptions;
        // With no subscriptions nothing is written, so a block stored earlier stays in the store.
        if (sub.count <= 0) return;
        std::vector<uint8_t> block = sub.data;
        // The copy is padded with zeros or cut so that it holds exactly count records.
        block.resize(size_t(sub.count) * kSubscriptionRecordSize, 0);
        store.WritePrefBinary(sec, k.name, block.data(), block.size());
        return;
    }
    // Legacy font text is only read; the FONT row after it saves the block.
    case PrefKind::LegacyFontText:
        return;
    }
}

}  // namespace

// Decodes the fixed layout: five int32 at offsets 0 to 16, eight single bytes at 20 to 27, and the
// face name up to its first zero byte, at most 31 characters.
FontFields fontFields(const FontBlock& b) {
    FontFields f;
    f.height = getLE32(&b[0]);
    f.width = getLE32(&b[4]);
    f.escapement = getLE32(&b[8]);
    f.orientation = getLE32(&b[12]);
    f.weight = getLE32(&b[16]);
    f.italic = b[20];
    f.underline = b[21];
    f.strikeOut = b[22];
    f.charSet = b[23];
    f.outPrecision = b[24];
    f.clipPrecision = b[25];
    f.quality = b[26];
    f.pitchAndFamily = b[27];
    size_t n = 0;
    while (n < kFaceNameSize - 1 && b[kFaceNameOffset + n]) ++n;
    f.faceName.assign(reinterpret_cast<const char*>(&b[kFaceNameOffset]), n);
    return f;
}

FontBlock fontBlock(const FontFields& f) {
    // Zero-filled first, so every byte not set below, including the terminator at byte 59, is 0.
    FontBlock b{};
    putLE32(&b[0], f.height);
    putLE32(&b[4], f.width);
    putLE32(&b[8], f.escapement);
    putLE32(&b[12], f.orientation);
    putLE32(&b[16], f.weight);
    b[20] = f.italic;
    b[21] = f.underline;
    b[22] = f.strikeOut;
    b[23] = f.charSet;
    b[24] = f.outPrecision;
    b[25] = f.clipPrecision;
    b[26] = f.quality;
    b[27] = f.pitchAndFamily;
    size_t n = std::min(f.faceName.size(), kFaceNameSize - 1);
    // find gives npos when there is no zero byte, so min keeps the length; an embedded zero cuts
    // the name there.
    n = std::min(n, f.faceName.find('\0'));
    std::memcpy(&b[kFaceNameOffset], f.faceName.data(), n);
    return b;
}

// Uses a default-constructed context for machine defaults and skips legacy and direct rows. Table
// rows take tableInt or defText directly, because defaultInt on a kPrefCurrent row would return
// the field that is still being set. IntBlock rows need defInts, while the remaining blocks, the
// fonts, are zeroed.
AppSettings::AppSettings() {
    PreferenceContext ctx;
    for (const PrefKey& k : prefKeys()) {
        if (k.has(kPrefLegacy) || k.has(kPrefDirect)) continue;
        if (int32_t* f = k.intField(*this)) {
            *f = k.entry->from == PrefDefaultFrom::Table ? k.tableInt() : defaultInt(k, *this, ctx);
        } else if (std::string* t = k.textField(*this)) {
            *t = k.entry->from == PrefDefaultFrom::Table ? std::string(k.entry->defText)
                                                        : machineDefaultText(k.entry->from, ctx);
        } else if (k.kind() == PrefKind::IntBlock) {
            int32_t* values = reinterpret_cast<int32_t*>(k.blockField(*this));
            for (size_t i = 0; i < k.entry->size / 4; ++i) values[i] = k.entry->defInts[i];
        } else if (uint8_t* b = k.blockField(*this)) {
            std::memset(b, 0, k.entry->size);
        }
    }
    // Before the first load the order is the default one; windows/state
    // unknown (0) until read.
    defaultListOrder(list.order);
}

// One instance for the process, constructed on the first call.
AppSettings& appSettings() {
    static AppSettings settings;
    return settings;
}

const char kPasswordEnterAgainNotice[] =
    "The saved password cannot be read on this computer.  Please enter the password again.";

// The const_cast only lets this share unreadableFlag; the flag is read, never changed.
bool passwordMustBeEnteredAgain(const AppSettings& settings, const std::string& key) {
    bool* flag = unreadableFlag(const_cast<AppSettings&>(settings), key);
    return flag && *flag;
}

// Clearing the flag makes the next save write the new password instead of keeping the old stored
// value; other keys are ignored.
void passwordEntered(AppSettings& settings, const std::string& key, const std::string& plain) {
    if (key == "pass") settings.mapi.pass = plain;
    else if (key == "smtppass") settings.mapi.smtppass = plain;
    else return;
    *unreadableFlag(settings, key) = false;
}

// Columns 0 to 2 come first, then the last column, then column 3 onward; with 9 columns this gives
// {0,1,2,8,3,4,5,6,7}. At least 4 columns are needed.
void defaultListOrder(int32_t order[kListColumns]) {
    order[0] = 0;
    order[1] = 1;
    order[2] = 2;
    order[3] = kListColumns - 1;
    for (int i = 4; i < kListColumns; ++i) order[i] = i - 1;
}

// An empty documents folder falls back to "C:\", and a source that is not a folder gives an empty
// string.
std::string machineDefaultText(PrefDefaultFrom from, const PreferenceContext& ctx) {
    switch (from) {
    case PrefDefaultFrom::WavFolder:
        return ctx.mediaFolderExists ? withBackslash(ctx.windowsFolder) + "Media" : ctx.windowsFolder;
    case PrefDefaultFrom::IncludeFolder:
        return withBackslash(ctx.programFolder) + "E-Mail Include Templates";
    case PrefDefaultFrom::DocumentsFolder:
        return ctx.documentsFolder.empty() ? std::string("C:\\") : withBackslash(ctx.documentsFolder);
    default:
        return std::string();
    }
}

// Legacy rows are read here, each just before its replacement; direct and write-only rows are not.
// A failed allocation for one key shows a message, and the key keeps its earlier value.
LoadReport LoadAllPreferences(PrefStore& store, AppSettings& settings,
                              const PreferenceContext& ctx) {
    LoadReport report;
    PrefStore::Batch batch(store);
    for (const PrefKey& k : prefKeys()) {
        if (k.has(kPrefDirect) || k.has(kPrefWriteOnly)) continue;
        // Without memory for one value it keeps its default; loading goes on.
        try {
            loadKey(store, k, settings, ctx);
        } catch (const std::bad_alloc&) {
            showMessage("Insufficient memory error.", PromptButtons::Ok, PromptIcon::Warning);
        }
    }
    applyLoadRules(store, settings, report);
    return report;
}

// captureListColumns runs once, just before the first list key, so the list columns as currently
// shown are in settings when they are written. A failed allocation stops the save and returns
// false; otherwise the result of batch.end() is returned.
bool SaveAllPreferences(PrefStore& store, AppSettings& settings, const PreferenceContext& ctx) {
    PrefStore::Batch batch(store);
    bool listCaptured = false;
    for (const PrefKey& k : prefKeys()) {
        if (k.has(kPrefDirect) || k.has(kPrefLegacy)) continue;
        if (!listCaptured && std::strcmp(k.section(), "list") == 0) {
            listCaptured = true;
            if (ctx.captureListColumns) ctx.captureListColumns(settings);
        }
        try {
            saveKey(store, k, settings, ctx);
        } catch (const std::bad_alloc&) {
            showMessage("Insufficient memory error.", PromptButtons::Ok, PromptIcon::Warning);
            return false;
        }
    }
    return batch.end();
}

}  // namespace tavrin
