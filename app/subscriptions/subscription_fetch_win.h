// The download of a subscribed calendar with WinINet: the agent "Tavrin",
// the system's proxy settings, always from the server, https with the
// system's certificate checks, redirects left to fetchSubscription.
#pragma once

#include <mutex>

#include "app/subscriptions/subscription_fetch.h"

namespace tavrin {

class WinInetFetcher : public HttpFetcher {
public:
    HttpAnswer get(const std::string& url, const DownloadLimits& limits,
                   const std::atomic<bool>& cancel,
                   const std::function<void(uint64_t)>& progress) override;
    // From another thread: closes the open handles so that a waiting call
    // returns at once; every later request fails as cancelled.
    void abort();

private:
    std::mutex lock_;
    void* session_ = nullptr;   // HINTERNET
    bool aborted_ = false;
};

}  // namespace tavrin
