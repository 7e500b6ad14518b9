// A file system held in memory for the fuzz targets: nothing touches the disk.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/env.h"

namespace tavrin::fuzzing {

// Keeps each file's whole content in `files` under its exact path; tests seed and inspect that map
// directly, and every override works on it alone.
class MemoryFileSystem : public FileSystem {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    ReadResult readAll(const std::string& path, std::vector<uint8_t>& out) override {
        auto it = files.find(path);
        if (it == files.end()) return ReadResult::NotFound;
        // A hit copies the whole content into out; a miss leaves out as it was.
        out = it->second;
        return ReadResult::Ok;
    }
    bool writeAtomic(const std::string& path, const uint8_t* data, size_t size,
                     bool* openFailed) override {
        // Writing never fails: openFailed, when given, is cleared, and the path's content is
        // replaced in one assignment.
        if (openFailed) *openFailed = false;
        files[path].assign(data, data + size);
        return true;
    }
    bool exists(const std::string& path) override { return files.count(path) != 0; }
    bool isReadOnly(const std::string&) override { return false; }
    bool copyFile(const std::string& src, const std::string& dst, bool failIfExists) override {
        // Fails when src is absent or, with failIfExists, when dst is present; otherwise dst is
        // overwritten with src's bytes.
        if (!files.count(src) || (failIfExists && files.count(dst))) return false;
        files[dst] = files[src];
        return true;
    }
    bool remove(const std::string& path) override { return files.erase(path) != 0; }
};

}  // namespace tavrin::fuzzing
