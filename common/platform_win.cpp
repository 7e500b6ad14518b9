// The standard seams on Windows: the system clock and time-zone rules, files
// through the Win32 file API (the replace of an atomic write is MoveFileEx).
#include <windows.h>

#include <memory>
#include <new>

#include "env.h"

namespace tavrin {

namespace {

// SYSTEMTIME already has 1-based months and full years, so the fields are copied as they are; the
// weekday and milliseconds are dropped.
DateTime fromSystemTime(const SYSTEMTIME& s) {
    return DateTime{{s.wMonth, s.wDay, s.wYear}, s.wHour, s.wMinute, s.wSecond};
}

// Zero-initialization leaves wDayOfWeek and wMilliseconds at 0.
SYSTEMTIME toSystemTime(const DateTime& d) {
    SYSTEMTIME s{};
    s.wYear = WORD(d.date.year);
    s.wMonth = WORD(d.date.month);
    s.wDay = WORD(d.date.day);
    s.wHour = WORD(d.hour);
    s.wMinute = WORD(d.minute);
    s.wSecond = WORD(d.second);
    return s;
}

class WinClock : public Clock {
public:
    DateTime localNow() const override {
        SYSTEMTIME s;
        // GetLocalTime gives the local wall time and GetSystemTime gives UTC, both to the second
        // here.
        GetLocalTime(&s);
        return fromSystemTime(s);
    }
    DateTime utcNow() const override {
        SYSTEMTIME s;
        GetSystemTime(&s);
        return fromSystemTime(s);
    }
};

class WinTimeZone : public TimeZone {
public:
    DateTime localToUtc(const DateTime& local) const override {
        SYSTEMTIME in = toSystemTime(local), out{};
        // A null zone means the currently active time zone. If the conversion fails, the input
        // comes back unchanged instead of an error.
        if (!TzSpecificLocalTimeToSystemTime(nullptr, &in, &out)) return local;
        return fromSystemTime(out);
    }
    DateTime utcToLocal(const DateTime& utc) const override {
        SYSTEMTIME in = toSystemTime(utc), out{};
        // As with localToUtc, a failed conversion returns the input unchanged.
        if (!SystemTimeToTzSpecificLocalTime(nullptr, &in, &out)) return utc;
        return fromSystemTime(out);
    }
};

// Opens a file for reading. A file another program holds open for writing
// (an editor, a sync tool) can still be read with a shared open.
HANDLE openForRead(const std::string& path, FileSystem::ReadResult& result) {
    // The first attempt shares only reading, so it succeeds only when no other program holds the
    // file for writing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // Only a sharing violation triggers the wider retry; not-found or access-denied go straight to
    // the result mapping below.
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
        h = CreateFileA(path.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        // A missing folder counts as not found, the same as a missing file.
        result = (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
                     ? FileSystem::ReadResult::NotFound
                     : FileSystem::ReadResult::Error;
        // The invalid handle is returned as it is, so callers test the handle and not just the
        // result.
        return h;
    }
    result = FileSystem::ReadResult::Ok;
    return h;
}

class WinFileReader : public FileReader {
public:
    WinFileReader(HANDLE h, uint64_t size) : h_(h), size_(size) {}
    ~WinFileReader() override { CloseHandle(h_); }
    uint64_t size() const override { return size_; }
    bool read(uint8_t* dst, size_t n, size_t& got) override {
        // ReadFile takes a DWORD count, so each call asks for at most 16 MiB (1 << 24) and the
        // cast cannot truncate. The caller then sees got < n and reads again. At end of file the
        // call succeeds with got 0.
        DWORD want = DWORD(n > (1u << 24) ? (1u << 24) : n), done = 0;
        bool ok = ReadFile(h_, dst, want, &done, nullptr) != 0;
        got = done;
        return ok;
    }
private:
    HANDLE h_;
    uint64_t size_;
};

class WinFileSystem : public FileSystem {
public:
    std::unique_ptr<FileReader> openForReading(const std::string& path,
                                               ReadResult& result) override {
        HANDLE h = openForRead(path, result);
        if (h == INVALID_HANDLE_VALUE) return nullptr;
        LARGE_INTEGER size;
        // A negative size is treated as an error, like a failed query.
        if (!GetFileSizeEx(h, &size) || size.QuadPart < 0) {
            CloseHandle(h);
            result = ReadResult::Error;
            return nullptr;
        }
        // result is already Ok, set by openForRead.
        return std::make_unique<WinFileReader>(h, uint64_t(size.QuadPart));
    }

    ReadResult readAll(const std::string& path, std::vector<uint8_t>& out) override {
        out.clear();
        ReadResult opened;
        HANDLE h = openForRead(path, opened);
        if (h == INVALID_HANDLE_VALUE) return opened;
        ReadResult result = ReadResult::Ok;
        // Straight into the buffer, sized once from the file's size; a file
        // that grows meanwhile is read on in steps.
        LARGE_INTEGER size;
        // Sizes at or above 0x7FFFFFFF, or a size that cannot be read, become 0, so the buffer
        // starts at one byte and grows in steps instead of in one large allocation.
        size_t expected = GetFileSizeEx(h, &size) && size.QuadPart > 0 &&
                                  size.QuadPart < 0x7FFFFFFF
                              ? size_t(size.QuadPart)
                              : 0;
        size_t done = 0;
        try {
            // The extra byte leaves room after the expected data, so the next ReadFile returns 0
            // and ends the loop without growing. For a 1000-byte file: buffer 1001, first read
            // 1000, second read 0.
            out.resize(expected + 1);
            for (;;) {
                // The buffer grows only when it is full, by half plus 64 KiB.
                if (done == out.size()) out.resize(out.size() + (out.size() >> 1) + (1 << 16));
                DWORD want = DWORD(out.size() - done > (1u << 24) ? (1u << 24) : out.size() - done);
                DWORD n = 0;
                if (!ReadFile(h, out.data() + done, want, &n, nullptr)) {
                    result = ReadResult::Error;
                    break;
                }
                // A successful read of zero bytes marks end of file.
                if (n == 0) break;
                done += n;
            }
        } catch (const std::bad_alloc&) {
            result = ReadResult::Error;
        }
        out.resize(done);
        CloseHandle(h);
        return result;
    }

    bool writeAtomic(const std::string& path, const uint8_t* data, size_t size,
                     bool* openFailed) override {
        if (openFailed) *openFailed = false;
        std::string temp = path + ".tmp-save";
        // Share mode 0 blocks any other open of the temporary file while it is written.
        // CREATE_ALWAYS truncates a leftover from an earlier attempt.
        HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (openFailed) *openFailed = true;
            return false;
        }
        bool ok = true;
        size_t done = 0;
        while (ok && done < size) {
            // Chunks of at most 1 MiB fit in a DWORD. A short write (n < chunk) counts as failure
            // and ends the loop.
            DWORD chunk = DWORD(size - done > (1u << 20) ? (1u << 20) : size - done);
            DWORD n = 0;
            ok = WriteFile(h, data + done, chunk, &n, nullptr) && n == chunk;
            done += n;
        }
        // CloseHandle comes first in the expression, so the handle is closed even when an earlier
        // step already failed.
        ok = ok && FlushFileBuffers(h);
        ok = CloseHandle(h) && ok;
        // After any failure the temporary file is deleted; after a successful replace the name no
        // longer exists.
        if (ok) ok = replaceWith(temp, path);
        if (!ok) DeleteFileA(temp.c_str());
        return ok;
    }

    // Puts the written temporary file in place of path. An existing file keeps
    // its identity: creation time and attributes stay those of the original.
    // ReplaceFile does that; where it cannot be used (or a file system does
    // not carry them over), a move is followed by setting both back.
    static bool replaceWith(const std::string& temp, const std::string& path) {
        // With no existing file there is nothing to preserve, so a write-through move is enough.
        WIN32_FILE_ATTRIBUTE_DATA original{};
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &original))
            return MoveFileExA(temp.c_str(), path.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        // ReplaceFile is tried first and MoveFileEx second; false comes back only when both fail.
        if (!ReplaceFileA(path.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                          nullptr, nullptr) &&
            !MoveFileExA(temp.c_str(), path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return false;
        WIN32_FILE_ATTRIBUTE_DATA now{};
        // The content is already in place at this point, so failing to read the attributes back
        // still counts as success.
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &now)) return true;
        // Only the creation time is set back. The null arguments leave the access and write times
        // as the new content set them.
        if (CompareFileTime(&now.ftCreationTime, &original.ftCreationTime) != 0) {
            HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                SetFileTime(h, &original.ftCreationTime, nullptr, nullptr);
                CloseHandle(h);
            }
        }
        // Attributes such as hidden are put back only when they differ from the original's.
        if (now.dwFileAttributes != original.dwFileAttributes)
            SetFileAttributesA(path.c_str(), original.dwFileAttributes);
        return true;
    }

    bool exists(const std::string& path) override {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    bool isReadOnly(const std::string& path) override {
        DWORD a = GetFileAttributesA(path.c_str());
        // Read-only comes from the attribute alone; a missing file gives false.
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
    }

    bool copyFile(const std::string& src, const std::string& dst, bool failIfExists) override {
        // Unlike the POSIX version, the copy is done entirely by CopyFileA and does not go through
        // writeAtomic.
        return CopyFileA(src.c_str(), dst.c_str(), failIfExists ? TRUE : FALSE) != 0;
    }

    bool remove(const std::string& path) override { return DeleteFileA(path.c_str()) != 0; }
};

}  // namespace

// Each accessor returns one function-local static object, built on the first call.
Clock& systemClock() {
    static WinClock c;
    return c;
}

TimeZone& systemTimeZone() {
    static WinTimeZone z;
    return z;
}

FileSystem& realFileSystem() {
    static WinFileSystem f;
    return f;
}

}  // namespace tavrin
