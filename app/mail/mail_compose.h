// Composing e-mail reminders: subject templates, placeholder tokens, the body
// (generated from the event or read from an include file) and the recipients.
//
// Everything here is portable: dates and times are formatted by functions the
// caller passes (the Windows build uses the user's locale), prompts go through
// the Prompt seam and the include file through the FileSystem seam.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/app_settings.h"
#include "common/event_table.h"
#include "common/occurrence.h"

namespace tavrin {

// How dates and times are written into messages.
struct MailFormats {
    std::function<std::string(const Date&)> shortDate;   // the user's short date
    TimeFormat timeFormat;                                  // without seconds
    // "M/D/YYYY" and "9:05 AM".
    static MailFormats defaults();
};

// The texts every token stands for, computed once for one event and one day.
struct TokenValues {
    std::string name, nameBeg, nameEnd, time, eventDate, currentDate, currentAge,
        eventAge, daysUntil, type, comment;
};
TokenValues tokenValues(const StoredEvent& e, const Date& today, const MailFormats& formats);

// Replaces every token of `text` (matched ignoring case) by its value; a value
// has its bare line feeds turned into CR LF. Inserted text is never scanned
// again, so a name that itself reads "<Name>" stays as it is.
std::string replaceTokens(const std::string& text, const TokenValues& values);

// "Birthday", "Anniversary", "Holiday", or for a Scheduled event its
// frequency ("One Time", "Daily", ...); empty for a type out of range.
std::string mailTypeName(const Event& e);

// Bare line feeds get a carriage return before them.
std::string withCrLf(const std::string& text);
// Removes CR and LF (and NUL) so that a value can go into one header line.
std::string singleLine(const std::string& text);

// The default subject templates by type (1..4).
const char* defaultSubjectTemplate(int32_t type);

// The template of the event's type from `templates` (mapi/def_subj0..3) with
// the tokens replaced, kept on one line; empty for a type outside 1..4.
std::string composeSubject(const StoredEvent& e, const std::string (&templates)[4],
                           const Date& today, const MailFormats& formats);

// The body with CR LF line ends, or none when the user cancelled. With the
// include file on, the file's text with tokens replaced (a file that cannot be
// read asks whether to send with an empty body); otherwise generated lines.
// eventIndex is -1 for the test message of a dialog's working copy.
std::optional<std::string> composeBody(const StoredEvent& e, int32_t eventIndex,
                                       const Date& today, const MailFormats& formats);

// One recipient: the address as typed is the display name; the address gets
// "SMTP:" in front unless omitPrefix (mapi2/notusingpref).
struct MailRecipient {
    std::string name;
    std::string address;
    bool operator==(const MailRecipient& o) const { return name == o.name && address == o.address; }
};
// At most this many recipients are taken from one list.
constexpr size_t kMaxRecipients = 32;
// Splits at every comma, skipping blanks after a comma; line breaks are
// removed, empty pieces dropped and the list cut at kMaxRecipients.
std::vector<MailRecipient> splitRecipients(const std::string& emailTo, bool omitPrefix);

// The message as composed: what both delivery ways need.
struct ComposedMessage {
    std::string subject;
    std::string body;
    std::vector<MailRecipient> recipients;
    std::vector<std::string> attachments;
};

// Which way a reminder leaves: the SMTP library only when sending directly is
// chosen and the event needs neither an attachment nor the compose dialog.
enum class MailRoute { SimpleMapi, SmtpLibrary };
MailRoute chooseMailRoute(const Event& e, int32_t usesmtp);

}  // namespace tavrin
