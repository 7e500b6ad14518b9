/*
 * Builds and checks the list view's column layout: which columns are shown, in what order and how
 * wide. order must stay a permutation of all column ids, hidden ones included. mergeColumnOrder
 * folds the visual order of the shown columns back into that full order, and storeColumnWidths
 * records widths per column id.
 */
#include "column_layout.h"

#include <algorithm>

namespace tavrin::list {

// The loop stops one id short of kColumnCount and places ColNextAge right after ColCurrentAge,
// which fills every slot of the array.
ColumnArray defaultColumnOrder() {
    ColumnArray order{};
    int32_t next = 0;
    for (int32_t id = 0; id < kColumnCount - 1; ++id) {
        order[size_t(next++)] = id;
        if (id == ColCurrentAge) order[size_t(next++)] = ColNextAge;
    }
    return order;
}

// Ids up to ColComment start shown and the rest start hidden.
ColumnArray defaultShownColumns() {
    ColumnArray shown{};
    for (int32_t id = 0; id <= ColComment; ++id) shown[size_t(id)] = 1;
    return shown;
}

ColumnLayout defaultColumnLayout() {
    ColumnLayout l;
    l.shown = defaultShownColumns();
    l.order = defaultColumnOrder();
    // -1 means the default width; storeColumnWidths also turns 0 into -1.
    l.width.fill(-1);
    return l;
}

// Rejects out-of-range and repeated ids. With exactly kColumnCount slots, passing means each id
// appears once.
bool isColumnPermutation(const ColumnArray& order) {
    std::array<bool, kColumnCount> seen{};
    for (int32_t id : order) {
        if (id < 0 || id >= kColumnCount || seen[size_t(id)]) return false;
        seen[size_t(id)] = true;
    }
    return true;
}

std::vector<int32_t> shownColumns(const ColumnLayout& layout) {
    std::vector<int32_t> ids;
    for (int32_t id : layout.order)
        if (id >= 0 && id < kColumnCount && layout.shown[size_t(id)]) ids.push_back(id);
    return ids;
}

// An index outside the shown columns falls back to the first one.
int32_t clampSortColumn(int32_t sortColumn, size_t shownCount) {
    return sortColumn >= 0 && size_t(sortColumn) < shownCount ? sortColumn : 0;
}

// Merges hidden columns, in layout order, with the visual order like a merge sort, ranked by
// position in applied. Example: applied [A,B,C] with B hidden and visual [C,A] gives [B,C,A],
// since B's position 1 is less than C's 2. Ids missing from applied rank last. On failure,
// newOrder is left unchanged.
bool mergeColumnOrder(const ColumnLayout& layout, const ColumnArray& applied,
                      const std::vector<int32_t>& visualOrder, ColumnArray& newOrder) {
    std::array<int32_t, kColumnCount> appliedPos{};
    appliedPos.fill(kColumnCount);
    for (size_t p = 0; p < applied.size(); ++p)
        if (applied[p] >= 0 && applied[p] < kColumnCount) appliedPos[size_t(applied[p])] = int32_t(p);
    std::vector<int32_t> hidden;
    for (int32_t id : layout.order)
        if (id >= 0 && id < kColumnCount && !layout.shown[size_t(id)]) hidden.push_back(id);
    auto pos = [&](int32_t id) { return id >= 0 && id < kColumnCount ? appliedPos[size_t(id)] : kColumnCount; };
    ColumnArray merged{};
    size_t h = 0, v = 0, out = 0;
    while ((h < hidden.size() || v < visualOrder.size()) && out < merged.size()) {
        bool takeHidden = v >= visualOrder.size() ||
                          (h < hidden.size() && pos(hidden[h]) < pos(visualOrder[v]));
        merged[out++] = takeHidden ? hidden[h++] : visualOrder[v++];
    }
    if (out != merged.size() || h < hidden.size() || v < visualOrder.size()) return false;
    if (!isColumnPermutation(merged)) return false;
    newOrder = merged;
    return true;
}

// Widths pair with ids by index, and any extra entries on either side are ignored.
void storeColumnWidths(ColumnLayout& layout, const std::vector<int32_t>& ids,
                       const std::vector<int32_t>& widths) {
    for (size_t i = 0; i < ids.size() && i < widths.size(); ++i)
        if (ids[i] >= 0 && ids[i] < kColumnCount)
            layout.width[size_t(ids[i])] = widths[i] == 0 ? -1 : widths[i];
}

// Gives the sample text whose width sets a column's default width. The date column uses whichever
// is longer, a formatted sample date or the header. Fixed text stands in when a formatter is not
// set, and the time column's sample is two times joined, e.g. "11:59 AM : 11:59 AM".
std::string defaultWidthSample(int32_t column, const ListFormats& f) {
    switch (column) {
    case ColName: return "Default Name Width";
    case ColNextDate: {
        std::string date = f.shortDate ? f.shortDate(Date{12, 25, 2005}) : "12/25/2005";
        std::string header = columnHeader(column);
        return date.size() > header.size() ? date : header;
    }
    case ColDay: return " Wed";
    case ColType: return "Anniversary";
    case ColComment: return "Comment Width Default";
    case ColTime: {
        std::string t = f.time ? f.time(11, 59) : "11:59 AM";
        return t + " : " + t;
    }
    default: return columnHeader(column);
    }
}

}  // namespace tavrin::list
