// The Win32 folder operations behind backups, restore, the old-data move and
// File Properties, on a real (Wine) file system.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/store/backup_folders.h"
#include "app/store/backups.h"
#include "common/calendar_file.h"
#include "common/env.h"

using namespace tavrin;

namespace {

// Fixture giving each test an empty folder under the temp path; TearDown deletes its files and
// empty subfolders one level deep, so each test must empty any subfolder it made.
class WinFolders : public ::testing::Test {
protected:
    std::string root_;
    // The platform's FolderOps is the object under test; clearError and lastErrorText act on it.
    FolderOps& ops_ = platformFolderOps();

    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id in the folder name keeps concurrent runs apart, and the trailing
        // backslash lets helpers append names directly.
        root_ = std::string(temp) + "tvbk" + std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(ops_.makeFolder(root_));
    }
    void TearDown() override {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((root_ + "*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::string p = root_ + fd.cFileName;
                // RemoveDirectoryA only removes empty folders, and it fails without effect on the
                // "." and ".." entries the search also returns.
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryA(p.c_str());
                else DeleteFileA(p.c_str());
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryA(root_.c_str());
    }
    // CREATE_ALWAYS truncates an existing file, so put can recreate a file that was moved away; a
    // failed ASSERT here returns only from put.
    void put(const std::string& name, const std::string& bytes) {
        HANDLE h = CreateFileA((root_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD n = 0;
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
        CloseHandle(h);
    }
    bool exists(const std::string& name) {
        return GetFileAttributesA((root_ + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
};

TEST_F(WinFolders, FoldersListingAndMoves) {
    EXPECT_TRUE(ops_.makeFolder(root_ + "Backup"));
    // A second makeFolder on a folder that already exists still reports success.
    EXPECT_TRUE(ops_.makeFolder(root_ + "Backup"));   // already there
    // Fails because the intermediate parents are missing; makeFolder does not create them.
    EXPECT_FALSE(ops_.makeFolder(root_ + "no\\such\\parent"));

    put("a.cat", "1");
    put("B.CAT", "2");
    put("c.catx", "3");
    put("d.snc", "4");
    CreateDirectoryA((root_ + "dir.cat").c_str(), nullptr);
    // Only files whose extension is exactly "cat", in any case, are listed: "c.catx" and the
    // folder "dir.cat" are left out. The vector comparison is order-sensitive, so the listing's
    // order is part of what is checked.
    EXPECT_EQ(ops_.filesWithExtension(root_, "cat"), (std::vector<std::string>{"B.CAT", "a.cat"}));
    // The folder may also be given without its trailing backslash.
    EXPECT_EQ(ops_.filesWithExtension(root_.substr(0, root_.size() - 1), "snc"),
              std::vector<std::string>{"d.snc"});

    // The last argument is false, so an existing destination is not replaced.
    EXPECT_TRUE(ops_.moveFile(root_ + "a.cat", root_ + "Backup\\a.cat", false));
    EXPECT_FALSE(exists("a.cat"));
    EXPECT_TRUE(exists("Backup\\a.cat"));
    put("a.cat", "new");
    // Cleared first so the error text checked below can only come from the refused move.
    ops_.clearError();
    // The destination now exists and overwriting is off, so the move fails and leaves an error
    // text.
    EXPECT_FALSE(ops_.moveFile(root_ + "a.cat", root_ + "Backup\\a.cat", false));
    EXPECT_FALSE(ops_.lastErrorText().empty());
    // With overwriting on, the move replaces the earlier copy; the forward slash in the
    // destination is accepted too.
    EXPECT_TRUE(ops_.moveFile(root_ + "a.cat", root_ + "Backup/a.cat", true));
    EXPECT_FALSE(exists("a.cat"));
    // Empties and removes Backup so TearDown's one-level cleanup can delete the root.
    DeleteFileA((root_ + "Backup\\a.cat").c_str());
    RemoveDirectoryA((root_ + "Backup").c_str());
}

TEST_F(WinFolders, SizeAndTimesOfAFile) {
    put("mydata.bdy", std::string(12345, 'x'));
    FileInfo info = ops_.fileInfo(root_ + "mydata.bdy");
    EXPECT_EQ(info.sizeState, FileInfo::Size::Ok);
    EXPECT_EQ(info.size, 12345);
    SYSTEMTIME now;
    GetLocalTime(&now);
    ASSERT_TRUE(info.haveModified);
    ASSERT_TRUE(info.haveCreated);
    // Only year and month are compared with the local clock, since the file was just written.
    EXPECT_EQ(info.modified.date.year, now.wYear);
    EXPECT_EQ(info.modified.date.month, now.wMonth);

    FileInfo missing = ops_.fileInfo(root_ + "none.bdy");
    // A missing file reports CannotOpen and no times.
    EXPECT_EQ(missing.sizeState, FileInfo::Size::CannotOpen);
    EXPECT_FALSE(missing.haveModified);
}

TEST_F(WinFolders, SamePathFollowsTheFileSystemsNotTheSpelling) {
    put("mydata.bdy", "ba");
    put("other.bdy", "ba");
    const std::string data = root_ + "mydata.bdy";
    EXPECT_TRUE(ops_.samePath(data, root_ + "MYDATA.BDY"));
    // The ".." is resolved even though Backup does not exist in this test.
    EXPECT_TRUE(ops_.samePath(data, root_ + "Backup\\..\\mydata.bdy"));
    std::string slashes = data;
    for (char& c : slashes)
        if (c == '\\') c = '/';
    EXPECT_TRUE(ops_.samePath(data, slashes));
    EXPECT_FALSE(ops_.samePath(data, root_ + "other.bdy"));
    // Files that do not exist compare by their full names.
    EXPECT_TRUE(ops_.samePath(root_ + "new.bdy", root_ + "NEW.bdy"));
    EXPECT_FALSE(ops_.samePath(root_ + "new.bdy", root_ + "new2.bdy"));
}

// Backup, rotation and restore with Windows paths through the real file seam.
class RecordingPrompt : public Prompt {
public:
    std::vector<std::string> shown;
    PromptAnswer answer = PromptAnswer::Yes;
    // Records every text and returns the set answer only for Yes/No prompts; any other prompt gets
    // Ok.
    PromptAnswer show(const std::string& text, PromptButtons buttons, PromptIcon) override {
        shown.push_back(text);
        return buttons == PromptButtons::YesNo ? answer : PromptAnswer::Ok;
    }
};

TEST_F(WinFolders, RotateBackupAndRestoreWithWindowsPaths) {
    EnvOverride saved;
    BackupHostOverride host;
    RecordingPrompt prompt;
    env().prompt = &prompt;
    env().fs = &realFileSystem();
    int32_t lastIndex = 0;
    std::string chosen;
    backupHost().folders = &ops_;
    // Only the "lastindex" key is kept, so the test can see which rotation slot was written.
    backupHost().writeInt = [&](const std::string&, const std::string& key, int32_t v) {
        if (key == "lastindex") lastIndex = v;
    };
    // Hands back the path in `chosen` and reports the dialog as accepted.
    backupHost().chooseFile = [&](const BackupFileDialog&, std::string& path) {
        path = chosen;
        return true;
    };

    const std::string data = root_ + "mydata.bdy";
    EventTable table;
    newCalendar(table);
    ASSERT_TRUE(saveCalendar(table, data));
    resetBackupRun();
    EXPECT_TRUE(rotateBackup(data));
    // The first rotation puts copy 1 in a Backup folder beside the data file and records index 1.
    EXPECT_TRUE(exists("Backup\\mydata1.bdy"));
    EXPECT_EQ(lastIndex, 1);

    chosen = root_ + "copy.bdy";
    EXPECT_TRUE(backupTo(table, data));
    EXPECT_TRUE(exists("copy.bdy"));
    chosen = root_ + "MYDATA.BDY";   // the data file under another case
    // Refused because samePath finds the target is the data file itself.
    EXPECT_FALSE(backupTo(table, data));

    EventTable smaller;
    newCalendar(smaller);
    smaller.events.resize(3);
    ASSERT_TRUE(saveCalendar(smaller, root_ + "three.bdy"));
    chosen = root_ + "three.bdy";
    prompt.answer = PromptAnswer::No;
    // Answering No leaves the table at the 37 events newCalendar gave it.
    EXPECT_EQ(restoreFrom(table, data), RestoreResult::Declined);
    EXPECT_EQ(table.count(), 37);
    prompt.answer = PromptAnswer::Yes;
    // Yes replaces the table's events and rewrites the data file, as the reload shows.
    EXPECT_EQ(restoreFrom(table, data), RestoreResult::Restored);
    EXPECT_EQ(table.count(), 3);
    EventTable reloaded;
    ASSERT_TRUE(loadCalendar(reloaded, data, false));
    EXPECT_EQ(reloaded.count(), 3);

    // Removes every file the test made so Backup is empty before it is removed.
    for (const char* name : {"Backup\\mydata1.bdy", "copy.bdy", "three.bdy"})
        DeleteFileA((root_ + name).c_str());
    RemoveDirectoryA((root_ + "Backup").c_str());
}

}  // namespace
