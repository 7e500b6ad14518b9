// Copy and paste of events: the private clipboard block "TVHL Calendar V1"
// and the rules of pasting it into the table.
//
// The block is what two running copies of the program exchange:
//   0   int32  count of events
//   4   int32  total size in bytes of the comment area
//   8   count × 2044-byte Event records, as in the calendar file
//   then the comment area: each event's comment with its NUL, in record order
//   then each event's ExceptionDate entries (12 bytes), in record order
// A block on the clipboard is outside input: the reader checks every count
// and length against the block's size and refuses a bad block whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/event_table.h"

namespace tavrin::editing {

constexpr char kClipboardFormatName[] = "TVHL Calendar V1";
constexpr size_t kBlockHeaderSize = 8;

// The block of the events at these table indexes, in the order given
// (indexes outside the table are left out). Empty when none is left.
std::vector<uint8_t> writeEventBlock(const EventTable& table, const std::vector<int32_t>& indexes);

// Why a block was refused (None: it was read).
enum class BlockError {
    None,
    TooShort,          // less than the header, or less than the counts claim
    BadCount,          // no events, or a negative count or comment-area size
    BadComment,        // a comment length below 1 or past the comment area
    CommentAreaMismatch,   // the comments do not fill the comment area exactly
    BadExceptions,     // a negative exception count or more than the block holds
    BadField,          // an enumeration or an interval out of range
};

// Reads a block of `size` bytes (a global memory block may be larger than
// what was written: bytes after the last exception are ignored). On success
// `out` holds every event with its comment and deleted occurrences, each text
// field NUL-terminated within its size; on failure `out` is empty.
BlockError readEventBlock(const uint8_t* data, size_t size, std::vector<StoredEvent>& out);

// Whether the record's enumerations and the intervals its rule uses are in
// range (the reader refuses a block with any record that is not).
bool recordFieldsValid(const Event& e);

// Events that fall on one date a year at most, so that they can be placed on
// a chosen day: birthdays and anniversaries; scheduled events that are one
// time, or yearly by date without deleted occurrences; holidays without a
// built-in rule that are yearly by date without deleted occurrences.
bool isSingleDateEvent(const Event& e);

// The portable part of "can paste on a day": the block reads, holds at least
// one event, and every event in it is a single-date event.
bool canPasteBlockOnDay(const uint8_t* data, size_t size);

// Turns a copied event into a new one on the target date (none: unchanged
// dates). The copy has no sync identities (both sync bytes 1, both record IDs
// 0, not an Outlook child), is acknowledged through yesterday with the
// acknowledgment stamped now, and is created and modified now. With a valid
// target and a single-date event: a one-time event takes the target date; a
// birthday, anniversary, holiday or yearly scheduled event takes the target's
// month and day (its year is kept, so ages stay right, unless the kept year
// makes no date — February 29 of a common year — when the target's year is
// taken). The unique ID is left to addEvent.
void preparePastedEvent(Event& e, int32_t exceptionCount, const std::optional<Date>& target);

struct PasteOutcome {
    int32_t added = 0;             // events appended (they stay even after a failure)
    bool failed = false;           // appending failed ("Insufficient memory error." shown)
    std::vector<int32_t> newIds;   // unique IDs of the appended events, in block order
};
// Appends every event of the read block to the table in order, each prepared
// as above and given a new unique ID, then sorts the table. The caller
// refreshes the views, rebuilds the due list and saves.
PasteOutcome pasteEvents(EventTable& table, const std::vector<StoredEvent>& events,
                         const std::optional<Date>& target);

// The plain-text form of copied events: each row's cells joined by tabs, each
// row ended by a line feed. Cells other than those marked unlimited are cut
// to 511 characters.
std::string eventRowsText(const std::vector<std::vector<std::string>>& rows,
                          const std::vector<bool>& unlimitedColumn = {});

}  // namespace tavrin::editing
