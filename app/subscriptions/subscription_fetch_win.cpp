/*
 * Fetches one URL with WinINet on a detached helper thread while get waits on the calling thread.
 * Both threads hold one WinInetRequest: the helper fills in the byte count and the answer and sets
 * finished, and the caller sets abandoned and closes the session when Cancel, abort or the
 * deadline comes first. get records the request as current_ so that abort can wake it. lock_ is
 * taken before a request's lock, never after.
 */
#include "app/subscriptions/subscription_fetch_win.h"

#include <windows.h>
#include <wininet.h>

#include <condition_variable>
#include <thread>
#include <vector>

namespace tavrin {

// What a request's helper thread and the waiting thread share.
struct WinInetRequest {
    std::mutex lock;
    std::condition_variable changed;
    HINTERNET session = nullptr;
    bool finished = false;     // the helper is done: answer holds the result
    bool abandoned = false;    // nobody waits any more: the helper stops
    uint64_t received = 0;
    HttpAnswer answer;

    // Closing sets session to null, so when both threads call this the handle is closed only once.
    void close() {   // with lock held
        if (session) InternetCloseHandle(session);
        session = nullptr;
    }
};

namespace {

std::string errorText(DWORD code) {
    char* buffer = nullptr;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE from = nullptr;
    // Codes in WinINet's own range have their texts in wininet.dll, not in the system's message
    // table.
    if (code >= INTERNET_ERROR_BASE && code <= INTERNET_ERROR_LAST) {
        from = GetModuleHandleA("wininet.dll");
        flags |= FORMAT_MESSAGE_FROM_HMODULE;
    } else {
        flags |= FORMAT_MESSAGE_FROM_SYSTEM;
    }
    DWORD n = FormatMessageA(flags, from, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text = n && buffer ? std::string(buffer, n) : std::string();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

HttpAnswer failed(HttpAnswer::Failure f, DWORD code = 0) {
    HttpAnswer a;
    a.failure = f;
    a.errorCode = code;
    if (f == HttpAnswer::Failure::Network) a.errorText = errorText(code);
    return a;
}

// The helper thread: the whole exchange with the library.
void runRequest(std::shared_ptr<WinInetRequest> r, std::string url, DownloadLimits limits) {
    // Each exit that has an answer ends here. The answer is stored only while someone still waits,
    // and the waiting thread is woken.
    auto finish = [&](HttpAnswer a) {
        std::lock_guard<std::mutex> guard(r->lock);
        if (!r->abandoned) r->answer = std::move(a);
        r->close();
        r->finished = true;
        r->changed.notify_all();
    };
    HINTERNET session = InternetOpenA("Tavrin", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session) return finish(failed(HttpAnswer::Failure::Network, GetLastError()));
    {
        std::lock_guard<std::mutex> guard(r->lock);
        // The caller gave up before the session was recorded, so its close found nothing to close;
        // the helper closes the session itself.
        if (r->abandoned) {
            InternetCloseHandle(session);
            r->finished = true;
            return;
        }
        r->session = session;
    }
    // With timeoutSeconds 30, each connect, send and receive may wait 30000 ms, and the caller's
    // whole wait is also cut at 30000 ms.
    DWORD waitMs = DWORD(limits.timeoutSeconds) * 1000;
    InternetSetOptionA(session, INTERNET_OPTION_CONNECT_TIMEOUT, &waitMs, sizeof waitMs);
    InternetSetOptionA(session, INTERNET_OPTION_SEND_TIMEOUT, &waitMs, sizeof waitMs);
    InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &waitMs, sizeof waitMs);
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                        INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI;
    HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0, flags, 0);
    if (!request) {
        DWORD code = GetLastError();
        return finish(code == ERROR_INTERNET_TIMEOUT ? failed(HttpAnswer::Failure::TimedOut)
                                                     : failed(HttpAnswer::Failure::Network, code));
    }
    HttpAnswer a;
    DWORD status = 0, size = sizeof status;
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return finish(failed(HttpAnswer::Failure::Network, GetLastError()));
    a.status = int32_t(status);
    // Automatic redirects are off, so a 3xx status arrives here and its Location is kept. n starts
    // at 2047 and on success holds the length; a longer Location fails the query and leaves
    // location empty.
    if (status != 200) {
        char location[2048] = {};
        DWORD n = sizeof location - 1;
        if (HttpQueryInfoA(request, HTTP_QUERY_LOCATION, location, &n, nullptr)) a.location.assign(location, n);
        return finish(std::move(a));
    }
    DWORD declared = 0;
    size = sizeof declared;
    // Without a Content-Length header, only the check while reading enforces maxBytes. With
    // maxBytes 1000000, a declared 2000000 ends here as TooLarge before any body is read.
    if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &declared, &size, nullptr) &&
        declared > limits.maxBytes)
        return finish(failed(HttpAnswer::Failure::TooLarge));
    char piece[1023];
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request, piece, sizeof piece, &got)) {
            DWORD code = GetLastError();
            return finish(code == ERROR_INTERNET_TIMEOUT ? failed(HttpAnswer::Failure::TimedOut)
                                                         : failed(HttpAnswer::Failure::Network, code));
        }
        if (got == 0) break;
        if (a.body.size() + got > limits.maxBytes) return finish(failed(HttpAnswer::Failure::TooLarge));
        a.body.insert(a.body.end(), piece, piece + got);
        // The count is published after each piece for the caller's progress; once the request is
        // abandoned the helper stops reading.
        std::lock_guard<std::mutex> guard(r->lock);
        if (r->abandoned) return;
        r->received = a.body.size();
        r->changed.notify_all();
    }
    finish(std::move(a));
}

}  // namespace

void WinInetFetcher::abort() {
    // aborted_ stays set for the fetcher's life. The notify wakes a get blocked in wait_for, which
    // then sees aborted_ and abandons its request.
    std::lock_guard<std::mutex> guard(lock_);
    aborted_ = true;
    if (current_) {
        std::lock_guard<std::mutex> inner(current_->lock);
        current_->changed.notify_all();
    }
}

HttpAnswer WinInetFetcher::get(const std::string& url, const DownloadLimits& limits,
                               const std::atomic<bool>& cancel,
                               const std::function<void(uint64_t)>& progress) {
    auto r = std::make_shared<WinInetRequest>();
    {
        std::lock_guard<std::mutex> guard(lock_);
        // After abort, this call and every later one returns Cancelled without starting a thread.
        if (aborted_ || cancel) return failed(HttpAnswer::Failure::Cancelled);
        current_ = r;
    }
    // The thread is detached, so this thread can stop waiting without joining a helper stuck in
    // the library.
    std::thread(runRequest, r, url, limits).detach();
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(limits.timeoutSeconds) * 1000;
    auto stopped = [&] {
        std::lock_guard<std::mutex> guard(lock_);
        return aborted_ || cancel;
    };
    uint64_t reported = 0;
    HttpAnswer result;
    for (;;) {
        bool timedOut = GetTickCount64() > deadline;
        bool cancelled = stopped();
        std::unique_lock<std::mutex> guard(r->lock);
        // The finished answer is taken before cancel and the deadline are looked at, so an answer
        // that arrived in time wins over them.
        if (r->finished) {
            result = std::move(r->answer);
            break;
        }
        if (cancelled || timedOut) {
            // The helper may sit in a library call that only the host can end:
            // it is left to finish alone, its handles closed.
            r->abandoned = true;
            r->close();
            result = failed(cancelled ? HttpAnswer::Failure::Cancelled : HttpAnswer::Failure::TimedOut);
            break;
        }
        uint64_t received = r->received;
        // Waiting at most 100 ms means cancel and the deadline are checked at least that often;
        // the helper's notify or abort wakes the thread sooner.
        if (received == reported) {
            r->changed.wait_for(guard, std::chrono::milliseconds(100));
            received = r->received;
        }
        // progress runs without the request's lock, so a slow callback never holds up the helper.
        guard.unlock();
        if (received != reported) {
            reported = received;
            progress(received);
        }
    }
    std::lock_guard<std::mutex> guard(lock_);
    current_.reset();
    return result;
}

}  // namespace tavrin
