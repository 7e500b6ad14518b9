#include "portable_mode.h"

#include <new>

#include "common/env.h"
#include "ini_file.h"
#include "pref_table.h"

namespace tavrin {

namespace {

const char kEnableFailed[] =
    "Failed to enable portable mode.\n\nPortable mode requires write permission into the folder "
    "where Tavrin is installed.\n\nMake sure you've installed Tavrin to a directory that you have "
    "write permission.\n\nUnable to create file: ";
const char kExitFailed[] = "Failed to exit portable mode.\n\nUnable to delete INI file:  ";
const char kExitMoveFailed[] =
    "Failed to exit portable mode.\n\nUnable to move the calendar to:  ";

FileSystem& fileSystem() { return env().fs ? *env().fs : realFileSystem(); }

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    char last = folder.back();
    return (last == '\\' || last == '/') ? folder + name : folder + "\\" + name;
}

// Copies the application's sections from one back end into the other. Values
// of the INI file carry no kind: the key table says which ones are blocks.
void copySections(PrefBackend& from, PrefBackend& to, bool fromIni) {
    for (const std::string& section : from.sections()) {
        if (!isApplicationSection(section) || section.size() > 255) continue;
        for (const PrefValue& v : from.values(section)) {
            if (v.name.empty() || v.name.size() > 255) continue;
            if (!fromIni) {
                if (v.type == PrefValue::Type::Binary)
                    to.writeBinary(section, v.name, v.bytes.data(), v.bytes.size());
                else
                    to.writeText(section, v.name, v.text);
                continue;
            }
            const PrefKey* key = findPrefKey(section, v.name);
            if (key && key->binary()) {
                std::vector<uint8_t> block;
                if (decodeIniBlock(v.text, block, kMaxPrefValueBytes))
                    to.writeBinary(section, v.name, block.data(), block.size());
            } else {
                to.writeText(section, v.name, v.text);
            }
        }
    }
}

}  // namespace

std::string portableIniPath(const std::string& programFolder) {
    return joinPath(programFolder, kPortableFileName);
}

bool detectPortableMode(const std::string& iniPath) {
    std::vector<uint8_t> bytes;
    return fileSystem().readAll(iniPath, bytes) == FileSystem::ReadResult::Ok;
}

void configurePrefStore(PrefStore& store, std::unique_ptr<PrefBackend> registry,
                        const std::string& iniPath, bool portable) {
    store = PrefStore(std::move(registry), std::make_unique<IniPrefBackend>(iniPath));
    store.setPortableMode(portable);
}

namespace {

bool enablePortable(PrefStore& store, AppSettings& settings, const PortableSwitchContext& ctx);
bool exitPortable(PrefStore& store, AppSettings& settings, const PortableSwitchContext& ctx);

}  // namespace

// Memory exhaustion during a switch is told to the user and ends the switch
// as a failure; the store stays with the back end it started from.
bool EnablePortableMode(PrefStore& store, AppSettings& settings, const PortableSwitchContext& ctx) {
    try {
        return enablePortable(store, settings, ctx);
    } catch (const std::bad_alloc&) {
        fileSystem().remove(portableIniPath(ctx.programFolder));
        store.setPortableMode(false);
        showMessage("Insufficient memory error.", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
}

bool ExitPortableMode(PrefStore& store, AppSettings& settings, const PortableSwitchContext& ctx) {
    try {
        return exitPortable(store, settings, ctx);
    } catch (const std::bad_alloc&) {
        store.setPortableMode(true);
        showMessage("Insufficient memory error.", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
}

namespace {

bool enablePortable(PrefStore& store, AppSettings& settings, const PortableSwitchContext& ctx) {
    std::string iniPath = portableIniPath(ctx.programFolder);
    auto fail = [&] {
        fileSystem().remove(iniPath);
        store.setPortableMode(false);
        showMessage(kEnableFailed + iniPath, PromptButtons::Ok, PromptIcon::None);
        return false;
    };
    // The file must be creatable; the copy then starts from an empty file.
    if (!fileSystem().writeAtomic(iniPath, nullptr, 0)) {
        store.setPortableMode(false);
        showMessage(kEnableFailed + iniPath, PromptButtons::Ok, PromptIcon::None);
        return false;
    }
    store.setIni(std::make_unique<IniPrefBackend>(iniPath));
    store.setPortableMode(true);
    PrefBackend& ini = *store.ini();

    std::string calendarPath = joinPath(ctx.programFolder, "mydata.bdy");
    ini.beginBatch();
    copySections(store.registry(), ini, false);
    ini.writeText("startup", "current_data_path", calendarPath);
    if (!ini.endBatch()) return fail();

    std::string previousPath = settings.startup.currentDataPath;
    settings.startup.currentDataPath = calendarPath;
    if (ctx.moveCalendarTo && !ctx.moveCalendarTo(calendarPath)) {
        settings.startup.currentDataPath = previousPath;
        return fail();
    }
    settings.conduit.outen = 0;
    settings.outlookSyncActive = false;
    return true;
}

// The calendar moves first; only once it is in the data folder do the
// preferences go to the registry and the INI file go away. Either failure
// leaves the program portable, with the calendar beside it, and says why.
bool exitPortable(PrefStore& store, AppSettings& settings, const PortableSwitchContext& ctx) {
    std::string iniPath = portableIniPath(ctx.programFolder);
    std::string portableCalendar = joinPath(ctx.programFolder, "mydata.bdy");
    std::string calendarPath = joinPath(ctx.dataFolder, "mydata.bdy");
    if (ctx.moveCalendarTo && !ctx.moveCalendarTo(calendarPath)) {
        store.setPortableMode(true);
        showMessage(kExitMoveFailed + calendarPath, PromptButtons::Ok, PromptIcon::None);
        return false;
    }

    PrefBackend* ini = store.ini();
    store.setPortableMode(false);
    PrefBackend& registry = store.registry();
    // Replace the application's sections only: the add-in keeps its own
    // section under the same key.
    for (const std::string& section : registry.sections())
        if (isApplicationSection(section)) registry.deleteSection(section);
    int32_t lastIndex = 0;
    if (ini) {
        copySections(*ini, registry, true);
        std::string text;
        if (ini->readText("backup", "lastindex", text, 49)) parseLeadingInt(text, lastIndex);
    }
    settings.startup.currentDataPath = calendarPath;
    SaveAllPreferences(store, settings, ctx.preferences);
    store.WritePrefInt("backup", "lastindex", lastIndex);
    store.WritePrefString("startup", "current_data_path", calendarPath);

    if (!fileSystem().remove(iniPath) && fileSystem().exists(iniPath)) {
        std::string why = ctx.lastErrorText ? ctx.lastErrorText() : std::string();
        if (!why.empty()) showMessage(why, PromptButtons::Ok, PromptIcon::Information);
        showMessage(kExitFailed + iniPath, PromptButtons::Ok, PromptIcon::None);
        store.setPortableMode(true);
        // Still portable: the calendar beside the program stays the one in use.
        settings.startup.currentDataPath = portableCalendar;
        if (ctx.moveCalendarTo) ctx.moveCalendarTo(portableCalendar);
        return false;
    }
    return true;
}

}  // namespace

}  // namespace tavrin
