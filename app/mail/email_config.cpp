/*
 * Holds the e-mail settings rules that do not depend on a dialog. emailConfigForm turns stored
 * AppSettings::Mapi values into a form, emailConfigView derives which controls show and enable,
 * and storeEmailConfig writes a form back with texts cut to their field sizes. A password marked
 * as needing re-entry loads as empty and is written back only when the form says it was typed. The
 * subject functions keep a working copy of four templates, saving the edit's text into the current
 * slot before switching or storing.
 */
#include "app/mail/email_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/mail/mail_compose.h"
#include "app/settings/preferences.h"

namespace tavrin {

namespace {

std::string trimmed(const std::string& s) {
    // A string of blanks only yields an empty result.
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// ASCII case-insensitive comparison that also requires both strings to end at the same position,
// so a prefix does not match.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// Made single-line by singleLine, then truncated to max bytes.
std::string cut(const std::string& text, size_t max) {
    std::string s = singleLine(text);
    if (s.size() > max) s.resize(max);
    return s;
}

std::string withBackslash(const std::string& folder) {
    // Either slash counts as a separator. An empty folder stays empty.
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
    return folder + "\\";
}

}  // namespace

bool oauthEligible(const std::string& server, int32_t forceoauth2) {
    // Only the value 1 enables OAuth, and the server must be exactly smtp.gmail.com after
    // trimming, e.g. " SMTP.Gmail.com " qualifies.
    return forceoauth2 == 1 && equalsIgnoringCase(trimmed(server), "smtp.gmail.com");
}

EmailConfigForm emailConfigForm(const AppSettings& s) {
    const AppSettings::Mapi& m = s.mapi;
    EmailConfigForm f;
    f.sendDirect = m.usesmtp == 1;
    f.server = m.server;
    f.from = m.from;
    f.oauth = m.useoauth2 == 1;
    f.auth = m.useauth == 1;
    f.user = m.smtpuser;
    f.password = passwordMustBeEnteredAgain(s, "smtppass") ? std::string() : m.smtppass;
    f.specifyPort = m.port >= 0;
    // A stored port of -1 means Default and shows "25"; a stored 587 shows "587".
    f.portText = std::to_string(m.port >= 0 ? m.port : kDefaultSmtpPortShown);
    // Stored 1 is SSL and 2 is TLS. Any other value, such as 0, leaves the secure box clear and
    // the choice on SSL.
    f.secure = m.smtpSecurity == 1 || m.smtpSecurity == 2;
    f.security = m.smtpSecurity == 2 ? 2 : 1;
    f.profile = m.name;
    f.profilePassword = passwordMustBeEnteredAgain(s, "pass") ? std::string() : m.pass;
    f.omitPrefix = m.notusingpref != 0;
    return f;
}

EmailConfigView emailConfigView(const EmailConfigForm& f, const AppSettings& s) {
    EmailConfigView v{};
    v.serverControls = f.sendDirect;
    v.oauthShown = oauthEligible(f.server, s.google.forceoauth2);
    // OAuth counts as chosen only while its box is shown, so a ticked box on a non-qualifying
    // server behaves as unticked.
    v.oauthChosen = v.oauthShown && f.oauth;
    v.authorizationShown = v.oauthChosen;
    v.authShown = !v.oauthChosen;
    v.userFields = f.sendDirect && f.auth;
    v.portNumber = f.sendDirect && f.specifyPort;
    v.securityChoice = f.sendDirect && f.secure;
    v.portShown = f.specifyPort ? f.portText : std::to_string(kDefaultSmtpPortShown);
    // The re-entry notice disappears as soon as the user types into that password field.
    v.smtpPasswordNotice = passwordMustBeEnteredAgain(s, "smtppass") && !f.passwordTyped;
    v.profilePasswordNotice = passwordMustBeEnteredAgain(s, "pass") && !f.profilePasswordTyped;
    return v;
}

const char kNotAuthorizedQuestion[] =
    "You have not authorized access (OAuth 2.0).  Press the \"Get Authorization...\" button and "
    "give authorization in the web browser.  If you have multiple accounts, make sure the \"From "
    "E-Mail\" is the same account you are authorizing.  Would you like to get authorization?  "
    "Press \"No\" to skip.";

bool okAsksForAuthorization(const EmailConfigForm& f, int32_t forceoauth2, bool tokenStoreExists) {
    return f.sendDirect && oauthEligible(f.server, forceoauth2) && f.oauth && !tokenStoreExists;
}

void storeEmailConfig(const EmailConfigForm& f, AppSettings& s) {
    AppSettings::Mapi& m = s.mapi;
    m.usesmtp = f.sendDirect ? 1 : 0;
    m.server = cut(f.server, 127);
    m.from = cut(f.from, 127);
    m.useoauth2 = f.oauth ? 1 : 0;
    m.useauth = f.auth ? 1 : 0;
    m.smtpuser = cut(f.user, 63);
    if (f.passwordTyped) passwordEntered(s, "smtppass", cut(f.password, 255));
    if (f.specifyPort) {
        std::string digits = trimmed(f.portText);
        long port = 0;
        // Only leading digits count, and each step is capped so the value cannot grow past 65535.
        // Examples: "587abc" gives 587, "99999" gives 65535, "" or "x25" gives 0.
        for (char c : digits) {
            if (c < '0' || c > '9') break;
            port = std::min<long>(port * 10 + (c - '0'), kMaxSmtpPortTyped);
        }
        m.port = int32_t(port);
    } else {
        m.port = -1;
    }
    // TLS only with the secure box ticked and security 2. Any other security value stores SSL.
    m.smtpSecurity = f.secure ? (f.security == 2 ? 2 : 1) : 0;
    m.name = cut(f.profile, 255);
    if (f.profilePasswordTyped) passwordEntered(s, "pass", cut(f.profilePassword, 255));
    m.notusingpref = f.omitPrefix ? 1 : 0;
}

// Example: "C:\Data" and "C:\Data\" both give "C:\Data\GOAUTH2".
std::string oauthFolder(const std::string& dataFolder) { return withBackslash(dataFolder) + "GOAUTH2"; }

std::string tokenStorePath(const std::string& dataFolder, const std::string& from) {
    // The From address is appended as given, with no trimming or case change.
    return oauthFolder(dataFolder) + "\\Google.Apis.Auth.OAuth2.Responses.TokenResponse-" + from;
}

std::string saslTokenPath(const std::string& dataFolder) { return oauthFolder(dataFolder) + "\\SASLtoken.txt"; }

const char* const kSubjectTypeNames[4] = {"Birthday", "Anniversary", "Scheduled", "Holiday"};

SubjectTemplates subjectTemplatesFor(const AppSettings::Mapi& m, int32_t eventType) {
    SubjectTemplates t;
    for (int i = 0; i < 4; ++i) t.text[i] = m.defSubject[i];
    // Event types 1..4 become indexes 0..3. Any other type opens on index 0.
    t.current = eventType >= 1 && eventType <= 4 ? eventType - 1 : 0;
    return t;
}

void switchSubjectType(SubjectTemplates& t, const std::string& edited, int32_t index) {
    t.text[t.current] = edited;
    // An index outside 0..3, such as a combo's -1, keeps the text but leaves the current type
    // unchanged.
    if (index >= 0 && index < 4) t.current = index;
}

// t is taken by value, so the caller's working copy is left as it was.
void storeSubjectTemplates(SubjectTemplates t, const std::string& edited, AppSettings::Mapi& m) {
    t.text[t.current] = edited;
    for (int i = 0; i < 4; ++i) m.defSubject[i] = cut(t.text[i], kSubjectTemplateMax);
}

}  // namespace tavrin
