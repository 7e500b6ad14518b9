/*
 * Tests for the calendar's backups: the numbered copy rotated on exit, a copy saved where the user
 * chooses, restore from a chosen file, the move of old data files out of the program folder, the
 * purge of completed events at exit, the File Properties figures, and the preference writes these
 * make. BackupsTest points the backup host at a fake file dialog, which answers with chosen_, and
 * at fake settings, all inside a temporary data folder. TestEnv supplies a scripted prompt that
 * logs each message, and a file system fake whose failAtCall makes the Nth file call fail. The
 * restore tests use that to check that any failure leaves memory and disk as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/settings/app_settings.h"
#include "app/settings/pref_store.h"
#include "app/store/backup_prefs.h"
#include "app/store/backups.h"
#include "common/calendar_file.h"
#include "common/occurrence.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The three %d are the event count of the restore file, the count now open, and the restore file's
// count again. printed fills them in that order.
const char* kRestoreQuestion =
    "The file you are about to restore has %d events in it.\n\nYou currently have %d events "
    "open, which will be permanently deleted and replaced with the %d events from the restore "
    "file.\n\nContinue with the restore?\nPress 'Yes' to continue.\nPress 'No' to cancel.";

// snprintf stops at 1023 characters, which the question with three small numbers stays well under.
std::string printed(const char* pattern, int a, int b, int c) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

std::string unableText(const std::string& path) {
    return "Error - Unable to Restore.\n\n" + path + "\n\nThis file could not be restored.";
}

// Scheduled one-time event on the given date, acknowledged through ackThrough. An ackThrough a day
// before the event leaves it not yet acknowledged.
StoredEvent oneTime(const char* name, const Date& on, const Date& ackThrough) {
    StoredEvent s;
    newEvent(s, on.month, on.day, on.year, -1);
    setField(s.ev.name, name);
    s.ev.type = Scheduled;
    s.ev.frequency = OneTime;
    s.ev.setAckThroughDate(ackThrough);
    return s;
}

void add(EventTable& t, const StoredEvent& s) { addEvent(t, s.ev, s.comment, s.exceptions); }

// Every named event falls on June 20, 2024 and is acknowledged only through June 19. lastUniqueId
// is zeroed before the categories and events are added, and the table is sorted as a loaded one
// would be.
EventTable calendarWith(std::initializer_list<const char*> names) {
    EventTable t;
    t.lastUniqueId = 0;
    defaultCategories(t);
    for (const char* name : names) add(t, oneTime(name, {6, 20, 2024}, {6, 19, 2024}));
    sortEventTable(t);
    return t;
}

std::vector<uint8_t> bytesOfText(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<std::string> namesOf(const EventTable& t) {
    std::vector<std::string> names;
    for (const StoredEvent& s : t.events) names.push_back(fieldText(s.ev.name));
    return names;
}

// Besides the serialized bytes, the password, the encrypted flag and the selection are compared,
// because RestoreTest sets these in memory and a failed restore must keep them.
bool sameTable(const EventTable& a, const EventTable& b) {
    return serializeCalendar(a) == serializeCalendar(b) && a.password.text() == b.password.text() &&
           a.header.encrypted == b.header.encrypted && a.selected == b.selected;
}

// A data folder with a calendar in it, the fakes of the seams, and a host
// whose file dialog answers with `chosen` and whose preference writes land in
// the fake settings.
class BackupsTest : public ::testing::Test {
protected:
    TestEnv env_;
    BackupHostOverride hostSaved_;
    TempDir dir_;
    // With this file name, rotated copies are named Backup/mydataN.bdy next to it.
    std::string dataPath_ = dir_.file("mydata.bdy");
    // An empty chosen_ makes the dialog report a cancel. Anything else is returned as the picked
    // path.
    std::string chosen_;
    int dialogs_ = 0;
    int replaced_ = 0;
    // The last dialog's settings are kept so tests can check its title, filter, extension, folder
    // and save mode.
    BackupFileDialog lastDialog_;

    // resetBackupRun clears the once-per-run rotation mark, so each test starts as a new program
    // run. Resetting the host to a default first means no callback set by another test stays in
    // place.
    void SetUp() override {
        resetBackupRun();
        BackupHost& host = backupHost();
        host = BackupHost{};
        host.folders = &platformFolderOps();
        host.chooseFile = [this](const BackupFileDialog& d, std::string& path) {
            ++dialogs_;
            lastDialog_ = d;
            if (chosen_.empty()) return false;
            path = chosen_;
            return true;
        };
        // Preference writes are keyed "section/key", the same form setting() and the settings maps
        // are read with.
        host.writeInt = [this](const std::string& s, const std::string& k, int32_t v) {
            env_.settings.ints[s + "/" + k] = v;
        };
        host.writeText = [this](const std::string& s, const std::string& k, const std::string& v) {
            env_.settings.texts[s + "/" + k] = v;
        };
        host.calendarReplaced = [this] { ++replaced_; };
    }
    void TearDown() override { resetBackupRun(); }

    // operator[] creates a missing key as 0, so a test can read a value that was never written, or
    // assign one.
    int32_t& setting(const std::string& key) { return env_.settings.ints[key]; }

    EventTable saveData(std::initializer_list<const char*> names) {
        EventTable t = calendarWith(names);
        EXPECT_TRUE(saveCalendar(t, dataPath_));
        return t;
    }
};

// ---- rotateBackup -----------------------------------------------------------------

TEST_F(BackupsTest, RotateWritesTheNextNumberAndWrapsAtCount) {
    // The next number is lastindex + 1, or 1 once that would pass count. For example, count 3 with
    // lastindex 3 gives 1. An index above count (7 of 3) or below 1 (-4) also starts again at 1.
    struct Case { int32_t count, lastIndex, expected; };
    const Case cases[] = {
        {3, 0, 1}, {3, 1, 2}, {3, 2, 3}, {3, 3, 1},   // wraps after count
        {3, 7, 1},                                     // count was lowered
        {30, -4, 1},                                   // damaged index
        {30, 29, 30},
    };
    saveData({"Dentist"});
    std::vector<uint8_t> data = readFileBytes(dataPath_);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " lastindex " << c.lastIndex);
        // The Backup folder is removed and the run mark reset before each case, because rotation
        // runs only once per run and a copy left by an earlier case could match by accident.
        std::filesystem::remove_all(dir_.file("Backup"));
        resetBackupRun();
        setting("backup/count") = c.count;
        setting("backup/lastindex") = c.lastIndex;
        EXPECT_TRUE(rotateBackup(dataPath_));
        std::string target = dir_.file("Backup/mydata" + std::to_string(c.expected) + ".bdy");
        EXPECT_EQ(readFileBytes(target), data);
        EXPECT_EQ(setting("backup/lastindex"), c.expected);
        EXPECT_TRUE(env_.prompt.shown.empty());
    }
}

// Four exits with count 3 write numbers 1, 2, 3 and then 1 again. So copy 1 holds "four", copy 3
// holds "three", and no copy 4 exists.
TEST_F(BackupsTest, ThreeRotatingBackupsKeepTheLastThreeExits) {
    setting("backup/count") = 3;
    for (const char* name : {"one", "two", "three", "four"}) {
        resetBackupRun();   // a new program run
        saveData({name});
        EXPECT_TRUE(rotateBackup(dataPath_));
    }
    EventTable t;
    ASSERT_TRUE(loadCalendar(t, dir_.file("Backup/mydata1.bdy"), true));
    EXPECT_EQ(namesOf(t), std::vector<std::string>{"four"});
    ASSERT_TRUE(loadCalendar(t, dir_.file("Backup/mydata3.bdy"), true));
    EXPECT_EQ(namesOf(t), std::vector<std::string>{"three"});
    EXPECT_FALSE(std::filesystem::exists(dir_.file("Backup/mydata4.bdy")));
}

TEST_F(BackupsTest, RotateRunsOncePerRunAndNotWhenDisabled) {
    saveData({"a"});
    // A count of 0 turns rotation off: it returns false and does not even create the Backup
    // folder.
    setting("backup/count") = 0;
    EXPECT_FALSE(rotateBackup(dataPath_));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("Backup")));

    setting("backup/count") = 5;
    EXPECT_TRUE(rotateBackup(dataPath_));    // exit
    // The second call in the same run writes nothing and leaves lastindex at 1.
    EXPECT_FALSE(rotateBackup(dataPath_));   // end of session in the same run
    EXPECT_EQ(setting("backup/lastindex"), 1);
    EXPECT_TRUE(backupRotatedThisRun());
}

TEST_F(BackupsTest, RotateWithoutAFolderInThePathReportsOnlyThat) {
    // A bare file name has no folder to put Backup in. Only this one message is shown.
    EXPECT_FALSE(rotateBackup("mydata.bdy"));
    EXPECT_EQ(env_.prompt.shown, std::vector<std::string>{"No backslash error (13998)"});
}

// The copy over number 1 must not destroy the older copy 1 when its write fails. lastindex must
// stay 3, so the number is not used up, and no message is shown.
TEST_F(BackupsTest, FailedRotationKeepsTheOlderCopyAndTheIndex) {
    saveData({"old"});
    setting("backup/count") = 3;
    setting("backup/lastindex") = 0;
    ASSERT_TRUE(rotateBackup(dataPath_));
    std::vector<uint8_t> firstCopy = readFileBytes(dir_.file("Backup/mydata1.bdy"));
    saveData({"new"});
    setting("backup/lastindex") = 3;   // the next copy goes over number 1
    env_.fs.failAtCall = 2;            // read ok, write fails
    resetBackupRun();
    EXPECT_FALSE(rotateBackup(dataPath_));
    EXPECT_EQ(readFileBytes(dir_.file("Backup/mydata1.bdy")), firstCopy);
    EXPECT_EQ(setting("backup/lastindex"), 3);
    EXPECT_TRUE(env_.prompt.shown.empty());
}

// ---- backupTo ---------------------------------------------------------------------

TEST_F(BackupsTest, BackupCopiesTheFileAndCountsLiveEvents) {
    EventTable t = saveData({"a", "b", "c"});
    // The flag is set only in memory after saving, so the copied file still holds three events
    // while the message counts the table: 2.
    t.events[0].ev.outlookSyncFlags |= 2;   // a tombstone is not counted
    // The dialog opens in the folder stored under folders/bdybackrestore. After success that key
    // holds the chosen file's folder, with a trailing separator.
    env_.settings.texts["folders/bdybackrestore"] = dir_.path();
    std::filesystem::create_directory(dir_.file("keep"));
    chosen_ = dir_.file("keep/copy.bdy");
    ASSERT_TRUE(backupTo(t, dataPath_));
    EXPECT_EQ(readFileBytes(chosen_), readFileBytes(dataPath_));
    EXPECT_TRUE(lastDialog_.save);
    EXPECT_EQ(lastDialog_.title, "Save Backup File As");
    EXPECT_EQ(lastDialog_.filterName, "Tavrin File (*.bdy)");
    EXPECT_EQ(lastDialog_.defaultExtension, "BDY");
    EXPECT_EQ(lastDialog_.initialFolder, dir_.path());
    EXPECT_EQ(env_.prompt.shown, std::vector<std::string>{
        "Backup Completed Successfully.\n\nBackup Saved To:  " + chosen_ +
        "\nBackup Contains 2 Events"});
    EXPECT_EQ(env_.settings.texts["folders/bdybackrestore"], dir_.file("keep/"));
}

TEST_F(BackupsTest, BackupOntoTheDataFileIsRefused) {
    EventTable t = saveData({"a"});
    std::vector<uint8_t> before = readFileBytes(dataPath_);
    // The same-file check must see through path spellings such as "/./". The data file's bytes
    // stay as they were.
    chosen_ = dir_.path() + "/./mydata.bdy";   // the same file under another spelling
    EXPECT_FALSE(backupTo(t, dataPath_));
    EXPECT_EQ(env_.prompt.shown, std::vector<std::string>{
        "Invalid Backup Destination.  Please pick a destination other than the data file "
        "currently in use."});
    EXPECT_EQ(readFileBytes(dataPath_), before);
}

TEST_F(BackupsTest, CancelledOrFailedBackupLeavesTheDestinationAlone) {
    EventTable t = saveData({"a"});
    // A cancelled dialog returns false and shows nothing.
    chosen_.clear();
    EXPECT_FALSE(backupTo(t, dataPath_));
    EXPECT_TRUE(env_.prompt.shown.empty());

    chosen_ = dir_.file("older.bdy");
    writeFileBytes(chosen_, {'b', 'a', 'o', 'l', 'd'});
    // When the write fails, one message is shown that is not the success text, and the old
    // destination keeps its contents.
    env_.fs.failAtCall = 2;   // the write of the copy
    EXPECT_FALSE(backupTo(t, dataPath_));
    ASSERT_EQ(env_.prompt.shown.size(), 1u);
    EXPECT_EQ(env_.prompt.shown[0].find("Backup Completed"), std::string::npos);
    EXPECT_EQ(readFileBytes(chosen_), (std::vector<uint8_t>{'b', 'a', 'o', 'l', 'd'}));
}

// ---- restoreFrom ------------------------------------------------------------------

class RestoreTest : public BackupsTest {
protected:
    EventTable current_;
    std::vector<uint8_t> currentFile_;
    // The backup holds three events against the data file's two, so the question reads 3, 2, 3.
    std::string backupPath_ = dir_.file("saved.bdy");

    void SetUp() override {
        BackupsTest::SetUp();
        current_ = saveData({"mine 1", "mine 2"});
        // In-memory state a failed restore must keep: header, password, selection.
        current_.header.reserved[0] = 7;
        current_.password.assign("in memory only");
        current_.selected = 1;
        currentFile_ = readFileBytes(dataPath_);
        EventTable backup = calendarWith({"old 1", "old 2", "old 3"});
        ASSERT_TRUE(saveCalendar(backup, backupPath_));
        // These two sync state files are deleted by a successful restore and must survive a failed
        // or declined one.
        writeFileBytes(dir_.file("lasthh.snc"), {1});
        writeFileBytes(dir_.file("lastout.snc"), {2});
        chosen_ = backupPath_;
    }

    // "Unchanged" covers the in-memory table, the data file's bytes, the sync file, and that
    // calendarReplaced was never called.
    void expectUnchanged(const EventTable& before) {
        EXPECT_TRUE(sameTable(current_, before));
        EXPECT_EQ(readFileBytes(dataPath_), currentFile_);
        EXPECT_TRUE(std::filesystem::exists(dir_.file("lasthh.snc")));
        EXPECT_EQ(replaced_, 0);
    }
};

// After Yes, the table and the data file equal the backup, the selection is -1, both sync files
// are gone, the host is told once, and the restore mark is cleared.
TEST_F(RestoreTest, YesReplacesTheCalendarAndTheFile) {
    env_.prompt.answers = {PromptAnswer::Yes};
    ASSERT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Restored);
    EXPECT_EQ(namesOf(current_), (std::vector<std::string>{"old 1", "old 2", "old 3"}));
    EXPECT_EQ(current_.selected, -1);
    EXPECT_EQ(current_.header.reserved[0], 0);
    EXPECT_EQ(readFileBytes(dataPath_), readFileBytes(backupPath_));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("lasthh.snc")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("lastout.snc")));
    EXPECT_EQ(replaced_, 1);
    EXPECT_EQ(lastDialog_.title, "Choose File To Restore");
    EXPECT_FALSE(lastDialog_.save);
    EXPECT_EQ(env_.settings.texts["folders/bdybackrestore"], dir_.path() + "/");
    EXPECT_EQ(env_.prompt.shown,
              (std::vector<std::string>{printed(kRestoreQuestion, 3, 2, 3),
                                        "Restore Completed Successfully.\n\nRestored From:  " +
                                            backupPath_ + "\nRestored 3 Events"}));
    EXPECT_FALSE(restoreInProgress());
}

TEST_F(RestoreTest, NoLeavesEverythingAsItWas) {
    EventTable before = current_;
    env_.prompt.answers = {PromptAnswer::No};
    // No returns Declined, changes nothing, and ends with "Restore Cancelled".
    EXPECT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Declined);
    expectUnchanged(before);
    EXPECT_EQ(env_.prompt.shown.back(), "Restore Cancelled");
}

TEST_F(RestoreTest, TheDataFileItselfIsRefusedBeforeAnythingIsRead) {
    EventTable before = current_;
    // "//" is another spelling of the data file. failAtCall = 1 means any read would fail with a
    // different message, and fs.calls = 0 proves the refusal comes before any file call.
    chosen_ = dir_.path() + "//mydata.bdy";
    env_.fs.failAtCall = 1;   // any read would fail and show another message
    EXPECT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Refused);
    EXPECT_EQ(env_.prompt.shown, std::vector<std::string>{
        "Invalid Restore File.  Please choose a previously backed up .bdy file.  You cannot "
        "restore the file already in use."});
    EXPECT_EQ(env_.fs.calls, 0);
    expectUnchanged(before);
}

TEST_F(RestoreTest, UnreadableFilesAreReportedAndChangeNothing) {
    struct Case { const char* name; std::vector<uint8_t> bytes; };
    std::vector<uint8_t> truncated = readFileBytes(backupPath_);
    // The truncated case drops the last 100 bytes of a valid backup, so the header is whole but
    // the body is short.
    truncated.resize(truncated.size() - 100);
    const Case cases[] = {
        {"not a calendar", {'P', 'K', 3, 4, 0, 0, 0, 0}},
        {"one byte", {'b'}},
        {"empty", {}},
        {"signature only", {'b', 'a', 0, 0, 9, 0, 0, 0}},
        {"truncated body", truncated},
        {"unknown version", {'b', 'a', 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    EventTable before = current_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env_.prompt.shown.clear();
        writeFileBytes(backupPath_, c.bytes);
        EXPECT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Failed);
        EXPECT_EQ(env_.prompt.shown.back(), unableText(backupPath_));
        // Reading a file to restore never writes it back, even when the read fails.
        EXPECT_EQ(readFileBytes(backupPath_), c.bytes);   // restore mode writes nothing
        expectUnchanged(before);
    }
    // A file that is not there at all.
    chosen_ = dir_.file("gone.bdy");
    EXPECT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Failed);
    expectUnchanged(before);
}

// Whichever file operation fails, the calendar ends up either wholly restored
// or wholly as it was, in memory and on disk.
TEST_F(RestoreTest, AFailureAtAnyStepRestoresAllOrNothing) {
    const EventTable before = current_;
    const std::vector<uint8_t> backupBytes = readFileBytes(backupPath_);
    bool sawFailure = false;
    // Failing each of the first eight file calls in turn covers every step of the restore.
    // fs.calls is reset so the count starts at this restore. sawFailure proves at least one step
    // did fail, rather than every round succeeding.
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(testing::Message() << "failing call " << n);
        current_ = before;
        writeFileBytes(dataPath_, currentFile_);
        writeFileBytes(dir_.file("lasthh.snc"), {1});
        replaced_ = 0;
        env_.fs.calls = 0;
        env_.fs.failAtCall = n;
        env_.prompt.answers = {PromptAnswer::Yes};
        RestoreResult r = restoreFrom(current_, dataPath_);
        if (r == RestoreResult::Restored) {
            EXPECT_EQ(namesOf(current_), (std::vector<std::string>{"old 1", "old 2", "old 3"}));
            EXPECT_EQ(readFileBytes(dataPath_), backupBytes);
        } else {
            sawFailure = true;
            EXPECT_EQ(r, RestoreResult::Failed);
            expectUnchanged(before);
        }
    }
    EXPECT_TRUE(sawFailure);
}

TEST_F(RestoreTest, RenumberingABackupDiscardsGoogleIdentitiesOnlyOnYes) {
    // Two events with the same uniqueId make the load renumber, and it shows two messages before
    // the question. That is why two Ok answers come before Yes or No.
    EventTable dup = calendarWith({"x", "y"});
    dup.events[1].ev.uniqueId = dup.events[0].ev.uniqueId;
    ASSERT_TRUE(saveCalendar(dup, backupPath_));
    int discards = 0;
    env().discardGoogleIdentities = [&] { ++discards; };

    EventTable before = current_;
    env_.prompt.answers = {PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::No};
    EXPECT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Declined);
    EXPECT_EQ(discards, 0);
    expectUnchanged(before);
    // Renumbering happens only in memory: the backup file keeps its duplicate ids whatever the
    // answer.
    EXPECT_EQ(readFileBytes(backupPath_), serializeCalendar(dup));   // the backup is not rewritten

    env_.prompt.answers = {PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Yes};
    EXPECT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Restored);
    // Google identities are discarded once, only after Yes, and the restored events now have
    // distinct ids.
    EXPECT_EQ(discards, 1);
    EXPECT_NE(current_.events[0].ev.uniqueId, current_.events[1].ev.uniqueId);
}

// Only the trial load's own writes are held back: a preferences save or a
// rotating backup that runs while one of its message boxes is open (the end of
// the session, say) reaches the disk.
TEST_F(RestoreTest, WritesOfOthersDuringTheTrialLoadAreKept) {
    EventTable dup = calendarWith({"x", "y"});
    dup.events[1].ev.uniqueId = dup.events[0].ev.uniqueId;   // the load shows a message box
    ASSERT_TRUE(saveCalendar(dup, backupPath_));
    const std::string prefs = dir_.file("tvprefs.txt");
    const std::string rotated = dir_.file("mydata1.bdy");
    struct WritingPrompt : test::ScriptedPrompt {
        std::function<void()> during;
        PromptAnswer show(const std::string& text, PromptButtons b, PromptIcon i) override {
            // A prefix test, rfind at position 0, picks out the load's messages. Only while one of
            // them is open do the other writes run.
            if (text.rfind("ERROR MA:", 0) == 0 && during) during();
            return ScriptedPrompt::show(text, b, i);
        }
    } prompt;
    bool wrote = false, copied = false;
    prompt.during = [&] {
        // sizeof counts the literal's closing NUL, so 1 is subtracted to write the text alone.
        const uint8_t line[] = "[backup]\r\nlastindex=1\r\n";
        wrote = env().fs->writeAtomic(prefs, line, sizeof line - 1);
        copied = env().fs->copyFile(dataPath_, rotated, false);
    };
    prompt.answers = {PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::No};
    env().prompt = &prompt;
    EXPECT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Declined);
    EXPECT_TRUE(wrote);
    EXPECT_TRUE(copied);
    EXPECT_EQ(readFileBytes(prefs), bytesOfText("[backup]\r\nlastindex=1\r\n"));
    EXPECT_EQ(readFileBytes(rotated), currentFile_);
    EXPECT_EQ(readFileBytes(backupPath_), serializeCalendar(dup));   // the trial wrote nothing
}

TEST_F(RestoreTest, AnOldFormatBackupIsReadAsItIsAndSavedAsCurrent) {
    // Version 8: the current body straight after the 8-byte header.
    std::vector<uint8_t> v8 = readFileBytes(backupPath_);
    // Removing bytes 8 to 15 and setting the version byte at offset 4 to 8 turns the saved
    // current-format file into the older layout.
    v8.erase(v8.begin() + 8, v8.begin() + 16);
    v8[4] = 8;
    writeFileBytes(backupPath_, v8);
    EventTable before = current_;
    env_.prompt.answers = {PromptAnswer::No};
    EXPECT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Declined);
    expectUnchanged(before);
    EXPECT_EQ(readFileBytes(backupPath_), v8);

    env_.prompt.answers = {PromptAnswer::Yes};
    EXPECT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Restored);
    // The old-format file is not rewritten. The data file is saved with version byte 9 and holds
    // the same three events.
    EXPECT_EQ(readFileBytes(backupPath_), v8);
    std::vector<uint8_t> data = readFileBytes(dataPath_);
    ASSERT_GT(data.size(), 8u);
    EXPECT_EQ(data[4], 9);
    EXPECT_EQ(namesOf(current_), (std::vector<std::string>{"old 1", "old 2", "old 3"}));
}

TEST_F(RestoreTest, BusyDataOrACancelledDialogDoNothing) {
    EventTable before = current_;
    // A running Google sync stops the restore before any dialog opens, with this message.
    env().busy.googleSync = true;
    EXPECT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Cancelled);
    EXPECT_EQ(env_.prompt.shown,
              std::vector<std::string>{"Sync with Google in progress.  Operation not allowed."});
    EXPECT_EQ(dialogs_, 0);
    env().busy.googleSync = false;

    chosen_.clear();
    // A cancelled dialog is also Cancelled, after exactly one dialog.
    EXPECT_EQ(restoreFrom(current_, dataPath_), RestoreResult::Cancelled);
    EXPECT_EQ(dialogs_, 1);
    expectUnchanged(before);
}

TEST_F(RestoreTest, TheRestoreIsMarkedBusyWhileTheQuestionIsOpen) {
    bool busyDuringQuestion = false;
    // The dialog callback records whether the restore mark is already set while it runs. The mark
    // must be cleared again once No ends the restore.
    backupHost().chooseFile = [&](const BackupFileDialog&, std::string& path) {
        path = backupPath_;
        busyDuringQuestion = restoreInProgress();
        return true;
    };
    env_.prompt.answers = {PromptAnswer::No};
    restoreFrom(current_, dataPath_);
    EXPECT_TRUE(busyDuringQuestion);
    EXPECT_FALSE(restoreInProgress());
}

// ---- migrateOldData ---------------------------------------------------------------

class MigrateTest : public BackupsTest {
protected:
    // A second temporary folder stands for the program folder. programFolder_ keeps a trailing
    // separator.
    TempDir program_;
    std::string programFolder_ = program_.path() + "/";

    void putOld(const std::string& name, std::vector<uint8_t> bytes) {
        writeFileBytes(program_.file(name), bytes);
    }
};

// Each of the five data files is moved to the data folder and copied into olddata. The readme,
// which is not one of the data files, stays where it is. movedoldfiles is then set to 1.
TEST_F(MigrateTest, MovesTheOldFilesAndKeepsCopies) {
    EventTable old = calendarWith({"from the old folder"});
    ASSERT_TRUE(saveCalendar(old, program_.file("mydata.bdy")));
    std::vector<uint8_t> oldBytes = readFileBytes(program_.file("mydata.bdy"));
    putOld("ollog.txt", {'l'});
    putOld("eid.lut", {'e'});
    putOld("work.cat", {'c'});
    putOld("LAST.SNC", {'s'});
    putOld("readme.txt", {'r'});   // not one of ours

    EXPECT_TRUE(migrateOldData(dataPath_, programFolder_));
    for (const char* name : {"mydata.bdy", "ollog.txt", "eid.lut", "work.cat", "LAST.SNC"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(std::filesystem::exists(program_.file(name)));
        EXPECT_TRUE(std::filesystem::exists(dir_.file(name)));
        EXPECT_TRUE(std::filesystem::exists(program_.file(std::string("olddata/") + name)));
    }
    EXPECT_TRUE(std::filesystem::exists(program_.file("readme.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("readme.txt")));
    EXPECT_EQ(readFileBytes(dataPath_), oldBytes);
    EXPECT_EQ(setting("startup/movedoldfiles"), 1);
}

TEST_F(MigrateTest, TheLoaderTakesTheMovedCalendarAndMigratesOnlyOnce) {
    EventTable old = calendarWith({"kept for years"});
    ASSERT_TRUE(saveCalendar(old, program_.file("mydata.bdy")));
    // After this call, loading a data file that does not exist first takes the calendar from the
    // program folder, without any message.
    installOldDataMigration(programFolder_);

    EventTable t;
    ASSERT_TRUE(loadCalendar(t, dataPath_, false));
    EXPECT_EQ(namesOf(t), std::vector<std::string>{"kept for years"});
    EXPECT_TRUE(env_.prompt.shown.empty());

    // Later the data file goes missing: a new calendar, no second migration.
    std::filesystem::remove(dataPath_);
    ASSERT_TRUE(saveCalendar(old, program_.file("mydata.bdy")));
    ASSERT_TRUE(loadCalendar(t, dataPath_, false));
    EXPECT_EQ(t.count(), 37);   // the built-in holidays
    EXPECT_TRUE(std::filesystem::exists(program_.file("mydata.bdy")));
}

// Finding nothing still sets movedoldfiles, so the search is not repeated.
TEST_F(MigrateTest, NothingToMoveIsRememberedAndTheChosenFolderIsLeftAlone) {
    EXPECT_FALSE(migrateOldData(dataPath_, programFolder_));
    EXPECT_EQ(setting("startup/movedoldfiles"), 1);

    // The data file lives in the program folder by choice.
    env_.settings.ints.clear();
    putOld("mydata.bdy", {'b', 'a'});
    // When the data file is already in the program folder, nothing moves and the setting is not
    // written.
    EXPECT_FALSE(migrateOldData(program_.file("mydata.bdy"), programFolder_));
    EXPECT_EQ(env_.settings.ints.count("startup/movedoldfiles"), 0u);
    EXPECT_TRUE(std::filesystem::exists(program_.file("mydata.bdy")));

    // Folders that are not known.
    EXPECT_FALSE(migrateOldData(dataPath_, ""));
    EXPECT_FALSE(migrateOldData("mydata.bdy", programFolder_));
    EXPECT_EQ(env_.settings.ints.count("startup/movedoldfiles"), 0u);

    // Already done.
    setting("startup/movedoldfiles") = 1;
    // With movedoldfiles already 1, the old calendar stays in the program folder.
    EXPECT_FALSE(migrateOldData(dataPath_, programFolder_));
    EXPECT_TRUE(std::filesystem::exists(program_.file("mydata.bdy")));
}

TEST_F(MigrateTest, AnExistingCalendarIsNeverReplaced) {
    saveData({"current"});
    std::vector<uint8_t> current = readFileBytes(dataPath_);
    putOld("mydata.bdy", {'b', 'a', 'o', 'l', 'd'});
    putOld("ollog.txt", {'l'});
    // An existing data file is kept. The old calendar stays in the program folder with a copy in
    // olddata, while the other files still move, so the call returns true.
    EXPECT_TRUE(migrateOldData(dataPath_, programFolder_));
    EXPECT_EQ(readFileBytes(dataPath_), current);
    EXPECT_TRUE(std::filesystem::exists(program_.file("mydata.bdy")));
    EXPECT_TRUE(std::filesystem::exists(program_.file("olddata/mydata.bdy")));
    EXPECT_TRUE(std::filesystem::exists(dir_.file("ollog.txt")));
}

TEST_F(MigrateTest, AFileWhoseCopyFailsStaysWhereItIs) {
    putOld("mydata.bdy", {'b', 'a'});
    // A file is moved only after its copy into olddata succeeds. Here the copy fails, so
    // mydata.bdy stays and no data file appears.
    env_.fs.failAtCall = 1;   // the copy of mydata.bdy into olddata
    EXPECT_FALSE(migrateOldData(dataPath_, programFolder_));
    EXPECT_TRUE(std::filesystem::exists(program_.file("mydata.bdy")));
    EXPECT_FALSE(std::filesystem::exists(dataPath_));
}

// ---- purgeCompleted ---------------------------------------------------------------

class PurgeTest : public BackupsTest {
protected:
    Date today_{5, 10, 2024};
    void SetUp() override {
        BackupsTest::SetUp();
        // The clock is set to noon on today_, May 10, 2024.
        env_.clock.set(today_.month, today_.day, today_.year, 12, 0);
    }
    Date daysAgo(int n) const { return addDays(today_, -n); }
};

// An event is purged only when its acknowledged-through date is at least cleanAfter + 2 days
// before today. With 90, 92 days ago goes and 91 stays. With 0, May 8 goes and May 9 stays. A
// negative cleanAfter acts as 0. An acknowledgement before the event date, a zero date, or an
// acknowledgement later than today keeps the event.
TEST_F(PurgeTest, CutOffRules) {
    struct Case {
        const char* name;
        int cleanAfter;
        Date on;
        Date ackThrough;
        bool purged;
    };
    const Date none{0, 0, 0};
    const Case cases[] = {
        {"acknowledged, 91 days ago", 90, daysAgo(91), daysAgo(91), false},
        {"acknowledged, 92 days ago", 90, daysAgo(92), daysAgo(92), true},
        {"cleanafter 0: May 8 acknowledged", 0, {5, 8, 2024}, {5, 8, 2024}, true},
        {"cleanafter 0: May 9 acknowledged", 0, {5, 9, 2024}, {5, 9, 2024}, false},
        {"never acknowledged, long ago", 90, daysAgo(400), daysAgo(401), false},
        {"acknowledged through an older date", 90, daysAgo(400), daysAgo(500), false},
        {"acknowledged date is no date", 0, daysAgo(400), none, false},
        {"future event acknowledged ahead", 90, {6, 1, 2024}, {7, 1, 2024}, false},
        {"negative cleanafter counts as 0", -30, {5, 20, 2024}, {6, 1, 2024}, false},
        {"negative cleanafter, old event", -30, daysAgo(5), daysAgo(5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventTable t;
        add(t, oneTime(c.name, c.on, c.ackThrough));
        EXPECT_EQ(purgeCompleted(t, today_, c.cleanAfter), c.purged);
        EXPECT_EQ(t.count(), c.purged ? 0 : 1);
    }
}

TEST_F(PurgeTest, RecurringTombstonedAndOutlookEvents) {
    int logged = 0;
    // Each Google delete the purge logs is counted here. One is expected.
    env().logGoogleDelete = [&](int32_t) { ++logged; };
    EventTable t;
    StoredEvent yearly = oneTime("yearly", daysAgo(3000), daysAgo(2990));
    yearly.ev.frequency = Yearly;
    add(t, yearly);
    StoredEvent stone = oneTime("tombstone", daysAgo(500), daysAgo(500));
    stone.ev.outlookSyncFlags = 2;
    add(t, stone);
    StoredEvent known = oneTime("known to Outlook", daysAgo(500), daysAgo(500));
    known.ev.outlookRecordId = 77;
    add(t, known);
    add(t, oneTime("plain", daysAgo(500), daysAgo(500)));

    // With Outlook sync on, the event with an Outlook record becomes a tombstone instead of being
    // removed. The yearly event and the existing tombstone stay, and only "plain" is removed,
    // leaving one live event.
    setting("conduit/outinst") = 1;   // Outlook sync active
    EXPECT_TRUE(purgeCompleted(t, today_, 90));
    EXPECT_EQ(namesOf(t), (std::vector<std::string>{"yearly", "tombstone", "known to Outlook"}));
    EXPECT_TRUE(t.events[2].ev.isTombstone());
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(liveEventCount(t), 1);

    // Nothing left to do: nothing changes.
    EXPECT_FALSE(purgeCompleted(t, today_, 90));
}

TEST_F(PurgeTest, AtExitSavesAndAsksWhenTheSaveFails) {
    EventTable t = calendarWith({});
    add(t, oneTime("done", daysAgo(200), daysAgo(200)));
    add(t, oneTime("recent", daysAgo(10), daysAgo(10)));
    ASSERT_TRUE(saveCalendar(t, dataPath_));
    const EventTable original = t;

    // Off: nothing happens.
    EXPECT_TRUE(purgeAtExit(t, dataPath_));
    EXPECT_EQ(t.count(), 2);

    setting("folders/cleanonexit") = 1;   // cleanafter defaults to 90
    // With the purge on, "done" (200 days ago) is past the default 90, so it is removed and the
    // file is saved. A reload shows only "recent".
    EXPECT_TRUE(purgeAtExit(t, dataPath_));
    EventTable reloaded;
    ASSERT_TRUE(loadCalendar(reloaded, dataPath_, false));
    EXPECT_EQ(namesOf(reloaded), std::vector<std::string>{"recent"});

    const char* question = "Save of data file failed.  Quit anyway?";
    for (PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        t = original;
        std::vector<uint8_t> before = readFileBytes(dataPath_);
        env_.prompt.shown.clear();
        // failAtCall = 1 fails the save. The first Ok answers the failure message, then the quit
        // question decides the result: Yes quits and No does not. Either way the data file keeps
        // its old bytes.
        env_.prompt.answers = {PromptAnswer::Ok, answer};
        env_.fs.calls = 0;
        env_.fs.failAtCall = 1;
        EXPECT_EQ(purgeAtExit(t, dataPath_), answer == PromptAnswer::Yes);
        EXPECT_EQ(env_.prompt.shown.back(), question);
        EXPECT_EQ(readFileBytes(dataPath_), before);
    }
}

// ---- File Properties --------------------------------------------------------------

TEST(Thousands, GroupsOfThreeFromTheRight) {
    // INT64_MIN has no positive int64_t counterpart, and it must still come out with every digit
    // grouped.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {12345, "12,345"},
        {123456, "123,456"}, {1234567, "1,234,567"}, {-1234, "-1,234"}, {-999, "-999"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) EXPECT_EQ(withThousands(c.first), c.second) << c.first;
}

TEST_F(BackupsTest, FilePropertiesCountTheTableAndDescribeTheFile) {
    EventTable t = calendarWith({"a", "b"});
    StoredEvent birthday = oneTime("birthday", {3, 4, 1970}, {0, 0, 0});
    birthday.ev.type = Birthday;
    add(t, birthday);
    StoredEvent hidden = oneTime("hidden", {1, 1, 1700}, {0, 0, 0});   // before 1800
    hidden.ev.shown = 0;
    add(t, hidden);
    // There are 1,004 events: a, b, the birthday, the hidden event and 1,000 bulk. Scheduled is
    // 1,003 (all but the birthday), and 1,234 is passed in as the count displayed in the list.
    for (int i = 0; i < 1000; ++i) add(t, oneTime("bulk", {6, 20, 2024}, {6, 19, 2024}));
    ASSERT_TRUE(saveCalendar(t, dataPath_));
    FileTimeFormat format;
    // These formatters make dates "D" plus the year and times "T" plus minutes since midnight, so
    // the modified text can be checked without a locale.
    format.longDate = [](const Date& d) { return "D" + std::to_string(d.year); };
    format.time = [](int32_t h, int32_t m, int32_t) { return "T" + std::to_string(h * 60 + m); };

    // The predicate drops only the birthday. The expected 1,002 on the calendar is also one below
    // the 1,003 it allows, so the hidden event from 1700 is not counted there either.
    auto onCalendar = [](const StoredEvent& s) { return s.ev.type != Birthday; };
    FileProperties p = fileProperties(t, dataPath_, 1234, onCalendar, format);
    EXPECT_EQ(p.fileName, dataPath_);
    EXPECT_EQ(p.events,
              "1,004 total, 1,234 displayed in list, 1,002 displayed on calendar");
    EXPECT_EQ(p.birthdays, "1");
    EXPECT_EQ(p.anniversaries, "0");
    EXPECT_EQ(p.scheduled, "1,003");
    EXPECT_EQ(p.holidays, "0");
    EXPECT_EQ(p.hidden, "1");
    EXPECT_EQ(p.categories, "2");
    EXPECT_EQ(p.fileSize, withThousands(int64_t(std::filesystem::file_size(dataPath_))) + " bytes");
    EXPECT_EQ(p.modified.substr(0, 2), "D2");
    EXPECT_NE(p.modified.find(", T"), std::string::npos);

    // For a file that does not exist, the size reads "error 1" and both dates read "error".
    FileProperties missing = fileProperties(t, dir_.file("none.bdy"), 0, nullptr);
    EXPECT_EQ(missing.fileSize, "error 1");
    EXPECT_EQ(missing.created, "error");
    EXPECT_EQ(missing.modified, "error");
    // The location arguments are "/select," followed directly by the path.
    EXPECT_EQ(fileLocationArguments("C:\\data\\mydata.bdy"), "/select,C:\\data\\mydata.bdy");
}

// ---- Preference writes of the application ------------------------------------------

TEST(BackupPrefs, HeldKeysChangeAppSettingsAndEveryKeyReachesTheStore) {
    AppSettings settings;
    PrefStore store;
    // movedoldfiles and bdybackrestore are mirrored into AppSettings. Every key, including
    // lastindex, which is checked only in the store, reaches the PrefStore.
    writeBackupPrefInt(settings, store, "startup", "movedoldfiles", 1);
    writeBackupPrefInt(settings, store, "backup", "lastindex", 4);
    writeBackupPrefText(settings, store, "folders", "bdybackrestore", "D:\\keep\\");
    EXPECT_EQ(settings.startup.movedoldfiles, 1);
    EXPECT_EQ(settings.folders.bdybackrestore, "D:\\keep\\");
    EXPECT_EQ(store.ReadPrefInt("startup", "movedoldfiles", 0), 1);
    EXPECT_EQ(store.ReadPrefInt("backup", "lastindex", 0), 4);
    std::string text;
    // The text read is capped at 260 characters, which the short folder fits in.
    store.ReadPrefString("folders", "bdybackrestore", text, "", 260);
    EXPECT_EQ(text, "D:\\keep\\");
}

}  // namespace
