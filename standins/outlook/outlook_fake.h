// An in-memory stand-in for the Outlook object model, for tests only (never
// shipped). It keeps folders of appointments with stable entry IDs,
// recurrence patterns of the six types with deleted and modified exceptions,
// occurrences that GetOccurrence finds only on the pattern, item events on
// save and delete, and lets a test make any member fail at its Nth call.
//
// Outlook behaviour it follows: changes of an appointment take effect on
// Save; a new item joins its folder (and gets its entry ID) on its first
// Save; an occurrence has the entry ID of its series; deleting or saving an
// occurrence changes the series at once; changing the pattern drops the
// exceptions; a deleted item is no longer found by entry ID. Yearly patterns
// repeat every year (their Interval is not used); a monthly or yearly date
// past a month's end falls on the month's last day; the nth-day patterns
// count the days whose weekday is in the mask (instance 5 = the last).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addin/ol_model.h"
#include "common/dates.h"

namespace tavrin::standin {

struct AppointmentData {
    int32_t itemClass = ol::kClassAppointment;
    std::string entryId;
    std::string subject, body, location, categories;
    int32_t sensitivity = ol::kSensitivityNormal;
    bool allDay = false;
    double start = 0, end = 0;   // automation dates
    bool reminderSet = false;
    int32_t reminderMinutes = 15;
};

struct PatternData {
    int32_t type = ol::RecursWeekly;
    int32_t interval = 1;
    int32_t dayOfWeekMask = 0;
    int32_t instance = 1;
    int32_t monthOfYear = 1;
    double patternStart = 0, patternEnd = 0;   // date parts count
    bool noEndDate = true;
    double startTime = 0, endTime = 0;
    int32_t duration = 30;
    friend bool operator==(const PatternData& a, const PatternData& b);
};

struct ExceptionData {
    Date originalDate;
    bool deleted = false;
    AppointmentData modified;   // the moved or edited occurrence
};

struct FolderState;

struct ItemState {
    AppointmentData data;
    bool recurring = false;
    PatternData pattern;
    std::vector<ExceptionData> exceptions;
    FolderState* folder = nullptr;
    bool saved = false;
    bool deleted = false;
};

struct FolderState {
    std::string name, entryId, messageClass = "IPM.Appointment";
    std::vector<std::shared_ptr<ItemState>> items;
    ol::ItemsSink* sink = nullptr;
};

// The dates of a bare pattern in first..last (exceptions not applied).
std::vector<Date> patternDates(const PatternData& p, const Date& first, const Date& last);

class FakeOutlook {
public:
    FakeOutlook();

    std::shared_ptr<ol::Application> application();
    std::shared_ptr<ol::Session> session();
    FolderState& calendar() { return *folders_.front(); }
    FolderState& addFolder(const std::string& name, const std::string& messageClass = "IPM.Appointment");
    // The folder PickFolder returns (none: it fails, as when the user cancels).
    FolderState* pickedFolder = nullptr;
    std::string version = "16.0.0.0";

    // Puts a saved appointment into the folder without item events.
    std::shared_ptr<ItemState> addAppointment(FolderState& folder, AppointmentData data);
    std::shared_ptr<ItemState> addSeries(FolderState& folder, AppointmentData data, PatternData pattern);
    std::shared_ptr<ItemState> findItem(const std::string& entryId) const;
    // The interface object of a stored item.
    ol::AppointmentPtr appointment(const std::shared_ptr<ItemState>& item);

    // Occurrence dates of a stored item in first..last: the pattern without
    // the exceptions' original dates, plus the modified occurrences at their
    // own dates; the start date of a single appointment.
    std::vector<Date> occurrenceDates(const ItemState& item, const Date& first, const Date& last) const;

    // Makes the member (e.g. "Appointment.Save", "Items.Item",
    // "RecurrencePattern.GetOccurrence") fail at its nth call from now, or at
    // every call from the nth on.
    void failOn(const std::string& member, int nth = 1, bool fromThenOn = false);
    void clearFaults() { faults_.clear(); }
    // Counts the call and tells whether it fails.
    bool fails(const std::string& member);
    int callCount(const std::string& member) const;

    // Used by the interface objects.
    std::string newEntryId();
    void fireAdd(FolderState& f, const std::shared_ptr<ItemState>& item);
    void fireChange(FolderState& f, const std::shared_ptr<ItemState>& item);
    void fireRemove(FolderState& f);
    std::vector<std::unique_ptr<FolderState>>& folders() { return folders_; }

private:
    struct Fault {
        int at = 0;
        bool fromThenOn = false;
    };
    std::vector<std::unique_ptr<FolderState>> folders_;
    std::map<std::string, Fault> faults_;
    std::map<std::string, int> calls_;
    int entryCounter_ = 0;
};

}  // namespace tavrin::standin
