// The standard seams on POSIX systems: C library clock and zone rules (TZ),
// files through stdio with fsync and rename.
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "env.h"

namespace tavrin {

namespace {

// tm counts months from 0 and years from 1900, so tm_mon 2 and tm_year 124 become month 3 of 2024.
// The weekday, day of year and DST fields are dropped.
DateTime fromTm(const std::tm& t) {
    return DateTime{{t.tm_mon + 1, t.tm_mday, t.tm_year + 1900}, t.tm_hour, t.tm_min, t.tm_sec};
}

// tm_isdst = -1 lets mktime decide from the zone rules whether daylight saving applies. Fields
// that are not set stay zero.
std::tm toTm(const DateTime& d) {
    std::tm t{};
    t.tm_year = d.date.year - 1900;
    t.tm_mon = d.date.month - 1;
    t.tm_mday = d.date.day;
    t.tm_hour = d.hour;
    t.tm_min = d.minute;
    t.tm_sec = d.second;
    t.tm_isdst = -1;
    return t;
}

class PosixClock : public Clock {
public:
    // The _r variants fill the caller's tm instead of a shared static buffer. The time has
    // one-second precision.
    DateTime localNow() const override {
        std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        return fromTm(t);
    }
    DateTime utcNow() const override {
        std::time_t now = std::time(nullptr);
        std::tm t{};
        gmtime_r(&now, &t);
        return fromTm(t);
    }
};

class PosixTimeZone : public TimeZone {
public:
    // mktime reads the fields as local time under the current TZ rules, choosing DST itself
    // because of the -1 flag. gmtime_r then breaks the resulting instant down in UTC.
    DateTime localToUtc(const DateTime& local) const override {
        std::tm t = toTm(local);
        std::time_t when = std::mktime(&t);
        std::tm u{};
        gmtime_r(&when, &u);
        return fromTm(u);
    }
    DateTime utcToLocal(const DateTime& utc) const override {
        std::tm t = toTm(utc);
        // UTC has no daylight saving, so the flag is cleared. timegm reads the fields as UTC, and
        // localtime_r re-expresses that instant in the local zone.
        t.tm_isdst = 0;
        std::time_t when = timegm(&t);
        std::tm l{};
        localtime_r(&when, &l);
        return fromTm(l);
    }
};

class PosixFileReader : public FileReader {
public:
    PosixFileReader(std::FILE* f, uint64_t size) : f_(f), size_(size) {}
    ~PosixFileReader() override { std::fclose(f_); }
    uint64_t size() const override { return size_; }
    // A short count still counts as success when it comes from end of file and not from an error.
    // For example, asking for 4096 bytes with 1000 left gives got = 1000 and true; only ferror
    // makes it false.
    bool read(uint8_t* dst, size_t n, size_t& got) override {
        got = std::fread(dst, 1, n, f_);
        return got == n || !std::ferror(f_);
    }
private:
    std::FILE* f_;
    uint64_t size_;
};

class PosixFileSystem : public FileSystem {
public:
    std::unique_ptr<FileReader> openForReading(const std::string& path,
                                               ReadResult& result) override {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            // errno is read right after fopen fails: ENOENT (a missing file or folder) maps to
            // NotFound, and every other cause maps to Error.
            result = errno == ENOENT ? ReadResult::NotFound : ReadResult::Error;
            return nullptr;
        }
        struct stat st;
        if (::fstat(::fileno(f), &st) != 0) {
            std::fclose(f);
            result = ReadResult::Error;
            return nullptr;
        }
        result = ReadResult::Ok;
        // The size is the one fstat reported at open time; if the file grows later, size() does
        // not show it.
        return std::make_unique<PosixFileReader>(f, uint64_t(st.st_size));
    }

    ReadResult readAll(const std::string& path, std::vector<uint8_t>& out) override {
        out.clear();
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return errno == ENOENT ? ReadResult::NotFound : ReadResult::Error;
        ReadResult result = ReadResult::Ok;
        // Straight into the buffer, sized once from the file's size; a file
        // that grows meanwhile is read on in steps.
        struct stat st;
        // expected is 0 when fstat fails or reports no size (an empty file or a pipe); the loop
        // below still reads whatever is there.
        size_t expected = ::fstat(::fileno(f), &st) == 0 && st.st_size > 0 ? size_t(st.st_size) : 0;
        size_t done = 0;
        // The one byte beyond expected means an unchanged file fills less than the buffer on the
        // first pass and ends the loop without growing it. For a 1000-byte file the buffer is 1001
        // bytes, fread returns 1000, and 1000 < 1001 breaks the loop.
        out.resize(expected + 1);
        for (;;) {
            size_t n = std::fread(out.data() + done, 1, out.size() - done, f);
            done += n;
            // A short read means end of file or an error, and ferror tells the two apart.
            if (done < out.size()) {
                if (std::ferror(f)) result = ReadResult::Error;
                break;
            }
            // The buffer grows by half plus 64 KiB, for example from 1001 to 1001 + 500 + 65536 =
            // 67037 bytes.
            out.resize(out.size() + (out.size() >> 1) + (1 << 16));
        }
        // Trims the buffer to the bytes actually read. After an error, the part read so far stays
        // in out.
        out.resize(done);
        std::fclose(f);
        return result;
    }

    bool writeAtomic(const std::string& path, const uint8_t* data, size_t size,
                     bool* openFailed) override {
        if (openFailed) *openFailed = false;
        // The temporary file sits beside the target, so the final rename stays inside one
        // directory and one file system.
        std::string temp = path + ".tmp-save";
        // O_TRUNC overwrites a temporary file left behind by an earlier failed save. The mode 0644
        // is further reduced by the umask.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            if (openFailed) *openFailed = true;
            return false;
        }
        // The replacement keeps the permissions of the file it replaces.
        struct stat original;
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits. A new path keeps 0644 less the umask.
        if (::stat(path.c_str(), &original) == 0) ::fchmod(fd, original.st_mode & 07777);
        size_t done = 0;
        while (done < size) {
            ssize_t n = ::write(fd, data + done, size - done);
            if (n <= 0) {
                // A write interrupted by a signal is retried. A return of 0 counts as failure,
                // which keeps the loop from spinning forever.
                if (n < 0 && errno == EINTR) continue;
                ::close(fd);
                ::unlink(temp.c_str());
                return false;
            }
            done += size_t(n);
        }
        // fsync runs before the rename so the data is on disk before the name points at it. After
        // a crash the path holds either the old file or the complete new one.
        if (::fsync(fd) != 0 || ::close(fd) != 0) {
            ::unlink(temp.c_str());
            return false;
        }
        // rename replaces an existing target in one step. If it fails, only the temporary file is
        // removed and the original stays as it was.
        if (std::rename(temp.c_str(), path.c_str()) != 0) {
            ::unlink(temp.c_str());
            return false;
        }
        return true;
    }

    bool exists(const std::string& path) override {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }

    bool isReadOnly(const std::string& path) override {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return false;
        // Only the permission bits are checked, not whether this process can actually write. A
        // path that cannot be stat'ed reads as not read-only.
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    }

    bool copyFile(const std::string& src, const std::string& dst, bool failIfExists) override {
        // The copy is a full read followed by an atomic write, so an existing dst keeps its own
        // permissions, not those of src. The existence check and the write are separate steps.
        if (failIfExists && exists(dst)) return false;
        std::vector<uint8_t> bytes;
        if (readAll(src, bytes) != ReadResult::Ok) return false;
        return writeAtomic(dst, bytes.data(), bytes.size(), nullptr);
    }

    bool remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
};

}  // namespace

// A function-local static is built once on the first call, with initialization that is thread-safe
// in C++11, and the same object is returned on every later call.
Clock& systemClock() {
    static PosixClock c;
    return c;
}

TimeZone& systemTimeZone() {
    static PosixTimeZone z;
    return z;
}

FileSystem& realFileSystem() {
    static PosixFileSystem f;
    return f;
}

}  // namespace tavrin
