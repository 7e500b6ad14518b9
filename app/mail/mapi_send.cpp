/*
 * Implements the Simple MAPI route over the SimpleMapi seam. sendViaSimpleMapi loads the library
 * and logs on with the log-on dialog allowed. It then composes the body, splits the recipients,
 * adds the optional attachment and recorded clip, and sends. It maps each result code to either a
 * retry (false) or done (true). forwardFileByMapi follows the same pattern with the file as the
 * only content. After a successful log-on, every exit path logs off.
 */
#include "app/mail/mapi_send.h"

#include "common/env.h"

namespace tavrin {

std::string mapiErrorText(uint32_t code) {
    static const struct {
        uint32_t code;
        const char* text;
    } table[] = {
        {2, "One or more unspecified errors occurred.\nNo message was sent. "},
        {3, "There was no default logon, and the user failed to log on successfully when the logon "
            "dialog box was displayed.\nNo message was sent. "},
        {5, "There was insufficient memory to proceed.\nNo message was sent. "},
        {9, "There were too many file attachments.\nNo message was sent. "},
        {10, "There were too many recipients.\nNo message was sent. "},
        {11, "The specified attachment was not found.\nNo message was sent. "},
        {12, "The specified attachment could not be opened.\nNo message was sent. "},
        {14, "A recipient did not appear in the address list.\nNo message was sent. "},
        {15, "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC.\nNo message was sent. "},
        {18, "The text in the message was too large.\nNo message was sent. "},
        {21, "A recipient matched more than one of the recipient descriptor structures and "
             "MAPI_DIALOG was not set.\nNo message was sent."},
        {25, "One or more recipients were invalid or did not resolve to any address. "},
    };
    // A linear search over the table; any code not listed gets the generic text.
    for (const auto& row : table)
        if (row.code == code) return row.text;
    return "Unknown Error.\nNo message was sent. ";
}

bool sendViaSimpleMapi(const SimpleMapiLoader& loader, const StoredEvent& e, int32_t eventIndex,
                       const MailContext& ctx) {
    std::unique_ptr<SimpleMapi> mapi = loader ? loader() : nullptr;
    if (!mapi) return false;
    // Any nonzero log-on code is a failure; nothing has been logged on, so no log-off is owed.
    if (mapi->logon(ctx.mapi.name, ctx.mapi.pass, true) != 0) {
        showMessage("MAPI Login Failed.\nPlease properly configure your MAPI mail server.");
        return false;
    }
    // The guard's destructor logs off on every return after this point, including the
    // cancellations below.
    struct LogOff {
        SimpleMapi& m;
        ~LogOff() { m.logoff(); }
    } logOff{*mapi};

    std::optional<std::string> body = composeBody(e, eventIndex, ctx.today, ctx.formats);
    // A cancelled composition returns false, so the reminder is tried again at the next alarm.
    if (!body) return false;

    MapiOutgoing msg;
    msg.body = *body;
    msg.to = splitRecipients(fieldText(e.ev.emailTo), ctx.mapi.notusingpref != 0);
    if (e.ev.emailAttachEnabled) {
        std::string path = fieldText(e.ev.emailAttachFile);
        std::vector<uint8_t> bytes;
        // The file is read only to prove it can be opened; the bytes are dropped, and the path is
        // attached.
        if (env().fs->readAll(path, bytes) == FileSystem::ReadResult::Ok) {
            msg.attachments.push_back(path);
        } else if (showMessage("Could not open attachment file:\n\"" + path +
                                   "\"\n\nContinue sending E-mail without attachment?",
                               PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) {
            // Any answer but Yes abandons the send as not sent.
            return false;
        }
    }
    // A clip is offered only when the event asks for the compose dialog, askWav is on and a
    // recorder exists; without a clip the message goes without it.
    if (e.ev.emailPrompt && ctx.askWav && ctx.recordClip) {
        std::optional<std::string> clip = ctx.recordClip(e);
        if (clip) msg.attachments.push_back(*clip);
    }
    msg.subject = composeSubject(e, ctx.mapi.defSubject, ctx.today, ctx.formats);
    msg.dialog = e.ev.emailPrompt != 0;

    uint32_t rc = mapi->send(msg);
    if (rc == 0) return true;
    // A fault inside the mail client is reported and treated as not sent.
    if (rc == kMapiFault) {
        showMessage("Caught error while sending email using MAPI", PromptButtons::Ok,
                    PromptIcon::Warning);
        return false;
    }
    // A user cancel (code 1) asks whether to retry: Yes returns false so the next alarm tries
    // again, and No returns true so the reminder is not repeated.
    if (rc == 1) {
        // No counts as sent, so that the reminder is not repeated.
        return showMessage("Sending of mail cancelled.\nNo message was sent.\nWould you like to try "
                           "and send this mail again later?",
                           PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::No;
    }
    showMessage(mapiErrorText(rc), PromptButtons::Ok, PromptIcon::Warning);
    return false;
}

bool forwardFileByMapi(const SimpleMapiLoader& loader, const AppSettings::Mapi& mapi,
                       const std::string& path) {
    std::unique_ptr<SimpleMapi> client = loader ? loader() : nullptr;
    if (!client) {
        showMessage("Unable to initialize Simple MAPI", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    // The log-on runs without the log-on dialog.
    if (client->logon(mapi.name, mapi.pass, false) != 0) {
        showMessage("MAPI Login Failed.\nPlease properly configure your MAPI mail server.");
        return false;
    }
    MapiOutgoing msg;
    msg.attachments.push_back(path);
    msg.dialog = true;
    uint32_t rc = client->send(msg);
    // The session is closed before the code is examined, so every outcome below has already logged
    // off.
    client->logoff();
    if (rc == 0) return true;
    // A user cancel (code 1) fails silently; other codes show their text.
    if (rc == kMapiFault)
        showMessage("Caught error while sending email using MAPI", PromptButtons::Ok, PromptIcon::Warning);
    else if (rc != 1)
        showMessage(mapiErrorText(rc), PromptButtons::Ok, PromptIcon::Warning);
    return false;
}

}  // namespace tavrin
