// The program's e-mail set-up and sending: the context every message is
// composed in, the E-Mail Configuration dialog (saved at once after OK), the
// e-mail page's Test, and the sender the alarm windows use.
#include "shell_win.h"

#include "app/alarms/alarm_actions.h"
#include "app/mail/audio_clip.h"
#include "app/mail/audio_clip_win.h"
#include "app/mail/email_config.h"
#include "app/mail/email_config_win.h"
#include "app/mail/gmail_helper_win.h"
#include "app/mail/gmail_token.h"
#include "app/mail/mail_delivery.h"
#include "app/mail/mail_test_win.h"
#include "app/mail/mapi_send.h"
#include "app/mail/simple_mapi_win.h"
#include "app/mail/smtp_library_win.h"
#include "app/views/views_win.h"

namespace tavrin::shell {

namespace {

bool fileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The Gmail helper is started only when its signature checks out: the
// shipped program wants a trusted Authenticode signature; the test build
// compares the file with the SHA-256 its tests pin (TAVRIN_TEST_GSMTP_SHA256).
GmailHelperPlatform gmailHelperPlatform() {
#ifdef TAVRIN_TEST_HOOKS
    return windowsGmailHelperPlatform([](const std::string& exe) {
        char pin[80] = {};
        DWORD n = GetEnvironmentVariableA("TAVRIN_TEST_GSMTP_SHA256", pin, sizeof pin);
        return n > 0 && n < sizeof pin && sha256Matches(exe, pin);
    });
#else
    return windowsGmailHelperPlatform(authenticodeValid);
#endif
}

EmailConfigHost emailConfigHost(Program& p) {
    EmailConfigHost h;
    h.instance = p.instance;
    h.dialogId = [](int base) { return dialogId(base); };
    h.dataFolder = p.dataFolder;
    h.help = [] { openHelpKeyword(*g_program, "e-mail profile options"); };
    h.getAuthorization = [](HWND owner, const std::string& from) {
        Program& q = *g_program;
        runGmailAuthorization(emailConfigHost(q), owner, gmailHelperPlatform(), q.programFolder, from);
        // The helper worked in the browser: the program comes back to the front.
        SetForegroundWindow(q.mainWindow);
    };
    return h;
}

MapiSender mapiSender(const MailContext& ctx) {
    return [ctx](const StoredEvent& e, int32_t index) { return sendViaSimpleMapi(loadSimpleMapi, e, index, ctx); };
}

}  // namespace

MailContext mailContext() {
    MailContext ctx;
    ctx.mapi = appSettings().mapi;
    ctx.today = today();
    ctx.formats.shortDate = [](const Date& d) { return shortDate(d); };
    ctx.formats.timeFormat = views::localeTimeFormat;
    ctx.oauthToken = [] {
        Program& p = *g_program;
        const AppSettings& s = appSettings();
        if (!oauthApplies(s.mapi, s.google.forceoauth2, fileExists(tokenStorePath(p.dataFolder, s.mapi.from))))
            return std::string();
        return waitForGmailToken(gmailHelperPlatform(), p.programFolder, p.dataFolder, s.mapi.from,
                                 s.mapi.oauthWaitSeconds);
    };
    ctx.askWav = appSettings().prompts.askwav != 0;
    // The clip's question and recorder over the window the user works in;
    // "Do Not Ask Again" is stored at once.
    ctx.recordClip = [](const StoredEvent& e) -> std::optional<std::string> {
        Program& p = *g_program;
        HWND owner = GetActiveWindow();
        if (!owner) owner = p.mainWindow;
        auto recorder = windowsClipRecorder(p.instance, owner, [](int base) { return dialogId(base); });
        ClipResult r = recordAudioClip(*recorder, windowsClipFolders(p.dataFolder), fieldText(e.ev.name), today());
        if (r.stopAsking) {
            appSettings().prompts.askwav = 0;
            savePreferences(p);
        }
        return r.clip;
    };
    return ctx;
}

void configureEmail(HWND owner, int32_t eventType) {
    Program& p = *g_program;
    if (openEmailConfiguration(emailConfigHost(p), owner, eventType)) savePreferences(p);
}

bool testEmail(HWND owner, const StoredEvent& work) {
    MailContext ctx = mailContext();
    return runEmailTest(emailConfigHost(*g_program), owner, work, ctx, loadSmtpLibrary, mapiSender(ctx));
}

// An alarm's e-mail reminder leaves through the mail library when sending
// directly is chosen and possible, else through Simple MAPI; a reminder that
// was not sent leaves the sent date alone so that the next alarm tries again.
void installReminderMailer() {
    setReminderMailer([](void*, const EventTable& table, int32_t index) {
        if (index < 0 || index >= table.count()) return ReminderMailResult::Failed;
        MailContext ctx = mailContext();
        const StoredEvent& e = table.events[size_t(index)];
        const bool sent = sendReminderEmail(e, index, ctx, loadSmtpLibrary, mapiSender(ctx));
        return sent ? ReminderMailResult::Sent : ReminderMailResult::Failed;
    });
}

}  // namespace tavrin::shell
