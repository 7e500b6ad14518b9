/*
 * Lays out and draws a print job's pages (a list table, event details or calendar pages) on any
 * device context. prepare measures the device page and the margins, builds device-scaled fonts and
 * runs the kind's layout to get pageCount_. drawPage then renders one page by index from that
 * stored layout. Details are measured by running the same drawDetail with drawing off, so measured
 * and drawn heights agree. prepare must come before drawPage on the same kind of device, and each
 * prepare replaces the fonts and layout of the previous one.
 */
#include "app/print/print_document_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "app/views/gdi_draw_win.h"

namespace tavrin::print {

using namespace tavrin::views;

namespace {

// The record's bytes are used as a LOGFONTA. A weight of 0 keeps the record's weight. Example:
// lfHeight -50 at scale 1.4 becomes -70.
HFONT fontFrom(const LogFont& record, int32_t weight, double heightScale) {
    LOGFONTA lf;
    std::memcpy(&lf, &record, sizeof lf);
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    lf.lfWeight = weight ? weight : lf.lfWeight;
    lf.lfHeight = LONG(double(lf.lfHeight) * heightScale);
    return CreateFontIndirectA(&lf);
}

// Selects the font only for the query and restores the previous one.
TEXTMETRICA metricsOf(HDC dc, HFONT font) {
    TEXTMETRICA tm{};
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    return tm;
}

int32_t textWidth(HDC dc, HFONT font, const std::string& text) {
    HGDIOBJ old = SelectObject(dc, font);
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &s);
    SelectObject(dc, old);
    return s.cx;
}

void deleteFont(HFONT& f) {
    if (f) DeleteObject(f);
    f = nullptr;
}

void drawTextIn(HDC dc, const std::string& text, RECT r, UINT flags) {
    DrawTextA(dc, text.c_str(), int(text.size()), &r, flags | DT_NOPREFIX);
}

}  // namespace

// Values are in device units. PHYSICALOFFSET is the unprintable edge before the printable
// HORZRES×VERTRES area.
PrinterPage printerPageOf(HDC dc) {
    PrinterPage p;
    p.paperWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    p.paperHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
    p.offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
    p.offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    p.printableWidth = GetDeviceCaps(dc, HORZRES);
    p.printableHeight = GetDeviceCaps(dc, VERTRES);
    p.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    p.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    // A display has no paper: its whole surface is the page.
    if (p.paperWidth <= 0) p.paperWidth = p.printableWidth;
    if (p.paperHeight <= 0) p.paperHeight = p.printableHeight;
    return p;
}

// A screen DPI of 0 or below falls back to 96.
PrintDocument::PrintDocument(const PrintJob& job, const PrintOptions& options, const CalendarSource& source,
                             const FontRecords& screenFonts, int32_t screenDpiY, WeekRule week)
    : job_(job), options_(options), source_(source), screenFonts_(screenFonts),
      screenDpiY_(screenDpiY > 0 ? screenDpiY : 96), week_(week) {}

PrintDocument::~PrintDocument() {
    deleteFont(listFont_);
    deleteFont(listBold_);
    deleteFont(detailFont_);
    deleteFont(detailBold_);
    deleteFont(detailTitle_);
}

// pageCount_ is zeroed before the margin check. A page too small for the margins therefore returns
// false and leaves zero pages, and drawPage then draws nothing.
bool PrintDocument::prepare(HDC dc) {
    page_ = printerPageOf(dc);
    std::optional<Rect> area = printableRect(page_, options_.margins);
    pageCount_ = 0;
    if (!area) return false;
    area_ = *area;
    // A new set of fonts for each prepare, built from the screen fonts, the screen DPI and the
    // printer DPI.
    fonts_ = std::make_unique<DeviceFonts>(screenFonts_, screenDpiY_, page_.dpiY);
    switch (job_.kind) {
    case PrintKind::List: prepareList(dc); break;
    case PrintKind::Details: prepareDetails(dc); break;
    default: pageCount_ = calendarPageCount(job_.kind, job_.from, job_.to, week_); break;
    }
    return true;
}

void PrintDocument::drawPage(HDC dc, int64_t index) {
    // Out-of-range indices draw nothing.
    if (index < 0 || index >= pageCount_) return;
    SetBkMode(dc, TRANSPARENT);
    switch (job_.kind) {
    case PrintKind::List: drawListPage(dc, index); break;
    case PrintKind::Details: drawDetailPage(dc, index); break;
    default: {
        CalendarPageStyle style;
        style.source = &source_;
        style.fonts = fonts_.get();
        style.blackAndWhite = options_.blackAndWhite;
        style.week = week_;
        // Year takes the last branch, as does any other calendar kind.
        style.showEvents = job_.kind == PrintKind::Day     ? options_.dayEvents
                           : job_.kind == PrintKind::Week  ? options_.weekEvents
                           : job_.kind == PrintKind::Month ? options_.monthEvents
                                                           : options_.yearEvents;
        drawCalendarPage(dc, area_, job_.kind, calendarPage(job_.kind, job_.from, index, week_), style);
        break;
    }
    }
}

// ---- The list ---------------------------------------------------------------------------

void PrintDocument::prepareList(HDC dc) {
    const LogFont& record = fonts_->fonts().records[fontPrintList];
    deleteFont(listFont_);
    deleteFont(listBold_);
    // Fonts from an earlier prepare are deleted first, so repeated prepares do not pile up GDI
    // objects.
    listFont_ = fontFrom(record, 0, 1.0);
    listBold_ = fontFrom(record, FW_BOLD, 1.0);
    TEXTMETRICA tm = metricsOf(dc, listFont_), bold = metricsOf(dc, listBold_);
    grid_ = listGridWidth(options_.gridLines, tm.tmAveCharWidth);
    rowHeight_ = listRowHeight(tm.tmHeight, tm.tmExternalLeading, grid_);
    headerRowHeight_ = listRowHeight(bold.tmHeight, bold.tmExternalLeading, grid_);
    const int32_t printerSample = textWidth(dc, listFont_, list_.sample);
    widths_.clear();
    for (const ListSource::Column& c : list_.columns)
        widths_.push_back(printedColumnWidth(c.screenWidth, printerSample, list_.screenSampleWidth));
    // Columns are packed into strips no wider than the printable area. Pages cover each strip for
    // each run of rows.
    strips_ = packListColumns(widths_, area_.width());
    pagination_ = paginateList(int32_t(list_.rows.size()), area_.height(), rowHeight_, headerRowHeight_,
                               int32_t(strips_.size()));
    pageCount_ = pagination_.pageCount;
}

void PrintDocument::drawListPage(HDC dc, int64_t index) {
    const ListPage lp = listPage(pagination_, int32_t(list_.rows.size()), index);
    const ListStrip& strip = strips_[size_t(lp.strip)];
    // SaveDC/RestoreDC undo the clip and text colour after the page.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, area_.left, area_.top, area_.right, area_.bottom);
    SetTextColor(dc, RGB(0, 0, 0));
    // The heading over two header rows, then the column headers.
    HGDIOBJ old = SelectObject(dc, listBold_);
    RECT heading{area_.left, area_.top, area_.right, area_.top + 2 * headerRowHeight_};
    drawTextIn(dc, listHeading(source_.today), heading, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The column headers start 3 device units below the two-row heading.
    const int32_t headerTop = area_.top + 2 * headerRowHeight_ + 3;
    const int32_t rowsTop = area_.top + pagination_.headerHeight;
    const int32_t rowsBottom = rowsTop + lp.rowCount * rowHeight_;
    auto cellFlags = [](int32_t align) -> UINT {
        UINT a = (align & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                 : (align & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                  : DT_LEFT;
        return a | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    };
    // Example: at 600 DPI with 2-unit grid lines, pad = 2 + 12 = 14 on each side of a cell.
    const int32_t pad = grid_ + std::max(1, page_.dpiX / 50);
    int32_t x = area_.left;
    for (size_t c = strip.first; c < strip.end; ++c) {
        // In a clipped strip every column is drawn strip.width wide.
        const int32_t w = strip.clipped ? strip.width : widths_[c];
        RECT r{x + pad, headerTop, x + w - pad, headerTop + headerRowHeight_};
        drawTextIn(dc, list_.columns[c].header, r, cellFlags(list_.columns[c].align));
        x += w;
    }
    const int32_t right = x;
    // Rows: shading, texts, grid lines.
    SelectObject(dc, listFont_);
    for (int32_t k = 0; k < lp.rowCount; ++k) {
        const int32_t row = lp.firstRow + k;
        const int32_t top = rowsTop + k * rowHeight_;
        // Odd rows (the second, fourth and so on) are shaded. In black and white a fixed light
        // grey is used instead of the chosen colour.
        if (options_.shade && row % 2 == 1)
            fillRect(dc, RECT{area_.left, top, right, top + rowHeight_},
                     options_.blackAndWhite ? RGB(224, 224, 224) : COLORREF(options_.shadeColor & 0xFFFFFF));
        const std::vector<std::string>& texts = list_.rows[size_t(row)];
        x = area_.left;
        for (size_t c = strip.first; c < strip.end; ++c) {
            const int32_t w = strip.clipped ? strip.width : widths_[c];
            RECT r{x + pad, top + grid_, x + w - pad, top + rowHeight_ - grid_};
            // Rows with fewer texts than columns leave the missing cells blank.
            if (c < texts.size()) drawTextIn(dc, texts[c], r, cellFlags(list_.columns[c].align));
            x += w;
        }
    }
    if (grid_ > 0) {
        HPEN pen = CreatePen(PS_SOLID, grid_, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // rowCount + 1 horizontal lines close the top and bottom of every row.
        for (int32_t k = 0; k <= lp.rowCount; ++k) {
            const int32_t y = rowsTop + k * rowHeight_;
            MoveToEx(dc, area_.left, y, nullptr);
            LineTo(dc, right, y);
        }
        MoveToEx(dc, area_.left, headerTop, nullptr);
        LineTo(dc, right, headerTop);
        x = area_.left;
        // Runs to strip.end inclusive, so n columns get n + 1 vertical lines.
        for (size_t c = strip.first; c <= strip.end; ++c) {
            MoveToEx(dc, x, headerTop, nullptr);
            LineTo(dc, x, rowsBottom);
            if (c < strip.end) x += strip.clipped ? strip.width : widths_[c];
        }
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    // The previous font is reselected before RestoreDC, so the font the caller had is back.
    SelectObject(dc, old);
    RestoreDC(dc, saved);
}

// ---- The detailed view ------------------------------------------------------------------

void PrintDocument::prepareDetails(HDC dc) {
    const LogFont& record = fonts_->fonts().records[fontPrintDetails];
    deleteFont(detailFont_);
    deleteFont(detailBold_);
    deleteFont(detailTitle_);
    detailFont_ = fontFrom(record, 0, 1.0);
    detailBold_ = fontFrom(record, FW_BOLD, 1.0);
    detailTitle_ = fontFrom(record, FW_BOLD, 1.4);
    labelWidth_ = textWidth(dc, detailBold_, kDetailLabelSample);
    std::vector<DetailBlock> blocks;
    // A measuring pass: draw=false returns each event's height and break points without drawing.
    for (const DetailItem& item : details_) blocks.push_back(drawDetail(dc, item, 0, false));
    DetailPaging paging;
    paging.newPagePerEvent = options_.detailNewPage;
    paging.dontCross = options_.detailDontCross;
    paging.newPagePerDate = options_.detailPagePerDate;
    detailPages_ = paginateDetails(blocks, area_.height(), paging);
    pageCount_ = int64_t(detailPages_.size());
}

// Returns the block's height, the offsets from y0 where a page may end, and the gap to the next
// event. Out-of-range items return a block that carries only the date.
DetailBlock PrintDocument::drawDetail(HDC dc, const DetailItem& item, int32_t y0, bool draw) {
    DetailBlock block;
    block.date = item.date;
    if (!source_.table || item.index < 0 || item.index >= source_.table->count()) return block;
    const StoredEvent& e = source_.table->events[size_t(item.index)];
    const int32_t left = area_.left, right = area_.right;
    int32_t y = y0;
    HGDIOBJ old = SelectObject(dc, detailTitle_);
    TEXTMETRICA title = metricsOf(dc, detailTitle_), body = metricsOf(dc, detailFont_);
    const int32_t titleLine = title.tmHeight + title.tmExternalLeading;
    const int32_t line = body.tmHeight + body.tmExternalLeading;
    if (draw) drawTextIn(dc, fieldText(e.ev.name), RECT{left, y, right, y + titleLine},
                         DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    y += titleLine;
    // About one point thick. At 600 DPI the rule is 8 units thick and 24 units of space are taken
    // in all.
    const int32_t rule = std::max(1, page_.dpiY / 72);
    if (draw) fillRect(dc, RECT{left, y + rule, right, y + 2 * rule}, RGB(0, 0, 0));
    y += 3 * rule;
    // A page may end after any row, but the name stays with the first one.
    for (const DetailRow& row : detailRows(e.ev, item.date, formats_)) {
        if (draw) {
            SelectObject(dc, detailBold_);
            drawTextIn(dc, row.label, RECT{left, y, left + labelWidth_, y + line}, DT_LEFT | DT_SINGLELINE);
            SelectObject(dc, detailFont_);
            drawTextIn(dc, row.text, RECT{left + labelWidth_, y, right, y + line},
                       DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
        y += line;
        // A break after every row, so the name and rule are never split from the first row.
        block.breaks.push_back(y - y0);
    }
    const std::string comment = printedComment(e.comment);
    if (!comment.empty()) {
        SelectObject(dc, detailFont_);
        RECT r{left, y + line / 2, right, y + line / 2};
        // DT_CALCRECT grows r.bottom to the wrapped height. r.right is then put back to the full
        // width for the real draw.
        DrawTextA(dc, comment.c_str(), int(comment.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        r.right = right;
        if (draw) DrawTextA(dc, comment.c_str(), int(comment.size()), &r, DT_WORDBREAK | DT_NOPREFIX);
        // The wrapped lines are the font's height apart.
        const int32_t pitch = std::max<int32_t>(1, body.tmHeight);
        // Adds a break after each wrapped comment line that lies inside the comment's height.
        for (int32_t at = r.top + pitch; at < r.bottom; at += pitch) block.breaks.push_back(at - y0);
        y = std::max<int32_t>(y, r.bottom);
    }
    block.height = y - y0;
    // The block's end is always a break, added only if it is not already the last one.
    if (block.breaks.empty() || block.breaks.back() != block.height) block.breaks.push_back(block.height);
    block.gap = 2 * line;   // space before the next event
    SelectObject(dc, old);
    return block;
}

void PrintDocument::drawDetailPage(HDC dc, int64_t index) {
    if (index < 0 || size_t(index) >= detailPages_.size()) return;
    int saved = SaveDC(dc);
    SetTextColor(dc, RGB(0, 0, 0));
    int32_t y = area_.top;
    // The first segment on a page gets no leading gap.
    int32_t gap = 0;   // the space after the event above
    for (const DetailSegment& g : detailPages_[size_t(index)]) {
        y += gap;
        // The piece from .. to of the event's block, shifted to y and clipped to it.
        const int32_t bottom = std::min<int32_t>(area_.bottom, y + (g.to - g.from));
        int inner = SaveDC(dc);
        IntersectClipRect(dc, area_.left, y, area_.right, bottom);
        // Draws the whole block shifted up by g.from, so the piece from g.from to g.to lands at y
        // and the clip hides the rest.
        gap = drawDetail(dc, details_[g.item], y - g.from, true).gap;
        RestoreDC(dc, inner);
        y += g.to - g.from;
    }
    RestoreDC(dc, saved);
}

}  // namespace tavrin::print
