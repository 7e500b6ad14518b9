// The mail library's real transport and dialogue against real SMTP servers on
// 127.0.0.1 (tests/wine/smtp_server.py, Debian's aiosmtpd), started by the
// test: plain, STARTTLS and implicit TLS with AUTH and XOAUTH2; what arrives is
// parsed by Python's email package and compared here. Wrong password, refused
// recipient, untrusted and mismatched certificates and a dead port each fail
// with their text and deliver nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "smtpsend/send_request.h"
#include "smtpsend/smtp_message.h"
#include "smtpsend/socket_transport.h"
#include "support/test_env.h"

namespace tavrin::smtp {
namespace {

// Reads the whole file as bytes; a missing file yields an empty string, which message() turns into
// an empty map.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Checks only that the path exists, not that it can be read.
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Turns the escapes "\r" and "\n" back into CR and LF and keeps any other escaped character as
// itself, so "a\\r\\nb" becomes "a", CR, LF, "b"; a backslash at the very end is kept.
std::string unescape(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            char c = v[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            out += v[i];
        }
    }
    return out;
}

// The servers for one test, stopped at its end.
class Servers {
public:
    // Forks the server process, then waits for it to write its port list into the temporary folder
    // and reads each "label port" pair into ports.
    Servers() {
        folder_ = dir_.path();
        pid_ = fork();
        if (pid_ == 0) {
            std::string script = std::string(TAVRIN_SOURCE_DIR) + "/tests/wine/smtp_server.py";
            execl("/usr/bin/python3", "python3", script.c_str(), folder_.c_str(), (char*)nullptr);
            // _exit is used when exec fails so the child runs none of the parent's exit handlers
            // and flushes none of its copied stream buffers; 127 marks the failed exec.
            _exit(127);
        }
        // Polls at most 600 times 50 ms, about 30 s; if ports.txt never appears, ports stays empty
        // and each test's check for 5 ports fails.
        for (int i = 0; i < 600 && !exists(folder_ + "/ports.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::istringstream lines(slurp(folder_ + "/ports.txt"));
        std::string label;
        int port;
        while (lines >> label >> port) ports[label] = port;
    }
    // Writes the stop file, waits up to 200 times 50 ms, about 10 s, for the child to exit on its
    // own, and otherwise kills it; the final waitpid reaps it either way so no zombie is left.
    ~Servers() {
        std::ofstream(folder_ + "/stop") << "stop";
        int status = 0;
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    std::string caFile() const { return folder_ + "/ca.pem"; }
    // The n-th message that arrived (1-based), empty when there is none.
    std::map<std::string, std::string> message(int n) const {
        // Each line "key: value" becomes one entry, split at the first ": ", and lines without it
        // are skipped; values are unescaped so multi-line fields such as the body compare as raw
        // text.
        std::map<std::string, std::string> m;
        std::istringstream in(slurp(folder_ + "/msg-" + std::to_string(n) + ".txt"));
        std::string line;
        while (std::getline(in, line)) {
            size_t c = line.find(": ");
            if (c != std::string::npos) m[line.substr(0, c)] = unescape(line.substr(c + 2));
        }
        return m;
    }
    // Counts msg-1.txt, msg-2.txt and so on until the first number with no file, so a gap ends the
    // count.
    int messageCount() const {
        int n = 0;
        while (exists(folder_ + "/msg-" + std::to_string(n + 1) + ".txt")) ++n;
        return n;
    }
    // Port of each server by its label as read from ports.txt; the tests use the labels plain,
    // starttls, implicit, rogue and othername.
    std::map<std::string, int> ports;

private:
    test::TempDir dir_;
    std::string folder_;
    pid_t pid_ = -1;
};

// Builds the request block as a caller would and runs prepareSend on it; EXPECT rather than ASSERT
// is used because gtest's ASSERT macros cannot be used in a function that returns a value.
Job job(const Servers& s, const std::string& label, Security sec, const std::string& host) {
    SmtpSendRequest req{};
    std::snprintf(req.program, sizeof req.program, "Tavrin");
    std::snprintf(req.server, sizeof req.server, "%s", host.c_str());
    req.port = s.ports.at(label);
    req.security = int32_t(sec);
    std::snprintf(req.user, sizeof req.user, "tavrin");
    std::snprintf(req.password, sizeof req.password, "Corr3ct horse");
    std::snprintf(req.from, sizeof req.from, "me@example.org");
    std::snprintf(req.to, sizeof req.to, "a@example.org, Bob <b@example.org>");
    // The subject ends in a two-byte UTF-8 character, so it must travel as an encoded header and
    // come back decoded.
    std::snprintf(req.subject, sizeof req.subject, "Birthday: Mary \xC3\xA9");
    SendInputs in;
    // The line starting with a dot must survive dot-stuffing and arrive unchanged.
    in.body = "Name: Mary\r\n.hidden dot line\r\nType: Birthday\r\n";
    in.date = "Sun, 13 Dec 2026 07:02:04 +0000";
    in.unique = "live1";
    Prepared p = prepareSend(req, in);
    EXPECT_TRUE(p.ok) << p.error;
    // Gives each of the job's three timeouts 10000 so a stuck server ends the case instead of
    // hanging the test.
    p.job.timeouts = Timeouts{10000, 10000, 10000};
    return p.job;
}

TEST(SmtpLive, DeliversOverEveryConnectionKind) {
    Servers s;
    // All five servers must be up before any case runs.
    ASSERT_EQ(s.ports.size(), 5u) << "the SMTP servers did not start";
    struct Case {
        const char* label;
        Security security;
        const char* host;
        const char* token;
        const char* auth;
        const char* tls;
    } cases[] = {
        {"plain", Security::None, "127.0.0.1", "", "tavrin", "0"},
        {"starttls", Security::StartTls, "localhost", "", "tavrin", "1"},
        {"implicit", Security::ImplicitTls, "localhost", "", "tavrin", "1"},
        {"implicit", Security::ImplicitTls, "127.0.0.1", "", "tavrin", "1"},
        {"plain", Security::None, "127.0.0.1", "good-token", "xoauth2:me@example.org", "0"},
    };
    // Counts deliveries so each case reads the message file it produced.
    int n = 0;
    for (const auto& c : cases) {
        SocketTransport t(TrustRoots{{}, s.caFile()});
        Job j = job(s, c.label, c.security, c.host);
        j.token = c.token;
        if (*c.token) j.user.clear();
        Outcome o = runSession(t, j, nullptr);
        // ASSERT ends the test on a failed send so the next message file is not read for a case
        // that delivered nothing.
        ASSERT_TRUE(o.ok) << c.label << " " << c.host << ": " << o.status;
        EXPECT_EQ(o.status, "Message sent.");
        auto m = s.message(++n);
        EXPECT_EQ(m["server"], c.label);
        EXPECT_EQ(m["mail_from"], "me@example.org");
        // The envelope carries bare addresses, while the To header below keeps the display name.
        EXPECT_EQ(m["rcpt"], "a@example.org,b@example.org");
        EXPECT_EQ(m["auth"], c.auth) << c.label;
        EXPECT_EQ(m["tls"], c.tls) << c.label;
        EXPECT_EQ(m["from"], "me@example.org");
        EXPECT_EQ(m["to"], "a@example.org, Bob <b@example.org>");
        EXPECT_EQ(m["subject"], "Birthday: Mary \xC3\xA9");
        EXPECT_EQ(m["date_ok"], "1");
        EXPECT_EQ(m["message_id"], "<live1@example.org>");
        EXPECT_EQ(m["content_type"], "text/plain");
        EXPECT_EQ(m["charset"], "utf-8");
        EXPECT_EQ(m["cte"], "quoted-printable");
        // The body arrives with an extra CR LF at its end, matching what buildMessage adds after
        // the body.
        EXPECT_EQ(m["body"], "Name: Mary\r\n.hidden dot line\r\nType: Birthday\r\n\r\n");
    }
    // One message per case and no more: nothing was delivered twice.
    EXPECT_EQ(s.messageCount(), n);
}

TEST(SmtpLive, FailuresReportTheirTextAndDeliverNothing) {
    Servers s;
    ASSERT_EQ(s.ports.size(), 5u) << "the SMTP servers did not start";
    // The last case connects with no security to the STARTTLS server, which offers no login before
    // TLS, so the session must stop before sending the password.
    struct Case {
        const char* what;
        const char* label;
        Security security;
        const char* host;
        const char* password;
        const char* to;
        std::string status;   // the start of the status text
    } cases[] = {
        {"wrong password", "plain", Security::None, "127.0.0.1", "wrong", "a@example.org",
         "The server refused the login: 535"},
        {"refused recipient", "plain", Security::None, "127.0.0.1", "Corr3ct horse",
         "a@example.org, nobody@example.org", "The server refused the recipient nobody@example.org: 550"},
        {"untrusted certificate", "rogue", Security::ImplicitTls, "localhost", "Corr3ct horse",
         "a@example.org", "Could not connect to localhost:" + std::to_string(s.ports.at("rogue")) +
                              ": The server's certificate is not trusted ("},
        {"certificate for another name", "othername", Security::ImplicitTls, "localhost",
         "Corr3ct horse", "a@example.org",
         "Could not connect to localhost:" + std::to_string(s.ports.at("othername")) +
             ": The server's certificate does not match the name localhost."},
        {"no login offered before TLS: the password is never sent", "starttls", Security::None,
         "127.0.0.1", "Corr3ct horse", "a@example.org",
         "The server offers no login method this program supports (PLAIN, LOGIN)."},
    };
    for (const auto& c : cases) {
        SocketTransport t(TrustRoots{{}, s.caFile()});
        Job j = job(s, c.label, c.security, c.host);
        j.password = c.password;
        // Recipients are replaced after prepareSend, through the same split and envelope helpers,
        // so a case can add an address the server refuses.
        j.recipients = splitAddressList(c.to);
        for (auto& r : j.recipients) r = envelopeAddress(r);
        std::vector<std::string> statuses;
        // Every status the session reports is kept so none can be checked for the password.
        Outcome o = runSession(t, j, [&](const std::string& st) { statuses.push_back(st); });
        EXPECT_FALSE(o.ok) << c.what;
        // Only the start of the status is compared, because the untrusted-certificate text ends
        // with a reason in parentheses that this table does not fix.
        EXPECT_EQ(o.status.substr(0, c.status.size()), c.status) << c.what << ": " << o.status;
        for (const auto& st : statuses) EXPECT_EQ(st.find(c.password), std::string::npos) << c.what;
    }
    // No failure delivered anything, including the refused recipient, where the other recipient
    // was accepted.
    EXPECT_EQ(s.messageCount(), 0);
}

TEST(SmtpLive, DeadServer) {
    // A port that was free a moment ago: bind, note, close.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0, left by the zero initialization, lets the kernel pick a free port, which getsockname
    // then reads back.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    // Closing frees the port again, and with nothing listening on it the connect is refused.
    close(fd);
    // The trust file does not exist, which is harmless here since the connection fails before any
    // TLS.
    SocketTransport t(TrustRoots{{}, "/nonexistent.pem"});
    Job j;
    j.server = "127.0.0.1";
    j.port = port;
    j.from = "me@example.org";
    j.recipients = {"a@example.org"};
    j.message = "x\r\n";
    Outcome o = runSession(t, j, nullptr);
    EXPECT_FALSE(o.ok);
    // A connect failure is reported as "Could not connect to host:port: " followed by the
    // transport's reason.
    EXPECT_EQ(o.status, "Could not connect to 127.0.0.1:" + std::to_string(port) +
                            ": the connection was refused");
}

}  // namespace
}  // namespace tavrin::smtp
