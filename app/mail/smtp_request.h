// Filling the mail library's request block from the settings and a composed
// reminder. Every header value is kept on one line and cut to its field.
#pragma once

#include <cstdint>
#include <string>

#include "app/settings/app_settings.h"
#include "smtpsend/smtp_send_request.h"

namespace tavrin {

// Copies text into a fixed field: cut to size - 1 bytes, zero-filled.
void copyRequestField(char* field, size_t size, const std::string& text);

// Zeroes the block and fills program, server, port, the account (user and
// password only with mapi/useauth), From, To (the list as typed), subject and
// security. The body and token slots stay zero: the caller points them at its
// own buffers (attachBody / attachToken on the 32-bit build).
void fillSmtpRequest(SmtpSendRequest& req, const AppSettings::Mapi& mapi,
                     const std::string& emailTo, const std::string& subject);

#if UINTPTR_MAX == 0xFFFFFFFFu
// The body must stay alive and unchanged until "send_mail" returns.
inline void attachBody(SmtpSendRequest& req, const std::string& body) {
    req.body = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(body.c_str()));
    req.bodySize = static_cast<uint32_t>(body.size() + 1);
}
inline void attachToken(SmtpSendRequest& req, const std::string& token) {
    req.token = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(token.c_str()));
    req.hasToken = token.empty() ? 0 : 1;
}
#endif

}  // namespace tavrin
