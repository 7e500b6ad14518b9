/*
 * Maps a record's private flag to an appointment sensitivity, and converts between DayKind numbers
 * and day-of-week masks by position in one shared table.
 */
#include "addin/appointment_rules.h"

namespace tavrin {

namespace {
// Indexed by DayKind; dayKindForMask searches it in order, so each mask must appear only once.
const int32_t kMasks[10] = {127, 62, 65, 1, 2, 4, 8, 16, 32, 64};
}

int32_t sensitivityForRecord(const SyncRecord& record) {
    return record.isPrivate ? ol::kSensitivityPrivate : ol::kSensitivityNormal;
}

bool applyRecordSensitivity(ol::Appointment& appointment, const SyncRecord& record) {
    return appointment.setSensitivity(sensitivityForRecord(record));
}

int32_t dayOfWeekMaskForKind(int32_t dayKind) {
    return dayKind >= 0 && dayKind <= 9 ? kMasks[dayKind] : -1;
}

int32_t dayKindForMask(int32_t mask) {
    for (int32_t k = 0; k < 10; ++k)
        if (kMasks[k] == mask) return k;
    return -1;
}

}  // namespace tavrin
