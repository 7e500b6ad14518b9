// hloaddin.dll as an in-process COM server: Outlook creates the add-in object
// through the class factory and talks to it through the add-in interface
// (a dual interface over IDispatch, declared in addin_interface_win.h).
// Outlook itself is reached late-bound, through IDispatch only.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "addin/addin_host.h"
#include "addin/dll/addin_dll_win.h"
#include "addin/dll/addin_dialogs_win.h"
#include "addin/dll/addin_interface_win.h"
#include "addin/dll/ol_dispatch_win.h"
#include "addin/item_tracker.h"
#include "app/settings/pref_store.h"
#include "app/store/backups.h"
#include "common/env.h"

extern "C" {
// tvnotif.dll
int HS_Notify(int code, int lParam);
// this library's run entry
int HlRunSync(void* session, const char* dataFolder, int syncType, char* statusText,
              int* warningsOut, const int* cancelFlag);

// The four exports are the entry points through which COM loads, queries, registers and unloads an
// in-process server. They are declared extern "C" so their names stay undecorated.
HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
HRESULT __stdcall DllCanUnloadNow();
HRESULT __stdcall DllRegisterServer();
HRESULT __stdcall DllUnregisterServer();
}

namespace {

using tavrin::addin_com::AddinInterface;
using tavrin::addin_com::kClsidAddin;
using tavrin::addin_com::kIidAddinInterface;
namespace oldisp = tavrin::oldisp;

// Incremented in OutlookAddin's constructor and decremented in its destructor. DllCanUnloadNow
// reports S_OK only when this count and g_cLocks are both zero.
LONG g_cComponents = 0;   // add-in objects alive
LONG g_cLocks = 0;        // LockServer(TRUE) calls outstanding

// ---- Process-wide state of the add-in ------------------------------------------

class ButtonHandler;

// The single instance g_host is shared by the add-in object, the button handlers, the auto-sync
// timer and the item tracker's hooks. OnStartupComplete fills it and OnBeginShutdown empties it
// again.
struct HostState {
    // This holds its own counted reference, swapped in by OnConnection and released by
    // OnDisconnection.
    IDispatch* application = nullptr;
    // OnStartupComplete adds a reference to application before wrapping it here. OnBeginShutdown
    // clears this wrapper.
    oldisp::Disp app;                          // the same, late-bound
    oldisp::Disp nameSpace;                    // the "MAPI" namespace
    // Built by sessionOver only when GetNamespace succeeded. While it is null, runSync and
    // attachItemSink return at once.
    std::shared_ptr<tavrin::ol::Session> session;   // what the engine's records use
    // Decides whether the sync button gets a drawn face (10 and up) and which toolbar buttons and
    // Tools menu items are created.
    double outlookVersion = 0;
    tavrin::AddinSettings settings;
    // Which of the add-in's buttons exist: the toolbar's, then the three menu items.
    bool toolbarDone = false, syncItemDone = false, optionsItemDone = false, logItemDone = false;
    // Owns every connected Click handler. Cleared at shutdown, which drops their event sinks.
    std::vector<std::unique_ptr<ButtonHandler>> buttons;
    // Created lazily by the first attachItemSink that finds a data folder. Kept across detach and
    // attach, and destroyed only at shutdown.
    std::unique_ptr<tavrin::ItemTracker> tracker;
    // Non-null exactly while the tracker is advised on the folder's items. attachItemSink uses it
    // as its "already attached" test.
    tavrin::ol::ItemsPtr trackedItems;         // the sync folder's items while the tracker listens
    // Also blocks re-entry: a click or timer tick during a run makes runSync return immediately.
    bool runBusy = false;           // a run is in progress (item events are ignored)
    bool timerRunBusy = false;      // the timer started the run in progress
    // Set at start-up and at both ends of each run. autoSyncDue measures the interval from it.
    int64_t lastRunSeconds = 0;
    // A thread timer id from SetTimer with no window; 0 means no timer exists.
    UINT_PTR timer = 0;
    HMODULE mapiLibrary = nullptr;   // MAPI32.DLL while the session is held
    IUnknown* mapiSession = nullptr; // the MAPI session from start-up to shutdown
};
HostState g_host;
// Only reported in DllCanUnloadNow's log line; it takes no part in the unload decision.
LONG g_lMyObjects = 0;   // button handlers alive

// FILETIME counts 100-nanosecond ticks, so dividing by 10,000,000 gives whole seconds. For
// example, 123,456,789,012,345,678 ticks become 12,345,678,901 s. Only differences between two
// results matter to autoSyncDue.
int64_t nowSeconds() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    return int64_t(u.QuadPart / 10000000ULL);
}

// Adapts the library's pref store to the SettingsReader interface. loadAddinSettings uses it, and
// so does the environment during old-data migration.
class PrefStoreReader : public tavrin::SettingsReader {
public:
    int32_t getInt(const std::string& section, const std::string& key,
                   int32_t defaultValue) const override {
        return tavrin::prefStore().ReadPrefInt(section, key, defaultValue);
    }
    std::string getText(const std::string& section, const std::string& key,
                        const std::string& defaultValue) const override {
        std::string out;
        tavrin::prefStore().ReadPrefString(section, key, out, defaultValue, 1024);
        return out;
    }
};

// ---- The MAPI session --------------------------------------------------------------------

// MAPI32's logon entry, reached by its ordinal: UI parent, profile name,
// password, flags and the session it returns.
using MapiLogonEntry = HRESULT(WINAPI*)(ULONG_PTR, LPSTR, LPSTR, ULONG, IUnknown**);
constexpr WORD kMapiLogonOrdinal = 11;

// The session is released before the library is freed, because the session's code lives in
// MAPI32.DLL. The function can be called repeatedly: each pointer is nulled after release.
void mapiLogoff() {
    if (g_host.mapiSession) g_host.mapiSession->Release();
    g_host.mapiSession = nullptr;
    if (g_host.mapiLibrary) FreeLibrary(g_host.mapiLibrary);
    g_host.mapiLibrary = nullptr;
}

void addinLog(int level, const std::string& line);

// Logs on with the default profile (empty name and password, no flags) and
// holds the session until shutdown. Nothing else needs it: without MAPI the
// add-in goes on and only its log says so.
void mapiLogon() {
    // Drops any session held from an earlier start-up, so a second OnStartupComplete does not keep
    // two sessions.
    mapiLogoff();
    // Suppresses the system's error boxes if MAPI32.DLL or a dependency is missing. The previous
    // mode is restored right after the load.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryA("MAPI32.DLL");
    SetErrorMode(oldMode);
    if (!library) {
        addinLog(1, "MAPI logon failed: MAPI32.DLL could not be loaded.\n");
        return;
    }
    // GetProcAddress returns null when the entry is absent. In that case hr becomes E_FAIL and the
    // failure path below runs.
    auto logon = reinterpret_cast<MapiLogonEntry>(
        reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(kMapiLogonOrdinal))));
    IUnknown* session = nullptr;
    // Writable one-character buffers, because the entry's signature takes LPSTR rather than const
    // pointers.
    char profile[1] = {}, password[1] = {};
    HRESULT hr = logon ? logon(0, profile, password, 0, &session) : E_FAIL;
    // A failed HRESULT or a null session both count as failure. The library is freed, the code is
    // logged in hex and g_host's fields stay null from mapiLogoff.
    if (FAILED(hr) || !session) {
        if (session) session->Release();
        FreeLibrary(library);
        char line[64];
        snprintf(line, sizeof line, "MAPI logon failed: 0x%08lX.\n", static_cast<unsigned long>(hr));
        addinLog(1, line);
        return;
    }
    g_host.mapiLibrary = library;
    g_host.mapiSession = session;
}

// Runs at start-up and before each Options dialog, so the dialog starts from the stored values.
// hlEnsureSettings comes first so the store exists before it is read.
void loadSettings() {
    hlEnsureSettings();
    g_host.settings = tavrin::loadAddinSettings(PrefStoreReader());
}

// Application.Version as a number ("14.0.0.1234" reads as 14.0); 0 when unknown.
double readOutlookVersion(const oldisp::Disp& app) {
    oldisp::Variant v;
    if (!app.get(L"Version", v)) return 0;
    // wcstod stops at the second '.', which is how a four-part version string reads as
    // major.minor.
    if (v.v.vt == VT_BSTR && v.v.bstrVal) return wcstod(v.v.bstrVal, nullptr);
    double version = 0;
    return v.toDouble(version) ? version : 0;
}

// Passing the address of this function makes GetModuleHandleEx return this DLL's module rather
// than the host executable. UNCHANGED_REFCOUNT means no FreeLibrary is owed.
std::string ownPath() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ownPath), &self))
        return {};
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    // A result of MAX_PATH or more means the path was truncated, and it is treated like a failure:
    // "".
    if (n == 0 || n >= MAX_PATH) return {};
    return std::string(path, n);
}

// The folder of the calendar and the sync files, found as the engine finds it,
// once per process: its messages are shown then, and the old data files of
// the program folder are moved into it once (startup/movedoldfiles) as the
// program does. "" when there is no folder to work in.
std::string dataFolder() {
    // ready is set before any work is done. Even a failed choice is therefore made, and its
    // messages shown, only once per process.
    static bool ready = false;
    static std::string folder;
    if (ready) return folder;
    ready = true;
    hlEnsureSettings();
    std::string own = ownPath();
    size_t slash = own.find_last_of("\\/");
    // The program folder keeps its trailing separator. For example, "D:\a\hloaddin.dll" gives
    // "D:\a\". With no separator at all the result is "".
    std::string ownFolder = slash == std::string::npos ? std::string() : own.substr(0, slash + 1);
    char appData[MAX_PATH] = {};
    std::string appDataFolder;
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData) == S_OK)
        appDataFolder = appData;
    // The callback creates a candidate folder, ignoring the error if it already exists. It then
    // reports whether the path now exists as a directory.
    tavrin::DataFolderChoice choice = tavrin::chooseAddinDataFolder(
        ownFolder, tavrin::prefStore().ReadPrefInt("startup", "use3xpath", 0), appDataFolder,
        [](const std::string& f) {
            CreateDirectoryA(f.c_str(), nullptr);
            DWORD a = GetFileAttributesA(f.c_str());
            return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
        });
    for (const std::string& message : choice.messages)
        MessageBoxA(nullptr, message.c_str(), "Tavrin Add-In for Outlook", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    folder = choice.folder;
    // Before migrating, the environment is pointed at a reader and the backup host's integer
    // writes go to the pref store. The reader is static so it outlives this call.
    if (choice.moveOldFiles) {
        static PrefStoreReader reader;
        tavrin::env().settings = &reader;
        tavrin::backupHost().writeInt = [](const std::string& section, const std::string& key, int32_t value) {
            tavrin::prefStore().WritePrefInt(section, key, value);
        };
        tavrin::migrateOldData(folder + "mydata.bdy", ownFolder);
    }
    return folder;
}

// ---- The add-in log ------------------------------------------------------------------

// "Tavrin_OAI.log" in the per-user "Tavrin" folder (else the Windows folder),
// opened for appending on the first entry of the session and kept open.
FILE* g_log = nullptr;
// The open is attempted only once. If it fails, every later entry is dropped without retrying.
bool g_logTried = false;

// Also fills st, so addinLog can reuse the same moment for the long-date session line.
tavrin::LogStamp localStamp(SYSTEMTIME& st) {
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

void addinLog(int level, const std::string& text) {
    SYSTEMTIME st;
    tavrin::LogStamp t = localStamp(st);
    std::string entry = tavrin::addinLogEntry(level, g_host.settings.addinlogginglevel, text, t);
    // addinLogEntry gives "" when level is filtered out by addinlogginglevel. Then nothing is
    // written and the file is not even opened.
    if (entry.empty()) return;
    if (!g_log && !g_logTried) {
        g_logTried = true;
        std::string folder;
        char appData[MAX_PATH] = {};
        // The per-user Tavrin folder is used only if it exists after CreateDirectoryA. Otherwise
        // the Windows folder is the fallback.
        if (SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData) == S_OK) {
            folder = std::string(appData) + "\\Tavrin";
            CreateDirectoryA(folder.c_str(), nullptr);
            if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) folder.clear();
        }
        if (folder.empty()) {
            char windows[MAX_PATH] = {};
            UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
            if (n > 0 && n < MAX_PATH) folder = windows;
        }
        // Binary append mode, so each entry's line endings reach the file exactly as given.
        if (!folder.empty()) g_log = fopen((folder + "\\Tavrin_OAI.log").c_str(), "ab");
        if (g_log) {
            char longDate[128] = {};
            GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, longDate, sizeof longDate);
            // The session header is written once, ahead of the first entry, only when the file was
            // opened.
            std::string first = tavrin::addinLogSessionLine(longDate, t);
            fwrite(first.data(), 1, first.size(), g_log);
        }
    }
    if (!g_log) return;
    fwrite(entry.data(), 1, entry.size(), g_log);
    // Flushed after every entry, so lines already logged are on disk even if the host process ends
    // abruptly.
    fflush(g_log);
}

// ---- The sync folder and its item sink -------------------------------------------------

tavrin::ol::FolderPtr syncFolder() {
    // An empty calendarid means the default calendar; otherwise the folder is looked up by that
    // id. Failure or no session yields a null folder. Each call reads the current settings, so the
    // tracker's hook follows Options changes.
    tavrin::ol::FolderPtr folder;
    if (!g_host.session) return folder;
    bool ok = g_host.settings.calendarid.empty()
                  ? g_host.session->getDefaultFolder(tavrin::ol::kFolderCalendar, folder)
                  : g_host.session->getFolderFromId(g_host.settings.calendarid, folder);
    if (!ok) folder.reset();
    return folder;
}

void ensureCommandBars(int attempts);

void attachItemSink() {
    // Returns at once when there is no session or the sink is already attached, so repeated calls
    // are harmless.
    if (!g_host.session || g_host.trackedItems) return;
    if (!g_host.tracker) {
        std::string folder = dataFolder();
        if (folder.empty()) return;
        tavrin::ItemTracker::Hooks hooks;
        hooks.syncRunning = [] { return g_host.runBusy; };
        // The tracker can retry the command bars, but with a single ActiveExplorer attempt and no
        // sleeping.
        hooks.retryCommandBars = [] { ensureCommandBars(1); };
        hooks.syncFolder = [] { return syncFolder(); };
        hooks.log = addinLog;
        // The three tracking files live in the data folder. Their names are fixed here and reused
        // by runSync for current.trk.
        g_host.tracker = std::make_unique<tavrin::ItemTracker>(
            tavrin::TrackingFiles{folder + "moddel.trk", folder + "current.trk", folder + "current_orig.trk"},
            std::move(hooks));
    }
    tavrin::ol::FolderPtr folder = syncFolder();
    tavrin::ol::ItemsPtr items;
    // Short-circuits in order: no folder, no items, then advise. On any failure trackedItems stays
    // null, so a later call tries again.
    if (!folder || !folder->getItems(items) || !items->advise(g_host.tracker.get())) {
        addinLog(1, "Failed to attach the item events of the sync folder.\n");
        return;
    }
    g_host.trackedItems = items;
}

void detachItemSink() {
    // advise(nullptr) unhooks the tracker before the items reference is dropped.
    if (g_host.trackedItems) g_host.trackedItems->advise(nullptr);
    g_host.trackedItems.reset();
}

// ---- One run ------------------------------------------------------------------------------

// One sync run around the notifier: a running Tavrin closes its editors and
// refuses changes until the end notice; a Tavrin that answers "no" (a sync
// already runs) ends the run before anything changes. The engine runs over
// the Outlook session the add-in bound; without one there is nothing to sync.
void runSync() {
    // Refuses nested runs and does nothing without a bound session.
    if (g_host.runBusy || !g_host.session) return;
    if (dataFolder().empty()) {
        addinLog(1, "No data folder: the sync did not start.\n");
        return;
    }
    g_host.lastRunSeconds = nowSeconds();
    // The sink is detached before the run, so the engine's own changes to the folder reach no
    // tracker. runBusy also makes the syncRunning hook report a run.
    detachItemSink();
    g_host.runBusy = true;
    int32_t type = g_host.settings.stype;
    std::string started = tavrin::runStartedLine(type);
    if (!started.empty()) addinLog(1, started);
    std::string folder = dataFolder();
    // && short-circuits: the second notice is sent only when the first returns nonzero, and the
    // engine runs only when both do.
    if (HS_Notify(0, 1) && HS_Notify(1, 1)) {
        // endCode stays 3 unless the status dialog ran the engine and it returned 0, which gives
        // 2. If the dialog's timer fails, runStatusDialog returns false and 3 is sent.
        int endCode = 3;
        int warnings = 0;
        int result = -1;
        tavrin::ol::Session* session = g_host.session.get();
        // Captures warnings, folder, session and type by reference. This holds because
        // runStatusDialog is modal and returns before they leave scope.
        tavrin::addin_ui::EngineRun engine = [&](char* statusText, const int* cancel) {
            return HlRunSync(session, folder.c_str(), type, statusText, &warnings, cancel);
        };
        if (tavrin::addin_ui::runStatusDialog(engine, result) && result == 0) endCode = 2;
        HS_Notify(endCode, 1);
        // The notice appears only when the engine reported warnings. The log opens only when the
        // user asks for it there.
        if (warnings && tavrin::addin_ui::showWarningsNotice(endCode == 2))
            tavrin::addin_ui::showLogDialog(folder);
        addinLog(1, tavrin::runFinishedLine(type));
    }
    // Cleared whether or not the notifier allowed the run.
    g_host.runBusy = false;
    tavrin::ol::FolderPtr syncedFolder = syncFolder();
    // The list is written before the sink is reattached, so it records the folder as the run left
    // it.
    if (syncedFolder && !tavrin::writeCurrentList(syncedFolder.get(), folder + "current.trk", addinLog).written)
        addinLog(1, "write_current_trk_file failed\n");
    attachItemSink();
    g_host.lastRunSeconds = nowSeconds();
}

// Fires every second on this thread. autoSyncDue decides from the settings, both busy flags and
// the elapsed seconds; timerRunBusy marks the run as the timer's for its duration.
void CALLBACK autoSyncTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (!tavrin::autoSyncDue(g_host.settings, g_host.runBusy, g_host.timerRunBusy,
                             g_host.lastRunSeconds, nowSeconds()))
        return;
    g_host.timerRunBusy = true;
    runSync();
    g_host.timerRunBusy = false;
}

// ---- The commands' dialogs ------------------------------------------------------------------

void showOptionsDialog() {
    loadSettings();
    // The calendar id before editing is kept to detect a change of sync folder.
    std::string before = g_host.settings.calendarid;
    tavrin::addin_ui::OptionsContext context;
    context.settings = &g_host.settings;
    context.session = g_host.session.get();
    context.dataFolder = dataFolder();
    tavrin::addin_ui::showOptionsDialog(context);
    // Reattaches only when it was attached. An unattached sink picks up the new id on its next
    // attachItemSink anyway.
    if (g_host.settings.calendarid != before && g_host.trackedItems) {
        // Another sync folder: its items are the ones tracked from now on.
        detachItemSink();
        attachItemSink();
    }
}

void showLogDialog() { tavrin::addin_ui::showLogDialog(dataFolder()); }

// ---- Buttons --------------------------------------------------------------------------------

// One per created button: its Click event carries out the command its tag names.
class ButtonHandler {
public:
    // The sink's lambda captures this, so the handler must not move. It lives behind a unique_ptr
    // in g_host.buttons, which keeps its address fixed.
    ButtonHandler(oldisp::Disp button, std::string tag)
        : button_(std::move(button)), tag_(std::move(tag)),
          sink_(oldisp::kIidButtonEvents, [this](DISPID id, const std::vector<const VARIANT*>& args) {
              if (id == oldisp::kDispButtonClick) click(args);
          }) {
        InterlockedIncrement(&g_lMyObjects);
    }
    ~ButtonHandler() { InterlockedDecrement(&g_lMyObjects); }
    // On failure addButton discards the handler and returns false, which leaves that button's done
    // flag unset.
    bool connect() { return sink_.connect(button_); }

private:
    void click(const std::vector<const VARIANT*>& args) {
        // The tag of the clicked control decides; the button's own when it cannot be read.
        std::string tag = tag_;
        if (!args.empty()) {
            oldisp::Variant ctrl;
            // Copied into an owned Variant because args point at the caller's VARIANTs. The
            // const_cast is there only because VariantCopy takes a non-const source.
            VariantCopy(&ctrl.v, const_cast<VARIANT*>(args[0]));
            oldisp::Disp control(ctrl.toObject());
            oldisp::Variant t;
            std::string read;
            if (control && control.get(L"Tag", t) && t.toText(read) && !read.empty()) tag = read;
        }
        // An unknown tag maps to None and the click does nothing.
        switch (tavrin::buttonActionForTag(tag)) {
        case tavrin::ButtonAction::Sync: runSync(); break;
        case tavrin::ButtonAction::Options: showOptionsDialog(); break;
        case tavrin::ButtonAction::ViewLog: showLogDialog(); break;
        case tavrin::ButtonAction::None: break;
        }
    }
    oldisp::Disp button_;
    std::string tag_;
    oldisp::EventSink sink_;
};

// The toolbar button's 16x16 face (a small calendar page) or its mask (black
// where the face shows), as a picture object.
oldisp::Disp buttonPicture(bool mask) {
    // The face uses a screen-compatible colour bitmap; the mask uses a 1-bit monochrome one. Both
    // are 16x16.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = mask ? CreateBitmap(16, 16, 1, 1, nullptr) : CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // page covers pixels 1..14 in both directions. band is its top four rows (y 1..4), filled red
    // on the face.
    RECT all{0, 0, 16, 16}, page{1, 1, 15, 15}, band{1, 1, 15, 5};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (mask) {
        FillRect(dc, &page, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    } else {
        HBRUSH red = CreateSolidBrush(RGB(192, 0, 0));
        FrameRect(dc, &page, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, &band, red);
        DeleteObject(red);
        // Dots at x 3, 6, 9, 12 and y 7, 10, 13 make a grid of twelve day marks below the band.
        for (int y = 7; y < 14; y += 3)
            for (int x = 3; x < 13; x += 3) SetPixel(dc, x, y, RGB(0, 0, 0));
    }
    // The bitmap is deselected before the DC is deleted, so it can be handed to the picture
    // object.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    PICTDESC desc{};
    desc.cbSizeofstruct = sizeof desc;
    desc.picType = PICTYPE_BITMAP;
    desc.bmp.hbitmap = bitmap;
    IDispatch* picture = nullptr;
    // With fOwn TRUE the picture object owns the bitmap and deletes it when released. Only on
    // failure is it deleted here.
    if (FAILED(OleCreatePictureIndirect(&desc, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(&picture)))) {
        DeleteObject(bitmap);
        return oldisp::Disp();
    }
    return oldisp::Disp(picture);
}

// A temporary button in the controls collection, with its handler connected.
// The sync button (from Outlook 10 on) gets its face and mask as pictures.
bool addButton(const oldisp::Disp& controls, const tavrin::ButtonDef& def, bool withFace) {
    using oldisp::Variant;
    std::vector<Variant> args;
    // Arguments follow CommandBarControls.Add's positional order: type, id, parameter, before,
    // temporary.
    args.push_back(Variant::fromInt(1));   // a plain button
    args.push_back(Variant::missing());
    args.push_back(Variant::missing());
    args.push_back(Variant::missing());
    args.push_back(Variant::fromBool(true));   // temporary
    oldisp::Disp button = controls.callObject(L"Add", std::move(args));
    if (!button) return false;
    button.put(L"Caption", Variant::fromText(def.caption));
    button.put(L"Tag", Variant::fromText(def.tag));
    if (!def.tooltip.empty()) button.put(L"TooltipText", Variant::fromText(def.tooltip));
    // Face and mask are set together or not at all. If either picture fails, the button keeps only
    // its caption.
    if (withFace && g_host.outlookVersion >= 10) {
        oldisp::Disp face = buttonPicture(false), mask = buttonPicture(true);
        if (face && mask) {
            button.put(L"Picture", Variant::fromObject(face.get()));
            button.put(L"Mask", Variant::fromObject(mask.get()));
        }
    }
    // The definition's tag becomes the handler's fallback when the clicked control's tag cannot be
    // read.
    auto handler = std::make_unique<ButtonHandler>(button, def.tag);
    if (!handler->connect()) return false;
    g_host.buttons.push_back(std::move(handler));
    return true;
}

// attempts bounds the ActiveExplorer tries, with 5 ms sleeps between them. Start-up passes 200, up
// to about a second of sleeping; the tracker's hook passes 1. Once all four flags are set, later
// calls return immediately.
void ensureCommandBars(int attempts) {
    if (g_host.toolbarDone && g_host.syncItemDone && g_host.optionsItemDone && g_host.logItemDone) return;
    if (!g_host.app) return;
    oldisp::Disp explorer;
    for (int i = 0; i < attempts; ++i) {
        explorer = g_host.app.callObject(L"ActiveExplorer", {});
        if (explorer) break;
        if (attempts > 1) addinLog(2, "Trying again to get active explorer: " + std::to_string(i + 1) + ".\n");
        if (i + 1 < attempts) Sleep(5);
    }
    if (!explorer) {
        addinLog(1, "Failed to get active explorer.\n");
        return;
    }
    oldisp::Disp bars = explorer.getObject(L"CommandBars");
    if (!bars) {
        addinLog(1, "Failed to get CommandBars\n");
        return;
    }
    if (!g_host.toolbarDone) {
        std::vector<oldisp::Variant> name;
        name.push_back(oldisp::Variant::fromWide(L"Standard"));
        oldisp::Disp standard = bars.callObject(L"Item", std::move(name));
        oldisp::Disp controls = standard ? standard.getObject(L"Controls") : oldisp::Disp();
        bool all = bool(controls);
        if (controls) {
            // The sync button carries the add-in's face; the others show their captions.
            std::vector<tavrin::ButtonDef> defs = tavrin::toolbarButtons(g_host.outlookVersion);
            // addButton is evaluated before && all, so every definition is attempted even after
            // one fails. toolbarDone is true only if all succeeded.
            for (size_t i = 0; i < defs.size(); ++i) all = addButton(controls, defs[i], i == 0) && all;
        }
        g_host.toolbarDone = all;
        addinLog(2, "OnStartupComplete Step 1\n");
    }
    std::vector<tavrin::ButtonDef> items = tavrin::toolsMenuItems(g_host.outlookVersion);
    // An empty list means no menu items are wanted, so all three flags are set and only the
    // toolbar matters.
    if (items.empty()) {
        // Outlook 13 and later: the toolbar has every command.
        g_host.syncItemDone = g_host.optionsItemDone = g_host.logItemDone = true;
        return;
    }
    oldisp::Disp menuBar = bars.getObject(L"ActiveMenuBar");
    oldisp::Disp menuControls = menuBar ? menuBar.getObject(L"Controls") : oldisp::Disp();
    std::vector<oldisp::Variant> name;
    name.push_back(oldisp::Variant::fromWide(L"&Tools"));
    oldisp::Disp tools = menuControls ? menuControls.callObject(L"Item", std::move(name)) : oldisp::Disp();
    oldisp::Disp toolsControls = tools ? tools.getObject(L"Controls") : oldisp::Disp();
    if (!toolsControls) {
        addinLog(1, "Failed to find the Tools menu.\n");
        return;
    }
    // The flags follow the menu items' order: sync, options, log. Only items still missing are
    // added, and at most three.
    bool* flags[] = {&g_host.syncItemDone, &g_host.optionsItemDone, &g_host.logItemDone};
    for (size_t i = 0; i < items.size() && i < 3; ++i)
        if (!*flags[i]) *flags[i] = addButton(toolsControls, items[i], false);
}

// ---- The add-in object -----------------------------------------------------------

class OutlookAddin : public AddinInterface {
public:
    // Counted for DllCanUnloadNow; the destructor undoes it.
    OutlookAddin() { InterlockedIncrement(&g_cComponents); }
    virtual ~OutlookAddin() { InterlockedDecrement(&g_cComponents); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, kIidAddinInterface)) {
            *out = static_cast<AddinInterface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&refs_);
        // Deletes itself on the last release. The returned count is the value after the decrement.
        if (n == 0) delete this;
        return ULONG(n);
    }
    // The dispatch half is never used by the host: every call fails.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* application, int connectMode, IDispatch*,
                                           SAFEARRAY** custom) override {
        // The previous reference is released before the new one is stored, so a repeated
        // connection holds one reference only.
        if (g_host.application) g_host.application->Release();
        g_host.application = application;
        if (application) application->AddRef();
        // Connected after Outlook's start-up: start now.
        if (connectMode != tavrin::addin_com::kConnectAtStartup) OnStartupComplete(custom);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDisconnection(int removeMode, SAFEARRAY** custom) override {
        // A nonzero removeMode runs the shutdown steps first; with 0 only the application
        // reference is dropped.
        if (removeMode != 0) OnBeginShutdown(custom);
        if (g_host.application) g_host.application->Release();
        g_host.application = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY**) override {
        addinLog(2, "OnAddInsUpdate\n");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY**) override {
        // Settings load first so the log level applies to the first entry. dataFolder runs early
        // so its messages and migration happen before anything uses the folder.
        loadSettings();
        addinLog(2, "OnStartupComplete processing\n");
        dataFolder();
        if (g_host.application) g_host.application->AddRef();
        g_host.app = oldisp::Disp(g_host.application);
        // Read before the command bars are built, since the buttons and the face depend on the
        // version.
        g_host.outlookVersion = readOutlookVersion(g_host.app);
        std::vector<oldisp::Variant> mapi;
        mapi.push_back(oldisp::Variant::fromWide(L"MAPI"));
        g_host.nameSpace = g_host.app ? g_host.app.callObject(L"GetNamespace", std::move(mapi)) : oldisp::Disp();
        if (g_host.nameSpace) g_host.session = oldisp::sessionOver(g_host.nameSpace);
        else if (g_host.app) addinLog(1, "Failed to get the MAPI namespace.\n");
        mapiLogon();
        oldisp::Variant name;
        std::string appName;
        if (g_host.app.get(L"Name", name) && name.toText(appName))
            addinLog(2, "Application Name = " + appName + "\n");
        // All flags are reset so the buttons are created again for this start-up.
        g_host.toolbarDone = g_host.syncItemDone = g_host.optionsItemDone = g_host.logItemDone = false;
        ensureCommandBars(200);
        attachItemSink();
        // Created only once. Its callback runs from this thread's message loop.
        if (!g_host.timer) g_host.timer = SetTimer(nullptr, 0, 1000, autoSyncTimer);
        g_host.lastRunSeconds = nowSeconds();
        addinLog(2, "OnStartupComplete Done\n");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY**) override {
        // The timer is killed first so no auto-sync starts during teardown. The sink is detached
        // before the tracker it points to is destroyed, and the Outlook session is dropped before
        // MAPI logs off.
        if (g_host.timer) KillTimer(nullptr, g_host.timer);
        g_host.timer = 0;
        detachItemSink();
        g_host.tracker.reset();
        g_host.buttons.clear();
        g_host.session.reset();
        mapiLogoff();
        g_host.nameSpace = oldisp::Disp();
        g_host.app = oldisp::Disp();
        g_host.toolbarDone = g_host.syncItemDone = g_host.optionsItemDone = g_host.logItemDone = false;
        return S_OK;
    }

private:
    // Starts at 1 for the creator. CreateInstance queries and then releases, so the caller ends
    // with the only reference, or the object is deleted if the query failed.
    LONG refs_ = 1;
};

// The class factory for the add-in object, with the same self-deleting reference count.
class CHLinkAddinCF : public IClassFactory {
public:
    virtual ~CHLinkAddinCF() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return ULONG(n);
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Aggregation is refused: the object has no outer-unknown support.
        if (outer) return CLASS_E_NOAGGREGATION;
        OutlookAddin* addin = new (std::nothrow) OutlookAddin;
        if (!addin) return E_OUTOFMEMORY;
        HRESULT hr = addin->QueryInterface(iid, out);
        addin->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        // Only counted. DllCanUnloadNow refuses to unload while any lock is outstanding.
        if (lock) InterlockedIncrement(&g_cLocks);
        else InterlockedDecrement(&g_cLocks);
        return S_OK;
    }

private:
    LONG refs_ = 1;
};

// ---- Registration ------------------------------------------------------------------

bool writeEntry(const tavrin::RegistryEntry& e) {
    HKEY key = nullptr;
    // perUser selects HKEY_CURRENT_USER, otherwise HKEY_CLASSES_ROOT. The key is created if
    // missing.
    if (RegCreateKeyExA(e.perUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT, e.key.c_str(), 0,
                        nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG r;
    if (e.isNumber) {
        DWORD v = e.number;
        // An empty name writes the key's default value.
        r = RegSetValueExA(key, e.name.empty() ? nullptr : e.name.c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&v), sizeof v);
    } else {
        r = RegSetValueExA(key, e.name.empty() ? nullptr : e.name.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(e.text.c_str()), DWORD(e.text.size() + 1));
    }
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

}  // namespace

HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only the add-in's class is served; any other CLSID is refused before a factory is made.
    if (!IsEqualCLSID(clsid, kClsidAddin)) return CLASS_E_CLASSNOTAVAILABLE;
    // A fresh factory per call, handed out with the same query-then-release pattern as
    // CreateInstance.
    CHLinkAddinCF* factory = new (std::nothrow) CHLinkAddinCF;
    if (!factory) return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

HRESULT __stdcall DllCanUnloadNow() {
    // g_lMyObjects is logged for diagnosis only; the answer depends on the other two counts.
    addinLog(2, "DllCanUnloadNow: g_cComponents=" + std::to_string(g_cComponents) +
                    ", g_cLocks=" + std::to_string(g_cLocks) + ", g_lMyObjects=" + std::to_string(g_lMyObjects) +
                    "\n");
    return g_cComponents == 0 && g_cLocks == 0 ? S_OK : S_FALSE;
}

// Every entry must be written: an add-in Outlook never loads (the per-user
// key missing) is a failed registration, not a success.
HRESULT __stdcall DllRegisterServer() {
    std::string path = ownPath();
    // The entries point at this DLL's path, so without it nothing is written.
    if (path.empty()) return E_FAIL;
    for (const tavrin::RegistryEntry& e : tavrin::addinRegistryEntries(path))
        if (!writeEntry(e)) return E_FAIL;
    return S_OK;
}

HRESULT __stdcall DllUnregisterServer() {
    // Each listed tree is deleted from its root. Deletion results are not checked, so the function
    // reports S_OK in every case.
    for (const auto& [perUser, tree] : tavrin::addinRegistryTrees())
        RegDeleteTreeA(perUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT, tree.c_str());
    return S_OK;
}
