// Outlook's object model reached late-bound: every member is looked up by
// name through IDispatch and called with variants. The ol:: interfaces of
// ol_model.h are implemented over it, so the record operations and the item
// tracker run unchanged over the real object model. Office's command bars
// (the add-in's buttons) are reached the same way.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addin/ol_model.h"

namespace tavrin::oldisp {

// The event interfaces the add-in connects to (their identifiers as the host
// publishes them through its connection points).
// Items events: {00063077-0000-0000-C000-000000000046}.
constexpr IID kIidItemsEvents = {0x00063077, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Command-bar button events: {000C0351-0000-0000-C000-000000000046}.
constexpr IID kIidButtonEvents = {0x000C0351, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr DISPID kDispItemAdd = 0xF001;
constexpr DISPID kDispItemChange = 0xF002;
constexpr DISPID kDispItemRemove = 0xF003;
constexpr DISPID kDispButtonClick = 1;

// A VARIANT that clears itself.
class Variant {
public:
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    static Variant fromInt(int32_t i);
    static Variant fromBool(bool b);
    static Variant fromDate(double d);
    static Variant fromText(const std::string& s);
    static Variant fromWide(const wchar_t* s);
    static Variant fromObject(IDispatch* d);   // adds a reference
    static Variant missing();                  // an omitted optional argument
    Variant(Variant&& o) noexcept { v = o.v; VariantInit(&o.v); }

    bool toInt(int32_t& out) const;
    bool toBool(bool& out) const;
    bool toDouble(double& out) const;
    bool toText(std::string& out) const;       // in the ANSI code page
    IDispatch* toObject() const;               // adds a reference; nullptr when none
    VARIANT v;
};

// A counted reference to a dispatch object.
class Disp {
public:
    Disp() = default;
    explicit Disp(IDispatch* adopted) : p_(adopted) {}
    Disp(const Disp& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    Disp& operator=(Disp o) { std::swap(p_, o.p_); return *this; }
    ~Disp() { if (p_) p_->Release(); }
    IDispatch* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // One member by name: kind is DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT
    // or DISPATCH_METHOD; args in their written order. Returns the error.
    HRESULT invoke(const wchar_t* name, WORD kind, std::vector<Variant>& args, Variant* result) const;
    bool get(const wchar_t* name, Variant& out) const;
    bool put(const wchar_t* name, Variant value) const;
    bool call(const wchar_t* name, std::vector<Variant> args, Variant* result = nullptr) const;
    // A property or method result that is an object.
    Disp getObject(const wchar_t* name) const;
    Disp callObject(const wchar_t* name, std::vector<Variant> args) const;

private:
    IDispatch* p_ = nullptr;
};

// A dispatch sink connected to a source object's connection point; each
// event arrives as (dispatch ID, arguments in written order).
class EventSink {
public:
    using Handler = std::function<void(DISPID, const std::vector<const VARIANT*>&)>;
    EventSink(const IID& events, Handler handler);
    ~EventSink();
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;
    bool connect(const Disp& source);
    void disconnect();
    bool connected() const { return cookie_ != 0; }

private:
    class Impl;
    Impl* impl_;   // the COM object; it outlives the sink while the source holds it
    IID events_;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

// The session (the "MAPI" namespace) and the application over the automation objects.
std::shared_ptr<ol::Session> sessionOver(const Disp& nameSpace);
std::shared_ptr<ol::Application> applicationOver(const Disp& application);
// A folder object of the object model as the portable interface.
ol::FolderPtr folderOver(const Disp& folder);
ol::AppointmentPtr appointmentOver(const Disp& item);

}  // namespace tavrin::oldisp
