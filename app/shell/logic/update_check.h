// The check for a newer version of Tavrin: when it is due, what it asks the
// update host, how the answer is read, and when the main window's timer starts
// it and asks the user about a newer version. The network part lives in
// update_check_win.cpp; everything here is plain logic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/dates.h"

namespace tavrin {

// The update host when prompts/updatehost is not set.
extern const char* const kDefaultUpdateHost;
constexpr uint16_t kDefaultUpdatePort = 443;
// "An updated version of Tavrin is available. ... download page?"
extern const char* const kNewerVersionQuestion;

// ---- When a check is due ----------------------------------------------------
// The last check date before any check was made, and for a stored date that
// is no date at all.
constexpr Date kFirstUpdateCheckDate{1, 1, 2023};
// The stored last check date (prompts/cnv_month, cnv_day, cnv_year).
Date lastUpdateCheckDate(int32_t month, int32_t day, int32_t year);
// Due when checks are on (frequencyDays >= 1), none runs, no newer version
// waits for its question, and today is at least frequencyDays days after the
// last check.
bool updateCheckDue(int32_t frequencyDays, bool running, bool newerPending, const Date& today,
                    const Date& lastCheck);

// ---- The request ------------------------------------------------------------
// "/cgi-bin/tvversion.cgi?PROGVERS=<major>p<minor>" (version 12.0 asks 12p0).
std::string updateRequestPath(int32_t major, int32_t minor);

struct UpdateHost {
    std::string name;
    uint16_t port = kDefaultUpdatePort;
};
// prompts/updatehost: "host" or "host:port", blanks around it ignored. The
// name is letters, digits, '-', '.' and '_'; the port 1..65535. False for
// anything else: the check is then not made.
bool parseUpdateHost(const std::string& text, UpdateHost& host);

// ---- The answer -------------------------------------------------------------
// The answer is read line by line, each line in pieces of at most
// kResponsePieceLength characters (a longer line gives several pieces); a piece
// that contains "newerEXE" means a newer version exists. Bytes go in as they
// arrive, in blocks of any size.
constexpr size_t kResponsePieceLength = 249;
extern const char* const kNewerVersionMarker;   // "newerEXE"

class UpdateResponseScan {
public:
    void feed(const char* data, size_t size);
    // The last line, when the answer does not end with a line end.
    void finish();
    bool newerVersionFound() const { return found_; }
private:
    void endPiece();
    std::string piece_;
    bool found_ = false;
};
// The whole answer at once.
bool answerNamesNewerVersion(const std::string& answer);

// ---- The timer --------------------------------------------------------------
// Seconds of a wall-clock time on one running scale (day number * 86400 + ...).
int64_t updateClockSeconds(const DateTime& t);

enum class UpdateOutcome {
    Failed,           // network or file error: nothing is stored
    NoNewerVersion,   // today becomes the last check date
    NewerVersion,     // the question is asked when the window is shown
};

// The state of the check shared by the user-interface thread (the timer) and
// the worker that makes the request. The timer calls scheduleTick and
// promptTick once a second; the worker reports through finished().
class UpdateCheckSchedule {
public:
    struct DueSettings {
        int32_t frequencyDays = 0;   // prompts/newversionfreq
        Date lastCheck;              // prompts/cnv_*
    };

    // The time the program started: the first check point is 300 seconds on.
    void start(int64_t nowSeconds);

    // Once a day, more than 299 seconds after the day's check point base, the
    // check is started when it is due: true = start the worker now (the check
    // then counts as running). A change of date moves the base one day on.
    // The settings are read only at the check point.
    bool scheduleTick(int64_t nowSeconds, const Date& today,
                      const std::function<DueSettings()>& settings);
    // The worker could not be started: the check no longer runs.
    void startFailed() { UpdateCheckRunning = false; }

    // The worker's result; the last thing the worker does.
    void finished(UpdateOutcome outcome);

    // True once after a check found no newer version: the caller stores today
    // as the last check date (on its own thread).
    bool takeDateToStore() { return dateToStore_.exchange(false); }

    // True when a newer version was found and the window is shown and not
    // minimised: the caller stores today as the last check date and asks.
    bool promptTick(bool windowShownNotMinimised);

    bool updateCheckRunning() const { return UpdateCheckRunning; }
    bool newerVersionFound() const { return NewerVersionFound; }
    int64_t lastUpdateCheckBase() const { return LastUpdateCheckBase; }
    bool updateCheckDoneToday() const { return UpdateCheckDoneToday; }

private:
    int64_t LastUpdateCheckBase = 0;          // start of the day's wait, in seconds
    bool UpdateCheckDoneToday = false;        // today's check point has passed
    Date UpdateCheckDay;                      // the day it passed
    std::atomic<bool> UpdateCheckRunning{false};
    std::atomic<bool> NewerVersionFound{false};
    std::atomic<bool> dateToStore_{false};
};

}  // namespace tavrin
