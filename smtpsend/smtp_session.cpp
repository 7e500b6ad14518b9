/*
 * Runs one SMTP conversation over a Transport, from the server's greeting to QUIT. runSession
 * builds a private Dialogue and calls run once. run checks the job and connects. It then waits for
 * the greeting, says hello, and optionally runs STARTTLS followed by a second hello. After that it
 * optionally logs in, then sends MAIL, one RCPT per recipient, DATA with the message, and finally
 * QUIT. Each command goes through command, which sends the line with CRLF and then read, which
 * feeds received bytes into the single parser_ until a full reply is parsed. A failing step stores
 * its text in failure_ through fail and returns false, and finish turns that text into the
 * Outcome.
 */
#include "smtpsend/smtp_session.h"

#include "smtpsend/smtp_message.h"

namespace tavrin::smtp {

// Any mode other than the two TLS modes falls through to 25, Security::None included.
int defaultPort(Security s) {
    switch (s) {
    case Security::ImplicitTls: return 465;
    case Security::StartTls: return 587;
    default: return 25;
    }
}

namespace {

// Holds references to the caller's transport, job and callback rather than copies; runSession
// builds it as a temporary, so they stay valid through run. parser_ keeps unread bytes between
// replies.
class Dialogue {
public:
    Dialogue(Transport& t, const Job& job, const std::function<void(const std::string&)>& status)
        : t_(t), job_(job), status_(status) {}

    Outcome run();

private:
    void say(const std::string& text) {
        if (status_) status_(text);
    }
    // Returning false lets callers write return fail(...); a later fail replaces the earlier text.
    bool fail(const std::string& text) {
        failure_ = text;
        return false;
    }
    bool read(Reply& r, int timeoutMs);
    // Sends one command line and reads its reply. `shown` replaces the line in
    // any text (for lines that carry secrets).
    bool command(const std::string& line, Reply& r, int timeoutMs = 0);
    // Reply codes other than code become a failure prefixed by refused; out, when given, receives
    // the reply even in that case.
    bool expect(const std::string& line, int code, const std::string& refused, Reply* out = nullptr);
    bool hello(Extensions& x);
    bool login(const Extensions& x);
    bool authReply(const Reply& r);

    Transport& t_;
    const Job& job_;
    const std::function<void(const std::string&)>& status_;
    ReplyParser parser_;
    std::string failure_;
};

// The parser is asked first, so a reply already buffered is returned without waiting. Only
// NeedMore leads to a receive, whose bytes are fed in before trying again.
bool Dialogue::read(Reply& r, int timeoutMs) {
    while (true) {
        switch (parser_.next(r)) {
        case ReplyParser::Result::Complete: return true;
        case ReplyParser::Result::Error:
            return fail("The server's answer could not be understood (" + parser_.error() + ").");
        case ReplyParser::Result::NeedMore: break;
        }
        std::string data, error;
        if (!t_.receive(data, timeoutMs, error))
            return fail(error.empty() ? "The server closed the connection." : error);
        parser_.feed(data.data(), data.size());
    }
}

// The send is bounded by replyMs; a timeoutMs of 0 makes the reply wait use replyMs too.
bool Dialogue::command(const std::string& line, Reply& r, int timeoutMs) {
    std::string error;
    if (!t_.send(line + "\r\n", job_.timeouts.replyMs, error))
        return fail(error.empty() ? "The connection to the server was lost." : error);
    return read(r, timeoutMs ? timeoutMs : job_.timeouts.replyMs);
}

bool Dialogue::expect(const std::string& line, int code, const std::string& refused, Reply* out) {
    Reply r;
    if (!command(line, r)) return false;
    if (out) *out = r;
    if (r.code != code) return fail(refused + ": " + r.summary());
    return true;
}

// Any non-250 answer to EHLO clears the extensions and falls back to HELO, so no STARTTLS or AUTH
// counts as offered after that.
bool Dialogue::hello(Extensions& x) {
    Reply r;
    if (!command("EHLO " + job_.heloName, r)) return false;
    if (r.code == 250) {
        x = parseExtensions(r);
        return true;
    }
    x = Extensions{};
    return expect("HELO " + job_.heloName, 250, "The server refused the greeting");
}

bool Dialogue::authReply(const Reply& r) {
    if (r.code == 235) return true;
    return fail("The server refused the login: " + r.summary());
}

// A token takes precedence over user and password, and with one only XOAUTH2 is tried. Without a
// token, an empty user means no login; otherwise PLAIN is preferred over LOGIN.
bool Dialogue::login(const Extensions& x) {
    if (!job_.token.empty()) {
        if (!x.authXoauth2) return fail("The server does not offer OAuth 2.0 login (XOAUTH2).");
        std::string user = job_.user.empty() ? job_.from : job_.user;
        // The user and the bearer token are separated by one \x01 byte and ended by two; each
        // value passes through oneLine first.
        std::string blob = "user=" + oneLine(user) + "\x01" + "auth=Bearer " + oneLine(job_.token) +
                           "\x01\x01";
        Reply r;
        if (!command("AUTH XOAUTH2 " + base64(blob), r)) return false;
        if (r.code == 334) {
            // The server's error details come base64-encoded; an empty line
            // asks for the final answer.
            if (!command("", r)) return false;
        }
        return authReply(r);
    }
    if (job_.user.empty()) return true;
    Reply r;
    if (x.authPlain) {
        // The blob is an empty authorization identity, NUL, user, NUL, password. std::string("\0",
        // 1) is needed because a plain "\0" literal would add nothing.
        std::string blob = std::string("\0", 1) + job_.user + std::string("\0", 1) + job_.password;
        if (!command("AUTH PLAIN " + base64(blob), r)) return false;
        return authReply(r);
    }
    // Each 334 prompt gets the next base64 value, user and then password. Any other code ends the
    // exchange early and is judged by authReply, where only 235 passes.
    if (x.authLogin) {
        if (!command("AUTH LOGIN", r)) return false;
        if (r.code != 334) return authReply(r);
        if (!command(base64(job_.user), r)) return false;
        if (r.code != 334) return authReply(r);
        if (!command(base64(job_.password), r)) return false;
        return authReply(r);
    }
    return fail("The server offers no login method this program supports (PLAIN, LOGIN).");
}

Outcome Dialogue::run() {
    // A negative port selects defaultPort; for example StartTls with -1 gives server:587.
    int port = job_.port < 0 ? defaultPort(job_.security) : job_.port;
    std::string where = job_.server + ":" + std::to_string(port);
    Outcome o;
    // finish reads failure_ when it is called, so the QUIT step must leave failure_ as the
    // dialogue set it.
    auto finish = [&](bool ok) {
        o.ok = ok;
        o.status = ok ? "Message sent." : failure_;
        say(o.status);
        return o;
    };
    if (job_.server.empty()) {
        failure_ = "No mail server is set.";
        return finish(false);
    }
    if (job_.recipients.empty()) {
        failure_ = "The message has no recipient.";
        return finish(false);
    }
    say("Connecting to " + where + "...");
    std::string error;
    if (!t_.connect(job_.server, port, job_.security == Security::ImplicitTls,
                    job_.timeouts.connectMs, error)) {
        failure_ = "Could not connect to " + where + ": " + error;
        return finish(false);
    }
    // The dialogue runs inside one lambda, so every early return false still reaches the QUIT
    // below.
    bool ok = [&] {
        Reply r;
        if (!read(r, job_.timeouts.replyMs)) return false;
        if (r.code != 220) return fail("The server refused the connection: " + r.summary());
        Extensions x;
        if (!hello(x)) return false;
        if (job_.security == Security::StartTls) {
            if (!x.startTls) return fail("The server does not offer a secure connection (STARTTLS).");
            say("Securing the connection...");
            if (!expect("STARTTLS", 220, "The server refused STARTTLS")) return false;
            // Bytes buffered after the 220 arrived before encryption, so they cannot count as part
            // of the secured dialogue, and the session stops instead.
            if (parser_.hasPending())
                return fail("The server sent data before the secure connection began.");
            std::string tlsError;
            if (!t_.startTls(job_.timeouts.connectMs, tlsError)) return fail(tlsError);
            // The extensions are parsed again after TLS, so login uses what the server offers on
            // the secured link.
            if (!hello(x)) return false;
        }
        if (!job_.token.empty() || !job_.user.empty()) {
            say("Logging in...");
            if (!login(x)) return false;
        }
        say("Sending message...");
        if (!expect("MAIL FROM:<" + job_.from + ">", 250, "The server refused the sender " + job_.from))
            return false;
        for (const auto& rcpt : job_.recipients) {
            Reply rr;
            if (!command("RCPT TO:<" + rcpt + ">", rr)) return false;
            // 251 is accepted as well as 250.
            if (rr.code != 250 && rr.code != 251)
                return fail("The server refused the recipient " + rcpt + ": " + rr.summary());
        }
        if (!expect("DATA", 354, "The server refused the message")) return false;
        std::string sendError;
        // The message goes out through t_.send directly, so no CRLF is appended, and it is bounded
        // by dataEndMs.
        if (!t_.send(dotStuff(job_.message), job_.timeouts.dataEndMs, sendError))
            return fail(sendError.empty() ? "The connection to the server was lost." : sendError);
        Reply end;
        if (!read(end, job_.timeouts.dataEndMs)) return false;
        if (end.code != 250) return fail("The server refused the message: " + end.summary());
        return true;
    }();
    // A polite goodbye; its answer no longer matters.
    Reply bye;
    std::string ignored;
    // QUIT is sent even after a failure. read may call fail, so failure_ is saved and restored to
    // keep the real reason.
    if (t_.send("QUIT\r\n", job_.timeouts.replyMs, ignored)) {
        std::string saved = failure_;
        read(bye, job_.timeouts.replyMs);
        failure_ = saved;
    }
    return finish(ok);
}

}  // namespace

Outcome runSession(Transport& transport, const Job& job,
                   const std::function<void(const std::string&)>& status) {
    return Dialogue(transport, job, status).run();
}

}  // namespace tavrin::smtp
