/*
 * Builds and reads the private clipboard block for events and applies the paste rules.
 * writeEventBlock lays out the header, then the records, then the comment area, then the exception
 * dates. readEventBlock checks every count against the block size and each record with
 * recordFieldsValid before it copies anything out. pasteEvents prepares each read event with
 * preparePastedEvent, appends it, and sorts the table once at the end.
 */
#include "app/editing/event_clipboard.h"

#include <algorithm>
#include <cstring>

#include "common/env.h"
#include "common/holidays.h"

namespace tavrin::editing {

namespace {

// memcpy writes in native byte order at any alignment, since block offsets need not be aligned for
// int32_t.
void putI32(uint8_t* at, int32_t v) { std::memcpy(at, &v, 4); }
int32_t getI32(const uint8_t* at) {
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

bool inRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
// Every repeat interval a rule uses must be from 1 to 999.
bool intervalOk(int32_t v) { return inRange(v, 1, 999); }

// Forces the last byte of a fixed text field to NUL, so a record from the clipboard cannot leave a
// field unterminated.
template <size_t N> void terminate(char (&field)[N]) { field[N - 1] = 0; }

void terminateFields(Event& e) {
    terminate(e.name);
    terminate(e.emailTo);
    terminate(e.emailIncludeFile);
    terminate(e.emailAttachFile);
    terminate(e.alarmSoundFile);
    terminate(e.taskProgram);
    terminate(e.foregroundColor);
    terminate(e.backgroundColor);
    terminate(e.categories);
}

// The current UTC time in the month, day, year, hour, minute, second order of UtcStamp.
UtcStamp stampNow() {
    DateTime t = utcNow();
    return {uint16_t(t.date.month), uint16_t(t.date.day), uint16_t(t.date.year),
            uint16_t(t.hour), uint16_t(t.minute), uint16_t(t.second)};
}

}  // namespace

std::vector<uint8_t> writeEventBlock(const EventTable& table, const std::vector<int32_t>& indexes) {
    std::vector<const StoredEvent*> events;
    size_t commentArea = 0, exceptions = 0;
    for (int32_t i : indexes) {
        // Out-of-range indexes are skipped. A repeated index is written once for each time it
        // appears.
        if (i < 0 || i >= table.count()) continue;
        const StoredEvent& s = table.events[size_t(i)];
        events.push_back(&s);
        // Each comment takes its length plus one NUL byte. Comments "ab" and "" give a comment
        // area of 3 + 1 = 4.
        commentArea += s.comment.size() + 1;
        exceptions += s.exceptions.size();
    }
    // With nothing to write no header is produced, because the reader refuses a count of zero.
    if (events.empty()) return {};
    std::vector<uint8_t> block(kBlockHeaderSize + events.size() * sizeof(Event) + commentArea +
                               exceptions * sizeof(ExceptionDate));
    putI32(&block[0], int32_t(events.size()));
    putI32(&block[4], int32_t(commentArea));
    uint8_t* at = &block[kBlockHeaderSize];
    for (const StoredEvent* s : events) {
        // The counts of the record always describe what follows it.
        Event e = s->ev;
        // Overwritten from the stored comment and exceptions, so the record's counts match the
        // bytes written after it even if the record's own fields are stale.
        e.commentLength = int32_t(s->comment.size() + 1);
        e.exceptionCount = int32_t(s->exceptions.size());
        std::memcpy(at, &e, sizeof e);
        at += sizeof e;
    }
    for (const StoredEvent* s : events) {
        if (!s->comment.empty()) std::memcpy(at, s->comment.data(), s->comment.size());
        at += s->comment.size();
        *at++ = 0;
    }
    for (const StoredEvent* s : events) {
        size_t n = s->exceptions.size() * sizeof(ExceptionDate);
        if (n) std::memcpy(at, s->exceptions.data(), n);
        at += n;
    }
    return block;
}

bool recordFieldsValid(const Event& e) {
    // Type and frequency must lie inside their enum ranges. holidayRule is -1 for no built-in
    // rule, or else an index below kHolidayCount.
    if (!inRange(e.type, Birthday, Holiday)) return false;
    if (!inRange(e.frequency, OneTime, Yearly)) return false;
    if (e.holidayRule != -1 && !inRange(e.holidayRule, 0, kHolidayCount - 1)) return false;
    // The rule fields matter only where a rule is followed: a scheduled event,
    // or a holiday without a built-in rule.
    const bool ruleUsed = e.type == Scheduled || (e.type == Holiday && e.holidayRule < 0);
    // Events that follow no rule are accepted whatever their rule fields hold.
    if (!ruleUsed) return true;
    switch (e.frequency) {
    case Daily:
        return intervalOk(e.dailyInterval);
    case Weekly:
        // weeklyDays must fit in seven bits.
        return intervalOk(e.weeklyInterval) && inRange(e.weeklyDays, 0, 127);
    case Monthly:
        if (e.monthlyByPosition)
            return intervalOk(e.monthlyPositionInterval) && inRange(e.monthlyPosition, First, Last) &&
                   inRange(e.monthlyDayKind, AnyDay, KindSaturday);
        return intervalOk(e.monthlyDateInterval);
    case Yearly:
        if (!intervalOk(e.yearlyInterval)) return false;
        if (e.yearlyByPosition)
            return inRange(e.yearlyPosition, First, Last) &&
                   inRange(e.yearlyDayKind, AnyDay, KindSaturday) &&
                   inRange(e.yearlyPositionMonth, 1, 12);
        return inRange(e.yearlyMonth, 1, 12);
    default:
        // One-time events have no interval to check.
        return true;
    }
}

BlockError readEventBlock(const uint8_t* data, size_t size, std::vector<StoredEvent>& out) {
    // Cleared first, so every refusal below leaves out empty. It is filled only at the end, on
    // success.
    out.clear();
    if (!data || size < kBlockHeaderSize) return BlockError::TooShort;
    const int32_t count = getI32(data);
    const int32_t commentArea = getI32(data + 4);
    // Zero events counts as a bad block. So does a negative comment area.
    if (count <= 0 || commentArea < 0) return BlockError::BadCount;
    // 64-bit sums: no count in the block can wrap them.
    const uint64_t recordsEnd = kBlockHeaderSize + uint64_t(count) * sizeof(Event);
    // Example: a count of 2 with 2044-byte records needs 8 + 4088 = 4096 bytes before any comment.
    if (recordsEnd > size) return BlockError::TooShort;
    const uint64_t commentsEnd = recordsEnd + uint64_t(commentArea);
    if (commentsEnd > size) return BlockError::TooShort;

    std::vector<StoredEvent> events(static_cast<size_t>(count));
    uint64_t commentSum = 0, exceptionSum = 0;
    for (int32_t i = 0; i < count; ++i) {
        Event& e = events[size_t(i)].ev;
        std::memcpy(&e, data + kBlockHeaderSize + uint64_t(i) * sizeof(Event), sizeof e);
        // Each comment needs at least its NUL byte. The running sum may never pass the declared
        // area, which also caps how far a later loop can read.
        if (e.commentLength < 1) return BlockError::BadComment;
        commentSum += uint64_t(e.commentLength);
        if (commentSum > uint64_t(commentArea)) return BlockError::BadComment;
        if (e.exceptionCount < 0) return BlockError::BadExceptions;
        exceptionSum += uint64_t(e.exceptionCount);
        // Checked on each record against the total so far, so the exception dates of all records
        // read so far must fit after the comment area.
        if (commentsEnd + exceptionSum * sizeof(ExceptionDate) > size)
            return BlockError::BadExceptions;
        if (!recordFieldsValid(e)) return BlockError::BadField;
    }
    // The lengths must fill the comment area exactly. Together with the checks above, this lets
    // the copy loop advance without bounds tests.
    if (commentSum != uint64_t(commentArea)) return BlockError::CommentAreaMismatch;

    const uint8_t* comment = data + recordsEnd;
    const uint8_t* exception = data + commentsEnd;
    for (StoredEvent& s : events) {
        // The last byte of each comment is its terminator, whatever it holds.
        const size_t length = size_t(s.ev.commentLength) - 1;
        // Only commentLength - 1 bytes are taken. The terminator byte is stepped over without
        // being read.
        s.comment.assign(reinterpret_cast<const char*>(comment), length);
        comment += length + 1;
        s.exceptions.resize(size_t(s.ev.exceptionCount));
        const size_t bytes = s.exceptions.size() * sizeof(ExceptionDate);
        if (bytes) std::memcpy(s.exceptions.data(), exception, bytes);
        exception += bytes;
        // Text fields are terminated after the raw memcpy, before the event leaves the reader.
        terminateFields(s.ev);
        s.syncCounts();
    }
    out = std::move(events);
    return BlockError::None;
}

bool isSingleDateEvent(const Event& e) {
    // A yearly-by-date rule counts only when no occurrence has been deleted, since a deleted date
    // cannot move with the event.
    const bool yearlyByDate = e.frequency == Yearly && e.yearlyByPosition == 0 && e.exceptionCount == 0;
    switch (e.type) {
    case Birthday:
    case Anniversary:
        return true;
    case Scheduled:
        return e.frequency == OneTime || yearlyByDate;
    case Holiday:
        // Holidays with a built-in rule have their dates set by that rule, so they cannot be
        // placed on a chosen day.
        return e.holidayRule == -1 && yearlyByDate;
    default:
        // Types outside the enum are never pasted onto a day.
        return false;
    }
}

bool canPasteBlockOnDay(const uint8_t* data, size_t size) {
    std::vector<StoredEvent> events;
    // The reader refuses an empty block, so all_of is never applied to zero events.
    if (readEventBlock(data, size, events) != BlockError::None) return false;
    return std::all_of(events.begin(), events.end(),
                       [](const StoredEvent& s) { return isSingleDateEvent(s.ev); });
}

void preparePastedEvent(Event& e, int32_t exceptionCount, const std::optional<Date>& target) {
    e.exceptionCount = exceptionCount;
    // Both sync bytes are set to 1 and both record IDs to 0. The paste then starts with no link to
    // any handheld or Outlook record.
    e.handheldSyncFlags = 1;
    e.outlookSyncFlags = 1;
    e.handheldRecordId = 0;
    e.outlookRecordId = 0;
    e.outlookChild = 0;
    const DateTime now = localNow();
    e.ackStampMonth = now.date.month;
    e.ackStampDay = now.date.day;
    e.ackStampYear = now.date.year;
    e.ackStampHour = now.hour;
    e.ackStampMinute = now.minute;
    // Acknowledged through yesterday, so the new copy does not raise alarms for days before today.
    e.setAckThroughDate(previousDay(now.date));
    const UtcStamp stamp = stampNow();
    e.modified = stamp;
    e.created = stamp;

    // Without a valid target, or for an event that repeats on other dates, only the stamps and
    // sync fields above change.
    if (!target || !isValidDate(*target) || !isSingleDateEvent(e)) return;
    placeOnDate(e, *target);
    // placeOnDate is all a one-time scheduled event needs. Yearly events also take the target's
    // month and day in their yearly rule.
    if (e.type == Scheduled && e.frequency == OneTime) return;
    e.yearlyMonth = target->month;
    e.yearlyDate = target->day;
}

PasteOutcome pasteEvents(EventTable& table, const std::vector<StoredEvent>& events,
                         const std::optional<Date>& target) {
    PasteOutcome out;
    for (const StoredEvent& s : events) {
        Event e = s.ev;
        preparePastedEvent(e, int32_t(s.exceptions.size()), target);
        // A negative index means the append failed. Events already appended stay in the table.
        const int32_t index = addEvent(table, e, s.comment, s.exceptions);
        if (index < 0) {
            out.failed = true;
            break;
        }
        ++out.added;
        // The ID is read right after the append, while index still points at this event. The sort
        // below reorders the table.
        out.newIds.push_back(table.events[size_t(index)].ev.uniqueId);
    }
    // One sort after the whole block, and none if nothing was appended.
    if (out.added) sortEventTable(table);
    return out;
}

std::string eventRowsText(const std::vector<std::vector<std::string>>& rows,
                          const std::vector<bool>& unlimitedColumn) {
    constexpr size_t kCellLimit = 511;
    std::string text;
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            // Columns past the end of unlimitedColumn are limited. A 600-character cell in a
            // limited column keeps its first 511 characters.
            const bool unlimited = c < unlimitedColumn.size() && unlimitedColumn[c];
            const std::string& cell = row[c];
            text.append(cell, 0, unlimited ? std::string::npos : std::min(cell.size(), kCellLimit));
            // Tabs go only between cells, so a row has no trailing tab and rows may differ in
            // length.
            if (c + 1 < row.size()) text += '\t';
        }
        text += '\n';
    }
    return text;
}

}  // namespace tavrin::editing
