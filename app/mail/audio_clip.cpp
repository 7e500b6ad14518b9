/*
 * Builds the clip's file name and the recorder command lines, and runs the whole recording
 * exchange through ClipRecorderPlatform. recordAudioClip asks first and keeps the "Do Not Ask
 * Again" answer whatever happens next. It then makes sure the clip folder exists and starts the
 * classic recorder on the clip's path. If that start fails on Vista or later, it tries the newer
 * recorder from the system folder, then through Sysnative, and the user picks the saved file
 * afterwards. Every failure shows a message and returns with no clip.
 */
#include "app/mail/audio_clip.h"

#include "common/env.h"

namespace tavrin {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string clipFileNamePart(const std::string& eventName) {
    std::string out = eventName;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        // Control characters, DEL and the nine reserved characters become '_', so "A/B: C" becomes
        // "A_B_ C".
        if (u < 32 || u == 127 || std::string("\\/:*?\"<>|").find(c) != std::string::npos) c = '_';
    }
    return out;
}

std::string audioClipFolder(const std::string& dataFolder) { return dataFolder + "Attached Audio Clips"; }

std::string audioClipPath(const std::string& dataFolder, const std::string& eventName, const Date& today) {
    // Example: "Mom" on June 5, 2024 gives "<data>Attached Audio Clips\Mom_6_5_2024.wav". The same
    // name on the same day gives the same path.
    return audioClipFolder(dataFolder) + "\\" + clipFileNamePart(eventName) + "_" + std::to_string(today.month) +
           "_" + std::to_string(today.day) + "_" + std::to_string(today.year) + ".wav";
}

std::string classicRecorderPath(const ClipFolders& f) { return f.systemFolder + "sndrec32.exe"; }

std::string classicRecorderCommandLine(const std::string& recorder, const std::string& clipPath) {
    return quoted(recorder) + " /new " + quoted(clipPath);
}

std::string newerRecorderPath(const ClipFolders& f) { return f.systemFolder + "SoundRecorder.exe"; }

std::string newerRecorderSysnativePath(const ClipFolders& f) {
    return f.windowsFolder + "Sysnative\\SoundRecorder.exe";
}

ClipResult recordAudioClip(ClipRecorderPlatform& platform, const ClipFolders& folders,
                           const std::string& eventName, const Date& today) {
    ClipResult result;
    ClipQuestion q = platform.ask(eventName);
    // Set before the answer is checked, so declining still keeps the checkbox choice.
    result.stopAsking = q.dontAskAgain;
    if (!q.record) return result;

    const std::string folder = audioClipFolder(folders.dataFolder);
    if (!platform.ensureFolder(folder)) {
        showMessage("Failed to create folder for storing audio file attachment:\n\n" + folder);
        return result;
    }
    const std::string clip = audioClipPath(folders.dataFolder, eventName, today);
    const std::string classic = classicRecorderPath(folders);
    std::string commandLine = classicRecorderCommandLine(classic, clip);
    uint32_t error = platform.start(classic, commandLine);
    if (error == 0) {
        if (!platform.waitUntilReady()) {
            showMessage("Wait for input idle error.");
            return result;
        }
        // The window is found by the clip's bare file name, the part after the last backslash.
        const std::string name = clip.substr(clip.find_last_of('\\') + 1);
        if (!platform.findWindowTitled(name)) {
            showMessage("Failed to find Sound Recorder window.");
            return result;
        }
        platform.showInstructionsUntilEnd();
        // The clip is attached only if the recorder saved the file.
        if (platform.fileExists(clip)) result.clip = clip;
        return result;
    }

    // Reached only when the classic recorder did not start. The newer recorder's command line is
    // just its quoted path with no clip, so the user picks the saved file afterwards from the
    // documents folder.
    if (platform.vistaOrLater()) {
        showMessage("After you press 'OK' a \"Sound Recorder\" window will appear.  Use this to record and save "
                    "your audio message.  When you are done, close Sound Recorder.");
        std::string newer = newerRecorderPath(folders);
        commandLine = quoted(newer);
        error = platform.start(newer, commandLine);
        // If the copy in the system folder does not start, the one under Sysnative is tried.
        if (error != 0) {
            newer = newerRecorderSysnativePath(folders);
            commandLine = quoted(newer);
            error = platform.start(newer, commandLine);
        }
        if (error == 0) {
            platform.waitForExit();
            showMessage("After you press 'OK' please select the audio message you just saved, so that Tavrin can "
                        "attach it to your email");
            result.clip = platform.pickSoundFile(folders.documentsFolder);
            return result;
        }
    }
    // Reached when the classic start failed on an older system, or when both newer starts failed.
    // The error and the command line shown are those of the last attempt.
    showMessage(platform.errorText(error), PromptButtons::Ok, PromptIcon::Warning);
    showMessage("Could not start Sound Recorder.\nCommand line was:\n\n" + commandLine +
                    "\n\nMake sure you have Sound Recorder installed on your computer.",
                PromptButtons::Ok, PromptIcon::Warning);
    return result;
}

}  // namespace tavrin
