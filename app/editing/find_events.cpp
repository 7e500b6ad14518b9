/*
 * Finds events for the "Find Events" dialog, orders its result rows and builds the texts of their
 * cells. findEvents walks the table once, keeps each event whose next occurrence from the start
 * date lies in the range and passes the acknowledgement, display and text filters, and adds a row
 * per hit, or per occurrence in the "(all occurrences)" scopes. sortFindRows resolves each row's
 * unique ID to a table index once, ranks names and comments, and sorts 64-bit keys with a stable
 * radix sort. When any row's event is gone, it sorts with compareResolved instead, the same
 * comparison compareFindRows uses. collectFoundEvents and the cell helpers work on the rows
 * afterwards, resolving IDs again so that rows of removed events drop out.
 */
#include "app/editing/find_events.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "common/env.h"
#include "common/occurrence.h"

namespace tavrin::editing {

namespace {

// Only ASCII letters are lowered; bytes of other characters, including both bytes of a two-byte
// character, pass unchanged.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Whether the text (up to its first NUL or `size` bytes) holds the lower-case
// needle, ignoring case.
bool containsLower(const char* text, size_t size, const std::string& needle) {
    // A field need not end in a NUL: the scan stops at `size` bytes. For example, text "Dentist"
    // and needle "tis" give length 7; the start byte 't' first matches at i = 3, then 'i' and 's'
    // follow, so the result is true.
    const size_t length = strnlen(text, size);
    if (needle.size() > length) return false;
    // The needle must not be empty and must already be lower case, because only the text side is
    // lowered.
    const char first = needle[0];
    for (size_t i = 0; i + needle.size() <= length; ++i) {
        if (lower(text[i]) != first) continue;
        size_t k = 1;
        while (k < needle.size() && lower(text[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}
// N is the declared size of the field array, so the search never reads past the field.
template <size_t N> bool fieldHas(const char (&field)[N], const std::string& needle) {
    return containsLower(field, N, needle);
}

// strcmp-like comparison ignoring case (ASCII letters).
int compareNoCase(const char* a, size_t aSize, const char* b, size_t bSize) {
    // Bytes are compared as unsigned after lowering, and a prefix sorts first. For example, "abc"
    // against "ABCd" matches for n = 3 bytes, then 3 < 4 gives -1.
    const size_t n = std::min(aSize, bSize);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(lower(a[i]));
        const unsigned char y = static_cast<unsigned char>(lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return aSize == bSize ? 0 : (aSize < bSize ? -1 : 1);
}
int compareNames(const Event& a, const Event& b) {
    return compareNoCase(a.name, strnlen(a.name, sizeof a.name), b.name, strnlen(b.name, sizeof b.name));
}
int compareComments(const std::string& a, const std::string& b) {
    // Only the text before the first NUL of a comment takes part, the same length sortFindRows
    // ranks by.
    return compareNoCase(a.c_str(), strlen(a.c_str()), b.c_str(), strlen(b.c_str()));
}
int compareDates(const Date& a, const Date& b) {
    const int64_t x = dayNumber(a), y = dayNumber(b);
    return x == y ? 0 : (x < y ? -1 : 1);
}

// Only the ranges are checked, not whether the day exists in that month.
bool ackDateUsable(const Event& e) {
    return e.ackMonth >= 1 && e.ackMonth <= 12 && e.ackDay >= 1 && e.ackDay <= 31;
}

// Each CR LF becomes one blank, so the text gets one byte shorter per pair. A lone CR or LF stays.
std::string blankLineBreaks(std::string text) {
    size_t at = 0;
    while ((at = text.find("\r\n", at)) != std::string::npos) text.replace(at, 2, " ");
    return text;
}

}  // namespace

AckFilter ackFilterFromSetting(int32_t value) {
    // 0, 1 and 2 map to Both, UnacknowledgedOnly and AcknowledgedOnly; any other stored value
    // gives Both.
    return (value >= 0 && value <= 2) ? AckFilter(value) : AckFilter::Both;
}

bool findTextMatches(const Event& e, const std::string& comment, const std::string& lowerText,
                     FindIn in) {
    // The name is searched unless only comments are wanted, and the comment unless only names are
    // wanted. AllFields also looks through the mail, file and program fields.
    if (lowerText == "*") return true;
    if (in != FindIn::CommentOnly && fieldHas(e.name, lowerText)) return true;
    if (in != FindIn::NameOnly && containsLower(comment.c_str(), comment.size(), lowerText))
        return true;
    if (in == FindIn::AllFields)
        return fieldHas(e.emailTo, lowerText) || fieldHas(e.emailIncludeFile, lowerText) ||
               fieldHas(e.emailAttachFile, lowerText) || fieldHas(e.alarmSoundFile, lowerText) ||
               fieldHas(e.taskProgram, lowerText);
    return false;
}

bool findEvents(const EventTable& table, const FindQuery& query, const DisplayedFilter& displayed,
                std::vector<FindRow>& rows) {
    // An empty search text returns early, before rows is cleared, so the previous results stay
    // listed.
    if (query.text.empty()) {
        showMessage("Please enter some search text");
        return false;
    }
    rows.clear();
    std::string needle(query.text);
    for (char& c : needle) c = lower(c);
    // Both "Displayed" scopes apply the view filter, and both "occurrences" scopes expand each hit
    // into every occurrence up to `last`.
    const bool onlyDisplayed =
        query.scope == FindScope::DisplayedEvents || query.scope == FindScope::DisplayedOccurrences;
    const bool expand =
        query.scope == FindScope::AllOccurrences || query.scope == FindScope::DisplayedOccurrences;
    const int64_t from = dayNumber(query.from);
    const int64_t through = dayNumber(query.through);
    std::vector<Date> more;

    try {
        for (const StoredEvent& s : table.events) {
            const Event& e = s.ev;
            // The first occurrence on or after the start date; an event with none is never listed.
            std::optional<Date> o = nextOccurrence(s, query.from);
            if (!o) continue;
            int64_t last = through;
            // For unacknowledged events, the search restarts on the day after the
            // acknowledged-through date. For example, with `from` at day 100 and an
            // acknowledgement through day 105, the search resumes at day 106. An acknowledgement
            // ending before `from` changes nothing.
            if (query.ack == AckFilter::UnacknowledgedOnly) {
                if (ackDateUsable(e) && dayNumber(e.ackThroughDate()) >= from) {
                    o = nextOccurrence(s, dateFromDayNumber(dayNumber(e.ackThroughDate()) + 1));
                    if (!o) continue;
                }
            } else if (query.ack == AckFilter::AcknowledgedOnly) {
                // For acknowledged events, the first occurrence must be acknowledged, and
                // expansion stops at the acknowledged-through date. With `through` at day 120 and
                // an acknowledgement through day 105, `last` becomes 105.
                if (!isAcknowledged(e, *o)) continue;
                last = std::min(last, dayNumber(e.ackThroughDate()));
            }
            const int64_t first = dayNumber(*o);
            // The occurrence may have moved past `through` when it was looked up again after the
            // acknowledgement.
            if (first < from || first > through) continue;
            // An empty filter function lets every event through.
            if (onlyDisplayed && displayed && !displayed(s)) continue;
            if (!findTextMatches(e, s.comment, needle, query.in)) continue;

            rows.push_back({e.uniqueId, *o});
            // The first occurrence is already listed, so expansion starts on the next day. When
            // first equals last, no further occurrence is listed.
            if (expand && first < last) {
                occurrencesInRange(s, dateFromDayNumber(first + 1), dateFromDayNumber(last), more);
                for (const Date& d : more) rows.push_back({e.uniqueId, d});
            }
        }
    } catch (const std::bad_alloc&) {
        // The search ends here; the rows found so far stay.
        showMessage("Insufficient memory error.");
    }
    // True even after running out of memory, so the caller shows the partial rows.
    return true;
}

namespace {

// The order of two rows whose events are resolved (nullptr: gone).
int compareResolved(const StoredEvent* ea, const StoredEvent* eb, const FindRow& a,
                    const FindRow& b, const FindSort& sort) {
    int r;
    // When either event is gone, only the dates decide. Such a comparison does not fit the name
    // and comment ranks, which is why sortFindRows falls back to comparing rows one by one.
    if (!ea || !eb) {
        r = compareDates(a.date, b.date);
    } else if (sort.column == FindName) {
        r = compareNames(ea->ev, eb->ev);
        if (r == 0) r = compareDates(a.date, b.date);
    } else if (sort.column == FindComment) {
        r = compareComments(ea->comment, eb->comment);
        if (r == 0) r = compareNames(ea->ev, eb->ev);
    } else {
        r = compareDates(a.date, b.date);
        if (r == 0) r = compareNames(ea->ev, eb->ev);
    }
    // Negating the whole result also reverses the tie-breaking column in descending order.
    return sort.ascending ? r : -r;
}

std::unordered_map<int32_t, int32_t> indexesById(const EventTable& table) {
    std::unordered_map<int32_t, int32_t> indexOf;
    indexOf.reserve(table.events.size());
    // emplace keeps the first index when two events share a unique ID.
    for (int32_t i = 0; i < table.count(); ++i) indexOf.emplace(table.events[size_t(i)].ev.uniqueId, i);
    return indexOf;
}

}  // namespace

int compareFindRows(const EventTable& table, const FindRow& a, const FindRow& b, const FindSort& sort) {
    const int32_t ia = findEventByUniqueId(table, a.uniqueId);
    const int32_t ib = findEventByUniqueId(table, b.uniqueId);
    return compareResolved(ia < 0 ? nullptr : &table.events[size_t(ia)],
                           ib < 0 ? nullptr : &table.events[size_t(ib)], a, b, sort);
}

void sortFindRows(const EventTable& table, std::vector<FindRow>& rows, const FindSort& sort) {
    // Each event is resolved once and ranked once by name and by comment
    // (equal texts share a rank), so the sort compares integers only.
    const auto indexOf = indexesById(table);
    // rowEvent holds each row's table index, or -1 when its event is gone. `used` lists each
    // resolved event once, in first-seen order, and slot maps a table index to its place in
    // `used`.
    std::vector<int32_t> rowEvent(rows.size(), -1);
    std::vector<int32_t> used;
    std::vector<int32_t> slot(table.events.size(), -1);   // event index -> position in used
    int32_t lastId = 0, lastIndex = -1;
    bool haveLast = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The rows of one event usually follow each other: one look-up for them.
        if (!haveLast || rows[i].uniqueId != lastId) {
            // The cached look-up is reused while consecutive rows carry the same ID, and a gone ID
            // is cached as -1 too.
            auto it = indexOf.find(rows[i].uniqueId);
            lastId = rows[i].uniqueId;
            lastIndex = it == indexOf.end() ? -1 : it->second;
            haveLast = true;
        }
        if (lastIndex < 0) continue;
        rowEvent[i] = lastIndex;
        // Each event enters `used` once, so texts are ranked per event, not per row.
        if (slot[size_t(lastIndex)] < 0) {
            slot[size_t(lastIndex)] = int32_t(used.size());
            used.push_back(lastIndex);
        }
    }
    // Texts lower-cased once; equal texts share a rank.
    auto ranks = [&](auto textOf) {
        std::vector<std::string> texts(used.size());
        for (size_t k = 0; k < used.size(); ++k) {
            texts[k] = textOf(table.events[size_t(used[k])]);
            for (char& c : texts[k]) c = lower(c);
        }
        std::vector<int32_t> order(used.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = int32_t(k);
        auto less = [&](int32_t x, int32_t y) {
            return compareNoCase(texts[size_t(x)].data(), texts[size_t(x)].size(),
                                 texts[size_t(y)].data(), texts[size_t(y)].size()) < 0;
        };
        std::sort(order.begin(), order.end(), less);
        // The ranks are dense: equal texts share a rank, and the next distinct text gets one more.
        // For example, the names "b", "A", "a" lower to "b", "a", "a", which give the ranks 1, 0,
        // 0.
        std::vector<int32_t> rank(used.size(), 0);
        for (size_t k = 1; k < order.size(); ++k)
            rank[size_t(order[k])] = rank[size_t(order[k - 1])] + (less(order[k - 1], order[k]) ? 1 : 0);
        return rank;
    };
    const std::vector<int32_t> nameRank = ranks([](const StoredEvent& s) { return fieldText(s.ev.name); });
    std::vector<int32_t> commentRank;
    // Comment ranks are only built when the comment column sorts; otherwise commentRank stays
    // empty and is never read.
    if (sort.column == FindComment)
        commentRank = ranks([](const StoredEvent& s) { return std::string(s.comment.c_str()); });

    auto eventOf = [&](size_t i) -> const StoredEvent* {
        return rowEvent[i] < 0 ? nullptr : &table.events[size_t(rowEvent[i])];
    };
    std::vector<FindRow> sorted;
    sorted.reserve(rows.size());
    // This check is what keeps the key path below from indexing slot with -1.
    if (std::find(rowEvent.begin(), rowEvent.end(), -1) != rowEvent.end()) {
        // Rows of gone events compare with every row by date alone; that is
        // no ranking, so the rows are compared one by one.
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return compareResolved(eventOf(a), eventOf(b), rows[a], rows[b], sort) < 0;
        });
        for (size_t i : order) sorted.push_back(rows[i]);
        rows.swap(sorted);
        return;
    }
    // One 64-bit key per row (both parts are below 2^31), the row's position
    // breaking ties so that equal rows keep their order.
    struct Key {
        uint64_t key;
        uint32_t row;
    };
    std::vector<Key> keys(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t k = slot[size_t(rowEvent[i])];
        // The day number is masked to 31 bits, so it fits the lower or upper half of the key.
        const uint64_t day = uint64_t(dayNumber(rows[i].date)) & 0x7FFFFFFF;
        const uint64_t name = uint64_t(nameRank[size_t(k)]);
        uint64_t key;
        switch (sort.column) {
        case FindName: key = (name << 32) | day; break;
        case FindComment: key = (uint64_t(commentRank[size_t(k)]) << 32) | name; break;
        default: key = (day << 32) | name; break;
        }
        // The upper half is the sort column, and the lower half is the column compareResolved
        // breaks ties by. Inverting every bit reverses the unsigned order for descending sorts,
        // while equal keys still stay in row order.
        keys[i] = {sort.ascending ? key : ~key, uint32_t(i)};
    }
    // A stable radix sort, 16 bits a pass: rows with equal keys keep their
    // order. Passes where every key has the same digit are skipped.
    std::vector<Key> spare(keys.size());
    std::vector<uint32_t> start(65536 + 1);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(start.begin(), start.end(), 0);
        // Counts go to start[digit + 1], so that the prefix sums below leave start[digit] at the
        // first output position for that digit.
        for (const Key& k : keys) ++start[((k.key >> shift) & 0xFFFF) + 1];
        // A pass where one digit holds every key would not change the order, so it is skipped; an
        // empty row list skips all four passes.
        if (std::any_of(start.begin() + 1, start.end(), [&](uint32_t n) { return n == keys.size(); }))
            continue;
        // For example, the digits {5, 2, 5} leave counts at start[3] = 1 and start[6] = 2. After
        // the prefix sums, digit 2 goes to position 0 and the two 5s go to positions 1 and 2, in
        // input order.
        for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
        // Keys are scattered in input order, which makes each pass stable, and the four passes
        // from low bits to high bits sort the full 64-bit key.
        for (const Key& k : keys) spare[start[(k.key >> shift) & 0xFFFF]++] = k;
        keys.swap(spare);
    }
    for (const Key& k : keys) sorted.push_back(rows[k.row]);
    rows.swap(sorted);
}

FindSort headerClicked(FindSort sort, int32_t column) {
    // Clicking a different column keeps the current direction.
    if (column == sort.column) sort.ascending = !sort.ascending;
    else sort.column = column;
    return sort;
}

std::string findNameCell(const Event& e) { return blankLineBreaks(fieldText(e.name)); }

std::string findCommentCell(const std::string& comment) {
    // The text is cut to the first NUL or 255 bytes before line breaks are blanked, so a CR LF
    // split by the cut stays a lone CR.
    return blankLineBreaks(std::string(comment.c_str(), std::min<size_t>(strlen(comment.c_str()), 255)));
}

std::vector<FoundEvent> collectFoundEvents(const EventTable& table, const std::vector<FindRow>& rows) {
    std::vector<FoundEvent> out;
    const auto indexOf = indexesById(table);
    std::unordered_map<int32_t, bool> taken;
    for (const FindRow& r : rows) {
        auto it = indexOf.find(r.uniqueId);
        // The || skips the emplace for gone events, so `taken` only records listed events, each
        // with the date of its first row.
        if (it == indexOf.end() || !taken.emplace(r.uniqueId, true).second) continue;
        out.push_back({it->second, r.date});
    }
    return out;
}

std::string searchResultsText(const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c) text += '\t';
            // Each cell is cut to 511 bytes. Every row, including the last, ends in CR LF.
            text.append(row[c], 0, std::min<size_t>(row[c].size(), 511));
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace tavrin::editing
