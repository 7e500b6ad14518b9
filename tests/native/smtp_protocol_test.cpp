// The mail library's protocol logic: the reply parser, EHLO extensions, the
// message builder (headers, quoted-printable, encoded words, dot-stuffing),
// the request block's checks and the whole dialogue against scripted servers.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "smtpsend/send_request.h"
#include "smtpsend/smtp_message.h"
#include "smtpsend/smtp_reply.h"
#include "smtpsend/smtp_session.h"

namespace tavrin::smtp {
namespace {

// ---- replies -------------------------------------------------------------------

struct ReplyCase {
    const char* what;
    std::vector<std::string> pieces;   // fed one after the other
    // Result of the single next() call made after all pieces are fed; code and lines are checked
    // only when it is Complete.
    ReplyParser::Result result;
    int code;
    std::vector<std::string> lines;
};

TEST(SmtpReply, ParsesInAnyPieces) {
    // The cases set the parser's rules: replies may arrive split at any byte, bare LF ends a line
    // like CR LF, a code with no text gives one empty line, and a reply needs its final line with
    // a blank after the code; a code that changes within a reply, a code outside 200 to 599, a
    // separator other than blank or dash, a line shorter than three digits or a line longer than
    // kMaxLine without an end all give Error.
    const ReplyCase cases[] = {
        {"one line", {"220 mail.example.org ready\r\n"}, ReplyParser::Result::Complete, 220,
         {"mail.example.org ready"}},
        {"multi-line", {"250-first\r\n250-SIZE 100\r\n250 AUTH PLAIN\r\n"},
         ReplyParser::Result::Complete, 250, {"first", "SIZE 100", "AUTH PLAIN"}},
        {"split anywhere", {"25", "0-a\r", "\n250 b", "\r\n"}, ReplyParser::Result::Complete, 250,
         {"a", "b"}},
        {"bare line feeds", {"354 go ahead\n"}, ReplyParser::Result::Complete, 354, {"go ahead"}},
        {"code only", {"250\r\n"}, ReplyParser::Result::Complete, 250, {""}},
        {"incomplete line", {"250 ok"}, ReplyParser::Result::NeedMore, 0, {}},
        {"incomplete reply", {"250-a\r\n"}, ReplyParser::Result::NeedMore, 0, {}},
        {"code changes", {"250-a\r\n251 b\r\n"}, ReplyParser::Result::Error, 0, {}},
        {"not a code", {"hello\r\n"}, ReplyParser::Result::Error, 0, {}},
        {"code below 200", {"199 x\r\n"}, ReplyParser::Result::Error, 0, {}},
        {"code above 599", {"600 x\r\n"}, ReplyParser::Result::Error, 0, {}},
        {"bad separator", {"250x\r\n"}, ReplyParser::Result::Error, 0, {}},
        {"short line", {"25\r\n"}, ReplyParser::Result::Error, 0, {}},
        {"endless line", {std::string(ReplyParser::kMaxLine + 10, '2')}, ReplyParser::Result::Error, 0, {}},
    };
    for (const auto& c : cases) {
        ReplyParser p;
        // All pieces go in before next(), so the parser must buffer partial lines across feeds.
        for (const auto& piece : c.pieces) p.feed(piece.data(), piece.size());
        Reply r;
        // ASSERT stops the case on a wrong result so r is not checked for a reply that was never
        // completed.
        ASSERT_EQ(p.next(r), c.result) << c.what;
        if (c.result == ReplyParser::Result::Complete) {
            EXPECT_EQ(r.code, c.code) << c.what;
            EXPECT_EQ(r.lines, c.lines) << c.what;
        }
    }
}

TEST(SmtpReply, TooManyLinesAndBackToBackReplies) {
    ReplyParser p;
    std::string many;
    // The loop runs kMaxLines + 1 times, one continuation line past the limit, and never sends a
    // final line.
    for (size_t i = 0; i <= ReplyParser::kMaxLines; ++i) many += "250-x\r\n";
    p.feed(many.data(), many.size());
    Reply r;
    EXPECT_EQ(p.next(r), ReplyParser::Result::Error);
    EXPECT_EQ(p.next(r), ReplyParser::Result::Error);   // stays in error

    ReplyParser q;
    // Two replies in one feed: next() returns them one at a time, then NeedMore with nothing left
    // buffered.
    std::string two = "220 hi\r\n250 ok\r\n";
    q.feed(two.data(), two.size());
    ASSERT_EQ(q.next(r), ReplyParser::Result::Complete);
    EXPECT_EQ(r.code, 220);
    ASSERT_EQ(q.next(r), ReplyParser::Result::Complete);
    EXPECT_EQ(r.code, 250);
    EXPECT_EQ(q.next(r), ReplyParser::Result::NeedMore);
    EXPECT_FALSE(q.hasPending());
}

TEST(SmtpReply, SummaryIsPrintableAndShort) {
    // The second line of 300 characters forces the length cap; the \x01 byte tests printable
    // output.
    Reply r{535, {"5.7.8 Authentication\x01 failed", std::string(300, 'x')}};
    std::string s = r.summary();
    // The summary joins the code and lines with blanks and shows the control byte as '?'.
    EXPECT_EQ(s.substr(0, 34), "535 5.7.8 Authentication? failed x");
    EXPECT_LE(s.size(), 200u);
}

// The cases show keywords matched without regard to case, "AUTH=" accepted like "AUTH ", "AUTHX"
// not taken for AUTH, the first line skipped as the greeting, and SIZE with no number or a
// negative one giving 0.
TEST(SmtpReply, Extensions) {
    struct Case {
        std::vector<std::string> lines;
        bool startTls, plain, login, xoauth2;
        long long size;
    } cases[] = {
        {{"hi", "STARTTLS", "AUTH PLAIN LOGIN"}, true, true, true, false, 0},
        {{"hi", "auth=login xoauth2", "size 1000"}, false, false, true, true, 1000},
        {{"hi", "SIZE", "8BITMIME"}, false, false, false, false, 0},
        {{"STARTTLS"}, false, false, false, false, 0},   // the first line is the greeting
        {{"hi", "AUTHX PLAIN", "SIZE -5"}, false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        Extensions x = parseExtensions(Reply{250, c.lines});
        EXPECT_EQ(x.startTls, c.startTls);
        EXPECT_EQ(x.authPlain, c.plain);
        EXPECT_EQ(x.authLogin, c.login);
        EXPECT_EQ(x.authXoauth2, c.xoauth2);
        EXPECT_EQ(x.maxSize, c.size);
    }
}

// ---- message -------------------------------------------------------------------

TEST(SmtpMessage, Base64) {
    // Covers both padding lengths and embedded zero bytes, the shape of an AUTH PLAIN payload.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
        {std::string("\0me\0pw", 6), "AG1lAHB3"},
    };
    for (const auto& c : cases) EXPECT_EQ(base64(c.first), c.second);
}

TEST(SmtpMessage, QuotedPrintable) {
    // The cases set the encoding: '=' becomes =3D, bare LF or CR becomes CR LF, a blank or tab
    // before a line end is encoded, bytes above 0x7F are written as hex, and lines get a soft
    // break so none exceeds 76: 80 'a's give 75 plus "=" then 5; 74 'a's and a two-byte character
    // give 74 plus "=", then the whole character on the next line.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"a=b", "a=3Db"},
        {"line\r\nnext", "line\r\nnext"},
        {"bare\nfeed\rreturn", "bare\r\nfeed\r\nreturn"},
        {"trailing blank \r\nx", "trailing blank=20\r\nx"},
        {"tab\t", "tab=09"},
        {"caf\xC3\xA9", "caf=C3=A9"},
        {".leading dot", ".leading dot"},
        {std::string(80, 'a'), std::string(75, 'a') + "=\r\n" + std::string(5, 'a')},
        {std::string(74, 'a') + "\xC3\xA9", std::string(74, 'a') + "=\r\n=C3=A9"},
    };
    for (const auto& c : cases) EXPECT_EQ(quotedPrintable(c.first), c.second) << c.first;
}

TEST(SmtpMessage, HeaderText) {
    // The second argument, 9, is the width already used on the first line, as the length check
    // below treats it; "Subject: " is 9 characters.
    EXPECT_EQ(encodeHeaderText("Birthday: Mary", 9), "Birthday: Mary");
    EXPECT_EQ(encodeHeaderText("caf\xC3\xA9", 9), "=?UTF-8?B?Y2Fmw6k=?=");
    // Text that merely looks like an encoded word is encoded too, so a reader cannot decode it as
    // one.
    EXPECT_EQ(encodeHeaderText("a =?x?= b", 9), "=?UTF-8?B?YSA9P3g/PSBi?=");
    // A long text folds into several encoded words, none splitting a character.
    std::string longText;
    // 60 two-byte characters, 120 bytes, too many for one encoded word.
    for (int i = 0; i < 60; ++i) longText += "\xC3\xA9";
    std::string enc = encodeHeaderText(longText, 9);
    size_t start = 0, lineNo = 0;
    std::string decodedLengths;
    while (start < enc.size()) {
        size_t end = enc.find("\r\n", start);
        std::string line = enc.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Every folded line fits in 76 characters, the first one counting the 9 already used.
        EXPECT_LE(line.size() + (lineNo == 0 ? 9 : 0), 76u) << line;
        start = end == std::string::npos ? enc.size() : end + 2;
        ++lineNo;
    }
    // More than one line shows the text was actually folded.
    EXPECT_GT(lineNo, 1u);
}

TEST(SmtpMessage, DateAndMessageId) {
    // The date is given as {{month, day, year}, hour, minute, second} with the offset in minutes:
    // -300 prints -0500, 330 prints +0530, and the day has no leading zero.
    EXPECT_EQ(rfc5322Date({{12, 13, 2026}, 7, 2, 4}, 0), "Sun, 13 Dec 2026 07:02:04 +0000");
    EXPECT_EQ(rfc5322Date({{2, 29, 2024}, 23, 59, 59}, -300), "Thu, 29 Feb 2024 23:59:59 -0500");
    EXPECT_EQ(rfc5322Date({{1, 1, 2025}, 0, 0, 0}, 330), "Wed, 1 Jan 2025 00:00:00 +0530");
    // The Message-ID domain is taken from the From address with its case kept, from inside the
    // angle brackets when there are any, and is localhost when there is no '@'.
    EXPECT_EQ(messageId("abc", "me@Example.org"), "<abc@Example.org>");
    EXPECT_EQ(messageId("abc", "Me <me@x.org>"), "<abc@x.org>");
    EXPECT_EQ(messageId("abc", "nobody"), "<abc@localhost>");
}

TEST(SmtpMessage, Addresses) {
    // Entries are trimmed of blanks and empty entries dropped.
    EXPECT_EQ(splitAddressList(" a@x.org ,b@y.org,, "), (std::vector<std::string>{"a@x.org", "b@y.org"}));
    // envelopeAddress yields the bare address, or empty for text after the closing bracket, a
    // blank inside the address, an unclosed bracket, no '@' or a control byte.
    const std::pair<std::string, std::string> cases[] = {
        {"a@x.org", "a@x.org"},
        {"Mary <m@x.org>", "m@x.org"},
        {"a@x.org> SIZE=1", ""},
        {"a b@x.org", ""},
        {"<a@x.org", ""},
        {"nobody", ""},
        {"a@x.org\x01", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(envelopeAddress(c.first), c.second) << c.first;
}

TEST(SmtpMessage, DotStuffing) {
    // A dot at a line start is doubled, a dot elsewhere left alone, a missing final CR LF added,
    // and the end marker ".\r\n" appended.
    const std::pair<std::string, std::string> cases[] = {
        {"a\r\n.b\r\n", "a\r\n..b\r\n.\r\n"},
        {".\r\n", "..\r\n.\r\n"},
        {"x", "x\r\n.\r\n"},
        {"a\r\n..\r\n", "a\r\n...\r\n.\r\n"},
        {"a.b\r\n", "a.b\r\n.\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(dotStuff(c.first), c.second) << c.first;
}

TEST(SmtpMessage, WholeMessage) {
    MessageParts p;
    p.from = "me@x.org";
    p.to = {"a@y.org", "Bob <b@y.org>"};
    // The CR LF in the subject is dropped, so "Bcc:" stays part of the Subject line and never
    // becomes a header of its own.
    p.subject = "Hi\r\nBcc: evil@z.org";
    p.body = "Name: Mary\r\n.\r\n";
    p.date = "Sun, 13 Dec 2026 07:02:04 +0000";
    p.messageId = "<1@x.org>";
    p.mailer = "Tavrin";
    // The expected text fixes the header order; the body's lone "." line is not stuffed, since
    // dotStuff does that separately, and an extra CR LF follows the body.
    EXPECT_EQ(buildMessage(p),
              "Date: Sun, 13 Dec 2026 07:02:04 +0000\r\n"
              "From: me@x.org\r\n"
              "To: a@y.org, Bob <b@y.org>\r\n"
              "Subject: HiBcc: evil@z.org\r\n"
              "Message-ID: <1@x.org>\r\n"
              "X-Mailer: Tavrin\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: quoted-printable\r\n"
              "\r\n"
              "Name: Mary\r\n.\r\n\r\n");
}

// ---- the request block -----------------------------------------------------------

SmtpSendRequest request() {
    SmtpSendRequest r;
    // Zeroing the whole block first leaves every string field terminated and every number 0.
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.program, "Tavrin");
    std::strcpy(r.server, "mail.example.org");
    // Port -1 asks for the default port of the security mode, which the dialogue cases show as 25,
    // 587 or 465.
    r.port = -1;
    std::strcpy(r.from, "me@example.org");
    std::strcpy(r.to, "a@x.org, b@y.org");
    std::strcpy(r.subject, "Birthday: Mary");
    return r;
}

// Port 0 and 70000 fail while -1 passes, security 3 is refused, and a subject filled to its last
// byte with no zero is still accepted, so string fields are read only up to their size.
TEST(SmtpRequest, Checks) {
    struct Case {
        const char* what;
        void (*change)(SmtpSendRequest&);
        const char* error;   // empty = accepted
    } cases[] = {
        {"good", [](SmtpSendRequest&) {}, ""},
        {"no server", [](SmtpSendRequest& r) { r.server[0] = 0; }, "No mail server is set."},
        {"server with a blank", [](SmtpSendRequest& r) { std::strcpy(r.server, "a b"); },
         "The mail server name is not valid."},
        {"security 3", [](SmtpSendRequest& r) { r.security = 3; }, "Unknown security mode."},
        {"port 0", [](SmtpSendRequest& r) { r.port = 0; }, "The port is not valid."},
        {"port 70000", [](SmtpSendRequest& r) { r.port = 70000; }, "The port is not valid."},
        {"bad From", [](SmtpSendRequest& r) { std::strcpy(r.from, "me"); },
         "The From address is not valid: me"},
        {"no recipient", [](SmtpSendRequest& r) { std::strcpy(r.to, " , "); },
         "The message has no recipient."},
        {"recipient smuggling a parameter", [](SmtpSendRequest& r) { std::strcpy(r.to, "a@x.org> NOTIFY=NEVER"); },
         "Not a valid recipient address: a@x.org> NOTIFY=NEVER"},
        {"unterminated fields", [](SmtpSendRequest& r) { std::memset(r.subject, 'S', sizeof r.subject); }, ""},
    };
    for (const auto& c : cases) {
        SmtpSendRequest r = request();
        c.change(r);
        SendInputs in;
        in.body = "Name: Mary\r\n";
        Prepared p = prepareSend(r, in);
        // A request is accepted exactly when the expected error text is empty.
        EXPECT_EQ(p.ok, std::string(c.error).empty()) << c.what;
        EXPECT_EQ(p.error, c.error) << c.what;
    }
}

TEST(SmtpRequest, JobFromBlock) {
    SmtpSendRequest r = request();
    r.port = 2525;
    r.security = 2;
    std::strcpy(r.user, "me");
    std::strcpy(r.password, "pw");
    std::strcpy(r.to, "a@x.org\r\nRCPT TO:<e@z.org>, Bob <b@y.org>");
    SendInputs in;
    // "\xE9" is one byte above 0x7F; the lambda turns it into 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 |
    // (0xE9 & 0x3F) = 0xA9, which the body check below finds as =C3=A9.
    in.body = "B\xE9";
    in.toUtf8 = [](const std::string& s) {   // Latin-1 to UTF-8, enough here
        std::string out;
        for (unsigned char c : s) {
            if (c < 0x80) out += char(c);
            else { out += char(0xC0 | (c >> 6)); out += char(0x80 | (c & 0x3F)); }
        }
        return out;
    };
    in.date = "Sun, 13 Dec 2026 07:02:04 +0000";
    in.unique = "u1";
    // The line break is removed: what was meant as a second command is only
    // the display-name form of one address, and no line of the message or
    // of the dialogue starts with it.
    Prepared p = prepareSend(r, in);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.job.recipients, (std::vector<std::string>{"e@z.org", "b@y.org"}));
    EXPECT_EQ(p.job.message.find("\nRCPT"), std::string::npos);
    EXPECT_NE(p.job.message.find("To: a@x.orgRCPT TO:<e@z.org>, Bob <b@y.org>\r\n"), std::string::npos);
    std::strcpy(r.to, "a@x.org, Bob <b@y.org>");
    // With hasToken 0 the input token is ignored, as the empty job token below confirms.
    r.hasToken = 0;
    in.token = "tok";
    p = prepareSend(r, in);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.job.server, "mail.example.org");
    EXPECT_EQ(p.job.port, 2525);
    // Security 2 in the block maps to StartTls.
    EXPECT_EQ(p.job.security, Security::StartTls);
    EXPECT_EQ(p.job.user, "me");
    EXPECT_EQ(p.job.password, "pw");
    EXPECT_EQ(p.job.token, "");   // not flagged
    EXPECT_EQ(p.job.from, "me@example.org");
    EXPECT_EQ(p.job.recipients, (std::vector<std::string>{"a@x.org", "b@y.org"}));
    EXPECT_NE(p.job.message.find("Message-ID: <u1@example.org>\r\n"), std::string::npos);
    EXPECT_NE(p.job.message.find("\r\n\r\nB=C3=A9\r\n"), std::string::npos);
    r.hasToken = 1;
    // CR and LF are removed from the token too, so it cannot carry a second command.
    in.token = "tok\r\nQUIT";
    p = prepareSend(r, in);
    EXPECT_EQ(p.job.token, "tokQUIT");
}

// ---- the dialogue ------------------------------------------------------------------

// A server as a script: each client line (or the message after DATA) is
// recorded and answered with the next reply.
class ScriptedTransport : public Transport {
public:
    std::deque<std::string> replies;    // "" = the connection breaks instead
    std::vector<std::string> sent;      // lines without CR LF; the message whole
    // Setting either flag false sends connect or the TLS start down its failure path.
    bool connectOk = true, tlsOk = true;
    // Record whether TLS came from connect (implicit) or from startTls.
    bool connectedTls = false, startedTls = false;
    std::string pendingRead;

    bool connect(const std::string&, int port, bool tls, int, std::string& error) override {
        // The port is recorded before any failure, so the default port chosen is checked even when
        // connecting fails.
        connectedPort = port;
        if (!connectOk) {
            error = "the connection was refused";
            return false;
        }
        // A certificate failure at connect happens only for implicit TLS; STARTTLS fails later in
        // startTls.
        if (tls && !tlsOk) {
            error = "The server's certificate is not trusted (self-signed certificate).";
            return false;
        }
        connectedTls = tls;
        return true;
    }
    bool startTls(int, std::string& error) override {
        if (!tlsOk) {
            error = "The server's certificate does not match the name mail.example.org.";
            return false;
        }
        startedTls = true;
        return true;
    }
    bool send(const std::string& data, int, std::string&) override {
        std::string d = data;
        // One trailing CR LF is stripped only when it is the sole one: "EHLO h\r\n" is recorded as
        // "EHLO h", while the dot-stuffed message, with several CR LFs, is kept whole for
        // comparison.
        if (d.size() >= 2 && d.compare(d.size() - 2, 2, "\r\n") == 0 && d.find("\r\n") == d.size() - 2)
            d.resize(d.size() - 2);
        sent.push_back(d);
        return true;
    }
    bool receive(std::string& data, int, std::string& error) override {
        // An empty script or an "" entry gives a timeout; the "" entry is consumed so the replies
        // after it stay in order.
        if (replies.empty() || replies.front().empty()) {
            error = "No answer from the server (timed out).";
            if (!replies.empty()) replies.pop_front();
            return false;
        }
        // Appends rather than replaces, so bytes the caller already holds stay in front.
        data += replies.front();
        replies.pop_front();
        return true;
    }
    int connectedPort = 0;
};

// The EHLO offers: AUTH PLAIN and LOGIN; STARTTLS with no login; AUTH LOGIN only; XOAUTH2 and
// PLAIN.
const char* kEhloPlain = "250-mx\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n";
const char* kEhloTls = "250-mx\r\n250-STARTTLS\r\n250 SIZE 1000\r\n";
const char* kEhloLogin = "250-mx\r\n250 AUTH LOGIN\r\n";
const char* kEhloOauth = "250-mx\r\n250 AUTH XOAUTH2 PLAIN\r\n";

struct DialogueCase {
    const char* what;
    Security security;
    int port;
    std::string user, password, token;
    std::vector<std::string> replies;
    std::vector<std::string> expectSent;
    bool ok;
    std::string status;
    int expectPort;
};

std::string B(const std::string& s) { return base64(s); }

TEST(SmtpDialogue, Scripts) {
    const std::string msg = "Subject: x\r\n\r\nbody\r\n";
    // What the session must send after DATA: the message with its dot-stuffing and end marker.
    const std::string data = dotStuff(msg);
    // Port -1 picks 25, 587 or 465 by security mode, while 2525 is kept; LOGIN sends user and
    // password base64-encoded after each 334 prompt; XOAUTH2 with no user takes the From address;
    // after a 334 challenge to XOAUTH2 the client sends an empty line before the 535; a refused
    // EHLO falls back to HELO; every failure after connecting still ends with QUIT; bytes arriving
    // together with the 220 to STARTTLS stop the session before TLS.
    const DialogueCase cases[] = {
        {"plain, no login", Security::None, -1, "", "", "",
         {"220 hi\r\n", kEhloPlain, "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"},
         {"EHLO h", "MAIL FROM:<me@x.org>", "RCPT TO:<a@y.org>", "RCPT TO:<b@y.org>", "DATA", data, "QUIT"},
         true, "Message sent.", 25},
        {"plain with AUTH PLAIN", Security::None, 2525, "me", "pw", "",
         {"220 hi\r\n", kEhloPlain, "235 ok\r\n", "250 ok\r\n", "250 ok\r\n", "251 forwarded\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"},
         {"EHLO h", "AUTH PLAIN " + B(std::string("\0me\0pw", 6)), "MAIL FROM:<me@x.org>",
          "RCPT TO:<a@y.org>", "RCPT TO:<b@y.org>", "DATA", data, "QUIT"},
         true, "Message sent.", 2525},
        {"AUTH LOGIN when PLAIN is not offered", Security::None, -1, "me", "pw", "",
         {"220 hi\r\n", kEhloLogin, "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n", "235 ok\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"},
         {"EHLO h", "AUTH LOGIN", B("me"), B("pw"), "MAIL FROM:<me@x.org>", "RCPT TO:<a@y.org>",
          "RCPT TO:<b@y.org>", "DATA", data, "QUIT"},
         true, "Message sent.", 25},
        {"STARTTLS then EHLO again", Security::StartTls, -1, "", "", "",
         {"220 hi\r\n", kEhloTls, "220 go ahead\r\n", kEhloPlain, "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"},
         {"EHLO h", "STARTTLS", "EHLO h", "MAIL FROM:<me@x.org>", "RCPT TO:<a@y.org>",
          "RCPT TO:<b@y.org>", "DATA", data, "QUIT"},
         true, "Message sent.", 587},
        {"implicit TLS", Security::ImplicitTls, -1, "", "", "",
         {"220 hi\r\n", kEhloPlain, "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"},
         {"EHLO h", "MAIL FROM:<me@x.org>", "RCPT TO:<a@y.org>", "RCPT TO:<b@y.org>", "DATA", data, "QUIT"},
         true, "Message sent.", 465},
        {"XOAUTH2 with a token", Security::None, -1, "", "", "tok",
         {"220 hi\r\n", kEhloOauth, "235 ok\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"},
         {"EHLO h", "AUTH XOAUTH2 " + B("user=me@x.org\x01" "auth=Bearer tok\x01\x01"), "MAIL FROM:<me@x.org>",
          "RCPT TO:<a@y.org>", "RCPT TO:<b@y.org>", "DATA", data, "QUIT"},
         true, "Message sent.", 25},
        {"XOAUTH2 refused", Security::None, -1, "", "", "tok",
         {"220 hi\r\n", kEhloOauth, "334 eyJzdGF0dXMiOiI0MDEifQ==\r\n", "535 5.7.8 bad token\r\n", "221 bye\r\n"},
         {"EHLO h", "AUTH XOAUTH2 " + B("user=me@x.org\x01" "auth=Bearer tok\x01\x01"), "", "QUIT"},
         false, "The server refused the login: 535 5.7.8 bad token", 25},
        {"HELO after a refused EHLO", Security::None, -1, "", "", "",
         {"220 hi\r\n", "502 no\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n", "221 bye\r\n"},
         {"EHLO h", "HELO h", "MAIL FROM:<me@x.org>", "RCPT TO:<a@y.org>", "RCPT TO:<b@y.org>", "DATA", data, "QUIT"},
         true, "Message sent.", 25},
        {"wrong password", Security::None, -1, "me", "wrong", "",
         {"220 hi\r\n", kEhloPlain, "535 5.7.8 Authentication credentials invalid\r\n", "221 bye\r\n"},
         {"EHLO h", "AUTH PLAIN " + B(std::string("\0me\0wrong", 9)), "QUIT"},
         false, "The server refused the login: 535 5.7.8 Authentication credentials invalid", 25},
        {"refused recipient", Security::None, -1, "", "", "",
         {"220 hi\r\n", kEhloPlain, "250 ok\r\n", "250 ok\r\n", "550 5.1.1 no such user\r\n", "221 bye\r\n"},
         {"EHLO h", "MAIL FROM:<me@x.org>", "RCPT TO:<a@y.org>", "RCPT TO:<b@y.org>", "QUIT"},
         false, "The server refused the recipient b@y.org: 550 5.1.1 no such user", 25},
        {"refused sender", Security::None, -1, "", "", "",
         {"220 hi\r\n", kEhloPlain, "553 not you\r\n", "221 bye\r\n"},
         {"EHLO h", "MAIL FROM:<me@x.org>", "QUIT"},
         false, "The server refused the sender me@x.org: 553 not you", 25},
        {"message refused at the end", Security::None, -1, "", "", "",
         {"220 hi\r\n", kEhloPlain, "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "554 spam\r\n", "221 bye\r\n"},
         {"EHLO h", "MAIL FROM:<me@x.org>", "RCPT TO:<a@y.org>", "RCPT TO:<b@y.org>", "DATA", data, "QUIT"},
         false, "The server refused the message: 554 spam", 25},
        {"no STARTTLS offered", Security::StartTls, -1, "", "", "",
         {"220 hi\r\n", kEhloPlain, "221 bye\r\n"},
         {"EHLO h", "QUIT"},
         false, "The server does not offer a secure connection (STARTTLS).", 587},
        {"login asked but none offered", Security::None, -1, "me", "pw", "",
         {"220 hi\r\n", "250 mx\r\n", "221 bye\r\n"},
         {"EHLO h", "QUIT"},
         false, "The server offers no login method this program supports (PLAIN, LOGIN).", 25},
        {"busy server", Security::None, -1, "", "", "",
         {"554 go away\r\n", "221 bye\r\n"},
         {"QUIT"},
         false, "The server refused the connection: 554 go away", 25},
        {"silent server", Security::None, -1, "", "", "",
         {""},
         {"QUIT"},
         false, "No answer from the server (timed out).", 25},
        {"garbage reply", Security::None, -1, "", "", "",
         {"220 hi\r\n", "HTTP/1.1 400 Bad Request\r\n"},
         {"EHLO h", "QUIT"},
         false, "The server's answer could not be understood (malformed reply line).", 25},
        {"data ahead of TLS", Security::StartTls, -1, "", "", "",
         {"220 hi\r\n", kEhloTls, "220 go ahead\r\n250 injected\r\n"},
         {"EHLO h", "STARTTLS", "QUIT"},
         false, "The server sent data before the secure connection began.", 587},
    };
    for (const auto& c : cases) {
        ScriptedTransport t;
        t.replies.assign(c.replies.begin(), c.replies.end());
        Job job;
        job.server = "mail.example.org";
        job.port = c.port;
        job.security = c.security;
        job.user = c.user;
        job.password = c.password;
        job.token = c.token;
        job.from = "me@x.org";
        job.recipients = {"a@y.org", "b@y.org"};
        job.message = msg;
        // A fixed HELO name makes the expected "EHLO h" and "HELO h" lines exact.
        job.heloName = "h";
        std::vector<std::string> statuses;
        // The callback collects every status the session reports along the way.
        Outcome o = runSession(t, job, [&](const std::string& s) { statuses.push_back(s); });
        EXPECT_EQ(o.ok, c.ok) << c.what;
        EXPECT_EQ(o.status, c.status) << c.what;
        // The exact list of sent lines is compared, so an extra or missing command fails,
        // including the closing QUIT.
        EXPECT_EQ(t.sent, c.expectSent) << c.what;
        EXPECT_EQ(t.connectedPort, c.expectPort) << c.what;
        // Only implicit TLS connects with TLS; STARTTLS upgrades through startTls after connecting
        // plain.
        EXPECT_EQ(t.connectedTls, c.security == Security::ImplicitTls) << c.what;
        ASSERT_FALSE(statuses.empty());
        // The last status reported is the outcome's own status.
        EXPECT_EQ(statuses.back(), c.status) << c.what;
        for (const auto& s : statuses) {
            // Neither the password nor the XOAUTH2 payload, found by its "Bearer" text, may appear
            // in any reported status.
            if (!c.password.empty()) EXPECT_EQ(s.find(c.password), std::string::npos) << c.what;
            if (!c.token.empty()) EXPECT_EQ(s.find("Bearer"), std::string::npos) << c.what;
        }
    }
}

TEST(SmtpDialogue, ConnectionAndCertificateFailures) {
    struct Case {
        const char* what;
        Security security;
        bool connectOk, tlsOk;
        std::vector<std::string> replies;
        std::string status;
    } cases[] = {
        {"dead server", Security::None, false, true, {},
         "Could not connect to mail.example.org:25: the connection was refused"},
        {"untrusted certificate, implicit TLS", Security::ImplicitTls, true, false, {},
         "Could not connect to mail.example.org:465: The server's certificate is not trusted (self-signed certificate)."},
        {"mismatched certificate after STARTTLS", Security::StartTls, true, false,
         {"220 hi\r\n", kEhloTls, "220 go\r\n"},
         "The server's certificate does not match the name mail.example.org."},
    };
    for (const auto& c : cases) {
        ScriptedTransport t;
        t.connectOk = c.connectOk;
        t.tlsOk = c.tlsOk;
        t.replies.assign(c.replies.begin(), c.replies.end());
        Job job;
        job.server = "mail.example.org";
        job.security = c.security;
        job.from = "me@x.org";
        job.recipients = {"a@y.org"};
        job.message = "x\r\n";
        Outcome o = runSession(t, job, nullptr);
        EXPECT_FALSE(o.ok) << c.what;
        EXPECT_EQ(o.status, c.status) << c.what;
        // No failure gets as far as MAIL FROM.
        for (const auto& s : t.sent) EXPECT_EQ(s.find("MAIL FROM"), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace tavrin::smtp
