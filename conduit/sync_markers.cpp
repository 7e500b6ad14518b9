/*
 * Recognises and writes the completed-run marker: lastRunCompleted reads the file and defers to
 * isCompletedRunMark, and writeCompletedRunMark writes the single byte '1' that the check accepts.
 */
#include "conduit/sync_markers.h"

#include <vector>

#include "common/env.h"

namespace tavrin {

bool isCompletedRunMark(const uint8_t* data, size_t size) {
    if (!data || size == 0 || size > kMaxMarkerSize || data[0] != '1') return false;
    for (size_t i = 1; i < size; ++i)
        if (data[i] != ' ' && data[i] != '\t' && data[i] != '\r' && data[i] != '\n') return false;
    return true;
}

bool lastRunCompleted(const std::string& path) {
    std::vector<uint8_t> bytes;
    // A missing file and an unreadable file both count as not completed.
    if (env().fs->readAll(path, bytes) != FileSystem::ReadResult::Ok) return false;
    return isCompletedRunMark(bytes.data(), bytes.size());
}

bool writeCompletedRunMark(const std::string& path) {
    const uint8_t one = '1';
    return env().fs->writeAtomic(path, &one, 1);
}

}  // namespace tavrin
