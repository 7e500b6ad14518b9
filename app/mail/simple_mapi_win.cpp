/*
 * Implements SimpleMapi on Windows over MAPI32.DLL. loadSimpleMapi checks the registry flag, loads
 * the library with the system's error boxes suppressed, insists that all twelve named entry points
 * exist and keeps three of them. WindowsMapi makes each call into the mail client through the
 * fault guard. A fault returns kMapiFault and marks the object, which then keeps the module
 * loaded. send builds the MAPI structures so that they point into strings it owns for the length
 * of the call.
 */
#include "app/mail/simple_mapi_win.h"

#include <windows.h>
#include <mapi.h>

#include <vector>

#include "app/mail/fault_guard_win.h"

namespace tavrin {

namespace {

bool mapiInstalled() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows Messaging Subsystem", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // The size passed is one less than the buffer, so the zeroed last byte keeps the value
    // terminated even when it fills the space.
    char value[16] = {};
    DWORD size = sizeof value - 1, type = 0;
    LONG rc = RegQueryValueExA(key, "MAPI", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    // The flag counts only as a string value that is exactly "1".
    return rc == ERROR_SUCCESS && type == REG_SZ && std::string(value) == "1";
}

template <typename Fn>
Fn entry(HMODULE module, const char* name) {
    // The cast goes through a plain function-pointer type, so the pointer is converted from one
    // function-pointer type to another.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Every call into the mail client runs inside the fault guard: a fault
// there comes back as kMapiFault. The arguments live in the caller's frame,
// above the guard, so nothing that owns memory is skipped by the recovery.
template <typename Call>
uint32_t guarded(Call& call, bool& faulted) {
    // The box carries the call and its result through runGuarded's void pointer; the result starts
    // as kMapiFault in case the call never returns.
    struct Box {
        Call* call;
        uint32_t result;
    } box{&call, kMapiFault};
    GuardedFault fault;
    bool returned = runGuarded([](void* p) {
        Box* b = static_cast<Box*>(p);
        b->result = (*b->call)();
    }, &box, fault);
    // A false return means a fault was recovered; faulted stays set for the object's life.
    if (!returned) {
        faulted = true;
        return kMapiFault;
    }
    return box.result;
}

class WindowsMapi : public SimpleMapi {
public:
    HMODULE module = nullptr;
    LPMAPILOGON logonFn = nullptr;
    LPMAPILOGOFF logoffFn = nullptr;
    LPMAPISENDMAIL sendFn = nullptr;
    // The session handle from MAPILogon; zero means no session is open.
    LHANDLE session = 0;
    // A client that faulted may still run code of its library (a thread, a
    // window): the library then stays loaded until the program ends.
    bool faulted = false;

    ~WindowsMapi() override {
        // After a fault the module is deliberately kept loaded.
        if (module && !faulted) FreeLibrary(module);
    }
    uint32_t logon(const std::string& profile, const std::string& password, bool allowDialog) override {
        // Copies give MAPILogon the writable char pointers it takes.
        std::string p = profile, w = password;
        auto call = [&]() -> uint32_t {
            // An empty profile or password is passed as null; every log-on asks for a new session.
            return logonFn(0, p.empty() ? nullptr : &p[0], w.empty() ? nullptr : &w[0],
                           (allowDialog ? MAPI_LOGON_UI : 0) | MAPI_NEW_SESSION, 0, &session);
        };
        return guarded(call, faulted);
    }
    uint32_t send(const MapiOutgoing& m) override {
        std::vector<std::string> texts;   // owned copies the structures point into
        // The reserve matches the strings pushed exactly: subject and body, two per recipient and
        // one per attachment. Three recipients and one attachment give 2 + 6 + 1 = 9. Because of
        // this, push_back never reallocates, and earlier pointers, including those into
        // short-string buffers, stay valid.
        texts.reserve(2 + 2 * m.to.size() + m.attachments.size());
        auto text = [&texts](const std::string& s) {
            texts.push_back(s);
            // &back()[0] gives the writable pointer that the MAPI fields take.
            return &texts.back()[0];
        };
        std::vector<MapiRecipDesc> recips(m.to.size());
        for (size_t i = 0; i < m.to.size(); ++i) {
            recips[i] = MapiRecipDesc{};
            recips[i].ulRecipClass = MAPI_TO;
            recips[i].lpszName = text(m.to[i].name);
            recips[i].lpszAddress = text(m.to[i].address);
        }
        std::vector<MapiFileDesc> files(m.attachments.size());
        for (size_t i = 0; i < m.attachments.size(); ++i) {
            files[i] = MapiFileDesc{};
            // A position of -1 tells MAPI not to place the attachment within the note text.
            files[i].nPosition = ULONG(-1);
            files[i].lpszPathName = text(m.attachments[i]);
        }
        MapiMessage msg{};
        msg.lpszSubject = text(m.subject);
        msg.lpszNoteText = text(m.body);
        msg.nRecipCount = ULONG(recips.size());
        // Empty lists pass null pointers with zero counts.
        msg.lpRecips = recips.empty() ? nullptr : recips.data();
        msg.nFileCount = ULONG(files.size());
        msg.lpFiles = files.empty() ? nullptr : files.data();
        // With the compose dialog the client may also show its log-on dialog; without it, no UI
        // flags are passed.
        const FLAGS flags = m.dialog ? (MAPI_DIALOG | MAPI_LOGON_UI) : 0;
        auto call = [&]() -> uint32_t { return sendFn(session, 0, &msg, flags, 0); };
        return guarded(call, faulted);
    }
    void logoff() override {
        // The log-off is called only when a session is open; the handle is reset either way.
        if (session) {
            auto call = [&]() -> uint32_t { return logoffFn(session, 0, 0, 0); };
            guarded(call, faulted);
        }
        session = 0;
    }
};

}  // namespace

std::unique_ptr<SimpleMapi> loadSimpleMapi() {
    if (!mapiInstalled()) return nullptr;
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA("MAPI32.DLL");
    SetErrorMode(oldMode);
    if (!module) return nullptr;
    auto mapi = std::make_unique<WindowsMapi>();
    mapi->module = module;
    static const char* const names[] = {
        "MAPILogon", "MAPILogoff", "MAPISendMail", "MAPISendDocuments", "MAPIFindNext",
        "MAPIReadMail", "MAPISaveMail", "MAPIDeleteMail", "MAPIFreeBuffer", "MAPIAddress",
        "MAPIDetails", "MAPIResolveName"};
    for (const char* name : names)
        if (!GetProcAddress(module, name)) return nullptr;
    mapi->logonFn = entry<LPMAPILOGON>(module, "MAPILogon");
    mapi->logoffFn = entry<LPMAPILOGOFF>(module, "MAPILogoff");
    mapi->sendFn = entry<LPMAPISENDMAIL>(module, "MAPISendMail");
    return mapi;
}

}  // namespace tavrin
