// The Simple MAPI way with a scripted library: log-on, what the message
// carries (recipients with and without the "SMTP:" prefix, the attachment,
// the compose dialog), and every result code's text and outcome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mail/mapi_send.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

// Tests sending through Simple MAPI with a ScriptedMapi. It plays back the log-on and send results
// a Script holds, records every call in order and keeps the last message handed over.
// sendViaSimpleMapi loads the library, logs on, sends and logs off. The tests check which of these
// steps happen when one fails, and what MapiOutgoing carries: recipients, attachments, the compose
// dialog flag, subject and body. They also check which message each tested result code shows the
// user, and whether a cancel asks to try again later. forwardFileByMapi hands one file to the
// compose dialog after a quiet log-on and is checked the same way.
struct Script {
    uint32_t logonResult = 0;
    uint32_t sendResult = 0;
    bool loads = true;
    // what happened
    std::vector<std::string> calls;
    MapiOutgoing sent;
};

class ScriptedMapi : public SimpleMapi {
public:
    explicit ScriptedMapi(Script& s) : s_(s) {}
    uint32_t logon(const std::string& profile, const std::string& password, bool allowDialog) override {
        // Records whether the log-on may show its own dialog. The reminder path allows it; the
        // forward path asks for a quiet log-on.
        s_.calls.push_back(std::string(allowDialog ? "logon " : "quiet logon ") + profile + "/" + password);
        return s_.logonResult;
    }
    uint32_t send(const MapiOutgoing& m) override {
        s_.calls.push_back("send");
        // Keeps a copy of the whole message, so the checks can read it after the sender has
        // returned.
        s_.sent = m;
        return s_.sendResult;
    }
    void logoff() override { s_.calls.push_back("logoff"); }

private:
    Script& s_;
};

// The loader refers to the Script, which must outlive it. With loads false it returns null, as an
// unloadable library would.
SimpleMapiLoader loaderFor(Script& s) {
    return [&s]() -> std::unique_ptr<SimpleMapi> {
        if (!s.loads) return nullptr;
        return std::make_unique<ScriptedMapi>(s);
    };
}

MailContext context() {
    MailContext c;
    // The profile name and password appear in the recorded log-on as name/password.
    c.mapi.name = "Outlook";
    c.mapi.pass = "pw";
    for (int t = 1; t <= 4; ++t) c.mapi.defSubject[t - 1] = defaultSubjectTemplate(t);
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
    // A silent send with no attachment, unless a case turns these on.
    s.ev.emailPrompt = 0;
    s.ev.emailAttachEnabled = 0;
    s.ev.ackMonth = 12;
    s.ev.ackDay = 31;
    s.ev.ackYear = 2023;
    return s;
}

TEST(MailMapi, ResultCodes) {
    const std::string cancelled =
        "Sending of mail cancelled.\nNo message was sent.\nWould you like to try and send this mail again later?";
    struct Case {
        uint32_t code;
        PromptAnswer answer;
        // What the send returns: true only for success, or for a cancel the user chose not to
        // retry.
        bool result;
        std::string shown;   // empty = nothing shown
    } cases[] = {
        {0, PromptAnswer::Ok, true, ""},
        {1, PromptAnswer::Yes, false, cancelled},
        {1, PromptAnswer::No, true, cancelled},
        {2, PromptAnswer::Ok, false, "One or more unspecified errors occurred.\nNo message was sent. "},
        {3, PromptAnswer::Ok, false, "There was no default logon, and the user failed to log on successfully when the logon dialog box was displayed.\nNo message was sent. "},
        {5, PromptAnswer::Ok, false, "There was insufficient memory to proceed.\nNo message was sent. "},
        {9, PromptAnswer::Ok, false, "There were too many file attachments.\nNo message was sent. "},
        {10, PromptAnswer::Ok, false, "There were too many recipients.\nNo message was sent. "},
        {11, PromptAnswer::Ok, false, "The specified attachment was not found.\nNo message was sent. "},
        {12, PromptAnswer::Ok, false, "The specified attachment could not be opened.\nNo message was sent. "},
        {14, PromptAnswer::Ok, false, "A recipient did not appear in the address list.\nNo message was sent. "},
        {15, PromptAnswer::Ok, false, "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC.\nNo message was sent. "},
        {18, PromptAnswer::Ok, false, "The text in the message was too large.\nNo message was sent. "},
        {21, PromptAnswer::Ok, false, "A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not set.\nNo message was sent."},
        {25, PromptAnswer::Ok, false, "One or more recipients were invalid or did not resolve to any address. "},
        {4, PromptAnswer::Ok, false, "Unknown Error.\nNo message was sent. "},
        {26, PromptAnswer::Ok, false, "Unknown Error.\nNo message was sent. "},
        {kMapiFault, PromptAnswer::Ok, false, "Caught error while sending email using MAPI"},
    };
    for (const auto& c : cases) {
        test::TestEnv te;
        // Queues one answer. Only code 1 asks a question; the other messages take Ok.
        te.prompt.answers.push_back(c.answer);
        Script s;
        s.sendResult = c.code;
        EXPECT_EQ(sendViaSimpleMapi(loaderFor(s), reminder(), 0, context()), c.result) << c.code;
        std::vector<std::string> expected;
        if (!c.shown.empty()) expected.push_back(c.shown);
        EXPECT_EQ(te.prompt.shown, expected) << c.code;
        // Log-off follows the send whatever the result code, so a failed send still ends the
        // session.
        EXPECT_EQ(s.calls, (std::vector<std::string>{"logon Outlook/pw", "send", "logoff"})) << c.code;
    }
}

TEST(MailMapi, LogonLoadAndMessage) {
    {   // the library cannot be loaded: silently tried again later
        test::TestEnv te;
        Script s;
        s.loads = false;
        EXPECT_FALSE(sendViaSimpleMapi(loaderFor(s), reminder(), 0, context()));
        EXPECT_TRUE(te.prompt.shown.empty());
    }
    {   // log-on fails: nothing sent
        test::TestEnv te;
        Script s;
        s.logonResult = 3;
        EXPECT_FALSE(sendViaSimpleMapi(loaderFor(s), reminder(), 0, context()));
        EXPECT_EQ(te.prompt.shown, (std::vector<std::string>{
                                       "MAPI Login Failed.\nPlease properly configure your MAPI mail server."}));
        // A failed log-on ends the run there: no send and no log-off are recorded.
        EXPECT_EQ(s.calls, (std::vector<std::string>{"logon Outlook/pw"}));
    }
    struct Case {
        const char* what;
        // omitPrefix goes into notusingpref: 1 sends bare addresses, 0 puts "SMTP:" in front of
        // each one.
        int omitPrefix, prompt;
        bool attachExists;
        PromptAnswer answer;
        bool sent;
        std::vector<std::string> attachments;
        std::vector<MailRecipient> to;
    } cases[] = {
        {"prefixed, silent", 0, 0, true, PromptAnswer::Ok, true, {"ATT"},
         {{"a@x.org", "SMTP:a@x.org"}, {"b@y.org", "SMTP:b@y.org"}}},
        {"no prefix, with dialog", 1, 1, true, PromptAnswer::Ok, true, {"ATT"},
         {{"a@x.org", "a@x.org"}, {"b@y.org", "b@y.org"}}},
        {"missing attachment, send anyway", 0, 0, false, PromptAnswer::Yes, true, {},
         {{"a@x.org", "SMTP:a@x.org"}, {"b@y.org", "SMTP:b@y.org"}}},
        {"missing attachment, do not send", 0, 0, false, PromptAnswer::No, false, {}, {}},
    };
    for (const auto& c : cases) {
        test::TestEnv te;
        test::TempDir dir;
        // A temporary path, created only when the case wants the attachment to exist. Otherwise
        // the send finds it missing and asks whether to go on.
        std::string att = dir.file("notes.txt");
        if (c.attachExists) test::writeFileBytes(att, {'x'});
        te.prompt.answers.push_back(c.answer);
        Script s;
        MailContext ctx = context();
        ctx.mapi.notusingpref = c.omitPrefix;
        StoredEvent e = reminder();
        e.ev.emailPrompt = c.prompt;
        e.ev.emailAttachEnabled = 1;
        std::snprintf(e.ev.emailAttachFile, sizeof e.ev.emailAttachFile, "%s", att.c_str());
        EXPECT_EQ(sendViaSimpleMapi(loaderFor(s), e, 0, ctx), c.sent) << c.what;
        // A declined send still logs on and then logs off, with no send in between.
        if (!c.sent) {
            EXPECT_EQ(s.calls, (std::vector<std::string>{"logon Outlook/pw", "logoff"})) << c.what;
            continue;
        }
        std::vector<std::string> atts;
        // Swaps "ATT" for this case's temporary path, which is known only once the folder exists.
        for (auto a : c.attachments) atts.push_back(a == "ATT" ? att : a);
        EXPECT_EQ(s.sent.attachments, atts) << c.what;
        EXPECT_EQ(s.sent.to, c.to) << c.what;
        // The dialog flag follows the event's emailPrompt setting.
        EXPECT_EQ(s.sent.dialog, c.prompt != 0) << c.what;
        EXPECT_EQ(s.sent.subject, "Birthday: Mary") << c.what;
        // Same body as the direct way: 19 days from June 15 to July 4, and age 33 before the
        // birthday.
        EXPECT_EQ(s.sent.body, "Name: Mary\r\nDate: 7/4/2024\r\nAge: 33\r\nDays Until: 19\r\nType: Birthday\r\n");
        // Only the missing-attachment cases show text. The message names the path in quotes and
        // asks whether to continue.
        if (!c.attachExists)
            EXPECT_EQ(te.prompt.shown, (std::vector<std::string>{"Could not open attachment file:\n\"" + att +
                                                                 "\"\n\nContinue sending E-mail without attachment?"}));
    }
}

// The audio clip: asked for only when the event wants the compose dialog and
// prompts/askwav is on; a recorded clip follows the event's attachment.
TEST(MailMapi, AnAudioClipIsOfferedOnlyWithTheComposeDialogAndAttachedLast) {
    struct Case {
        const char* what;
        int prompt;
        bool askWav;
        // What the recording callback returns; nullopt means nothing was recorded.
        std::optional<std::string> clip;
        bool asked;
        std::vector<std::string> attachments;   // "ATT" = the event's attachment
    } cases[] = {
        {"dialog, asked, recorded", 1, true, std::string("C:\\clip.wav"), true, {"ATT", "C:\\clip.wav"}},
        {"dialog, asked, nothing recorded", 1, true, std::nullopt, true, {"ATT"}},
        {"dialog, never ask", 1, false, std::string("C:\\clip.wav"), false, {"ATT"}},
        {"silent send", 0, true, std::string("C:\\clip.wav"), false, {"ATT"}},
    };
    for (const auto& c : cases) {
        test::TestEnv te;
        test::TempDir dir;
        std::string att = dir.file("notes.txt");
        test::writeFileBytes(att, {'x'});
        Script s;
        MailContext ctx = context();
        ctx.askWav = c.askWav;
        std::vector<std::string> askedFor;
        // Records the event name on each call, so the test sees both whether the clip was
        // requested and for which event.
        ctx.recordClip = [&](const StoredEvent& ev) {
            askedFor.push_back(fieldText(ev.ev.name));
            return c.clip;
        };
        StoredEvent e = reminder();
        e.ev.emailPrompt = c.prompt;
        e.ev.emailAttachEnabled = 1;
        std::snprintf(e.ev.emailAttachFile, sizeof e.ev.emailAttachFile, "%s", att.c_str());
        EXPECT_TRUE(sendViaSimpleMapi(loaderFor(s), e, 0, ctx)) << c.what;
        EXPECT_EQ(askedFor, c.asked ? std::vector<std::string>{"Mary"} : std::vector<std::string>{}) << c.what;
        std::vector<std::string> atts;
        for (auto a : c.attachments) atts.push_back(a == "ATT" ? att : a);
        // A recorded clip comes after the event's attachment; without one, only the attachment is
        // sent.
        EXPECT_EQ(s.sent.attachments, atts) << c.what;
    }
}

// "Forward by E-mail": the quiet log-on, the compose dialog with empty
// subject and body and the file as the only attachment, and each outcome's
// message (a cancelled compose dialog says nothing).
TEST(MailMapi, ForwardsAFileThroughTheComposeDialog) {
    const std::string ics = "C:\\Exports\\Mary.ics";
    const std::string login = "MAPI Login Failed.\nPlease properly configure your MAPI mail server.";
    struct Case {
        const char* what;
        bool loads;
        // The codes the script returns. result is true only when the message was handed over.
        uint32_t logon, send;
        // A cancel returns false but shows nothing here. A missing library is reported to the
        // user, unlike the silent reminder path.
        bool result;
        std::vector<std::string> calls, shown;
    } cases[] = {
        {"handed over", true, 0, 0, true, {"quiet logon Outlook/pw", "send", "logoff"}, {}},
        {"cancelled by the user", true, 0, 1, false, {"quiet logon Outlook/pw", "send", "logoff"}, {}},
        {"attachment not found", true, 0, 11, false, {"quiet logon Outlook/pw", "send", "logoff"},
         {"The specified attachment was not found.\nNo message was sent. "}},
        {"fault in the client", true, 0, kMapiFault, false, {"quiet logon Outlook/pw", "send", "logoff"},
         {"Caught error while sending email using MAPI"}},
        {"log-on fails", true, 3, 0, false, {"quiet logon Outlook/pw"}, {login}},
        {"no library", false, 0, 0, false, {}, {"Unable to initialize Simple MAPI"}},
    };
    for (const Case& c : cases) {
        test::TestEnv te;
        Script s;
        s.loads = c.loads;
        s.logonResult = c.logon;
        s.sendResult = c.send;
        EXPECT_EQ(forwardFileByMapi(loaderFor(s), context().mapi, ics), c.result) << c.what;
        EXPECT_EQ(s.calls, c.calls) << c.what;
        EXPECT_EQ(te.prompt.shown, c.shown) << c.what;
        // The message is checked only when a send was recorded, which needs more than the log-on
        // in the call list.
        if (!s.calls.empty() && s.calls.size() > 1) {
            // The dialog opens with no recipients, subject or body; the file is its only content.
            EXPECT_EQ(s.sent.subject, "") << c.what;
            EXPECT_EQ(s.sent.body, "") << c.what;
            EXPECT_TRUE(s.sent.to.empty()) << c.what;
            EXPECT_EQ(s.sent.attachments, std::vector<std::string>{ics}) << c.what;
            // The forward path asks for the compose dialog on every send, while on the reminder
            // path emailPrompt decides.
            EXPECT_TRUE(s.sent.dialog) << c.what;
        }
    }
}

}  // namespace
}  // namespace tavrin
