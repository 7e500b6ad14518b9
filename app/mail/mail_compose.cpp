/*
 * Turns a stored event into the parts of a reminder mail. tokenValues computes every placeholder
 * text once for an event and a day. replaceTokens scans a template from left to right and, at each
 * '<', substitutes the first table entry that matches. composeSubject and composeBody are built
 * from both; the subject is pressed onto one line. splitRecipients and chooseMailRoute settle who
 * receives the mail and whether the SMTP library or Simple MAPI carries it.
 */
#include "app/mail/mail_compose.h"

#include "common/env.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace tavrin {

namespace {

// A fixed field may have no NUL; strnlen stops at size, so a full field is taken whole.
std::string fixedText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

// E.g. month 3, day 7, year 2024 gives "3/7/2024", with no zero padding.
std::string defaultShortDate(const Date& d) {
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

// Runs of white space become one blank; none at either end.
std::string normaliseSpace(const std::string& s) {
    // pending marks white space seen after some text. The blank is written only when more text
    // follows, so " 9:05  AM " becomes "9:05 AM".
    std::string out;
    bool pending = false;
    for (unsigned char c : s) {
        if (std::isspace(c)) {
            pending = !out.empty();
            continue;
        }
        if (pending) out += ' ';
        pending = false;
        out += char(c);
    }
    return out;
}

std::string timeRange(const Event& e, const MailFormats& f) {
    return normaliseSpace(f.timeFormat(e.startHour, e.startMinute, true)) + " - " +
           normaliseSpace(f.timeFormat(e.endHour, e.endMinute, true));
}

bool startsWithIgnoringCase(const std::string& text, size_t at, const char* token) {
    size_t n = std::strlen(token);
    // Callers pass at below text.size(), so the subtraction cannot wrap.
    if (text.size() - at < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) !=
            std::tolower(static_cast<unsigned char>(token[i])))
            return false;
    }
    return true;
}

constexpr const char* kNoMore = "(no more occurrences)";

}  // namespace

MailFormats MailFormats::defaults() {
    return MailFormats{defaultShortDate, defaultTimeFormat};
}

std::string mailTypeName(const Event& e) {
    switch (e.type) {
    case Birthday: return "Birthday";
    case Anniversary: return "Anniversary";
    case Holiday: return "Holiday";
    case Scheduled:
        switch (e.frequency) {
        case OneTime: return "One Time";
        case Daily: return "Daily";
        case Weekly: return "Weekly";
        case Monthly: return "Monthly";
        case Yearly: return "Yearly";
        default: return "";
        }
    default: return "";
    }
}

// E.g. "a\nb\r\nc" becomes "a\r\nb\r\nc"; existing CR LF pairs stay as they are. The reserve
// allows one extra byte per 16.
std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string singleLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    return out;
}

TokenValues tokenValues(const StoredEvent& s, const Date& today, const MailFormats& f) {
    const Event& e = s.ev;
    TokenValues v;
    v.name = fixedText(e.name, sizeof e.name);
    // nameBeg is the text before the first blank and nameEnd the text after the last, e.g. "Ann
    // Lee Moss" gives "Ann" and "Moss". A name without a blank gives the whole name for both.
    size_t first = v.name.find(' ');
    v.nameBeg = first == std::string::npos ? v.name : v.name.substr(0, first);
    size_t last = v.name.rfind(' ');
    v.nameEnd = last == std::string::npos ? v.name : v.name.substr(last + 1);
    v.time = e.timed ? timeRange(e, f) : "(not timed)";
    v.currentDate = f.shortDate(today);
    // currentAge counts up to today; eventAge counts up to the next occurrence.
    v.currentAge = std::to_string(age(e, today));
    std::optional<Date> next = nextDate(s);
    if (next) {
        v.eventDate = f.shortDate(*next);
        v.eventAge = std::to_string(age(e, *next));
        v.daysUntil = std::to_string(daysBetween(today, *next));
    } else {
        // Without a next occurrence, all three fields read "(no more occurrences)".
        v.eventDate = v.eventAge = v.daysUntil = kNoMore;
    }
    v.type = mailTypeName(e);
    // The comment ends at its first NUL.
    v.comment = s.comment.substr(0, s.comment.find('\0'));
    return v;
}

std::string replaceTokens(const std::string& text, const TokenValues& v) {
    const struct {
        const char* token;
        const std::string* value;
    } table[] = {
        {"<name>", &v.name},
        {"<namebeg>", &v.nameBeg},
        {"<nameend>", &v.nameEnd},
        {"<time>", &v.time},
        {"<Event Date>", &v.eventDate},
        {"<Current Date>", &v.currentDate},
        {"<Current Age>", &v.currentAge},
        {"<Event Age>", &v.eventAge},
        {"<Days Until>", &v.daysUntil},
        {"<Type>", &v.type},
        {"<Comment>", &v.comment},
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        // A '<' that starts no token is copied as is, and the scan moves on by one character.
        if (text[i] == '<') {
            for (const auto& t : table) {
                if (startsWithIgnoringCase(text, i, t.token)) {
                    out += withCrLf(*t.value);
                    // i jumps past the token in the template, so an inserted value is never
                    // scanned again.
                    i += std::strlen(t.token);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

const char* defaultSubjectTemplate(int32_t type) {
    switch (type) {
    case Birthday: return "Birthday: <Name>";
    case Anniversary: return "Anniversary: <Name>";
    case Scheduled: return "Scheduled Event: <Name>";
    case Holiday: return "Holiday: <Name>";
    default: return "";
    }
}

std::string composeSubject(const StoredEvent& e, const std::string (&templates)[4],
                           const Date& today, const MailFormats& formats) {
    if (e.ev.type < 1 || e.ev.type > 4) return "";
    // The type selects templates[type - 1]; the check above keeps the index within 0..3.
    return singleLine(replaceTokens(templates[e.ev.type - 1], tokenValues(e, today, formats)));
}

std::optional<std::string> composeBody(const StoredEvent& s, int32_t eventIndex,
                                       const Date& today, const MailFormats& f) {
    const Event& e = s.ev;
    if (e.emailIncludeEnabled) {
        std::string path = fixedText(e.emailIncludeFile, sizeof e.emailIncludeFile);
        std::vector<uint8_t> bytes;
        if (env().fs->readAll(path, bytes) != FileSystem::ReadResult::Ok) {
            PromptAnswer a = showMessage("Could not open e-mail include file:\n" + path +
                                             "\nContinue sending mail anyway?",
                                         PromptButtons::YesNo, PromptIcon::Question);
            // Yes sends with an empty body; No gives nullopt, which cancels the send.
            if (a == PromptAnswer::Yes) return std::string();
            return std::nullopt;
        }
        std::string text(bytes.begin(), bytes.end());
        // The file's line ends are converted first, then the tokens are replaced; withCrLf
        // converts the inserted values on their own.
        return replaceTokens(withCrLf(text), tokenValues(s, today, f));
    }

    std::string body;
    auto line = [&body](const std::string& l) { body += l + "\r\n"; };
    line("Name: " + fixedText(e.name, sizeof e.name));
    if (e.timed) line("Time: " + timeRange(e, f));
    // With eventIndex -1, the date, age and days lines are left out.
    if (eventIndex >= 0) {
        if (std::optional<Date> next = nextDate(s)) {
            line("Date: " + f.shortDate(*next));
            if (e.type == Birthday || e.type == Anniversary)
                line("Age: " + std::to_string(age(e, today)));
            line("Days Until: " + std::to_string(daysBetween(today, *next)));
        }
    }
    line("Type: " + mailTypeName(e));
    std::string comment = s.comment.substr(0, s.comment.find('\0'));
    // The comment goes on its own lines after a "Comment: " line.
    if (!comment.empty()) {
        line("Comment: ");
        line(withCrLf(comment));
    }
    return body;
}

std::vector<MailRecipient> splitRecipients(const std::string& emailTo, bool omitPrefix) {
    std::vector<MailRecipient> out;
    std::string text = singleLine(emailTo);
    size_t pos = 0;
    // pos equal to size lets the piece after a trailing comma be taken; it is empty and dropped.
    // The loop stops at 32 recipients.
    while (pos <= text.size() && out.size() < kMaxRecipients) {
        size_t comma = text.find(',', pos);
        std::string piece = text.substr(pos, comma == std::string::npos ? std::string::npos
                                                                        : comma - pos);
        // E.g. "a@x, b@y,,c@z" gives a@x, b@y and c@z, each with the address "SMTP:a@x" and so on
        // unless omitPrefix is set.
        if (!piece.empty()) out.push_back({piece, omitPrefix ? piece : "SMTP:" + piece});
        if (comma == std::string::npos) break;
        pos = comma + 1;
        while (pos < text.size() && text[pos] == ' ') ++pos;
    }
    return out;
}

MailRoute chooseMailRoute(const Event& e, int32_t usesmtp) {
    // An attachment or the compose prompt sends through Simple MAPI even when usesmtp is 1.
    if (usesmtp == 1 && !e.emailAttachEnabled && !e.emailPrompt) return MailRoute::SmtpLibrary;
    return MailRoute::SimpleMapi;
}

}  // namespace tavrin
