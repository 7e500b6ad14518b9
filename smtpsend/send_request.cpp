/*
 * Turns the request block and the caller's inputs into a Job for a session. Each text field is
 * read no further than its fixed size and stripped of line breaks. The server, security mode,
 * port, From address and every recipient are checked in that order. The first failed check returns
 * a Prepared with ok false and an explanatory error. Only when all pass does it build the message
 * and fill the job.
 */
#include "smtpsend/send_request.h"

#include <algorithm>
#include <cstring>

#include "smtpsend/smtp_message.h"

namespace tavrin::smtp {

std::string requestField(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

Prepared prepareSend(const SmtpSendRequest& req, const SendInputs& in) {
    Prepared p;
    // Each early return hands back a copy of p with only the error set, so the job in it stays
    // empty.
    auto fail = [&p](const std::string& text) {
        p.error = text;
        return p;
    };
    std::string server = oneLine(requestField(req.server, sizeof req.server));
    while (!server.empty() && server.back() == ' ') server.pop_back();
    while (!server.empty() && server.front() == ' ') server.erase(0, 1);
    if (server.empty()) return fail("No mail server is set.");
    // Blanks at either end were trimmed above, so a blank, control byte or DEL left anywhere in
    // the name rejects it.
    for (unsigned char c : server)
        if (c <= 0x20 || c == 0x7F) return fail("The mail server name is not valid.");
    if (req.security < 0 || req.security > 2) return fail("Unknown security mode.");
    // -1 stands for the mode's default port; 0, other negatives and values above 65535 are
    // refused.
    if (req.port < -1 || req.port == 0 || req.port > 65535) return fail("The port is not valid.");

    std::string fromText = oneLine(requestField(req.from, sizeof req.from));
    std::string from = envelopeAddress(fromText);
    if (from.empty()) return fail("The From address is not valid: " + fromText);

    std::vector<std::string> to = splitAddressList(requestField(req.to, sizeof req.to));
    if (to.empty()) return fail("The message has no recipient.");
    std::vector<std::string> envelope;
    for (const auto& piece : to) {
        std::string a = envelopeAddress(piece);
        if (a.empty()) return fail("Not a valid recipient address: " + piece);
        envelope.push_back(a);
    }

    // Without a converter, subject and body go out unchanged.
    auto utf8 = [&in](const std::string& s) { return in.toUtf8 ? in.toUtf8(s) : s; };
    MessageParts parts;
    parts.from = fromText;
    parts.to = to;
    parts.subject = utf8(oneLine(requestField(req.subject, sizeof req.subject)));
    parts.body = utf8(in.body.substr(0, std::min(in.body.size(), kMaxBody)));
    parts.date = in.date;
    parts.messageId = messageId(in.unique, from);
    parts.mailer = oneLine(requestField(req.program, sizeof req.program));

    Job& j = p.job;
    j.server = server;
    j.port = req.port;
    j.security = static_cast<Security>(req.security);
    j.user = requestField(req.user, sizeof req.user);
    j.password = requestField(req.password, sizeof req.password);
    if (req.hasToken == 1) j.token = oneLine(in.token.substr(0, std::min(in.token.size(), kSmtpTokenMax)));
    j.user = oneLine(j.user);
    j.from = from;
    j.recipients = envelope;
    j.message = buildMessage(parts);
    j.heloName = in.heloName;
    p.ok = true;
    return p;
}

}  // namespace tavrin::smtp
