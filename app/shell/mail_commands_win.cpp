// The program's e-mail set-up and sending: the context every message is
// composed in, the E-Mail Configuration dialog (saved at once after OK), the
// e-mail page's Test, and the sender the alarm windows use.
#include "shell_win.h"

#include "app/alarms/alarm_actions.h"
#include "app/mail/email_config_win.h"
#include "app/mail/mail_delivery.h"
#include "app/mail/mail_test_win.h"
#include "app/mail/mapi_send.h"
#include "app/mail/simple_mapi_win.h"
#include "app/mail/smtp_library_win.h"
#include "app/views/views_win.h"

namespace tavrin::shell {

namespace {

EmailConfigHost emailConfigHost(Program& p) {
    EmailConfigHost h;
    h.instance = p.instance;
    h.dialogId = [](int base) { return dialogId(base); };
    h.dataFolder = p.dataFolder;
    h.help = [] { openHelpContents(*g_program); };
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
