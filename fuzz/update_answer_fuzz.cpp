// The update host's answer and the update host setting as outside bytes: the
// scan must never fail, must not depend on how the bytes arrive, and must
// agree with a plain search of every piece of every line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/logic/update_check.h"

using namespace tavrin;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Lines cut at '\n', each in pieces of kResponsePieceLength characters.
bool plainScan(const std::string& answer) {
    size_t start = 0;
    while (start <= answer.size()) {
        size_t end = answer.find('\n', start);
        if (end == std::string::npos) end = answer.size();
        for (size_t p = start; p < end; p += kResponsePieceLength) {
            size_t n = std::min(kResponsePieceLength, end - p);
            if (answer.substr(p, n).find(kNewerVersionMarker) != std::string::npos) return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string answer(reinterpret_cast<const char*>(data), size);
    bool whole = answerNamesNewerVersion(answer);
    check(whole == plainScan(answer));

    // The same bytes in blocks of a size taken from the first byte.
    size_t block = size ? size_t(data[0] % 17) + 1 : 1;
    UpdateResponseScan scan;
    for (size_t i = 0; i < size; i += block) scan.feed(answer.data() + i, std::min(block, size - i));
    scan.finish();
    check(scan.newerVersionFound() == whole);

    UpdateHost host;
    if (parseUpdateHost(answer, host)) {
        check(!host.name.empty() && host.port != 0);
        check(host.name.find_first_of(" :/\t\n") == std::string::npos);
    }
    return 0;
}
