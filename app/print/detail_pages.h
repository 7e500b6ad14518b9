// The detailed event view: the labelled rows printed under each event's name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/event_table.h"

namespace tavrin::print {

// How dates and times are written (the user's long date format and time
// format on Windows). A time formatter gives nothing for a time it cannot write.
struct DetailFormats {
    std::function<std::string(const Date&)> longDate;
    std::function<std::optional<std::string>(int32_t hour, int32_t minute)> time;
};

struct DetailRow {
    const char* label;   // "Date:", "Time:", "Type:", "Frequency:"
    std::string text;
};

// The four rows of the event's occurrence on `date`: the date, the time
// ("%s - %s", "no time", "NA" for a time that cannot be written), the type
// (the frequency's text for Scheduled events), the recurrence phrase
// (", ending %s" with the end date for a recurring Scheduled event that ends).
std::vector<DetailRow> detailRows(const Event& e, const Date& date, const DetailFormats& f);

// The comment as printed: carriage returns removed.
std::string printedComment(const std::string& comment);

// How the detailed view breaks into pages (printer/detnewpage, detdontcross,
// printdetdata).
struct DetailPaging {
    bool newPagePerEvent = false;   // every event starts a page
    bool dontCross = true;          // an event that does not fit below the last one starts a page
    bool newPagePerDate = false;    // an event of another date than the one before starts a page
};
// One event's printed block: the height of its text, the offsets inside it
// where a page may end (ends of lines, ascending, the last one the height)
// and the space left after it, which a page end swallows.
struct DetailBlock {
    int32_t height = 0;
    std::vector<int32_t> breaks;
    int32_t gap = 0;
    Date date;
};
// A piece of one block on a page: offsets from .. to inside the block.
struct DetailSegment {
    size_t item = 0;
    int32_t from = 0, to = 0;
};
using DetailPage = std::vector<DetailSegment>;
// The pages of the blocks in a printable height of `room`. A block that is
// taller than a page continues on the next one at a line end (a single line
// taller than the page is cut), so no text is ever lost; every page holds
// something. No blocks give one empty page.
std::vector<DetailPage> paginateDetails(const std::vector<DetailBlock>& blocks, int32_t room,
                                        const DetailPaging& paging);

// The widest label, whose width in the bold detail font makes the label column.
inline constexpr const char* kDetailLabelSample = "Frequency: ";

}  // namespace tavrin::print
