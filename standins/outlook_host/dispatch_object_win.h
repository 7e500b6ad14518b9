// The stand-in host's automation objects: each is an IDispatch with a table
// of member names, answering late-bound calls as Outlook's objects do.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::olhost {

// The next call of the member (by name, any object) creates the signal file
// and waits, without handling messages, until the resume file exists; with no
// resume file it never returns (the host hangs there until it is killed).
void pauseAt(const std::string& member, const std::string& signalFile, const std::string& resumeFile);

struct Member {
    const wchar_t* name;
    DISPID id;
};

// The arguments of a call in their written order.
class Args {
public:
    Args(DISPPARAMS* params, WORD kind);
    size_t size() const { return args_.size(); }
    bool present(size_t i) const;   // given and not an omitted optional argument
    bool toInt(size_t i, int32_t& out) const;
    bool toBool(size_t i, bool& out) const;
    bool toDouble(size_t i, double& out) const;
    bool toText(size_t i, std::string& out) const;
    IDispatch* toObject(size_t i) const;   // no reference added
    // The value of a property put.
    const VARIANT* putValue() const { return put_; }

private:
    std::vector<const VARIANT*> args_;
    const VARIANT* put_ = nullptr;
};

void setInt(VARIANT* out, int32_t v);
void setBool(VARIANT* out, bool v);
void setDate(VARIANT* out, double v);
void setText(VARIANT* out, const std::string& v);
// Hands over a new object (its one reference moves into the result).
void setObject(VARIANT* out, IDispatch* adopted);

class DispatchObject : public IDispatch {
public:
    explicit DispatchObject(std::vector<Member> members) : members_(std::move(members)) {}
    virtual ~DispatchObject() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return ULONG(n);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT*) override;

protected:
    // One member: a failure code travels back to the caller as Outlook's error.
    virtual HRESULT member(DISPID id, WORD kind, const Args& args, VARIANT* result) = 0;
    // Further interfaces (the connection points).
    virtual void* extraInterface(REFIID) { return nullptr; }

private:
    std::vector<Member> members_;
    LONG refs_ = 1;
};

// One outgoing events interface with its connected sinks; events go to every
// sink through IDispatch::Invoke.
class EventSource : public IConnectionPoint {
public:
    EventSource(IConnectionPointContainer* owner, const IID& events) : owner_(owner), events_(events) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // Sends the event; arguments in their written order.
    void fire(DISPID id, std::vector<VARIANT> args);
    size_t sinkCount() const;
    void releaseAll();
    ~EventSource() { releaseAll(); }

private:
    IConnectionPointContainer* owner_;
    IID events_;
    std::vector<std::pair<DWORD, IDispatch*>> sinks_;
    DWORD next_ = 1;
};

}  // namespace tavrin::olhost
