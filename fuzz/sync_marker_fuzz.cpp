// The completed-run marker on arbitrary bytes: only "1" with optional blanks
// and line ends counts.
#include <cstddef>
#include <cstdint>

#include "conduit/sync_markers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool completed = tavrin::isCompletedRunMark(data, size);
    if (completed && (size == 0 || data[0] != '1' || size > tavrin::kMaxMarkerSize)) __builtin_trap();
    return 0;
}
