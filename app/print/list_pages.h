// The printed event list: grid lines, row heights, the list view's columns
// scaled to the printer, packed into strips as wide as the page, and the pages
// as row pages × strips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrin::print {

// The grid line width: max(1, average character width / 4) with grid lines,
// else 0.
int32_t listGridWidth(bool gridLines, int32_t averageCharWidth);
// A row: the font's height and external leading, two grid lines and 1.
int32_t listRowHeight(int32_t fontHeight, int32_t externalLeading, int32_t gridWidth);
// A list view column's width on the printer: scaled by the ratio of the
// printer's to the list view's width of one sample text.
int32_t printedColumnWidth(int32_t screenWidth, int32_t printerSample, int32_t screenSample);

// A run of consecutive columns printed side by side.
struct ListStrip {
    size_t first = 0, end = 0;   // columns first .. end - 1
    int32_t width = 0;           // their printed width (at most the page's)
    bool clipped = false;        // one column wider than the page, cut at its edge
};
// Packs the columns left to right into strips no wider than pageWidth; a
// column that does not fit starts a new strip, and one wider than the page
// gets a strip of its own, clipped. No columns: one empty strip.
std::vector<ListStrip> packListColumns(const std::vector<int32_t>& widths, int32_t pageWidth);

struct ListPagination {
    int32_t headerHeight = 0;   // heading and column headers: 3 header rows + 3
    int32_t rowsPerPage = 1;    // never below 1
    int32_t rowPages = 1;
    int32_t strips = 1;
    int64_t pageCount = 1;      // rowPages × strips
};
ListPagination paginateList(int32_t rows, int32_t pageHeight, int32_t rowHeight,
                            int32_t headerRowHeight, int32_t strips);

// What page `index` shows: page order is every strip of the first rows, then
// every strip of the next rows.
struct ListPage {
    int32_t strip = 0;
    int32_t firstRow = 0;
    int32_t rowCount = 0;
};
ListPage listPage(const ListPagination& p, int32_t rows, int64_t index);

}  // namespace tavrin::print
