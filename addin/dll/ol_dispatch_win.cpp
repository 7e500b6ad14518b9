/*
 * Wraps Outlook's object model, reached through late-bound IDispatch calls, in the ol:: interfaces
 * the rest of the add-in uses. Variant holds one VARIANT and converts it to and from ints, bools,
 * dates, ANSI-code-page text and objects. Disp resolves a member name with GetIDsOfNames and
 * invokes it as a property get, a property put or a method. Each Disp* wrapper holds one Disp,
 * maps each ol:: getter or setter to a named property, and wraps any object it returns in the
 * matching wrapper class, so a Session leads to Folders, Items, Appointments and
 * RecurrencePatterns. EventSink is a hand-built IDispatch advised on a connection point, so that
 * Items events reach an ol::ItemsSink.
 */
#include "addin/dll/ol_dispatch_win.h"

#include <ocidl.h>
#include <oleauto.h>

#include <new>

namespace tavrin::oldisp {

// ---- Variants --------------------------------------------------------------------

Variant Variant::fromInt(int32_t i) {
    Variant r;
    r.v.vt = VT_I4;
    r.v.lVal = i;
    return r;
}
Variant Variant::fromBool(bool b) {
    Variant r;
    r.v.vt = VT_BOOL;
    r.v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}
Variant Variant::fromDate(double d) {
    Variant r;
    r.v.vt = VT_DATE;
    r.v.date = d;
    return r;
}
// The first MultiByteToWideChar call only measures the result in UTF-16 units for the system ANSI
// code page. SysAllocStringLen(nullptr, n) then reserves that many units plus a terminator, and
// the second call fills them. An empty string gives n = 0, a zero-length BSTR, and no fill. If the
// allocation fails, the result is VT_BSTR with a null bstrVal.
Variant Variant::fromText(const std::string& s) {
    Variant r;
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
    BSTR b = SysAllocStringLen(nullptr, UINT(n));
    if (b && n > 0) MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), b, n);
    r.v.vt = VT_BSTR;
    r.v.bstrVal = b;
    return r;
}
Variant Variant::fromWide(const wchar_t* s) {
    Variant r;
    r.v.vt = VT_BSTR;
    r.v.bstrVal = SysAllocString(s);
    return r;
}
// The AddRef gives the Variant its own reference, so the caller keeps the reference it passed in.
Variant Variant::fromObject(IDispatch* d) {
    Variant r;
    r.v.vt = VT_DISPATCH;
    r.v.pdispVal = d;
    if (d) d->AddRef();
    return r;
}
// VT_ERROR with DISP_E_PARAMNOTFOUND is the automation convention for an optional argument that
// was left out.
Variant Variant::missing() {
    Variant r;
    r.v.vt = VT_ERROR;
    r.v.scode = DISP_E_PARAMNOTFOUND;
    return r;
}

namespace {
// VariantInit runs first so that out is a valid empty VARIANT even when the coercion fails. With
// flags 0, the standard coercion rules apply: the string "42" becomes VT_I4 42, while non-numeric
// text fails.
bool changed(const VARIANT& in, VARTYPE type, VARIANT& out) {
    VariantInit(&out);
    return SUCCEEDED(VariantChangeType(&out, const_cast<VARIANT*>(&in), 0, type));
}
}  // namespace

// A VT_I4 result owns no memory, so no VariantClear is needed. On failure, out keeps its old
// value.
bool Variant::toInt(int32_t& out) const {
    VARIANT c;
    if (!changed(v, VT_I4, c)) return false;
    out = c.lVal;
    return true;
}
bool Variant::toBool(bool& out) const {
    VARIANT c;
    if (!changed(v, VT_BOOL, c)) return false;
    // Any nonzero boolVal counts as true, not only VARIANT_TRUE.
    out = c.boolVal != VARIANT_FALSE;
    return true;
}
bool Variant::toDouble(double& out) const {
    // An automation date is already a double (days since 30 December 1899, with the time as the
    // fraction), so it is returned raw without a coercion pass.
    if (v.vt == VT_DATE) {
        out = v.date;
        return true;
    }
    VARIANT c;
    if (!changed(v, VT_R8, c)) return false;
    out = c.dblVal;
    return true;
}
// The value is coerced to a BSTR (VT_I4 7 becomes "7"), measured with SysStringLen so embedded
// nulls are kept, and converted to the ANSI code page. The temporary BSTR is then freed by
// VariantClear. On failure, out is left unchanged.
bool Variant::toText(std::string& out) const {
    VARIANT c;
    if (!changed(v, VT_BSTR, c)) return false;
    UINT len = SysStringLen(c.bstrVal);
    int n = WideCharToMultiByte(CP_ACP, 0, c.bstrVal, int(len), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, c.bstrVal, int(len), &s[0], n, nullptr, nullptr);
    VariantClear(&c);
    out = s;
    return true;
}
// Returns an IDispatch that carries its own reference, which the caller must release. It accepts a
// plain dispatch, a by-ref dispatch or an IUnknown, and gives null for any other type.
IDispatch* Variant::toObject() const {
    IDispatch* d = nullptr;
    if (v.vt == VT_DISPATCH) d = v.pdispVal;
    else if (v.vt == (VT_DISPATCH | VT_BYREF) && v.ppdispVal) d = *v.ppdispVal;
    else if (v.vt == VT_UNKNOWN && v.punkVal) {
        IDispatch* q = nullptr;
        // QueryInterface already adds the reference, so this path returns early and skips the
        // AddRef below.
        if (SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&q)))) return q;
        return nullptr;
    }
    if (d) d->AddRef();
    return d;
}

// ---- Late-bound calls -------------------------------------------------------------

HRESULT Disp::invoke(const wchar_t* name, WORD kind, std::vector<Variant>& args, Variant* result) const {
    // The name is resolved again on every call. A null object or an unknown name fails before
    // anything is invoked.
    if (!p_) return E_POINTER;
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = p_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // Invoke takes the arguments last first.
    std::vector<VARIANT> reversed;
    reversed.reserve(args.size());
    // Invoke wants the arguments last first, so args {a, b} are passed as rgvarg {b, a}. These are
    // shallow VARIANT copies: args keeps ownership and must outlive the call.
    for (size_t i = args.size(); i-- > 0;) reversed.push_back(args[i].v);
    DISPPARAMS params{};
    params.cArgs = UINT(reversed.size());
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    DISPID named = DISPID_PROPERTYPUT;
    // A property put needs exactly one named argument, DISPID_PROPERTYPUT, or the dispatch server
    // rejects it.
    if (kind == DISPATCH_PROPERTYPUT) {
        params.cNamedArgs = 1;
        params.rgdispidNamedArgs = &named;
    }
    Variant ignored;
    // When the caller wants no result, a local Variant receives it instead. Clearing out first
    // releases anything a reused result still held, so that reuse does not leak.
    Variant* out = result ? result : &ignored;
    VariantClear(&out->v);
    EXCEPINFO info{};
    UINT argError = 0;
    hr = p_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, &out->v, &info, &argError);
    // Only the HRESULT is reported. The exception strings are freed here, and SysFreeString
    // ignores the ones left null.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return hr;
}

bool Disp::get(const wchar_t* name, Variant& out) const {
    std::vector<Variant> none;
    return SUCCEEDED(invoke(name, DISPATCH_PROPERTYGET, none, &out));
}
bool Disp::put(const wchar_t* name, Variant value) const {
    std::vector<Variant> args;
    args.push_back(std::move(value));
    return SUCCEEDED(invoke(name, DISPATCH_PROPERTYPUT, args, nullptr));
}
bool Disp::call(const wchar_t* name, std::vector<Variant> args, Variant* result) const {
    return SUCCEEDED(invoke(name, DISPATCH_METHOD, args, result));
}
// A failed get, or a value that is not an object, gives an empty Disp. Callers test the result
// with its boolean conversion.
Disp Disp::getObject(const wchar_t* name) const {
    Variant v;
    if (!get(name, v)) return Disp();
    return Disp(v.toObject());
}
Disp Disp::callObject(const wchar_t* name, std::vector<Variant> args) const {
    Variant v;
    if (!call(name, std::move(args), &v)) return Disp();
    return Disp(v.toObject());
}

// ---- Event sinks ---------------------------------------------------------------------

class EventSink::Impl : public IDispatch {
public:
    // Impl is the COM object handed to Advise. It answers QueryInterface for IUnknown, IDispatch
    // and the events IID, so the source accepts it as a sink for that interface.
    Impl(const IID& events, Handler handler) : events_(events), handler_(std::move(handler)) {}
    virtual ~Impl() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, events_)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    // The object deletes itself when the last reference goes. The event source may therefore keep
    // it alive after its EventSink has been destroyed.
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return ULONG(n);
    }
    // No type information is offered, since sources call Invoke with the event DISPIDs directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        if (n) *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        // After detach, events that still arrive are answered with S_OK and ignored.
        if (!handler_) return S_OK;
        std::vector<const VARIANT*> args;
        if (params)
            for (UINT i = params->cArgs; i-- > 0;) args.push_back(&params->rgvarg[i]);
        handler_(id, args);
        return S_OK;
    }
    void detach() { handler_ = nullptr; }

private:
    IID events_;
    Handler handler_;
    // The starting count of 1 is the reference owned by the EventSink.
    LONG refs_ = 1;
};

EventSink::EventSink(const IID& events, Handler handler)
    : impl_(new Impl(events, std::move(handler))), events_(events) {}

// The order matters: unadvise first, then drop the handler in case the source still holds a
// reference, then release the EventSink's own reference.
EventSink::~EventSink() {
    disconnect();
    impl_->detach();
    impl_->Release();
}

// Any earlier connection is dropped first. The point and cookie are kept because disconnect needs
// both.
bool EventSink::connect(const Disp& source) {
    disconnect();
    if (!source) return false;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(source.get()->QueryInterface(IID_IConnectionPointContainer,
                                            reinterpret_cast<void**>(&container))))
        return false;
    IConnectionPoint* point = nullptr;
    HRESULT hr = container->FindConnectionPoint(events_, &point);
    // The container is released as soon as the connection point has been found, whether or not the
    // lookup succeeded.
    container->Release();
    if (FAILED(hr) || !point) return false;
    DWORD cookie = 0;
    if (FAILED(point->Advise(impl_, &cookie))) {
        point->Release();
        return false;
    }
    point_ = point;
    cookie_ = cookie;
    return true;
}

// Calling this again, or when never connected, does nothing beyond resetting the fields.
void EventSink::disconnect() {
    if (point_) {
        point_->Unadvise(cookie_);
        point_->Release();
    }
    point_ = nullptr;
    cookie_ = 0;
}

// ---- The object model over dispatch -------------------------------------------------

namespace {

// Each helper returns false if either the property get or the conversion fails. In that case out
// is left untouched.
bool getText(const Disp& d, const wchar_t* name, std::string& out) {
    Variant v;
    return d.get(name, v) && v.toText(out);
}
bool getInt(const Disp& d, const wchar_t* name, int32_t& out) {
    Variant v;
    return d.get(name, v) && v.toInt(out);
}
bool getBool(const Disp& d, const wchar_t* name, bool& out) {
    Variant v;
    return d.get(name, v) && v.toBool(out);
}
bool getDate(const Disp& d, const wchar_t* name, double& out) {
    Variant v;
    return d.get(name, v) && v.toDouble(out);
}

class DispAppointment : public ol::Appointment {
public:
    explicit DispAppointment(Disp d) : d_(std::move(d)) {}
    bool getClass(int32_t& out) override { return getInt(d_, L"Class", out); }
    // An empty EntryID counts as failure, and out is not changed.
    bool getEntryId(std::string& out) override {
        std::string id;
        if (!getText(d_, L"EntryID", id) || id.empty()) return false;
        out = id;
        return true;
    }
    bool getSubject(std::string& out) override { return getText(d_, L"Subject", out); }
    bool setSubject(const std::string& v) override { return d_.put(L"Subject", Variant::fromText(v)); }
    bool getBody(std::string& out) override { return getText(d_, L"Body", out); }
    bool setBody(const std::string& v) override { return d_.put(L"Body", Variant::fromText(v)); }
    bool getLocation(std::string& out) override { return getText(d_, L"Location", out); }
    bool setLocation(const std::string& v) override { return d_.put(L"Location", Variant::fromText(v)); }
    bool getCategories(std::string& out) override { return getText(d_, L"Categories", out); }
    bool setCategories(const std::string& v) override { return d_.put(L"Categories", Variant::fromText(v)); }
    bool getSensitivity(int32_t& out) override { return getInt(d_, L"Sensitivity", out); }
    bool setSensitivity(int32_t v) override { return d_.put(L"Sensitivity", Variant::fromInt(v)); }
    bool getAllDayEvent(bool& out) override { return getBool(d_, L"AllDayEvent", out); }
    bool setAllDayEvent(bool v) override { return d_.put(L"AllDayEvent", Variant::fromBool(v)); }
    bool getStart(double& out) override { return getDate(d_, L"Start", out); }
    bool setStart(double v) override { return d_.put(L"Start", Variant::fromDate(v)); }
    bool getEnd(double& out) override { return getDate(d_, L"End", out); }
    bool setEnd(double v) override { return d_.put(L"End", Variant::fromDate(v)); }
    bool getDuration(int32_t& m) override { return getInt(d_, L"Duration", m); }
    bool setDuration(int32_t m) override { return d_.put(L"Duration", Variant::fromInt(m)); }
    bool getReminderSet(bool& out) override { return getBool(d_, L"ReminderSet", out); }
    bool setReminderSet(bool v) override { return d_.put(L"ReminderSet", Variant::fromBool(v)); }
    bool getReminderMinutesBeforeStart(int32_t& out) override {
        return getInt(d_, L"ReminderMinutesBeforeStart", out);
    }
    bool setReminderMinutesBeforeStart(int32_t v) override {
        return d_.put(L"ReminderMinutesBeforeStart", Variant::fromInt(v));
    }
    bool getIsRecurring(bool& out) override { return getBool(d_, L"IsRecurring", out); }
    bool getRecurrenceState(int32_t& out) override { return getInt(d_, L"RecurrenceState", out); }
    bool getRecurrencePattern(ol::RecurrencePatternPtr& out) override;
    // The empty brace list passes no arguments to the method.
    bool clearRecurrencePattern() override { return d_.call(L"ClearRecurrencePattern", {}); }
    bool save() override { return d_.call(L"Save", {}); }
    bool deleteItem() override { return d_.call(L"Delete", {}); }

private:
    Disp d_;
};

class DispException : public ol::Exception {
public:
    explicit DispException(Disp d) : d_(std::move(d)) {}
    bool getDeleted(bool& out) override { return getBool(d_, L"Deleted", out); }
    bool getOriginalDate(double& out) override { return getDate(d_, L"OriginalDate", out); }
    bool getAppointmentItem(ol::AppointmentPtr& out) override {
        Disp item = d_.getObject(L"AppointmentItem");
        if (!item) return false;
        out = std::make_shared<DispAppointment>(item);
        return true;
    }

private:
    Disp d_;
};

class DispExceptions : public ol::Exceptions {
public:
    explicit DispExceptions(Disp d) : d_(std::move(d)) {}
    bool getCount(int32_t& out) override { return getInt(d_, L"Count", out); }
    // The index is passed unchanged to the collection's Item method.
    bool item(int32_t index, ol::ExceptionPtr& out) override {
        std::vector<Variant> args;
        args.push_back(Variant::fromInt(index));
        Disp e = d_.callObject(L"Item", std::move(args));
        if (!e) return false;
        out = std::make_shared<DispException>(e);
        return true;
    }

private:
    Disp d_;
};

class DispPattern : public ol::RecurrencePattern {
public:
    explicit DispPattern(Disp d) : d_(std::move(d)) {}
    bool getRecurrenceType(int32_t& out) override { return getInt(d_, L"RecurrenceType", out); }
    bool setRecurrenceType(int32_t v) override { return d_.put(L"RecurrenceType", Variant::fromInt(v)); }
    bool getInterval(int32_t& out) override { return getInt(d_, L"Interval", out); }
    bool setInterval(int32_t v) override { return d_.put(L"Interval", Variant::fromInt(v)); }
    bool getDayOfWeekMask(int32_t& out) override { return getInt(d_, L"DayOfWeekMask", out); }
    bool setDayOfWeekMask(int32_t v) override { return d_.put(L"DayOfWeekMask", Variant::fromInt(v)); }
    bool getInstance(int32_t& out) override { return getInt(d_, L"Instance", out); }
    bool setInstance(int32_t v) override { return d_.put(L"Instance", Variant::fromInt(v)); }
    bool getMonthOfYear(int32_t& out) override { return getInt(d_, L"MonthOfYear", out); }
    bool setMonthOfYear(int32_t v) override { return d_.put(L"MonthOfYear", Variant::fromInt(v)); }
    bool getPatternStartDate(double& out) override { return getDate(d_, L"PatternStartDate", out); }
    bool setPatternStartDate(double v) override { return d_.put(L"PatternStartDate", Variant::fromDate(v)); }
    bool getPatternEndDate(double& out) override { return getDate(d_, L"PatternEndDate", out); }
    bool setPatternEndDate(double v) override { return d_.put(L"PatternEndDate", Variant::fromDate(v)); }
    bool getNoEndDate(bool& out) override { return getBool(d_, L"NoEndDate", out); }
    bool setNoEndDate(bool v) override { return d_.put(L"NoEndDate", Variant::fromBool(v)); }
    bool getStartTime(double& out) override { return getDate(d_, L"StartTime", out); }
    bool setStartTime(double v) override { return d_.put(L"StartTime", Variant::fromDate(v)); }
    bool getEndTime(double& out) override { return getDate(d_, L"EndTime", out); }
    bool setEndTime(double v) override { return d_.put(L"EndTime", Variant::fromDate(v)); }
    bool getDuration(int32_t& m) override { return getInt(d_, L"Duration", m); }
    bool setDuration(int32_t m) override { return d_.put(L"Duration", Variant::fromInt(m)); }
    bool getExceptions(ol::ExceptionsPtr& out) override {
        Disp e = d_.getObject(L"Exceptions");
        if (!e) return false;
        out = std::make_shared<DispExceptions>(e);
        return true;
    }
    bool getOccurrence(double start, ol::AppointmentPtr& out) override {
        std::vector<Variant> args;
        args.push_back(Variant::fromDate(start));
        Disp item = d_.callObject(L"GetOccurrence", std::move(args));
        if (!item) return false;
        out = std::make_shared<DispAppointment>(item);
        return true;
    }

private:
    Disp d_;
};

// Defined out of class because it needs DispPattern, which is declared after DispAppointment.
bool DispAppointment::getRecurrencePattern(ol::RecurrencePatternPtr& out) {
    Disp p = d_.callObject(L"GetRecurrencePattern", {});
    if (!p) return false;
    out = std::make_shared<DispPattern>(p);
    return true;
}

class DispItems : public ol::Items {
public:
    explicit DispItems(Disp d) : d_(std::move(d)) {}
    bool getCount(int32_t& out) override { return getInt(d_, L"Count", out); }
    bool item(int32_t index, ol::AppointmentPtr& out) override {
        std::vector<Variant> args;
        args.push_back(Variant::fromInt(index));
        Disp i = d_.callObject(L"Item", std::move(args));
        if (!i) return false;
        out = std::make_shared<DispAppointment>(i);
        return true;
    }
    bool add(ol::AppointmentPtr& out) override {
        Disp i = d_.callObject(L"Add", {});
        if (!i) return false;
        out = std::make_shared<DispAppointment>(i);
        return true;
    }
    bool remove(int32_t index) override {
        std::vector<Variant> args;
        args.push_back(Variant::fromInt(index));
        return d_.call(L"Remove", std::move(args));
    }
    // Resetting sink_ first unadvises any earlier subscription. A null sink just unsubscribes and
    // reports success. The lambda holds a raw sink pointer, so the caller must keep the sink alive
    // while it is advised.
    bool advise(ol::ItemsSink* sink) override {
        sink_.reset();
        if (!sink) return true;
        sink_ = std::make_unique<EventSink>(
            kIidItemsEvents, [sink](DISPID id, const std::vector<const VARIANT*>& args) {
                // ItemRemove carries no item, so the sink is told only that something was removed.
                if (id == kDispItemRemove) {
                    sink->itemRemove();
                    return;
                }
                // Other DISPIDs, and add or change events without arguments, are ignored.
                if ((id != kDispItemAdd && id != kDispItemChange) || args.empty()) return;
                Variant item;
                // Copying the event argument gives this Variant its own reference to it. toObject
                // then also accepts a by-ref dispatch or an IUnknown.
                VariantCopy(&item.v, const_cast<VARIANT*>(args[0]));
                Disp d(item.toObject());
                if (!d) return;
                ol::AppointmentPtr appt = std::make_shared<DispAppointment>(d);
                if (id == kDispItemAdd) sink->itemAdd(appt);
                else sink->itemChange(appt);
            });
        // If the connection fails, no sink is kept and the failure is reported to the caller.
        if (!sink_->connect(d_)) {
            sink_.reset();
            return false;
        }
        return true;
    }

private:
    Disp d_;
    std::unique_ptr<EventSink> sink_;
};

class DispFolder : public ol::Folder {
public:
    explicit DispFolder(Disp d) : d_(std::move(d)) {}
    bool getName(std::string& out) override { return getText(d_, L"Name", out); }
    bool getEntryId(std::string& out) override { return getText(d_, L"EntryID", out); }
    bool getDefaultMessageClass(std::string& out) override {
        return getText(d_, L"DefaultMessageClass", out);
    }
    bool getItems(ol::ItemsPtr& out) override {
        Disp items = d_.getObject(L"Items");
        if (!items) return false;
        out = std::make_shared<DispItems>(items);
        return true;
    }

private:
    Disp d_;
};

class DispSession : public ol::Session {
public:
    explicit DispSession(Disp d) : d_(std::move(d)) {}
    bool getDefaultFolder(int32_t kind, ol::FolderPtr& out) override {
        std::vector<Variant> args;
        args.push_back(Variant::fromInt(kind));
        Disp f = d_.callObject(L"GetDefaultFolder", std::move(args));
        if (!f) return false;
        out = std::make_shared<DispFolder>(f);
        return true;
    }
    bool getFolderFromId(const std::string& entryId, ol::FolderPtr& out) override {
        std::vector<Variant> args;
        args.push_back(Variant::fromText(entryId));
        Disp f = d_.callObject(L"GetFolderFromID", std::move(args));
        if (!f) return false;
        out = std::make_shared<DispFolder>(f);
        return true;
    }
    bool getItemFromId(const std::string& entryId, ol::AppointmentPtr& out) override {
        std::vector<Variant> args;
        args.push_back(Variant::fromText(entryId));
        Disp i = d_.callObject(L"GetItemFromID", std::move(args));
        if (!i) return false;
        out = std::make_shared<DispAppointment>(i);
        return true;
    }
    bool pickFolder(ol::FolderPtr& out) override {
        Disp f = d_.callObject(L"PickFolder", {});
        if (!f) return false;
        out = std::make_shared<DispFolder>(f);
        return true;
    }

private:
    Disp d_;
};

class DispApplication : public ol::Application {
public:
    explicit DispApplication(Disp d) : d_(std::move(d)) {}
    bool getVersion(std::string& out) override { return getText(d_, L"Version", out); }
    bool getName(std::string& out) override { return getText(d_, L"Name", out); }
    bool getSession(std::shared_ptr<ol::Session>& out) override {
        std::vector<Variant> args;
        // "MAPI" is the namespace type that GetNamespace accepts.
        args.push_back(Variant::fromWide(L"MAPI"));
        Disp ns = d_.callObject(L"GetNamespace", std::move(args));
        if (!ns) return false;
        out = std::make_shared<DispSession>(ns);
        return true;
    }

private:
    Disp d_;
};

}  // namespace

// These factories wrap the given Disp without checking it. An empty Disp yields a wrapper whose
// calls all fail with E_POINTER from invoke.
std::shared_ptr<ol::Session> sessionOver(const Disp& nameSpace) {
    return std::make_shared<DispSession>(nameSpace);
}
std::shared_ptr<ol::Application> applicationOver(const Disp& application) {
    return std::make_shared<DispApplication>(application);
}
ol::FolderPtr folderOver(const Disp& folder) { return std::make_shared<DispFolder>(folder); }
ol::AppointmentPtr appointmentOver(const Disp& item) { return std::make_shared<DispAppointment>(item); }

}  // namespace tavrin::oldisp
