// The message the mail library sends: RFC 5322 headers (Date, Message-ID,
// From, To, Subject), a MIME text part in UTF-8 with quoted-printable
// transfer encoding, and the dot-stuffing of the DATA phase.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/dates.h"

namespace tavrin::smtp {

std::string base64(const std::string& bytes);

// Quoted-printable (RFC 2045) of text with CR LF line ends: hard line breaks
// stay, longer lines get soft breaks so that no line passes 76 characters,
// "=", control and 8-bit bytes and blanks before a line end are encoded. A
// bare CR or LF becomes a line break.
std::string quotedPrintable(const std::string& text);

// A header text: plain printable ASCII as it is; anything else as UTF-8
// encoded words ("=?UTF-8?B?...?="), folded so that no line passes 76
// characters and no UTF-8 sequence is split. `used` is the length of the
// header name and ": " in front of it.
std::string encodeHeaderText(const std::string& utf8, size_t used);

// "Sun, 13 Dec 2026 07:02:04 +0100": local time and its offset east of UTC.
std::string rfc5322Date(const DateTime& local, int utcOffsetMinutes);

// "<unique@domain>": the domain of the From address, or "localhost".
std::string messageId(const std::string& unique, const std::string& fromAddress);

// The addresses of a comma-separated list, blanks around each trimmed, empty
// pieces dropped, at most kMaxRecipients. Line breaks never get this far.
constexpr size_t kMaxRecipients = 32;
std::vector<std::string> splitAddressList(const std::string& list);

// The envelope address of a piece: the text inside its last <...>, or the
// whole piece. Empty when it cannot go into a MAIL/RCPT command (blanks,
// brackets, control characters, no "@").
std::string envelopeAddress(const std::string& piece);

struct MessageParts {
    std::string from;          // address as given
    std::vector<std::string> to;
    std::string subject;       // UTF-8
    std::string body;          // UTF-8, CR LF line ends
    std::string date;          // rfc5322Date
    std::string messageId;     // messageId
    std::string mailer;        // program name, may be empty
};
// Header lines and body, CR LF throughout, ending with CR LF.
std::string buildMessage(const MessageParts& parts);

// The message as sent after DATA: every line starting with "." gets a second
// one, the text ends with CR LF, and the "." line that ends DATA follows.
std::string dotStuff(const std::string& message);

// Removes CR, LF and NUL: nothing from outside can start a new header line
// or SMTP command.
std::string oneLine(const std::string& text);

}  // namespace tavrin::smtp
