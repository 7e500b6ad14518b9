/*
 * Builds the labelled rows of the detailed event print and splits the events' printed blocks into
 * pages. detailRows writes dates and times through the caller's formatters and falls back to "NA"
 * when one is missing or cannot write the value. paginateDetails walks the blocks in order,
 * filling each page up to the room and cutting a block that does not fit at its last line end that
 * does. printedComment strips the comment's carriage returns before printing.
 */
#include "app/print/detail_pages.h"

#include <algorithm>

#include "common/recurrence_text.h"

namespace tavrin::print {

namespace {
std::string timeText(const DetailFormats& f, int32_t hour, int32_t minute) {
    std::optional<std::string> t;
    // Out-of-range hours or minutes never reach the formatter; a missing formatter or an empty
    // result both give "NA".
    if (f.time && hour >= 0 && hour < 24 && minute >= 0 && minute < 60) t = f.time(hour, minute);
    return t ? *t : std::string("NA");
}
std::string dateText(const DetailFormats& f, const Date& d) {
    return f.longDate && isValidDate(d) ? f.longDate(d) : std::string("NA");
}
}  // namespace

std::vector<DetailRow> detailRows(const Event& e, const Date& date, const DetailFormats& f) {
    std::vector<DetailRow> rows;
    rows.push_back({"Date:", dateText(f, date)});
    std::string time = "no time";
    if (e.timed)
        time = timeText(f, e.startHour, e.startMinute) + " - " + timeText(f, e.endHour, e.endMinute);
    rows.push_back({"Time:", time});
    rows.push_back({"Type:", typeColumnText(e)});
    std::string frequency = describeRecurrence(e);
    // The end date is added only for a recurring Scheduled event that has one.
    if (e.type == Scheduled && e.frequency != OneTime && e.hasEndDate())
        frequency += ", ending " + dateText(f, e.endDate());
    rows.push_back({"Frequency:", frequency});
    return rows;
}

std::vector<DetailPage> paginateDetails(const std::vector<DetailBlock>& blocks, int32_t room,
                                        const DetailPaging& paging) {
    // A room of at least 1 keeps avail positive on a fresh page, so the inner loop always makes
    // progress.
    room = std::max<int32_t>(room, 1);
    std::vector<DetailPage> pages(1);
    int32_t used = 0;
    // Starts a page only when the current one holds something, so no empty page is left in the
    // middle; used restarts at 0.
    auto newPage = [&] {
        if (!pages.back().empty()) pages.emplace_back();
        used = 0;
    };
    for (size_t i = 0; i < blocks.size(); ++i) {
        const DetailBlock& b = blocks[i];
        const int32_t h = std::max<int32_t>(b.height, 0);
        if (!pages.back().empty()) {
            // Compared with the previous block only; the first block never counts as another date.
            const bool otherDate = i > 0 && !(blocks[i - 1].date == b.date);
            // used >= room forces a new page even with dontCross off, which happens after a gap
            // filled the page.
            if (paging.newPagePerEvent || (paging.newPagePerDate && otherDate) ||
                (paging.dontCross && used + h > room) || used >= room)
                newPage();
        }
        int32_t pos = 0;
        while (pos < h) {
            const int32_t avail = room - used;
            if (h - pos <= avail) {
                pages.back().push_back({i, pos, h});
                used += h - pos;
                break;
            }
            // The last line end that still fits on this page.
            int32_t cut = -1;
            // Breaks ascend, so the last one in range wins. Example: room 100, used 40, a block of
            // 150 with breaks 30, 60, 90, 120, 150: avail 60 gives cut 60 and segment 0..60; on
            // the next page 90 remain, which fit, giving 60..150.
            for (int32_t at : b.breaks)
                if (at > pos && at <= pos + avail) cut = at;
            // With text already on the page and no line end that fits, the block moves to a fresh
            // page and is tried again there.
            if (cut < 0 && used > 0) {   // not even a line here: go on on a fresh page
                newPage();
                continue;
            }
            if (cut < 0) cut = pos + avail;   // a line taller than a page
            pages.back().push_back({i, pos, cut});
            pos = cut;
            newPage();
        }
        // A zero-height block gets an empty segment only when the current page is still empty.
        if (h == 0 && pages.back().empty()) pages.back().push_back({i, 0, 0});
        // The gap is capped at the room, so a gap that reaches the page end is swallowed and the
        // next block starts a new page.
        used = std::min(room, used + std::max<int32_t>(b.gap, 0));
    }
    // A block that ended exactly at a page break leaves a trailing empty page; it is dropped, but
    // the first page is always kept.
    if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
    return pages;
}

std::string printedComment(const std::string& comment) {
    std::string out;
    out.reserve(comment.size());
    // Every '\r' is removed, so "\r\n" becomes "\n".
    for (char c : comment)
        if (c != '\r') out += c;
    return out;
}

}  // namespace tavrin::print
