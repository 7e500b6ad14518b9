// The audio clip a reminder sent through the mail client may carry: the
// "Attach WAV Prompt" question, the clip's folder and file name, and the two
// ways of recording (the classic recorder started on the clip's path and
// watched until it ends, or the newer recorder followed by a file pick). The
// platform starts programs, finds windows and shows the dialogs behind
// ClipRecorderPlatform; messages go through the Prompt seam.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/dates.h"

namespace tavrin {

struct ClipQuestion {
    bool record = false;         // "&Yes"
    bool dontAskAgain = false;   // "Do Not Ask Again" was checked on leaving
};

class ClipRecorderPlatform {
public:
    virtual ~ClipRecorderPlatform() = default;
    // The "Attach WAV Prompt" dialog titled with the event's name.
    virtual ClipQuestion ask(const std::string& eventName) = 0;
    // Creates the folder when it is missing; false when it cannot.
    virtual bool ensureFolder(const std::string& folder) = 0;
    virtual bool fileExists(const std::string& path) = 0;
    // Starts a program by its full path with the command line; 0 when it
    // started, else the system's error code. The started process is the one
    // the calls below watch.
    virtual uint32_t start(const std::string& program, const std::string& commandLine) = 0;
    // The started recorder is ready for input; false when the wait fails.
    virtual bool waitUntilReady() = 0;
    // A top-level window whose title contains the text, ignoring case, looked
    // for every 250 ms at most 240 times.
    virtual bool findWindowTitled(const std::string& part) = 0;
    // "Recording Instructions:" beside the recorder, until the recorder ends.
    virtual void showInstructionsUntilEnd() = 0;
    // Waits until the started program ends.
    virtual void waitForExit() = 0;
    virtual bool vistaOrLater() = 0;
    // "Browse for Sound File" in the folder; nullopt when cancelled.
    virtual std::optional<std::string> pickSoundFile(const std::string& folder) = 0;
    // The system's text of an error code.
    virtual std::string errorText(uint32_t code) = 0;
};

struct ClipFolders {
    std::string dataFolder;       // ends with a backslash
    std::string systemFolder;     // ends with a backslash
    std::string windowsFolder;    // ends with a backslash
    std::string documentsFolder;  // the user's documents
};

// The event's name made fit for a file name: every character a path or the
// file system gives a meaning to (\ / : * ? " < > | and control characters)
// becomes '_', so the clip always lands inside the clip folder.
std::string clipFileNamePart(const std::string& eventName);
// DataFolder + "Attached Audio Clips".
std::string audioClipFolder(const std::string& dataFolder);
// "<folder>\<name>_<month>_<day>_<year>.wav".
std::string audioClipPath(const std::string& dataFolder, const std::string& eventName, const Date& today);
// The classic recorder and its command line: the program by full path, the
// path quoted ("<system>sndrec32.exe" /new "<clip>").
std::string classicRecorderPath(const ClipFolders& f);
std::string classicRecorderCommandLine(const std::string& recorder, const std::string& clipPath);
// The newer recorder in the system folder, and its copy reached through
// "Sysnative" (a 32-bit program on a 64-bit system).
std::string newerRecorderPath(const ClipFolders& f);
std::string newerRecorderSysnativePath(const ClipFolders& f);

struct ClipResult {
    std::optional<std::string> clip;   // the file to attach
    bool stopAsking = false;           // "Do Not Ask Again": prompts/askwav becomes 0
};

// The whole question and recording; the clip is attached only when a file is
// there once the recorder has ended (a recording that was never saved adds
// no attachment the mail client would refuse).
ClipResult recordAudioClip(ClipRecorderPlatform& platform, const ClipFolders& folders,
                           const std::string& eventName, const Date& today);

}  // namespace tavrin
