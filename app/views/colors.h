// The calendar colours: thirty named colours, the ten schemes that fill them,
// and the two colour rules (shade by a percentage, offset per channel).
//
// Every colour is 0x00BBGGRR, as the settings store keeps it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavrin::views {

// The colours in the order of the colour chooser's items.
enum ColorId : int32_t {
    colorMonthHeader,
    colorMonthDayOfWeek,
    colorMonthEvent,
    colorMonthAckEvent,
    colorMonthDay,
    colorMonthToday,
    colorMonthOtherDay,
    colorBorder,
    colorBorderHigh,
    colorSegment,
    colorWeekendSegment,
    colorOtherSegment,
    colorTodaySegment,
    colorDayDay,
    colorDayEvent,
    colorDayAckEvent,
    colorDayBorderDk,
    colorDayBorderLt,
    colorDaySegment,
    colorBtnHigh,
    colorBtnShadow,
    colorDWTimedBorder,
    colorDWTimedBack,
    colorDWHourGrid,
    colorDWMinorGrid,
    colorDWHighlite,
    colorDWCurrentTime,
    colorMonthWeeknum,
    colorMonthWeeknumBk,
    colorMoreArrow,
    kColorCount
};

constexpr int32_t kWindowsScheme = 1;
constexpr int32_t kCustomScheme = 10;
constexpr int32_t kSchemeCount = 10;

struct ColorSet {
    std::array<uint32_t, kColorCount> colors{};
    int32_t scheme = kWindowsScheme;   // windows/colorScheme, 1 .. 10
    uint32_t& operator[](ColorId id) { return colors[size_t(id)]; }
    uint32_t operator[](ColorId id) const { return colors[size_t(id)]; }
    friend bool operator==(const ColorSet& a, const ColorSet& b) {
        return a.colors == b.colors && a.scheme == b.scheme;
    }
    friend bool operator!=(const ColorSet& a, const ColorSet& b) { return !(a == b); }
};

// The settings key of a colour (section "windows"), e.g. "colorMonthHeader".
const char* colorKey(ColorId id);
// The colour chooser's item text (string table 517 + id).
const char* colorItemText(ColorId id);
// The scheme's name (string table 506 + scheme); "" outside 1 .. 10.
const char* colorSchemeName(int32_t scheme);

// The system colours scheme 1 is made of; the Windows build reads them with
// readSystemColors() (views_win.h).
struct SystemColors {
    uint32_t activeCaption = 0;
    uint32_t buttonText = 0;
    uint32_t buttonShadow = 0;
    uint32_t buttonFace = 0;
    uint32_t buttonHighlight = 0;
    uint32_t darkShadow3d = 0;
    uint32_t window = 0;
    uint32_t windowText = 0;
};

// Colours of the event list that scheme 1 sets at start-up only
// (list/backcolor, list/textcolor, list/alarmtextcolor).
struct ListColors {
    uint32_t back = 0;
    uint32_t text = 0;
    uint32_t alarmText = 0;
};

// Each channel plus its offset, clamped to 0 .. 255.
uint32_t OffsetColor(uint32_t color, int32_t dRed, int32_t dGreen, int32_t dBlue);
// Lightens (percent > 0) or darkens (percent < 0) every channel by the same
// percentage. Black cannot darken and white cannot lighten, so for them the
// direction turns round. When a channel would leave 0 .. 255 the percentage
// steps towards 0 until all three fit.
uint32_t ShadeColor(uint32_t color, int32_t percent);

// The live colours of scheme 1 (the colour set's scheme becomes 1). `list`,
// when given, receives the list colours of the start-up.
ColorSet DeriveWindowsSchemeColors(const SystemColors& system, ListColors* list = nullptr);
// Fills a working colour set from scheme 1 .. 10. Scheme 10 ("Custom...")
// keeps the colours as they are. False (and nothing changed) for any other
// number.
bool ApplyColorScheme(int32_t scheme, ColorSet& working, const SystemColors& system);

// Reads windows/colorScheme and the thirty colour keys through the settings
// seam, each with the value already in `current` as its default; a colour
// keeps only its three channels (a stray top byte would make it a palette
// index for the drawing code). A scheme
// outside 1 .. 10 becomes 10 (the stored colours are kept as custom ones).
ColorSet readColorSet(const ColorSet& current);

}  // namespace tavrin::views
