// The SMTP dialogue of the mail library (RFC 5321): greeting, EHLO (HELO when
// refused), STARTTLS, AUTH (XOAUTH2 with a token, else PLAIN or LOGIN), MAIL,
// RCPT for every recipient, DATA with the dot-stuffed message, QUIT.
//
// The bytes go through a Transport (sockets and TLS in the real library, a
// script in tests). Every wait for the server ends: the transport's receive
// gives up after the time-out the session sets for that step.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "smtpsend/smtp_reply.h"

namespace tavrin::smtp {

class Transport {
public:
    virtual ~Transport() = default;
    // Opens the connection; with tls the TLS handshake (certificate checked
    // against the trusted roots and the host name) follows at once.
    virtual bool connect(const std::string& host, int port, bool tls, int timeoutMs,
                         std::string& error) = 0;
    // Starts TLS on the open connection (after the server's 220 to STARTTLS).
    virtual bool startTls(int timeoutMs, std::string& error) = 0;
    virtual bool send(const std::string& data, int timeoutMs, std::string& error) = 0;
    // Some bytes into `data` (appended); false on time-out, close or error.
    virtual bool receive(std::string& data, int timeoutMs, std::string& error) = 0;
};

enum class Security { None = 0, ImplicitTls = 1, StartTls = 2 };

// The library's default port for the security mode: 25, 465 or 587.
int defaultPort(Security s);

struct Timeouts {
    int connectMs = 20000;
    int replyMs = 60000;      // greeting and every command's reply
    int dataEndMs = 120000;   // the reply to the end of the message
};

struct Job {
    std::string server;
    int port = -1;                       // -1 = defaultPort
    Security security = Security::None;
    std::string user;                    // empty = no login (unless a token is given)
    std::string password;
    std::string token;                   // OAuth access token; empty = none
    std::string from;                    // envelope sender
    std::vector<std::string> recipients; // envelope recipients
    std::string message;                 // buildMessage, not yet dot-stuffed
    std::string heloName = "localhost";
    Timeouts timeouts;
};

struct Outcome {
    bool ok = false;
    std::string status;   // the last status text: success or why it failed
};

// Runs the whole dialogue; `status` receives each step's text as it starts
// and the final text. Passwords and tokens never appear in any text.
Outcome runSession(Transport& transport, const Job& job,
                   const std::function<void(const std::string&)>& status);

}  // namespace tavrin::smtp
