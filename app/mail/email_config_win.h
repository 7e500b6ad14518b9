// The "E-Mail Configuration" and "Default E-Mail Subject" dialogs on Windows:
// thin procedures over email_config.h. Both edit appSettings(); the caller
// saves the preferences after a true return.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tavrin {

struct EmailConfigHost {
    HINSTANCE instance = nullptr;
    std::function<int(int base)> dialogId;   // the dialog-size variant of a dialog
    std::string dataFolder;                  // where the OAuth helper keeps its files
    std::function<void()> help;              // the help file at "e-mail profile options"
    // Runs the "Get Gmail Authorization" dialog for the From address over the
    // owner; null leaves the button disabled.
    std::function<void(HWND owner, const std::string& from)> getAuthorization;
};

// The E-Mail Configuration dialog for an event type (1..4); true when OK
// stored the fields into appSettings(), or its "Default E-Mail Subject"
// dialog stored the templates.
bool openEmailConfiguration(const EmailConfigHost& host, HWND owner, int32_t eventType);

// The Default E-Mail Subject dialog; true when OK stored the four templates.
bool openDefaultSubject(const EmailConfigHost& host, HWND owner, int32_t eventType);

}  // namespace tavrin
