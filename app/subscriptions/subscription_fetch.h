// Fetching a subscribed calendar: the address actually requested, the limits
// of a download, the checks of each answer, and the seam behind which the
// network sits (WinINet in the Windows build, a test's fake or loopback
// client elsewhere).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrin {

// "webcal://" (found anywhere, ignoring case) becomes "http://" followed by
// what comes after it; any other address is used as entered.
std::string subscriptionFetchAddress(const std::string& url);

// Whether the address is one the program fetches: "http://" or "https://"
// (ignoring case) with a host. Used for the first address and for every
// redirect, so that a feed can never make the program open a local file or
// another kind of address.
bool fetchableAddress(const std::string& url);

// Resolves a redirect's Location against the address that answered:
// absolute addresses as they are, "//host/..." with the same scheme,
// "/path" on the same host, anything else relative to the answering path.
std::string resolveRedirect(const std::string& base, const std::string& location);

struct DownloadLimits {
    uint64_t maxBytes = 10ull * 1024 * 1024;   // largest accepted body
    int32_t timeoutSeconds = 60;               // the whole download, and each wait
    int32_t maxRedirects = 5;
};
// The limits as the settings keep them (subscriptions/maxkb, subscriptions/timeout),
// out-of-range values replaced by the defaults.
DownloadLimits downloadLimits(int32_t maxKilobytes, int32_t timeoutSeconds);

// One HTTP exchange as the network layer saw it.
struct HttpAnswer {
    enum class Failure {
        None,        // an answer with a status arrived
        Network,     // the library failed: code and text below
        TooLarge,    // the body grew past the limit
        TimedOut,    // the whole download took longer than allowed
        Cancelled,
    };
    Failure failure = Failure::None;
    int32_t status = 0;
    std::string location;          // the Location header of a redirect
    std::vector<uint8_t> body;     // only with status 200
    uint32_t errorCode = 0;        // the library's or the system's code
    std::string errorText;
};

// The network seam: one request to one address, never following redirects
// itself. progress receives the running count of body bytes.
class HttpFetcher {
public:
    virtual ~HttpFetcher() = default;
    virtual HttpAnswer get(const std::string& url, const DownloadLimits& limits,
                           const std::atomic<bool>& cancel,
                           const std::function<void(uint64_t)>& progress) = 0;
};

struct FetchOutcome {
    bool ok = false;
    bool cancelled = false;
    std::vector<uint8_t> body;
    std::string message;   // why it failed, for the user
};

// Requests the address, following at most limits.maxRedirects redirects
// (301, 302, 303, 307, 308) to fetchable addresses. Only status 200 with its
// body succeeds.
FetchOutcome fetchSubscription(HttpFetcher& fetcher, const std::string& url,
                               const DownloadLimits& limits, const std::atomic<bool>& cancel,
                               const std::function<void(uint64_t)>& progress);

// "WinInet error code: %d\nMessage: %s\n" for the library's codes
// 12000..12192, else "System error code: %d\nMessage: %s\n".
std::string networkErrorMessage(uint32_t code, const std::string& text);

// "Downloading: %s Bytes" with thousands separators.
std::string downloadingText(uint64_t bytes);

}  // namespace tavrin
