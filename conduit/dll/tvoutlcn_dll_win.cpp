// tvoutlcn.dll: the sync engine's one export, OpenConduit. The engine reaches
// Outlook only through the add-in's record exports, which this library
// imports from hloaddin.dll (and hloaddin.dll imports OpenConduit).
//
// Nothing happens when the library is loaded: the data folder, the settings
// and the new-event defaults are set up by the first OpenConduit.
#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <new>
#include <string>

#include "app/settings/pref_backend.h"
#include "app/settings/pref_store.h"
#include "app/store/backups.h"
#include "common/env.h"
#include "conduit/sync_engine.h"

namespace tavrin {
struct SyncRecord;
}

extern "C" {
// The add-in's record exports (hloaddin.dll).
int OutlookGetTotalRecCount(int* count);
int OutlookReadRecordByIndex(int index, tavrin::SyncRecord* record);
int OutlookGetModDelRecCount(int* count);
int OutlookReadRecordByModDelIndex(int index, tavrin::SyncRecord* record);
int OutlookWriteRec(tavrin::SyncRecord* record);
int OutlookDeleteRec(int recordId);
int OutlookPurgeAllRecs();
int OutlookPurgeDeletedAndResetSyncFlags();
int OutlookRefreshStatusDialog();

__declspec(dllexport) int OpenConduit(char* statusText, int* warningsOut, int syncType,
                                      const int* cancelFlag);
}

namespace tavrin {
namespace {

class AddinRecords : public OutlookRecords {
public:
    int32_t getTotalRecCount(int32_t* count) override { return OutlookGetTotalRecCount(count); }
    int32_t readRecordByIndex(int32_t index, SyncRecord* r) override {
        return OutlookReadRecordByIndex(index, r);
    }
    int32_t getModDelRecCount(int32_t* count) override { return OutlookGetModDelRecCount(count); }
    int32_t readRecordByModDelIndex(int32_t index, SyncRecord* r) override {
        return OutlookReadRecordByModDelIndex(index, r);
    }
    int32_t writeRec(SyncRecord* r) override { return OutlookWriteRec(r); }
    int32_t deleteRec(int32_t id) override { return OutlookDeleteRec(id); }
    int32_t purgeAllRecs() override { return OutlookPurgeAllRecs(); }
    int32_t purgeDeletedAndResetSyncFlags() override { return OutlookPurgeDeletedAndResetSyncFlags(); }
    int32_t refreshStatusDialog() override { return OutlookRefreshStatusDialog(); }
};

// The program's settings, straight from the store.
class StoreSettings : public SettingsReader {
public:
    int32_t getInt(const std::string& section, const std::string& key,
                   int32_t defaultValue) const override {
        return prefStore().ReadPrefInt(section, key, defaultValue);
    }
    std::string getText(const std::string& section, const std::string& key,
                        const std::string& defaultValue) const override {
        std::string text;
        prefStore().ReadPrefString(section, key, text, defaultValue, 1024);
        return text;
    }
};

// The engine's only message box: the log that cannot be opened.
class MessageBoxPrompt : public Prompt {
public:
    PromptAnswer show(const std::string& text, PromptButtons, PromptIcon icon) override {
        UINT style = MB_OK | MB_SETFOREGROUND;
        if (icon == PromptIcon::Error) style |= MB_ICONERROR;
        if (icon == PromptIcon::Warning) style |= MB_ICONWARNING;
        MessageBoxA(nullptr, text.c_str(), "Tavrin", style);
        return PromptAnswer::Ok;
    }
    bool askPassword(const std::string&, bool, std::string&) override { return false; }
};

std::string moduleFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&moduleFolder), &self);
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    std::string s(path, n);
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

// The folder of the calendar and the sync files: beside this library when
// the program keeps its data there, else the user's application data.
std::string dataFolder() {
    if (settingInt("startup", "use3xpath", 0) == 1) return moduleFolder();
    char appData[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData) != S_OK)
        return moduleFolder();
    std::string folder = std::string(appData) + "\\Tavrin\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

struct Engine {
    AddinRecords records;
    StoreSettings settings;
    MessageBoxPrompt prompt;
    std::unique_ptr<SyncEngine> engine;
};

Engine* engineOnce() {
    static Engine* made = [] {
        Engine* e = new Engine;
        prefStore() = PrefStore(makeRegistryBackend(), nullptr);
        env().settings = &e->settings;
        env().prompt = &e->prompt;
        backupHost().writeInt = [](const std::string& section, const std::string& key,
                                   int32_t value) { prefStore().WritePrefInt(section, key, value); };
        std::string folder = dataFolder();
        // The one-time move of an old installation's data files out of the
        // program folder, as the program does it.
        if (settingInt("startup", "use3xpath", 0) != 1)
            migrateOldData(folder + "mydata.bdy", moduleFolder());
        e->engine = std::make_unique<SyncEngine>(e->records, ConduitPaths::in(folder),
                                                 loadNewEventDefaults());
        return e;
    }();
    return made;
}

}  // namespace
}  // namespace tavrin

int OpenConduit(char* statusText, int* warningsOut, int syncType, const int* cancelFlag) {
    try {
        tavrin::Engine* e = tavrin::engineOnce();
        return e->engine->openConduit(statusText, warningsOut, syncType, cancelFlag);
    } catch (...) {
        if (warningsOut) *warningsOut = 1;
        return 1;
    }
}
