/*
 * Implements FolderOps for the native build with POSIX calls and std::filesystem. Each path first
 * has its backslashes turned to slashes, so Windows-style paths from tests work. Failures are
 * reported through errno, which is per thread: clearError before an operation and lastErrorText
 * after it read the same value only when no other failing call comes between them.
 * platformFolderOps hands out one shared instance.
 */
#include "app/store/backup_folders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

namespace {

namespace fs = std::filesystem;

std::string lowered(std::string s) {
    // The cast keeps bytes above 127 from reaching tolower as negative values.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The native build accepts "\" as a separator too, so that the same paths
// work in tests on both systems.
std::string nativePath(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

DateTime localOf(std::time_t t) {
    std::tm l{};
    // tm_mon counts from 0 and tm_year from 1900, so tm_mon 0 with tm_year 124 becomes month 1 of
    // year 2024.
    localtime_r(&t, &l);
    DateTime d;
    d.date = Date{l.tm_mon + 1, l.tm_mday, l.tm_year + 1900};
    d.hour = l.tm_hour;
    d.minute = l.tm_min;
    d.second = l.tm_sec;
    return d;
}

class PosixFolderOps : public FolderOps {
public:
    bool makeFolder(const std::string& path) override {
        std::string p = nativePath(path);
        // A failure because the folder already exists still counts as success.
        if (::mkdir(p.c_str(), 0755) == 0) return true;
        int e = errno;
        struct stat st;
        if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        // Restores mkdir's error so that stat's own errno does not replace it in lastErrorText.
        errno = e;
        return false;
    }

    std::vector<std::string> filesWithExtension(const std::string& folder,
                                                const std::string& extension) override {
        std::vector<std::string> names;
        std::error_code ec;
        const std::string suffix = "." + lowered(extension);
        // An unreadable folder sets ec and gives an empty list; an error partway through ends the
        // loop with the names found so far.
        for (fs::directory_iterator it(nativePath(folder), ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::string name = it->path().filename().string();
            std::string low = lowered(name);
            // The name must be longer than the suffix, so ".cat" alone is skipped; extension "CAT"
            // gives suffix ".cat", which matches "Week.Cat" and keeps the name in its own case.
            if (low.size() > suffix.size() &&
                low.compare(low.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name);
        }
        // Byte order, so uppercase names sort before lowercase ones.
        std::sort(names.begin(), names.end());
        return names;
    }

    bool moveFile(const std::string& src, const std::string& dst, bool replace) override {
        std::string s = nativePath(src), d = nativePath(dst);
        struct stat st;
        // rename would silently replace an existing dst, so without replace the check comes first
        // and reports EEXIST.
        if (!replace && ::stat(d.c_str(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
        if (std::rename(s.c_str(), d.c_str()) == 0) return true;
        // EXDEV means that src and dst are on different file systems, which rename cannot bridge.
        if (errno != EXDEV) return false;
        // Another device: copy, then remove the source.
        std::error_code ec;
        // The source is unlinked only after a complete copy; if the unlink fails, false is
        // returned and both files remain.
        fs::copy_file(s, d, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            errno = ec.value();
            return false;
        }
        return ::unlink(s.c_str()) == 0;
    }

    FileInfo fileInfo(const std::string& path) override {
        FileInfo info;
        std::string p = nativePath(path);
        // A file that cannot be opened keeps sizeState CannotOpen and no times.
        int fd = ::open(p.c_str(), O_RDONLY);
        if (fd < 0) return info;
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            info.sizeState = FileInfo::Size::Unreadable;
            ::close(fd);
            return info;
        }
        ::close(fd);
        info.sizeState = FileInfo::Size::Ok;
        info.size = int64_t(st.st_size);
        info.haveModified = true;
        info.modified = localOf(st.st_mtime);
#if defined(STATX_BTIME)
        // A creation time is filled in only when the headers define STATX_BTIME and the file
        // system reports it in stx_mask; otherwise haveCreated stays false.
        struct statx sx;
        if (::statx(AT_FDCWD, p.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
            info.haveCreated = true;
            info.created = localOf(std::time_t(sx.stx_btime.tv_sec));
        }
#endif
        return info;
    }

    bool samePath(const std::string& a, const std::string& b) override {
        std::error_code ec1, ec2;
        // weakly_canonical resolves the existing prefix and keeps the rest as written, so paths to
        // files that do not exist still compare.
        fs::path pa = fs::weakly_canonical(fs::absolute(nativePath(a), ec1), ec1);
        fs::path pb = fs::weakly_canonical(fs::absolute(nativePath(b), ec2), ec2);
        // If either path fails to resolve, the slash-converted strings are compared exactly.
        if (ec1 || ec2) return nativePath(a) == nativePath(b);
        return pa.lexically_normal() == pb.lexically_normal();
    }

    void clearError() override { errno = 0; }
    std::string lastErrorText() override {
        // errno 0 gives an empty text.
        return errno == 0 ? std::string() : std::string(std::strerror(errno));
    }
};

}  // namespace

FolderOps& platformFolderOps() {
    static PosixFolderOps ops;
    return ops;
}

}  // namespace tavrin
