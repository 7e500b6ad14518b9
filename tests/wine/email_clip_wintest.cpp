// The audio clip of an e-mail reminder in the real program under Wine: the
// E-Mail page's Test of an event that wants the compose dialog goes to the
// mail client (the Simple MAPI stand-in) and first asks "Attach WAV Prompt",
// titled with the event's name. Yes starts the classic recorder (the sound
// recorder stand-in, put in the system folder) by its full path with the
// clip's path quoted, the clip's file name cleaned of path characters; the
// recording instructions stay beside it until it ends, and the saved clip is
// attached. "Do Not Ask Again" stores prompts/askwav = 0. Without the
// classic recorder the newer one runs and the user picks the saved file in
// "Browse for Sound File"; without any recorder the user is told so and the
// message goes without a clip.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/logic/commands.h"
#include "common/calendar_file.h"
#include "driver/driver.h"
#include "driver/mail_setup.h"
#include "resources/dialogs/email_clip_ids.h"
#include "resources/dialogs/event_info_ids.h"

using namespace tavrin;
using namespace tavrin::driver;

namespace {

constexpr DWORD kWait = 30000;
const char kName[] = "Dentist: Dr/Lee";
const char kClipFile[] = "Dentist_ Dr_Lee_6_15_2024.wav";

// The stand-in's log writes a backslash as two.
std::string logged(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

std::string itemText(HWND dlg, int id) {
    char t[512] = {};
    GetDlgItemTextA(dlg, id, t, sizeof t);
    return t;
}

std::string windowTitle(HWND w) {
    char t[512] = {};
    GetWindowTextA(w, t, sizeof t);
    return t;
}

class EmailClip : public ::testing::Test {
protected:
    void SetUp() override {
        folder = buildSubfolder("email_clip_e2e");
        ASSERT_FALSE(folder.empty()) << "TAVRIN_BUILD is not set";
        cal = folder + "\\mydata.bdy";
        clock = folder + "\\clock.txt";
        mapiLog = folder + "\\mapi_log.txt";
        recorderLog = folder + "\\recorder_log.txt";
        DeleteFileA(mapiLog.c_str());
        DeleteFileA(recorderLog.c_str());
        char path[MAX_PATH] = {};
        GetSystemDirectoryA(path, MAX_PATH);
        recorder = std::string(path) + "\\sndrec32.exe";
        newerRecorder = std::string(path) + "\\SoundRecorder.exe";
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path)));
        clips = std::string(path) + "\\Tavrin\\Attached Audio Clips";
        clip = clips + "\\" + kClipFile;
        DeleteFileA(clip.c_str());
        ASSERT_TRUE(setMapiFlag("1"));
        setPreference("prompts", "askexit", 0);
        setPreference("prompts", "newversionfreq", 0);
        setPreference("prompts", "askwav", 1);
        setPreference("startup", "hidden", 0);
        setPreference("startup", "safestartup", 0);
        setPreference("folders", "cleanonexit", 0);
        setPreference("mapi", "usesmtp", 0);
        setPreference("mapi2", "notusingpref", 0);
        setPreferenceText("mapi", "name", "");
        setPreferenceText("mapi", "pass", "");
        setPreferenceText("mapi", "def_subj2", "Scheduled Event: <Name>");
        const char* now = "2024-06-15 08:00";
        writeFile(clock, std::vector<uint8_t>(now, now + strlen(now)));
        SetEnvironmentVariableA("TAVRIN_TEST_CLOCK", clock.c_str());
        SetEnvironmentVariableA("TAVRIN_MAPI_LOG", mapiLog.c_str());
        SetEnvironmentVariableA("TAVRIN_MAPI_PASSWORD", "");
        SetEnvironmentVariableA("TAVRIN_TEST_RECORDER_LOG", recorderLog.c_str());
        EventTable t;
        defaultCategories(t);
        Event e;
        newEvent(e, 6, 20, 2024, -1);
        setField(e.name, kName);
        e.type = Scheduled;
        e.alarmAtStartup = 0;
        e.emailEnabled = 1;
        e.emailPrompt = 1;   // the compose dialog: the mail client's way
        setField(e.emailTo, "a@example.org");
        e.setAckThroughDate({6, 14, 2024});
        e.ackStampMonth = 6, e.ackStampDay = 14, e.ackStampYear = 2024;
        addEvent(t, e, "", {});
        ASSERT_TRUE(writeFile(cal, serializeCalendar(t)));
    }
    void TearDown() override {
        if (program && program->running()) {
            EXPECT_EQ(exitTavrin(*program, main, kWait), 0);
        }
        DeleteFileA(recorder.c_str());
        DeleteFileA(newerRecorder.c_str());
        for (const char* v : {"TAVRIN_TEST_CLOCK", "TAVRIN_MAPI_LOG", "TAVRIN_MAPI_PASSWORD",
                              "TAVRIN_TEST_RECORDER_LOG", "TAVRIN_TEST_RECORDER_SAVE"})
            SetEnvironmentVariableA(v, nullptr);
    }
    void installRecorder() { ASSERT_TRUE(CopyFileA(windowsPath(RECORDER_STANDIN).c_str(), recorder.c_str(), FALSE)); }
    void start() {
        program = startOnCalendar(windowsPath(CLIP_PROGRAM), cal, main);
        ASSERT_TRUE(main);
    }
    // The Event Information dialog on the event with its E-Mail page shown.
    HWND openEmailPage(HWND& page) { return openEventEmailPage(*program, main, page, kWait); }
    void press(HWND dlg, int id) { PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dlg, id))); }
    // The stand-in's log once it holds n lines.
    std::vector<std::string> mapiLogOf(size_t n) {
        waitFor([&] { return fileLines(mapiLog).size() >= n; }, kWait);
        return fileLines(mapiLog);
    }
    // The send line's attachments.
    static std::string files(const std::string& send) {
        size_t a = send.find(" files="), b = send.find(" body=");
        return a == std::string::npos || b == std::string::npos ? "<none>" : send.substr(a + 7, b - a - 7);
    }

    std::string folder, cal, clock, mapiLog, recorderLog, recorder, newerRecorder, clips, clip;
    std::unique_ptr<Process> program;
    HWND main = nullptr;
};

}  // namespace

TEST_F(EmailClip, YesRecordsTheClipAndAttachesIt) {
    installRecorder();
    start();
    HWND page = nullptr;
    HWND event = openEmailPage(page);
    ASSERT_TRUE(event && page);
    press(page, IDC_EMAIL_TEST);

    HWND ask = waitForDialog(*program, kName, kWait);
    ASSERT_TRUE(ask) << "no \"Attach WAV Prompt\" titled with the event's name";
    EXPECT_EQ(itemText(ask, IDC_WAV_LINE1), "Would you like to record an audio");
    EXPECT_EQ(itemText(ask, IDC_WAV_LINE2), "clip to attach to your e-mail?");
    EXPECT_EQ(itemText(ask, IDYES), "&Yes");
    EXPECT_EQ(itemText(ask, IDNO), "&No");
    EXPECT_EQ(itemText(ask, IDC_WAV_DONT_ASK), "Do Not Ask Again");
    EXPECT_EQ(SendDlgItemMessageA(ask, IDC_WAV_DONT_ASK, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    press(ask, IDYES);

    // The recorder runs, started by its full path with the clip's path.
    HWND instructions = waitForDialog(*program, "Recording Instructions", kWait);
    ASSERT_TRUE(instructions);
    EXPECT_EQ(itemText(instructions, IDC_REC_STEP0), "Recording Instructions:");
    EXPECT_EQ(itemText(instructions, IDC_REC_STEP1), "1) Record Message");
    EXPECT_EQ(itemText(instructions, IDC_REC_STEP2), "- press record button");
    EXPECT_EQ(itemText(instructions, IDC_REC_STEP3), "- speak into microphone");
    EXPECT_EQ(itemText(instructions, IDC_REC_STEP4), "- press stop button");
    EXPECT_EQ(itemText(instructions, IDC_REC_STEP5), "2) Select \"File/Save\" ");
    EXPECT_EQ(itemText(instructions, IDC_REC_STEP6), "3) Select \"File/Exit\" ");
    std::vector<std::string> ran = fileLines(recorderLog);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0], recorder + "|/new|" + clip);
    HWND recorderWindow = FindWindowA("TavrinTestSoundRecorder", nullptr);
    ASSERT_TRUE(recorderWindow);
    EXPECT_EQ(windowTitle(recorderWindow), std::string(kClipFile) + " - Sound Recorder");
    // Beside the recorder, not over it.
    RECT a{}, b{}, overlap{};
    GetWindowRect(recorderWindow, &a);
    GetWindowRect(instructions, &b);
    EXPECT_FALSE(IntersectRect(&overlap, &a, &b));
    // Still there while the recorder runs; gone once it ends.
    Sleep(1000);
    EXPECT_TRUE(IsWindow(instructions));
    PostMessageA(recorderWindow, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(instructions); }, kWait));

    std::vector<std::string> got = mapiLogOf(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].rfind("send session=", 0), 0u) << got[1];
    EXPECT_NE(got[1].find(" flags=9 "), std::string::npos) << got[1];
    EXPECT_EQ(files(got[1]), logged(clip));
    std::vector<uint8_t> wav = readFile(clip);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(preferenceInt("prompts", "askwav", -5), 1);

    press(event, IDCANCEL);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(event); }, kWait));
}

// A recording that was never saved attaches nothing the mail client would
// refuse; "Do Not Ask Again" with No stores the setting and the next test
// message is not asked about.
TEST_F(EmailClip, NoWithDoNotAskAgainIsStoredAndAnUnsavedRecordingAttachesNothing) {
    installRecorder();
    SetEnvironmentVariableA("TAVRIN_TEST_RECORDER_SAVE", "0");
    start();
    HWND page = nullptr;
    HWND event = openEmailPage(page);
    ASSERT_TRUE(event && page);

    press(page, IDC_EMAIL_TEST);
    HWND ask = waitForDialog(*program, kName, kWait);
    ASSERT_TRUE(ask);
    press(ask, IDYES);
    HWND instructions = waitForDialog(*program, "Recording Instructions", kWait);
    ASSERT_TRUE(instructions);
    HWND recorderWindow = FindWindowA("TavrinTestSoundRecorder", nullptr);
    ASSERT_TRUE(recorderWindow);
    PostMessageA(recorderWindow, WM_CLOSE, 0, 0);
    std::vector<std::string> got = mapiLogOf(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(files(got[1]), "");
    EXPECT_FALSE(fileExists(clip));

    press(page, IDC_EMAIL_TEST);
    ask = waitForDialog(*program, kName, kWait);
    ASSERT_TRUE(ask);
    SendDlgItemMessageA(ask, IDC_WAV_DONT_ASK, BM_CLICK, 0, 0);
    press(ask, IDNO);
    got = mapiLogOf(6);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(files(got[4]), "");
    EXPECT_TRUE(waitFor([&] { return preferenceInt("prompts", "askwav", -5) == 0; }, kWait));
    EXPECT_EQ(fileLines(recorderLog).size(), 1u);

    press(page, IDC_EMAIL_TEST);
    got = mapiLogOf(9);
    ASSERT_EQ(got.size(), 9u);
    EXPECT_FALSE(waitForDialog(*program, kName, 500));
    EXPECT_EQ(fileLines(recorderLog).size(), 1u);

    press(event, IDCANCEL);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(event); }, kWait));
}

// Only the newer recorder: it is started by its full path without
// arguments after a notice; once it has ended the user picks the saved
// message in "Browse for Sound File", and that file is attached.
TEST_F(EmailClip, TheNewerRecorderIsFollowedByAFilePick) {
    ASSERT_TRUE(CopyFileA(windowsPath(RECORDER_STANDIN).c_str(), newerRecorder.c_str(), FALSE));
    const std::string memo = folder + "\\memo.wav";
    writeFile(memo, {'R', 'I', 'F', 'F'});
    start();
    HWND page = nullptr;
    HWND event = openEmailPage(page);
    ASSERT_TRUE(event && page);
    press(page, IDC_EMAIL_TEST);
    HWND ask = waitForDialog(*program, kName, kWait);
    ASSERT_TRUE(ask);
    press(ask, IDYES);

    MessageBoxInfo box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "After you press 'OK' a \"Sound Recorder\" window will appear.  Use this to record and "
                        "save your audio message.  When you are done, close Sound Recorder.");
    answer(box, IDOK);
    HWND recorderWindow = nullptr;
    ASSERT_TRUE(waitFor([&] { return (recorderWindow = FindWindowA("TavrinTestSoundRecorder", nullptr)) != nullptr; },
                        kWait));
    EXPECT_EQ(fileLines(recorderLog), std::vector<std::string>{newerRecorder});
    // Nothing more until the recorder has ended.
    EXPECT_FALSE(waitForMessageBox(*program, 1000).window);
    PostMessageA(recorderWindow, WM_CLOSE, 0, 0);
    box = waitForMessageBox(*program, kWait);
    ASSERT_TRUE(box.window);
    EXPECT_EQ(box.text, "After you press 'OK' please select the audio message you just saved, so that Tavrin can "
                        "attach it to your email");
    answer(box, IDOK);
    HWND pick = waitForDialog(*program, "Browse for Sound File", kWait);
    ASSERT_TRUE(pick);
    ASSERT_TRUE(chooseFileInDialog(pick, memo));

    std::vector<std::string> got = mapiLogOf(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(files(got[1]), logged(memo));

    press(event, IDCANCEL);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(event); }, kWait));
}

// No recorder on the machine: the newer recorder's notice, the system's
// message and the command line that failed; the mail goes without a clip.
TEST_F(EmailClip, WithoutARecorderTheUserIsToldAndTheMailGoesWithoutAClip) {
    start();
    HWND page = nullptr;
    HWND event = openEmailPage(page);
    ASSERT_TRUE(event && page);
    press(page, IDC_EMAIL_TEST);
    HWND ask = waitForDialog(*program, kName, kWait);
    ASSERT_TRUE(ask);
    press(ask, IDYES);

    char windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryA(windows, MAX_PATH);
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        MessageBoxInfo box = waitForMessageBox(*program, kWait);
        ASSERT_TRUE(box.window) << "message " << i;
        shown.push_back(box.text);
        answer(box, IDOK);
    }
    EXPECT_EQ(shown[0], "After you press 'OK' a \"Sound Recorder\" window will appear.  Use this to record and "
                        "save your audio message.  When you are done, close Sound Recorder.");
    EXPECT_FALSE(shown[1].empty());   // the system's text of the error
    EXPECT_EQ(shown[2], "Could not start Sound Recorder.\nCommand line was:\n\n\"" + std::string(windows) +
                            "\\Sysnative\\SoundRecorder.exe\"\n\nMake sure you have Sound Recorder installed on "
                            "your computer.");
    std::vector<std::string> got = mapiLogOf(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(files(got[1]), "");
    EXPECT_TRUE(fileLines(recorderLog).empty());

    press(event, IDCANCEL);
    EXPECT_TRUE(waitFor([&] { return !IsWindow(event); }, kWait));
}
