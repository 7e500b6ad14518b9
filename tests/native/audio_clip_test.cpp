// The audio clip of a reminder: the clip's file name (nothing of an event's
// name can lead it out of the clip folder), the recorder's quoted command
// line, and every way through the question and the two recorders, against a
// scripted platform that records what it is asked to do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mail/audio_clip.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The four folders in the order the cases use them: the data folder that the clip folder goes
// under, the system folder that both recorders are started from, the Windows folder that the
// Sysnative path is built under, and the Documents folder where the file picker opens.
const ClipFolders kFolders{"C:\\Data\\", "C:\\Windows\\system32\\", "C:\\Windows\\", "C:\\Users\\me\\Documents"};
const Date kToday{6, 15, 2024};
// This is what audioClipPath gives for "Mary" on kToday: the data folder, then "Attached Audio
// Clips", then the name, then month_day_year with no zero padding.
const std::string kClip = "C:\\Data\\Attached Audio Clips\\Mary_6_15_2024.wav";

// Every character that could name a folder, drive or device, or break a line, becomes one
// underscore in the same place. Dots, spaces and non-ASCII letters stay. So "..\..\Windows\evil"
// keeps its dots but loses every separator and cannot climb out of the folder. An empty name still
// gets the date after its underscore.
TEST(AudioClipName, PathCharactersNeverLeaveTheClipFolder) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"Mary", "Mary_6_15_2024.wav"},
        {"Mary Smith", "Mary Smith_6_15_2024.wav"},
        {"..\\..\\Windows\\evil", ".._.._Windows_evil_6_15_2024.wav"},
        {"a/b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i_6_15_2024.wav"},
        {"C:\\temp\\x", "C__temp_x_6_15_2024.wav"},
        {"line\r\nbreak\ttab", "line__break_tab_6_15_2024.wav"},
        {"Café", "Café_6_15_2024.wav"},
        {"", "_6_15_2024.wav"},
    };
    // Streaming c.name into the expectation tags a failure with the input that caused it.
    for (const auto& c : cases)
        EXPECT_EQ(audioClipPath("C:\\Data\\", c.name, kToday), std::string("C:\\Data\\Attached Audio Clips\\") + c.file)
            << c.name;
    // A second folder and date show that both come from the arguments: {12, 1, 2025} is month,
    // day, year and ends the name as "_12_1_2025".
    EXPECT_EQ(audioClipPath("D:\\x\\", "Bob", {12, 1, 2025}), "D:\\x\\Attached Audio Clips\\Bob_12_1_2025.wav");
}

// Both the program and the clip are quoted, so a space in either stays inside one argument, and
// /new goes between them. The Sysnative path is built under the Windows folder, not the system
// folder.
TEST(AudioClipName, TheRecorderIsStartedByFullPathWithTheClipQuoted) {
    EXPECT_EQ(classicRecorderPath(kFolders), "C:\\Windows\\system32\\sndrec32.exe");
    EXPECT_EQ(classicRecorderCommandLine("C:\\Windows\\system32\\sndrec32.exe", "C:\\My Data\\a b.wav"),
              "\"C:\\Windows\\system32\\sndrec32.exe\" /new \"C:\\My Data\\a b.wav\"");
    EXPECT_EQ(newerRecorderPath(kFolders), "C:\\Windows\\system32\\SoundRecorder.exe");
    EXPECT_EQ(newerRecorderSysnativePath(kFolders), "C:\\Windows\\Sysnative\\SoundRecorder.exe");
}

// Answers from a script and logs every call.
class ScriptedRecorder : public ClipRecorderPlatform {
public:
    // The first member is the yes to recording and the second is "do not ask again". The default
    // is yes, and keep asking.
    ClipQuestion answer{true, false};
    bool folderOk = true;
    // start takes values from the front. Once the list is empty, every further start returns 2,
    // which the cases use as "recorder not there".
    std::vector<uint32_t> startResults;   // one per start, 0 = started
    // saved is what fileExists answers after the classic recorder closes, and vista decides
    // whether the newer recorder is tried at all.
    bool ready = true, windowFound = true, saved = true, vista = true;
    // A nullopt here stands for a cancelled file pick.
    std::optional<std::string> picked = std::string("C:\\Users\\me\\Documents\\memo.wav");
    // Every override except vistaOrLater and errorText logs one entry here, so each case can
    // compare the whole order of calls.
    std::vector<std::string> calls;

    ClipQuestion ask(const std::string& name) override {
        calls.push_back("ask " + name);
        return answer;
    }
    bool ensureFolder(const std::string& f) override {
        calls.push_back("folder " + f);
        return folderOk;
    }
    bool fileExists(const std::string& p) override {
        calls.push_back("exists " + p);
        return saved;
    }
    // The log entry joins the program and the command line with " | ", the form kClassic and the
    // other expected lines are written in.
    uint32_t start(const std::string& program, const std::string& line) override {
        calls.push_back("start " + program + " | " + line);
        if (startResults.empty()) return 2;
        uint32_t r = startResults.front();
        startResults.erase(startResults.begin());
        return r;
    }
    bool waitUntilReady() override {
        calls.push_back("ready");
        return ready;
    }
    bool findWindowTitled(const std::string& part) override {
        calls.push_back("find " + part);
        return windowFound;
    }
    void showInstructionsUntilEnd() override { calls.push_back("instructions"); }
    void waitForExit() override { calls.push_back("wait"); }
    bool vistaOrLater() override { return vista; }
    std::optional<std::string> pickSoundFile(const std::string& folder) override {
        calls.push_back("pick " + folder);
        return picked;
    }
    // Turning a code into "system error N" lets the shown messages be matched exactly.
    std::string errorText(uint32_t code) override { return "system error " + std::to_string(code); }
};

// The classic recorder gets /new and the clip on its command line. The newer recorder, in both of
// its places, gets only its own quoted path.
const std::string kClassic = "start C:\\Windows\\system32\\sndrec32.exe | \"C:\\Windows\\system32\\sndrec32.exe\" /new \"" + kClip + "\"";
const std::string kNewer = "start C:\\Windows\\system32\\SoundRecorder.exe | \"C:\\Windows\\system32\\SoundRecorder.exe\"";
const std::string kSysnative = "start C:\\Windows\\Sysnative\\SoundRecorder.exe | \"C:\\Windows\\Sysnative\\SoundRecorder.exe\"";
const std::string kFolder = "folder C:\\Data\\Attached Audio Clips";
// Shown once the classic recorder has failed to start, before the newer recorder is tried.
const std::string kAfterOk =
    "After you press 'OK' a \"Sound Recorder\" window will appear.  Use this to record and save your audio "
    "message.  When you are done, close Sound Recorder.";
// Shown after the newer recorder exits and before the picker opens, because that recorder does not
// save to kClip.
const std::string kSelect =
    "After you press 'OK' please select the audio message you just saved, so that Tavrin can attach it to your email";
// The failure message quotes the command line of the last recorder tried.
std::string couldNotStart(const std::string& line) {
    return "Could not start Sound Recorder.\nCommand line was:\n\n" + line +
           "\n\nMake sure you have Sound Recorder installed on your computer.";
}

TEST(AudioClip, EveryWayThroughTheQuestionAndTheRecorders) {
    // Skipping past " | " (3 characters) leaves only the command line, which couldNotStart quotes.
    const std::string classicLine = kClassic.substr(kClassic.find(" | ") + 3);
    const std::string sysnativeLine = kSysnative.substr(kSysnative.find(" | ") + 3);
    struct Case {
        const char* what;
        // Each script is a captureless lambda, so it converts to this plain function pointer.
        void (*script)(ScriptedRecorder&);
        std::optional<std::string> clip;
        bool stopAsking;
        std::vector<std::string> calls;
        std::vector<std::string> shown;
    } cases[] = {
        {"No", [](ScriptedRecorder& r) { r.answer = {false, false}; }, std::nullopt, false, {"ask Mary"}, {}},
        {"No, do not ask again", [](ScriptedRecorder& r) { r.answer = {false, true}; }, std::nullopt, true,
         {"ask Mary"}, {}},
        {"Yes, do not ask again: still records", [](ScriptedRecorder& r) { r.answer = {true, true}; r.startResults = {0}; },
         kClip, true,
         {"ask Mary", kFolder, kClassic, "ready", "find Mary_6_15_2024.wav", "instructions", "exists " + kClip}, {}},
        {"classic recorder, saved", [](ScriptedRecorder& r) { r.startResults = {0}; }, kClip, false,
         {"ask Mary", kFolder, kClassic, "ready", "find Mary_6_15_2024.wav", "instructions", "exists " + kClip}, {}},
        {"classic recorder, closed without saving", [](ScriptedRecorder& r) { r.startResults = {0}; r.saved = false; },
         std::nullopt, false,
         {"ask Mary", kFolder, kClassic, "ready", "find Mary_6_15_2024.wav", "instructions", "exists " + kClip}, {}},
        {"the folder cannot be made", [](ScriptedRecorder& r) { r.folderOk = false; }, std::nullopt, false,
         {"ask Mary", kFolder},
         {"Failed to create folder for storing audio file attachment:\n\nC:\\Data\\Attached Audio Clips"}},
        {"never ready for input", [](ScriptedRecorder& r) { r.startResults = {0}; r.ready = false; }, std::nullopt,
         false, {"ask Mary", kFolder, kClassic, "ready"}, {"Wait for input idle error."}},
        {"no recorder window", [](ScriptedRecorder& r) { r.startResults = {0}; r.windowFound = false; }, std::nullopt,
         false, {"ask Mary", kFolder, kClassic, "ready", "find Mary_6_15_2024.wav"},
         {"Failed to find Sound Recorder window."}},
        {"newer recorder, file picked", [](ScriptedRecorder& r) { r.startResults = {2, 0}; },
         std::string("C:\\Users\\me\\Documents\\memo.wav"), false,
         {"ask Mary", kFolder, kClassic, kNewer, "wait", "pick C:\\Users\\me\\Documents"}, {kAfterOk, kSelect}},
        {"newer recorder through Sysnative, pick cancelled",
         [](ScriptedRecorder& r) { r.startResults = {2, 2, 0}; r.picked = std::nullopt; }, std::nullopt, false,
         {"ask Mary", kFolder, kClassic, kNewer, kSysnative, "wait", "pick C:\\Users\\me\\Documents"},
         {kAfterOk, kSelect}},
        {"no recorder at all", [](ScriptedRecorder& r) { r.startResults = {2, 3, 5}; }, std::nullopt, false,
         {"ask Mary", kFolder, kClassic, kNewer, kSysnative},
         {kAfterOk, "system error 5", couldNotStart(sysnativeLine)}},
        {"no classic recorder before Vista", [](ScriptedRecorder& r) { r.startResults = {2}; r.vista = false; },
         std::nullopt, false, {"ask Mary", kFolder, kClassic}, {"system error 2", couldNotStart(classicLine)}},
    };
    // Each case gets a fresh TestEnv, so t.prompt.shown holds only the messages shown by this run.
    for (const auto& c : cases) {
        TestEnv t;
        ScriptedRecorder r;
        c.script(r);
        // The result carries the clip path, or nullopt when there is nothing to attach, and
        // whether to stop asking. A yes with "do not ask again" still records and still returns
        // stopAsking.
        ClipResult got = recordAudioClip(r, kFolders, "Mary", kToday);
        EXPECT_EQ(got.clip, c.clip) << c.what;
        EXPECT_EQ(got.stopAsking, c.stopAsking) << c.what;
        EXPECT_EQ(r.calls, c.calls) << c.what;
        EXPECT_EQ(t.prompt.shown, c.shown) << c.what;
    }
}

}  // namespace
