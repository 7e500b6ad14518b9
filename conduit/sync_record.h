// The appointment record exchanged between the sync engine (tvoutlcn) and the
// Outlook add-in (hloaddin).
//
// SyncRecord is a binary interface between two separately built DLLs: 636
// bytes, 32-bit little-endian fields, no padding. The two buffer slots are
// real pointers, so the struct has its exact layout only in the 32-bit build
// (checked below); native 64-bit tests go through packSyncRecord /
// unpackSyncRecord, which write and read the 636-byte image field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/event.h"

namespace tavrin {

enum SyncRepeatType : int32_t {
    RepeatNone = 0,
    RepeatDaily = 1,
    RepeatWeekly = 2,
    RepeatMonthlyByPosition = 3,
    RepeatMonthlyByDate = 4,
    RepeatYearlyByDate = 5,
    RepeatYearlyByPosition = 6,
};

// Bits of the low byte of SyncRecord::attributes.
enum SyncAttributes : int32_t {
    AttrDescription = 0x04,
    AttrExceptions = 0x08,
    AttrNote = 0x10,
    AttrRepeating = 0x20,
    AttrAlarm = 0x40,
};

// Buffer sizes the reader of a record provides (note text with its NUL, and
// the deleted-occurrence array).
constexpr int32_t kSyncNoteBufferSize = 2048;
constexpr int32_t kSyncMaxExceptions = 2500;
constexpr int32_t kSyncExceptionBufferSize = kSyncMaxExceptions * 12;
constexpr size_t kSyncRecordSize = 636;

struct SyncRecord {
    int32_t tableIndex;
    int32_t recordId;
    int32_t child;
    int32_t changed;
    int32_t isPrivate;
    int32_t deleted;
    int32_t removed;
    int32_t timed;
    int32_t startHour;
    int32_t startMinute;
    int32_t endHour;
    int32_t endMinute;
    int32_t startYear;
    int32_t startMonth;
    int32_t startDay;
    int32_t attributes;        // SyncAttributes
    int32_t alarm;
    int32_t alarmAdvance;
    int32_t alarmUnits;        // 0 minutes, 1 hours, 2 days
    int32_t repeatType;        // SyncRepeatType
    int32_t hasEndDate;
    int32_t endYear;
    int32_t endMonth;
    int32_t endDay;
    int32_t repeatFrequency;
    int32_t repeatOn;          // weekday mask or position code
    int32_t repeatMonth;
    int32_t reserved;
    int32_t exceptionCount;
    ExceptionDate* exceptions;
    char description[256];
    char* note;
    char categories[256];
};

#if defined(_WIN32) || UINTPTR_MAX == 0xFFFFFFFFu
// The 32-bit build: the struct itself is the wire layout.
static_assert(sizeof(void*) == 4, "the record layout needs 32-bit pointers");
static_assert(sizeof(SyncRecord) == kSyncRecordSize, "SyncRecord is 636 bytes");
static_assert(offsetof(SyncRecord, tableIndex) == 0);
static_assert(offsetof(SyncRecord, recordId) == 4);
static_assert(offsetof(SyncRecord, child) == 8);
static_assert(offsetof(SyncRecord, changed) == 12);
static_assert(offsetof(SyncRecord, isPrivate) == 16);
static_assert(offsetof(SyncRecord, deleted) == 20);
static_assert(offsetof(SyncRecord, removed) == 24);
static_assert(offsetof(SyncRecord, timed) == 28);
static_assert(offsetof(SyncRecord, startHour) == 32);
static_assert(offsetof(SyncRecord, startMinute) == 36);
static_assert(offsetof(SyncRecord, endHour) == 40);
static_assert(offsetof(SyncRecord, endMinute) == 44);
static_assert(offsetof(SyncRecord, startYear) == 48);
static_assert(offsetof(SyncRecord, startMonth) == 52);
static_assert(offsetof(SyncRecord, startDay) == 56);
static_assert(offsetof(SyncRecord, attributes) == 60);
static_assert(offsetof(SyncRecord, alarm) == 64);
static_assert(offsetof(SyncRecord, alarmAdvance) == 68);
static_assert(offsetof(SyncRecord, alarmUnits) == 72);
static_assert(offsetof(SyncRecord, repeatType) == 76);
static_assert(offsetof(SyncRecord, hasEndDate) == 80);
static_assert(offsetof(SyncRecord, endYear) == 84);
static_assert(offsetof(SyncRecord, endMonth) == 88);
static_assert(offsetof(SyncRecord, endDay) == 92);
static_assert(offsetof(SyncRecord, repeatFrequency) == 96);
static_assert(offsetof(SyncRecord, repeatOn) == 100);
static_assert(offsetof(SyncRecord, repeatMonth) == 104);
static_assert(offsetof(SyncRecord, reserved) == 108);
static_assert(offsetof(SyncRecord, exceptionCount) == 112);
static_assert(offsetof(SyncRecord, exceptions) == 116);
static_assert(offsetof(SyncRecord, description) == 120);
static_assert(offsetof(SyncRecord, note) == 376);
static_assert(offsetof(SyncRecord, categories) == 380);
#endif

// Position codes: Position x 10 + DayKind, valid 0..49.
inline int32_t positionCode(int32_t position, int32_t dayKind) { return position * 10 + dayKind; }
inline bool isValidPositionCode(int32_t code) { return code >= 0 && code <= 49; }
// 0..9 first, 10..19 second, 20..29 third, 30..39 fourth, 40 and above last.
int32_t positionFromCode(int32_t code);
inline int32_t dayKindFromCode(int32_t code) { return ((code % 10) + 10) % 10; }

// A record with buffers of its own: what the engine keeps in its working list
// and what tests build. The record's two slots always point at note and
// exceptions (rebound on copy and by bind()).
struct OwnedSyncRecord {
    SyncRecord rec{};
    std::string note;
    std::vector<ExceptionDate> exceptions;

    OwnedSyncRecord() { bind(); }
    OwnedSyncRecord(const OwnedSyncRecord& o) : rec(o.rec), note(o.note), exceptions(o.exceptions) { bind(); }
    OwnedSyncRecord& operator=(const OwnedSyncRecord& o) {
        rec = o.rec; note = o.note; exceptions = o.exceptions; bind();
        return *this;
    }
    // Points the slots at the owned buffers and sets exceptionCount.
    void bind() {
        rec.note = &note[0];   // std::string keeps a NUL after its last byte
        rec.exceptions = exceptions.empty() ? nullptr : exceptions.data();
        rec.exceptionCount = static_cast<int32_t>(exceptions.size());
    }
};

// The note of a record: the text up to its NUL, at most limit bytes; "" for
// a null slot.
std::string recordNote(const SyncRecord& r, size_t limit = kSyncNoteBufferSize - 1);
// The deleted-occurrence dates of a record: exceptionCount entries (0 when
// the count is out of 0..2500 or the slot is null).
std::vector<ExceptionDate> recordExceptions(const SyncRecord& r);

// Filling a record whose buffers the reader provided (a note buffer of 2048
// bytes, an exception buffer of 2500 entries): the note is cut to 2047
// characters; more than 2500 exception dates are refused (false, nothing
// copied). description and categories are cut to 255 characters by setField.
void copyNoteToRecord(SyncRecord& r, const std::string& text);
bool copyExceptionsToRecord(SyncRecord& r, const std::vector<ExceptionDate>& dates);

// Turns the record into the form of a deleted appointment: every number 0
// except recordId and deleted = 1, empty texts, no exceptions. The buffer
// slots are kept (they belong to the caller) and the note buffer is emptied.
void makeDeletedRecord(SyncRecord& r, int32_t recordId);

// The 636-byte little-endian image of a record; the pointer slots are written
// as the given 32-bit values.
std::vector<uint8_t> packSyncRecord(const SyncRecord& r, uint32_t exceptionsSlot = 0,
                                    uint32_t noteSlot = 0);
// Reads a 636-byte image (false for any other size); the pointer slots come
// back null and their stored values in the out parameters.
bool unpackSyncRecord(const uint8_t* data, size_t size, SyncRecord& r,
                      uint32_t* exceptionsSlot = nullptr, uint32_t* noteSlot = nullptr);

}  // namespace tavrin
