/*
 * Converts appointment records between the in-memory struct, the caller's note and exception
 * buffers, and the fixed 636-byte little-endian image. The note and exception helpers read through
 * the struct's two buffer slots and write into them, and they check the slots for null before
 * using them. makeDeletedRecord keeps those slots while it clears everything else. packSyncRecord
 * and unpackSyncRecord write and read the same field table, so they produce the same byte layout
 * on any build.
 */
#include "conduit/sync_record.h"

#include <algorithm>
#include <cstring>

namespace tavrin {

// Only the tens matter, so 23 gives Third, 45 or more gives Last, and a negative code gives First.
int32_t positionFromCode(int32_t code) {
    if (code < 10) return First;
    if (code < 20) return Second;
    if (code < 30) return Third;
    if (code < 40) return Fourth;
    return Last;
}

std::string recordNote(const SyncRecord& r, size_t limit) {
    if (!r.note) return {};
    // The scan stops at limit even without a NUL, so a buffer with no terminator is read for at
    // most 2047 bytes by default.
    size_t n = 0;
    while (n < limit && r.note[n] != '\0') ++n;
    return std::string(r.note, n);
}

std::vector<ExceptionDate> recordExceptions(const SyncRecord& r) {
    // A count of 2501 or a negative count returns nothing, the same as a null slot.
    if (!r.exceptions || r.exceptionCount <= 0 || r.exceptionCount > kSyncMaxExceptions) return {};
    return std::vector<ExceptionDate>(r.exceptions, r.exceptions + r.exceptionCount);
}

void copyNoteToRecord(SyncRecord& r, const std::string& text) {
    if (!r.note) return;
    // The text is cut to 2047 bytes so the NUL still fits in the reader's 2048-byte buffer.
    size_t n = std::min(text.size(), size_t(kSyncNoteBufferSize - 1));
    std::memcpy(r.note, text.data(), n);
    r.note[n] = '\0';
}

bool copyExceptionsToRecord(SyncRecord& r, const std::vector<ExceptionDate>& dates) {
    // The check runs before any copy, so a refusal leaves the buffer and count unchanged; a null
    // buffer is accepted only for an empty list, which sets the count to 0.
    if (dates.size() > size_t(kSyncMaxExceptions) || (!r.exceptions && !dates.empty())) return false;
    if (!dates.empty()) std::memcpy(r.exceptions, dates.data(), dates.size() * sizeof(ExceptionDate));
    r.exceptionCount = int32_t(dates.size());
    return true;
}

void makeDeletedRecord(SyncRecord& r, int32_t recordId) {
    // The memset below would null the caller's buffer pointers, so they are saved and put back.
    ExceptionDate* exceptions = r.exceptions;
    char* note = r.note;
    std::memset(&r, 0, sizeof r);
    r.exceptions = exceptions;
    r.note = note;
    if (note) note[0] = '\0';
    r.recordId = recordId;
    r.deleted = 1;
}

namespace {

// The 32-bit fields in layout order, offsets 0..112.
constexpr int32_t SyncRecord::*kFields[] = {
    &SyncRecord::tableIndex, &SyncRecord::recordId, &SyncRecord::child, &SyncRecord::changed,
    &SyncRecord::isPrivate, &SyncRecord::deleted, &SyncRecord::removed, &SyncRecord::timed,
    &SyncRecord::startHour, &SyncRecord::startMinute, &SyncRecord::endHour, &SyncRecord::endMinute,
    &SyncRecord::startYear, &SyncRecord::startMonth, &SyncRecord::startDay, &SyncRecord::attributes,
    &SyncRecord::alarm, &SyncRecord::alarmAdvance, &SyncRecord::alarmUnits, &SyncRecord::repeatType,
    &SyncRecord::hasEndDate, &SyncRecord::endYear, &SyncRecord::endMonth, &SyncRecord::endDay,
    &SyncRecord::repeatFrequency, &SyncRecord::repeatOn, &SyncRecord::repeatMonth,
    &SyncRecord::reserved, &SyncRecord::exceptionCount,
};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];
// 29 fields of 4 bytes each end at byte 116, where the exceptions slot begins.
static_assert(kFieldCount * 4 == 116, "the int32 fields fill offsets 0..115");

// Bytes are written lowest first, whatever the host's byte order.
void put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::vector<uint8_t> packSyncRecord(const SyncRecord& r, uint32_t exceptionsSlot, uint32_t noteSlot) {
    std::vector<uint8_t> out(kSyncRecordSize, 0);
    // A negative field such as -1 is written as its two's-complement bits and comes back as -1
    // through get32.
    for (size_t i = 0; i < kFieldCount; ++i) put32(&out[i * 4], uint32_t(r.*kFields[i]));
    // Image layout: exceptions slot at 116, description 120..375, note slot 376, categories
    // 380..635.
    put32(&out[116], exceptionsSlot);
    std::memcpy(&out[120], r.description, 256);
    put32(&out[376], noteSlot);
    std::memcpy(&out[380], r.categories, 256);
    return out;
}

bool unpackSyncRecord(const uint8_t* data, size_t size, SyncRecord& r, uint32_t* exceptionsSlot,
                      uint32_t* noteSlot) {
    if (!data || size != kSyncRecordSize) return false;
    // Clearing the record first leaves both pointer slots null.
    std::memset(&r, 0, sizeof r);
    for (size_t i = 0; i < kFieldCount; ++i) r.*kFields[i] = int32_t(get32(data + i * 4));
    if (exceptionsSlot) *exceptionsSlot = get32(data + 116);
    std::memcpy(r.description, data + 120, 256);
    if (noteSlot) *noteSlot = get32(data + 376);
    std::memcpy(r.categories, data + 380, 256);
    return true;
}

}  // namespace tavrin
