// The Gmail helper on Windows: starting "GSMTP.exe" by its full path and
// waiting for it, its signature checks, the "Get Gmail Authorization" window,
// and the wait for a token before a direct send (messages keep being
// dispatched meanwhile, so the windows stay responsive).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/mail/email_config_win.h"
#include "app/mail/gmail_token.h"

namespace tavrin {

// The Authenticode signature of the file is present and trusted.
bool authenticodeValid(const std::string& path);
// The file's SHA-256 equals the pinned one (64 hexadecimal digits, any case).
bool sha256Matches(const std::string& path, const std::string& pinnedHex);

// The platform of a token run with the given signature check.
GmailHelperPlatform windowsGmailHelperPlatform(std::function<bool(const std::string&)> signatureCheck);

// "Get Gmail Authorization": starts the run and closes when it has finished
// (or at once when it could not start; Cancel closes it, the run goes on).
void runGmailAuthorization(const EmailConfigHost& host, HWND owner, const GmailHelperPlatform& platform,
                           const std::string& programFolder, const std::string& from);

// Before a direct send: starts the run and waits while it goes, at most
// waitSeconds, then takes the token it left ("" when none).
std::string waitForGmailToken(const GmailHelperPlatform& platform, const std::string& programFolder,
                              const std::string& dataFolder, const std::string& from, int waitSeconds);

}  // namespace tavrin
