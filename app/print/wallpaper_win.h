// The month calendar painted into a picture the size of the screen, written
// as "WallPaper.bmp" and made the desktop wallpaper.
#pragma once

#include <string>

#include "app/print/calendar_render_win.h"
#include "app/print/wallpaper.h"

namespace tavrin::print {

struct WallpaperInput {
    CalendarSource source;            // today's month is drawn
    views::MonthFonts fonts;          // the month view's screen fonts
    WallpaperPlacement placement;
    uint32_t background = 0x763B0A;   // 0x00BBGGRR
    bool showEvents = true;
    std::string file;                 // wallpaperFileName(data folder)
};

// Draws and writes the picture and sets it as the wallpaper; every failure is
// shown (through the prompt seam) and leaves the previous wallpaper. True only
// when the wallpaper was set, by the shell's interface or by the system's
// wallpaper setting when the interface is missing or fails.
bool drawWallpaper(const WallpaperInput& in);

}  // namespace tavrin::print
