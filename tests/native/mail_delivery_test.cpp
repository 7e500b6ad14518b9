// Sending a reminder: the way it takes, and the run through the mail library
// with a recording stand-in for "send_mail": what the block carries, the
// status a dialog can watch, the failure text, a failed load and a cancelled
// composition that send nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/mail/mail_delivery.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

// Checks how a reminder e-mail leaves the program. sendViaSmtpLibrary, given a loader that builds
// a RecordingLibrary, must hand the library one request. The fake copies that request's fixed-size
// fields, body, security and port into a Sent record. The send must point a StatusBoard at the
// request's status buffer during the call and clear it afterward. The fake writes canned status
// text back and returns a canned result, so the tests can trace which results count as sent and
// what text the user sees. sendReminderEmail gets both a library loader and a counting callback
// for the other way, to show which one it picks.
struct Sent {
    std::string server, user, password, from, to, subject, body, status;
    int security = -1, port = 0;
    bool boardPointsAtStatus = false;
};

class RecordingLibrary : public SmtpLibrary {
public:
    RecordingLibrary(std::vector<Sent>& log, int result, std::string status, StatusBoard* board)
        : log_(log), result_(result), status_(std::move(status)), board_(board) {}
    // Copies every field before writing the status, so the record shows what the sender put in. It
    // checks the board while the send is still running: by then the board must already point at
    // this request's status buffer.
    int send(SmtpSendRequest& req, const std::string& body, const std::string&) override {
        Sent s;
        // Bounds each read by the array size, so a field that fills its whole array with no
        // terminator still yields at most that many characters.
        auto f = [](const char* p, size_t n) { return std::string(p, strnlen(p, n)); };
        s.server = f(req.server, sizeof req.server);
        s.user = f(req.user, sizeof req.user);
        s.password = f(req.password, sizeof req.password);
        s.from = f(req.from, sizeof req.from);
        s.to = f(req.to, sizeof req.to);
        s.subject = f(req.subject, sizeof req.subject);
        s.security = req.security;
        s.port = req.port;
        s.body = body;
        s.boardPointsAtStatus = board_ && board_->load() == req.status;
        // Writes the canned text back the way a library reports progress. snprintf truncates to
        // the buffer, so the caller reads back at most one character less than its size.
        std::snprintf(req.status, sizeof req.status, "%s", status_.c_str());
        log_.push_back(s);
        return result_;
    }

private:
    // Held by reference, so the vector passed in must outlive every library the loader makes.
    std::vector<Sent>& log_;
    int result_;
    std::string status_;
    StatusBoard* board_;
};

MailContext context() {
    MailContext c;
    c.mapi.server = "mail.example.org";
    c.mapi.from = "me@example.org";
    c.mapi.smtpuser = "me";
    c.mapi.smtppass = "s3cret";
    c.mapi.useauth = 1;
    // The request must carry this -1 unchanged, as the port check in the first test expects.
    c.mapi.port = -1;
    c.mapi.smtpSecurity = 2;
    c.mapi.usesmtp = 1;
    // Fills one default subject per event type, 1 to 4, at index t-1. The Birthday one gives the
    // subject "Birthday: Mary" checked below.
    for (int t = 1; t <= 4; ++t) c.mapi.defSubject[t - 1] = defaultSubjectTemplate(t);
    // Today is June 15, 2024, so the July 4 birthday is 19 days away: 15 days left in June plus 4.
    c.today = {6, 15, 2024};
    return c;
}

StoredEvent reminder() {
    StoredEvent s;
    newEvent(s, 7, 4, 1990, -1);
    s.ev.type = Birthday;
    s.ev.frequency = Yearly;
    std::snprintf(s.ev.name, sizeof s.ev.name, "Mary");
    std::snprintf(s.ev.emailTo, sizeof s.ev.emailTo, "a@x.org, b@y.org");
    s.ev.emailEnabled = 1;
    s.ev.ackMonth = 12;
    s.ev.ackDay = 31;
    s.ev.ackYear = 2023;
    return s;
}

TEST(MailDelivery, DirectSendCarriesTheComposedMessage) {
    struct Case {
        const char* what;
        // In these cases only result 1 counts as sent. A nonzero 7 is a failure too, and an empty
        // status text falls back to a generic message.
        int result;
        const char* status;
        bool sent;
        std::vector<std::string> shown;
    } cases[] = {
        {"sent", 1, "Message sent.", true, {}},
        {"refused login", 0, "The server refused the login: 535 bad", false,
         {"The server refused the login: 535 bad"}},
        {"failure without a text", 7, "", false, {"The e-mail could not be sent."}},
    };
    for (const auto& c : cases) {
        test::TestEnv te;
        std::vector<Sent> log;
        // Starts empty. The run must point it at the request's status only while the library
        // works, and leave it empty again afterward.
        StatusBoard board{nullptr};
        // A fresh loader per case. It captures this case's result and status, and the case-local
        // log and board, by reference.
        SmtpLibraryLoader loader = [&]() -> std::unique_ptr<SmtpLibrary> {
            return std::make_unique<RecordingLibrary>(log, c.result, c.status, &board);
        };
        SmtpSendResult r = sendViaSmtpLibrary(loader, reminder(), 3, context(), true, &board);
        EXPECT_EQ(r.sent, c.sent) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(te.prompt.shown, c.shown) << c.what;
        EXPECT_EQ(board.load(), nullptr) << c.what;
        ASSERT_EQ(log.size(), 1u) << c.what;
        const Sent& s = log[0];
        EXPECT_TRUE(s.boardPointsAtStatus) << c.what;
        EXPECT_EQ(s.server, "mail.example.org");
        EXPECT_EQ(s.user, "me");
        EXPECT_EQ(s.password, "s3cret");
        EXPECT_EQ(s.from, "me@example.org");
        EXPECT_EQ(s.to, "a@x.org, b@y.org");
        EXPECT_EQ(s.subject, "Birthday: Mary");
        EXPECT_EQ(s.security, 2);
        EXPECT_EQ(s.port, -1);
        // A person born in 1990 is 33 on June 15 and turns 34 on July 4. Every line of the body
        // ends in CR LF.
        EXPECT_EQ(s.body, "Name: Mary\r\nDate: 7/4/2024\r\nAge: 33\r\nDays Until: 19\r\nType: Birthday\r\n");
    }
}

TEST(MailDelivery, NothingIsSentWithoutLibraryOrBody) {
    test::TestEnv te;
    std::vector<Sent> log;
    // A loader that returns null means the library cannot be loaded; the send then reports not
    // sent.
    SmtpLibraryLoader failing = []() -> std::unique_ptr<SmtpLibrary> { return nullptr; };
    EXPECT_FALSE(sendViaSmtpLibrary(failing, reminder(), 0, context(), true).sent);

    SmtpLibraryLoader recording = [&]() -> std::unique_ptr<SmtpLibrary> {
        return std::make_unique<RecordingLibrary>(log, 1, "Message sent.", nullptr);
    };
    StoredEvent e = reminder();
    e.ev.emailIncludeEnabled = 1;
    // The path does not exist, so the send asks whether to go on without the include file.
    std::snprintf(e.ev.emailIncludeFile, sizeof e.ev.emailIncludeFile, "/no/such/include.txt");
    te.prompt.answers.push_back(PromptAnswer::No);   // do not send without the include file
    EXPECT_FALSE(sendViaSmtpLibrary(recording, e, 0, context(), true).sent);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(te.prompt.shown.size(), 1u);
    // rfind with position 0 tests that the text starts with the given prefix.
    EXPECT_EQ(te.prompt.shown[0].rfind("Could not open e-mail include file:", 0), 0u);
}

TEST(MailDelivery, ReminderTakesTheRightWay) {
    struct Case {
        const char* what;
        // usesmtp selects the direct way, but an attachment or the compose dialog sends through
        // the mail client callback instead.
        int usesmtp, attach, prompt;
        // The value the mail client callback returns. A false from it makes the whole send report
        // failure.
        bool mapiResult;
        int librarySends, mapiSends;
        bool sent;
    } cases[] = {
        {"direct", 1, 0, 0, false, 1, 0, true},
        {"direct chosen but an attachment", 1, 1, 0, true, 0, 1, true},
        {"direct chosen but the compose dialog", 1, 0, 1, true, 0, 1, true},
        {"mail client", 0, 0, 0, true, 0, 1, true},
        {"mail client fails: tried again later", 0, 0, 0, false, 0, 1, false},
    };
    for (const auto& c : cases) {
        test::TestEnv te;
        std::vector<Sent> log;
        int mapiCalls = 0;
        MailContext ctx = context();
        ctx.mapi.usesmtp = c.usesmtp;
        StoredEvent e = reminder();
        e.ev.emailAttachEnabled = c.attach;
        e.ev.emailPrompt = c.prompt;
        // Counts how often each way is taken. In every case exactly one way runs for the reminder.
        bool sent = sendReminderEmail(
            e, 0, ctx,
            [&]() -> std::unique_ptr<SmtpLibrary> {
                return std::make_unique<RecordingLibrary>(log, 1, "Message sent.", nullptr);
            },
            [&](const StoredEvent&, int32_t) {
                ++mapiCalls;
                return c.mapiResult;
            });
        EXPECT_EQ(sent, c.sent) << c.what;
        EXPECT_EQ(int(log.size()), c.librarySends) << c.what;
        EXPECT_EQ(mapiCalls, c.mapiSends) << c.what;
    }
}

}  // namespace
}  // namespace tavrin
