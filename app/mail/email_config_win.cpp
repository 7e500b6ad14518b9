/*
 * Drives the "E-Mail Configuration" and "Default E-Mail Subject" dialogs. Each dialog procedure
 * receives its state struct through DialogBoxParamA and keeps it in DWLP_USER. The configuration
 * dialog fills its controls from emailConfigForm, then rereads them with readForm on each relevant
 * click or edit and reapplies emailConfigView. On OK it either sends the user to Get Authorization
 * or stores the form. The subject dialog edits a SubjectTemplates copy and stores it on OK.
 * openEmailConfiguration reports a change when OK was pressed or when the nested subject dialog
 * stored.
 */
#include "app/mail/email_config_win.h"

#include <commctrl.h>

#include "app/mail/email_config.h"
#include "app/settings/app_settings.h"
#include "app/settings/preferences.h"
#include "common/env.h"
#include "resources/dialogs/email_config_ids.h"

namespace tavrin {

namespace {

// The buffer holds length plus the terminator, then is cut at the first NUL because the text may
// be shorter than the reported length. A missing control gives "".
std::string itemText(HWND dlg, int id) {
    HWND w = GetDlgItem(dlg, id);
    int length = w ? GetWindowTextLengthA(w) : 0;
    std::string text(size_t(length) + 1, '\0');
    if (length > 0) GetWindowTextA(w, &text[0], length + 1);
    text.resize(strlen(text.c_str()));
    return text;
}
void setItemText(HWND dlg, int id, const std::string& text) { SetDlgItemTextA(dlg, id, text.c_str()); }
bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
void setChecked(HWND dlg, int id, bool on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }
void enable(HWND dlg, int id, bool on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }
void show(HWND dlg, int id, bool on) { ShowWindow(GetDlgItem(dlg, id), on ? SW_SHOW : SW_HIDE); }
// Reads the edit's modify flag, which fillConfig clears after loading each password.
bool modified(HWND dlg, int id) { return SendDlgItemMessageA(dlg, id, EM_GETMODIFY, 0, 0) != 0; }
void limit(HWND dlg, int id, int chars) { SendDlgItemMessageA(dlg, id, EM_LIMITTEXT, WPARAM(chars), 0); }

bool fileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// ---- E-Mail Configuration ----

struct ConfigData {
    // host supplies the data folder and the optional help and authorization callbacks.
    const EmailConfigHost* host;
    int32_t eventType;
    EmailConfigForm shown;   // what the dialog was opened with
    // Set when the nested subject dialog stored, because that store stands even if this dialog is
    // cancelled.
    bool subjectsStored = false;
};

EmailConfigForm readForm(HWND dlg, const ConfigData& d) {
    // Starts from the opened form, so fields not read below keep their loaded values.
    EmailConfigForm f = d.shown;
    f.sendDirect = checked(dlg, IDC_EMC_DIRECT);
    f.server = itemText(dlg, IDC_EMC_SERVER);
    f.from = itemText(dlg, IDC_EMC_FROM);
    f.oauth = checked(dlg, IDC_EMC_OAUTH);
    f.auth = checked(dlg, IDC_EMC_AUTH);
    f.user = itemText(dlg, IDC_EMC_USER);
    f.password = itemText(dlg, IDC_EMC_PASS);
    // Counts as typed when the edit's flag is set or the text differs from what was loaded.
    f.passwordTyped = modified(dlg, IDC_EMC_PASS) || f.password != d.shown.password;
    f.specifyPort = checked(dlg, IDC_EMC_PORT_SPECIFY);
    // With Default chosen, the loaded port text is kept, so the "25" that applyView writes into
    // the edit is never taken as typed.
    f.portText = f.specifyPort ? itemText(dlg, IDC_EMC_PORT) : d.shown.portText;
    f.secure = checked(dlg, IDC_EMC_SECURE);
    // fillConfig adds SSL then TLS, so index 1 is TLS. Any other index, including no selection,
    // means SSL.
    f.security = SendDlgItemMessageA(dlg, IDC_EMC_SECURITY, CB_GETCURSEL, 0, 0) == 1 ? 2 : 1;
    f.profile = itemText(dlg, IDC_EMC_PROFILE);
    f.profilePassword = itemText(dlg, IDC_EMC_PROFILE_PASS);
    f.profilePasswordTyped =
        modified(dlg, IDC_EMC_PROFILE_PASS) || f.profilePassword != d.shown.profilePassword;
    f.omitPrefix = checked(dlg, IDC_EMC_OMIT_PREFIX);
    return f;
}

void refreshAuthorizedStatus(HWND dlg, const ConfigData& d) {
    // Checks the token store for the From text as it stands in the edit right now.
    bool authorized = fileExists(tokenStorePath(d.host->dataFolder, itemText(dlg, IDC_EMC_FROM)));
    setItemText(dlg, IDC_EMC_AUTH_STATUS, authorized ? "Authorized" : "Not Authorized");
}

// Shows and enables the controls for the form as it stands.
void applyView(HWND dlg, const ConfigData& d) {
    // Rebuilt from the live controls on every call, so it always matches what the user currently
    // sees.
    EmailConfigForm f = readForm(dlg, d);
    EmailConfigView v = emailConfigView(f, appSettings());
    for (int id : {IDC_EMC_SERVER_GROUP, IDC_EMC_SERVER_LABEL, IDC_EMC_SERVER, IDC_EMC_FROM_LABEL,
                   IDC_EMC_FROM, IDC_EMC_OAUTH, IDC_EMC_AUTH_STATUS_LABEL, IDC_EMC_AUTH_STATUS,
                   IDC_EMC_AUTH, IDC_EMC_PORT_GROUP, IDC_EMC_PORT_DEFAULT, IDC_EMC_PORT_SPECIFY,
                   IDC_EMC_SECURE})
        enable(dlg, id, v.serverControls);
    // Get Authorization is enabled only when the host supplied that callback.
    enable(dlg, IDC_EMC_GET_AUTH, v.serverControls && bool(d.host->getAuthorization));
    show(dlg, IDC_EMC_OAUTH, v.oauthShown);
    for (int id : {IDC_EMC_AUTH_STATUS_LABEL, IDC_EMC_AUTH_STATUS, IDC_EMC_GET_AUTH})
        show(dlg, id, v.authorizationShown);
    for (int id : {IDC_EMC_AUTH, IDC_EMC_USER_LABEL, IDC_EMC_USER, IDC_EMC_PASS_LABEL, IDC_EMC_PASS})
        show(dlg, id, v.authShown);
    for (int id : {IDC_EMC_USER_LABEL, IDC_EMC_USER, IDC_EMC_PASS_LABEL, IDC_EMC_PASS})
        enable(dlg, id, v.userFields);
    // The SMTP notice also needs the authentication fields to be visible, so it stays hidden while
    // OAuth is chosen.
    show(dlg, IDC_EMC_PASS_NOTICE, v.authShown && v.smtpPasswordNotice);
    show(dlg, IDC_EMC_PROFILE_PASS_NOTICE, v.profilePasswordNotice);
    enable(dlg, IDC_EMC_PORT, v.portNumber);
    enable(dlg, IDC_EMC_PORT_SPIN, v.portNumber);
    // Writes only when the text differs, e.g. when switching to Default replaces "587" with "25".
    if (!f.specifyPort && itemText(dlg, IDC_EMC_PORT) != v.portShown)
        setItemText(dlg, IDC_EMC_PORT, v.portShown);
    enable(dlg, IDC_EMC_SECURITY, v.securityChoice);
    if (v.authorizationShown) refreshAuthorizedStatus(dlg, d);
}

void fillConfig(HWND dlg, ConfigData& d) {
    const AppSettings& s = appSettings();
    // Kept in d first, since readForm compares passwords and takes the Default port text from it.
    d.shown = emailConfigForm(s);
    const EmailConfigForm& f = d.shown;
    // Checks one button of the id range from MAPI to Direct and clears the others in that range.
    CheckRadioButton(dlg, IDC_EMC_MAPI, IDC_EMC_DIRECT, f.sendDirect ? IDC_EMC_DIRECT : IDC_EMC_MAPI);
    limit(dlg, IDC_EMC_SERVER, 127);
    limit(dlg, IDC_EMC_FROM, 127);
    limit(dlg, IDC_EMC_USER, 63);
    limit(dlg, IDC_EMC_PASS, 255);
    limit(dlg, IDC_EMC_PROFILE, 255);
    limit(dlg, IDC_EMC_PROFILE_PASS, 255);
    setItemText(dlg, IDC_EMC_SERVER, f.server);
    setItemText(dlg, IDC_EMC_FROM, f.from);
    setChecked(dlg, IDC_EMC_OAUTH, f.oauth);
    setChecked(dlg, IDC_EMC_AUTH, f.auth);
    setItemText(dlg, IDC_EMC_USER, f.user);
    setItemText(dlg, IDC_EMC_PASS, f.password);
    // Loading the text sets the modify flag, so it is cleared; otherwise an untouched stored
    // password would be written back as typed.
    SendDlgItemMessageA(dlg, IDC_EMC_PASS, EM_SETMODIFY, FALSE, 0);
    setItemText(dlg, IDC_EMC_PASS_NOTICE, kPasswordEnterAgainNotice);
    CheckRadioButton(dlg, IDC_EMC_PORT_DEFAULT, IDC_EMC_PORT_SPECIFY,
                     f.specifyPort ? IDC_EMC_PORT_SPECIFY : IDC_EMC_PORT_DEFAULT);
    // The spin arrows stop at 10000, though storeEmailConfig accepts typed ports up to 65535.
    SendDlgItemMessageA(dlg, IDC_EMC_PORT_SPIN, UDM_SETRANGE32, 0, kSmtpPortSpinMax);
    setItemText(dlg, IDC_EMC_PORT, f.portText);
    setChecked(dlg, IDC_EMC_SECURE, f.secure);
    SendDlgItemMessageA(dlg, IDC_EMC_SECURITY, CB_ADDSTRING, 0, LPARAM("SSL"));
    SendDlgItemMessageA(dlg, IDC_EMC_SECURITY, CB_ADDSTRING, 0, LPARAM("TLS"));
    SendDlgItemMessageA(dlg, IDC_EMC_SECURITY, CB_SETCURSEL, f.security == 2 ? 1 : 0, 0);
    setItemText(dlg, IDC_EMC_PROFILE, f.profile);
    setItemText(dlg, IDC_EMC_PROFILE_PASS, f.profilePassword);
    SendDlgItemMessageA(dlg, IDC_EMC_PROFILE_PASS, EM_SETMODIFY, FALSE, 0);
    setItemText(dlg, IDC_EMC_PROFILE_PASS_NOTICE, kPasswordEnterAgainNotice);
    setChecked(dlg, IDC_EMC_OMIT_PREFIX, f.omitPrefix);
    // Sets the initial shown and enabled state for the loaded values.
    applyView(dlg, d);
}

void bringToForeground(HWND w) {
    if (!w) return;
    SetForegroundWindow(w);
    SetActiveWindow(w);
}

// OK: true when the dialog may end (the fields are stored then).
bool okPressed(HWND dlg, const ConfigData& d) {
    EmailConfigForm f = readForm(dlg, d);
    AppSettings& s = appSettings();
    // The question appears only under the OAuth conditions with no token store for the typed From.
    // Yes moves focus to Get Authorization and keeps the dialog open; No stores as usual.
    if (okAsksForAuthorization(f, s.google.forceoauth2,
                               fileExists(tokenStorePath(d.host->dataFolder, f.from))) &&
        showMessage(kNotAuthorizedQuestion, PromptButtons::YesNo, PromptIcon::Question) ==
            PromptAnswer::Yes) {
        HWND button = GetDlgItem(dlg, IDC_EMC_GET_AUTH);
        // With lParam TRUE, wParam is the handle of the control to focus.
        SendMessageA(dlg, WM_NEXTDLGCTL, WPARAM(button), TRUE);
        return false;
    }
    storeEmailConfig(f, s);
    return true;
}

INT_PTR CALLBACK configProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    // d is null for messages that arrive before WM_INITDIALOG stores the pointer, hence the null
    // check in WM_COMMAND.
    auto* d = reinterpret_cast<ConfigData*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        d = reinterpret_cast<ConfigData*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(d));
        fillConfig(dlg, *d);
        return TRUE;
    case WM_COMMAND: {
        if (!d) return FALSE;
        int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            if (okPressed(dlg, *d)) EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_EMC_HELP:
            if (d->host->help) d->host->help();
            return TRUE;
        case IDC_EMC_SUBJECT:
            // The subject dialog writes straight into the settings, so the flag records that
            // change even if this dialog is later cancelled.
            if (openDefaultSubject(*d->host, dlg, d->eventType)) d->subjectsStored = true;
            return TRUE;
        case IDC_EMC_GET_AUTH:
            if (d->host->getAuthorization) {
                d->host->getAuthorization(dlg, itemText(dlg, IDC_EMC_FROM));
                // Once the callback returns, the owner and then this dialog are raised, and
                // applyView refreshes the Authorized status.
                bringToForeground(GetWindow(dlg, GW_OWNER));
                bringToForeground(dlg);
                applyView(dlg, *d);
            }
            return TRUE;
        case IDC_EMC_MAPI:
        case IDC_EMC_DIRECT:
        case IDC_EMC_OAUTH:
        case IDC_EMC_AUTH:
        case IDC_EMC_PORT_DEFAULT:
        case IDC_EMC_PORT_SPECIFY:
        case IDC_EMC_SECURE:
            // Only clicks change the view; other button notifications are ignored.
            if (code == BN_CLICKED) applyView(dlg, *d);
            return TRUE;
        case IDC_EMC_SERVER:
        case IDC_EMC_FROM:
        case IDC_EMC_PASS:
        case IDC_EMC_PROFILE_PASS:
            // Server edits change OAuth eligibility, From edits change the authorization status,
            // and password edits hide their notices.
            if (code == EN_CHANGE) applyView(dlg, *d);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// ---- Default E-Mail Subject ----

struct SubjectData {
    const EmailConfigHost* host;
    SubjectTemplates templates;
};

INT_PTR CALLBACK subjectProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* d = reinterpret_cast<SubjectData*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        d = reinterpret_cast<SubjectData*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, LONG_PTR(d));
        for (const char* name : kSubjectTypeNames)
            SendDlgItemMessageA(dlg, IDC_SUBJ_TYPE, CB_ADDSTRING, 0, LPARAM(name));
        // kSubjectTypeNames is added in index order, so current selects the matching combo item.
        SendDlgItemMessageA(dlg, IDC_SUBJ_TYPE, CB_SETCURSEL, WPARAM(d->templates.current), 0);
        limit(dlg, IDC_SUBJ_TEXT, int(kSubjectTemplateMax));
        setItemText(dlg, IDC_SUBJ_TEXT, d->templates.text[d->templates.current]);
        return TRUE;
    case WM_COMMAND: {
        if (!d) return FALSE;
        int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDC_SUBJ_TYPE:
            if (code == CBN_SELCHANGE) {
                // CB_GETCURSEL may report no selection as -1, which switchSubjectType ignores.
                int index = int(SendDlgItemMessageA(dlg, IDC_SUBJ_TYPE, CB_GETCURSEL, 0, 0));
                switchSubjectType(d->templates, itemText(dlg, IDC_SUBJ_TEXT), index);
                setItemText(dlg, IDC_SUBJ_TEXT, d->templates.text[d->templates.current]);
            }
            return TRUE;
        case IDOK:
            // Writes straight into the live settings; Cancel discards the working copy.
            storeSubjectTemplates(d->templates, itemText(dlg, IDC_SUBJ_TEXT), appSettings().mapi);
            EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case IDC_SUBJ_HELP:
            if (d->host->help) d->host->help();
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// Maps a base dialog id through the host's callback, or keeps it when none is set.
int variant(const EmailConfigHost& host, int base) { return host.dialogId ? host.dialogId(base) : base; }

}  // namespace

bool openEmailConfiguration(const EmailConfigHost& host, HWND owner, int32_t eventType) {
    ConfigData d{&host, eventType, {}};
    bool ok = DialogBoxParamA(host.instance, MAKEINTRESOURCEA(variant(host, IDD_EMAIL_CONFIG)), owner,
                              configProc, LPARAM(&d)) == IDOK;
    // True even after Cancel when the nested subject dialog stored templates.
    return ok || d.subjectsStored;
}

bool openDefaultSubject(const EmailConfigHost& host, HWND owner, int32_t eventType) {
    // The working copy is rebuilt from the current settings each time the dialog opens.
    SubjectData d{&host, subjectTemplatesFor(appSettings().mapi, eventType)};
    return DialogBoxParamA(host.instance, MAKEINTRESOURCEA(variant(host, IDD_DEFAULT_SUBJECT)), owner,
                           subjectProc, LPARAM(&d)) == IDOK;
}

}  // namespace tavrin
