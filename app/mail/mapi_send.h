// Sending a reminder through the user's mail client with Simple MAPI: log-on,
// the message with its recipients and attachment, the compose dialog when the
// event asks for it, and every result code's text. The platform supplies the
// library behind the SimpleMapi seam (loaded at run time, freed after use).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/mail/mail_delivery.h"

namespace tavrin {

struct MapiOutgoing {
    std::string subject;
    std::string body;
    std::vector<MailRecipient> to;
    std::vector<std::string> attachments;   // paths, in order
    bool dialog = false;                    // show the client's compose dialog
};

// Result codes of the library (0 = success, 1 = the user cancelled). A fault
// inside the mail client while sending comes back as kMapiFault.
constexpr uint32_t kMapiFault = 0xFFFFFFFFu;

class SimpleMapi {
public:
    virtual ~SimpleMapi() = default;
    // A new session with the profile (empty = the default), with or without
    // the log-on dialog; the code of the library.
    virtual uint32_t logon(const std::string& profile, const std::string& password,
                           bool allowDialog) = 0;
    virtual uint32_t send(const MapiOutgoing& message) = 0;
    virtual void logoff() = 0;
};
// Loads the library; nullptr when it cannot be loaded (no message shown).
using SimpleMapiLoader = std::function<std::unique_ptr<SimpleMapi>()>;

// The text shown for a result code other than 0 and 1.
std::string mapiErrorText(uint32_t code);

// The Simple MAPI way of a reminder: true = sent (or the user declined to
// send it again later), false = to be tried again at the next alarm.
bool sendViaSimpleMapi(const SimpleMapiLoader& loader, const StoredEvent& e, int32_t eventIndex,
                       const MailContext& ctx);

// "Forward by E-mail": a new message in the mail client's compose dialog
// with empty subject and body and the file as its only attachment. Logs on
// without the log-on dialog. Shows "Unable to initialize Simple MAPI" when the
// library cannot be loaded, the log-on failure and any send error's text.
// True when the mail client took the message.
bool forwardFileByMapi(const SimpleMapiLoader& loader, const AppSettings::Mapi& mapi,
                       const std::string& path);

}  // namespace tavrin
