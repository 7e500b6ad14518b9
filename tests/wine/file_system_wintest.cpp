// The Win32 file system seam on a real (Wine) file system: reads of files
// other programs hold open, and atomic writes that keep the replaced file's
// identity (creation time, attributes).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/settings/ini_file.h"
#include "app/settings/portable_mode.h"
#include "common/calendar_file.h"
#include "common/env.h"
#include "common/holidays.h"

using namespace tavrin;

namespace {

class WinFileSystemTest : public ::testing::Test {
protected:
    std::string root_;
    FileSystem& fs_ = realFileSystem();

    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        root_ = std::string(temp) + "tvfs" + std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
    }
    void TearDown() override {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((root_ + "*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::string p = root_ + fd.cFileName;
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                    SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(p.c_str());
                }
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryA(root_.c_str());
    }
    void write(const std::string& path, const std::string& text) {
        ASSERT_TRUE(fs_.writeAtomic(path, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    std::string read(const std::string& path) {
        std::vector<uint8_t> bytes;
        if (fs_.readAll(path, bytes) != FileSystem::ReadResult::Ok) return "<unreadable>";
        return std::string(bytes.begin(), bytes.end());
    }
};

// Another program holding the file open: how it shares the file decides
// whether we can read it.
TEST_F(WinFileSystemTest, FilesHeldOpenByOthersAreReadWhenTheyShareReading) {
    const std::string path = root_ + "tvprefs.txt";
    write(path, "[view]\r\nlist=0\r\n");
    struct Case {
        const char* what;
        DWORD access, share;
        bool readable;
    };
    const Case cases[] = {
        {"editor writing, sharing read and write", GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"sync tool writing, sharing everything", GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
        {"reader sharing read only", GENERIC_READ, FILE_SHARE_READ, true},
        {"exclusive", GENERIC_READ, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE other = CreateFileA(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        EXPECT_EQ(read(path), c.readable ? "[view]\r\nlist=0\r\n" : "<unreadable>");
        // Portable detection goes by the same read.
        EXPECT_EQ(detectPortableMode(path), c.readable);
        CloseHandle(other);
    }
}

// A preference write while the file cannot be read at all fails and leaves
// the file whole (it is never replaced by one holding only the new key).
TEST_F(WinFileSystemTest, IniWriteWhileTheFileIsLockedFailsAndKeepsTheFile) {
    const std::string path = root_ + "tvprefs.txt";
    const std::string content = "[view]\r\nlist=0\r\n[backup]\r\nlastindex=4\r\n";
    write(path, content);
    EnvOverride saved;
    env().fs = &fs_;
    IniPrefBackend ini(path);
    HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ini.writeText("view", "calendar_view", "3"));
    CloseHandle(other);
    EXPECT_EQ(read(path), content);
    EXPECT_TRUE(ini.writeText("view", "calendar_view", "3"));
    std::string value;
    EXPECT_TRUE(ini.readText("backup", "lastindex", value, 49));
    EXPECT_EQ(value, "4");
}

FILETIME fileTime(int year) {
    SYSTEMTIME st{};
    st.wYear = WORD(year);
    st.wMonth = 3;
    st.wDay = 14;
    st.wHour = 9;
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

bool sameTime(const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Saving replaces the file, yet it stays the same file to the user: its
// creation time and its attributes survive every save; the last write time
// moves on.
TEST_F(WinFileSystemTest, ReplacingAFileKeepsItsCreationTimeAndAttributes) {
    const std::string path = root_ + "mydata.bdy";
    write(path, "first");
    const FILETIME created = fileTime(2011);
    const FILETIME written = fileTime(2012);
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, &created, nullptr, &written));
    CloseHandle(h);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // Some file systems (the one Wine maps to, for one) keep no creation time
    // of their own choosing: there only the attributes can be checked.
    WIN32_FILE_ATTRIBUTE_DATA before{};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &before));
    const bool keepsCreationTimes = sameTime(before.ftCreationTime, created);
    if (!keepsCreationTimes)
        std::printf("note: this file system does not keep a set creation time\n");

    // The calendar's own save goes through the same seam.
    EnvOverride saved;
    env().fs = &fs_;
    EventTable table;
    newCalendar(table);
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(saveCalendar(table, path));
        WIN32_FILE_ATTRIBUTE_DATA after{};
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &after));
        if (keepsCreationTimes) EXPECT_TRUE(sameTime(after.ftCreationTime, created));
        EXPECT_FALSE(sameTime(after.ftLastWriteTime, written));
        EXPECT_TRUE(after.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_EQ(read(path).size(), serializeCalendar(table).size());
    }
    EXPECT_EQ(GetFileAttributesA((path + ".tmp-save").c_str()), INVALID_FILE_ATTRIBUTES);

    // A new file is simply created.
    const std::string fresh = root_ + "fresh.bdy";
    write(fresh, "new");
    EXPECT_EQ(read(fresh), "new");
}

}  // namespace
