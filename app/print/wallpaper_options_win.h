// The "Wallpaper Options" dialog: the calendar's place and size on the
// desktop picture in percent of the work area, its events, the background.
#pragma once

#include <windows.h>

#include <functional>

#include "app/print/wallpaper.h"

namespace tavrin::print {

struct WallpaperOptionsHost {
    HINSTANCE instance = nullptr;
    std::function<int(int)> dialogId;   // the template of the user's dialog size
    COLORREF* customColors = nullptr;   // the colour chooser's sixteen custom colours
};

// Shows the dialog over `options`; OK stores the values into it. True when
// OK changed anything, so that the caller draws the wallpaper again.
bool runWallpaperOptions(HWND owner, const WallpaperOptionsHost& host, WallpaperOptions& options);

}  // namespace tavrin::print
