/*
 * Draws calendar pages (day, week, month, year) on any device context by building the same
 * columns, grids and layouts the on-screen views use and handing them to the views' paint
 * functions with printing options set. drawCalendarPage checks the style's source, table and
 * fonts, then picks a drawer by kind. Each drawer fills its data from the event table, measures
 * its fonts on the target context, lays the period out inside the area and paints under a clip
 * that is saved and restored around the paint. DeviceFonts rescales the screen's font records to
 * the device's resolution, and CalendarPageStyle::fonts must point at one before a page is drawn.
 */
#include "app/print/calendar_render_win.h"

#include "app/views/day_week_layout.h"
#include "app/views/gdi_draw_win.h"
#include "app/views/year_layout.h"
#include "app/views/year_view_win.h"

namespace tavrin::print {

using namespace tavrin::views;

namespace {

// True when the kHidePriorNextDays bit is set in the display options; the month and year fills
// receive it.
bool hideOtherDays(const CalendarSource& src) {
    return (src.prefs.displayOptions & kHidePriorNextDays) != 0;
}

// The cell drawing of the month and year pages.
MonthPaintInput cellInput(const CalendarSource& src, const MonthFonts& fonts, const MonthMetrics& metrics,
                          bool showEvents, bool blackAndWhite) {
    // Only the fields the month and year pages share: drawMonthCalendar sets grid and layout
    // afterwards, and drawYear wraps the result in its own input. colors points into src, so src
    // must outlive the paint.
    MonthPaintInput in;
    in.table = src.table;
    in.colors = &src.colors;
    in.prefs = src.prefs;
    in.fonts = fonts;
    in.metrics = metrics;
    in.today = src.today;
    in.timeFormat = src.timeFormat;
    in.forScreen = false;
    in.showEvents = showEvents;
    in.blackAndWhite = blackAndWhite;
    return in;
}

void drawDayWeek(HDC dc, const Rect& area, PrintKind kind, const CalendarPage& page,
                 const CalendarPageStyle& style) {
    const CalendarSource& src = *style.source;
    const bool week = kind == PrintKind::Week;
    // A week page takes its dates from weekPageDates under the style's week rule; a day page has
    // the single date page.first.
    std::vector<Date> dates = week ? weekPageDates(page, style.week) : std::vector<Date>{page.first};
    std::vector<DayColumn> columns;
    // Rejects every event, so with showEvents off the columns keep their dates but carry no
    // events.
    EventFilter none = [](const StoredEvent&) { return false; };
    BuildDayColumns(*src.table, dates, style.showEvents ? src.filter : none, columns);
    DayWeekFonts fonts = dayWeekFontsOf(style.fonts->fonts());
    DayWeekFontMetrics metrics = measureDayWeekFonts(dc, fonts, src.uses24Hour);
    // Zeroing the scroll bar width lets the columns use the area's full width.
    metrics.layout.scrollBarWidth = 0;   // paper does not scroll
    int32_t untimed = 0;
    // The total of untimed entries over all columns, which LayoutDayWeek is given.
    for (const DayColumn& c : columns) untimed += int32_t(c.untimed.size());
    const int32_t g = validGridMinutes(src.prefs.gridMinutes);
    DayWeekLayout layout = LayoutDayWeek(area, week, dates, untimed, g,
                                         initialFirstRow(src.prefs.workdayStart, g), 0, metrics.layout);
    // The boxes are placed from the finished layout; columns, layout and boxes are locals that
    // `in` points to, and they stay alive until after PaintDayWeekView returns.
    std::vector<TimedBox> boxes = layoutTimedBoxes(*src.table, columns, layout);
    DayWeekPaintInput in;
    in.table = src.table;
    in.columns = &columns;
    in.layout = &layout;
    in.boxes = &boxes;
    in.colors = &src.colors;
    in.prefs = src.prefs;
    in.fonts = fonts;
    in.metrics = metrics;
    in.weekView = week;
    in.today = src.today;
    in.timeFormat = src.timeFormat;
    in.uses24Hour = src.uses24Hour;
    in.blackAndWhite = style.blackAndWhite;
    in.title = calendarPageHeading(kind, page);
    // Only the week page gives each column its own heading.
    if (week) in.columnTitle = weekColumnHeading;
    // The clip keeps the paint inside the area; RestoreDC removes it afterwards, so anything the
    // caller draws next on this context is unclipped.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    PaintDayWeekView(dc, in);
    RestoreDC(dc, saved);
}

void drawYear(HDC dc, const Rect& area, int32_t year, const CalendarPageStyle& style) {
    const CalendarSource& src = *style.source;
    YearGrids grids;
    // The grids follow the user's first day of the week; events are added only when the style asks
    // for them.
    BuildYearGrids(year, src.prefs.startWeek, grids);
    if (style.showEvents) FillYearEvents(*src.table, grids, src.filter, hideOtherDays(src));
    MonthFonts fonts = yearFontsOf(style.fonts->fonts());
    // The month-name font is taken from the device fonts apart from the cell fonts in `fonts`.
    HFONT monthFont = style.fonts->font(fontYearMonth);
    MonthMetrics metrics = measureMonthFonts(dc, fonts);
    YearLayoutMetrics lm = measureYearFonts(dc, fonts, monthFont, metrics);
    YearLayout layout = LayoutYear(area, 0, 0, lm);
    YearPaintInput in;
    in.grids = &grids;
    in.layout = &layout;
    in.cells = cellInput(src, fonts, metrics, style.showEvents, style.blackAndWhite);
    in.monthFont = monthFont;
    in.area = toRECT(area);
    in.background = toRECT(area);
    // A default Date is passed in place of the screen's selected day.
    in.selected = Date{};
    int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    PaintYearView(dc, in);
    RestoreDC(dc, saved);
}

}  // namespace

void drawMonthCalendar(HDC dc, const Rect& area, int32_t month, int32_t year, const CalendarSource& src,
                       const MonthFonts& fonts, bool showEvents, bool blackAndWhite) {
    // Public entry: without a table, or with an area of zero or negative width or height, nothing
    // is drawn.
    if (!src.table || area.width() <= 0 || area.height() <= 0) return;
    MonthGrid grid;
    BuildMonthGrid(month, year, src.prefs.startWeek, grid);
    if (showEvents) FillMonthEvents(*src.table, grid, src.filter, hideOtherDays(src));
    MonthMetrics metrics = measureMonthFonts(dc, fonts);
    // The grid's row count decides how many rows the layout divides the area into.
    MonthLayout layout = LayoutMonth(area, grid.rowCount, metrics.layout);
    MonthPaintInput in = cellInput(src, fonts, metrics, showEvents, blackAndWhite);
    in.grid = &grid;
    in.layout = &layout;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    PaintMonthView(dc, in);
    RestoreDC(dc, saved);
}

// The records are copied and rescaled; for example a height of -16 at 96 dpi on a 600 dpi printer
// becomes -16 × 600 / 96 = -100. engine_ is declared before fonts_, so it exists when fonts_ is
// built from it.
DeviceFonts::DeviceFonts(const FontRecords& screenFonts, int32_t screenDpiY, int32_t deviceDpiY) {
    fonts_.records = screenFonts;
    for (LogFont& f : fonts_.records) {
        // Height 0 asks for the device's default size, which a printer driver
        // may take as no size at all: an 8-point font instead.
        f.height = f.height ? printerFontHeight(f.height, deviceDpiY, screenDpiY)
                            : fontHeightForPoints(8, deviceDpiY);
        // The width is scaled like the height; a width of 0 scales to 0.
        f.width = printerFontHeight(f.width, deviceDpiY, screenDpiY);
    }
    // The fonts are created only after every record has its device size.
    fonts_.CreateViewFonts();
}

void drawCalendarPage(HDC dc, const Rect& area, PrintKind kind, const CalendarPage& page,
                      const CalendarPageStyle& style) {
    // With no source, table or fonts the page stays blank.
    if (!style.source || !style.source->table || !style.fonts) return;
    switch (kind) {
    case PrintKind::Day:
    case PrintKind::Week: drawDayWeek(dc, area, kind, page, style); break;
    case PrintKind::Month:
        // The month page draws the month and year of the page's first date.
        drawMonthCalendar(dc, area, page.first.month, page.first.year, *style.source,
                          monthFontsOf(style.fonts->fonts()), style.showEvents, style.blackAndWhite);
        break;
    case PrintKind::Year: drawYear(dc, area, page.first.year, style); break;
    // Any other kind draws nothing.
    default: break;
    }
}

}  // namespace tavrin::print
