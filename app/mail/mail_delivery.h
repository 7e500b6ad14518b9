// Sending a reminder: which way it leaves and, for the direct way, the whole
// run through the mail library ("smtpsend.dll"). The library is loaded for
// each message and freed afterwards; the platform supplies the loader.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/mail/mail_compose.h"
#include "smtpsend/smtp_send_request.h"

namespace tavrin {

// One loaded mail library. send fills the body and token slots from the
// strings (which outlive the call) and returns "send_mail"'s result.
class SmtpLibrary {
public:
    virtual ~SmtpLibrary() = default;
    virtual int send(SmtpSendRequest& req, const std::string& body, const std::string& token) = 0;
};
// Loads the library; on failure it has shown its messages and gives nullptr.
using SmtpLibraryLoader = std::function<std::unique_ptr<SmtpLibrary>()>;

struct MailContext {
    AppSettings::Mapi mapi{};
    Date today;
    MailFormats formats = MailFormats::defaults();
    // The OAuth access token for a direct send ("" = none); null when the
    // platform has no helper.
    std::function<std::string()> oauthToken;
    // prompts/askwav: before a message whose event asks for the compose
    // dialog, offer to record an audio clip; recordClip asks and records
    // (null when the platform has no recorder) and gives the clip's path.
    bool askWav = false;
    std::function<std::optional<std::string>(const StoredEvent&)> recordClip;
};

// Where a dialog can watch the library's status text while it works: the
// block's status field while "send_mail" runs, null otherwise.
using StatusBoard = std::atomic<const char*>;

struct SmtpSendResult {
    bool sent = false;
    std::string status;   // the library's last status text
};

// A message ready for "send_mail": the library loaded, the block filled, the
// body composed. The block's password (and the token) are wiped when it goes.
struct PreparedSmtpSend {
    std::unique_ptr<SmtpLibrary> library;
    SmtpSendRequest req{};
    std::string body;
    std::string token;
    PreparedSmtpSend() = default;
    PreparedSmtpSend(const PreparedSmtpSend&) = delete;
    PreparedSmtpSend& operator=(const PreparedSmtpSend&) = delete;
    ~PreparedSmtpSend();
};

// The steps that may ask the user (a failed load's messages, the include
// file's question): on the user-interface thread. Null when nothing is to be
// sent.
std::unique_ptr<PreparedSmtpSend> prepareSmtpSend(const SmtpLibraryLoader& loader, const StoredEvent& e,
                                                  int32_t eventIndex, const MailContext& ctx);
// Calls "send_mail" and frees the library; shows nothing, so it may run on a
// worker thread. The board points at the block's status while it runs.
SmtpSendResult performSmtpSend(PreparedSmtpSend& p, StatusBoard* board);
// A failed send's report: the library's status text (warning).
void reportSmtpFailure(const SmtpSendResult& result);

// Loads the library, composes the body and subject, fills the request and
// calls "send_mail". With reportFailure a failed send shows the library's
// status text (warning); a cancelled composition or a failed load sends
// nothing. The password travels only inside the request block.
SmtpSendResult sendViaSmtpLibrary(const SmtpLibraryLoader& loader, const StoredEvent& e,
                                  int32_t eventIndex, const MailContext& ctx, bool reportFailure,
                                  StatusBoard* board = nullptr);

// The Simple MAPI way, supplied by the platform (false = not sent).
using MapiSender = std::function<bool(const StoredEvent& e, int32_t eventIndex)>;

// The reminder of the alarm window and of the e-mail page's Test: the mail
// library when sending directly is chosen and possible, else Simple MAPI.
// False leaves the event's sent date as it is, so that the next alarm tries
// again.
bool sendReminderEmail(const StoredEvent& e, int32_t eventIndex, const MailContext& ctx,
                       const SmtpLibraryLoader& loader, const MapiSender& mapi);

}  // namespace tavrin
