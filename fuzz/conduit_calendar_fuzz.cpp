// The sync engine's own calendar reader on arbitrary bytes through an
// in-memory file system: a file it accepts must be written back by the
// engine's writer and read again to the same events; anything else is
// refused with a warning and leaves the table as it was.
#include <cstddef>
#include <cstdint>

#include "common/env.h"
#include "conduit/conduit_calendar.h"
#include "memory_fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrin;
    fuzzing::MemoryFileSystem fs;
    EnvOverride saved;
    env().fs = &fs;
    fs.files["mydata.bdy"].assign(data, data + size);

    MemoryConduitLog log;
    EventTable table;
    table.lastUniqueId = -7;   // a marker: a refused file leaves the table alone
    if (!readConduitCalendar("mydata.bdy", table, log)) {
        if (!log.hasWarning() || table.lastUniqueId != -7 || !table.events.empty()) __builtin_trap();
        return 0;
    }
    size_t events = table.events.size();
    if (!writeConduitCalendar("out.bdy", table, log)) __builtin_trap();
    EventTable again;
    if (!readConduitCalendar("out.bdy", again, log)) __builtin_trap();
    if (again.events.size() != events) __builtin_trap();
    for (size_t i = 0; i < events; ++i)
        if (again.events[i].ev.uniqueId != table.events[i].ev.uniqueId ||
            again.events[i].comment != table.events[i].comment)
            __builtin_trap();
    return 0;
}
