// The Gmail authorization helper ("GSMTP.exe" beside the program): its
// command line, the one run a process may have going, and the access token it
// leaves in "SASLtoken.txt", which is deleted as soon as it has been read.
// The platform starts the helper, waits for it and checks its signature.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "app/settings/app_settings.h"

namespace tavrin {

constexpr int kGsmtpRequestNumber = 975;

// One argument as the C runtime's command-line parser reads it back: quoted
// when it holds blanks or quotes (or is empty), with quotes and the
// backslashes before them escaped. Line breaks are removed.
std::string quoteArgument(const std::string& arg);
// "\"<full path>\" 975 <From>": the helper started by its full path.
std::string gsmtpCommandLine(const std::string& exePath, const std::string& from);

// Reads the token file and deletes it at once: the third line (trimmed) when
// the first two lines are "1"; "" otherwise or when there is no file.
std::string takeSaslToken(const std::string& path);

// A send uses OAuth when it is chosen, the server qualifies and the helper
// already holds a token store for the From address.
bool oauthApplies(const AppSettings::Mapi& mapi, int32_t forceoauth2, bool tokenStoreExists);

// What a token run needs of the platform.
struct GmailHelperPlatform {
    std::function<bool()> dotNetPresent;
    // The helper's code signature (Authenticode in the shipped program).
    std::function<bool(const std::string& exePath)> signatureValid;
    // Runs work on a new thread; false when no thread could be created (the
    // system's error code in error).
    std::function<bool(std::function<void()> work, uint32_t& error)> startThread;
    std::function<bool(const std::string& folder)> makeFolder;
    // Starts the program in the folder and waits for its end; false when it
    // could not be started (the system's error code in error).
    std::function<bool(const std::string& exePath, const std::string& commandLine,
                       const std::string& folder, uint32_t& error)> runAndWait;
    std::function<std::string(uint32_t error)> systemMessage;
};

// The process's one token run (getGmailToken). Messages go through the
// Prompt seam, from the worker where the run has them.
class GmailTokenRun {
public:
    // True when the helper's run started on its worker.
    bool start(const GmailHelperPlatform& platform, const std::string& programFolder,
               const std::string& dataFolder, const std::string& from);
    bool running() const { return running_.load(); }

private:
    std::atomic<bool> running_{false};
};
GmailTokenRun& gmailTokenRun();

}  // namespace tavrin
