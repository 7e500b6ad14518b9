#include "list_rows.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "common/occurrence.h"

namespace tavrin::list {

std::vector<ListRow> listRows(const EventTable& table,
                              const std::function<bool(const StoredEvent&)>& shown) {
    std::vector<ListRow> rows;
    rows.reserve(table.events.size());
    for (size_t i = 0; i < table.events.size(); ++i) {
        const StoredEvent& s = table.events[i];
        if (s.ev.isTombstone()) continue;
        if (shown && !shown(s)) continue;
        std::optional<Date> next = nextDate(s);
        if (!next) continue;
        rows.push_back(ListRow{int32_t(i), s.ev.uniqueId, *next});
    }
    return rows;
}

namespace {

enum class KeyKind { Name, NextDate, Integer, Day, Time, AlarmTime, Stamp, Text };

KeyKind keyKind(int32_t column) {
    switch (column) {
    case ColName: return KeyKind::Name;
    case ColNextDate: return KeyKind::NextDate;
    case ColCurrentAge: case ColDaysUntil: case ColAlarmDaysPrior: case ColEmailDaysPrior:
    case ColNextAge: return KeyKind::Integer;
    case ColDay: return KeyKind::Day;
    case ColTime: return KeyKind::Time;
    case ColAlarmTime: return KeyKind::AlarmTime;
    case ColLastModified: case ColCreated: return KeyKind::Stamp;
    default: return KeyKind::Text;
    }
}

// Letters folded to lower case (ASCII, as category and name comparisons do).
struct FoldTable {
    unsigned char map[256];
    FoldTable() {
        for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(std::tolower(c));
    }
};
const FoldTable& fold() {
    static const FoldTable table;
    return table;
}

// Case-insensitive comparison of two NUL-terminated texts, without copying them.
int compareFolded(const char* a, const char* b) {
    const unsigned char* m = fold().map;
    for (;; ++a, ++b) {
        unsigned char ca = m[static_cast<unsigned char>(*a)];
        unsigned char cb = m[static_cast<unsigned char>(*b)];
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

// The first 16 folded bytes of a text packed big-endian into two numbers, so
// most comparisons of texts are two integer comparisons on the key itself;
// `rest` points behind them when the text is longer.
struct FoldedText {
    uint64_t high = 0, low = 0;
    const char* rest = nullptr;
};

FoldedText foldedText(const char* text) {
    const unsigned char* m = fold().map;
    FoldedText f;
    size_t i = 0;
    for (; i < 16 && text[i]; ++i) {
        uint64_t byte = m[static_cast<unsigned char>(text[i])];
        if (i < 8) f.high |= byte << (56 - 8 * i);
        else f.low |= byte << (56 - 8 * (i - 8));
    }
    if (i == 16 && text[16]) f.rest = text + 16;
    return f;
}

int compareFoldedText(const FoldedText& a, const FoldedText& b) {
    if (a.high != b.high) return a.high < b.high ? -1 : 1;
    if (a.low != b.low) return a.low < b.low ? -1 : 1;
    if (a.rest && b.rest) return compareFolded(a.rest, b.rest);
    return a.rest ? 1 : b.rest ? -1 : 0;
}

template <class T> int compareValues(T a, T b) { return a < b ? -1 : b < a ? 1 : 0; }

int64_t stampValue(const UtcStamp& s) {
    return ((((int64_t(s.year) * 13 + s.month) * 32 + s.day) * 24 + s.hour) * 60 + s.minute) * 60 +
           s.second;
}

// The integer a numeric cell shows; an empty cell counts as 0.
int64_t cellNumber(const Event& e, const Date& next, int32_t column, const Date& today) {
    switch (column) {
    case ColCurrentAge: return currentAge(e, today).value_or(0);
    case ColNextAge: {
        auto a = currentAge(e, today);
        return a ? *a + 1 : 0;
    }
    case ColDaysUntil: return dayNumber(next) - dayNumber(today);
    case ColAlarmDaysPrior: return hasAlarm(e) ? e.alarmDaysPrior : 0;
    case ColEmailDaysPrior: return e.emailEnabled ? e.emailDaysPrior : 0;
    }
    return 0;
}

// One row's keys for a column: a number (for Next Date the day and the start
// time in one) and a text (the cell text for the text columns, else the name
// for the ties). Rows equal in every key keep their order before the sort.
struct SortKey {
    int64_t number = 0;
    FoldedText text;
};

// Untimed events first on a day, then the timed ones by start minute.
int64_t startKey(const Event& e) { return e.timed ? 1 + e.startHour * 60 + e.startMinute : 0; }

SortKey makeKey(const ListRow& row, const EventTable& table, int32_t column, KeyKind kind,
                const CellContext& context, std::string* text) {
    SortKey k;
    const StoredEvent& s = table.events[size_t(row.index)];
    const Event& e = s.ev;
    switch (kind) {
    case KeyKind::Name: k.number = dayNumber(row.next); break;
    case KeyKind::NextDate:
        // A start key is below 2048 whatever the stored hour and minute hold.
        k.number = dayNumber(row.next) * 4096 + std::clamp<int64_t>(startKey(e), 0, 4095);
        break;
    case KeyKind::Integer: k.number = cellNumber(e, row.next, column, context.today); break;
    case KeyKind::Day: k.number = dayOfWeek(row.next); break;
    case KeyKind::Time: k.number = startKey(e); break;
    case KeyKind::AlarmTime:
        // Events with an alarm time first, by that time; the others after them.
        k.number = e.alarmAtTime ? e.alarmHour * 60 + e.alarmMinute : 24 * 60 * 100;
        break;
    case KeyKind::Stamp: k.number = stampValue(column == ColCreated ? e.created : e.modified); break;
    case KeyKind::Text:
        *text = columnText(s, row.next, column, context);
        k.text = foldedText(text->c_str());
        return k;
    }
    k.text = foldedText(e.name);   // kept NUL-terminated
    return k;
}

int compareKeys(const SortKey& a, const SortKey& b, KeyKind kind) {
    int r = 0;
    switch (kind) {
    case KeyKind::Name:
        r = compareFoldedText(a.text, b.text);
        return r ? r : compareValues(a.number, b.number);
    case KeyKind::Text: return compareFoldedText(a.text, b.text);
    default:
        r = compareValues(a.number, b.number);
        return r ? r : compareFoldedText(a.text, b.text);
    }
}

}  // namespace

int compareRows(const ListRow& a, const ListRow& b, const EventTable& table, int32_t column,
                const CellContext& context) {
    KeyKind kind = keyKind(column);
    std::string ta, tb;
    return compareKeys(makeKey(a, table, column, kind, context, &ta),
                       makeKey(b, table, column, kind, context, &tb), kind);
}

namespace {

// What the sort moves: the first 16 bytes of a row's keys as two unsigned
// numbers that order as the keys do, and the row's place before the sort.
// Most comparisons end on these; rows equal in them compare their full keys.
struct PackedKey {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint32_t position = 0;
};

PackedKey packKey(const SortKey& k, KeyKind kind, uint32_t position) {
    PackedKey p;
    p.position = position;
    if (kind == KeyKind::Name || kind == KeyKind::Text) {
        // The text first (the name, or the cell text).
        p.major = k.text.high;
        p.minor = k.text.low;
    } else {
        // The number first, its sign bit flipped so that it orders unsigned.
        p.major = uint64_t(k.number) ^ (uint64_t(1) << 63);
        p.minor = k.text.high;
    }
    return p;
}

}  // namespace

void sortRows(std::vector<ListRow>& rows, const EventTable& table, int32_t column,
              SortDirection direction, const CellContext& context) {
    const KeyKind kind = keyKind(column);
    std::vector<std::string> texts(kind == KeyKind::Text ? rows.size() : 0);
    std::vector<SortKey> keys;
    std::vector<PackedKey> packed;
    keys.reserve(rows.size());
    packed.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        keys.push_back(makeKey(rows[i], table, column, kind, context,
                               kind == KeyKind::Text ? &texts[i] : nullptr));
        packed.push_back(packKey(keys.back(), kind, uint32_t(i)));
    }
    const bool descending = direction == SortDirection::Descending;
    std::sort(packed.begin(), packed.end(), [&](const PackedKey& a, const PackedKey& b) {
        int r = a.major != b.major ? (a.major < b.major ? -1 : 1)
                : a.minor != b.minor ? (a.minor < b.minor ? -1 : 1)
                                     : compareKeys(keys[a.position], keys[b.position], kind);
        if (r) return descending ? r > 0 : r < 0;
        return a.position < b.position;
    });
    std::vector<ListRow> sorted;
    sorted.reserve(rows.size());
    for (const PackedKey& k : packed) sorted.push_back(rows[k.position]);
    rows.swap(sorted);
}

}  // namespace tavrin::list
