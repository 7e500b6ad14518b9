/*
 * Handles the text of iCalendar content lines in both directions. Writing escapes values and folds
 * them into lines of 75 bytes. Reading unfolds lines, undoes escapes, splits a line into name,
 * parameters and value, and picks out parameters. All comparisons ignore ASCII case, and the split
 * and parameter functions return views into their input, which must outlive them.
 */
#include "app/ical/ical_text.h"

#include <cctype>

namespace tavrin::ical {

namespace {

// ASCII only: names and keywords of the format are ASCII, and the C
// library's locale-aware tolower is a call per character.
inline char lowerChar(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + ('a' - 'A')) : ch;
}

// UTF-8 continuation bytes have the form 10xxxxxx.
inline bool isContinuationByte(char ch) {
    return (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
}

}  // namespace

void appendFolded(std::string& out, std::string_view value, size_t prefixLength) {
    // prefixLength is what is already written on the line. Later lines hold 74 bytes because their
    // leading blank counts toward 75. A prefix of 10 and a 100-byte value give 65 bytes, then 35
    // on a continuation line.
    size_t room = prefixLength < 75 ? 75 - prefixLength : 1;
    size_t i = 0;
    while (value.size() - i > room) {
        size_t cut = i + room;
        // Keep UTF-8 sequences whole (a cut never lands before a continuation byte).
        size_t back = cut;
        while (back > i + 1 && isContinuationByte(value[back])) --back;
        // Each line keeps at least one byte, so a long run of continuation bytes cannot stall the
        // loop.
        if (back > i) cut = back;
        out.append(value.data() + i, cut - i);
        out += "\r\n ";
        i = cut;
        room = 74;
    }
    out.append(value.data() + i, value.size() - i);
    out += "\r\n";
}

void appendEscapedValue(std::string& out, std::string_view text, size_t prefixLength) {
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8 + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        switch (ch) {
            case '\\': escaped += "\\\\"; break;
            case ';': escaped += "\\;"; break;
            case ',': escaped += "\\,"; break;
            // A CRLF pair, a lone CR and a lone LF each become the two characters backslash and n.
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                escaped += "\\n";
                break;
            case '\n': escaped += "\\n"; break;
            default: escaped += ch;
        }
    }
    // Folding comes after escaping, so the escapes count toward the line length.
    appendFolded(out, escaped, prefixLength);
}

std::string unescapeText(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char ch = value[i];
        if (ch == '\\' && i + 1 < value.size()) {
            char next = value[i + 1];
            // An escaped n or N becomes CRLF. Any other backslash, and a trailing one, is kept as
            // it is.
            if (next == 'n' || next == 'N') {
                out += "\r\n";
                ++i;
                continue;
            }
            if (next == '\\' || next == ';' || next == ',') {
                out += next;
                ++i;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

std::string unfoldText(const char* data, size_t size) {
    std::string out;
    out.reserve(size + 1);
    size_t i = 0;
    while (i < size) {
        char ch = data[i];
        // CRLF, a lone CR and a lone LF all become LF, and a break followed by a space or tab
        // joins the lines: "SUMMARY:Lo\r\n ng" gives "SUMMARY:Long\n".
        if (ch == '\r' || ch == '\n') {
            size_t next = i + 1;
            if (ch == '\r' && next < size && data[next] == '\n') ++next;
            if (next < size && (data[next] == ' ' || data[next] == '\t')) {
                i = next + 1;   // a continuation: drop the break and the blank
                continue;
            }
            out += '\n';
            i = next;
            continue;
        }
        out += ch;
        ++i;
    }
    // The result ends with LF unless it is empty, so the last line is terminated like the others.
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

bool splitContentLine(std::string_view line, ContentLine& out) {
    size_t i = 0;
    while (i < line.size() && line[i] != ';' && line[i] != ':') ++i;
    // A line with neither ';' nor ':' is not a content line.
    if (i == line.size()) return false;
    out.name = line.substr(0, i);
    if (line[i] == ':') {
        out.params = {};
        out.value = line.substr(i + 1);
        return true;
    }
    size_t start = i + 1;
    bool quoted = false;
    for (size_t j = start; j < line.size(); ++j) {
        // Colons inside double quotes belong to a parameter value, as in TZID="a:b". An unclosed
        // quote or a missing ':' rejects the line.
        if (line[j] == '"') quoted = !quoted;
        else if (line[j] == ':' && !quoted) {
            out.params = line.substr(start, j - start);
            out.value = line.substr(j + 1);
            return true;
        }
    }
    return false;
}

std::string_view paramValue(std::string_view params, std::string_view name, bool* found) {
    if (found) *found = false;
    size_t i = 0;
    while (i < params.size()) {
        size_t eq = params.find('=', i);
        size_t end = i;
        bool quoted = false;
        // Semicolons inside quotes do not end a parameter.
        while (end < params.size() && (quoted || params[end] != ';')) {
            if (params[end] == '"') quoted = !quoted;
            ++end;
        }
        // Names are compared untrimmed, and parameters without '=' are passed over. One pair of
        // enclosing quotes is stripped from the value.
        if (eq != std::string_view::npos && eq < end && equalsNoCase(params.substr(i, eq - i), name)) {
            std::string_view v = params.substr(eq + 1, end - eq - 1);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            if (found) *found = true;
            return v;
        }
        i = end + 1;
    }
    return {};
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerChar(a[i]) != lowerChar(b[i])) return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

size_t findNoCase(std::string_view text, std::string_view needle) {
    // An empty needle matches at 0.
    if (needle.empty()) return 0;
    if (needle.size() > text.size()) return std::string_view::npos;
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (lowerChar(text[i]) == lowerChar(needle[0]) &&
            equalsNoCase(text.substr(i, needle.size()), needle))
            return i;
    }
    return std::string_view::npos;
}

}  // namespace tavrin::ical
