// Test stand-in for the Simple MAPI library (not the real thing; never
// shipped). Every call is appended to the file named by TAVRIN_MAPI_LOG, one
// line each; MAPILogon and MAPISendMail answer with the codes in
// TAVRIN_MAPI_LOGON_RESULT and TAVRIN_MAPI_SEND_RESULT (default 0). The
// password is not recorded, only whether it equals TAVRIN_MAPI_PASSWORD.
// The code "fault" makes the call record itself and then write through a bad
// pointer, as a broken mail client does.
// The session logon at ordinal 11 (mapi32_standin.def pins it there) records
// "logonex ..." and answers with TAVRIN_MAPI_LOGONEX_RESULT (an HRESULT,
// decimal or 0x hex; default S_OK); its session records "session released"
// when its last reference goes.
#include <windows.h>
#include <mapi.h>
#include <unknwn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string env(const char* name) {
    char buf[1024] = {};
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

volatile uintptr_t badAddress = 0x10;

ULONG scripted(const char* name) {
    std::string v = env(name);
    if (v == "fault") *reinterpret_cast<volatile int*>(badAddress) = 1;
    return v.empty() ? 0 : ULONG(std::strtoul(v.c_str(), nullptr, 10));
}

std::string escaped(const char* s) {
    std::string out;
    for (; s && *s; ++s) {
        if (*s == '\r') out += "\\r";
        else if (*s == '\n') out += "\\n";
        else if (*s == '\\') out += "\\\\";
        else out += *s;
    }
    return out;
}

void record(const std::string& line) {
    std::string path = env("TAVRIN_MAPI_LOG");
    if (path.empty()) return;
    HANDLE f = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    std::string l = line + "\n";
    DWORD written = 0;
    WriteFile(f, l.data(), DWORD(l.size()), &written, nullptr);
    CloseHandle(f);
}

// The session object the ordinal-11 logon hands out.
class Session : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = IsEqualIID(iid, IID_IUnknown) ? static_cast<IUnknown*>(this) : nullptr;
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0) {
            record("session released");
            delete this;
        }
        return ULONG(left);
    }
    virtual ~Session() = default;

private:
    LONG refs_ = 1;
};

}  // namespace

extern "C" {

HRESULT WINAPI MAPILogonEx(ULONG_PTR, LPSTR profile, LPSTR password, ULONG flags, IUnknown** session) {
    record("logonex profile=" + escaped(profile) + " password=" + (password && *password ? "set" : "empty") +
           " flags=" + std::to_string(flags));
    if (session) *session = nullptr;
    std::string v = env("TAVRIN_MAPI_LOGONEX_RESULT");
    HRESULT hr = v.empty() ? S_OK : HRESULT(std::strtoul(v.c_str(), nullptr, 0));
    if (SUCCEEDED(hr) && session) *session = new Session;
    return hr;
}

__declspec(dllexport) ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR profile, LPSTR password, FLAGS flags,
                                             ULONG, LPLHANDLE session) {
    std::string pw = password ? password : "";
    record("logon profile=" + escaped(profile) + " password=" +
           (pw == env("TAVRIN_MAPI_PASSWORD") ? "ok" : "wrong") + " flags=" + std::to_string(flags));
    ULONG rc = scripted("TAVRIN_MAPI_LOGON_RESULT");
    if (rc == 0 && session) *session = 0x5150;
    return rc;
}

__declspec(dllexport) ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
    record("logoff session=" + std::to_string(session));
    return 0;
}

__declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR, lpMapiMessage m,
                                                FLAGS flags, ULONG) {
    std::string line = "send session=" + std::to_string(session) + " flags=" + std::to_string(flags);
    if (m) {
        line += " subject=" + escaped(m->lpszSubject);
        line += " to=";
        for (ULONG i = 0; i < m->nRecipCount; ++i)
            line += (i ? "," : "") + std::to_string(m->lpRecips[i].ulRecipClass) + ":" +
                    escaped(m->lpRecips[i].lpszName) + "=" + escaped(m->lpRecips[i].lpszAddress);
        line += " files=";
        for (ULONG i = 0; i < m->nFileCount; ++i)
            line += (i ? "," : "") + escaped(m->lpFiles[i].lpszPathName);
        line += " body=" + escaped(m->lpszNoteText);
    }
    record(line);
    return scripted("TAVRIN_MAPI_SEND_RESULT");
}

// The rest of the entry points exist so that a loader that wants all of them
// finds them; none is used by the program's reminders.
__declspec(dllexport) ULONG WINAPI MAPISendDocuments(ULONG_PTR, LPSTR, LPSTR, LPSTR, ULONG) { return MAPI_E_NOT_SUPPORTED; }
__declspec(dllexport) ULONG WINAPI MAPIFindNext(LHANDLE, ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPSTR) { return MAPI_E_NOT_SUPPORTED; }
__declspec(dllexport) ULONG WINAPI MAPIReadMail(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiMessage*) { return MAPI_E_NOT_SUPPORTED; }
__declspec(dllexport) ULONG WINAPI MAPISaveMail(LHANDLE, ULONG_PTR, lpMapiMessage, FLAGS, ULONG, LPSTR) { return MAPI_E_NOT_SUPPORTED; }
__declspec(dllexport) ULONG WINAPI MAPIDeleteMail(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG) { return MAPI_E_NOT_SUPPORTED; }
__declspec(dllexport) ULONG WINAPI MAPIFreeBuffer(LPVOID) { return 0; }
__declspec(dllexport) ULONG WINAPI MAPIAddress(LHANDLE, ULONG_PTR, LPSTR, ULONG, LPSTR, ULONG, lpMapiRecipDesc, FLAGS, ULONG, LPULONG, lpMapiRecipDesc*) { return MAPI_E_NOT_SUPPORTED; }
__declspec(dllexport) ULONG WINAPI MAPIDetails(LHANDLE, ULONG_PTR, lpMapiRecipDesc, FLAGS, ULONG) { return MAPI_E_NOT_SUPPORTED; }
__declspec(dllexport) ULONG WINAPI MAPIResolveName(LHANDLE, ULONG_PTR, LPSTR, FLAGS, ULONG, lpMapiRecipDesc*) { return MAPI_E_NOT_SUPPORTED; }

}  // extern "C"
