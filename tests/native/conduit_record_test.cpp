// The sync record's wire image, position codes, the deleted-record form and
// the owned buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "conduit/sync_record.h"

using namespace tavrin;

namespace {

// Builds a 32-bit value from four bytes, least significant first, so the tests check the image's
// byte order and not the host's.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// Every int32 field with the offset the add-in and the engine agree on.
struct FieldCase {
    const char* name;
    // A pointer to member lets one loop write and read back any of the int32 fields without naming
    // each one.
    int32_t SyncRecord::*field;
    size_t offset;
};
// The 29 fields sit back to back, four bytes apart, from 0 to 112; the next slot, at 116, holds
// the exceptions pointer, tested separately.
const FieldCase kFields[] = {
    {"tableIndex", &SyncRecord::tableIndex, 0},        {"recordId", &SyncRecord::recordId, 4},
    {"child", &SyncRecord::child, 8},                  {"changed", &SyncRecord::changed, 12},
    {"isPrivate", &SyncRecord::isPrivate, 16},         {"deleted", &SyncRecord::deleted, 20},
    {"removed", &SyncRecord::removed, 24},             {"timed", &SyncRecord::timed, 28},
    {"startHour", &SyncRecord::startHour, 32},         {"startMinute", &SyncRecord::startMinute, 36},
    {"endHour", &SyncRecord::endHour, 40},             {"endMinute", &SyncRecord::endMinute, 44},
    {"startYear", &SyncRecord::startYear, 48},         {"startMonth", &SyncRecord::startMonth, 52},
    {"startDay", &SyncRecord::startDay, 56},           {"attributes", &SyncRecord::attributes, 60},
    {"alarm", &SyncRecord::alarm, 64},                 {"alarmAdvance", &SyncRecord::alarmAdvance, 68},
    {"alarmUnits", &SyncRecord::alarmUnits, 72},       {"repeatType", &SyncRecord::repeatType, 76},
    {"hasEndDate", &SyncRecord::hasEndDate, 80},       {"endYear", &SyncRecord::endYear, 84},
    {"endMonth", &SyncRecord::endMonth, 88},           {"endDay", &SyncRecord::endDay, 92},
    {"repeatFrequency", &SyncRecord::repeatFrequency, 96}, {"repeatOn", &SyncRecord::repeatOn, 100},
    {"repeatMonth", &SyncRecord::repeatMonth, 104},    {"reserved", &SyncRecord::reserved, 108},
    {"exceptionCount", &SyncRecord::exceptionCount, 112},
};

}  // namespace

TEST(SyncRecordImage, EveryFieldLandsAtItsOffset) {
    for (const auto& c : kFields) {
        SCOPED_TRACE(c.name);
        SyncRecord r{};
        // The pattern has four different bytes and its top bit set, so a swapped byte order or a
        // lost sign would both show up in the checks.
        r.*c.field = int32_t(0x81020304);
        std::vector<uint8_t> image = packSyncRecord(r);
        // 636 bytes is the whole image: 120 bytes of fields and the first pointer slot, 256 of
        // description, 4 for the note slot at 376 and 256 of categories from 380 to 635.
        ASSERT_EQ(image.size(), 636u);
        EXPECT_EQ(le32(image, c.offset), 0x81020304u);
        // Nothing else is touched.
        for (size_t i = 0; i < image.size(); ++i)
            if (i < c.offset || i >= c.offset + 4) ASSERT_EQ(image[i], 0) << "byte " << i;
        // Left uninitialised on purpose, so the read-back check passes only if unpacking writes
        // the field.
        SyncRecord back;
        ASSERT_TRUE(unpackSyncRecord(image.data(), image.size(), back));
        EXPECT_EQ(back.*c.field, int32_t(0x81020304));
    }
}

TEST(SyncRecordImage, TextsAndPointerSlots) {
    SyncRecord r{};
    std::memset(r.description, 'd', 255);
    std::strcpy(r.categories, "Work, Personal");
    // The two extra arguments are the raw values stored in the exceptions and note pointer slots,
    // since a pointer from this process means nothing in the image.
    std::vector<uint8_t> image = packSyncRecord(r, 0xAABBCCDD, 0x11223344);
    EXPECT_EQ(le32(image, 116), 0xAABBCCDDu);
    EXPECT_EQ(le32(image, 376), 0x11223344u);
    EXPECT_EQ(image[120], 'd');
    // 255 characters of description fill bytes 120 to 374, and the terminator at 375 shows the
    // last byte of the 256-byte field stays zero.
    EXPECT_EQ(image[120 + 254], 'd');
    EXPECT_EQ(image[120 + 255], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[380])), "Work, Personal");
    EXPECT_EQ(image[635], 0);

    SyncRecord back;
    uint32_t ex = 0, note = 0;
    ASSERT_TRUE(unpackSyncRecord(image.data(), image.size(), back, &ex, &note));
    EXPECT_EQ(ex, 0xAABBCCDDu);
    EXPECT_EQ(note, 0x11223344u);
    // Slot values come back only through the out-parameters; the record's own pointers are left
    // null rather than set from the image.
    EXPECT_EQ(back.exceptions, nullptr);
    EXPECT_EQ(back.note, nullptr);
    EXPECT_EQ(fieldText(back.categories), "Work, Personal");
    EXPECT_EQ(fieldText(back.description), std::string(255, 'd'));
}

TEST(SyncRecordImage, WrongSizeIsRefused) {
    std::vector<uint8_t> image(637, 0);
    SyncRecord r;
    // Only an exact 636-byte length is accepted: one byte short, one byte over and a null source
    // are all refused.
    EXPECT_FALSE(unpackSyncRecord(image.data(), 635, r));
    EXPECT_FALSE(unpackSyncRecord(image.data(), 637, r));
    EXPECT_FALSE(unpackSyncRecord(nullptr, 636, r));
}

TEST(SyncRecordCodes, PositionAndDayKindOfCodes) {
    // The cases cover both ends of the valid range, 0 and 49. Each one is decoded into position
    // and day kind and then encoded back, so the two directions must agree.
    struct Case { int32_t code, position, kind; } cases[] = {
        {0, First, AnyDay},  {9, First, KindSaturday},  {11, Second, Weekday},
        {22, Third, WeekendDay}, {35, Fourth, KindTuesday}, {43, Last, KindSunday},
        {49, Last, KindSaturday},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(positionFromCode(c.code), c.position) << c.code;
        EXPECT_EQ(dayKindFromCode(c.code), c.kind) << c.code;
        EXPECT_EQ(positionCode(c.position, c.kind), c.code);
        EXPECT_TRUE(isValidPositionCode(c.code));
    }
    EXPECT_FALSE(isValidPositionCode(50));
    EXPECT_FALSE(isValidPositionCode(-1));
}

TEST(SyncRecordForms, DeletedRecordClearsWhateverTheBuffersHeld) {
    char note[kSyncNoteBufferSize];
    std::strcpy(note, "old note");
    std::vector<ExceptionDate> ex(3, ExceptionDate{1, 2, 2020});
    SyncRecord r{};
    r.note = note;
    r.exceptions = ex.data();
    r.exceptionCount = 3;
    r.changed = 1;
    r.timed = 1;
    r.startHour = 9;
    r.attributes = 0x7C;
    std::strcpy(r.description, "Lunch");
    std::strcpy(r.categories, "Work");
    // The record starts full of data, so the comparison below proves that every field is cleared
    // and not just the ones that happen to be zero already.
    makeDeletedRecord(r, 42);

    SyncRecord expected{};
    expected.recordId = 42;
    expected.deleted = 1;
    expected.note = note;
    expected.exceptions = ex.data();
    // Comparing packed images checks all the fields at once. The deleted form keeps only the new
    // id, the deleted flag and both buffer pointers, and exceptionCount drops to 0.
    EXPECT_EQ(packSyncRecord(r), packSyncRecord(expected));
    EXPECT_EQ(r.note, note);
    // The note buffer is emptied in place through the kept pointer, not detached from the record.
    EXPECT_EQ(note[0], '\0');
    EXPECT_EQ(r.exceptions, ex.data());
}

TEST(SyncRecordForms, OwnedBuffersFollowCopies) {
    OwnedSyncRecord a;
    a.note = "first";
    a.exceptions = {{5, 6, 2021}, {7, 8, 2022}};
    a.bind();
    // After the copy, rebinding a with new text must not reach b, so b's record has to point into
    // b's own buffers.
    OwnedSyncRecord b = a;
    a.note = "changed";
    a.bind();
    EXPECT_EQ(recordNote(b.rec), "first");
    EXPECT_EQ(b.rec.exceptions, b.exceptions.data());
    EXPECT_EQ(b.rec.exceptionCount, 2);
    ASSERT_EQ(recordExceptions(b.rec).size(), 2u);
    EXPECT_EQ(recordExceptions(b.rec)[1].year, 2022);

    // A record that was never bound reads as an empty note and an empty exception list.
    OwnedSyncRecord empty;
    EXPECT_EQ(recordNote(empty.rec), "");
    EXPECT_TRUE(recordExceptions(empty.rec).empty());
}

TEST(SyncRecordForms, ReadersStayWithinTheBuffers) {
    // A note without a terminator is read up to the limit only.
    std::vector<char> raw(kSyncNoteBufferSize, 'x');
    SyncRecord r{};
    r.note = raw.data();
    // With no terminator, the reader stops at one byte below the buffer size; the second argument
    // lowers that limit further.
    EXPECT_EQ(recordNote(r).size(), size_t(kSyncNoteBufferSize - 1));
    EXPECT_EQ(recordNote(r, 10), std::string(10, 'x'));
    // Counts out of range give no dates.
    ExceptionDate one{1, 1, 2020};
    r.exceptions = &one;
    // A negative count, or one over the maximum, is treated as having no dates, even though the
    // pointer is valid.
    for (int32_t count : {-1, 0, kSyncMaxExceptions + 1}) {
        r.exceptionCount = count;
        EXPECT_TRUE(recordExceptions(r).empty()) << count;
    }
    r.exceptionCount = 1;
    EXPECT_EQ(recordExceptions(r).size(), 1u);
}

TEST(SyncRecordForms, ReaderBuffersTakeAtMostTheirSize) {
    std::vector<char> note(kSyncNoteBufferSize + 16, '#');
    std::vector<ExceptionDate> buffer(kSyncMaxExceptions + 4, ExceptionDate{-1, -1, -1});
    // Notes are cut to 2047 characters, one byte short of the buffer, so the terminator always
    // fits, whatever the length of the source string.
    struct Case { size_t noteLength, copied; } notes[] = {{0, 0}, {5, 5}, {2047, 2047}, {2048, 2047}, {9000, 2047}};
    for (const auto& c : notes) {
        SyncRecord r{};
        r.note = note.data();
        copyNoteToRecord(r, std::string(c.noteLength, 'n'));
        EXPECT_EQ(recordNote(r), std::string(c.copied, 'n')) << c.noteLength;
        // The guard byte just past the buffer must keep its '#', which proves the copy never
        // writes beyond the buffer.
        EXPECT_EQ(note[c.copied], '\0');
        EXPECT_EQ(note[kSyncNoteBufferSize], '#');   // nothing past the buffer
    }
    // 2500 dates fit and 2501 are refused as a whole. On refusal the earlier count of 7 stays, and
    // the slot just past the limit stays untouched.
    struct ExCase { size_t count; bool taken; } exceptions[] = {{0, true}, {3, true}, {2500, true}, {2501, false}};
    for (const auto& c : exceptions) {
        SyncRecord r{};
        r.exceptions = buffer.data();
        r.exceptionCount = 7;
        std::vector<ExceptionDate> dates(c.count, ExceptionDate{2, 29, 2024});
        EXPECT_EQ(copyExceptionsToRecord(r, dates), c.taken) << c.count;
        EXPECT_EQ(r.exceptionCount, c.taken ? int32_t(c.count) : 7);
        EXPECT_EQ(buffer[kSyncMaxExceptions].month, -1);
    }
}
