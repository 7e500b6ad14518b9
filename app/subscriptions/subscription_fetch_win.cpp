#include "app/subscriptions/subscription_fetch_win.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

namespace tavrin {

namespace {

std::string errorText(DWORD code) {
    char* buffer = nullptr;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE from = nullptr;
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

}  // namespace

void WinInetFetcher::abort() {
    std::lock_guard<std::mutex> guard(lock_);
    aborted_ = true;
    if (session_) InternetCloseHandle(HINTERNET(session_));
    session_ = nullptr;
}

HttpAnswer WinInetFetcher::get(const std::string& url, const DownloadLimits& limits,
                               const std::atomic<bool>& cancel,
                               const std::function<void(uint64_t)>& progress) {
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(limits.timeoutSeconds) * 1000;
    HINTERNET session = InternetOpenA("Tavrin", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session) return failed(HttpAnswer::Failure::Network, GetLastError());
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (aborted_ || cancel) {
            InternetCloseHandle(session);
            return failed(HttpAnswer::Failure::Cancelled);
        }
        session_ = session;
    }
    // Closing the session closes the request with it; whichever thread comes first.
    struct Closer {
        WinInetFetcher& f;
        ~Closer() {
            std::lock_guard<std::mutex> guard(f.lock_);
            if (f.session_) InternetCloseHandle(HINTERNET(f.session_));
            f.session_ = nullptr;
        }
    } closer{*this};
    auto stopped = [&] {
        std::lock_guard<std::mutex> guard(lock_);
        return aborted_ || cancel;
    };

    DWORD waitMs = DWORD(limits.timeoutSeconds) * 1000;
    InternetSetOptionA(session, INTERNET_OPTION_CONNECT_TIMEOUT, &waitMs, sizeof waitMs);
    InternetSetOptionA(session, INTERNET_OPTION_SEND_TIMEOUT, &waitMs, sizeof waitMs);
    InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &waitMs, sizeof waitMs);
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                        INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI;
    HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0, flags, 0);
    if (!request) {
        DWORD code = GetLastError();
        if (stopped()) return failed(HttpAnswer::Failure::Cancelled);
        if (code == ERROR_INTERNET_TIMEOUT) return failed(HttpAnswer::Failure::TimedOut);
        return failed(HttpAnswer::Failure::Network, code);
    }
    HttpAnswer a;
    DWORD status = 0, size = sizeof status;
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        return failed(HttpAnswer::Failure::Network, GetLastError());
    a.status = int32_t(status);
    if (status != 200) {
        char location[2048] = {};
        DWORD n = sizeof location - 1;
        if (HttpQueryInfoA(request, HTTP_QUERY_LOCATION, location, &n, nullptr)) a.location.assign(location, n);
        return a;
    }
    DWORD declared = 0;
    size = sizeof declared;
    if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &declared, &size, nullptr) &&
        declared > limits.maxBytes)
        return failed(HttpAnswer::Failure::TooLarge);
    char piece[1023];
    for (;;) {
        if (stopped()) return failed(HttpAnswer::Failure::Cancelled);
        if (GetTickCount64() > deadline) return failed(HttpAnswer::Failure::TimedOut);
        DWORD got = 0;
        if (!InternetReadFile(request, piece, sizeof piece, &got)) {
            DWORD code = GetLastError();
            if (stopped()) return failed(HttpAnswer::Failure::Cancelled);
            if (code == ERROR_INTERNET_TIMEOUT) return failed(HttpAnswer::Failure::TimedOut);
            return failed(HttpAnswer::Failure::Network, code);
        }
        if (got == 0) break;
        if (a.body.size() + got > limits.maxBytes) return failed(HttpAnswer::Failure::TooLarge);
        a.body.insert(a.body.end(), piece, piece + got);
        progress(a.body.size());
    }
    if (GetTickCount64() > deadline) return failed(HttpAnswer::Failure::TimedOut);
    return a;
}

}  // namespace tavrin
