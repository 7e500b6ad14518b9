// E-mail reminder composition: tokens, subjects, generated and included
// bodies, recipients, the delivery way and the request block for the mail
// library. Expected texts are written out by hand from the rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/mail/mail_compose.h"
#include "app/mail/smtp_request.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

constexpr Date kToday{6, 15, 2024};

// Builds a yearly, untimed birthday (the -1 start passed to newEvent) and marks everything up to
// the end of the previous year as acknowledged, so the next occurrence is this year's. syncCounts
// runs last, after every field is set.
StoredEvent birthday(const char* name, Date born) {
    StoredEvent s;
    newEvent(s, born.month, born.day, born.year, -1);
    s.ev.type = Birthday;
    s.ev.frequency = Yearly;
    std::snprintf(s.ev.name, sizeof s.ev.name, "%s", name);
    s.ev.ackMonth = 12;   // acknowledged through the end of last year
    s.ev.ackDay = 31;
    s.ev.ackYear = 2023;
    s.syncCounts();
    return s;
}

// Builds a single occurrence. When timed, the start given to newEvent is 9*60+5 = 545 minutes,
// which matches startHour/startMinute. Together with the 14:30 end, the time token reads "9:05 AM
// - 2:30 PM". The start and end fields are set even when untimed, and the timed flag decides
// whether they show.
StoredEvent scheduledOnce(const char* name, Date on, bool timed) {
    StoredEvent s;
    newEvent(s, on.month, on.day, on.year, timed ? 9 * 60 + 5 : -1);
    s.ev.type = Scheduled;
    s.ev.frequency = OneTime;
    std::snprintf(s.ev.name, sizeof s.ev.name, "%s", name);
    s.ev.timed = timed ? 1 : 0;
    s.ev.startHour = 9;
    s.ev.startMinute = 5;
    s.ev.endHour = 14;
    s.ev.endMinute = 30;
    // A zero acknowledged-through date means nothing is acknowledged, so the single occurrence
    // still counts as upcoming.
    s.ev.ackMonth = s.ev.ackDay = s.ev.ackYear = 0;
    s.syncCounts();
    return s;
}

// Mary was born 7/4/1990: her next birthday after the acknowledged-through
// date is 7/4/2024, 19 days after 6/15/2024, when she turns 34 (33 today).
struct TokenCase {
    const char* text;
    const char* expected;
};
// Token names match in any letter case. A token that is unclosed or has a space inside passes
// through unchanged. In "<<Name>>" only the inner complete token is replaced, so the outer
// brackets stay. The comment's bare line feeds come out as CRLF, and empty or token-free text is
// returned as given.
const TokenCase kTokens[] = {
    {"<Name>", "Mary Ann Smith"},
    {"<NAME>", "Mary Ann Smith"},
    {"<name>", "Mary Ann Smith"},
    {"<NameBeg>|<NAMEEND>", "Mary|Smith"},
    {"<time>", "(not timed)"},
    {"<event date>", "7/4/2024"},
    {"<CURRENT DATE>", "6/15/2024"},
    {"<Current Age>", "33"},
    {"<Event Age>", "34"},
    {"<days until>", "19"},
    {"<Type>", "Birthday"},
    {"<Comment>", "line one\r\nline two"},
    {"Hi <Name>, <name>!", "Hi Mary Ann Smith, Mary Ann Smith!"},
    {"<Name", "<Name"},
    {"<Nam e>", "<Nam e>"},
    {"<<Name>>", "<Mary Ann Smith>"},
    {"", ""},
    {"no tokens at all", "no tokens at all"},
};

TEST(MailTokens, EveryTokenIgnoringCase) {
    StoredEvent s = birthday("Mary Ann Smith", {7, 4, 1990});
    s.comment = "line one\nline two";
    // Every value is computed once here from the event, the fixed today and the default formats.
    // replaceTokens then only substitutes them.
    TokenValues v = tokenValues(s, kToday, MailFormats::defaults());
    for (const auto& c : kTokens) EXPECT_EQ(replaceTokens(c.text, v), c.expected) << c.text;
}

// Substituted values are copied literally and not scanned again. A name or comment that itself
// looks like a token stays as text.
TEST(MailTokens, InsertedTextIsNotScannedAgain) {
    StoredEvent s = birthday("<Type> <Name>", {7, 4, 1990});
    s.comment = "<Name>";
    TokenValues v = tokenValues(s, kToday, MailFormats::defaults());
    EXPECT_EQ(replaceTokens("<name>/<comment>", v), "<Type> <Name>/<Name>");
}

struct EventTokenCase {
    const char* what;
    StoredEvent event;
    const char* expected;   // of the template below
};

// Covers the same template for each kind of event. A scheduled event reports age 0. A start year
// of 0, or one still ahead, also gives ages 0. An event with no occurrence left shows the
// placeholder for its date, its event age and its days until, while current age stays 0. The
// weekly case's next Monday is 2 days after today's Saturday.
TEST(MailTokens, ByEventKind) {
    const char* tmpl = "<namebeg>|<nameend>|<time>|<event date>|<current age>|<event age>|"
                       "<days until>|<type>";
    StoredEvent oneWord = birthday("Cher", {7, 4, 1990});
    StoredEvent past = scheduledOnce("Dentist visit", {3, 1, 2024}, true);
    // Acknowledging through its only date leaves the one-time event with no further occurrence.
    past.ev.setAckThroughDate({3, 1, 2024});   // its one occurrence is acknowledged
    StoredEvent weekly = scheduledOnce("Team call", {6, 17, 2024}, true);
    weekly.ev.frequency = Weekly;
    weekly.ev.weeklyInterval = 1;
    weekly.ev.weeklyDays = 1 << 1;   // Mondays
    StoredEvent noYear = birthday("Pat Lee", {7, 4, 0});
    // A start year six years ahead: the date shown is that first occurrence, 2210 days away, and
    // both ages stay 0.
    StoredEvent unborn = birthday("Kid", {7, 4, 2030});
    // Falls on today, so days until is 0, and current age and event age are both 24.
    StoredEvent anniversary = birthday("Ann and Bob", {6, 15, 2000});
    anniversary.ev.type = Anniversary;
    const EventTokenCase cases[] = {
        {"one-word name", oneWord, "Cher|Cher|(not timed)|7/4/2024|33|34|19|Birthday"},
        {"no occurrence left", past,
         "Dentist|visit|9:05 AM - 2:30 PM|(no more occurrences)|0|(no more occurrences)|"
         "(no more occurrences)|One Time"},
        {"weekly timed", weekly, "Team|call|9:05 AM - 2:30 PM|6/17/2024|0|0|2|Weekly"},
        {"start year unknown", noYear, "Pat|Lee|(not timed)|7/4/2024|0|0|19|Birthday"},
        {"start year in the future", unborn, "Kid|Kid|(not timed)|7/4/2030|0|0|2210|Birthday"},
        {"anniversary today", anniversary,
         "Ann|Bob|(not timed)|6/15/2024|24|24|0|Anniversary"},
    };
    for (const auto& c : cases) {
        TokenValues v = tokenValues(c.event, kToday, MailFormats::defaults());
        EXPECT_EQ(replaceTokens(tmpl, v), c.expected) << c.what;
    }
}

// The format callbacks replace the defaults for dates and times. The time callback pads its text
// with spaces and a tab. The expected text shows each time trimmed, with inner runs of whitespace
// collapsed to one space, giving "09:05 h".
TEST(MailTokens, LocaleFormatsAreUsedAndSpaceNormalised) {
    MailFormats f;
    f.shortDate = [](const Date& d) {
        char b[32];
        std::snprintf(b, sizeof b, "%02d.%02d.%04d", d.day, d.month, d.year);
        return std::string(b);
    };
    f.timeFormat = [](int h, int m, bool) {
        char b[32];
        std::snprintf(b, sizeof b, "  %02d:%02d \t h ", h, m);
        return std::string(b);
    };
    StoredEvent s = scheduledOnce("Call", {6, 20, 2024}, true);
    TokenValues v = tokenValues(s, kToday, f);
    EXPECT_EQ(replaceTokens("<time> on <event date>, today <current date>", v),
              "09:05 h - 14:30 h on 20.06.2024, today 15.06.2024");
}

// The subject picks the template at index type-1. Any type outside 1..4 gives an empty subject.
// The comment's CR and LF are dropped without being replaced, so its lines join onto the one
// subject line, e.g. "...com" followed directly by "X".
TEST(MailSubject, TemplatePerTypeAndOneLine) {
    std::string templates[4] = {"B <name>", "A <name>", "S <name> <comment>", "H <NAME>"};
    struct Case {
        int type;
        const char* expected;
    } cases[] = {
        {Birthday, "B Joe Doe"},
        {Anniversary, "A Joe Doe"},
        {Scheduled, "S Joe Doe Bcc: evil@example.comX"},
        {Holiday, "H Joe Doe"},
        {0, ""},
        {5, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        StoredEvent s = birthday("Joe Doe", {7, 4, 1990});
        s.ev.type = c.type;
        s.comment = "\r\nBcc: evil@example.com\nX";
        EXPECT_EQ(composeSubject(s, templates, kToday, MailFormats::defaults()), c.expected)
            << c.type;
    }
}

TEST(MailSubject, DefaultTemplates) {
    std::string templates[4];
    // defaultSubjectTemplate is indexed by type 1..4, while the array is indexed 0..3.
    for (int t = 1; t <= 4; ++t) templates[t - 1] = defaultSubjectTemplate(t);
    const char* expected[] = {"Birthday: Joe", "Anniversary: Joe", "Scheduled Event: Joe",
                              "Holiday: Joe"};
    for (int t = 1; t <= 4; ++t) {
        StoredEvent s = birthday("Joe", {7, 4, 1990});
        s.ev.type = t;
        EXPECT_EQ(composeSubject(s, templates, kToday, MailFormats::defaults()), expected[t - 1]);
    }
}

struct BodyCase {
    const char* what;
    StoredEvent event;
    // -1 asks for the short test message, which holds only the Name and Type lines. An index of 0
    // or more gives the full set of lines.
    int eventIndex;
    const char* expected;
};

// The lines always come in the order Name, Time (timed only), Date, Age (birthday here, showing
// the current age 33), Days Until, Type, and then Comment. The comment starts on the line after
// its label, and each of its own lines ends in CRLF. An event with no occurrence left keeps only
// Name and Type.
TEST(MailBody, GeneratedLines) {
    test::TestEnv te;
    StoredEvent bday = birthday("Mary Ann Smith", {7, 4, 1990});
    StoredEvent withComment = bday;
    withComment.comment = "Bring cake\nand candles";
    StoredEvent allDay = scheduledOnce("Fair", {6, 20, 2024}, false);
    StoredEvent timed = scheduledOnce("Dentist", {6, 20, 2024}, true);
    StoredEvent done = scheduledOnce("Old", {3, 1, 2024}, false);
    done.ev.setAckThroughDate({3, 1, 2024});
    const BodyCase cases[] = {
        {"birthday in the table", bday, 4,
         "Name: Mary Ann Smith\r\nDate: 7/4/2024\r\nAge: 33\r\nDays Until: 19\r\nType: Birthday\r\n"},
        {"test message of the dialog", bday, -1, "Name: Mary Ann Smith\r\nType: Birthday\r\n"},
        {"comment on its own lines", withComment, 0,
         "Name: Mary Ann Smith\r\nDate: 7/4/2024\r\nAge: 33\r\nDays Until: 19\r\nType: Birthday\r\n"
         "Comment: \r\nBring cake\r\nand candles\r\n"},
        {"all-day scheduled: no time, no age", allDay, 0,
         "Name: Fair\r\nDate: 6/20/2024\r\nDays Until: 5\r\nType: One Time\r\n"},
        {"timed scheduled", timed, 0,
         "Name: Dentist\r\nTime: 9:05 AM - 2:30 PM\r\nDate: 6/20/2024\r\nDays Until: 5\r\n"
         "Type: One Time\r\n"},
        {"no occurrence left", done, 0, "Name: Old\r\nType: One Time\r\n"},
    };
    for (const auto& c : cases) {
        auto body = composeBody(c.event, c.eventIndex, kToday, MailFormats::defaults());
        ASSERT_TRUE(body) << c.what;
        EXPECT_EQ(*body, c.expected) << c.what;
    }
    // Without an include file no question is put to the user.
    EXPECT_TRUE(te.prompt.shown.empty());
}

// The generated body copies the name and comment as written and replaces no tokens in them.
TEST(MailBody, GeneratedBodyLeavesTokensAlone) {
    test::TestEnv te;
    StoredEvent s = birthday("<Type>", {7, 4, 1990});
    s.comment = "<Name>";
    auto body = composeBody(s, -1, kToday, MailFormats::defaults());
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, "Name: <Type>\r\nType: Birthday\r\nComment: \r\n<Name>\r\n");
}

// The include file's text becomes the body with its tokens replaced. Bare LF turns into CRLF while
// an existing CRLF is kept as one break, including inside the comment's value. No break is added
// after the last line.
TEST(MailBody, IncludeFile) {
    test::TestEnv te;
    test::TempDir dir;
    std::string path = dir.file("include.txt");
    test::writeFileBytes(path, std::vector<uint8_t>{});
    const std::string text = "Dear <NAMEBEG>,\nyour <type> is on <Event Date>.\r\nBye\n<comment>";
    test::writeFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    StoredEvent s = birthday("Mary Ann Smith", {7, 4, 1990});
    s.comment = "a\nb";
    // The include file is used only while this flag is set.
    s.ev.emailIncludeEnabled = 1;
    std::snprintf(s.ev.emailIncludeFile, sizeof s.ev.emailIncludeFile, "%s", path.c_str());
    auto body = composeBody(s, 0, kToday, MailFormats::defaults());
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, "Dear Mary,\r\nyour Birthday is on 7/4/2024.\r\nBye\r\na\r\nb");
    EXPECT_TRUE(te.prompt.shown.empty());
}

// When the include file cannot be opened, one question naming the path is shown. Yes continues
// with an empty body, and No yields no body, so nothing is sent.
TEST(MailBody, MissingIncludeFileAsks) {
    struct Case {
        PromptAnswer answer;
        bool sends;
    } cases[] = {{PromptAnswer::Yes, true}, {PromptAnswer::No, false}};
    for (const auto& c : cases) {
        test::TestEnv te;
        te.prompt.answers.push_back(c.answer);
        StoredEvent s = birthday("Mary", {7, 4, 1990});
        s.ev.emailIncludeEnabled = 1;
        std::snprintf(s.ev.emailIncludeFile, sizeof s.ev.emailIncludeFile, "/no/such/file.txt");
        auto body = composeBody(s, 0, kToday, MailFormats::defaults());
        ASSERT_EQ(te.prompt.shown.size(), 1u);
        EXPECT_EQ(te.prompt.shown[0],
                  "Could not open e-mail include file:\n/no/such/file.txt\n"
                  "Continue sending mail anyway?");
        EXPECT_EQ(bool(body), c.sends);
        if (body) EXPECT_EQ(*body, "");
    }
}

struct RecipientCase {
    const char* list;
    bool omitPrefix;
    // Each pair holds the address and the form handed to the sender, which carries an "SMTP:"
    // prefix unless omitPrefix is set.
    std::vector<MailRecipient> expected;
};

// Commas split the list. Spaces and line breaks just after a comma are skipped, but a space before
// a comma stays part of the address. Empty items are dropped. CR and LF inside an item are
// removed, which joins its text, as in the RCPT TO case.
TEST(MailRecipients, SplitWithPrefixRule) {
    const RecipientCase cases[] = {
        {"a@x.org", false, {{"a@x.org", "SMTP:a@x.org"}}},
        {"a@x.org", true, {{"a@x.org", "a@x.org"}}},
        {"a@x.org,b@y.org", false, {{"a@x.org", "SMTP:a@x.org"}, {"b@y.org", "SMTP:b@y.org"}}},
        {"a@x.org,   b@y.org", true, {{"a@x.org", "a@x.org"}, {"b@y.org", "b@y.org"}}},
        {"a@x.org ,b@y.org", true, {{"a@x.org ", "a@x.org "}, {"b@y.org", "b@y.org"}}},
        {"a@x.org,", true, {{"a@x.org", "a@x.org"}}},
        {",, ,a@x.org", true, {{"a@x.org", "a@x.org"}}},
        {"", false, {}},
        {"a@x.org\r\nRCPT TO:<evil@x.org>", true,
         {{"a@x.orgRCPT TO:<evil@x.org>", "a@x.orgRCPT TO:<evil@x.org>"}}},
        {"a@x.org,\nb@y.org", true, {{"a@x.org", "a@x.org"}, {"b@y.org", "b@y.org"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitRecipients(c.list, c.omitPrefix), c.expected) << c.list;
}

// A list of 100 addresses is cut to kMaxRecipients entries. The first ones are kept in their
// original order.
TEST(MailRecipients, ListIsBounded) {
    std::string list;
    for (int i = 0; i < 100; ++i) list += "r" + std::to_string(i) + "@x.org,";
    auto r = splitRecipients(list, true);
    ASSERT_EQ(r.size(), kMaxRecipients);
    EXPECT_EQ(r.front().address, "r0@x.org");
    EXPECT_EQ(r.back().address, "r" + std::to_string(kMaxRecipients - 1) + "@x.org");
}

// The mail library sends directly only when usesmtp is exactly 1 and the event has neither an
// attachment nor a prompt. Every other combination, including usesmtp 2, goes through Simple MAPI.
TEST(MailRoute, DirectOnlyWithoutAttachmentOrPrompt) {
    struct Case {
        int usesmtp, attach, prompt;
        MailRoute expected;
    } cases[] = {
        {1, 0, 0, MailRoute::SmtpLibrary},
        {1, 1, 0, MailRoute::SimpleMapi},
        {1, 0, 1, MailRoute::SimpleMapi},
        {1, 1, 1, MailRoute::SimpleMapi},
        {0, 0, 0, MailRoute::SimpleMapi},
        {0, 1, 1, MailRoute::SimpleMapi},
        {2, 0, 0, MailRoute::SimpleMapi},
    };
    for (const auto& c : cases) {
        // Value-initialised, so only the two flags under test are non-zero.
        Event e{};
        e.emailAttachEnabled = c.attach;
        e.emailPrompt = c.prompt;
        EXPECT_EQ(chooseMailRoute(e, c.usesmtp), c.expected)
            << c.usesmtp << c.attach << c.prompt;
    }
}

// An account with authentication on, port 587 and security mode 2, shared by the request tests.
AppSettings::Mapi account() {
    AppSettings::Mapi m{};
    m.server = "mail.example.org";
    m.from = "me@example.org";
    m.smtpuser = "me";
    m.smtppass = "s3cret";
    m.port = 587;
    m.useauth = 1;
    m.smtpSecurity = 2;
    return m;
}

// Reads a fixed char array up to its first NUL or at most n bytes, so a field filled to the end is
// still read within its bounds.
std::string field(const char* f, size_t n) { return std::string(f, strnlen(f, n)); }

// Prefilling with 0xAB makes any byte the fill leaves alone stand out. The offsets fix the block's
// layout. The first text field is left empty, and a fixed sender name sits at 256. The server
// field spans 256 bytes from 320, with the 32-bit port at 576. User, password, from, to and
// subject each follow 256 bytes apart from 580. After the subject come five 32-bit words from
// 1860, of which only the one at 1868 (the security mode) is non-zero.
TEST(MailSmtpRequest, FieldsAtTheirOffsets) {
    SmtpSendRequest req;
    std::memset(&req, 0xAB, sizeof req);
    fillSmtpRequest(req, account(), "a@x.org, b@y.org", "Birthday: Mary");
    const auto* raw = reinterpret_cast<const uint8_t*>(&req);
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 256)), "Tavrin");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 320)), "mail.example.org");
    int32_t port;
    std::memcpy(&port, raw + 576, 4);
    EXPECT_EQ(port, 587);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 580)), "me");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 836)), "s3cret");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 1092)), "me@example.org");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 1348)), "a@x.org, b@y.org");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 1604)), "Birthday: Mary");
    int32_t security;
    std::memcpy(&security, raw + 1868, 4);
    EXPECT_EQ(security, 2);
    for (size_t off : {1860u, 1864u, 1872u, 1876u}) {
        uint32_t v;
        std::memcpy(&v, raw + off, 4);
        EXPECT_EQ(v, 0u) << off;
    }
    // zero-filled after each text
    for (size_t i = 320 + 16; i < 576; ++i) ASSERT_EQ(raw[i], 0) << i;
}

// Without authentication, user and password stay empty even though the account holds them. CR and
// LF are removed from the server, recipients and subject. Longer texts are cut to 255 characters,
// so a terminating zero always fits in the last byte.
TEST(MailSmtpRequest, AccountAndHeaderCases) {
    struct Case {
        const char* what;
        int useauth;
        std::string server, to, subject;
        const char* user;
        const char* password;
        std::string expectServer, expectTo, expectSubject;
    } cases[] = {
        {"no authentication", 0, "s", "t@x", "subj", "", "", "s", "t@x", "subj"},
        {"authentication", 1, "s", "t@x", "subj", "me", "s3cret", "s", "t@x", "subj"},
        {"line breaks removed", 1, "s\r\nHELO x", "t@x\r\nRCPT TO:<e@x>", "a\r\nBcc: e@x", "me",
         "s3cret", "sHELO x", "t@xRCPT TO:<e@x>", "aBcc: e@x"},
        {"cut to the field", 0, std::string(400, 's'), std::string(300, 't'), std::string(260, 'u'),
         "", "", std::string(255, 's'), std::string(255, 't'), std::string(255, 'u')},
    };
    for (const auto& c : cases) {
        AppSettings::Mapi m = account();
        m.useauth = c.useauth;
        m.server = c.server;
        SmtpSendRequest req;
        fillSmtpRequest(req, m, c.to, c.subject);
        EXPECT_EQ(field(req.server, sizeof req.server), c.expectServer) << c.what;
        EXPECT_EQ(field(req.to, sizeof req.to), c.expectTo) << c.what;
        EXPECT_EQ(field(req.subject, sizeof req.subject), c.expectSubject) << c.what;
        EXPECT_EQ(field(req.user, sizeof req.user), c.user) << c.what;
        EXPECT_EQ(field(req.password, sizeof req.password), c.password) << c.what;
        EXPECT_EQ(req.subject[255], 0) << c.what;
    }
}

}  // namespace
}  // namespace tavrin
