// Which columns the event list shows, in which order and how wide: the
// settings keep them per column id (list/lvd<i>, lvo<i>, lvw<i>); this holds
// the rules over them. The settings loader upgrades orders of older stores.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/list/list_columns.h"

namespace tavrin::list {

using ColumnArray = std::array<int32_t, kColumnCount>;

struct ColumnLayout {
    ColumnArray shown{};   // 1 = displayed, by column id
    ColumnArray order{};   // the column id at each position
    ColumnArray width{};   // pixels by column id, -1 = the default width
};

// 0, 1, 2, 28, 3, 4, ..., 27.
ColumnArray defaultColumnOrder();
// Ids 0 ... 8 shown.
ColumnArray defaultShownColumns();
ColumnLayout defaultColumnLayout();
bool isColumnPermutation(const ColumnArray& order);

// The displayed column ids in display order (what the list control holds,
// left to right before the user drags headers).
std::vector<int32_t> shownColumns(const ColumnLayout& layout);

// The sort column is a position among the displayed columns: one outside
// them becomes 0.
int32_t clampSortColumn(int32_t sortColumn, size_t shownCount);

// A new order after the user dragged headers: the displayed columns in their
// new visual order merged with the hidden ones (in their previous order); at
// each step the one that stood earlier in `applied` (the order the control was
// built with) is taken. False (nothing stored) when the result is no
// permutation of 0 ... 28.
bool mergeColumnOrder(const ColumnLayout& layout, const ColumnArray& applied,
                      const std::vector<int32_t>& visualOrder, ColumnArray& newOrder);
// Stores the widths the control reports for the displayed columns (by id);
// a width of 0 is stored as -1.
void storeColumnWidths(ColumnLayout& layout, const std::vector<int32_t>& ids,
                       const std::vector<int32_t>& widths);

// The text whose width gives a column's default width (the Windows layer
// measures it and adds the margins): "Default Name Width", the longer of the
// header and December 25, 2005, " Wed", "Anniversary", "Comment Width
// Default", 11:59 twice as "%s : %s", else the header.
std::string defaultWidthSample(int32_t column, const ListFormats& formats);

}  // namespace tavrin::list
