// The e-mail page's Test on Windows: with the direct way the "E-Mail Test in
// Progress" window runs the mail library on a worker thread and shows the
// library's status text while it works; otherwise the Simple MAPI way runs at
// once.
#pragma once

#include <windows.h>

#include "app/mail/email_config_win.h"
#include "app/mail/mail_delivery.h"

namespace tavrin {

// True when the test message was sent.
bool runEmailTest(const EmailConfigHost& host, HWND owner, const StoredEvent& work,
                  const MailContext& ctx, const SmtpLibraryLoader& loader, const MapiSender& mapi);

}  // namespace tavrin
