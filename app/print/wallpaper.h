// The month calendar as the desktop wallpaper: where the calendar lies on the
// picture, the picture's file, when it is redrawn, and the bitmap file's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/views/month_grid.h"
#include "common/dates.h"

namespace tavrin::print {

// wallpaper/startx, starty, width, height: percent of the desktop work area.
struct WallpaperPlacement {
    int32_t startx = 10, starty = 10, width = 80, height = 80;
};
// The calendar's rectangle on the picture, from its top-left corner: each
// percentage of the work area's width or height, truncated.
views::Rect wallpaperCalendarRect(const WallpaperPlacement& p, int32_t workWidth, int32_t workHeight);

// The picture's file: "%sWallPaper.bmp" with the data folder.
std::string wallpaperFileName(const std::string& dataFolder);

// The Wallpaper Options dialog accepts 0 .. 100 in every field.
inline bool validPercentage(int32_t v) { return v >= 0 && v <= 100; }
inline constexpr const char* kPercentageMessage = "Please enter a percentage between 0 and 100 percent";

// What the Wallpaper Options dialog edits (wallpaper/startx, starty, width,
// height, showevents, background).
struct WallpaperOptions {
    WallpaperPlacement placement;
    bool showEvents = true;
    uint32_t background = 0x763B0A;   // 0x00BBGGRR
};
// The dialog's fields as typed: the four percentages as text.
struct WallpaperOptionsForm {
    enum Field { None = -1, Left, Top, Width, Height };
    std::string percent[4];   // Left, Top, Width, Height
    bool showEvents = true;
    uint32_t background = 0x763B0A;
};
WallpaperOptionsForm wallpaperOptionsForm(const WallpaperOptions& o);
// A field's number: decimal digits with spaces around them, 0 .. 100;
// nothing for anything else (empty, signs, letters, too large).
std::optional<int32_t> parsePercentage(const std::string& text);
// OK: the first field (in the dialog's order) that is not a percentage is
// refused and nothing is stored; otherwise the values are stored and
// `changed` tells whether any of them differs from before.
struct WallpaperOptionsOutcome {
    WallpaperOptionsForm::Field refused = WallpaperOptionsForm::None;
    bool changed = false;
};
WallpaperOptionsOutcome applyWallpaperOptions(const WallpaperOptionsForm& form, WallpaperOptions& o);

// What the last drawing recorded (wallpaper/last_data_path, last_day,
// last_month, last_year).
struct WallpaperRecord {
    std::string dataPath;
    int32_t day = 0, month = 0, year = 0;
};

// After a successful load: when the recorded data file differs (case aside),
// or the recorded month or year differ from the shown date, or the day
// differs while past days are crossed out.
bool redrawAfterLoad(bool enabled, const WallpaperRecord& last, const std::string& dataPath,
                     const Date& shown, bool crossPastDays);
// After a successful save: when the picture shows events.
inline bool redrawAfterSave(bool enabled, bool showEvents) { return enabled && showEvents; }
// At the change of date: a new month, or a new day while past days are crossed out.
bool redrawAtDateChange(bool enabled, const Date& before, const Date& now, bool crossPastDays);

// The picture as a bitmap file: the 14-byte file header ("BM", file size, two
// zero words, pixel offset), the 40-byte information header (width, height,
// planes, bits per pixel, no compression), the colour table (2^bits entries
// of 4 bytes for 8 bits or fewer; missing entries are black) and the rows as
// the display delivers them (bottom-up, each padded to 4 bytes). Nothing when
// the sizes do not fit together.
struct BitmapImage {
    int32_t width = 0, height = 0;
    uint16_t planes = 1, bitsPerPixel = 24;
    std::vector<uint32_t> colorTable;   // 0x00RRGGBB as the display gives them
    std::vector<uint8_t> pixels;        // height × stride bytes
};
int64_t bitmapStride(int32_t width, uint16_t bitsPerPixel);
std::vector<uint8_t> bitmapFileBytes(const BitmapImage& image);

}  // namespace tavrin::print
