// The program's text is single-byte in the user's ANSI code page; iCalendar
// files are UTF-8. A CodePage converts between the two: the Windows build
// uses the system's ANSI code page, the native build (and any test that
// sets it) the Windows-1252 table.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::ical {

class CodePage {
public:
    virtual ~CodePage() = default;
    // UTF-8 (valid) to the code page; a character it cannot hold becomes "?".
    virtual std::string fromUtf8(std::string_view utf8) const = 0;
    // Text of the code page to UTF-8.
    virtual std::string toUtf8(std::string_view text) const = 0;
};

// Windows-1252 by table, the same on every platform (the five bytes the code
// page leaves undefined stand for the control characters U+0081 etc., as the
// Windows conversion functions treat them).
const CodePage& windows1252();

// The process's ANSI code page; setAnsiCodePage replaces it (nullptr restores
// the platform's own).
const CodePage& ansiCodePage();
void setAnsiCodePage(const CodePage* page);
// The platform's own: the system's ANSI code page on Windows, Windows-1252 elsewhere.
const CodePage& platformCodePage();

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The bytes of an iCalendar file as program text: UTF-8 (a leading byte-order
// mark dropped) converted to the ANSI code page; bytes that are not valid
// UTF-8 are read as Windows-1252, as some old producers write.
std::string fileTextToAnsi(std::string_view bytes);

}  // namespace tavrin::ical
