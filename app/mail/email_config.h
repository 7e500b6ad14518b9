// The rules of the "E-Mail Configuration" and "Default E-Mail Subject"
// dialogs: what the form shows for the stored settings, which controls are
// shown and enabled, when OK first asks for the OAuth authorization, and what
// OK stores. The dialogs themselves (email_config_win.cpp) only move values
// between these records and their controls.
#pragma once

#include <cstdint>
#include <string>

#include "app/settings/app_settings.h"

namespace tavrin {

// The port the "&Default" choice shows.
constexpr int32_t kDefaultSmtpPortShown = 25;
// The spin's arrows run 0..10000; a typed number may name any TCP port.
constexpr int32_t kSmtpPortSpinMax = 10000;
constexpr int32_t kMaxSmtpPortTyped = 65535;

// The server qualifies for OAuth: google/forceoauth2 is on and the server is
// "smtp.gmail.com" (ignoring case and surrounding blanks).
bool oauthEligible(const std::string& server, int32_t forceoauth2);

// What the dialog's controls hold.
struct EmailConfigForm {
    bool sendDirect = false;          // "Send Directly to Mail &Server When Possible"
    std::string server, from;
    bool oauth = false;               // "Use Modern Security Pro&tocol (OAuth 2.0)"
    bool auth = false;                // "Server Requires &Authentication"
    std::string user;
    std::string password;             // the SMTP password field
    bool passwordTyped = false;       // the user changed that field
    bool specifyPort = false;         // "Sp&ecify:" rather than "&Default"
    std::string portText;
    bool secure = false;              // "Ser&ver Requires a Secure Connection Using:"
    int32_t security = 1;             // 1 SSL, 2 TLS
    std::string profile;              // MAPI profile
    std::string profilePassword;
    bool profilePasswordTyped = false;
    bool omitPrefix = false;          // "Omit SMTP Prefix (leave u&n-checked normally)"
};

// The form for the stored settings. A password that cannot be read on this
// computer shows as an empty field (the view shows the notice beside it).
EmailConfigForm emailConfigForm(const AppSettings& s);

// What is shown and enabled for the form as it stands.
struct EmailConfigView {
    bool serverControls;        // enabled only with "Send Directly"
    bool oauthShown;            // the server qualifies
    bool oauthChosen;           // shown and ticked
    bool authorizationShown;    // "Authorized Status:" and "Get Authori&zation..."
    bool authShown;             // authentication box, user and password (not with OAuth)
    bool userFields;            // enabled: server controls and the box ticked
    bool portNumber;            // enabled: server controls and "Sp&ecify:"
    bool securityChoice;        // enabled: server controls and the secure box
    std::string portShown;      // "25" for "&Default", else the typed number
    bool smtpPasswordNotice;    // the stored SMTP password must be entered again
    bool profilePasswordNotice; // the stored profile password must be entered again
};
EmailConfigView emailConfigView(const EmailConfigForm& f, const AppSettings& s);

// OK first asks "You have not authorized access (OAuth 2.0)..." when sending
// directly through a qualifying server with OAuth chosen and no token store
// for the From address.
bool okAsksForAuthorization(const EmailConfigForm& f, int32_t forceoauth2, bool tokenStoreExists);
extern const char kNotAuthorizedQuestion[];

// Stores every field: usesmtp, the texts cut to their fields, useoauth2,
// useauth, the port (-1 for "&Default", else the number capped at 65535),
// SMTPSecurity (0 without the secure box, 1 SSL, 2 TLS), the MAPI profile and
// the prefix switch. A password field the user did not touch keeps the stored
// password as it is (an unreadable one stays stored for its own computer).
void storeEmailConfig(const EmailConfigForm& f, AppSettings& s);

// The OAuth helper's files in the data folder (with or without its trailing
// backslash): its token store for the From address, and the access token it
// leaves for one send.
std::string oauthFolder(const std::string& dataFolder);
std::string tokenStorePath(const std::string& dataFolder, const std::string& from);
std::string saslTokenPath(const std::string& dataFolder);

// ---- "Default E-Mail Subject" ----------------------------------------------------

constexpr size_t kSubjectTemplateMax = 127;
extern const char* const kSubjectTypeNames[4];   // "Birthday", ... "Holiday"

// A working copy of the four subject templates while the dialog is open.
struct SubjectTemplates {
    std::string text[4];
    int32_t current = 0;   // 0..3: the type whose template the edit shows
};
// The copy for the dialog opened for an event type (1..4; others show Birthday).
SubjectTemplates subjectTemplatesFor(const AppSettings::Mapi& m, int32_t eventType);
// The user picks another type: the edit's text stays with the previous type.
void switchSubjectType(SubjectTemplates& t, const std::string& edited, int32_t index);
// OK: the edit's text joins the copy and all four are stored, each kept on
// one line and cut to 127 characters.
void storeSubjectTemplates(SubjectTemplates t, const std::string& edited, AppSettings::Mapi& m);

}  // namespace tavrin
