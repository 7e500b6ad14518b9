/*
 * Reads and writes the calendar file for the sync engine through env().fs. readConduitCalendar
 * checks the header's two signature bytes, its version and its encryption word before passing the
 * body to parseBody, and replaces the caller's table only when every check passes.
 * writeConduitCalendar sorts the events, stamps version and no encryption, serializes the table,
 * writes it atomically and then logs duplicate unique IDs. In both functions an allocation failure
 * is caught and logged as a warning instead of propagating.
 */
#include "conduit/conduit_calendar.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "common/calendar_file.h"
#include "common/env.h"

namespace tavrin {

namespace {

// Reads a little-endian 32-bit value: the bytes 01 00 00 00 give 1.
int32_t get32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

bool readConduitCalendar(const std::string& path, EventTable& table, ConduitLog& log) {
    try {
        std::vector<uint8_t> bytes;
        FileSystem::ReadResult rr = env().fs->readAll(path, bytes);
        // A missing file is not an error: it yields an empty calendar and success.
        if (rr == FileSystem::ReadResult::NotFound) {
            table.clear();
            return true;
        }
        if (rr != FileSystem::ReadResult::Ok || bytes.size() < kHeaderSize || bytes[0] != 'b' ||
            bytes[1] != 'a') {
            log.warning("mydata.bdy file read error - bad format");
            return false;
        }
        if (get32(bytes.data() + 4) != kCalendarVersion) {
            log.warning("mydata.bdy file version number invalid");
            return false;
        }
        if (get32(bytes.data() + 8) != 0) {
            log.warning("mydata.bdy file encrypted, not supported with Outlook sync");
            return false;
        }
        EventTable t;
        // Header bytes 2 and 3 are copied into header.reserved.
        t.header.reserved[0] = bytes[2];
        t.header.reserved[1] = bytes[3];
        // The body is parsed into the local table t, so on failure the caller's table is left as
        // it was.
        if (!parseBody(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize, t)) {
            log.warning("mydata.bdy file read error - bad format");
            return false;
        }
        table = std::move(t);
        return true;
    } catch (const std::bad_alloc&) {
        log.warning("memory allocation error");
        return false;
    }
}

void sortForConduit(EventTable& table) {
    auto key = [](const Event& e) {
        // Untimed events rank by alarm minutes, timed events by 100000 plus start minutes, so
        // every timed event sorts after the untimed ones. For example, an untimed alarm at 23:59
        // gives 1439 and a timed start at 00:00 gives 100000. The stable sort keeps equal keys in
        // their existing order.
        return e.timed ? 100000 + e.startHour * 60 + e.startMinute : e.alarmHour * 60 + e.alarmMinute;
    };
    std::stable_sort(table.events.begin(), table.events.end(),
                     [&](const StoredEvent& a, const StoredEvent& b) { return key(a.ev) < key(b.ev); });
}

bool writeConduitCalendar(const std::string& path, EventTable& table, ConduitLog& log) {
    try {
        sortForConduit(table);
        table.header.version = kCalendarVersion;
        table.header.encrypted = 0;
        for (auto& s : table.events) s.syncCounts();
        std::vector<uint8_t> image = serializeCalendar(table);
        bool openFailed = false;
        // openFailed separates "could not create the temporary file" from a later write, flush or
        // replace failure, which chooses the log message.
        if (!env().fs->writeAtomic(path, image.data(), image.size(), &openFailed)) {
            log.warning(openFailed ? "Could not open mydata.bdy data file for writing"
                                   : "Could not write data to mydata.bdy data file");
            return false;
        }
        // The duplicate check runs after the file is written and only produces warnings. Each
        // later event is reported against the first event with the same ID, so three events with
        // ID 7 give two warnings, both naming the first.
        std::unordered_map<int32_t, size_t> firstWithId;
        for (size_t i = 0; i < table.events.size(); ++i) {
            auto [it, fresh] = firstWithId.emplace(table.events[i].ev.uniqueId, i);
            if (!fresh)
                log.warning("ERROR OC: 2 events with the same unique ID! 1) " +
                            fieldText(table.events[it->second].ev.name) + "; 2) " +
                            fieldText(table.events[i].ev.name));
        }
        return true;
    } catch (const std::bad_alloc&) {
        log.warning("memory allocation error");
        return false;
    }
}

}  // namespace tavrin
