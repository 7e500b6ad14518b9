/*
 * Portable core of the Gmail token run: it quotes the command line, reads the helper's token file,
 * decides on OAuth, and runs the helper through GmailTokenRun::start. start checks its
 * preconditions on the caller's thread and sets running_. It then gives copies of the platform and
 * paths to a worker, which checks the signature, removes any old token, runs the helper and clears
 * running_. gmailTokenRun() holds the one instance, so a second start while running_ is set is
 * refused.
 */
#include "app/mail/gmail_token.h"

#include <vector>

#include "app/mail/email_config.h"
#include "common/env.h"

namespace tavrin {

namespace {

// An all-blank string gives ""; otherwise spaces, tabs, CR and LF are stripped at both ends, e.g.
// " 1\r" gives "1".
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// An empty folder stays empty, so the helper path becomes the bare "GSMTP.exe".
std::string withBackslash(const std::string& folder) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
    return folder + "\\";
}

constexpr char kCannotRun[] = "Unable to run GSMTP module to obtain Gmail access token";

}  // namespace

std::string quoteArgument(const std::string& raw) {
    std::string arg;
    for (char c : raw)
        if (c != '\r' && c != '\n' && c != '\0') arg += c;
    // Non-empty text without blanks or quotes goes out unquoted; empty text becomes "" so it still
    // counts as one argument.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // 2n+1 backslashes: the n before the quote are doubled, and one more escapes the quote
        // itself.
        if (c == '"') out.append(backslashes * 2 + 1, '\\');
        else out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Trailing backslashes are doubled so that the closing quote is not escaped.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

std::string gsmtpCommandLine(const std::string& exePath, const std::string& from) {
    return "\"" + exePath + "\" " + std::to_string(kGsmtpRequestNumber) + " " + quoteArgument(from);
}

std::string takeSaslToken(const std::string& path) {
    std::vector<uint8_t> bytes;
    // The file is removed whatever the read gave, so a token is never read twice.
    FileSystem::ReadResult r = env().fs->readAll(path, bytes);
    env().fs->remove(path);
    if (r != FileSystem::ReadResult::Ok) return std::string();
    // Splits at LF only; trimmed later drops each line's CR. A trailing LF adds one empty line.
    std::vector<std::string> lines(1);
    for (uint8_t b : bytes) {
        if (b == '\n') lines.emplace_back();
        else lines.back() += char(b);
    }
    std::string token;
    // Both of the first two lines must read "1"; otherwise the token stays empty.
    if (lines.size() >= 3 && trimmed(lines[0]) == "1" && trimmed(lines[1]) == "1") token = trimmed(lines[2]);
    // The file held a secret: the copy in memory goes too.
    for (auto& b : bytes) b = 0;
    // A token longer than 1023 characters is dropped entirely, not cut short.
    if (token.size() > 1023) token.clear();
    return token;
}

bool oauthApplies(const AppSettings::Mapi& mapi, int32_t forceoauth2, bool tokenStoreExists) {
    // useoauth2 must be exactly 1, and the other two conditions must hold as well.
    return mapi.useoauth2 == 1 && oauthEligible(mapi.server, forceoauth2) && tokenStoreExists;
}

bool GmailTokenRun::start(const GmailHelperPlatform& platform, const std::string& programFolder,
                          const std::string& dataFolder, const std::string& from) {
    if (running_.load()) {
        showMessage("Authorization is already in progress.\n\nFinish authorization in browser window, "
                    "or wait 5 minutes for timeout and then try again.");
        return false;
    }
    // A platform without a dotNetPresent function counts as lacking .NET.
    if (!platform.dotNetPresent || !platform.dotNetPresent()) {
        showMessage("This feature requires Microsoft .NET Framework 4.5.\n\nPlease download/install "
                    "from Microsoft and then try again.");
        return false;
    }
    // Set before the worker exists, so a second start made in the meantime is refused. The worker,
    // or the thread-failure path below, clears it.
    running_ = true;
    const std::string exe = withBackslash(programFolder) + "GSMTP.exe";
    const std::string folder = oauthFolder(dataFolder);
    const std::string token = saslTokenPath(dataFolder);
    // The worker gets its own copies of the platform and strings because the caller's may be gone
    // before it runs.
    GmailHelperPlatform p = platform;
    auto work = [this, p, exe, folder, token, from] {
        if (!p.signatureValid || !p.signatureValid(exe)) {
            // A helper that is not ours is never started.
            showMessage(kCannotRun, PromptButtons::Ok, PromptIcon::Warning);
        } else {
            if (p.makeFolder) p.makeFolder(folder);
            // The old token file is removed first, so that a token from an earlier run is not
            // taken for this one.
            env().fs->remove(token);
            uint32_t error = 0;
            // A helper that started and then failed still counts as success here; messages appear
            // only when it could not be started.
            if (!p.runAndWait(exe, gsmtpCommandLine(exe, from), folder, error)) {
                if (p.systemMessage) showMessage(p.systemMessage(error), PromptButtons::Ok, PromptIcon::Warning);
                showMessage(kCannotRun, PromptButtons::Ok, PromptIcon::Warning);
            }
        }
        // Cleared at the end of every path the worker takes; running() reads this flag.
        running_ = false;
    };
    uint32_t error = 0;
    // No worker exists on this path to clear the flag, so it is reset here.
    if (!platform.startThread || !platform.startThread(work, error)) {
        running_ = false;
        if (platform.systemMessage) showMessage(platform.systemMessage(error), PromptButtons::Ok, PromptIcon::Warning);
        showMessage("Unable to create thread", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    return true;
}

GmailTokenRun& gmailTokenRun() {
    // A function-local static, built on the first call and shared by every caller.
    static GmailTokenRun run;
    return run;
}

}  // namespace tavrin
