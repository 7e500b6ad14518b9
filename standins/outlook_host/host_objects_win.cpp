/*
 * Builds the object tree an add-in drives by late binding: Application, Namespace, folders, Items,
 * and appointments with their recurrence patterns and exceptions. It also builds the explorer's
 * command bars. Each Host class is a DispatchObject whose member() switch maps DISPIDs onto calls
 * of the wrapped ol:: object, with textProperty, valueProperty and readOnly doing the get and put
 * conversions. Each navigation creates a fresh wrapper and hands it back with one reference
 * through setObject. Command bar controls keep their state in ButtonState records listed in
 * HostModel::buttonStates, and the bars themselves live in the function-local static from bars().
 * HostModel::click finds buttons by tag and fires their Click event.
 */
#include "standins/outlook_host/host_objects_win.h"

#include <olectl.h>

#include <map>
#include <memory>

#include "addin/dll/ol_dispatch_win.h"
#include "standins/outlook_host/dispatch_object_win.h"

namespace tavrin::olhost {

namespace {

constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;

// A method call counts as a get, so members reached with DISPATCH_METHOD read like properties.
bool isGet(WORD kind) { return (kind & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0; }
// Callers may pass combined flags, so each template tests for a put before anything else.
bool isPut(WORD kind) { return (kind & kPut) != 0; }

// Outlook's answer to a member that failed.
constexpr HRESULT kFailed = DISP_E_EXCEPTION;

// Maps an ol:: boolean result onto S_OK or the failure code.
HRESULT done(bool ok) { return ok ? S_OK : kFailed; }

// A property of an ol:: object: a get reads through the getter, a put writes
// the put value through the setter.
template <class T>
HRESULT textProperty(T& obj, WORD kind, const Args& a, VARIANT* r, bool (T::*get)(std::string&),
                     bool (T::*set)(const std::string&)) {
    // The checks run in this order: a missing put value gives DISP_E_PARAMNOTFOUND, a failed
    // conversion gives DISP_E_TYPEMISMATCH, and only then does a missing setter give
    // DISP_E_MEMBERNOTFOUND.
    if (isPut(kind)) {
        std::string v;
        if (!a.putValue()) return DISP_E_PARAMNOTFOUND;
        VARIANT c;
        VariantInit(&c);
        if (FAILED(VariantChangeType(&c, const_cast<VARIANT*>(a.putValue()), 0, VT_BSTR)))
            return DISP_E_TYPEMISMATCH;
        UINT len = SysStringLen(c.bstrVal);
        int n = WideCharToMultiByte(CP_ACP, 0, c.bstrVal, int(len), nullptr, 0, nullptr, nullptr);
        v.assign(size_t(n > 0 ? n : 0), '\0');
        if (n > 0) WideCharToMultiByte(CP_ACP, 0, c.bstrVal, int(len), &v[0], n, nullptr, nullptr);
        VariantClear(&c);
        if (!set) return DISP_E_MEMBERNOTFOUND;
        return done((obj.*set)(v));
    }
    std::string v;
    // When the ol:: getter refuses, the result stays VT_EMPTY and kFailed is returned.
    if (!(obj.*get)(v)) return kFailed;
    setText(r, v);
    return S_OK;
}

// Unlike textProperty, the missing setter is checked first. The put value is converted to the wire
// type and then to V: VT_I4 reads lVal, VT_BOOL compares against VARIANT_FALSE, and any other type
// reads the date field. The template therefore fits only VT_I4, VT_BOOL and VT_DATE.
template <class T, class V>
HRESULT valueProperty(T& obj, WORD kind, const Args& a, VARIANT* r, bool (T::*get)(V&),
                      bool (T::*set)(V), VARTYPE type) {
    if (isPut(kind)) {
        if (!set) return DISP_E_MEMBERNOTFOUND;
        if (!a.putValue()) return DISP_E_PARAMNOTFOUND;
        VARIANT c;
        VariantInit(&c);
        if (FAILED(VariantChangeType(&c, const_cast<VARIANT*>(a.putValue()), 0, type)))
            return DISP_E_TYPEMISMATCH;
        V v{};
        if (type == VT_I4) v = V(c.lVal);
        else if (type == VT_BOOL) v = V(c.boolVal != VARIANT_FALSE);
        else v = V(c.date);
        return done((obj.*set)(v));
    }
    V v{};
    if (!(obj.*get)(v)) return kFailed;
    // Example: a VT_DATE get of 45000.5 places that double unchanged in the result, tagged as a
    // date.
    if (type == VT_I4) setInt(r, int32_t(v));
    else if (type == VT_BOOL) setBool(r, bool(v));
    else setDate(r, double(v));
    return S_OK;
}

template <class T, class V>
HRESULT readOnly(T& obj, WORD kind, VARIANT* r, bool (T::*get)(V&), VARTYPE type) {
    // Puts are rejected here, so the empty Args built from null params is never read by
    // valueProperty.
    if (isPut(kind)) return DISP_E_MEMBERNOTFOUND;
    Args none(nullptr, 0);
    return valueProperty<T, V>(obj, kind, none, r, get, nullptr, type);
}

// ---- Objects with events ----------------------------------------------------------

class EventingObject : public DispatchObject, public IConnectionPointContainer {
public:
    // source_ forwards its reference counting to this object through the IConnectionPointContainer
    // base, so the source lives exactly as long as the object.
    EventingObject(std::vector<Member> members, const IID& events)
        : DispatchObject(std::move(members)), source_(this, events), events_(events) {}
    // Both bases declare the IUnknown methods, and these overrides route all of them to the
    // DispatchObject count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return DispatchObject::QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return DispatchObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DispatchObject::Release(); }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Only the single events IID is offered. The AddRef on the returned source raises this
        // object's own count.
        if (!IsEqualIID(iid, events_)) return CONNECT_E_NOCONNECTION;
        *out = &source_;
        source_.AddRef();
        return S_OK;
    }

protected:
    void* extraInterface(REFIID iid) override {
        // Lets DispatchObject::QueryInterface answer IConnectionPointContainer, which is the route
        // to source_.
        if (IsEqualIID(iid, IID_IConnectionPointContainer)) return static_cast<IConnectionPointContainer*>(this);
        return nullptr;
    }
    EventSource source_;

private:
    IID events_;
};

// ---- Appointments ----------------------------------------------------------------------

class HostPattern;

class HostAppointment : public DispatchObject {
public:
    // Each DISPID in this table must match its case in member().
    HostAppointment(HostModel& m, ol::AppointmentPtr a)
        : DispatchObject({{L"Class", 1}, {L"EntryID", 2}, {L"Subject", 3}, {L"Body", 4}, {L"Location", 5},
                          {L"Categories", 6}, {L"Sensitivity", 7}, {L"AllDayEvent", 8}, {L"Start", 9},
                          {L"End", 10}, {L"Duration", 11}, {L"ReminderSet", 12},
                          {L"ReminderMinutesBeforeStart", 13}, {L"IsRecurring", 14},
                          {L"RecurrenceState", 15}, {L"GetRecurrencePattern", 16},
                          {L"ClearRecurrencePattern", 17}, {L"Save", 18}, {L"Delete", 19}}),
          m_(m), a_(std::move(a)) {}

protected:
    HRESULT member(DISPID id, WORD kind, const Args& args, VARIANT* r) override;

private:
    HostModel& m_;
    ol::AppointmentPtr a_;
};

class HostException : public DispatchObject {
public:
    HostException(HostModel& m, ol::ExceptionPtr e)
        : DispatchObject({{L"Deleted", 1}, {L"OriginalDate", 2}, {L"AppointmentItem", 3}}), m_(m), e_(e) {}

protected:
    HRESULT member(DISPID id, WORD kind, const Args&, VARIANT* r) override {
        ol::Exception& e = *e_;
        switch (id) {
        case 1: return readOnly<ol::Exception, bool>(e, kind, r, &ol::Exception::getDeleted, VT_BOOL);
        case 2: return readOnly<ol::Exception, double>(e, kind, r, &ol::Exception::getOriginalDate, VT_DATE);
        case 3: {
            ol::AppointmentPtr a;
            if (!e.getAppointmentItem(a)) return kFailed;
            // The exception's occurrence is wrapped as a new appointment object sharing the same
            // model.
            setObject(r, new HostAppointment(m_, a));
            return S_OK;
        }
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    HostModel& m_;
    ol::ExceptionPtr e_;
};

class HostExceptions : public DispatchObject {
public:
    HostExceptions(HostModel& m, ol::ExceptionsPtr e)
        : DispatchObject({{L"Count", 1}, {L"Item", 2}}), m_(m), e_(e) {}

protected:
    HRESULT member(DISPID id, WORD kind, const Args& args, VARIANT* r) override {
        if (id == 1) return readOnly<ol::Exceptions, int32_t>(*e_, kind, r, &ol::Exceptions::getCount, VT_I4);
        // Item is also the default member, so coll(i) reaches it through DISPID_VALUE. The index
        // is passed unchanged to ol::Exceptions::item.
        if (id == 2 || id == DISPID_VALUE) {
            int32_t index = 0;
            ol::ExceptionPtr e;
            if (!args.toInt(0, index) || !e_->item(index, e)) return kFailed;
            setObject(r, new HostException(m_, e));
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    HostModel& m_;
    ol::ExceptionsPtr e_;
};

class HostPattern : public DispatchObject {
public:
    HostPattern(HostModel& m, ol::RecurrencePatternPtr p)
        : DispatchObject({{L"RecurrenceType", 1}, {L"Interval", 2}, {L"DayOfWeekMask", 3}, {L"Instance", 4},
                          {L"MonthOfYear", 5}, {L"PatternStartDate", 6}, {L"PatternEndDate", 7},
                          {L"NoEndDate", 8}, {L"StartTime", 9}, {L"EndTime", 10}, {L"Duration", 11},
                          {L"Exceptions", 12}, {L"GetOccurrence", 13}}),
          m_(m), p_(p) {}

protected:
    HRESULT member(DISPID id, WORD kind, const Args& a, VARIANT* r) override {
        using P = ol::RecurrencePattern;
        P& p = *p_;
        switch (id) {
        case 1: return valueProperty<P, int32_t>(p, kind, a, r, &P::getRecurrenceType, &P::setRecurrenceType, VT_I4);
        case 2: return valueProperty<P, int32_t>(p, kind, a, r, &P::getInterval, &P::setInterval, VT_I4);
        case 3: return valueProperty<P, int32_t>(p, kind, a, r, &P::getDayOfWeekMask, &P::setDayOfWeekMask, VT_I4);
        case 4: return valueProperty<P, int32_t>(p, kind, a, r, &P::getInstance, &P::setInstance, VT_I4);
        case 5: return valueProperty<P, int32_t>(p, kind, a, r, &P::getMonthOfYear, &P::setMonthOfYear, VT_I4);
        case 6: return valueProperty<P, double>(p, kind, a, r, &P::getPatternStartDate, &P::setPatternStartDate, VT_DATE);
        case 7: return valueProperty<P, double>(p, kind, a, r, &P::getPatternEndDate, &P::setPatternEndDate, VT_DATE);
        case 8: return valueProperty<P, bool>(p, kind, a, r, &P::getNoEndDate, &P::setNoEndDate, VT_BOOL);
        case 9: return valueProperty<P, double>(p, kind, a, r, &P::getStartTime, &P::setStartTime, VT_DATE);
        case 10: return valueProperty<P, double>(p, kind, a, r, &P::getEndTime, &P::setEndTime, VT_DATE);
        case 11: return valueProperty<P, int32_t>(p, kind, a, r, &P::getDuration, &P::setDuration, VT_I4);
        case 12: {
            ol::ExceptionsPtr e;
            // Exceptions is read-only; a put fails with kFailed rather than DISP_E_MEMBERNOTFOUND.
            if (isPut(kind) || !p.getExceptions(e)) return kFailed;
            setObject(r, new HostExceptions(m_, e));
            return S_OK;
        }
        case 13: {
            double start = 0;
            ol::AppointmentPtr o;
            if (!a.toDouble(0, start) || !p.getOccurrence(start, o)) return kFailed;
            setObject(r, new HostAppointment(m_, o));
            return S_OK;
        }
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    HostModel& m_;
    ol::RecurrencePatternPtr p_;
};

HRESULT HostAppointment::member(DISPID id, WORD kind, const Args& a, VARIANT* r) {
    using A = ol::Appointment;
    A& x = *a_;
    switch (id) {
    case 1: return readOnly<A, int32_t>(x, kind, r, &A::getClass, VT_I4);
    // EntryID has no setter, so a put converts the value and then fails with
    // DISP_E_MEMBERNOTFOUND.
    case 2: return textProperty<A>(x, kind, a, r, &A::getEntryId, nullptr);
    case 3: return textProperty<A>(x, kind, a, r, &A::getSubject, &A::setSubject);
    case 4: return textProperty<A>(x, kind, a, r, &A::getBody, &A::setBody);
    case 5: return textProperty<A>(x, kind, a, r, &A::getLocation, &A::setLocation);
    case 6: return textProperty<A>(x, kind, a, r, &A::getCategories, &A::setCategories);
    case 7: return valueProperty<A, int32_t>(x, kind, a, r, &A::getSensitivity, &A::setSensitivity, VT_I4);
    case 8: return valueProperty<A, bool>(x, kind, a, r, &A::getAllDayEvent, &A::setAllDayEvent, VT_BOOL);
    case 9: return valueProperty<A, double>(x, kind, a, r, &A::getStart, &A::setStart, VT_DATE);
    case 10: return valueProperty<A, double>(x, kind, a, r, &A::getEnd, &A::setEnd, VT_DATE);
    case 11: return valueProperty<A, int32_t>(x, kind, a, r, &A::getDuration, &A::setDuration, VT_I4);
    case 12: return valueProperty<A, bool>(x, kind, a, r, &A::getReminderSet, &A::setReminderSet, VT_BOOL);
    case 13:
        return valueProperty<A, int32_t>(x, kind, a, r, &A::getReminderMinutesBeforeStart,
                                         &A::setReminderMinutesBeforeStart, VT_I4);
    case 14: return readOnly<A, bool>(x, kind, r, &A::getIsRecurring, VT_BOOL);
    case 15: return readOnly<A, int32_t>(x, kind, r, &A::getRecurrenceState, VT_I4);
    case 16: {
        ol::RecurrencePatternPtr p;
        if (!x.getRecurrencePattern(p)) return kFailed;
        setObject(r, new HostPattern(m_, p));
        return S_OK;
    }
    // These methods ignore kind, and each returns kFailed when the ol:: call reports false.
    case 17: return done(x.clearRecurrencePattern());
    case 18: return done(x.save());
    case 19: return done(x.deleteItem());
    }
    return DISP_E_MEMBERNOTFOUND;
}

// ---- Folders and their items ------------------------------------------------------------

standin::FolderState* folderById(standin::FakeOutlook& o, const std::string& entryId) {
    // A linear search by entry id that returns null when nothing matches. HostItems then has no
    // folder and never advises.
    for (auto& f : o.folders())
        if (f->entryId == entryId) return f.get();
    return nullptr;
}

// The Items of a folder; its item events reach every connected sink.
class HostItems : public EventingObject, public ol::ItemsSink {
public:
    // folder_ is a non-owning pointer into the fake's folder list, and it may be null.
    HostItems(HostModel& m, ol::ItemsPtr items, standin::FolderState* folder)
        : EventingObject({{L"Count", 1}, {L"Item", 2}, {L"Add", 3}, {L"Remove", 4}}, oldisp::kIidItemsEvents),
          m_(m), items_(items), folder_(folder) {}
    ~HostItems() override {
        // The folder's sink is cleared only while it still points at this collection, so events
        // stop reaching a destroyed object. A sink pointing elsewhere is left alone.
        if (folder_ && folder_->sink == this) folder_->sink = nullptr;
    }

    void itemAdd(const ol::AppointmentPtr& item) override { fireItem(oldisp::kDispItemAdd, item); }
    void itemChange(const ol::AppointmentPtr& item) override { fireItem(oldisp::kDispItemChange, item); }
    // ItemRemove carries no arguments.
    void itemRemove() override { source_.fire(oldisp::kDispItemRemove, {}); }

protected:
    HRESULT member(DISPID id, WORD kind, const Args& a, VARIANT* r) override {
        switch (id) {
        case 1: return readOnly<ol::Items, int32_t>(*items_, kind, r, &ol::Items::getCount, VT_I4);
        case DISPID_VALUE:
        case 2: {
            int32_t index = 0;
            ol::AppointmentPtr item;
            if (!a.toInt(0, index) || !items_->item(index, item)) return kFailed;
            setObject(r, new HostAppointment(m_, item));
            return S_OK;
        }
        case 3: {
            ol::AppointmentPtr item;
            if (!items_->add(item)) return kFailed;
            setObject(r, new HostAppointment(m_, item));
            return S_OK;
        }
        case 4: {
            int32_t index = 0;
            // Remove returns kFailed both for a non-integer index and for a removal the ol::
            // collection refuses.
            return done(a.toInt(0, index) && items_->remove(index));
        }
        }
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        // The base call checks the IID and adds the reference. Advising then follows every
        // successful lookup, and it is skipped when there is no folder record.
        HRESULT hr = EventingObject::FindConnectionPoint(iid, out);
        // The folder's events reach this collection from the first connection on.
        if (SUCCEEDED(hr) && folder_) items_->advise(this);
        return hr;
    }

private:
    void fireItem(DISPID id, const ol::AppointmentPtr& item) {
        // With no sinks, the event is dropped before any appointment wrapper is allocated.
        if (source_.sinkCount() == 0) return;
        VARIANT v;
        VariantInit(&v);
        // The wrapper's single reference moves into v. fire clears v after delivery, which
        // releases the wrapper unless a sink kept its own reference.
        setObject(&v, new HostAppointment(m_, item));
        source_.fire(id, {v});
    }
    HostModel& m_;
    ol::ItemsPtr items_;
    standin::FolderState* folder_;
};

class HostFolder : public DispatchObject {
public:
    HostFolder(HostModel& m, ol::FolderPtr f)
        : DispatchObject({{L"Name", 1}, {L"EntryID", 2}, {L"DefaultMessageClass", 3}, {L"Items", 4}}),
          m_(m), f_(f) {}

protected:
    HRESULT member(DISPID id, WORD kind, const Args& a, VARIANT* r) override {
        using F = ol::Folder;
        switch (id) {
        case 1: return textProperty<F>(*f_, kind, a, r, &F::getName, nullptr);
        case 2: return textProperty<F>(*f_, kind, a, r, &F::getEntryId, nullptr);
        case 3: return textProperty<F>(*f_, kind, a, r, &F::getDefaultMessageClass, nullptr);
        case 4: {
            ol::ItemsPtr items;
            std::string entryId;
            if (isPut(kind) || !f_->getItems(items)) return kFailed;
            // The entry id serves only to find the matching folder record for event wiring, and
            // its return value is not checked.
            f_->getEntryId(entryId);
            setObject(r, new HostItems(m_, items, folderById(m_.outlook(), entryId)));
            return S_OK;
        }
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    HostModel& m_;
    ol::FolderPtr f_;
};

class HostNamespace : public DispatchObject {
public:
    explicit HostNamespace(HostModel& m)
        : DispatchObject({{L"GetDefaultFolder", 1}, {L"GetFolderFromID", 2}, {L"GetItemFromID", 3},
                          {L"PickFolder", 4}, {L"Type", 5}}),
          m_(m), s_(m.outlook().session()) {}

protected:
    // kind is ignored, so these members answer method calls and property gets alike.
    HRESULT member(DISPID id, WORD, const Args& a, VARIANT* r) override {
        switch (id) {
        case 1: {
            int32_t kind = 0;
            ol::FolderPtr f;
            if (!a.toInt(0, kind) || !s_->getDefaultFolder(kind, f)) return kFailed;
            setObject(r, new HostFolder(m_, f));
            return S_OK;
        }
        case 2: {
            std::string entryId;
            ol::FolderPtr f;
            if (!a.toText(0, entryId) || !s_->getFolderFromId(entryId, f)) return kFailed;
            setObject(r, new HostFolder(m_, f));
            return S_OK;
        }
        case 3: {
            std::string entryId;
            ol::AppointmentPtr item;
            if (!a.toText(0, entryId) || !s_->getItemFromId(entryId, item)) return kFailed;
            setObject(r, new HostAppointment(m_, item));
            return S_OK;
        }
        case 4: {
            ol::FolderPtr f;
            bool picked = s_->pickFolder(f);
            // afterPick runs whether or not a folder was chosen, and before the result is built.
            if (m_.afterPick) m_.afterPick();
            if (!picked) {
                // Cancelled: nothing is returned.
                if (r) r->vt = VT_EMPTY;
                return S_OK;
            }
            setObject(r, new HostFolder(m_, f));
            return S_OK;
        }
        // Type always reports MAPI.
        case 5: setText(r, "MAPI"); return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    HostModel& m_;
    std::shared_ptr<ol::Session> s_;
};

}  // namespace

// ---- Command bars ---------------------------------------------------------------------

struct ButtonState {
    // Holds the caption, tag, tooltip, bar and flags that HostModel::buttons() returns.
    ButtonInfo info;
    int type = 1;                            // 1 button, 10 pop-up
    std::vector<IDispatch*> children;        // a pop-up's controls (held references)
    EventSource* events = nullptr;           // the button's Click event
    // The button's dispatch object, held without a reference. Item-by-caption and click AddRef it
    // before handing it out.
    IDispatch* self = nullptr;
};

namespace {

class HostControls;

class HostButton : public EventingObject {
public:
    HostButton(HostModel& m, ButtonState* s)
        : EventingObject({{L"Caption", 1}, {L"Tag", 2}, {L"TooltipText", 3}, {L"Style", 4}, {L"Picture", 5},
                          {L"Mask", 6}, {L"FaceId", 7}, {L"Visible", 8}, {L"Enabled", 9},
                          {L"BeginGroup", 10}, {L"Controls", 11}, {L"Type", 12}, {L"PasteFace", 13},
                          {L"Delete", 14}},
                         oldisp::kIidButtonEvents),
          m_(m), s_(s) {
        // The record points back at this object and its event source, so click() and caption
        // lookups can reach the button through HostModel::buttonStates.
        s_->events = &source_;
        s_->self = this;
    }

protected:
    HRESULT member(DISPID id, WORD kind, const Args& a, VARIANT* r) override;

private:
    HostModel& m_;
    ButtonState* s_;
};

// The controls of a command bar or pop-up.
class HostControls : public DispatchObject {
public:
    // list_ refers to a vector owned elsewhere, either a bar in Bars or a pop-up's children, and
    // that vector must outlive this object.
    HostControls(HostModel& m, std::string bar, std::vector<IDispatch*>& list)
        : DispatchObject({{L"Add", 1}, {L"Item", 2}, {L"Count", 3}}), m_(m), bar_(std::move(bar)),
          list_(list) {}

protected:
    HRESULT member(DISPID id, WORD kind, const Args& a, VARIANT* r) override {
        switch (id) {
        case 1: {
            int32_t type = 1;
            // Type defaults to 1, a plain button, and argument 4 is read as the Temporary flag.
            // Values that will not convert leave the defaults.
            if (a.present(0)) a.toInt(0, type);
            auto* s = new ButtonState;
            s->type = type;
            s->info.bar = bar_;
            bool temporary = false;
            if (a.present(4)) a.toBool(4, temporary);
            s->info.temporary = temporary;
            // The record is kept in the model and is not removed here, so it outlives the button's
            // COM object.
            m_.buttonStates.push_back(s);
            auto* b = new HostButton(m_, s);
            list_.push_back(b);   // the bar's own reference
            // One reference stays in list_, and the added one goes to the caller through
            // setObject.
            b->AddRef();
            setObject(r, b);
            return S_OK;
        }
        case DISPID_VALUE:
        case 2: {
            int32_t index = 0;
            std::string caption;
            // An argument that converts to an integer is a 1-based position, and a numeric string
            // such as "2" converts too. With three controls, Item(1) returns list_[0] and Item(4)
            // fails. Any other argument is a caption, searched across every state record with the
            // same bar name.
            if (a.toInt(0, index)) {
                if (index < 1 || size_t(index) > list_.size()) return kFailed;
                list_[size_t(index - 1)]->AddRef();
                setObject(r, list_[size_t(index - 1)]);
                return S_OK;
            }
            if (!a.toText(0, caption)) return kFailed;
            for (ButtonState* s : m_.buttonStates)
                if (s->info.bar == bar_ && s->info.caption == caption) {
                    s->self->AddRef();
                    setObject(r, s->self);
                    return S_OK;
                }
            return kFailed;
        }
        // Count writes the result even for a put, then returns kFailed.
        case 3: setInt(r, int32_t(list_.size())); return isPut(kind) ? kFailed : S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    HostModel& m_;
    std::string bar_;
    std::vector<IDispatch*>& list_;
};

HRESULT HostButton::member(DISPID id, WORD kind, const Args& a, VARIANT* r) {
    // Reads or writes a text field of the state record; a put converts the value to BSTR and
    // stores it in the ANSI code page.
    auto text = [&](std::string& field) -> HRESULT {
        if (isPut(kind)) {
            VARIANT c;
            VariantInit(&c);
            if (!a.putValue() || FAILED(VariantChangeType(&c, const_cast<VARIANT*>(a.putValue()), 0, VT_BSTR)))
                return DISP_E_TYPEMISMATCH;
            int n = WideCharToMultiByte(CP_ACP, 0, c.bstrVal, int(SysStringLen(c.bstrVal)), nullptr, 0, nullptr,
                                        nullptr);
            field.assign(size_t(n > 0 ? n : 0), '\0');
            if (n > 0)
                WideCharToMultiByte(CP_ACP, 0, c.bstrVal, int(SysStringLen(c.bstrVal)), &field[0], n, nullptr,
                                    nullptr);
            VariantClear(&c);
            return S_OK;
        }
        setText(r, field);
        return S_OK;
    };
    switch (id) {
    case 1: return text(s_->info.caption);
    case 2: return text(s_->info.tag);
    case 3: return text(s_->info.tooltip);
    case 5:
    case 6:
        // Picture and Mask only note that a picture was given; the value is discarded, and a get
        // returns nothing.
        if (isPut(kind)) s_->info.hasPicture = true;
        return S_OK;
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
        // Style, FaceId, Visible, Enabled and BeginGroup read as 0 and ignore puts.
        if (isGet(kind) && !isPut(kind)) setInt(r, 0);
        return S_OK;
    case 11:
        // A button's Controls uses the button's caption as its bar name, so caption lookups there
        // match records with that bar. A plain button yields an empty list.
        setObject(r, new HostControls(m_, s_->info.caption, s_->children));
        return S_OK;
    case 12: setInt(r, s_->type); return S_OK;
    // PasteFace only marks a picture, and Delete does nothing.
    case 13: s_->info.hasPicture = true; return S_OK;
    case 14: return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

class HostCommandBar : public DispatchObject {
public:
    HostCommandBar(HostModel& m, std::string name, std::vector<IDispatch*>& list)
        : DispatchObject({{L"Name", 1}, {L"Controls", 2}, {L"Visible", 3}}), m_(m), name_(std::move(name)),
          list_(list) {}

protected:
    HRESULT member(DISPID id, WORD kind, const Args&, VARIANT* r) override {
        switch (id) {
        case 1: setText(r, name_); return S_OK;
        case 2: setObject(r, new HostControls(m_, name_, list_)); return S_OK;
        // Visible always reads true and ignores puts.
        case 3: if (!isPut(kind)) setBool(r, true); return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    HostModel& m_;
    std::string name_;
    std::vector<IDispatch*>& list_;
};

}  // namespace

// The bars of the one explorer: "Standard" and the menu bar with its "&Tools" pop-up.
struct Bars {
    // Each vector holds one reference per control, added by HostControls::Add or by
    // HostModel::application.
    std::vector<IDispatch*> standard;
    std::vector<IDispatch*> menuBar;
};

namespace {

class HostCommandBars : public DispatchObject {
public:
    HostCommandBars(HostModel& m, Bars& bars)
        : DispatchObject({{L"Item", 1}, {L"ActiveMenuBar", 2}, {L"Count", 3}}), m_(m), bars_(bars) {}

protected:
    HRESULT member(DISPID id, WORD, const Args& a, VARIANT* r) override {
        switch (id) {
        case DISPID_VALUE:
        case 1: {
            std::string name;
            if (!a.toText(0, name)) return kFailed;
            // Names match exactly and case-sensitively, and any other bar name fails.
            if (name == "Standard") {
                setObject(r, new HostCommandBar(m_, "Standard", bars_.standard));
                return S_OK;
            }
            if (name == "Menu Bar") {
                setObject(r, new HostCommandBar(m_, "Menu Bar", bars_.menuBar));
                return S_OK;
            }
            return kFailed;
        }
        case 2: setObject(r, new HostCommandBar(m_, "Menu Bar", bars_.menuBar)); return S_OK;
        // Count is fixed at 2, the two named bars.
        case 3: setInt(r, 2); return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    HostModel& m_;
    Bars& bars_;
};

class HostExplorer : public DispatchObject {
public:
    HostExplorer(HostModel& m, Bars& bars) : DispatchObject({{L"CommandBars", 1}, {L"Caption", 2}}), m_(m), bars_(bars) {}

protected:
    HRESULT member(DISPID id, WORD, const Args&, VARIANT* r) override {
        if (id == 1) {
            setObject(r, new HostCommandBars(m_, bars_));
            return S_OK;
        }
        if (id == 2) {
            setText(r, "Calendar - Outlook stand-in");
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    HostModel& m_;
    Bars& bars_;
};

class HostApplication : public DispatchObject {
public:
    HostApplication(HostModel& m, Bars& bars)
        : DispatchObject({{L"Version", 1}, {L"Name", 2}, {L"GetNamespace", 3}, {L"ActiveExplorer", 4},
                          {L"Session", 5}}),
          m_(m), bars_(bars), app_(m.outlook().application()) {}

protected:
    HRESULT member(DISPID id, WORD kind, const Args& a, VARIANT* r) override {
        using A = ol::Application;
        switch (id) {
        case 1: return textProperty<A>(*app_, kind, a, r, &A::getVersion, nullptr);
        case 2: return textProperty<A>(*app_, kind, a, r, &A::getName, nullptr);
        case 3: {
            std::string type;
            std::shared_ptr<ol::Session> s;
            // GetNamespace accepts only the exact text "MAPI". The session fetched here serves
            // only as a check, since HostNamespace takes its own.
            if (!a.toText(0, type) || type != "MAPI" || !app_->getSession(s)) return kFailed;
            setObject(r, new HostNamespace(m_));
            return S_OK;
        }
        case 4:
            // explorerMissingFor counts down: with a value of 2, the first two calls return Empty
            // and the third returns an explorer.
            if (m_.explorerMissingFor > 0) {
                --m_.explorerMissingFor;
                if (r) r->vt = VT_EMPTY;
                return S_OK;
            }
            setObject(r, new HostExplorer(m_, bars_));
            return S_OK;
        // Session returns a namespace without the MAPI check.
        case 5: setObject(r, new HostNamespace(m_)); return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    HostModel& m_;
    Bars& bars_;
    std::shared_ptr<ol::Application> app_;
};

Bars& bars() {
    // A function-local static, so there is one set of bars for the process, shared by every model.
    static Bars b;
    return b;
}

}  // namespace

// The application is created once per model and cached. Each call adds a reference the caller must
// release, and the model keeps its own reference until its destructor.
IDispatch* HostModel::application() {
    if (!application_) {
        Bars& b = bars();
        // Seeding runs only while the shared menu bar is empty, so a second model does not add a
        // second Tools pop-up. That pop-up's record then exists only in the first model's
        // buttonStates.
        if (b.menuBar.empty()) {
            // The menu bar starts with its "&Tools" pop-up.
            auto* tools = new ButtonState;
            tools->type = 10;
            tools->info.bar = "Menu Bar";
            tools->info.caption = "&Tools";
            buttonStates.push_back(tools);
            // The reference from construction becomes the menu bar's hold on the pop-up.
            b.menuBar.push_back(new HostButton(*this, tools));
        }
        application_ = new HostApplication(*this, b);
    }
    application_->AddRef();
    return application_;
}

HostModel::~HostModel() {
    // Every Host object holds the model by reference, so the model must outlive them all.
    if (application_) application_->Release();
}

std::vector<ButtonInfo> HostModel::buttons() const {
    std::vector<ButtonInfo> out;
    // Only plain buttons of type 1 are listed; pop-ups are left out.
    for (ButtonState* s : buttonStates)
        if (s->type == 1) out.push_back(s->info);
    return out;
}

int HostModel::click(const std::string& tag) {
    int clicked = 0;
    // The loop runs over a copy, so a Click handler that adds controls, and so appends to
    // buttonStates, does not disturb it. Each matching button fires once, and the return counts
    // them: 0 when no tag matches or no button has events.
    for (ButtonState* s : std::vector<ButtonState*>(buttonStates)) {
        if (s->type != 1 || s->info.tag != tag || !s->events) continue;
        // Click(Ctrl, CancelDefault): the button itself and a by-reference flag.
        VARIANT button, cancel;
        VariantInit(&button);
        VariantInit(&cancel);
        // The reference added here moves into the button argument and is released when fire clears
        // its arguments.
        s->self->AddRef();
        setObject(&button, s->self);
        // The flag is static, so it stays valid while the by-reference VARIANT points at it, and
        // VariantClear frees nothing behind a BYREF. It is reset before each click, and whatever a
        // sink writes is not read back.
        static VARIANT_BOOL cancelDefault;
        cancelDefault = VARIANT_FALSE;
        cancel.vt = VT_BOOL | VT_BYREF;
        cancel.pboolVal = &cancelDefault;
        s->events->fire(oldisp::kDispButtonClick, {button, cancel});
        ++clicked;
    }
    return clicked;
}

}  // namespace tavrin::olhost
