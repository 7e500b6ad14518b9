// A print job laid out for one printer: its pages counted once the device is
// known and each drawn on request (by printPages on the printer, by the
// preview into a metafile).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/print/calendar_render_win.h"
#include "app/print/detail_pages.h"
#include "app/print/list_pages.h"
#include "app/print/page_geometry.h"
#include "app/print/print_job.h"

namespace tavrin::print {

// The list view's displayed columns in their order and the rows' texts.
struct ListSource {
    struct Column {
        std::string header;
        int32_t screenWidth = 0;
        int32_t align = 0;   // LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER
    };
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows;   // one text per column
    int32_t screenSampleWidth = 0;   // the sample text in the list's screen font
    std::string sample = "Default Name Width";
};

// One event of the detailed view at its occurrence.
struct DetailItem {
    int32_t index = -1;   // in the table
    Date date;
};

// printer/ settings as the job reads them.
struct PrintOptions {
    Margins margins;
    bool blackAndWhite = false;
    bool dayEvents = true, weekEvents = true, monthEvents = true, yearEvents = true;
    bool gridLines = true, shade = false;
    uint32_t shadeColor = 0xE6FFFF;
    bool detailNewPage = false;      // printer/detnewpage: each event on a page of its own
    bool detailDontCross = true;     // printer/detdontcross: an event is not split over pages
    bool detailPagePerDate = false;  // printer/printdetdata: each date of the details starts a page
};

class PrintDocument {
public:
    PrintDocument(const PrintJob& job, const PrintOptions& options, const CalendarSource& source,
                  const views::FontRecords& screenFonts, int32_t screenDpiY, WeekRule week);
    void setList(ListSource list) { list_ = std::move(list); }
    void setDetails(std::vector<DetailItem> items, DetailFormats formats) {
        details_ = std::move(items);
        formats_ = std::move(formats);
    }

    // Lays the job out for the device: false when the margins leave no
    // printable area (nothing else is done then).
    bool prepare(HDC dc);
    int64_t pageCount() const { return pageCount_; }
    // Draws page `index` (0-based) on a device like the prepared one, in the
    // coordinates of its printable area.
    void drawPage(HDC dc, int64_t index);
    const PrinterPage& page() const { return page_; }
    const PrintJob& job() const { return job_; }

private:
    void prepareList(HDC dc);
    void prepareDetails(HDC dc);
    void drawListPage(HDC dc, int64_t index);
    void drawDetailPage(HDC dc, int64_t index);
    // Draws (or only measures) one event's block with its top at y: the block's
    // height, its line ends and the space after it.
    DetailBlock drawDetail(HDC dc, const DetailItem& item, int32_t y, bool draw);

    PrintJob job_;
    PrintOptions options_;
    CalendarSource source_;
    views::FontRecords screenFonts_;
    int32_t screenDpiY_ = 96;
    WeekRule week_;
    ListSource list_;
    std::vector<DetailItem> details_;
    DetailFormats formats_;

    PrinterPage page_;
    Rect area_;
    int64_t pageCount_ = 0;
    std::unique_ptr<DeviceFonts> fonts_;
    // The list.
    HFONT listFont_ = nullptr, listBold_ = nullptr;
    std::vector<int32_t> widths_;
    std::vector<ListStrip> strips_;
    ListPagination pagination_;
    int32_t grid_ = 0, rowHeight_ = 0, headerRowHeight_ = 0;
    // The details: the pieces of the events on every page.
    HFONT detailFont_ = nullptr, detailBold_ = nullptr, detailTitle_ = nullptr;
    std::vector<DetailPage> detailPages_;
    int32_t labelWidth_ = 0;

public:
    ~PrintDocument();
    PrintDocument(const PrintDocument&) = delete;
    PrintDocument& operator=(const PrintDocument&) = delete;
};

// The printer's page as its driver reports it for the device context.
PrinterPage printerPageOf(HDC dc);

}  // namespace tavrin::print
