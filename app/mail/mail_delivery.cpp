/*
 * Sends a reminder either through the loaded mail library or through the platform's Simple MAPI
 * callback. The library route has two steps: prepareSmtpSend loads the library, composes the
 * message and fills the request block, and performSmtpSend then calls the library and unloads it.
 * The prepared object must reach performSmtpSend intact, and sendViaSmtpLibrary chains the two
 * steps on one thread. The password lives only in the request block, which is zeroed right after
 * the send and again when the prepared object is destroyed; the token is zeroed at destruction as
 * well.
 */
#include "app/mail/mail_delivery.h"

#include <cstring>

#include "app/mail/smtp_request.h"
#include "common/env.h"

namespace tavrin {

namespace {
// Writes go through a volatile pointer so the compiler cannot drop the zeroing as dead stores just
// before the memory is freed.
void wipe(char* p, size_t n) {
    volatile char* v = p;
    while (n--) *v++ = 0;
}
}  // namespace

PreparedSmtpSend::~PreparedSmtpSend() {
    // The block held the password in clear: it goes before the block does.
    wipe(req.password, sizeof req.password);
    // An empty token has nothing to wipe, so the empty string is never indexed.
    if (!token.empty()) wipe(&token[0], token.size());
}

std::unique_ptr<PreparedSmtpSend> prepareSmtpSend(const SmtpLibraryLoader& loader, const StoredEvent& e,
                                                  int32_t eventIndex, const MailContext& ctx) {
    auto p = std::make_unique<PreparedSmtpSend>();
    // A null loader counts as a failed load, and null is returned with nothing sent.
    p->library = loader ? loader() : nullptr;
    if (!p->library) return nullptr;
    // A body with no value (a cancelled composition) stops here, before the subject or the request
    // block is built.
    std::optional<std::string> body = composeBody(e, eventIndex, ctx.today, ctx.formats);
    if (!body) return nullptr;
    p->body = std::move(*body);
    std::string subject = composeSubject(e, ctx.mapi.defSubject, ctx.today, ctx.formats);
    // fillSmtpRequest clears the whole block first, so nothing from its default state carries
    // over.
    fillSmtpRequest(p->req, ctx.mapi, fieldText(e.ev.emailTo), subject);
    // Without a helper the token stays empty, and the Windows library's send then skips attaching
    // it.
    if (ctx.oauthToken) p->token = ctx.oauthToken();
    return p;
}

SmtpSendResult performSmtpSend(PreparedSmtpSend& p, StatusBoard* board) {
    SmtpSendResult result;
    // Without a library the result is the default: not sent, with an empty status.
    if (!p.library) return result;
    // The board shows the status field only while send_mail runs and is cleared before the library
    // is freed, so a poller never reads it at any other time.
    if (board) board->store(p.req.status);
    int rc = p.library->send(p.req, p.body, p.token);
    if (board) board->store(nullptr);
    p.library.reset();
    // strnlen bounds the copy by the field's size even if the library left the field unterminated.
    result.status = std::string(p.req.status, strnlen(p.req.status, sizeof p.req.status));
    wipe(p.req.password, sizeof p.req.password);
    // Only a return code of 1 counts as sent.
    result.sent = rc == 1;
    return result;
}

void reportSmtpFailure(const SmtpSendResult& result) {
    // An empty status falls back to a generic text.
    showMessage(result.status.empty() ? "The e-mail could not be sent." : result.status,
                PromptButtons::Ok, PromptIcon::Warning);
}

SmtpSendResult sendViaSmtpLibrary(const SmtpLibraryLoader& loader, const StoredEvent& e,
                                  int32_t eventIndex, const MailContext& ctx, bool reportFailure,
                                  StatusBoard* board) {
    std::unique_ptr<PreparedSmtpSend> p = prepareSmtpSend(loader, e, eventIndex, ctx);
    // A failed preparation is not reported here: the loader has already shown its messages, or the
    // composition was cancelled.
    if (!p) return SmtpSendResult{};
    SmtpSendResult result = performSmtpSend(*p, board);
    if (!result.sent && reportFailure) reportSmtpFailure(result);
    return result;
}

bool sendReminderEmail(const StoredEvent& e, int32_t eventIndex, const MailContext& ctx,
                       const SmtpLibraryLoader& loader, const MapiSender& mapi) {
    if (chooseMailRoute(e.ev, ctx.mapi.usesmtp) == MailRoute::SmtpLibrary)
        return sendViaSmtpLibrary(loader, e, eventIndex, ctx, true).sent;
    // Without a MAPI sender the reminder counts as not sent.
    return mapi ? mapi(e, eventIndex) : false;
}

}  // namespace tavrin
