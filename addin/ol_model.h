// What the add-in uses of Outlook's object model, as a portable interface.
//
// The add-in's Windows layer implements it over the automation interfaces;
// tests use the in-memory stand-in under standins/outlook. Every call returns
// false when Outlook reports an error (the out-value is then untouched), so
// no error ever travels as an exception. Dates are automation dates: days
// since 30 December 1899, the time of day as the fraction (ole_date.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavrin::ol {

constexpr int32_t kClassAppointment = 26;
constexpr int32_t kFolderCalendar = 9;
constexpr int32_t kSensitivityNormal = 0;
constexpr int32_t kSensitivityPrivate = 2;

enum RecurrenceType : int32_t {
    RecursDaily = 0,
    RecursWeekly = 1,
    RecursMonthly = 2,
    RecursMonthNth = 3,
    RecursYearly = 5,
    RecursYearNth = 6,
};

enum RecurrenceState : int32_t {
    ApptNotRecurring = 0,
    ApptMaster = 1,
    ApptOccurrence = 2,
    ApptException = 3,
};

class Appointment;
class RecurrencePattern;
class Exceptions;
class Exception;
class Items;
class Folder;
using AppointmentPtr = std::shared_ptr<Appointment>;
using RecurrencePatternPtr = std::shared_ptr<RecurrencePattern>;
using ExceptionsPtr = std::shared_ptr<Exceptions>;
using ExceptionPtr = std::shared_ptr<Exception>;
using ItemsPtr = std::shared_ptr<Items>;
using FolderPtr = std::shared_ptr<Folder>;

class Appointment {
public:
    virtual ~Appointment() = default;
    virtual bool getClass(int32_t& out) = 0;
    virtual bool getEntryId(std::string& out) = 0;   // fails while never saved
    virtual bool getSubject(std::string& out) = 0;
    virtual bool setSubject(const std::string& v) = 0;
    virtual bool getBody(std::string& out) = 0;
    virtual bool setBody(const std::string& v) = 0;
    virtual bool getLocation(std::string& out) = 0;
    virtual bool setLocation(const std::string& v) = 0;
    virtual bool getCategories(std::string& out) = 0;
    virtual bool setCategories(const std::string& v) = 0;
    virtual bool getSensitivity(int32_t& out) = 0;
    virtual bool setSensitivity(int32_t v) = 0;
    virtual bool getAllDayEvent(bool& out) = 0;
    virtual bool setAllDayEvent(bool v) = 0;
    virtual bool getStart(double& out) = 0;
    virtual bool setStart(double v) = 0;
    virtual bool getEnd(double& out) = 0;
    virtual bool setEnd(double v) = 0;
    virtual bool getDuration(int32_t& minutes) = 0;
    virtual bool setDuration(int32_t minutes) = 0;
    virtual bool getReminderSet(bool& out) = 0;
    virtual bool setReminderSet(bool v) = 0;
    virtual bool getReminderMinutesBeforeStart(int32_t& out) = 0;
    virtual bool setReminderMinutesBeforeStart(int32_t v) = 0;
    virtual bool getIsRecurring(bool& out) = 0;
    virtual bool getRecurrenceState(int32_t& out) = 0;
    virtual bool getRecurrencePattern(RecurrencePatternPtr& out) = 0;
    virtual bool clearRecurrencePattern() = 0;
    virtual bool save() = 0;
    virtual bool deleteItem() = 0;   // the object model's Delete
};

class RecurrencePattern {
public:
    virtual ~RecurrencePattern() = default;
    virtual bool getRecurrenceType(int32_t& out) = 0;
    virtual bool setRecurrenceType(int32_t v) = 0;
    virtual bool getInterval(int32_t& out) = 0;
    virtual bool setInterval(int32_t v) = 0;
    virtual bool getDayOfWeekMask(int32_t& out) = 0;
    virtual bool setDayOfWeekMask(int32_t v) = 0;
    virtual bool getInstance(int32_t& out) = 0;
    virtual bool setInstance(int32_t v) = 0;
    virtual bool getMonthOfYear(int32_t& out) = 0;
    virtual bool setMonthOfYear(int32_t v) = 0;
    virtual bool getPatternStartDate(double& out) = 0;
    virtual bool setPatternStartDate(double v) = 0;
    virtual bool getPatternEndDate(double& out) = 0;
    virtual bool setPatternEndDate(double v) = 0;
    virtual bool getNoEndDate(bool& out) = 0;
    virtual bool setNoEndDate(bool v) = 0;
    virtual bool getStartTime(double& out) = 0;
    virtual bool setStartTime(double v) = 0;
    virtual bool getEndTime(double& out) = 0;
    virtual bool setEndTime(double v) = 0;
    virtual bool getDuration(int32_t& minutes) = 0;
    virtual bool setDuration(int32_t minutes) = 0;
    virtual bool getExceptions(ExceptionsPtr& out) = 0;
    // The occurrence starting at that date and time; fails for a date that is
    // not an occurrence of the pattern.
    virtual bool getOccurrence(double start, AppointmentPtr& out) = 0;
};

class Exceptions {
public:
    virtual ~Exceptions() = default;
    virtual bool getCount(int32_t& out) = 0;
    virtual bool item(int32_t index, ExceptionPtr& out) = 0;   // 1-based
};

class Exception {
public:
    virtual ~Exception() = default;
    virtual bool getDeleted(bool& out) = 0;
    virtual bool getOriginalDate(double& out) = 0;
    // The modified occurrence; fails for a deleted one.
    virtual bool getAppointmentItem(AppointmentPtr& out) = 0;
};

// The item events of a folder's Items collection.
class ItemsSink {
public:
    virtual ~ItemsSink() = default;
    virtual void itemAdd(const AppointmentPtr& item) = 0;      // dispatch ID 0xF001
    virtual void itemChange(const AppointmentPtr& item) = 0;   // 0xF002
    virtual void itemRemove() = 0;                             // 0xF003, says not which
};

class Items {
public:
    virtual ~Items() = default;
    virtual bool getCount(int32_t& out) = 0;
    virtual bool item(int32_t index, AppointmentPtr& out) = 0;   // 1-based
    // A new unsaved appointment; it joins the folder when saved.
    virtual bool add(AppointmentPtr& out) = 0;
    virtual bool remove(int32_t index) = 0;
    // Attaches the sink (nullptr detaches it).
    virtual bool advise(ItemsSink* sink) = 0;
};

class Folder {
public:
    virtual ~Folder() = default;
    virtual bool getName(std::string& out) = 0;
    virtual bool getEntryId(std::string& out) = 0;
    virtual bool getDefaultMessageClass(std::string& out) = 0;   // "IPM.Appointment" for calendars
    virtual bool getItems(ItemsPtr& out) = 0;
};

// The MAPI namespace of the session.
class Session {
public:
    virtual ~Session() = default;
    virtual bool getDefaultFolder(int32_t kind, FolderPtr& out) = 0;
    virtual bool getFolderFromId(const std::string& entryId, FolderPtr& out) = 0;
    // Fails for an item that was deleted.
    virtual bool getItemFromId(const std::string& entryId, AppointmentPtr& out) = 0;
    virtual bool pickFolder(FolderPtr& out) = 0;   // false also when the user cancels
};

class Application {
public:
    virtual ~Application() = default;
    virtual bool getVersion(std::string& out) = 0;
    virtual bool getName(std::string& out) = 0;
    virtual bool getSession(std::shared_ptr<Session>& out) = 0;   // GetNamespace("MAPI")
};

}  // namespace tavrin::ol
