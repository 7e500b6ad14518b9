#include "app/mail/mail_delivery.h"

#include <cstring>

#include "app/mail/smtp_request.h"
#include "common/env.h"

namespace tavrin {

namespace {
void wipe(char* p, size_t n) {
    volatile char* v = p;
    while (n--) *v++ = 0;
}
}  // namespace

SmtpSendResult sendViaSmtpLibrary(const SmtpLibraryLoader& loader, const StoredEvent& e,
                                  int32_t eventIndex, const MailContext& ctx, bool reportFailure,
                                  StatusBoard* board) {
    SmtpSendResult result;
    std::unique_ptr<SmtpLibrary> library = loader ? loader() : nullptr;
    if (!library) return result;
    std::optional<std::string> body = composeBody(e, eventIndex, ctx.today, ctx.formats);
    if (!body) return result;
    std::string subject = composeSubject(e, ctx.mapi.defSubject, ctx.today, ctx.formats);

    SmtpSendRequest req;
    fillSmtpRequest(req, ctx.mapi, fieldText(e.ev.emailTo), subject);
    if (board) board->store(req.status);
    int rc = library->send(req, *body, std::string());
    if (board) board->store(nullptr);
    library.reset();
    result.status = std::string(req.status, strnlen(req.status, sizeof req.status));
    // The block held the password in clear: it goes before the block does.
    wipe(req.password, sizeof req.password);
    result.sent = rc == 1;
    if (!result.sent && reportFailure)
        showMessage(result.status.empty() ? "The e-mail could not be sent." : result.status,
                    PromptButtons::Ok, PromptIcon::Warning);
    return result;
}

bool sendReminderEmail(const StoredEvent& e, int32_t eventIndex, const MailContext& ctx,
                       const SmtpLibraryLoader& loader, const MapiSender& mapi) {
    if (chooseMailRoute(e.ev, ctx.mapi.usesmtp) == MailRoute::SmtpLibrary)
        return sendViaSmtpLibrary(loader, e, eventIndex, ctx, true).sent;
    return mapi ? mapi(e, eventIndex) : false;
}

}  // namespace tavrin
