// The subscription windows: "Calendar Subscription" (2040), the update with
// its progress dialog (2041) and report, and the Subscribe options page
// (2039). What they need of the program comes through SubscriptionHost.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/subscriptions/subscription_update.h"
#include "common/event_table.h"

namespace tavrin {

struct SubscriptionHost {
    HINSTANCE instance = nullptr;
    std::function<int(int)> dialogId;            // the size variant of a dialog
    EventTable* table = nullptr;
    std::string dataFolder;                      // with its trailing separator
    std::function<bool()> mainWindowVisible;
    std::function<void()> eventsChanged;         // list, views and due list refreshed
    std::function<bool()> saveCalendar;
    std::function<void()> help;                  // "Subscription options"; may be empty
};

// Whether an update is under way (from the start of the progress dialog to
// the end of its changes to the table).
bool subscriptionUpdateRunning();

// Dialog 2040 for the subscription at index, or a new one (index < 0) with
// the given address. True when anything changed.
bool editSubscription(HWND owner, SubscriptionHost& host, int32_t index, const std::string& initialUrl);

// The progress dialog 2041 runs the worker; afterwards the calendars that
// arrived replace their events, the calendar is saved, and each failure is
// shown. False when another update was running (after "Still waiting ...").
bool updateSubscriptions(HWND owner, SubscriptionHost& host, UpdateCounters* counters);
void reportSubscriptionUpdate(const UpdateCounters& counters);

// The Subscribe page of the options sheet (the sheet's own procedure calls
// these): fill it, follow a control, and write the automatic update's
// settings on OK. The subscription records themselves change at once.
void subscribePageInit(HWND page);
void subscribePageCommand(HWND page, SubscriptionHost& host, int id, int code);
void subscribePageApply(HWND page);

}  // namespace tavrin
