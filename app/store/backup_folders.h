// Folder and file-attribute operations that the backup, restore, migration
// and file-properties code needs beyond the whole-file FileSystem seam:
// creating a folder, listing files by extension, moving a file, reading a
// file's size and times, comparing paths, and the system's text for the last
// failure. Paths may use "\" or "/" as separators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/dates.h"

namespace tavrin {

struct FileInfo {
    enum class Size { Ok, CannotOpen, Unreadable };
    Size sizeState = Size::CannotOpen;
    int64_t size = 0;
    bool haveCreated = false;   // created/modified are local date and time
    DateTime created;
    bool haveModified = false;
    DateTime modified;
};

class FolderOps {
public:
    virtual ~FolderOps() = default;
    // Creates the folder (its parent must exist); true when it exists afterwards.
    virtual bool makeFolder(const std::string& path) = 0;
    // Names (without the folder) of the plain files of folder whose name ends
    // in "." + extension, compared without regard to case; sorted.
    virtual std::vector<std::string> filesWithExtension(const std::string& folder,
                                                        const std::string& extension) = 0;
    // Moves src to dst; an existing dst is replaced only with replace set.
    virtual bool moveFile(const std::string& src, const std::string& dst, bool replace) = 0;
    virtual FileInfo fileInfo(const std::string& path) = 0;
    // Whether two paths name the same file (neither has to exist): both are
    // made absolute and compared the way the file system compares names.
    virtual bool samePath(const std::string& a, const std::string& b) = 0;
    // The system's message for the last failed file operation of this
    // thread; clearError forgets the last error first.
    virtual void clearError() = 0;
    virtual std::string lastErrorText() = 0;
};

// The machine's implementation (Win32 on Windows, POSIX natively).
FolderOps& platformFolderOps();

}  // namespace tavrin
