// From the request block to a session job: the checks and conversions the
// library's "send_mail" makes before it talks to any server.
#pragma once

#include <functional>
#include <string>

#include "smtpsend/smtp_send_request.h"
#include "smtpsend/smtp_session.h"

namespace tavrin::smtp {

// A text field of the block, read no further than the field (a field without
// its terminator is cut at its end).
std::string requestField(const char* field, size_t size);

// The body text behind the block's pointer is at most this long.
constexpr size_t kMaxBody = 4u << 20;

struct SendInputs {
    std::string body;                   // the text behind the body pointer (ANSI)
    std::string token;                  // the text behind the token pointer, if flagged
    std::function<std::string(const std::string&)> toUtf8;   // ANSI -> UTF-8
    std::string date;                   // rfc5322Date of now
    std::string unique;                 // the unique part of the Message-ID
    std::string heloName = "localhost";
};

struct Prepared {
    bool ok = false;
    std::string error;   // why nothing can be sent
    Job job;
};

// Checks the block (server, security mode, From and every recipient address)
// and builds the message and the job.
Prepared prepareSend(const SmtpSendRequest& req, const SendInputs& in);

}  // namespace tavrin::smtp
