// The system's ANSI code page through the Windows conversion functions.
#include <windows.h>

#include <climits>

#include "app/ical/code_page.h"

namespace tavrin::ical {

namespace {

// Converts code-page text to UTF-16 in two calls, the first of which sizes the buffer. Empty
// input, text too long for an int length, or a failed sizing call all give an empty string.
std::wstring wide(UINT codePage, std::string_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

// The reverse of wide, with the same sizing pass and the same empty results. defaultChar is what
// replaces characters the target page cannot hold; nullptr leaves the choice to the system.
std::string narrow(UINT codePage, const std::wstring& text, DWORD flags, const char* defaultChar) {
    if (text.empty() || text.size() > INT_MAX) return {};
    int n = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                defaultChar, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), &out[0], n,
                        defaultChar, nullptr);
    return out;
}

class SystemCodePage : public CodePage {
public:
    std::string fromUtf8(std::string_view utf8) const override {
        // When the system's ANSI page is UTF-8 itself, text passes through unchanged in both
        // directions.
        if (GetACP() == CP_UTF8) return std::string(utf8);
        // No "best fit" look-alikes: what the code page cannot hold is "?".
        return narrow(CP_ACP, wide(CP_UTF8, utf8), WC_NO_BEST_FIT_CHARS, "?");
    }
    std::string toUtf8(std::string_view text) const override {
        if (GetACP() == CP_UTF8) return std::string(text);
        // UTF-8 can hold any character, so no replacement character is given here.
        return narrow(CP_UTF8, wide(CP_ACP, text), 0, nullptr);
    }
};

}  // namespace

const CodePage& platformCodePage() {
    static const SystemCodePage page;
    return page;
}

}  // namespace tavrin::ical
