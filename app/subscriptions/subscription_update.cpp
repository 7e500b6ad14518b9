/*
 * Updates subscribed calendars in two steps. downloadSubscriptions, on a worker, fetches, stores
 * and parses each calendar into FetchedCalendar results; applySubscriptionDownloads later merges
 * those into the event table and the subscription list. UpdateProgress carries the two progress
 * lines between threads under its mutex, along with the cancel flag the fetcher watches. The rest
 * builds the result text and decides when the daily automatic update is due.
 */
#include "app/subscriptions/subscription_update.h"

#include <cctype>
#include <cstdio>

#include "app/ical/ical_import.h"
#include "common/env.h"

namespace tavrin {

void UpdateProgress::setLines(const std::string& first, const std::string& second) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each line is cut to its first 255 bytes.
    first_ = first.substr(0, 255);
    second_ = second.substr(0, 255);
}

void UpdateProgress::setSecond(const std::string& second) {
    std::lock_guard<std::mutex> lock(mutex_);
    second_ = second.substr(0, 255);
}

void UpdateProgress::lines(std::string& first, std::string& second) const {
    std::lock_guard<std::mutex> lock(mutex_);
    first = first_;
    second = second_;
}

std::string downloadCopyPath(const std::string& dataFolder, int32_t index) {
    std::string folder = dataFolder;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') {
        // A folder containing any backslash gets a backslash, any other gets a slash. Index 0 of
        // "C:\Data" gives "C:\Data\subscription1.ics", and an empty folder gives a bare file name.
        folder += folder.find('\\') != std::string::npos ? '\\' : '/';
    }
    return folder + "subscription" + std::to_string(index + 1) + ".ics";
}

bool wholeCalendar(const std::vector<uint8_t>& body) {
    bool begun = false;
    size_t pos = 0;
    while (pos < body.size()) {
        size_t end = pos;
        while (end < body.size() && body[end] != '\n') ++end;
        // A final line without '\n' ends at the body's end, after which pos passes size. The byte
        // order mark is dropped from the first line only, and only trailing blanks are trimmed, so
        // " BEGIN:VCALENDAR" does not count.
        std::string line(body.begin() + long(pos), body.begin() + long(end));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (pos == 0 && line.size() >= 3 && uint8_t(line[0]) == 0xEF && uint8_t(line[1]) == 0xBB &&
            uint8_t(line[2]) == 0xBF)
            line.erase(0, 3);
        for (char& c : line) c = char(std::toupper(static_cast<unsigned char>(c)));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // An END before any BEGIN is ignored, and an empty body gives false.
        if (line == "BEGIN:VCALENDAR") begun = true;
        else if (begun && line == "END:VCALENDAR") return true;
        pos = end + 1;
    }
    return false;
}

std::vector<FetchedCalendar> downloadSubscriptions(const std::vector<Subscription>& list,
                                                   HttpFetcher& fetcher, const DownloadLimits& limits,
                                                   const std::string& dataFolder, FileSystem& fs,
                                                   UpdateProgress& progress) {
    std::vector<FetchedCalendar> results;
    const int32_t n = int32_t(list.size());
    for (int32_t i = 0; i < n; ++i) {
        // Cancel is checked only between subscriptions, and the ones not reached get no entry in
        // the results.
        if (progress.cancel) break;
        const Subscription& s = list[size_t(i)];
        FetchedCalendar r;
        r.index = i;
        r.name = subscriptionName(s);
        char line[64];
        std::snprintf(line, sizeof line, "Updating Subscription %d of %d", int(i + 1), int(n));
        progress.setLines(line, "Opening Connection");
        FetchOutcome got = fetchSubscription(fetcher, subscriptionUrl(s), limits, progress.cancel,
                                             [&](uint64_t bytes) { progress.setSecond(downloadingText(bytes)); });
        progress.setSecond("Closing Connection");
        if (!got.ok) {
            r.cancelled = got.cancelled;
            r.message = got.message;
            results.push_back(std::move(r));
            continue;
        }
        // The copy is written before the completeness check, so an incomplete download is still
        // kept on disk.
        std::string copy = downloadCopyPath(dataFolder, i);
        if (!fs.writeAtomic(copy, got.body.data(), got.body.size())) {
            r.message = "Unable to open temporary subscription file for writing:\n\n" + copy;
            results.push_back(std::move(r));
            continue;
        }
        std::snprintf(line, sizeof line, "Importing Subscription %d of %d", int(i + 1), int(n));
        progress.setLines(line, "");
        if (!wholeCalendar(got.body)) {
            r.message = "The file downloaded for \"" + r.name +
                        "\" is not a complete iCalendar file; its events were kept.";
            results.push_back(std::move(r));
            continue;
        }
        ical::ImportOptions options;
        options.yearlyAsType = s.yearlyType;
        // The category is the subscription's name, the same name later passed to
        // deleteSubscriptionEvents.
        options.category = r.name;
        options.progress = [&](const std::string& text) { progress.setSecond(text); };
        r.events = ical::parseIcs(reinterpret_cast<const char*>(got.body.data()), got.body.size(), options);
        r.ok = true;
        results.push_back(std::move(r));
    }
    return results;
}

ApplyResult applySubscriptionDownloads(EventTable& table, std::vector<Subscription>& list,
                                       std::vector<FetchedCalendar>& fetched, const Date& today) {
    ApplyResult out;
    for (FetchedCalendar& f : fetched) {
        // The record it was fetched for, found again by its name should the
        // list have changed meanwhile; a result that belongs to nothing is dropped.
        int32_t at = -1;
        // The index counts only while the name there still matches; otherwise the first record
        // with that name is used. If B was fetched at index 1 from A, B, C and A was removed
        // meanwhile, index 1 is now C, so the search finds B at 0.
        if (f.index >= 0 && size_t(f.index) < list.size() && subscriptionName(list[size_t(f.index)]) == f.name)
            at = f.index;
        for (size_t i = 0; at < 0 && i < list.size(); ++i)
            if (subscriptionName(list[i]) == f.name) at = int32_t(i);
        // Cancelled results are skipped before counting, so they neither fail nor update.
        if (at < 0 || f.cancelled) continue;
        if (!f.ok) {
            ++out.counters.failed;
            out.messages.push_back(f.message);
            continue;
        }
        Subscription& s = list[size_t(at)];
        // Old events go before the new ones are added. If fewer are added than were parsed, the
        // subscription counts as failed and keeps its old date and count, while tableChanged stays
        // set.
        if (deleteSubscriptionEvents(table, f.name)) out.tableChanged = true;
        ical::ImportResult result;
        size_t wanted = f.events.size();
        int32_t added = ical::addImportedEvents(table, f.events, result);
        if (added > 0) out.tableChanged = true;
        if (size_t(added) != wanted) {
            ++out.counters.failed;
            continue;
        }
        s.lastMonth = today.month;
        s.lastDay = today.day;
        s.lastYear = today.year;
        s.eventCount = added;
        ++out.counters.updated;
        out.counters.totalEvents += added;
    }
    return out;
}

std::string subscriptionReport(const UpdateCounters& c) {
    // Only 2 and above take the plural. With 2 updated, 1 failed and 40 events, the text reads
    // "Updated 2 subscribed calendars, with a total of 40 events." then a blank line and "Failed
    // to update 1 subscribed calendar."
    auto plural = [](int32_t n) { return n >= 2 ? "s" : ""; };
    char text[256];
    if (c.updated == 0) {
        std::snprintf(text, sizeof text, "Failed to update %d subscribed calendar%s.", int(c.failed),
                      plural(c.failed));
    } else if (c.failed == 0) {
        std::snprintf(text, sizeof text, "Updated %d subscribed calendar%s, with a total of %d events.",
                      int(c.updated), plural(c.updated), int(c.totalEvents));
    } else {
        std::snprintf(text, sizeof text,
                      "Updated %d subscribed calendar%s, with a total of %d events.\n\n"
                      "Failed to update %d subscribed calendar%s.",
                      int(c.updated), plural(c.updated), int(c.totalEvents), int(c.failed),
                      plural(c.failed));
    }
    return text;
}

bool autoUpdateDue(const AutoUpdateState& s, const DateTime& now) {
    // enabled must be exactly 1, and nothing starts while an event dialog, a sync or another
    // update runs.
    if (s.enabled != 1 || !s.haveSubscriptions || s.eventDialogOpen || s.syncRunning ||
        s.updateRunning)
        return false;
    if (now.hour != s.hour || now.minute != s.minute) return false;
    // The day is not stamped here. While the other conditions hold, every tick within the chosen
    // minute returns true until the caller stores today's date in lastMonth, lastDay and lastYear.
    return !(now.date.month == s.lastMonth && now.date.day == s.lastDay && now.date.year == s.lastYear);
}

}  // namespace tavrin
