// hloaddin.dll, the part the sync engine sees: the nine record exports over
// the run's RecordApi, and HlRunSync, which runs one sync for the add-in's
// host: it loads the record-ID table and the change journal, calls the
// engine's OpenConduit (imported from tvoutlcn.dll) and saves the table.
//
// The host hands over the Outlook session as an ol::Session (the add-in's
// binding to the object model, or a test's stand-in). Nothing happens in
// DllMain.
#include <windows.h>

#include <memory>
#include <new>
#include <string>

#include "addin/change_journal.h"
#include "addin/dll/addin_dialogs_win.h"
#include "addin/dll/addin_dll_win.h"
#include "addin/record_api.h"
#include "addin/record_id_table.h"
#include "app/settings/pref_backend.h"
#include "app/settings/pref_store.h"
#include "common/env.h"

using tavrin::SyncRecord;

extern "C" {
// tvoutlcn.dll
int OpenConduit(char* statusText, int* warningsOut, int syncType, const int* cancelFlag);

__declspec(dllexport) int OutlookGetTotalRecCount(int* count);
__declspec(dllexport) int OutlookReadRecordByIndex(int index, SyncRecord* record);
__declspec(dllexport) int OutlookGetModDelRecCount(int* count);
__declspec(dllexport) int OutlookReadRecordByModDelIndex(int index, SyncRecord* record);
__declspec(dllexport) int OutlookWriteRec(SyncRecord* record);
__declspec(dllexport) int OutlookDeleteRec(int recordId);
__declspec(dllexport) int OutlookPurgeAllRecs();
__declspec(dllexport) int OutlookPurgeDeletedAndResetSyncFlags();
__declspec(dllexport) int OutlookRefreshStatusDialog();
__declspec(dllexport) int HlRunSync(void* session, const char* dataFolder, int syncType,
                                    char* statusText, int* warningsOut, const int* cancelFlag);
}

namespace {

// The record operations of the run in progress; none outside a run.
tavrin::RecordApi* g_run = nullptr;
// What an export answers outside a run or when it fails unexpectedly.
constexpr int kNoRun = tavrin::kRecordOutlookFailure;

// The run reports to the status dialog, which shows the engine's status text
// and handles Cancel whenever a record operation asks it to refresh.
class StatusDialogHost : public tavrin::RecordApiHost {
public:
    void refreshStatus() override { tavrin::addin_ui::refreshStatus(); }
};

template <class F> int guarded(F f) {
    if (!g_run) return kNoRun;
    try {
        return f(*g_run);
    } catch (...) {
        return kNoRun;
    }
}

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

}  // namespace

int OutlookGetTotalRecCount(int* count) {
    return guarded([&](tavrin::RecordApi& a) { return a.getTotalRecCount(count); });
}
int OutlookReadRecordByIndex(int index, SyncRecord* record) {
    return guarded([&](tavrin::RecordApi& a) { return a.readRecordByIndex(index, record); });
}
int OutlookGetModDelRecCount(int* count) {
    return guarded([&](tavrin::RecordApi& a) { return a.getModDelRecCount(count); });
}
int OutlookReadRecordByModDelIndex(int index, SyncRecord* record) {
    return guarded([&](tavrin::RecordApi& a) { return a.readRecordByModDelIndex(index, record); });
}
int OutlookWriteRec(SyncRecord* record) {
    return guarded([&](tavrin::RecordApi& a) { return a.writeRec(record); });
}
int OutlookDeleteRec(int recordId) {
    return guarded([&](tavrin::RecordApi& a) { return a.deleteRec(recordId); });
}
int OutlookPurgeAllRecs() {
    return guarded([&](tavrin::RecordApi& a) { return a.purgeAllRecs(); });
}
int OutlookPurgeDeletedAndResetSyncFlags() {
    if (!g_run) return 0;
    return guarded([&](tavrin::RecordApi& a) { return a.purgeDeletedAndResetSyncFlags(); });
}
int OutlookRefreshStatusDialog() {
    if (!g_run) return 0;
    return guarded([&](tavrin::RecordApi& a) { return a.refreshStatusDialog(); });
}

int HlRunSync(void* session, const char* dataFolder, int syncType, char* statusText,
              int* warningsOut, const int* cancelFlag) {
    if (!session || !dataFolder || g_run) return kNoRun;
    try {
        hlEnsureSettings();
        std::string folder = withSlash(dataFolder);
        tavrin::RecordIdTable ids;
        if (tavrin::loadRecordIdTable(folder + "eid.lut", folder + "lastout.snc", ids) ==
            tavrin::LutLoad::Failed)
            return kNoRun;
        tavrin::ChangeList changes;
        if (tavrin::loadChangeList(folder + "moddel.trk", changes) == tavrin::TrackRead::Error)
            return kNoRun;
        StatusDialogHost host;
        tavrin::RecordApi api(*static_cast<tavrin::ol::Session*>(session), ids, changes, host);
        api.journalPath = folder + "moddel.trk";
        api.commentMap = tavrin::prefStore().ReadPrefInt("outlook", "commentmap", 0);
        std::string calendarId;
        tavrin::prefStore().ReadPrefString("outlook", "calendarid", calendarId, "", 1024);
        api.calendarId = calendarId;
        g_run = &api;
        int result = OpenConduit(statusText, warningsOut, syncType, cancelFlag);
        g_run = nullptr;
        api.releaseChildList();
        tavrin::saveRecordIdTable(folder + "eid.lut", ids);
        return result;
    } catch (...) {
        g_run = nullptr;
        return kNoRun;
    }
}

void hlEnsureSettings() {
    static bool settingsReady = [] {
        tavrin::prefStore() = tavrin::PrefStore(tavrin::makeRegistryBackend(), nullptr);
        return true;
    }();
    (void)settingsReady;
}
