// The event blocks exchanged with the Google sync helper, in both directions,
// and how a block from the helper is merged into an event.
//
// A block is one field per line between "STARTEVENT" and "ENDEVENT". Text
// values are escaped so that a value always stays on its line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/event_table.h"

namespace tavrin::google {

// Bits of google/gsync_advopt.
enum AdvancedOption : int32_t {
    SkipNonEditableRepeats = 1,
    AllDayRefFivePm = 2,
    AllDayRefMidnight = 4,
    NoTimedReminders = 8,
    NoAllDayReminders = 16,
};

// Backslash doubled, then CR LF, a lone CR and a lone LF each become "\n".
std::string escapeSyncText(std::string_view text);
// One left-to-right pass: "\n" becomes CR LF, "\\" one backslash; every other
// character stays as it is.
std::string unescapeSyncText(std::string_view text);

// The REMINDER value of an event: minutes before the start, -1 without an
// alarm (or a timed alarm after the start), -2 when the option bits say that
// reminders of this kind are not sent.
int32_t reminderMinutes(const Event& e, int32_t advancedOptions);

// Appends the block of the event: its first occurrence as DTSTART/DTEND, the
// repeat rule and deleted occurrences of a repeating event, and the reminder.
// False, with nothing appended, for an event without any occurrence.
bool writeSyncEvent(std::string& out, const StoredEvent& event, int32_t advancedOptions,
                    const std::string& localTzid);

// Reads lines of a request file that is outside input: the data is held
// whole (the caller bounds its size) and no line may exceed maxLine bytes.
class SyncLineReader {
public:
    static constexpr size_t kMaxLine = 1 << 20;
    explicit SyncLineReader(std::string_view data, size_t maxLine = kMaxLine)
        : data_(data), maxLine_(maxLine) {}
    enum class Result { Line, End, TooLong };
    // The next line without its line end (LF or CR LF, as a text-mode read
    // gives it).
    Result next(std::string& line);
    bool atEnd() const { return pos_ >= data_.size(); }
private:
    std::string_view data_;
    size_t maxLine_;
    size_t pos_ = 0;
};

enum class SyncReadMode { Add, Update };

// The outcome of reading one block: 0 when it was read, else the error number
// the user is shown ("Error reading in Google event: %d").
constexpr int32_t kSyncReadOk = -1;
enum SyncReadError : int32_t {
    NoMemory = 0,
    NoColon = 1,
    CommentNoMemory = 2,
    NoTableEvent = 3,
    RuleFileNotWritten = 4,
    RuleNotUnfolded = 5,
    RuleFileNotOpened = 6,
    RuleFileNotReopened = 8,
    RuleIncomplete = 9,
    InvalidException = 10,
    UnknownField = 11,
    ReadFault = 12,
    NoFirstOccurrence = 255,
};
std::string syncReadErrorText(int32_t error);

UtcStamp utcStamp(const DateTime& t);

// Prepares a record as a request's blocks start: a new all-day event for
// today's UTC date, modified and created at the request's UTC time.
void prepareSyncRecord(StoredEvent& record, const DateTime& requestUtc);

// Reads one block into the prepared record (fields the block does not name
// keep their values). A line "STARTEVENT" makes it a one-time Scheduled event;
// "ENDEVENT" or the end of the data completes it. table is where an
// exceptions-only block in add mode finds its event; nowUtc stamps that copy.
// kSyncReadOk or the error number.
int32_t readSyncEvent(SyncLineReader& in, StoredEvent& record, SyncReadMode mode,
                      const EventTable& table, const DateTime& nowUtc);

// The name an update's exceptions-only record carries.
constexpr const char* kExceptionOnlyName = "exception_only_partial_event";

// Merges a record from the helper into an event: an exceptions-only record
// adds its missing exception dates; any other record replaces the name,
// comment, date, type, rule, times, exceptions and alarm time and leaves the
// rest (categories, colours, e-mail, sound, task, identities, stamps).
void mergeGoogleUpdate(StoredEvent& event, const StoredEvent& record);

}  // namespace tavrin::google
