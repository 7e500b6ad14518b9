// The add-in's nine record exports as the sync engine sees them. In the
// shipped libraries they are the add-in's plain C exports; native tests hand
// the engine the add-in's RecordApi over the in-memory Outlook stand-in.
// Each returns 0 on success or a positive code.
#pragma once

#include <cstdint>

#include "conduit/sync_record.h"

namespace tavrin {

class OutlookRecords {
public:
    virtual ~OutlookRecords() = default;
    virtual int32_t getTotalRecCount(int32_t* count) = 0;
    virtual int32_t readRecordByIndex(int32_t index, SyncRecord* record) = 0;      // 1-based
    virtual int32_t getModDelRecCount(int32_t* count) = 0;
    virtual int32_t readRecordByModDelIndex(int32_t index, SyncRecord* record) = 0;  // 0-based
    virtual int32_t writeRec(SyncRecord* record) = 0;
    virtual int32_t deleteRec(int32_t recordId) = 0;
    virtual int32_t purgeAllRecs() = 0;
    virtual int32_t purgeDeletedAndResetSyncFlags() = 0;
    virtual int32_t refreshStatusDialog() = 0;
};

}  // namespace tavrin
