/*
 * Implements the late-bound plumbing shared by the host's automation objects. Args unpacks a
 * DISPPARAMS into the caller's written order and converts single arguments with VariantChangeType,
 * and the set* helpers fill a result VARIANT. DispatchObject resolves names against its member
 * table in GetIDsOfNames. Its Invoke first checks the process-wide pause armed by pauseAt, then
 * initialises the result, wraps the parameters in Args and hands them to the subclass's member().
 * EventSource is a connection point: Advise stores one IDispatch reference per cookie, and fire()
 * sends an event to a copy of that sink list.
 */
#include "standins/outlook_host/dispatch_object_win.h"

#include <olectl.h>
#include <oleauto.h>

namespace tavrin::olhost {

// DISPPARAMS keeps positional arguments in reverse order after the named ones, so walking from the
// end yields written order. Example: Add(1, 2, 3) arrives as rgvarg {3, 2, 1} with cArgs 3, and
// the loop pushes rgvarg[2], [1], [0], which is 1, 2, 3. A null params leaves both the list and
// the put value empty.
Args::Args(DISPPARAMS* params, WORD kind) {
    if (!params) return;
    UINT named = params->cNamedArgs;
    if ((kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && params->cArgs > 0) {
        // The value is the named argument DISPID_PROPERTYPUT, first in the array.
        put_ = &params->rgvarg[0];
        // For a put, rgvarg[0] is excluded and the rest are reversed. Example: Item(5) = x has
        // cArgs 2, so put_ is x and args_ holds only 5.
        for (UINT i = params->cArgs; i-- > 1;) args_.push_back(&params->rgvarg[i]);
        return;
    }
    // Indices below cNamedArgs hold named arguments, which are skipped and never enter args_.
    for (UINT i = params->cArgs; i-- > named;) args_.push_back(&params->rgvarg[i]);
}

namespace {
// Unwraps one level of VT_VARIANT|VT_BYREF. Other by-reference types are returned unchanged and
// left to VariantChangeType.
const VARIANT* deref(const VARIANT* v) {
    if (v && v->vt == (VT_VARIANT | VT_BYREF)) return v->pvarVal;
    return v;
}
// out is initialised first, so it is a valid VARIANT even when in is null or the conversion fails.
// The caller must clear out when the target type allocates, as VT_BSTR does.
bool changed(const VARIANT* in, VARTYPE type, VARIANT& out) {
    VariantInit(&out);
    return in && SUCCEEDED(VariantChangeType(&out, const_cast<VARIANT*>(deref(in)), 0, type));
}
}  // namespace

bool Args::present(size_t i) const {
    if (i >= args_.size()) return false;
    const VARIANT* v = deref(args_[i]);
    // An optional argument the caller left out arrives as VT_ERROR with DISP_E_PARAMNOTFOUND. An
    // explicit Empty is also counted as absent.
    return !(v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND) && v->vt != VT_EMPTY;
}
bool Args::toInt(size_t i, int32_t& out) const {
    VARIANT c;
    if (i >= args_.size() || !changed(args_[i], VT_I4, c)) return false;
    out = c.lVal;
    return true;
}
bool Args::toBool(size_t i, bool& out) const {
    VARIANT c;
    if (i >= args_.size() || !changed(args_[i], VT_BOOL, c)) return false;
    out = c.boolVal != VARIANT_FALSE;
    return true;
}
bool Args::toDouble(size_t i, double& out) const {
    if (i >= args_.size()) return false;
    const VARIANT* v = deref(args_[i]);
    // A VT_DATE is passed through as its raw OLE date double with no conversion. Strings, integers
    // and other types go through VT_R8 conversion.
    if (v->vt == VT_DATE) {
        out = v->date;
        return true;
    }
    VARIANT c;
    if (!changed(v, VT_R8, c)) return false;
    out = c.dblVal;
    return true;
}
bool Args::toText(size_t i, std::string& out) const {
    VARIANT c;
    if (i >= args_.size() || !changed(args_[i], VT_BSTR, c)) return false;
    // The BSTR length is passed explicitly, so embedded nulls are kept and no terminator is
    // written into out. The first call sizes the buffer and the second fills it in the ANSI code
    // page.
    UINT len = SysStringLen(c.bstrVal);
    int n = WideCharToMultiByte(CP_ACP, 0, c.bstrVal, int(len), nullptr, 0, nullptr, nullptr);
    out.assign(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, c.bstrVal, int(len), &out[0], n, nullptr, nullptr);
    // Frees the BSTR that the conversion allocated.
    VariantClear(&c);
    return true;
}
IDispatch* Args::toObject(size_t i) const {
    if (i >= args_.size()) return nullptr;
    const VARIANT* v = deref(args_[i]);
    // The pointer is borrowed, so a caller that keeps it must AddRef it.
    if (v->vt == VT_DISPATCH) return v->pdispVal;
    if (v->vt == (VT_DISPATCH | VT_BYREF) && v->ppdispVal) return *v->ppdispVal;
    return nullptr;
}

void setInt(VARIANT* out, int32_t v) {
    if (!out) return;
    out->vt = VT_I4;
    out->lVal = v;
}
void setBool(VARIANT* out, bool v) {
    if (!out) return;
    out->vt = VT_BOOL;
    out->boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
}
void setDate(VARIANT* out, double v) {
    if (!out) return;
    out->vt = VT_DATE;
    out->date = v;
}
void setText(VARIANT* out, const std::string& v) {
    if (!out) return;
    int n = MultiByteToWideChar(CP_ACP, 0, v.data(), int(v.size()), nullptr, 0);
    // With a null source, SysAllocStringLen reserves n characters plus a terminator, and the
    // second conversion call fills them. An empty input gives n of 0 and a zero-length BSTR.
    BSTR b = SysAllocStringLen(nullptr, UINT(n));
    if (b && n > 0) MultiByteToWideChar(CP_ACP, 0, v.data(), int(v.size()), b, n);
    out->vt = VT_BSTR;
    out->bstrVal = b;
}
// Takes over the caller's reference. When there is no result slot, the reference is released here
// so the object does not leak.
void setObject(VARIANT* out, IDispatch* adopted) {
    if (!out) {
        if (adopted) adopted->Release();
        return;
    }
    out->vt = VT_DISPATCH;
    out->pdispVal = adopted;
}

HRESULT DispatchObject::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    // Only IUnknown and IDispatch are answered directly; subclasses add interfaces through
    // extraInterface. Every successful answer adds a reference.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
        *out = static_cast<IDispatch*>(this);
    } else if (void* extra = extraInterface(iid)) {
        *out = extra;
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* n) {
    // Reports no type information, so callers must bind by name through GetIDsOfNames.
    if (n) *n = 0;
    return S_OK;
}

// Each name is matched case-insensitively against the member table. Unmatched names get
// DISPID_UNKNOWN and make the whole call return DISP_E_UNKNOWNNAME, while matched names still
// receive their ids. If two entries share a name, the later one wins.
HRESULT DispatchObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        for (const Member& m : members_)
            if (lstrcmpiW(m.name, names[i]) == 0) ids[i] = m.id;
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

namespace {
// The member name is widened byte by byte, which fits ASCII names. An empty name means no pause is
// armed.
std::wstring g_pauseMember;
std::string g_pauseSignal, g_pauseResume;
}  // namespace

void pauseAt(const std::string& member, const std::string& signalFile, const std::string& resumeFile) {
    g_pauseMember.assign(member.begin(), member.end());
    g_pauseSignal = signalFile;
    g_pauseResume = resumeFile;
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO*, UINT*) {
    if (!g_pauseMember.empty())
        for (const Member& m : members_)
            if (m.id == id && lstrcmpiW(m.name, g_pauseMember.c_str()) == 0) {
                // Clearing the name before waiting makes the pause fire once, so later and
                // re-entrant calls pass straight through. The empty signal file is created, then
                // the thread polls every 50 ms for the resume file.
                g_pauseMember.clear();
                HANDLE f = CreateFileA(g_pauseSignal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
                while (g_pauseResume.empty() ||
                       GetFileAttributesA(g_pauseResume.c_str()) == INVALID_FILE_ATTRIBUTES)
                    Sleep(50);
                break;
            }
    // The result is initialised before dispatch, so a member that sets nothing returns VT_EMPTY.
    if (result) VariantInit(result);
    Args args(params, kind);
    return member(id, kind, args, result);
}

HRESULT EventSource::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint)) {
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT EventSource::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = events_;
    return S_OK;
}

HRESULT EventSource::GetConnectionPointContainer(IConnectionPointContainer** out) {
    if (!out) return E_POINTER;
    *out = owner_;
    owner_->AddRef();
    return S_OK;
}

HRESULT EventSource::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    IDispatch* d = nullptr;
    // The sink is asked first for the events interface, then for plain IDispatch. Either way it is
    // used only through IDispatch::Invoke, and the reference from QueryInterface is the one
    // stored.
    if (FAILED(sink->QueryInterface(events_, reinterpret_cast<void**>(&d))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = next_++;
    sinks_.push_back({*cookie, d});
    return S_OK;
}

HRESULT EventSource::Unadvise(DWORD cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
        if (it->first == cookie) {
            IDispatch* d = it->second;
            // The entry is erased before Release, so a sink whose destruction reaches back into
            // this source finds it already gone.
            sinks_.erase(it);
            d->Release();
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

void EventSource::fire(DISPID id, std::vector<VARIANT> args) {
    // Arguments are reversed into DISPPARAMS order; for example, {button, cancel} becomes rgvarg
    // {cancel, button}. Every sink receives the same array.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{};
    params.cArgs = UINT(reversed.size());
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    // A sink may disconnect while it handles the event: call a copy.
    auto sinks = sinks_;
    // Each copied sink gets an extra reference, so an Unadvise during delivery cannot destroy it
    // mid-call.
    for (auto& s : sinks) s.second->AddRef();
    for (auto& s : sinks) {
        s.second->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                         nullptr);
        s.second->Release();
    }
    // fire owns the caller's arguments and clears them after delivery. The reversed copy is
    // shallow and is not cleared separately.
    for (VARIANT& v : args) VariantClear(&v);
}

size_t EventSource::sinkCount() const { return sinks_.size(); }

// Drops every sink reference; the destructor runs this too.
void EventSource::releaseAll() {
    for (auto& s : sinks_) s.second->Release();
    sinks_.clear();
}

}  // namespace tavrin::olhost
