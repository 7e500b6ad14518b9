/*
 * Text helpers for the event form: cutting text to a fixed character field without splitting a
 * double-byte character, a lenient clamped number parse, a check on a link's scheme, and removing
 * seconds from a time format.
 */
#include "field_text.h"

#include <cctype>
#include <climits>

namespace tavrin::editing {

// The default test treats every byte as a whole character.
bool singleByteOnly(unsigned char) { return false; }

// The text stops at its first NUL and keeps one byte for the terminator. For example, with
// fieldSize 5 (limit 4) and a lead byte at offset 3, the loop stops at 3, since 3 + 2 > 4, and
// returns 3 bytes. A fieldSize of 0 returns an empty string.
std::string cutToField(const std::string& text, size_t fieldSize, const LeadByteTest& isLeadByte) {
    if (fieldSize == 0) return std::string();
    std::string s = text.substr(0, text.find('\0'));
    size_t limit = fieldSize - 1;
    if (s.size() <= limit) return s;
    // Walk whole characters: a lead byte takes its trail byte with it.
    size_t end = 0;
    while (end < limit) {
        size_t width = isLeadByte(static_cast<unsigned char>(s[end])) ? 2 : 1;
        if (end + width > limit) break;
        end += width;
    }
    return s.substr(0, end);
}

// Skips blanks and tabs, takes one sign, then digits up to the first non-digit. Accumulation stops
// once the value reaches 1e11, so the sum cannot overflow before the clamp. For example, "
// -12abc" gives -12, "abc" gives 0, and "99999999999999" gives INT32_MAX.
int32_t numberFromText(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        digits = true;
        if (value < 100000000000LL) value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (!digits) return 0;
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool mayOpenLink(const std::string& link) {
    size_t start = 0;
    while (start < link.size() && (link[start] == ' ' || link[start] == '\t')) ++start;
    auto startsWith = [&](const char* prefix) {
        size_t i = 0;
        for (; prefix[i]; ++i) {
            if (start + i >= link.size()) return false;
            if (std::tolower(static_cast<unsigned char>(link[start + i])) != prefix[i]) return false;
        }
        return start + i < link.size();   // something must follow the scheme
    };
    return startsWith("http://") || startsWith("https://") || startsWith("mailto:");
}

// For example, "h:mm:ss tt" becomes "h:mm tt": at 's' the ':' is popped, the second 's' is
// skipped, and the blank is kept before "tt". An unclosed quote copies the rest of the format
// unchanged.
std::string timeFormatWithoutSeconds(const std::string& format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        char ch = format[i];
        if (ch == '\'') {   // a quoted literal stays as it is
            size_t end = format.find('\'', i + 1);
            if (end == std::string::npos) end = format.size() - 1;
            out += format.substr(i, end - i + 1);
            i = end;
            continue;
        }
        if (ch == 's' || ch == 'S') {
            // Drop the separator written since the last letter.
            while (!out.empty() && !std::isalpha(static_cast<unsigned char>(out.back())) &&
                   out.back() != '\'')
                out.pop_back();
            while (i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'S')) ++i;
            // Keep a blank before what follows (the AM/PM marker).
            if (i + 1 < format.size() && format[i + 1] == ' ' && !out.empty()) {
                out += ' ';
                ++i;
            }
            continue;
        }
        out += ch;
    }
    return out;
}

}  // namespace tavrin::editing
