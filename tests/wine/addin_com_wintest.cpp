// The add-in as Outlook meets it, under Wine: regsvr32 registers the real
// hloaddin.dll, COM finds its class factory by class ID, and the test watches
// when the library may be unloaded. Unregistering removes every key again.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "addin/dll/addin_interface_win.h"
#include "driver/driver.h"

using namespace tavrin::driver;
using tavrin::addin_com::AddinInterface;
using tavrin::addin_com::kIidAddinInterface;

namespace {

constexpr DWORD kWait = 20000;
const CLSID kClsid = {0x08BD88E7, 0x0F2C, 0x4955, {0x98, 0xF4, 0x9C, 0x85, 0x6A, 0x8D, 0x05, 0x41}};
const char kClsidKey[] = "CLSID\\{08BD88E7-0F2C-4955-98F4-9C856A8D0541}";
const char kUserKey[] = "Software\\Microsoft\\Office\\Outlook\\Addins\\TavrinAddinForOutlook";

std::string regText(HKEY root, const std::string& key, const char* name) {
    char buf[1024] = {};
    DWORD size = sizeof buf;
    if (RegGetValueA(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return "<missing>";
    return buf;
}

DWORD regNumber(HKEY root, const std::string& key, const char* name) {
    DWORD v = 0xFFFFFFFF, size = sizeof v;
    RegGetValueA(root, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &v, &size);
    return v;
}

bool keyExists(HKEY root, const std::string& key) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

int regsvr32(const std::string& arguments) {
    Process p("C:\\windows\\system32\\regsvr32.exe", arguments);
    return p.wait(kWait);
}

// The host's Application object as the add-in sees it: late-bound, answering
// only "Version"; it records every name the add-in looks up and counts the
// references the add-in holds.
class FakeApplication : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        for (UINT i = 0; i < count; ++i) {
            char name[128] = {};
            WideCharToMultiByte(CP_ACP, 0, names[i], -1, name, sizeof name - 1, nullptr, nullptr);
            asked.push_back(name);
            ids[i] = DISPID_UNKNOWN;
        }
        if (count == 1 && lstrcmpiW(names[0], L"Version") == 0) {
            ids[0] = kVersionId;
            return S_OK;
        }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        if (id != kVersionId || !(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
        ++versionReads;
        VariantInit(result);
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(L"14.0.0.4760");
        return S_OK;
    }
    bool askedFor(const std::string& name) const {
        for (const std::string& n : asked)
            if (lstrcmpiA(n.c_str(), name.c_str()) == 0) return true;
        return false;
    }

    static constexpr DISPID kVersionId = 11;
    LONG refs = 1;
    int versionReads = 0;
    std::vector<std::string> asked;
};

// Whether an address lies inside the image of a loaded module.
bool insideModule(const void* address, HMODULE module) {
    MEMORY_BASIC_INFORMATION info{};
    if (!VirtualQuery(address, &info, sizeof info)) return false;
    return info.AllocationBase == module;
}

class AddinCom : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_EQ(regsvr32("/s \"" + dll + "\""), 0);
    }
    void TearDown() override {
        CoFreeUnusedLibraries();
        CoUninitialize();
        regsvr32("/u /s \"" + dll + "\"");
    }
    using CanUnload = HRESULT(__stdcall*)();
    CanUnload canUnload() {
        HMODULE m = GetModuleHandleA("hloaddin.dll");
        return m ? reinterpret_cast<CanUnload>(reinterpret_cast<void*>(GetProcAddress(m, "DllCanUnloadNow")))
                 : nullptr;
    }
    std::string dll = windowsPath(HLOADDIN_DLL);
};

}  // namespace

TEST_F(AddinCom, RegistersUnderTheClassIdAndTheUsersOfficeKeyAndUnregistersCompletely) {
    EXPECT_EQ(regText(HKEY_CLASSES_ROOT, kClsidKey, nullptr), "Tavrin Add-In for Outlook");
    EXPECT_EQ(lstrcmpiA(regText(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\InprocServer32", nullptr).c_str(),
                        dll.c_str()), 0);
    EXPECT_EQ(regText(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\InprocServer32", "ThreadingModel"),
              "Apartment");
    EXPECT_EQ(regText(HKEY_CLASSES_ROOT, std::string(kClsidKey) + "\\ProgID", nullptr), "TavrinAddinForOutlook");
    EXPECT_EQ(regText(HKEY_CLASSES_ROOT, "TavrinAddinForOutlook\\CLSID", nullptr),
              "{08BD88E7-0F2C-4955-98F4-9C856A8D0541}");
    EXPECT_EQ(regNumber(HKEY_CURRENT_USER, kUserKey, "LoadBehavior"), 3u);
    EXPECT_EQ(regNumber(HKEY_CURRENT_USER, kUserKey, "CommandLineSafe"), 0u);
    EXPECT_EQ(regText(HKEY_CURRENT_USER, kUserKey, "FriendlyName"), "Tavrin Add-In for Outlook");
    EXPECT_EQ(regText(HKEY_CURRENT_USER, kUserKey, "Description"), "Tavrin Add-In for Outlook");
    // The ProgID leads to the same class.
    CLSID fromProgId{};
    EXPECT_EQ(CLSIDFromProgID(L"TavrinAddinForOutlook", &fromProgId), S_OK);
    EXPECT_TRUE(IsEqualCLSID(fromProgId, kClsid));

    ASSERT_EQ(regsvr32("/u /s \"" + dll + "\""), 0);
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, kClsidKey));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, "TavrinAddinForOutlook"));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kUserKey));
}

TEST_F(AddinCom, TheFactoryRefusesAggregationAndHoldsTheLibraryWhileLocked) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(kClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    CanUnload unloadable = canUnload();
    ASSERT_TRUE(unloadable);
    IUnknown* outer = factory;   // any controlling object is refused
    IUnknown* inner = nullptr;
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&inner)),
              CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(inner);
    IUnknown* other = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&other)),
              E_NOINTERFACE);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(unloadable(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(unloadable(), S_OK);
    factory->Release();

    using GetClassObject = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("hloaddin.dll"), "DllGetClassObject")));
    ASSERT_TRUE(get);
    void* none = nullptr;
    EXPECT_EQ(get(IID_IDispatch, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
}

// Outlook creates the add-in by its class ID on its user-interface thread (a
// single-threaded apartment) and calls the add-in interface's own slots. The
// object must come back as itself, not as a proxy that knows only IDispatch.
TEST_F(AddinCom, CreatedByClassIdTheAddinIsCalledDirectlyThroughEveryConnectionMethod) {
    AddinInterface* addin = nullptr;
    ASSERT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, kIidAddinInterface,
                               reinterpret_cast<void**>(&addin)),
              S_OK);
    ASSERT_TRUE(addin);
    HMODULE library = GetModuleHandleA("hloaddin.dll");
    ASSERT_TRUE(library);
    // The object and its function table are the library's own.
    EXPECT_TRUE(insideModule(*reinterpret_cast<void**>(addin), library));
    IDispatch* asDispatch = nullptr;
    ASSERT_EQ(addin->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&asDispatch)), S_OK);
    EXPECT_EQ(static_cast<void*>(asDispatch), static_cast<void*>(addin));
    asDispatch->Release();
    // The dispatch half refuses every call.
    UINT typeInfos = 7;
    EXPECT_TRUE(FAILED(addin->GetTypeInfoCount(&typeInfos)));

    CanUnload unloadable = canUnload();
    ASSERT_TRUE(unloadable);
    EXPECT_EQ(unloadable(), S_FALSE);

    FakeApplication app;
    SAFEARRAY* custom = nullptr;
    // Connected while the host starts: the add-in keeps the application and
    // waits for the start-up to complete before it reads anything.
    EXPECT_EQ(addin->OnConnection(&app, tavrin::addin_com::kConnectAtStartup, nullptr, &custom), S_OK);
    EXPECT_EQ(app.refs, 2);
    EXPECT_EQ(app.versionReads, 0);
    EXPECT_EQ(addin->OnAddInsUpdate(&custom), S_OK);
    EXPECT_EQ(addin->OnStartupComplete(&custom), S_OK);
    EXPECT_TRUE(app.askedFor("Version"));
    EXPECT_EQ(app.versionReads, 1);
    EXPECT_EQ(addin->OnBeginShutdown(&custom), S_OK);
    EXPECT_EQ(addin->OnDisconnection(0, &custom), S_OK);
    EXPECT_EQ(app.refs, 1);   // the application is released

    EXPECT_EQ(unloadable(), S_FALSE);   // the add-in object still exists
    EXPECT_EQ(addin->Release(), 0u);
    EXPECT_EQ(unloadable(), S_OK);
}

// Connected after the host's start-up (any mode but the start-up one), the
// add-in starts at once; removed by the user, it shuts down and lets go.
TEST_F(AddinCom, ConnectedLaterTheAddinStartsAtOnce) {
    for (int mode : {0, 2, 3}) {
        SCOPED_TRACE(mode);
        AddinInterface* addin = nullptr;
        ASSERT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, kIidAddinInterface,
                                   reinterpret_cast<void**>(&addin)),
                  S_OK);
        FakeApplication app;
        SAFEARRAY* custom = nullptr;
        EXPECT_EQ(addin->OnConnection(&app, mode, nullptr, &custom), S_OK);
        EXPECT_EQ(app.versionReads, 1);
        EXPECT_EQ(addin->OnDisconnection(1, &custom), S_OK);
        EXPECT_EQ(app.refs, 1);
        addin->Release();
    }
}
