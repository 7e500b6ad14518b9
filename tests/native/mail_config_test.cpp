// The rules of the e-mail set-up dialogs: what the form shows for stored
// settings, which controls are shown and enabled, when OK asks for the OAuth
// authorization first, what OK stores (the port, the security mode, the
// passwords as protected secrets that are only replaced when typed), and the
// working copy of the four subject templates.
#include <gtest/gtest.h>

#include <string>

#include "app/mail/email_config.h"
#include "app/settings/preferences.h"

namespace tavrin {
namespace {

// A port of -1 stands for the default choice. Both a direct-send password and a profile password
// are stored, so each can be checked separately.
AppSettings stored() {
    AppSettings s{};
    s.mapi.usesmtp = 1;
    s.mapi.server = "mail.example.org";
    s.mapi.from = "me@example.org";
    s.mapi.useauth = 1;
    s.mapi.smtpuser = "me";
    s.mapi.smtppass = "s3cret";
    s.mapi.port = -1;
    s.mapi.smtpSecurity = 2;
    s.mapi.name = "Profile";
    s.mapi.pass = "profile pw";
    s.mapi.defSubject[0] = "Birthday: <Name>";
    s.mapi.defSubject[1] = "Anniversary: <Name>";
    s.mapi.defSubject[2] = "Scheduled Event: <Name>";
    s.mapi.defSubject[3] = "Holiday: <Name>";
    return s;
}

// Eligibility needs forceoauth2 set to 1 and the server to equal the one host name. The match
// ignores letter case and surrounding spaces. Longer, shorter or suffixed names are refused.
TEST(EmailConfig, OauthEligibility) {
    struct Case { const char* server; int force; bool eligible; } cases[] = {
        {"smtp.gmail.com", 1, true},   {"SMTP.Gmail.COM", 1, true}, {" smtp.gmail.com ", 1, true},
        {"smtp.gmail.com", 0, false},  {"smtp.gmail.com.evil.org", 1, false},
        {"gmail.com", 1, false},       {"", 1, false},              {"smtp.gmail.co", 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(oauthEligible(c.server, c.force), c.eligible) << c.server;
}

// A stored port of -1 leaves "specify port" off and the view shows 25. A stored security of 0
// leaves the secure box off, while any other value ticks it and keeps the mode.
TEST(EmailConfig, FormShowsTheStoredSettings) {
    AppSettings s = stored();
    EmailConfigForm f = emailConfigForm(s);
    EXPECT_TRUE(f.sendDirect);
    EXPECT_EQ(f.server, "mail.example.org");
    EXPECT_TRUE(f.auth);
    EXPECT_EQ(f.password, "s3cret");
    EXPECT_FALSE(f.specifyPort);
    EXPECT_TRUE(f.secure);
    EXPECT_EQ(f.security, 2);
    EXPECT_EQ(emailConfigView(f, s).portShown, "25");   // "&Default" shows 25
    s.mapi.port = 587;
    s.mapi.smtpSecurity = 0;
    f = emailConfigForm(s);
    EXPECT_TRUE(f.specifyPort);
    EXPECT_EQ(emailConfigView(f, s).portShown, "587");
    EXPECT_FALSE(f.secure);
}

// Which controls are shown and enabled follows the radio, the boxes and the
// server text.
TEST(EmailConfig, ViewFollowsTheControls) {
    struct Case {
        const char* what;
        bool direct, auth, specify, secure, oauth;
        const char* server;
        int force;
        bool serverControls, oauthShown, authorization, authShown, user, port, security;
    } cases[] = {
        {"MAPI client", false, true, true, true, false, "mail.example.org", 0,
         false, false, false, true, false, false, false},
        {"direct, nothing ticked", true, false, false, false, false, "mail.example.org", 0,
         true, false, false, true, false, false, false},
        {"direct, all ticked", true, true, true, true, false, "mail.example.org", 0,
         true, false, false, true, true, true, true},
        {"gmail without forceoauth2", true, true, false, false, true, "smtp.gmail.com", 0,
         true, false, false, true, true, false, false},
        {"gmail, OAuth not chosen", true, true, false, false, false, "smtp.gmail.com", 1,
         true, true, false, true, true, false, false},
        {"gmail, OAuth chosen", true, true, false, true, true, "smtp.gmail.com", 1,
         true, true, true, false, true, false, true},
        {"OAuth ticked, other server", true, false, false, false, true, "mail.example.org", 1,
         true, false, false, true, false, false, false},
    };
    // Each case starts from the same stored settings and then overrides the form fields and
    // forceoauth2, so the view depends only on the case's values.
    for (const Case& c : cases) {
        AppSettings s = stored();
        s.google.forceoauth2 = c.force;
        EmailConfigForm f = emailConfigForm(s);
        f.sendDirect = c.direct;
        f.auth = c.auth;
        f.specifyPort = c.specify;
        f.secure = c.secure;
        f.oauth = c.oauth;
        f.server = c.server;
        EmailConfigView v = emailConfigView(f, s);
        EXPECT_EQ(v.serverControls, c.serverControls) << c.what;
        EXPECT_EQ(v.oauthShown, c.oauthShown) << c.what;
        EXPECT_EQ(v.authorizationShown, c.authorization) << c.what;
        EXPECT_EQ(v.authShown, c.authShown) << c.what;
        EXPECT_EQ(v.userFields, c.user) << c.what;
        EXPECT_EQ(v.portNumber, c.port) << c.what;
        EXPECT_EQ(v.securityChoice, c.security) << c.what;
    }
}

// Authorization is requested only when mail is sent directly, OAuth is ticked, the server is
// eligible under forceoauth2, and no token exists yet.
TEST(EmailConfig, OkAsksForAuthorizationOnlyWhenNeeded) {
    struct Case { bool direct; const char* server; bool oauth; int force; bool token; bool asks; } cases[] = {
        {true, "smtp.gmail.com", true, 1, false, true},
        {true, "smtp.gmail.com", true, 1, true, false},    // already authorized
        {false, "smtp.gmail.com", true, 1, false, false},  // the MAPI client sends
        {true, "smtp.gmail.com", false, 1, false, false},  // OAuth not chosen
        {true, "smtp.gmail.com", true, 0, false, false},   // not eligible
        {true, "mail.example.org", true, 1, false, false},
    };
    for (const Case& c : cases) {
        EmailConfigForm f;
        f.sendDirect = c.direct;
        f.server = c.server;
        f.oauth = c.oauth;
        EXPECT_EQ(okAsksForAuthorization(f, c.force, c.token), c.asks)
            << c.direct << c.server << c.oauth << c.force << c.token;
    }
}

// Default stores -1 whatever was typed. An unticked secure box stores security 0 whatever the
// choice. Typed ports beyond the spin range are accepted, values above 65535 are cut to 65535,
// surrounding spaces are trimmed, and empty text stores 0.
TEST(EmailConfig, OkStoresPortAndSecurity) {
    struct Case { bool specify; const char* text; bool secure; int security; int port; int stored; } cases[] = {
        {false, "587", true, 1, -1, 1},     // "&Default" is -1 whatever the number says
        {true, "587", true, 2, 587, 2},
        {true, "0", false, 2, 0, 0},        // no secure box: 0 whatever the choice
        {true, "33003", true, 1, 33003, 1}, // typed beyond the spin's arrows
        {true, "99999", true, 1, 65535, 1}, // no port beyond the last one
        {true, " 465 ", true, 1, 465, 1},
        {true, "", false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        AppSettings s = stored();
        EmailConfigForm f = emailConfigForm(s);
        f.specifyPort = c.specify;
        f.portText = c.text;
        f.secure = c.secure;
        f.security = c.security;
        storeEmailConfig(f, s);
        EXPECT_EQ(s.mapi.port, c.port) << c.text;
        EXPECT_EQ(s.mapi.smtpSecurity, c.stored) << c.text;
    }
}

// Every form field is stored even when mail goes through the MAPI client. Line breaks are removed
// from the server. The from address is cut to 127 characters and the user to 63. omitPrefix is
// stored as notusingpref = 1.
TEST(EmailConfig, OkStoresEveryFieldOnOneLineAndCut) {
    AppSettings s = stored();
    EmailConfigForm f = emailConfigForm(s);
    f.sendDirect = false;
    f.server = "smtp.example.net\r\nRCPT TO:<x@evil.org>";
    f.from = std::string(200, 'f');
    f.oauth = true;
    f.auth = false;
    f.user = std::string(100, 'u');
    f.profile = "Other";
    f.omitPrefix = true;
    storeEmailConfig(f, s);
    EXPECT_EQ(s.mapi.usesmtp, 0);
    EXPECT_EQ(s.mapi.server, "smtp.example.netRCPT TO:<x@evil.org>");
    EXPECT_EQ(s.mapi.from, std::string(127, 'f'));
    EXPECT_EQ(s.mapi.useoauth2, 1);
    EXPECT_EQ(s.mapi.useauth, 0);
    EXPECT_EQ(s.mapi.smtpuser, std::string(63, 'u'));
    EXPECT_EQ(s.mapi.name, "Other");
    EXPECT_EQ(s.mapi.notusingpref, 1);
    // Untouched password fields keep the stored passwords.
    EXPECT_EQ(s.mapi.smtppass, "s3cret");
    EXPECT_EQ(s.mapi.pass, "profile pw");
}

// A stored password protected for another computer reads empty: the field is
// empty with the notice beside it, and it stays stored as it is until the
// user types a new one (an empty one included).
TEST(EmailConfig, UnreadablePasswordIsKeptUntilTyped) {
    struct Case { bool typed; const char* text; bool stillUnreadable; const char* plain; } cases[] = {
        {false, "", true, ""},
        {true, "n3w", false, "n3w"},
        {true, "", false, ""},
    };
    // Each case marks the direct-send password as unreadable. The form then shows it empty, and
    // only its own notice is set, not the profile password's.
    for (const Case& c : cases) {
        AppSettings s = stored();
        s.mapi.smtppass.clear();
        s.mapi.smtppassUnreadable = true;
        EmailConfigForm f = emailConfigForm(s);
        EXPECT_EQ(f.password, "");
        EXPECT_TRUE(emailConfigView(f, s).smtpPasswordNotice);
        EXPECT_FALSE(emailConfigView(f, s).profilePasswordNotice);
        f.passwordTyped = c.typed;
        f.password = c.text;
        // The notice disappears as soon as the field counts as typed, even when the typed text is
        // empty.
        EXPECT_EQ(emailConfigView(f, s).smtpPasswordNotice, !c.typed);
        storeEmailConfig(f, s);
        // Only an untyped field keeps the unreadable password. Typing anything, including nothing,
        // replaces it and clears the flag.
        EXPECT_EQ(passwordMustBeEnteredAgain(s, "smtppass"), c.stillUnreadable) << c.text;
        EXPECT_EQ(s.mapi.smtppass, c.plain);
    }
    // The profile password follows the same rule independently of the direct-send one.
    AppSettings s = stored();
    s.mapi.passUnreadable = true;
    EmailConfigForm f = emailConfigForm(s);
    EXPECT_EQ(f.profilePassword, "");
    EXPECT_TRUE(emailConfigView(f, s).profilePasswordNotice);
    f.profilePasswordTyped = true;
    f.profilePassword = "typed";
    storeEmailConfig(f, s);
    EXPECT_FALSE(passwordMustBeEnteredAgain(s, "pass"));
    EXPECT_EQ(s.mapi.pass, "typed");
}

// The token file lives in a GOAUTH2 folder under the data directory, and its name ends with the
// account. A trailing backslash on the directory is optional and gives the same path.
TEST(EmailConfig, OauthFiles) {
    EXPECT_EQ(tokenStorePath("C:\\Data\\", "me@gmail.com"),
              "C:\\Data\\GOAUTH2\\Google.Apis.Auth.OAuth2.Responses.TokenResponse-me@gmail.com");
    EXPECT_EQ(tokenStorePath("C:\\Data", "me@gmail.com"), tokenStorePath("C:\\Data\\", "me@gmail.com"));
    EXPECT_EQ(saslTokenPath("C:\\Data\\"), "C:\\Data\\GOAUTH2\\SASLtoken.txt");
}

// The subject dialog: switching the type keeps the edited text of the
// previous type; OK stores all four, Cancel (no store) none.
TEST(DefaultSubject, WorkingCopyOfTheFourTemplates) {
    AppSettings s = stored();
    // Opening with type 1..4 shows template index type-1. Any other type opens the first template.
    struct Case { int type; int shown; } opens[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, 0}, {7, 0}};
    for (const Case& c : opens) EXPECT_EQ(subjectTemplatesFor(s.mapi, c.type).current, c.shown) << c.type;

    SubjectTemplates t = subjectTemplatesFor(s.mapi, 3);
    EXPECT_EQ(t.text[t.current], "Scheduled Event: <Name>");
    // Switching saves the edit box text into the slot being left, then moves to the new type.
    switchSubjectType(t, "Soon: <Name> at <Time>", 0);
    EXPECT_EQ(t.current, 0);
    EXPECT_EQ(t.text[2], "Soon: <Name> at <Time>");
    switchSubjectType(t, "Happy birthday <NameBeg>", 3);
    // Passing the slot's own text back unchanged leaves it as it was.
    switchSubjectType(t, t.text[3], 1);
    AppSettings::Mapi untouched = s.mapi;
    EXPECT_EQ(untouched.defSubject[2], "Scheduled Event: <Name>");   // nothing stored before OK
    // The edit box text is saved into the current slot, the anniversary one. Its line break is
    // removed and it is cut to 127 characters, 5 of them "Anniv". All four slots are then stored,
    // so the untouched holiday template keeps its stored text.
    storeSubjectTemplates(t, "Anniv\r\n" + std::string(200, 'a'), s.mapi);
    EXPECT_EQ(s.mapi.defSubject[0], "Happy birthday <NameBeg>");
    EXPECT_EQ(s.mapi.defSubject[1], "Anniv" + std::string(122, 'a'));
    EXPECT_EQ(s.mapi.defSubject[2], "Soon: <Name> at <Time>");
    EXPECT_EQ(s.mapi.defSubject[3], "Holiday: <Name>");
}

}  // namespace
}  // namespace tavrin
