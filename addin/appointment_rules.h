// Small rules of writing records into appointments and reading them back
// that do not depend on Outlook itself.
#pragma once

#include <cstdint>

#include "addin/ol_model.h"
#include "conduit/sync_record.h"

namespace tavrin {

// The sensitivity an appointment gets from a record: private for a private
// record, normal otherwise, so that an event shown again in Tavrin stops
// being private in Outlook.
int32_t sensitivityForRecord(const SyncRecord& record);
bool applyRecordSensitivity(ol::Appointment& appointment, const SyncRecord& record);

// DayKind (0..9) <-> the day-of-week mask of an nth pattern: 127 any day, 62
// weekday, 65 weekend day, then one bit per day from Sunday. -1 for a kind or
// a mask outside these ten.
int32_t dayOfWeekMaskForKind(int32_t dayKind);
int32_t dayKindForMask(int32_t mask);

}  // namespace tavrin
