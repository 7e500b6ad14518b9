// Calendar pages drawn on any device context (a printer page, the preview's
// picture, the wallpaper bitmap) with the views' own drawing.
#pragma once

#include <windows.h>

#include "app/print/page_geometry.h"
#include "app/print/print_job.h"
#include "app/views/colors.h"
#include "app/views/day_week_view_win.h"
#include "app/views/display_options.h"
#include "app/views/month_view_win.h"
#include "app/views/range_events.h"
#include "app/views/view_fonts.h"
#include "app/views/views_win.h"

namespace tavrin::print {

// What every calendar drawing reads: the events and how the views show them.
struct CalendarSource {
    const EventTable* table = nullptr;
    views::EventFilter filter;          // the Include menu and the category filter
    views::ColorSet colors;
    views::ViewPreferences prefs;
    TimeFormat timeFormat;              // empty: the locale's
    bool uses24Hour = false;
    Date today;
};

// The month of `month`/`year` in the rectangle: title, weekday names and the
// day cells, with events when asked, no navigation buttons.
void drawMonthCalendar(HDC dc, const Rect& area, int32_t month, int32_t year, const CalendarSource& src,
                       const views::MonthFonts& fonts, bool showEvents, bool blackAndWhite);

// The view fonts at the device's resolution: each record's height scaled from
// the screen's vertical resolution to the device's. Owns the fonts.
class DeviceFonts {
public:
    DeviceFonts(const views::FontRecords& screenFonts, int32_t screenDpiY, int32_t deviceDpiY);
    const views::ViewFonts& fonts() const { return fonts_; }
    HFONT font(views::ViewFont f) const { return HFONT(fonts_.font(f)); }

private:
    views::GdiFontEngine engine_;
    views::ViewFonts fonts_{engine_};
};

// One page of a calendar job: the heading and the period drawn like the view
// of its kind, inside `area` (the page less its margins).
struct CalendarPageStyle {
    const CalendarSource* source = nullptr;
    const DeviceFonts* fonts = nullptr;
    bool showEvents = true;
    bool blackAndWhite = false;
    WeekRule week;
};
void drawCalendarPage(HDC dc, const Rect& area, PrintKind kind, const CalendarPage& page,
                      const CalendarPageStyle& style);

}  // namespace tavrin::print
