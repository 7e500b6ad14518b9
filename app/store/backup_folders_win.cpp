/*
 * Implements FolderOps with the ANSI Win32 file API. Every path has its slashes turned to
 * backslashes before use. Failures are reported through the thread's last-error code, which
 * makeFolder restores after its fallback check and lastErrorText turns into the system's message.
 * Size and times are read from one open handle, and samePath prefers file identity and falls back
 * to comparing full names. platformFolderOps hands out one shared instance.
 */
#include "app/store/backup_folders.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

namespace tavrin {

namespace {

std::string lowered(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string withBackslashes(std::string p) {
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

std::string joined(const std::string& folder, const std::string& name) {
    // A folder ending in either separator is joined directly, so "C:\x\" and "C:\x" both give
    // "C:\x\name".
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
    return folder + "\\" + name;
}

bool localTime(const FILETIME& ft, DateTime& out) {
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&ft, &utc)) return false;
    // nullptr selects the current time zone; if either conversion fails, the matching have flag
    // stays false.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return false;
    out.date = Date{local.wMonth, local.wDay, local.wYear};
    out.hour = local.wHour;
    out.minute = local.wMinute;
    out.second = local.wSecond;
    return true;
}

std::string fullPath(const std::string& path) {
    std::string p = withBackslashes(path);
    char buffer[MAX_PATH * 2];
    // On success n is the length without the terminator; when the buffer is too small n is the
    // size required, so n at or above the buffer size means the backslashed path is returned
    // unchanged.
    DWORD n = GetFullPathNameA(p.c_str(), sizeof buffer, buffer, nullptr);
    if (n == 0 || n >= sizeof buffer) return p;
    std::string full(buffer, n);
    while (full.size() > 3 && full.back() == '\\') full.pop_back();
    return full;
}

class WinFolderOps : public FolderOps {
public:
    bool makeFolder(const std::string& path) override {
        std::string p = withBackslashes(path);
        // A failure because the folder already exists still counts as success.
        if (CreateDirectoryA(p.c_str(), nullptr)) return true;
        DWORD e = GetLastError();
        DWORD a = GetFileAttributesA(p.c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return true;
        // Restores CreateDirectory's error, which GetFileAttributes may have overwritten.
        SetLastError(e);
        return false;
    }

    std::vector<std::string> filesWithExtension(const std::string& folder,
                                                const std::string& extension) override {
        std::vector<std::string> names;
        const std::string suffix = "." + lowered(extension);
        // Folder "C:\x" with extension "Snc" gives the pattern "C:\x\*.snc".
        std::string pattern = joined(withBackslashes(folder), "*" + suffix);
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
        // A missing folder or no match gives an empty list.
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            // The pattern also matches longer extensions through short names.
            std::string name = fd.cFileName;
            std::string low = lowered(name);
            if (low.size() > suffix.size() &&
                low.compare(low.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name);
        } while (FindNextFileA(h, &fd));
        FindClose(h);
        // Byte order, so uppercase names sort before lowercase ones.
        std::sort(names.begin(), names.end());
        return names;
    }

    bool moveFile(const std::string& src, const std::string& dst, bool replace) override {
        // COPY_ALLOWED lets a move to another volume copy and delete; WRITE_THROUGH makes the call
        // return only once the move is on disk.
        DWORD flags = MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
        if (replace) flags |= MOVEFILE_REPLACE_EXISTING;
        return MoveFileExA(withBackslashes(src).c_str(), withBackslashes(dst).c_str(), flags) != 0;
    }

    FileInfo fileInfo(const std::string& path) override {
        FileInfo info;
        // The wide share modes let a file that is open elsewhere, even for writing or deletion,
        // still be opened for its attributes.
        HANDLE h = CreateFileA(withBackslashes(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return info;
        LARGE_INTEGER size;
        // A size failure marks the size Unreadable, but the times are still read.
        if (GetFileSizeEx(h, &size)) {
            info.sizeState = FileInfo::Size::Ok;
            info.size = size.QuadPart;
        } else {
            info.sizeState = FileInfo::Size::Unreadable;
        }
        FILETIME created, accessed, written;
        if (GetFileTime(h, &created, &accessed, &written)) {
            info.haveCreated = localTime(created, info.created);
            info.haveModified = localTime(written, info.modified);
        }
        CloseHandle(h);
        return info;
    }

    bool samePath(const std::string& a, const std::string& b) override {
        // Two existing files: the same volume and file index is the same file,
        // whatever names (short, long, differently cased) lead to it.
        HANDLE ha = CreateFileA(withBackslashes(a).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Access 0 asks only for attributes. A folder cannot be opened this way, so folders fall
        // through to the name comparison.
        HANDLE hb = CreateFileA(withBackslashes(b).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Stays -1 unless both handles opened and both identities were read; then it is 0 or 1.
        int same = -1;
        if (ha != INVALID_HANDLE_VALUE && hb != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION ia, ib;
            if (GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib))
                same = ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
                       ia.nFileIndexHigh == ib.nFileIndexHigh &&
                       ia.nFileIndexLow == ib.nFileIndexLow;
        }
        if (ha != INVALID_HANDLE_VALUE) CloseHandle(ha);
        if (hb != INVALID_HANDLE_VALUE) CloseHandle(hb);
        // For a path that does not exist, the full names are compared without regard to case:
        // "c:/Data/x.bdy" and "C:\data\X.BDY" are equal.
        if (same >= 0) return same == 1;
        return lstrcmpiA(fullPath(a).c_str(), fullPath(b).c_str()) == 0;
    }

    void clearError() override { SetLastError(0); }
    std::string lastErrorText() override {
        // The code is read before any other call can change it.
        DWORD code = GetLastError();
        if (code == 0) return std::string();
        char* text = nullptr;
        // The system allocates the text, which LocalFree releases; language 0 lets the system pick
        // the language, and no inserts are expanded.
        DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
        std::string message;
        if (n && text) message.assign(text, n);
        if (text) LocalFree(text);
        // System messages end in a line break, sometimes after a space; the trailing characters
        // are trimmed.
        while (!message.empty() && (message.back() == '\r' || message.back() == '\n' ||
                                    message.back() == ' '))
            message.pop_back();
        return message;
    }
};

}  // namespace

FolderOps& platformFolderOps() {
    static WinFolderOps ops;
    return ops;
}

}  // namespace tavrin
