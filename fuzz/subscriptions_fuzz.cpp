// The subscription block of the settings and a downloaded calendar's
// completeness check on arbitrary bytes: whole records only, every text ends
// inside its field, and a decoded list writes back to the same number of records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/subscriptions/subscription.h"
#include "app/subscriptions/subscription_fetch.h"
#include "app/subscriptions/subscription_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int32_t count = int32_t(data[0]) - 8;   // also negative and too large counts
    auto list = tavrin::decodeSubscriptions(data + 1, size - 1, count);
    if (list.size() * sizeof(tavrin::Subscription) > size - 1) __builtin_trap();
    for (const auto& s : list) {
        if (std::memchr(s.name, 0, sizeof s.name) == nullptr) __builtin_trap();
        if (std::memchr(s.url, 0, sizeof s.url) == nullptr) __builtin_trap();
        if (s.yearlyType < 1 || s.yearlyType > 4) __builtin_trap();
        tavrin::fetchableAddress(tavrin::subscriptionFetchAddress(tavrin::subscriptionUrl(s)));
    }
    auto again = tavrin::decodeSubscriptions(tavrin::encodeSubscriptions(list).data(),
                                             list.size() * sizeof(tavrin::Subscription), int32_t(list.size()));
    if (again.size() != list.size()) __builtin_trap();
    std::vector<uint8_t> body(data, data + size);
    tavrin::wholeCalendar(body);
    std::string text(reinterpret_cast<const char*>(data), size);
    tavrin::resolveRedirect("http://h/a/b.ics", text);
    return 0;
}
