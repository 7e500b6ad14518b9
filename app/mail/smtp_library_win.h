// The Windows loader of the mail library: "smtpsend.dll" beside the program.
#pragma once

#include <memory>

#include "app/mail/mail_delivery.h"

namespace tavrin {

// Loads "smtpsend.dll" from the executable's folder and finds "send_mail".
// Shows "Missing backslash: smtpsend.dll", or the system's message and then
// "Failed to load smtpsend.dll" / "Failed to get smtpsend.dll functions", and
// gives nullptr. The library is freed with the returned object.
std::unique_ptr<SmtpLibrary> loadSmtpLibrary();

}  // namespace tavrin
