// Web calendar subscriptions: the 292-byte record kept in the settings
// (subscriptions/v1Data, nCount records), and the rules of the list of
// subscriptions that the Subscribe page and the "Calendar Subscription"
// dialog apply to it and to the calendar's categories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/event_table.h"

namespace tavrin {

struct AppSettings;
class PrefStore;

// One subscription as stored: little-endian, no padding.
struct Subscription {
    char name[16];       // calendar name = category of its events, at most 15 characters
    int32_t yearlyType;  // EventType (1..4) given to imported yearly events
    char url[256];       // the calendar's address, at most 255 characters
    int32_t lastMonth;   // local date of the last successful update; -1 = never
    int32_t lastDay;
    int32_t lastYear;
    int32_t eventCount;  // events imported by the last successful update; -1 = never downloaded
};
static_assert(sizeof(Subscription) == 292, "Subscription is 292 bytes");
static_assert(offsetof(Subscription, yearlyType) == 16);
static_assert(offsetof(Subscription, url) == 20);
static_assert(offsetof(Subscription, lastMonth) == 276);
static_assert(offsetof(Subscription, lastDay) == 280);
static_assert(offsetof(Subscription, lastYear) == 284);
static_assert(offsetof(Subscription, eventCount) == 288);

constexpr size_t kSubscriptionNameMax = 15;
constexpr size_t kSubscriptionUrlMax = 255;

// A new subscription: never downloaded, never updated.
Subscription makeSubscription(const std::string& name, const std::string& url, int32_t yearlyType);
std::string subscriptionName(const Subscription& s);
std::string subscriptionUrl(const Subscription& s);

// The records of a settings block. Whole records only (a short tail is left
// out); every text field ends inside its field; a yearly type outside 1..4
// reads as Scheduled.
std::vector<Subscription> decodeSubscriptions(const uint8_t* data, size_t size, int32_t count);
std::vector<uint8_t> encodeSubscriptions(const std::vector<Subscription>& list);

// The list kept in the settings, and back (nCount and v1Data together).
std::vector<Subscription> subscriptionsFromSettings(const AppSettings& settings);
void storeSubscriptions(AppSettings& settings, const std::vector<Subscription>& list);
// Writes the subscriptions' own keys to the store at once, in one run of the
// store (nCount, v1Data and the date of the last automatic update), so that a
// change of the list survives a crash; no other setting is written. False
// when a write failed.
bool writeSubscriptionKeys(PrefStore& store, const AppSettings& settings);

// Indexes of the list in alphabetical order of the names (ignoring case), as
// the Subscribe page lists them.
std::vector<int32_t> alphabeticalOrder(const std::vector<Subscription>& list);

// "<never downloaded>" or the count, and the date with the given formatter.
constexpr const char* kNeverDownloaded = "<never downloaded>";
std::string eventCountText(const Subscription& s);

// Whether the event's category list holds exactly this name (compared as
// category names are: ignoring the case of ASCII letters; never a part of a
// longer name).
bool eventInSubscription(const Event& e, const std::string& name);
// Indexes of the subscription's events in table order.
std::vector<int32_t> subscriptionEventIndexes(const EventTable& table, const std::string& name);
// Deletes the subscription's events (logged for Google); whether any went.
bool deleteSubscriptionEvents(EventTable& table, const std::string& name);

// ---- The "Calendar Subscription" dialog's rules ----------------------------

struct SubscriptionForm {
    std::string name;
    std::string url;
    int32_t yearlyType = Scheduled;
};

// The first refusal of OK, or "" when the form may be taken: a comma in the
// name, a name of another category than the subscription's own (editing < 0
// for a new subscription), an empty address.
std::string subscriptionFormRefusal(const EventTable& table, const std::vector<Subscription>& list,
                                    int32_t editing, const SubscriptionForm& form);
// Whether another subscription has the same address (ignoring case): OK then
// asks kSameUrlQuestion.
bool sameUrlSubscribed(const std::vector<Subscription>& list, int32_t editing, const std::string& url);
constexpr const char* kSameUrlQuestion =
    "You are already subscribed to this URL under a different calendar name.  Continue anyway?";

struct SubscriptionEditResult {
    bool changed = false;        // the record or the categories changed
    bool saveCalendar = false;   // a category was created or renamed
    bool renamed = false;        // the name changed: the old name's events should go
    std::string oldName;
    int32_t index = -1;          // the record's index in the list
};
// Takes the form over (a new record appended when editing < 0) and makes the
// category match: created when missing (filter selected, no border, default
// colours), renamed when its name differs exactly. A renamed subscription is
// marked never downloaded.
SubscriptionEditResult applySubscriptionForm(EventTable& table, std::vector<Subscription>& list,
                                             int32_t editing, const SubscriptionForm& form);

// Removes the category of that name (ignoring case); whether one went.
bool removeCategoryNamed(EventTable& table, const std::string& name);

}  // namespace tavrin
