/*
 * Carries out the sync modes that openConduit picks: fast and slow two-way sync, and each
 * direction of overwrite. Each mode reads the Outlook records through the add-in's exports into
 * owned copies and reads the calendar into an EventTable. It then reconciles the two, by record ID
 * or, in slow sync, by pairingKey and eventsMatch. push sends Tavrin's changes back and saves the
 * table. In the sync flags of each side, 1 marks a change to send and 2 a tombstone, and the
 * record IDs tie an event to its appointment. Every step logs its own warning and returns non-zero
 * on failure or cancellation, and the engine restores the calendar.
 */
#include "conduit/sync_modes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

#include "common/occurrence.h"
#include "conduit/conduit_calendar.h"

namespace tavrin {

namespace {

// vsnprintf cuts off output past 1023 bytes, and the result is always terminated.
std::string fmt(const char* pattern, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, pattern);
    std::vsnprintf(buf, sizeof buf, pattern, ap);
    va_end(ap);
    return buf;
}

// Progress texts come on the first and every tenth position.
bool reportAt(int32_t position) { return position == 1 || position % 10 == 0; }

// Posts the status and lets the add-in refresh its dialog before the calendar file is read; false
// means the read failed.
bool readData(SyncRunContext& run, EventTable& table) {
    run.status("Reading Tavrin events");
    run.outlook.refreshStatusDialog();
    return readConduitCalendar(run.calendarPath, table, run.log);
}

bool saveData(SyncRunContext& run, EventTable& table) {
    run.status("Saving Tavrin data");
    run.outlook.refreshStatusDialog();
    return writeConduitCalendar(run.calendarPath, table, run.log);
}

// The copy the engine keeps of a record the add-in filled into its buffers.
void keepRecord(const SyncRecord& filled, SyncRecordList& out) {
    // kept owns its own note and exception list, so the shared read buffers can be refilled for
    // the next record.
    OwnedSyncRecord kept;
    kept.rec = filled;
    kept.note = recordNote(filled);
    kept.exceptions = recordExceptions(filled);
    kept.bind();
    out.push_back(std::move(kept));
    out.back().bind();
}

// The buffers the add-in fills a record into.
struct ReadBuffers {
    std::vector<char> note;
    std::vector<ExceptionDate> exceptions;
    SyncRecord record{};
    // Each failed allocation logs its own text, so the log shows which buffer could not be had.
    bool allocate(ConduitLog& log) {
        try {
            note.assign(size_t(kSyncNoteBufferSize), '\0');
        } catch (const std::bad_alloc&) {
            log.warning("memory error 1");
            return false;
        }
        try {
            exceptions.assign(size_t(kSyncMaxExceptions), ExceptionDate{0, 0, 0});
        } catch (const std::bad_alloc&) {
            log.warning("memory error 2");
            return false;
        }
        return true;
    }
    // Zeroes the record and empties the note before every read, so no field of the previous record
    // carries into the next; the pointers are set again because memset cleared them.
    SyncRecord* fresh() {
        std::memset(&record, 0, sizeof record);
        note[0] = '\0';
        record.note = note.data();
        record.exceptions = exceptions.data();
        return &record;
    }
};

// With filter option 1 a record outside the filter is not skipped here; only option 0 drops it.
bool skippedByFilter(const SyncRunContext& run, const SyncRecord& r) {
    // A deletion carries no categories: it is never held back.
    if (r.deleted == 1 || r.removed == 1) return false;
    return run.settings.filter.option == 0 && !passesOutlookCategoryFilter(r, run.settings.filter);
}

// Maps an Outlook record ID to its table index. ID 0 means the event has no appointment, so it is
// left out.
std::unordered_map<int32_t, int32_t> eventsByRecordId(const EventTable& table) {
    std::unordered_map<int32_t, int32_t> map;
    map.reserve(table.events.size());
    for (int32_t i = 0; i < table.count(); ++i) {
        int32_t id = table.events[size_t(i)].ev.outlookRecordId;
        if (id != 0) map.emplace(id, i);   // the first event of an ID, as a scan would find
    }
    return map;
}

// Push steps 5 and 6: tombstones for Outlook go (a handheld tombstone stays,
// unpaired from Outlook), and no event is left marked as changed for Outlook.
// A tombstone whose appointment could not be deleted stays as it is, so that
// the next run tries again instead of leaving the appointment behind.
void settleTombstones(EventTable& table, const std::vector<bool>& deleteFailed = {}) {
    // Compacts in place, with out counting the kept events. Example: tombstone, plain event,
    // tombstone that the handheld has also tombstoned; indexes 1 and 2 are kept as 0 and 1, and
    // the last one loses its Outlook pairing.
    size_t out = 0;
    for (size_t i = 0; i < table.events.size(); ++i) {
        Event& e = table.events[i].ev;
        // deleteFailed is indexed by the table as push found it; a shorter or empty vector marks
        // nothing.
        if ((e.outlookSyncFlags & 2) && i < deleteFailed.size() && deleteFailed[i]) {
            // kept whole
        } else if (e.outlookSyncFlags & 2) {
            if (!(e.handheldSyncFlags & 2)) continue;
            // Its appointment is gone: no ID may pair it with another one.
            e.outlookSyncFlags = 0;
            e.outlookRecordId = 0;
        }
        // The changed-for-Outlook flag is cleared on every kept event, including a tombstone kept
        // after a failed delete.
        e.outlookSyncFlags &= uint8_t(~1u);
        if (out != i) table.events[out] = std::move(table.events[i]);
        ++out;
    }
    table.events.resize(out);
    // Indexes have shifted, so the selection is reset.
    table.selected = -1;
}

// An event with no occurrence on or after its own start date is not sent to Outlook.
bool hasOccurrenceFromStart(const StoredEvent& s) {
    return nextOccurrence(s, s.ev.startDate()).has_value();
}

// Writes every record; stores the IDs Outlook gave them in the events.
bool writeRecords(SyncRunContext& run, EventTable& table, SyncRecordList& records,
                  const char* failText) {
    // Stops at the first failed write or cancellation. Records written before the stop remain in
    // Outlook.
    int32_t n = int32_t(records.size());
    for (int32_t k = 0; k < n; ++k) {
        if (reportAt(k + 1)) run.status(fmt("Storing Outlook appointment %d of %d", k + 1, n));
        SyncRecord& r = records[size_t(k)].rec;
        int32_t code = run.outlook.writeRec(&r);
        if (code != 0) {
            run.log.warning(fmt("OutlookWriteRec error: %d", code));
            run.log.warning("Error on Event: " + fieldText(r.description));
            run.log.warning(failText);
            return false;
        }
        if (auto w = yearlyIntervalWarning(r)) run.log.warning(*w);
        // tableIndex leads back to the event; an index out of range leaves every event's ID as it
        // was.
        if (r.tableIndex >= 0 && r.tableIndex < table.count())
            table.events[size_t(r.tableIndex)].ev.outlookRecordId = r.recordId;
        if (run.cancelled()) {
            run.log.warning(failText);
            return false;
        }
    }
    return true;
}

// The warning texts of push, so fast and slow sync log distinguishable failures; purgeFailed is a
// printf pattern taking the add-in's code.
struct PushTexts {
    const char* deleteFailed;
    const char* saveFailed;
    const char* purgeFailed;
};
const PushTexts kPushTexts{"delete_hh_data failed", "Saving data to Outlook failed",
                           "OutlookPurgeDeletedAndResetSyncFlags failed: %d"};
const PushTexts kSlowPushTexts{"delete_hh_data 2 failed", "Saving data 2 to Outlook failed",
                               "OutlookPurgeDeletedAndResetSyncFlags 2 failed: %d"};

// Tavrin's changes to Outlook, then the events settled and saved.
int32_t push(SyncRunContext& run, EventTable& table, const PushTexts& texts) {
    try {
        // Three phases: delete the appointments of Outlook tombstones, write every changed event,
        // then purge and reset Outlook's flags. The tombstones are settled and the file saved only
        // after all three succeed.
        std::vector<int32_t> doomed;
        for (int32_t i = 0; i < table.count(); ++i) {
            const Event& e = table.events[size_t(i)].ev;
            // A tombstone with ID 0 never reached Outlook, so it has nothing to delete.
            if ((e.outlookSyncFlags & 2) && e.outlookRecordId != 0) doomed.push_back(i);
        }
        int32_t n = int32_t(doomed.size());
        // Indexed by table position, which stays valid because nothing is removed until
        // settleTombstones.
        std::vector<bool> deleteFailed(table.events.size(), false);
        for (int32_t k = 0; k < n; ++k) {
            if (reportAt(k + 1)) run.status(fmt("Removing Outlook appointment %d of %d", k + 1, n));
            const Event& e = table.events[size_t(doomed[size_t(k)])].ev;
            int32_t code = run.outlook.deleteRec(e.outlookRecordId);
            if (code != 0) {
                run.log.warning(fmt("OutlookDeleteRec failed: %d: ", code) + fieldText(e.name));
                // (An ID the add-in does not know has nothing left to delete.)
                if (code != 1) deleteFailed[size_t(doomed[size_t(k)])] = true;
            }
            // Cancellation stops after the current deletion, and appointments already deleted stay
            // deleted.
            if (run.cancelled()) {
                run.log.warning(texts.deleteFailed);
                return 1;
            }
        }

        SyncRecordList records;
        for (int32_t i = 0; i < table.count(); ++i) {
            const StoredEvent& s = table.events[size_t(i)];
            // Tombstones are not sent even when flagged changed, and one event that
            // addRecordForEvent cannot convert fails the whole push.
            if ((s.ev.outlookSyncFlags & 1) && !(s.ev.outlookSyncFlags & 2) &&
                hasOccurrenceFromStart(s) && !addRecordForEvent(table, i, records, run.log))
                return 1;
        }
        if (!writeRecords(run, table, records, texts.saveFailed)) return 1;

        run.status("Clearing Outlook status bits");
        if (int32_t code = run.outlook.purgeDeletedAndResetSyncFlags()) {
            run.log.warning(fmt(texts.purgeFailed, code));
            return 1;
        }
        // Settled only after Outlook has accepted every change; any earlier return leaves the
        // table unsaved.
        settleTombstones(table, deleteFailed);
        if (!saveData(run, table)) {
            run.log.warning("Saving Tavrin mydata.bdy file failed");
            return 1;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        run.log.warning("memory allocation error");
        return 1;
    }
}

// Outlook overwrites Tavrin, starting from the file's events or (slow sync)
// from the given working table.
int32_t overwriteFromOutlook(SyncRunContext& run, const EventTable* working) {
    try {
        SyncRecordList records;
        // Outlook is read first, so a failed read leaves the calendar file untouched.
        if (!readAllOutlookRecords(run, records)) {
            run.log.warning("read_all_hh_recs failed");
            return 1;
        }
        EventTable table;
        if (working) {
            table = *working;
        } else if (!readData(run, table)) {
            run.log.warning("read_data failed");
            return 1;
        }
        // Every event is marked, and removeEventsForOutlook keeps only those the handheld still
        // needs, unpaired from Outlook.
        removeEventsForOutlook(table, std::vector<bool>(table.events.size(), true));
        int32_t n = int32_t(records.size());
        table.events.reserve(table.events.size() + records.size());
        for (int32_t k = 0; k < n; ++k) {
            const SyncRecord& r = records[size_t(k)].rec;
            // Deletions, removals and records that option 0 filters out add no event;
            // skippedByFilter alone lets deletions through.
            if (skippedByFilter(run, r) || r.deleted == 1 || r.removed == 1) continue;
            if (reportAt(k + 1)) {
                run.status(fmt("Adding Outlook appointment %d of %d to %s", k + 1, n, "Tavrin"));
                run.outlook.refreshStatusDialog();
            }
            // Index -1 adds a new event, and a negative result counts as an allocation failure.
            if (writeRecordToEvent(table, r, run.settings, -1) < 0) {
                run.log.warning("memory allocation error");
                return 1;
            }
        }
        if (!saveData(run, table)) {
            run.log.warning("Saving Tavrin mydata.bdy file failed");
            return 1;
        }
        // The file is already saved at this point. A failed purge still fails the run, and
        // openConduit then restores the calendar from its backup.
        run.status("Clearing Outlook status bits");
        if (int32_t code = run.outlook.purgeDeletedAndResetSyncFlags()) {
            run.log.warning(fmt("OutlookPurgeDeletedAndResetSyncFlags failed: %d", code));
            return code;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        run.log.warning("memory allocation error");
        return 1;
    }
}

// The slow-sync pairing looks only among new events with the same name,
// timing and times, which every pair must share.
std::string pairingKey(const Event& e) {
    // The separators \1 and \2 keep timed and untimed events of one name apart, and untimed events
    // ignore their hours. Example: a timed Dentist event from 9:00 to 9:30 gives Dentist, \1, then
    // 9:0-9:30.
    std::string key = fieldText(e.name);
    key += e.timed ? '\1' : '\2';
    if (e.timed) key += fmt("%d:%d-%d:%d", e.startHour, e.startMinute, e.endHour, e.endMinute);
    return key;
}

}  // namespace

// Copies at most 511 characters plus the terminator into the caller's 512-byte buffer; a null
// buffer shows nothing.
void SyncRunContext::status(const std::string& text) const {
    if (!statusText) return;
    std::snprintf(statusText, 512, "%s", text.c_str());
}

bool readAllOutlookRecords(SyncRunContext& run, SyncRecordList& out) {
    run.status("Obtaining Outlook appointments count");
    int32_t count = 0;
    if (int32_t code = run.outlook.getTotalRecCount(&count)) {
        run.log.warning(fmt("OutlookGetTotalRecCount failed: %d", code));
        return false;
    }
    ReadBuffers buffers;
    if (!buffers.allocate(run.log)) return false;
    try {
        out.clear();
        // A count of zero or below reserves nothing and reads nothing.
        out.reserve(size_t(count > 0 ? count : 0));
        // The add-in counts these records from 1 up to and including count.
        for (int32_t i = 1; i <= count; ++i) {
            run.status(fmt("Reading Outlook appointment %d of %d", i, count));
            SyncRecord* r = buffers.fresh();
            int32_t code = run.outlook.readRecordByIndex(i, r);
            if (code == 3) continue;   // not an appointment
            // Carrying on without the record would cost its event.
            if (code != 0) {
                run.log.warning(fmt("OutlookReadRecordByIndex failed: %d", code));
                return false;
            }
            keepRecord(*r, out);
            // A cancelled read returns false after keeping the current record, and callers treat
            // it as a failed read.
            if (run.cancelled()) return false;
        }
    } catch (const std::bad_alloc&) {
        run.log.warning("c_hh2hh error 2");
        return false;
    }
    return true;
}

bool readChangedOutlookRecords(SyncRunContext& run, SyncRecordList& out) {
    run.status("Retrieving modified/deleted Outlook appointments");
    int32_t count = 0;
    if (int32_t code = run.outlook.getModDelRecCount(&count)) {
        run.log.warning(fmt("OutlookGetModDelRecCount failed: %d", code));
        return false;
    }
    ReadBuffers buffers;
    if (!buffers.allocate(run.log)) return false;
    try {
        out.clear();
        out.reserve(size_t(count > 0 ? count : 0));
        // The changed-record index starts at 0, unlike readRecordByIndex.
        for (int32_t i = 0; i < count; ++i) {
            if (reportAt(i + 1))
                run.status(fmt("Retrieving modified/deleted Outlook appointment %d of %d", i + 1, count));
            SyncRecord* r = buffers.fresh();
            // Every non-zero code fails here, 3 included, unlike the full read.
            if (int32_t code = run.outlook.readRecordByModDelIndex(i, r)) {
                run.log.warning(fmt("OutlookReadRecordByModDelIndex failed: %d", code));
                return false;
            }
            keepRecord(*r, out);
            if (run.cancelled()) return false;
        }
    } catch (const std::bad_alloc&) {
        run.log.warning("c_hh2hh error 2");
        return false;
    }
    return true;
}

void removeEventsForOutlook(EventTable& table, const std::vector<bool>& marked) {
    size_t out = 0;
    for (size_t i = 0; i < table.events.size(); ++i) {
        Event& e = table.events[i].ev;
        if (i < marked.size() && marked[i]) {
            // A marked event stays only if the handheld has it and either the handheld already
            // tombstoned it or Outlook did not. It then becomes a handheld tombstone with no
            // Outlook pairing. Example: handheld ID 7, handheld flags 1, Outlook flags 1: kept,
            // and the handheld flags become 2.
            bool handheldKeeps =
                e.handheldRecordId != 0 && ((e.handheldSyncFlags & 2) || !(e.outlookSyncFlags & 2));
            if (!handheldKeeps) continue;
            e.outlookRecordId = 0;
            e.outlookSyncFlags = 0;
            e.handheldSyncFlags = uint8_t((e.handheldSyncFlags | 2) & ~1);
        }
        if (out != i) table.events[out] = std::move(table.events[i]);
        ++out;
    }
    table.events.resize(out);
    table.selected = -1;
}

// The copy gets a fresh uniqueId, no pairing on either side and the changed flag for both, so the
// next push sends it as a new appointment. push_back may reallocate, so references into the table
// become invalid.
int32_t duplicateEvent(EventTable& table, int32_t index) {
    StoredEvent copy = table.events[size_t(index)];
    copy.ev.uniqueId = ++table.lastUniqueId;
    copy.ev.handheldSyncFlags = 1;
    copy.ev.outlookSyncFlags = 1;
    copy.ev.handheldRecordId = 0;
    copy.ev.outlookRecordId = 0;
    table.events.push_back(std::move(copy));
    return table.count() - 1;
}

bool applyOutlookChanges(SyncRunContext& run, EventTable& table, const SyncRecordList& records) {
    try {
        // Deletions first.
        std::unordered_map<int32_t, int32_t> byId = eventsByRecordId(table);
        // Sized before any duplicate is appended, so duplicates fall past its end and are never
        // removed.
        std::vector<bool> marked(table.events.size(), false);
        for (const OwnedSyncRecord& o : records) {
            const SyncRecord& r = o.rec;
            if (r.deleted != 1 && r.removed != 1) continue;
            auto it = byId.find(r.recordId);
            if (it == byId.end()) continue;
            int32_t index = it->second;
            // Erased so that a record ID listed twice among the deletions acts only once.
            byId.erase(it);
            // Changed in Tavrin since the last sync: Tavrin's version lives on
            // as a new event that goes to Outlook again.
            if (table.events[size_t(index)].ev.outlookSyncFlags & 1) duplicateEvent(table, index);
            marked[size_t(index)] = true;
        }
        removeEventsForOutlook(table, marked);

        // Then the changes.
        byId = eventsByRecordId(table);
        for (const OwnedSyncRecord& o : records) {
            const SyncRecord& r = o.rec;
            if (r.changed != 1 || r.deleted == 1 || r.removed == 1 || skippedByFilter(run, r))
                continue;
            auto it = byId.find(r.recordId);
            int32_t index = it == byId.end() ? -1 : it->second;
            // When Tavrin also changed the event and the contents differ, Tavrin's version is kept
            // as a duplicate before Outlook's record overwrites the original.
            if (index >= 0 && (table.events[size_t(index)].ev.outlookSyncFlags & 1) &&
                !recordEqualsEvent(table.events[size_t(index)], r, run.settings))
                duplicateEvent(table, index);
            int32_t written = writeRecordToEvent(table, r, run.settings, index);
            if (written < 0) {
                run.log.warning("memory allocation error");
                return false;
            }
            // A newly added event enters the map, so a later record with the same ID updates it
            // instead of adding another.
            if (index < 0) byId.emplace(r.recordId, written);
        }
        return true;
    } catch (const std::bad_alloc&) {
        run.log.warning("memory allocation error");
        return false;
    }
}

int32_t fastSync(SyncRunContext& run) {
    SyncRecordList records;
    if (!readChangedOutlookRecords(run, records)) {
        run.log.warning("read_moddel_hh_recs failed");
        return 1;
    }
    EventTable table;
    if (!readData(run, table)) {
        run.log.warning("read_data failed");
        return 1;
    }
    // Outlook's changes go in before push, so any Tavrin edit that conflicted is already
    // duplicated and flagged for sending.
    if (!applyOutlookChanges(run, table, records)) return 1;
    return push(run, table, kPushTexts);
}

int32_t outlookOverwritesTavrin(SyncRunContext& run) { return overwriteFromOutlook(run, nullptr); }

int32_t tavrinOverwritesOutlook(SyncRunContext& run) {
    try {
        EventTable table;
        if (!readData(run, table)) {
            run.log.warning("read_data failed");
            return 1;
        }
        SyncRecordList records;
        int32_t n = table.count();
        for (int32_t i = 0; i < n; ++i) {
            const StoredEvent& s = table.events[size_t(i)];
            if (s.ev.isTombstone()) continue;
            if (reportAt(i + 1)) run.status(fmt("Processing %s event %d of %d", "Tavrin", i + 1, n));
            if (hasOccurrenceFromStart(s) && !addRecordForEvent(table, i, records, run.log)) return 1;
        }
        run.status("Removing existing Outlook appointments");
        // The records are built before the purge, so an event that cannot be converted fails the
        // run while Outlook is still whole.
        if (int32_t code = run.outlook.purgeAllRecs()) {
            run.log.warning(fmt("OutlookPurgeAllRecs failed: %d", code));
            return code;
        }
        // Outlook has no appointment and no record ID left: every pairing
        // goes, so that an event not sent now cannot later name an ID that
        // Outlook has handed to another appointment.
        for (auto& s : table.events) s.ev.outlookRecordId = 0;
        // Any ID a record was built with is cleared too, matching the events.
        for (auto& o : records) o.rec.recordId = 0;
        if (!writeRecords(run, table, records, "Saving data to Outlook failed")) return 1;
        // Settled before the purge, with no failed deletions to keep, since purgeAllRecs removed
        // every appointment.
        settleTombstones(table);
        run.status("Clearing Outlook status bits");
        if (int32_t code = run.outlook.purgeDeletedAndResetSyncFlags()) {
            run.log.warning(fmt("OutlookPurgeDeletedAndResetSyncFlags 2 failed: %d", code));
            return code;
        }
        if (!saveData(run, table)) {
            run.log.warning("Saving Tavrin mydata.bdy file failed");
            return 1;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        run.log.warning("memory allocation error");
        return 1;
    }
}

int32_t slowSync(SyncRunContext& run) {
    // Keeps the current calendar in old, lets Outlook overwrite the file from an empty working
    // table, then re-reads it and brings each old event back, paired with a matching Outlook event
    // where there is one.
    EventTable old;
    if (!readData(run, old)) {
        run.log.warning("read_data 1 failed");
        return 1;
    }
    {
        // working has old's header, categories and ID counter but no events, so the file then
        // holds only Outlook's events, and new uniqueIds continue after old's.
        EventTable working;
        working.header = old.header;
        working.categories = old.categories;
        std::memcpy(working.categoryReserved, old.categoryReserved, sizeof working.categoryReserved);
        working.lastUniqueId = old.lastUniqueId;
        if (int32_t code = overwriteFromOutlook(run, &working)) return code;
    }
    EventTable table;
    if (!readData(run, table)) {
        run.log.warning("read_data 2 failed");
        return 1;
    }
    int32_t oldCount = old.count();
    int32_t index = 0;
    try {
        std::unordered_map<std::string, std::vector<int32_t>> candidates;
        for (int32_t j = 0; j < table.count(); ++j) {
            const Event& e = table.events[size_t(j)].ev;
            // Events that the handheld has tombstoned are never candidates for pairing.
            if (!(e.handheldSyncFlags & 2)) candidates[pairingKey(e)].push_back(j);
        }
        std::vector<bool> claimed(table.events.size(), false);
        // Reserved for the case where no old event finds a match.
        table.events.reserve(table.events.size() + old.events.size());
        for (; index < oldCount; ++index) {
            StoredEvent& o = old.events[size_t(index)];
            if (o.ev.isTombstone()) continue;
            int32_t match = -1;
            auto it = candidates.find(pairingKey(o.ev));
            if (it != candidates.end())
                for (int32_t j : it->second) {
                    // An appointment pairs with one event only.
                    if (claimed[size_t(j)] || !eventsMatch(o, table.events[size_t(j)])) continue;
                    match = j;
                    break;
                }
            if (match >= 0) {
                claimed[size_t(match)] = true;
                StoredEvent& n = table.events[size_t(match)];
                // A match takes old's content but keeps the new event's flags, IDs and uniqueId,
                // so its pairing with the Outlook appointment survives.
                Event keep = n.ev;
                n = o;
                n.ev.handheldSyncFlags = keep.handheldSyncFlags;
                n.ev.outlookSyncFlags = keep.outlookSyncFlags;
                n.ev.handheldRecordId = keep.handheldRecordId;
                n.ev.outlookRecordId = keep.outlookRecordId;
                n.ev.uniqueId = keep.uniqueId;
            } else {
                // An unmatched event gets a fresh uniqueId and is flagged changed for Outlook, so
                // push sends it as a new appointment; its handheld ID and flags stay.
                StoredEvent copy = o;
                copy.ev.uniqueId = ++table.lastUniqueId;
                copy.ev.outlookRecordId = 0;
                copy.ev.outlookSyncFlags = 1;
                table.events.push_back(std::move(copy));
            }
        }
    } catch (const std::bad_alloc&) {
        // The counts show how far the pairing got.
        run.log.warning(fmt("newslowsync 1 allocation error: %d;%d;%d", table.count(), index, oldCount));
        return 1;
    }
    // push deletes, writes and saves as in fast sync, with its own log texts.
    return push(run, table, kSlowPushTexts);
}

}  // namespace tavrin
