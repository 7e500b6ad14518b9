// Updating the subscribed calendars. The work is split so that the event
// table is only ever touched on the user-interface thread:
//  - downloadSubscriptions (the worker thread) fetches each calendar, keeps a
//    copy in the data folder and parses it completely into new events;
//  - applySubscriptionDownloads (the user-interface thread, after the worker
//    ended) replaces the events of each calendar that arrived and parsed,
//    and stamps it. A calendar that failed in any way keeps its old events.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/subscriptions/subscription.h"
#include "app/subscriptions/subscription_fetch.h"
#include "common/dates.h"
#include "common/event_table.h"

namespace tavrin {

class FileSystem;

// What the progress dialog shows and how it stops the worker. The worker
// writes the lines, the dialog's timer reads them.
class UpdateProgress {
public:
    void setLines(const std::string& first, const std::string& second);
    void setSecond(const std::string& second);
    void lines(std::string& first, std::string& second) const;

    std::atomic<bool> cancel{false};

private:
    mutable std::mutex mutex_;
    std::string first_, second_;
};

// One subscription's result from the worker.
struct FetchedCalendar {
    int32_t index = -1;
    std::string name;                  // the subscription's name when it was fetched
    bool ok = false;
    bool cancelled = false;            // the user stopped its download: neither updated nor failed
    std::string message;               // why it failed
    std::vector<StoredEvent> events;   // the parsed calendar
};

// The generated name of the downloaded copy of subscription i (0-based) in
// the data folder; never built from anything the user or the server chose.
std::string downloadCopyPath(const std::string& dataFolder, int32_t index);

// Whether the bytes form a whole calendar: "BEGIN:VCALENDAR" and, after it,
// "END:VCALENDAR" at the start of lines (ignoring case). A cut-off or foreign
// file is refused before anything is deleted.
bool wholeCalendar(const std::vector<uint8_t>& body);

// The worker: each subscription in order, stopping after the current one
// when progress.cancel is set. Touches no event table.
std::vector<FetchedCalendar> downloadSubscriptions(const std::vector<Subscription>& list,
                                                   HttpFetcher& fetcher, const DownloadLimits& limits,
                                                   const std::string& dataFolder, FileSystem& fs,
                                                   UpdateProgress& progress);

struct UpdateCounters {
    int32_t failed = 0;
    int32_t updated = 0;
    int32_t totalEvents = 0;
};

struct ApplyResult {
    UpdateCounters counters;
    bool tableChanged = false;            // refresh the views, the due list, and save
    std::vector<std::string> messages;    // one per failed subscription, in order
};

// The user-interface thread's part: for each calendar that arrived whole,
// the events of its category go and the new ones are added; the record gets
// today's date and the count. Subscriptions that were not reached, or whose
// download the user cancelled, count for nothing and keep their events.
ApplyResult applySubscriptionDownloads(EventTable& table, std::vector<Subscription>& list,
                                       std::vector<FetchedCalendar>& fetched, const Date& today);

// The result message of an update.
std::string subscriptionReport(const UpdateCounters& counters);

constexpr const char* kUpdateAlreadyRunning =
    "Still waiting for last update to complete.  Cannot start a new update yet.";
constexpr const char* kSubscriptionAddedQuestion =
    "Calendar subscription added.  Would you like to update your subscribed calendars now?";
constexpr const char* kDeleteSubscriptionEventsQuestion =
    "Would you like to delete the events from this subscribed calendar too?\n"
    "Press \"Yes\" to remove.\nPress \"No\" to keep the events.";

// The daily automatic update: due at the first tick whose hour and minute
// are the chosen ones, on a day other than the last automatic update.
struct AutoUpdateState {
    int32_t enabled = 1, hour = 12, minute = 0;
    int32_t lastMonth = 0, lastDay = 0, lastYear = 0;
    bool haveSubscriptions = false;
    bool eventDialogOpen = false;
    bool syncRunning = false;       // Outlook or Google
    bool updateRunning = false;
};
bool autoUpdateDue(const AutoUpdateState& state, const DateTime& now);

}  // namespace tavrin
