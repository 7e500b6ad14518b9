// iCalendar text: content lines, folding, escaping and property parts.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::ical {

// Appends the text value escaped (backslash, line breaks, ";" and ","),
// folded so that no line is longer than 75 bytes given that prefixLength bytes
// of the property name are already on the line, and ended with CR LF. Folds
// never split a multi-byte character.
void appendEscapedValue(std::string& out, std::string_view text, size_t prefixLength);
// Appends an already formatted value folded the same way, ended with CR LF.
void appendFolded(std::string& out, std::string_view value, size_t prefixLength);

// Resolves the escapes of a text value in one left-to-right pass: \n and \N
// become CR LF, \\ a backslash, \; and \, the character; any other backslash
// stays as it is.
std::string unescapeText(std::string_view value);

// Joins folded lines: every line break (CR LF, LF or CR) followed by a blank or
// a tab is removed together with that character; other line breaks become a
// single LF. The result ends with a LF when it is not empty.
std::string unfoldText(const char* data, size_t size);

// One content line taken apart: name ";" parameters ":" value. Quoted parameter
// values may hold ":" and ";".
struct ContentLine {
    std::string_view name;
    std::string_view params;   // without the leading ";", may be empty
    std::string_view value;
};
bool splitContentLine(std::string_view line, ContentLine& out);

// The value of a parameter (ignoring case of its name), quotes removed; found
// tells whether it was there.
std::string_view paramValue(std::string_view params, std::string_view name, bool* found = nullptr);

bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
// Position of needle in text ignoring case, or npos.
size_t findNoCase(std::string_view text, std::string_view needle);

}  // namespace tavrin::ical
