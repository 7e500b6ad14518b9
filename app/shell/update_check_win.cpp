/*
 * Checks in the background whether a newer version of the program is offered, and asks the user
 * whether to open the download page. UpdateChecker works from timer ticks: scheduleTick asks its
 * UpdateCheckSchedule whether a check is due and starts one worker thread. The worker fetches the
 * answer over HTTPS into a file, scans it, deletes it and reports the outcome to the schedule;
 * promptTick then asks the schedule whether to put the question. An UpdateRequestCancel is shared
 * by the worker and the user-interface thread under its mutex, so waitForWorker can close the
 * request handle and end a blocking call before joining.
 */
#include "update_check_win.h"

#include <shellapi.h>
#include <winhttp.h>

#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

#include "app/settings/app_settings.h"
#include "app/settings/pref_store.h"
#include "app/shell/logic/main_window_rules.h"
#include "common/env.h"
#include "file_version_win.h"

namespace tavrin {

// The request handle of a running check, which the user-interface thread may
// close at exit to cut a blocking call short.
struct UpdateRequestCancel {
    // Held for every read or write of request and cancelled, by both threads.
    std::mutex lock;
    // Set only while fetchAnswer's request is open; whichever thread closes it resets it to null,
    // so it is closed once.
    HINTERNET request = nullptr;
    // Set by waitForWorker and never cleared. After that, new request handles are closed at once
    // and the answer-file retries stop.
    bool cancelled = false;
};

namespace {

// Blocking network calls end after these times instead of hanging the worker.
constexpr int kResolveTimeoutMs = 15000;
constexpr int kConnectTimeoutMs = 15000;
constexpr int kSendTimeoutMs = 15000;
constexpr int kReceiveTimeoutMs = 30000;
// Size of each read, both from the network and from the stored answer.
constexpr DWORD kReadBlock = 8192;
// An answer is a few lines; anything beyond this is not one.
constexpr size_t kMaxAnswerBytes = 1024 * 1024;
constexpr int kOpenAttempts = 5;

// Everything the worker needs; it is moved into the thread, so the worker owns its own copy.
struct UpdateRequest {
    UpdateHost host;
    std::string path;
    std::string dataFolder;
};

// Converts exactly text.size() bytes, so no terminator is counted and nothing needs trimming;
// empty input skips the conversion.
std::wstring wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &w[0], n);
    return w;
}

// Closes a session or connection on every return path. Members are destroyed in reverse order, so
// the request closes before the connection and the connection before the session.
struct InternetHandle {
    HINTERNET h = nullptr;
    explicit InternetHandle(HINTERNET handle) : h(handle) {}
    ~InternetHandle() { if (h) WinHttpCloseHandle(h); }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
};

// The request handle, closed by whichever thread comes first.
class SharedRequest {
public:
    // If cancellation came first, the new handle is closed at once and nothing is stored, so get()
    // returns null and the fetch stops. Otherwise the handle is published so waitForWorker can
    // close it.
    SharedRequest(UpdateRequestCancel& cancel, HINTERNET request) : cancel_(cancel) {
        std::lock_guard<std::mutex> guard(cancel_.lock);
        if (cancel_.cancelled) {
            if (request) WinHttpCloseHandle(request);
        } else {
            cancel_.request = request;
        }
    }
    // When waitForWorker has already closed the handle, the field is null here, and nothing is
    // closed twice.
    ~SharedRequest() {
        std::lock_guard<std::mutex> guard(cancel_.lock);
        if (cancel_.request) WinHttpCloseHandle(cancel_.request);
        cancel_.request = nullptr;
    }
    HINTERNET get() {
        std::lock_guard<std::mutex> guard(cancel_.lock);
        return cancel_.request;
    }
    SharedRequest(const SharedRequest&) = delete;
    SharedRequest& operator=(const SharedRequest&) = delete;
private:
    UpdateRequestCancel& cancel_;
};

bool cancelled(UpdateRequestCancel& cancel) {
    std::lock_guard<std::mutex> guard(cancel.lock);
    return cancel.cancelled;
}

// The file that takes the answer: a fresh temporary file with the prefix
// "int", or "version.txt" in the data folder when no temporary name can be
// made. Opening it for writing is tried up to five times, a second apart.
FILE* openAnswerFile(const UpdateRequest& r, UpdateRequestCancel& cancel, std::string& path) {
    char folder[MAX_PATH + 1] = {};
    char name[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(MAX_PATH, folder);
    // n is the required length when the folder does not fit, so n >= MAX_PATH selects the
    // fallback. GetTempFileNameA with 0 creates the empty file itself.
    if (n > 0 && n < MAX_PATH && GetTempFileNameA(folder, "int", 0, name) != 0)
        path = name;
    else
        path = r.dataFolder + "version.txt";
    // The first try is immediate. A cancel between tries ends the loop; path stays set so the
    // caller can delete the file.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (attempt > 0) {
            if (cancelled(cancel)) break;
            Sleep(1000);
        }
        if (FILE* f = std::fopen(path.c_str(), "wb")) return f;
    }
    return nullptr;
}

// The GET; the body goes to the file. False on any network error, an answer
// other than 200, an over-long answer or a failed write.
bool fetchAnswer(const UpdateRequest& r, UpdateRequestCancel& cancel, FILE* out) {
    InternetHandle session(WinHttpOpen(L"Tavrin", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.h) return false;
    // Handles opened from this session inherit these timeouts.
    WinHttpSetTimeouts(session.h, kResolveTimeoutMs, kConnectTimeoutMs, kSendTimeoutMs,
                       kReceiveTimeoutMs);
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    // TLS 1.2 and 1.3 are asked for first; if the system refuses, TLS 1.2 alone. The second call's
    // result is not checked.
    if (!WinHttpSetOption(session.h, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;   // systems that do not know TLS 1.3
        WinHttpSetOption(session.h, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    }
    InternetHandle connection(WinHttpConnect(session.h, wide(r.host.name).c_str(),
                                             INTERNET_PORT(r.host.port), 0));
    if (!connection.h) return false;
    // Secure, and past every cache on the way. Certificate checks stay as the
    // system makes them.
    SharedRequest request(cancel, WinHttpOpenRequest(connection.h, L"GET", wide(r.path).c_str(),
                                                     nullptr, WINHTTP_NO_REFERER,
                                                     WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                     WINHTTP_FLAG_SECURE | WINHTTP_FLAG_REFRESH));
    HINTERNET h = request.get();
    // Null when opening failed or when cancellation came first.
    if (!h) return false;
    if (!WinHttpSendRequest(h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return false;
    // A handle closed by waitForWorker makes these calls fail, so the fetch ends false.
    if (!WinHttpReceiveResponse(h, nullptr)) return false;
    DWORD status = 0;
    DWORD statusSize = sizeof status;
    // The status is read as a number; anything but 200, such as 304 or 404, counts as failure.
    if (!WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                             WINHTTP_NO_HEADER_INDEX) ||
        status != 200)
        return false;

    std::vector<char> block(kReadBlock);
    size_t total = 0;
    for (;;) {
        DWORD got = 0;
        // Success with zero bytes marks the end of the body.
        if (!WinHttpReadData(h, block.data(), kReadBlock, &got)) return false;
        if (got == 0) return true;
        total += got;
        // The count is checked before the write, so an over-long block is never written. Exactly 1
        // MiB passes; one byte more fails.
        if (total > kMaxAnswerBytes) return false;
        if (std::fwrite(block.data(), 1, got, out) != got) return false;
    }
}

// Reads the stored answer back line by line.
bool scanAnswerFile(const std::string& path, bool& newer) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    UpdateResponseScan scan;
    std::vector<char> block(kReadBlock);
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), f)) > 0) scan.feed(block.data(), got);
    // ferror separates a read error from end of file; newer is still set from what was scanned.
    bool ok = !std::ferror(f);
    std::fclose(f);
    scan.finish();
    newer = scan.newerVersionFound();
    return ok;
}

// The answer file is deleted on every path once its name is known, including failures. Only a
// complete fetch, a clean close and a clean scan give a yes or no answer.
UpdateOutcome checkForNewerVersion(const UpdateRequest& r, UpdateRequestCancel& cancel) {
    std::string path;
    FILE* out = openAnswerFile(r, cancel, path);
    if (!out) {
        DeleteFileA(path.c_str());
        return UpdateOutcome::Failed;
    }
    bool fetched = fetchAnswer(r, cancel, out);
    // fclose flushes, so a failed flush counts as a failed write.
    bool written = std::fclose(out) == 0;
    bool newer = false;
    bool scanned = fetched && written && scanAnswerFile(path, newer);
    DeleteFileA(path.c_str());
    if (!scanned) return UpdateOutcome::Failed;
    return newer ? UpdateOutcome::NewerVersion : UpdateOutcome::NoNewerVersion;
}

// The UpdateChecker joins this thread before its members go away, so schedule stays valid for the
// report.
void runUpdateCheck(UpdateRequest request, std::shared_ptr<UpdateRequestCancel> cancel,
                    UpdateCheckSchedule* schedule) {
    UpdateOutcome outcome = UpdateOutcome::Failed;
    try {
        outcome = checkForNewerVersion(request, *cancel);
    } catch (const std::bad_alloc&) {
        outcome = UpdateOutcome::Failed;
    }
    schedule->finished(outcome);
}

// Each missing key falls back to the matching part of kFirstUpdateCheckDate before
// lastUpdateCheckDate combines the three.
Date readLastCheckDate() {
    PrefStore& s = prefStore();
    return lastUpdateCheckDate(s.ReadPrefInt("prompts", "cnv_month", kFirstUpdateCheckDate.month),
                               s.ReadPrefInt("prompts", "cnv_day", kFirstUpdateCheckDate.day),
                               s.ReadPrefInt("prompts", "cnv_year", kFirstUpdateCheckDate.year));
}

void storeLastCheckDate(const Date& d) {
    PrefStore& s = prefStore();
    s.WritePrefInt("prompts", "cnv_month", d.month);
    s.WritePrefInt("prompts", "cnv_day", d.day);
    s.WritePrefInt("prompts", "cnv_year", d.year);
}

}  // namespace

// The cancel block is shared with each worker, which keeps it alive while it runs.
UpdateChecker::UpdateChecker() : cancel_(std::make_shared<UpdateRequestCancel>()) {}

// Only joins; without an earlier waitForWorker, this can wait as long as the network timeouts.
UpdateChecker::~UpdateChecker() {
    if (worker_.joinable()) worker_.join();
}

// The data folder is the fallback place for "version.txt", which is appended directly, so it needs
// a trailing separator.
void UpdateChecker::start(const std::string& dataFolder) {
    dataFolder_ = dataFolder;
    schedule_.start(updateClockSeconds(utcNow()));
}

void UpdateChecker::scheduleTick() {
    Date now = today();
    // A date the schedule marked for storing is written as today's date before the next decision.
    if (schedule_.takeDateToStore()) storeLastCheckDate(now);
    // The settings are read through the lambda only when the schedule asks for them.
    bool due = schedule_.scheduleTick(updateClockSeconds(utcNow()), now, [] {
        return UpdateCheckSchedule::DueSettings{appSettings().prompts.newversionfreq,
                                                readLastCheckDate()};
    });
    if (!due) return;

    UpdateRequest request;
    int major = 0, minor = 0;
    std::string comments;
    // A bad host setting or an unreadable own version counts as a failed check, reported without
    // starting a thread.
    if (!parseUpdateHost(appSettings().prompts.updatehost, request.host) ||
        !executableFileVersion(major, minor, comments)) {
        schedule_.finished(UpdateOutcome::Failed);
        return;
    }
    request.path = updateRequestPath(major, minor);
    request.dataFolder = dataFolder_;
    // The previous worker has reported already (nothing runs when a check is due).
    if (worker_.joinable()) worker_.join();
    try {
        worker_ = std::thread(runUpdateCheck, std::move(request), cancel_, &schedule_);
    } catch (...) {
        schedule_.startFailed();
    }
}

void UpdateChecker::promptTick(HWND mainWindow) {
    // The window counts as shown only when it is visible and not minimised; the schedule decides
    // whether the question may appear now.
    bool shown = mainWindow && IsWindowVisible(mainWindow) && !IsIconic(mainWindow);
    if (!schedule_.promptTick(shown)) return;
    // The date is stored before the question, so answering no still counts as that day's check.
    storeLastCheckDate(today());
    if (showMessage(kNewerVersionQuestion, PromptButtons::YesNo, PromptIcon::Question) !=
        PromptAnswer::Yes)
        return;
    // launchErrorText turns ShellExecuteA's result into a message; an empty message means nothing
    // is shown.
    auto code = int32_t(INT_PTR(ShellExecuteA(mainWindow, "open", kDownloadPageAddress, nullptr,
                                              nullptr, SW_SHOWNORMAL)));
    std::string failure = launchErrorText(code, kDownloadPageAddress);
    if (!failure.empty()) showMessage(failure, PromptButtons::Ok, PromptIcon::Warning);
}

// cancelled is set under the lock, so the worker's next request handle or file retry sees it.
// Closing the handle makes a blocking WinHTTP call fail at once. The join follows, then any
// pending date is stored; afterwards no further request can be opened.
void UpdateChecker::waitForWorker() {
    {
        std::lock_guard<std::mutex> guard(cancel_->lock);
        cancel_->cancelled = true;
        if (cancel_->request) WinHttpCloseHandle(cancel_->request);
        cancel_->request = nullptr;
    }
    if (worker_.joinable()) worker_.join();
    if (schedule_.takeDateToStore()) storeLastCheckDate(today());
}

}  // namespace tavrin
