/*
 * Turns a subscription address into one downloaded body. webcal addresses are rewritten to http,
 * every address is checked to be http or https with a host before the fetcher receives it, and
 * redirects are resolved against the answering address up to limits.maxRedirects. Each failure
 * becomes a message for the user, while the network itself stays behind HttpFetcher.
 */
#include "app/subscriptions/subscription_fetch.h"

#include <cctype>

namespace tavrin {

namespace {

std::string lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
    // Compares only as many leading characters as the prefix has, so the prefix must be lowercase.
    return lower(s.substr(0, std::char_traits<char>::length(prefix))) == prefix;
}

// "scheme://host[:port]" of an absolute address ("" when it is not one).
std::string origin(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    size_t end = url.find_first_of("/?#", scheme + 3);
    return url.substr(0, end);
}

bool isRedirect(int32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

std::string subscriptionFetchAddress(const std::string& url) {
    size_t at = lower(url).find("webcal://");
    if (at == std::string::npos) return url;
    return "http://" + url.substr(at + 9);
}

bool fetchableAddress(const std::string& url) {
    size_t hostAt;
    if (startsWithNoCase(url, "http://")) hostAt = 7;
    else if (startsWithNoCase(url, "https://")) hostAt = 8;
    else return false;
    if (hostAt >= url.size()) return false;
    char first = url[hostAt];
    if (first == '/' || first == '?' || first == '#' || first == ':') return false;
    // Any space, control character or DEL anywhere in the address refuses it.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

std::string resolveRedirect(const std::string& base, const std::string& location) {
    if (location.find("://") != std::string::npos &&
        location.find("://") < location.find_first_of("/?#")) return location;
    std::string o = origin(base);
    if (o.empty()) return location;
    if (location.rfind("//", 0) == 0) return o.substr(0, o.find("://") + 1) + location;
    if (location.rfind("/", 0) == 0) return o + location;
    std::string path = base.substr(o.size());
    size_t query = path.find_first_of("?#");
    if (query != std::string::npos) path.erase(query);
    size_t slash = path.rfind('/');
    path = slash == std::string::npos ? "/" : path.substr(0, slash + 1);
    return o + path + location;
}

DownloadLimits downloadLimits(int32_t maxKilobytes, int32_t timeoutSeconds) {
    DownloadLimits l;
    // Accepted range 1..1048576 KB, multiplied in 64 bits; anything else keeps the 10 MB default.
    if (maxKilobytes >= 1 && maxKilobytes <= 1024 * 1024) l.maxBytes = uint64_t(maxKilobytes) * 1024;
    if (timeoutSeconds >= 1 && timeoutSeconds <= 3600) l.timeoutSeconds = timeoutSeconds;
    return l;
}

FetchOutcome fetchSubscription(HttpFetcher& fetcher, const std::string& url,
                               const DownloadLimits& limits, const std::atomic<bool>& cancel,
                               const std::function<void(uint64_t)>& progress) {
    FetchOutcome out;
    std::string address = subscriptionFetchAddress(url);
    // hop counts the redirects followed so far; with maxRedirects 5 the sixth request may still
    // answer 200, but a redirect from it fails.
    for (int32_t hop = 0;; ++hop) {
        if (!fetchableAddress(address)) {
            out.message = "The calendar address is not an http or https address:\n\n" + address;
            return out;
        }
        HttpAnswer a = fetcher.get(address, limits, cancel, progress);
        switch (a.failure) {
        case HttpAnswer::Failure::None:
            break;
        case HttpAnswer::Failure::Network:
            out.message = networkErrorMessage(a.errorCode, a.errorText);
            return out;
        case HttpAnswer::Failure::TooLarge:
            out.message = "The calendar at " + address + " is larger than the limit of " +
                          std::to_string(limits.maxBytes / 1024) + " KB.";
            return out;
        case HttpAnswer::Failure::TimedOut:
            out.message = "The download of " + address + " took longer than " +
                          std::to_string(limits.timeoutSeconds) + " seconds.";
            return out;
        case HttpAnswer::Failure::Cancelled:
            out.cancelled = true;
            out.message = "The download was cancelled.";
            return out;
        }
        if (a.status == 200) {
            out.ok = true;
            out.body = std::move(a.body);
            return out;
        }
        // A redirect status without a Location falls through to the status message.
        if (isRedirect(a.status) && !a.location.empty()) {
            if (hop >= limits.maxRedirects) {
                // The message names the address as the user entered it, not the last hop.
                out.message = "Too many redirections while downloading " + url + ".";
                return out;
            }
            address = resolveRedirect(address, a.location);
            continue;
        }
        out.message = "The server answered " + std::to_string(a.status) + " for " + address +
                      "; the calendar was not downloaded.";
        return out;
    }
}

std::string networkErrorMessage(uint32_t code, const std::string& text) {
    // Codes 12000..12192 are labelled as WinInet's, any other as a system code.
    const char* kind = code >= 12000 && code <= 12192 ? "WinInet error code: " : "System error code: ";
    return kind + std::to_string(code) + "\nMessage: " + text + "\n";
}

std::string downloadingText(uint64_t bytes) {
    std::string digits = std::to_string(bytes), grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before digit i whenever the digits left are a multiple of three: 1234567
        // gives "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return "Downloading: " + grouped + " Bytes";
}

}  // namespace tavrin
