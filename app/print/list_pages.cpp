/*
 * Does the size arithmetic of the printed event list: grid line width, row height, list view
 * column widths scaled to the printer, columns packed into strips no wider than the page, and the
 * row pages. paginateList takes the strip count from packListColumns' result, and listPage maps a
 * page index to a strip and a run of rows using paginateList's output.
 */
#include "app/print/list_pages.h"

#include <algorithm>

namespace tavrin::print {

int32_t listGridWidth(bool gridLines, int32_t averageCharWidth) {
    // Example: an average character width of 7 gives max(1, 1) = 1, one of 20 gives 5.
    return gridLines ? std::max(1, averageCharWidth / 4) : 0;
}

int32_t listRowHeight(int32_t fontHeight, int32_t externalLeading, int32_t gridWidth) {
    // Example: font 40, leading 4, grid 5 gives 40 + 4 + 10 + 1 = 55.
    return std::max(0, fontHeight) + std::max(0, externalLeading) + 2 * gridWidth + 1;
}

int32_t printedColumnWidth(int32_t screenWidth, int32_t printerSample, int32_t screenSample) {
    if (screenWidth <= 0) return 0;
    if (screenSample <= 0) return screenWidth;
    // 64-bit so the product cannot overflow; example 100 × 900 / 150 = 600. A positive result is
    // at least 1.
    int64_t w = int64_t(screenWidth) * printerSample / screenSample;
    return int32_t(std::clamp<int64_t>(w, 1, INT32_MAX));
}

std::vector<ListStrip> packListColumns(const std::vector<int32_t>& widths, int32_t pageWidth) {
    std::vector<ListStrip> strips;
    ListStrip current;
    for (size_t i = 0; i < widths.size(); ++i) {
        int32_t w = std::max(0, widths[i]);
        // The open strip is closed first, then the wide column gets a clipped strip of the page's
        // width, and a new empty strip starts after it.
        if (w > pageWidth) {
            if (current.end > current.first) strips.push_back(current);
            strips.push_back({i, i + 1, pageWidth, true});
            current = {i + 1, i + 1, 0, false};
            continue;
        }
        // Only a strip that already holds columns is closed, so a column of exactly the page's
        // width still fits in an empty strip.
        if (current.end > current.first && int64_t(current.width) + w > pageWidth) {
            strips.push_back(current);
            current = {i, i, 0, false};
        }
        if (current.end == current.first) current.first = i;
        current.end = i + 1;
        current.width += w;
    }
    // Empty input still yields one empty strip, so callers always have a strip to print.
    if (current.end > current.first || strips.empty()) strips.push_back(current);
    return strips;
}

ListPagination paginateList(int32_t rows, int32_t pageHeight, int32_t rowHeight,
                            int32_t headerRowHeight, int32_t strips) {
    ListPagination p;
    p.headerHeight = 3 * std::max(0, headerRowHeight) + 3;
    int32_t room = pageHeight - p.headerHeight;
    // At least one row per page even when the header takes the whole page. Example: page 1000,
    // header rows 50 give 3 × 50 + 3 = 153, leaving 847, and rows of 55 give 15 per page.
    p.rowsPerPage = rowHeight > 0 ? std::max(1, room / rowHeight) : 1;
    rows = std::max(0, rows);
    // Rounded up; zero rows still make one page.
    p.rowPages = std::max(1, (rows + p.rowsPerPage - 1) / p.rowsPerPage);
    p.strips = std::max(1, strips);
    p.pageCount = int64_t(p.rowPages) * p.strips;
    return p;
}

ListPage listPage(const ListPagination& p, int32_t rows, int64_t index) {
    ListPage page;
    // Strips vary fastest: with 3 strips, index 7 is strip 1 of row page 2.
    page.strip = int32_t(index % p.strips);
    int64_t rowPage = index / p.strips;
    page.firstRow = int32_t(std::min<int64_t>(rowPage * p.rowsPerPage, std::max(0, rows)));
    // A page past the last row gets a row count of 0.
    page.rowCount = std::max(0, std::min(p.rowsPerPage, rows - page.firstRow));
    return page;
}

}  // namespace tavrin::print
