// The add-in as Outlook meets it, under Wine: regsvr32 registers the real
// hloaddin.dll, COM finds its class factory by class ID, and the test watches
// when the library may be unloaded. Unregistering removes every key again.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <string>

#include "driver/driver.h"

using namespace tavrin::driver;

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
