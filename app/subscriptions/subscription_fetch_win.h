// The download of a subscribed calendar with WinINet: the agent "Tavrin",
// the system's proxy settings, always from the server, https with the
// system's certificate checks, redirects left to fetchSubscription.
//
// The library's blocking calls run on a helper thread of each request; the
// calling thread waits for it in short steps, so that Cancel and the time
// limit take effect at once even while the library waits on a silent host.
// A helper left waiting is abandoned (its handles closed) and ends on its own.
#pragma once

#include <memory>
#include <mutex>

#include "app/subscriptions/subscription_fetch.h"

namespace tavrin {

struct WinInetRequest;

class WinInetFetcher : public HttpFetcher {
public:
    HttpAnswer get(const std::string& url, const DownloadLimits& limits,
                   const std::atomic<bool>& cancel,
                   const std::function<void(uint64_t)>& progress) override;
    // From another thread: the running request ends as cancelled at once;
    // every later one too.
    void abort();

private:
    std::mutex lock_;
    std::shared_ptr<WinInetRequest> current_;
    bool aborted_ = false;
};

}  // namespace tavrin
