/*
 * Decides when the newer-version check runs and reads its answer. UpdateCheckSchedule, ticked by
 * the timer, reaches one check point a day, asks updateCheckDue whether a check is due and starts
 * the worker, which reports back through atomic flags. UpdateResponseScan looks for the marker in
 * the answer piece by piece. Call start before the first scheduleTick.
 */
#include "update_check.h"

#include <cctype>
#include <cstdio>

namespace tavrin {

const char* const kDefaultUpdateHost = "updates.tavrin.example";
const char* const kNewerVersionQuestion =
    "An updated version of Tavrin is available.\n\nWould you like to view Tavrin's download page?";
const char* const kNewerVersionMarker = "newerEXE";

namespace {
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kCheckDelaySeconds = 299;
}  // namespace

Date lastUpdateCheckDate(int32_t month, int32_t day, int32_t year) {
    if (!isValidDate(month, day, year)) return kFirstUpdateCheckDate;
    return Date{month, day, year};
}

bool updateCheckDue(int32_t frequencyDays, bool running, bool newerPending, const Date& today,
                    const Date& lastCheck) {
    if (frequencyDays < 1 || running || newerPending) return false;
    Date last = lastUpdateCheckDate(lastCheck.month, lastCheck.day, lastCheck.year);
    // With a frequency of 7 and a last check on day 100, the check is due from day 107 on.
    return dayNumber(today) >= dayNumber(last) + frequencyDays;
}

std::string updateRequestPath(int32_t major, int32_t minor) {
    char version[32];
    std::snprintf(version, sizeof version, "%dp%d", int(major), int(minor));
    return std::string("/cgi-bin/tvversion.cgi?PROGVERS=") + version;
}

bool parseUpdateHost(const std::string& text, UpdateHost& host) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    size_t last = text.find_last_not_of(" \t");
    std::string t = text.substr(first, last - first + 1);

    std::string name = t;
    uint16_t port = kDefaultUpdatePort;
    size_t colon = t.find(':');
    if (colon != std::string::npos) {
        name = t.substr(0, colon);
        std::string digits = t.substr(colon + 1);
        // One to five characters only, so "host:" and an over-long port are refused before the
        // digits are summed; a second colon fails the digit test.
        if (digits.empty() || digits.size() > 5) return false;
        long value = 0;
        for (char c : digits) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535) return false;
        port = uint16_t(value);
    }
    if (name.empty() || name.size() > 253) return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '-' && c != '.' && c != '_') return false;
    }
    host.name = name;
    host.port = port;
    return true;
}

void UpdateResponseScan::feed(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        char c = data[i];
        if (c == '\n') {
            endPiece();
            continue;
        }
        piece_.push_back(c);
        // The piece is kept between feed calls, so a line split across blocks is read as one; the
        // marker is looked for in each piece on its own.
        if (piece_.size() == kResponsePieceLength) endPiece();
    }
}

void UpdateResponseScan::finish() { endPiece(); }

void UpdateResponseScan::endPiece() {
    if (piece_.find(kNewerVersionMarker) != std::string::npos) found_ = true;
    piece_.clear();
}

bool answerNamesNewerVersion(const std::string& answer) {
    UpdateResponseScan scan;
    scan.feed(answer.data(), answer.size());
    scan.finish();
    return scan.newerVersionFound();
}

int64_t updateClockSeconds(const DateTime& t) {
    return dayNumber(t.date) * kSecondsPerDay + int64_t(t.hour) * 3600 + int64_t(t.minute) * 60 +
           t.second;
}

void UpdateCheckSchedule::start(int64_t nowSeconds) {
    LastUpdateCheckBase = nowSeconds;
    UpdateCheckDoneToday = false;
    UpdateCheckDay = Date{};
}

bool UpdateCheckSchedule::scheduleTick(int64_t nowSeconds, const Date& today,
                                       const std::function<DueSettings()>& settings) {
    if (UpdateCheckDoneToday) {
        if (today != UpdateCheckDay) {
            // The base moves one day, so the next check point is again 300 seconds past the time
            // of day start() was given; this tick itself starts nothing.
            LastUpdateCheckBase += kSecondsPerDay;
            UpdateCheckDoneToday = false;
        }
        return false;
    }
    if (nowSeconds - LastUpdateCheckBase <= kCheckDelaySeconds) return false;
    // The day is marked done before the due test, so a check that is not due is not looked at
    // again until the date changes.
    UpdateCheckDoneToday = true;
    UpdateCheckDay = today;
    DueSettings s = settings ? settings() : DueSettings{};
    if (!updateCheckDue(s.frequencyDays, UpdateCheckRunning, NewerVersionFound, today, s.lastCheck)) return false;
    // While this stays set, no later check point starts a second worker.
    UpdateCheckRunning = true;
    return true;
}

void UpdateCheckSchedule::finished(UpdateOutcome outcome) {
    if (outcome == UpdateOutcome::NewerVersion) NewerVersionFound = true;
    if (outcome == UpdateOutcome::NoNewerVersion) dateToStore_ = true;
    // Cleared after the outcome flags, so a tick that sees the check no longer running also sees
    // its outcome.
    UpdateCheckRunning = false;
}

bool UpdateCheckSchedule::promptTick(bool windowShownNotMinimised) {
    if (!windowShownNotMinimised || !NewerVersionFound) return false;
    // Cleared so the question is asked once; while it was set, updateCheckDue held back further
    // checks.
    NewerVersionFound = false;
    return true;
}

}  // namespace tavrin
