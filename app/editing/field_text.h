// Texts that go from the dialogs into the fixed fields of the event record,
// numbers typed into edit fields, and the links the comment box may open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tavrin::editing {

// Tells whether a byte starts a two-byte character of the user's code page.
// The Windows build asks the system; the default knows only single-byte text.
using LeadByteTest = std::function<bool(unsigned char)>;
bool singleByteOnly(unsigned char);

// The text cut to fit a field of fieldSize bytes (fieldSize - 1 characters
// and the terminating NUL), never between the two bytes of one character.
// Text up to the first NUL is kept.
std::string cutToField(const std::string& text, size_t fieldSize,
                       const LeadByteTest& isLeadByte = singleByteOnly);

// A number as the dialogs read it from an edit field: optional blanks, an
// optional sign, then digits; anything else (and nothing) counts as 0. Values
// beyond the int32 range are clamped, so they fail every range check.
int32_t numberFromText(const std::string& text);

// Whether a link found in the comments may be opened: only http, https and
// mailto links are handed to the shell.
bool mayOpenLink(const std::string& link);

// The locale's time format for the time pickers: every "s" and the
// separator before it taken out ("h:mm:ss tt" -> "h:mm tt").
std::string timeFormatWithoutSeconds(const std::string& localeFormat);

}  // namespace tavrin::editing
