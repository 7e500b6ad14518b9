// The event record, its deleted-occurrence entries and the category record.
//
// These structs are file formats: the calendar file, the clipboard block and
// the Outlook conduit all carry them byte for byte, so every field sits at a
// fixed offset (checked below) on every compiler and word size. The two
// pointer slots of Event are plain 32-bit values here: an event's comment and
// deleted occurrences are owned beside the record (see StoredEvent), and what
// the slots hold is of no meaning to any reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dates.h"

namespace tavrin {

enum EventType : int32_t { Birthday = 1, Anniversary = 2, Scheduled = 3, Holiday = 4 };
enum Frequency : int32_t { OneTime = 0, Daily = 1, Weekly = 2, Monthly = 3, Yearly = 4 };
enum Position : int32_t { First = 0, Second = 1, Third = 2, Fourth = 3, Last = 4 };
enum DayKind : int32_t {
    AnyDay = 0, Weekday = 1, WeekendDay = 2,
    KindSunday = 3, KindMonday = 4, KindTuesday = 5, KindWednesday = 6,
    KindThursday = 7, KindFriday = 8, KindSaturday = 9
};

// UTC stamp: six uint16 in the order month, day, year, hour, minute, second.
struct UtcStamp {
    uint16_t month, day, year, hour, minute, second;
};

struct ExceptionDate {
    int32_t month;
    int32_t day;
    int32_t year;
};

struct Event {
    int32_t month;
    int32_t day;
    int32_t year;
    char name[256];
    int32_t commentLength;       // bytes of the comment including its NUL, >= 1
    uint32_t commentSlot;        // pointer slot, no meaning
    int32_t type;                // EventType
    int32_t holidayRule;         // 0..36 for the built-in holidays, else -1
    int32_t frequency;           // Frequency
    int32_t dailyWeekdaysOnly;
    int32_t dailyInterval;
    int32_t weeklyInterval;
    int32_t weeklyDays;          // bit 0 Sunday .. bit 6 Saturday
    int32_t monthlyByPosition;
    int32_t monthlyPosition;     // Position
    int32_t monthlyDayKind;      // DayKind
    int32_t monthlyPositionInterval;
    int32_t monthlyDateInterval;
    int32_t monthlyDate;
    int32_t yearlyByPosition;
    int32_t yearlyPosition;
    int32_t yearlyDayKind;
    int32_t yearlyPositionMonth;
    int32_t yearlyMonth;
    int32_t yearlyDate;
    int32_t yearlyInterval;
    int32_t endMonth;            // -1 in all three = no end date
    int32_t endDay;
    int32_t endYear;
    int32_t ackMonth;            // acknowledged-through date
    int32_t ackDay;
    int32_t ackYear;
    int32_t ackStampMonth;       // local time the acknowledgment last changed
    int32_t ackStampDay;
    int32_t ackStampYear;
    int32_t ackStampHour;
    int32_t ackStampMinute;
    int32_t ackPinned;
    int32_t shown;
    int32_t emailEnabled;
    int32_t emailDaysPrior;
    char emailTo[80];
    int32_t emailIncludeEnabled;
    char emailIncludeFile[260];
    int32_t emailAttachEnabled;
    char emailAttachFile[260];
    int32_t emailPrompt;
    int32_t emailSentMonth;
    int32_t emailSentDay;
    int32_t emailSentYear;
    int32_t alarmDaysPrior;
    int32_t alarmAtStartup;
    int32_t alarmAtTime;
    int32_t alarmHour;
    int32_t alarmMinute;
    int32_t alarmSoundEnabled;
    char alarmSoundFile[260];
    int32_t taskEnabled;
    char taskProgram[260];
    uint8_t handheldSyncFlags;   // bit 0 changed, bit 1 deleted
    uint8_t outlookSyncFlags;    // bit 0 changed, bit 1 deleted (tombstone)
    uint8_t reserved1[2];
    int32_t handheldRecordId;
    int32_t outlookRecordId;
    int32_t outlookChild;
    int32_t timed;
    int32_t startHour;
    int32_t startMinute;
    int32_t endHour;
    int32_t endMinute;
    int32_t outlookReminderSet;
    int32_t outlookReminderAdvance;
    int32_t outlookReminderUnits;
    int32_t exceptionCount;
    uint32_t exceptionsSlot;     // pointer slot, no meaning
    char foregroundColor[8];
    char backgroundColor[8];
    int32_t border;
    int32_t uniqueId;
    uint8_t reserved2[96];
    char categories[256];
    UtcStamp modified;
    UtcStamp created;

    Date startDate() const { return {month, day, year}; }
    Date ackThroughDate() const { return {ackMonth, ackDay, ackYear}; }
    void setAckThroughDate(const Date& d) { ackMonth = d.month; ackDay = d.day; ackYear = d.year; }
    bool hasEndDate() const { return !(endMonth == -1 && endDay == -1 && endYear == -1); }
    Date endDate() const { return {endMonth, endDay, endYear}; }
    // A tombstone (bit 1 of either sync byte) has no occurrences anywhere.
    bool isTombstone() const { return ((handheldSyncFlags | outlookSyncFlags) & 2) != 0; }
};

static_assert(sizeof(ExceptionDate) == 12, "ExceptionDate is 12 bytes");
static_assert(sizeof(UtcStamp) == 12, "UtcStamp is 12 bytes");
static_assert(sizeof(Event) == 2044, "Event is 2044 bytes");
static_assert(offsetof(Event, name) == 12);
static_assert(offsetof(Event, commentLength) == 268);
static_assert(offsetof(Event, commentSlot) == 272);
static_assert(offsetof(Event, type) == 276);
static_assert(offsetof(Event, holidayRule) == 280);
static_assert(offsetof(Event, frequency) == 284);
static_assert(offsetof(Event, dailyWeekdaysOnly) == 288);
static_assert(offsetof(Event, weeklyDays) == 300);
static_assert(offsetof(Event, monthlyDate) == 324);
static_assert(offsetof(Event, yearlyByPosition) == 328);
static_assert(offsetof(Event, yearlyInterval) == 352);
static_assert(offsetof(Event, endMonth) == 356);
static_assert(offsetof(Event, ackMonth) == 368);
static_assert(offsetof(Event, ackStampMonth) == 380);
static_assert(offsetof(Event, ackPinned) == 400);
static_assert(offsetof(Event, shown) == 404);
static_assert(offsetof(Event, emailEnabled) == 408);
static_assert(offsetof(Event, emailTo) == 416);
static_assert(offsetof(Event, emailIncludeEnabled) == 496);
static_assert(offsetof(Event, emailIncludeFile) == 500);
static_assert(offsetof(Event, emailAttachEnabled) == 760);
static_assert(offsetof(Event, emailAttachFile) == 764);
static_assert(offsetof(Event, emailPrompt) == 1024);
static_assert(offsetof(Event, emailSentMonth) == 1028);
static_assert(offsetof(Event, alarmDaysPrior) == 1040);
static_assert(offsetof(Event, alarmAtStartup) == 1044);
static_assert(offsetof(Event, alarmSoundEnabled) == 1060);
static_assert(offsetof(Event, alarmSoundFile) == 1064);
static_assert(offsetof(Event, taskEnabled) == 1324);
static_assert(offsetof(Event, taskProgram) == 1328);
static_assert(offsetof(Event, handheldSyncFlags) == 1588);
static_assert(offsetof(Event, outlookSyncFlags) == 1589);
static_assert(offsetof(Event, handheldRecordId) == 1592);
static_assert(offsetof(Event, outlookRecordId) == 1596);
static_assert(offsetof(Event, outlookChild) == 1600);
static_assert(offsetof(Event, timed) == 1604);
static_assert(offsetof(Event, endMinute) == 1620);
static_assert(offsetof(Event, outlookReminderSet) == 1624);
static_assert(offsetof(Event, outlookReminderUnits) == 1632);
static_assert(offsetof(Event, exceptionCount) == 1636);
static_assert(offsetof(Event, exceptionsSlot) == 1640);
static_assert(offsetof(Event, foregroundColor) == 1644);
static_assert(offsetof(Event, backgroundColor) == 1652);
static_assert(offsetof(Event, border) == 1660);
static_assert(offsetof(Event, uniqueId) == 1664);
static_assert(offsetof(Event, reserved2) == 1668);
static_assert(offsetof(Event, categories) == 1764);
static_assert(offsetof(Event, modified) == 2020);
static_assert(offsetof(Event, created) == 2032);

struct Category {
    char name[16];
    char textColor[21];
    char backgroundColor[21];
    uint8_t padding[2];
    int32_t border;
    int32_t filterSelected;
};
static_assert(sizeof(Category) == 68, "Category is 68 bytes");
static_assert(offsetof(Category, textColor) == 16);
static_assert(offsetof(Category, backgroundColor) == 37);
static_assert(offsetof(Category, border) == 60);
static_assert(offsetof(Category, filterSelected) == 64);

// Display texts of the enumerations ("" for a value out of range).
const char* eventTypeText(int32_t type);
const char* frequencyText(int32_t frequency);
const char* positionText(int32_t position);
const char* dayKindText(int32_t kind);
// The type column of a list: the EventType text, or the Frequency text of a
// Scheduled event.
const char* typeColumnText(const Event& e);

// Copies text into a fixed field, cut to size - 1 bytes and NUL-terminated.
void setField(char* field, size_t size, const std::string& text);
template <size_t N> void setField(char (&field)[N], const std::string& text) {
    setField(field, N, text);
}
// The text of a fixed field up to its first NUL (never past the field's end).
std::string fieldText(const char* field, size_t size);
template <size_t N> std::string fieldText(const char (&field)[N]) { return fieldText(field, N); }

// Colours: "" = default, else six hex digits red, green, blue, optionally with
// a leading "#". Returns false (default) for anything else; on true rgb holds
// 0x00RRGGBB.
bool parseColor(const char* text, size_t size, uint32_t& rgb);
std::string formatColor(uint8_t red, uint8_t green, uint8_t blue);

// Category strings: names joined by ", ".
std::vector<std::string> parseCategoryList(const std::string& text);
// Whether two category names are equal ignoring case (ASCII letters).
bool sameCategoryName(const std::string& a, const std::string& b);

}  // namespace tavrin
