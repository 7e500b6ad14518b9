// The Gmail helper's run: its command line (the From address can add no
// argument), the one run at a time, the .NET and signature checks before
// anything starts, the token file read and deleted at once, and the token
// reaching the mail library's request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mail/email_config.h"
#include "app/mail/gmail_token.h"
#include "app/mail/mail_delivery.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

// Tests the pieces that get a Gmail OAuth token from an external helper program. These are:
// quoting the From address into the helper's command line, reading and deleting the token file it
// leaves, and deciding when OAuth applies. It also tests GmailTokenRun, whose start checks for
// .NET, starts a worker through GmailHelperPlatform callbacks and refuses a second run while one
// is pending. The fake platform records each call in order and runs the worker at once, unless a
// test holds it back. A last test shows the token that a MailContext supplies reaching
// SmtpLibrary::send.
TEST(GmailToken, ArgumentsAreQuotedAsTheRuntimeReadsThemBack) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"me@gmail.com", "me@gmail.com"},
        {"", "\"\""},
        {"a b@x.org", "\"a b@x.org\""},
        {"x\" /evil \"y", "\"x\\\" /evil \\\"y\""},
        {"tail\\", "tail\\"},
        {"sp ace\\", "\"sp ace\\\\\""},
        {"line\r\nbreak", "linebreak"},
    };
    // Quotes only when needed: a space or an empty value forces quotes. An inner quote gets a
    // backslash, a backslash is doubled only before a closing quote, and CR and LF are dropped, so
    // each address reads back as a single argument.
    for (const Case& c : cases) EXPECT_EQ(quoteArgument(c.in), c.out) << c.in;
    // The program path contains a space, so it is quoted. The address follows the fixed argument
    // 975 unchanged.
    EXPECT_EQ(gsmtpCommandLine("C:\\Program Files\\Tavrin\\GSMTP.exe", "me@gmail.com"),
              "\"C:\\Program Files\\Tavrin\\GSMTP.exe\" 975 me@gmail.com");
}

TEST(GmailToken, TokenFileIsReadAndDeleted) {
    // The file holds three lines: the token on the third counts only when the second reads 1.
    // Spaces and CR are trimmed, and any line that is short or missing gives an empty token.
    struct Case { const char* what; const char* text; bool exists; const char* token; } cases[] = {
        {"complete", "1\n1\nya29.token\n", true, "ya29.token"},
        {"CR LF and blanks", " 1 \r\n1\r\n  ya29.token  \r\n", true, "ya29.token"},
        {"failed run", "1\n0\nya29.token\n", true, ""},
        {"short", "1\n1\n", true, ""},
        {"empty token", "1\n1\n\n", true, ""},
        {"no file", "", false, ""},
    };
    for (const Case& c : cases) {
        test::TestEnv te;
        test::TempDir dir;
        std::string path = dir.file("SASLtoken.txt");
        if (c.exists) test::writeFileBytes(path, std::vector<uint8_t>(c.text, c.text + strlen(c.text)));
        EXPECT_EQ(takeSaslToken(path), c.token) << c.what;
        // The file is gone after every call, whether or not a token was found.
        EXPECT_FALSE(te.fs.exists(path)) << c.what << ": the token file stays";
    }
}

TEST(GmailToken, OauthAppliesOnlyWithEverythingInPlace) {
    // Every condition must hold: the OAuth setting, the Gmail server name, the force flag and the
    // store flag. Each later row turns exactly one of them off.
    struct Case { int use; const char* server; int force; bool store; bool applies; } cases[] = {
        {1, "smtp.gmail.com", 1, true, true},
        {0, "smtp.gmail.com", 1, true, false},
        {1, "smtp.gmail.com", 0, true, false},
        {1, "smtp.gmail.com", 1, false, false},
        {1, "mail.example.org", 1, true, false},
    };
    for (const Case& c : cases) {
        AppSettings::Mapi m{};
        m.useoauth2 = c.use;
        m.server = c.server;
        EXPECT_EQ(oauthApplies(m, c.force, c.store), c.applies) << c.use << c.server << c.force << c.store;
    }
}

struct Recorder {
    std::vector<std::string> calls;
    // Each flag decides one answer of the fake platform. All true means every step succeeds.
    bool dotNet = true, signature = true, threads = true, starts = true;
};

GmailHelperPlatform platformFor(Recorder& r) {
    GmailHelperPlatform p;
    // Answers without recording, so a missing runtime leaves the call list empty.
    p.dotNetPresent = [&r] { return r.dotNet; };
    p.signatureValid = [&r](const std::string& exe) {
        r.calls.push_back("verify " + exe);
        return r.signature;
    };
    // On refusal it sets error 8, which systemMessage turns into the "system 8" text the test
    // expects.
    p.startThread = [&r](std::function<void()> work, uint32_t& error) {
        if (!r.threads) {
            error = 8;
            return false;
        }
        work();   // at once: the test follows the worker's steps in order
        return true;
    };
    p.makeFolder = [&r](const std::string& f) {
        r.calls.push_back("folder " + f);
        return true;
    };
    p.runAndWait = [&r](const std::string& exe, const std::string& line, const std::string& folder,
                        uint32_t& error) {
        r.calls.push_back("run " + exe + " | " + line + " | in " + folder);
        // Sets error 2 whether or not the start succeeds. Only the failing case shows it, as
        // "system 2".
        error = 2;
        return r.starts;
    };
    // Lets the tests see which error code was reported, without any real system text.
    p.systemMessage = [](uint32_t e) { return "system " + std::to_string(e); };
    return p;
}

TEST(GmailToken, RunChecksBeforeStartingAndReportsFailures) {
    const std::string exe = "C:\\Tavrin\\GSMTP.exe";
    // The worker creates GOAUTH2 under the data folder passed to start and runs the helper inside
    // it.
    const std::string run = "run " + exe + " | \"" + exe + "\" 975 me@gmail.com | in D:\\Data\\GOAUTH2";
    const std::string cannot = "Unable to run GSMTP module to obtain Gmail access token";
    struct Case {
        const char* what;
        // started tells whether the worker began. A refused signature or a failed helper start
        // still count as started, since those checks run inside the worker. A missing runtime or a
        // failed thread makes start itself return false.
        bool dotNet, signature, threads, starts, started;
        std::vector<std::string> calls, shown;
    } cases[] = {
        {"runs", true, true, true, true, true,
         {"verify " + exe, "folder D:\\Data\\GOAUTH2", run}, {}},
        {"no .NET", false, true, true, true, false, {},
         {"This feature requires Microsoft .NET Framework 4.5.\n\nPlease download/install from Microsoft and then try again."}},
        {"signature refused", true, false, true, true, true, {"verify " + exe}, {cannot}},
        {"cannot start", true, true, true, false, true,
         {"verify " + exe, "folder D:\\Data\\GOAUTH2", run}, {"system 2", cannot}},
        {"no thread", true, true, false, true, false, {}, {"system 8", "Unable to create thread"}},
    };
    for (const Case& c : cases) {
        test::TestEnv te;
        Recorder r;
        r.dotNet = c.dotNet;
        r.signature = c.signature;
        r.threads = c.threads;
        r.starts = c.starts;
        GmailTokenRun tokenRun;
        EXPECT_EQ(tokenRun.start(platformFor(r), "C:\\Tavrin\\", "D:\\Data\\", "me@gmail.com"), c.started) << c.what;
        EXPECT_EQ(r.calls, c.calls) << c.what;
        EXPECT_EQ(te.prompt.shown, c.shown) << c.what;
        // The running flag is clear in every case: the worker clears it when it ends, and a failed
        // start never leaves it set.
        EXPECT_FALSE(tokenRun.running()) << c.what;
    }
}

TEST(GmailToken, OneRunAtATime) {
    test::TestEnv te;
    Recorder r;
    GmailHelperPlatform p = platformFor(r);
    std::function<void()> pending;
    // Holds the worker back, so the first run stays in progress while the second start is tried.
    p.startThread = [&pending](std::function<void()> work, uint32_t&) {
        pending = work;   // the worker has not run yet
        return true;
    };
    GmailTokenRun run;
    EXPECT_TRUE(run.start(p, "C:\\Tavrin", "D:\\Data", "me@gmail.com"));
    EXPECT_TRUE(run.running());
    // The second start is refused with a message and starts no worker.
    EXPECT_FALSE(run.start(p, "C:\\Tavrin", "D:\\Data", "me@gmail.com"));
    ASSERT_EQ(te.prompt.shown.size(), 1u);
    EXPECT_EQ(te.prompt.shown[0].rfind("Authorization is already in progress.", 0), 0u);
    pending();
    EXPECT_FALSE(run.running());
    // verify, folder and run appear once each, because only the first start's worker ran.
    EXPECT_EQ(r.calls.size(), 3u);
}

class TokenLibrary : public SmtpLibrary {
public:
    // Points at the test's string; every send writes the token it was given there.
    std::string* seen;
    explicit TokenLibrary(std::string* s) : seen(s) {}
    int send(SmtpSendRequest&, const std::string&, const std::string& token) override {
        *seen = token;
        return 1;
    }
};

TEST(GmailToken, TheTokenReachesTheLibrary) {
    test::TestEnv te;
    StoredEvent e;
    newEvent(e, 7, 4, 1990, -1);
    e.ev.type = Birthday;
    std::snprintf(e.ev.emailTo, sizeof e.ev.emailTo, "a@x.org");
    MailContext ctx;
    ctx.today = {6, 15, 2024};
    for (int t = 1; t <= 4; ++t) ctx.mapi.defSubject[t - 1] = defaultSubjectTemplate(t);
    // Starts with a nonempty value, so the first check proves the send really passed an empty
    // token.
    std::string seen = "unset";
    SmtpLibraryLoader loader = [&seen] { return std::make_unique<TokenLibrary>(&seen); };
    // Without an oauthToken callback, the library receives an empty token.
    EXPECT_TRUE(sendViaSmtpLibrary(loader, e, -1, ctx, false).sent);
    EXPECT_EQ(seen, "");
    ctx.oauthToken = [] { return std::string("ya29.token"); };
    EXPECT_TRUE(sendViaSmtpLibrary(loader, e, -1, ctx, false).sent);
    EXPECT_EQ(seen, "ya29.token");
}

}  // namespace
}  // namespace tavrin
