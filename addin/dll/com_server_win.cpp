// hloaddin.dll as an in-process COM server: Outlook creates the add-in object
// through the class factory and talks to it through the add-in interface
// (a dual interface over IDispatch, declared here with its identifier).
// Outlook itself is reached late-bound, through IDispatch only.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <new>

#include <string>

#include "addin/addin_host.h"
#include "addin/dll/addin_dll_win.h"
#include "app/settings/pref_store.h"

extern "C" {
// tvnotif.dll
int HS_Notify(int code, int lParam);
// this library's run entry
int HlRunSync(void* session, const char* dataFolder, int syncType, char* statusText,
              int* warningsOut, const int* cancelFlag);

HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
HRESULT __stdcall DllCanUnloadNow();
HRESULT __stdcall DllRegisterServer();
HRESULT __stdcall DllUnregisterServer();
}

namespace {

// {08BD88E7-0F2C-4955-98F4-9C856A8D0541}
const CLSID kClsidAddin = {0x08BD88E7, 0x0F2C, 0x4955, {0x98, 0xF4, 0x9C, 0x85, 0x6A, 0x8D, 0x05, 0x41}};
// The add-in interface Office hosts call: {B65AD801-ABAF-11D0-BB8B-00A0C90F2744}.
const IID kIidAddinInterface = {0xB65AD801, 0xABAF, 0x11D0, {0xBB, 0x8B, 0x00, 0xA0, 0xC9, 0x0F, 0x27, 0x44}};

// Our declaration of the add-in interface: IDispatch's seven slots, then these five.
struct AddinInterface : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* application, int connectMode,
                                                   IDispatch* addinInstance, SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisconnection(int removeMode, SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY** custom) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY** custom) = 0;
};

LONG g_cComponents = 0;   // add-in objects alive
LONG g_cLocks = 0;        // LockServer(TRUE) calls outstanding

// ---- Process-wide state of the add-in ------------------------------------------

struct HostState {
    IDispatch* application = nullptr;
    void* session = nullptr;        // the Outlook session binding the engine's records use
    double outlookVersion = 0;
    tavrin::AddinSettings settings;
    bool runBusy = false;           // a run is in progress (item events are ignored)
    bool timerRunBusy = false;      // the timer started the run in progress
    int64_t lastRunSeconds = 0;
    UINT_PTR timer = 0;
};
HostState g_host;

int64_t nowSeconds() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    return int64_t(u.QuadPart / 10000000ULL);
}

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

void loadSettings() {
    hlEnsureSettings();
    g_host.settings = tavrin::loadAddinSettings(PrefStoreReader());
}

// Application.Version as a number ("14.0.0.1234" reads as 14.0); 0 when unknown.
double readOutlookVersion(IDispatch* app) {
    if (!app) return 0;
    OLECHAR name[] = L"Version";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    if (FAILED(app->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return 0;
    DISPPARAMS none{};
    VARIANT result;
    VariantInit(&result);
    if (FAILED(app->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                           nullptr, nullptr)))
        return 0;
    double version = 0;
    if (result.vt == VT_BSTR && result.bstrVal) {
        version = wcstod(result.bstrVal, nullptr);
    } else {
        VARIANT d;
        VariantInit(&d);
        if (SUCCEEDED(VariantChangeType(&d, &result, 0, VT_R8))) version = d.dblVal;
        VariantClear(&d);
    }
    VariantClear(&result);
    return version;
}

std::string ownPath() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ownPath), &self))
        return {};
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::string(path, n);
}

// The folder of the calendar and the sync files, found as the engine finds it.
std::string dataFolder() {
    std::string own = ownPath();
    size_t slash = own.find_last_of("\\/");
    std::string ownFolder = slash == std::string::npos ? std::string() : own.substr(0, slash + 1);
    if (tavrin::prefStore().ReadPrefInt("startup", "use3xpath", 0) == 1) return ownFolder;
    char appData[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData) != S_OK)
        return ownFolder;
    std::string folder = std::string(appData) + "\\Tavrin\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// One sync run around the notifier: a running Tavrin closes its editors and
// refuses changes until the end notice; a Tavrin that answers "no" (a sync
// already runs) ends the run before anything changes. The engine runs over
// the Outlook session the host bound; without one there is nothing to sync.
void runSync() {
    if (g_host.runBusy || !g_host.session) return;
    g_host.lastRunSeconds = nowSeconds();
    g_host.runBusy = true;
    int32_t type = g_host.settings.stype;
    if (HS_Notify(0, 1) && HS_Notify(1, 1)) {
        int endCode = 3;
        char status[512] = "Initializing...";
        int warnings = 0;
        int cancel = 0;
        if (HlRunSync(g_host.session, dataFolder().c_str(), type, status, &warnings, &cancel) == 0)
            endCode = 2;
        HS_Notify(endCode, 1);
    }
    g_host.runBusy = false;
    g_host.lastRunSeconds = nowSeconds();
}

void CALLBACK autoSyncTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (!tavrin::autoSyncDue(g_host.settings, g_host.runBusy, g_host.timerRunBusy,
                             g_host.lastRunSeconds, nowSeconds()))
        return;
    g_host.timerRunBusy = true;
    runSync();
    g_host.timerRunBusy = false;
}

// ---- The add-in object -----------------------------------------------------------

class OutlookAddin : public AddinInterface {
public:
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
        if (g_host.application) g_host.application->Release();
        g_host.application = application;
        if (application) application->AddRef();
        // Connected after Outlook's start-up: start now.
        if (connectMode != 1) OnStartupComplete(custom);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDisconnection(int removeMode, SAFEARRAY** custom) override {
        if (removeMode != 0) OnBeginShutdown(custom);
        if (g_host.application) g_host.application->Release();
        g_host.application = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnAddInsUpdate(SAFEARRAY**) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStartupComplete(SAFEARRAY**) override {
        loadSettings();
        g_host.outlookVersion = readOutlookVersion(g_host.application);
        if (!g_host.timer) g_host.timer = SetTimer(nullptr, 0, 1000, autoSyncTimer);
        g_host.lastRunSeconds = nowSeconds();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnBeginShutdown(SAFEARRAY**) override {
        if (g_host.timer) KillTimer(nullptr, g_host.timer);
        g_host.timer = 0;
        return S_OK;
    }

private:
    LONG refs_ = 1;
};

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
        if (outer) return CLASS_E_NOAGGREGATION;
        OutlookAddin* addin = new (std::nothrow) OutlookAddin;
        if (!addin) return E_OUTOFMEMORY;
        HRESULT hr = addin->QueryInterface(iid, out);
        addin->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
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
    if (RegCreateKeyExA(e.perUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT, e.key.c_str(), 0,
                        nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG r;
    if (e.isNumber) {
        DWORD v = e.number;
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
    if (!IsEqualCLSID(clsid, kClsidAddin)) return CLASS_E_CLASSNOTAVAILABLE;
    CHLinkAddinCF* factory = new (std::nothrow) CHLinkAddinCF;
    if (!factory) return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

HRESULT __stdcall DllCanUnloadNow() {
    return g_cComponents == 0 && g_cLocks == 0 ? S_OK : S_FALSE;
}

// Every entry must be written: an add-in Outlook never loads (the per-user
// key missing) is a failed registration, not a success.
HRESULT __stdcall DllRegisterServer() {
    std::string path = ownPath();
    if (path.empty()) return E_FAIL;
    for (const tavrin::RegistryEntry& e : tavrin::addinRegistryEntries(path))
        if (!writeEntry(e)) return E_FAIL;
    return S_OK;
}

HRESULT __stdcall DllUnregisterServer() {
    for (const auto& [perUser, tree] : tavrin::addinRegistryTrees())
        RegDeleteTreeA(perUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT, tree.c_str());
    return S_OK;
}
