// The add-in's record operations: the appointments of the sync folder as a
// numbered list of SyncRecords for the sync engine, and the writes, deletes
// and purges the engine asks for. The nine record exports of the add-in are
// thin wrappers around one RecordApi; tests drive it over the in-memory
// stand-in of Outlook.
//
// Every operation returns 0 on success or a positive code, and never lets an
// Outlook failure escape as an exception.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

#include "addin/change_journal.h"
#include "addin/ol_model.h"
#include "addin/record_id_table.h"
#include "common/dates.h"
#include "conduit/outlook_records.h"
#include "conduit/sync_record.h"

namespace tavrin {

// What the record operations need from the add-in around them: the status
// dialog (repainted before every operation, its text, its Cancel button) and
// the add-in's log.
class RecordApiHost {
public:
    virtual ~RecordApiHost() = default;
    virtual void refreshStatus() {}
    virtual void setStatusText(const std::string& text) {}
    virtual bool cancelRequested() { return false; }
    // A plain line of the add-in log.
    virtual void log(const std::string& text) {}
    // A trace line of the given level.
    virtual void trace(int32_t level, const std::string& text) {}
    // An Outlook call that failed, with the place it failed at.
    virtual void outlookError(const std::string& location) {}
};

// The code an operation returns when an Outlook call fails at a place that
// has no code of its own.
constexpr int32_t kRecordOutlookFailure = 30;
// copyHhToAppt's result for a failure in one of its unguarded steps.
constexpr int32_t kCopyUnguardedFailure = -1;

// One record beyond the masters: a modified occurrence of a series, or a
// child the record-ID table knows but Outlook no longer has.
struct ChildEntry {
    int32_t parent = 0;           // item index (full read) or ChangeList position
    int32_t exceptionIndex = 0;   // 1-based; 0 = a vanished child
    int32_t month = 0, day = 0, year = 0;
    int32_t vanishedId = 0;
};

class RecordApi : public OutlookRecords {
public:
    RecordApi(ol::Session& session, RecordIdTable& ids, ChangeList& changes, RecordApiHost& host);

    // The sync folder's entry ID (empty: the default calendar) and where the
    // comment travels (1 the Body, else the Location).
    std::string calendarId;
    int32_t commentMap = 0;
    // moddel.trk, deleted at the end of a run.
    std::string journalPath;

    int32_t getTotalRecCount(int32_t* count) override;
    int32_t readRecordByIndex(int32_t index, SyncRecord* record) override;
    int32_t getModDelRecCount(int32_t* count) override;
    int32_t readRecordByModDelIndex(int32_t index, SyncRecord* record) override;
    int32_t writeRec(SyncRecord* record) override;
    int32_t deleteRec(int32_t recordId) override;
    int32_t purgeAllRecs() override;
    int32_t purgeDeletedAndResetSyncFlags() override;
    int32_t refreshStatusDialog() override;

    // Appointment -> record (the note and exception buffers are the
    // record's own). 0 or a refusal code.
    int32_t copyAppointmentToRecord(ol::Appointment& appointment, SyncRecord& record,
                                    bool isChild, const Date& originalDate);
    // Record -> appointment: 1 written, 0 a record Outlook cannot express,
    // 10/11/12 a missing recurrence object, kCopyUnguardedFailure when an
    // unguarded step failed.
    int32_t copyHhToAppt(ol::Appointment& appointment, const SyncRecord& record);

    const std::vector<ChildEntry>& childList() const { return children_; }
    // Released after every run.
    void releaseChildList() { children_.clear(); children_.shrink_to_fit(); }

private:
    bool syncFolder(ol::FolderPtr& out);
    int32_t appendChildren(ol::Appointment& item, int32_t parent, int32_t& count);
    int32_t readChild(ol::Appointment& master, int32_t exceptionIndex, SyncRecord& record);
    int32_t findOccurrence(ol::Appointment& master, const RecordIdEntry& child,
                           ol::AppointmentPtr& out, int32_t noPattern, int32_t noExceptions,
                           int32_t badException, int32_t notFound);
    int32_t writeMaster(const RecordIdEntry& entry, SyncRecord& record);
    int32_t writeChild(const RecordIdEntry& entry, SyncRecord& record);
    bool guarded(bool ok, const std::string& location);
    // Whether the sync folder holds an item with that entry ID: 1 yes, 0 no,
    // -1 the folder could not be read through.
    int32_t folderHolds(const std::string& entryId);

    ol::Session& session_;
    RecordIdTable& ids_;
    ChangeList& changes_;
    RecordApiHost& host_;
    std::vector<ChildEntry> children_;
    int32_t changeCount_ = 0;   // ChangeList entries when the changed-record count ran
    std::vector<uint8_t> opened_;   // which of them the count could open
};

}  // namespace tavrin
