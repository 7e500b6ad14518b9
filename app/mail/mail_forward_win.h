// "Forward by E-mail" on Windows: the mail client gets the exported file on a
// worker thread of its own, which shows its messages from there.
#pragma once

#include <string>

#include "app/settings/app_settings.h"

namespace tavrin {

// Starts the worker; false (after the system's message and "Unable to create
// thread") when it could not be started.
bool forwardFileInBackground(const AppSettings::Mapi& mapi, const std::string& path);

}  // namespace tavrin
