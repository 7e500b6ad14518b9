/*
 * Fills the fixed-size request block for send_mail from the settings and the message.
 * copyRequestField zero-fills a field, then copies at most size-1 bytes, stopping at any embedded
 * NUL, so each field ends terminated. For example, "Hello, world" in an 8-byte field becomes
 * "Hello, " plus the terminator; "ab\0cd" gives n = min(5, 7) = 5, then strnlen cuts it to 2, so
 * only "ab" is copied.
 */
#include "app/mail/smtp_request.h"

#include <algorithm>
#include <cstring>

#include "app/mail/mail_compose.h"

namespace tavrin {

void copyRequestField(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    // size must be at least 1, or size - 1 wraps around.
    size_t n = std::min(text.size(), size - 1);
    n = strnlen(text.c_str(), n);
    std::memcpy(field, text.data(), n);
}

void fillSmtpRequest(SmtpSendRequest& req, const AppSettings::Mapi& mapi,
                     const std::string& emailTo, const std::string& subject) {
    // Clearing the whole block leaves user and password empty when authentication is off.
    std::memset(&req, 0, sizeof req);
    copyRequestField(req.program, sizeof req.program, "Tavrin");
    // singleLine is applied to every text field but the password, which is copied as it is.
    copyRequestField(req.server, sizeof req.server, singleLine(mapi.server));
    req.port = mapi.port;
    if (mapi.useauth) {
        copyRequestField(req.user, sizeof req.user, singleLine(mapi.smtpuser));
        copyRequestField(req.password, sizeof req.password, mapi.smtppass);
    }
    copyRequestField(req.from, sizeof req.from, singleLine(mapi.from));
    copyRequestField(req.to, sizeof req.to, singleLine(emailTo));
    copyRequestField(req.subject, sizeof req.subject, singleLine(subject));
    req.security = mapi.smtpSecurity;
}

}  // namespace tavrin
