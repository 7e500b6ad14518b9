/*
 * Maps the thirty colour ids to their settings keys and chooser texts, fills a ColorSet from one
 * of ten numbered schemes, and derives colours with two per-channel rules. ApplyColorScheme
 * dispatches by number: scheme 1 is computed from the system colours by DeriveWindowsSchemeColors,
 * 2 and 3 go through applyPlain, 4 to 9 take a kTintSchemes row through applyTint, and 10 leaves
 * the colours alone. Colours are packed and unpacked only through rgb and channel, with red in the
 * low byte. readColorSet loads a saved set over the current one, which supplies every default.
 */
#include "colors.h"

#include <algorithm>

#include "common/env.h"

namespace tavrin::views {

namespace {

// Indexed by ColorId, so the order must follow the enum exactly; the kColorCount bound makes an
// extra entry a compile error, while a missing one would leave a null pointer at the end.
constexpr const char* kColorKeys[kColorCount] = {
    "colorMonthHeader",   "colorMonthDayOfWeek", "colorMonthEvent",     "colorMonthAckEvent",
    "colorMonthDay",      "colorMonthToday",     "colorMonthOtherDay",  "colorBorder",
    "colorBorderHigh",    "colorSegment",        "colorWeekendSegment", "colorOtherSegment",
    "colorTodaySegment",  "colorDayDay",         "colorDayEvent",       "colorDayAckEvent",
    "colorDayBorderDk",   "colorDayBorderLt",    "colorDaySegment",     "colorBtnHigh",
    "colorBtnShadow",     "colorDWTimedBorder",  "colorDWTimedBack",    "colorDWHourGrid",
    "colorDWMinorGrid",   "colorDWHighlite",     "colorDWCurrentTime",  "colorMonthWeeknum",
    "colorMonthWeeknumBk", "colorMoreArrow",
};

// Also indexed by ColorId, in the same order as the keys above.
constexpr const char* kColorItems[kColorCount] = {
    "Month/Year Text",
    "Day of Week Text",
    "Default Event Text",
    "Default Acknowledged Event Text",
    "Day of Month Text",
    "Today's Day in Month Text",
    "Previous/Next Month Text",
    "Border Around Day",
    "Hilight Around Day",
    "Background",
    "Background - Weekends",
    "Background - Previous/Next Month",
    "Background - Today",
    "Selected Day in Month Text",
    "Selected Day Default Event Text",
    "Selected Day Default Ack'd Event Text",
    "Top/Left Border of Selected Day",
    "Bottom/Right Border of Selected Day",
    "Background of Selected Day",
    "Forward/Backward Button Hilight",
    "Forward/Backward Button Shadow",
    "Timed Event Default Border in Day/Week Calendars",
    "Timed Event Default Background in Day/Week Calendars",
    "Hour Time Grid in Day/Week Calendars",
    "Minor Time Grid in Day/Week Calendars",
    "Hilight Selected Timed Event in Day/Week Calendars",
    "Current Time Hilight in Day/Week Calendars",
    "Week Number Text",
    "Week Number Background",
    "\"More Events\" Down Arrow",
};

// Indexed by scheme number minus one, so entry 0 is scheme 1 and the last entry is kCustomScheme.
constexpr const char* kSchemeNames[kSchemeCount] = {
    "Windows Scheme", "Black on White", "White on Black", "Light Yellow", "Light Green",
    "Light Blue",     "Aqua",           "Pink",           "Tan",          "Custom...",
};

// Shared by scheme 1 and schemes 4 to 9 for the highlighted timed event and the current-time line.
constexpr uint32_t kTimedHighlight = 0x1193EE;

// Extracts one byte: shift 0 gives red, 8 green, 16 blue; the top byte is never read.
uint32_t channel(uint32_t color, int shift) { return (color >> shift) & 0xFF; }
// Packs the channels as 0x00BBGGRR. Callers pass values already in 0 .. 255; a larger value would
// spill into the next channel's bits.
uint32_t rgb(int64_t r, int64_t g, int64_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// Schemes 2 and 3: text, today, other-day, background and selected background.
struct PlainScheme {
    uint32_t a, t, o, b, s, weeknum, weeknumBack, moreArrow;
};

// Overwrites all thirty colours, so nothing of the previous set survives; each field is copied
// into the ids of one loop below. The scheme number is recorded by ApplyColorScheme afterwards.
void applyPlain(const PlainScheme& p, ColorSet& c) {
    for (ColorId id : {colorMonthHeader, colorMonthDayOfWeek, colorMonthEvent, colorMonthAckEvent,
                       colorMonthDay, colorBorder, colorDayDay, colorDayEvent, colorDayAckEvent,
                       colorDayBorderDk, colorBtnShadow, colorDWTimedBorder})
        c[id] = p.a;
    for (ColorId id : {colorMonthToday, colorDWHighlite, colorDWCurrentTime}) c[id] = p.t;
    for (ColorId id : {colorMonthOtherDay, colorDWHourGrid}) c[id] = p.o;
    for (ColorId id : {colorBorderHigh, colorSegment, colorWeekendSegment, colorTodaySegment,
                       colorOtherSegment, colorDayBorderLt, colorDWTimedBack})
        c[id] = p.b;
    for (ColorId id : {colorDaySegment, colorDWMinorGrid}) c[id] = p.s;
    // The button highlight is one fixed value for both plain schemes, not a field.
    c[colorBtnHigh] = 0xC0C0C0;
    c[colorMonthWeeknum] = p.weeknum;
    c[colorMonthWeeknumBk] = p.weeknumBack;
    c[colorMoreArrow] = p.moreArrow;
}

// Schemes 4 .. 9.
struct TintScheme {
    uint32_t header, dayOfWeek, text;   // T (Tan has three different ones)
    uint32_t today, otherDay, back, back2, otherBack;
    uint32_t dayBorderDark, dayBorderLight, selectedBack;
    uint32_t buttonLight, buttonShadow, weeknumBack, borderHigh;
};

// Rows are in scheme order 4 .. 9 and are aggregate-initialised positionally, so each value lands
// in the TintScheme field at its position; reordering the struct's fields would silently reshuffle
// every scheme.
constexpr TintScheme kTintSchemes[6] = {
    // 4 Light Yellow
    {0, 0, 0, 0x0000C0, 0x3F3F3F, 0xD5FFFF, 0xB0FFFF, 0xC8F0F0, 0x336666, 0x99CCCC, 0xBCF4FF,
     0x99CCCC, 0x3F3F3F, 0x008484, 0xFFFFFF},
    // 5 Light Green
    {0, 0, 0, 0x0000C0, 0x3F3F3F, 0xBCECD5, 0xBCECD5, 0xB4E2CB, 0x24784B, 0x7FAA93, 0x97D4B3,
     0x7FAA93, 0, 0x288E5E, 0xFFFFFF},
    // 6 Light Blue
    {0, 0, 0, 0x0000C0, 0x3F3F3F, 0xE6D8CF, 0xE6D8CF, 0xDCCEC5, 0x86614C, 0xD6C0B4, 0xBF9E8B,
     0xC7AA9A, 0, 0x73523C, 0xFFFFFF},
    // 7 Aqua
    {0, 0, 0, 0x0000C0, 0x3F3F3F, 0xECECA8, 0xECECA8, 0xE2E29E, 0x939200, 0xD5D594, 0xC8C700,
     0xBEBE60, 0, 0x8A8A1E, 0xFFFFDC},
    // 8 Pink
    {0, 0, 0, 0x0000FF, 0x3F3F3F, 0xC9C8EF, 0xC9C8EF, 0xBFBEE5, 0x625FC4, 0xB3B2DF, 0x8E8CDD,
     0xA1A0DB, 0x454384, 0x3330A3, 0xE6E5FC},
    // 9 Tan
    {0x800040, 0xA00000, 0x000040, 0x008000, 0x808080, 0xCFE8F0, 0xCFE8F0, 0xC5DEE6, 0x3DA2C2,
     0xBCDFEB, 0x99CEDF, 0xFFFFFF, 0x358EAC, 0x2E7992, 0xE6FFFF},
};

// Like applyPlain, writes every one of the thirty colours. The event texts, acknowledged texts,
// week-number text and arrow are the same for all six tints; only the struct fields vary.
void applyTint(const TintScheme& s, ColorSet& c) {
    c[colorMonthHeader] = s.header;
    c[colorMonthDayOfWeek] = s.dayOfWeek;
    c[colorMonthDay] = c[colorBorder] = c[colorDWTimedBorder] = s.text;
    c[colorMonthEvent] = 0;
    c[colorMonthAckEvent] = 0x800000;
    c[colorMonthToday] = s.today;
    c[colorMonthOtherDay] = s.otherDay;
    c[colorBorderHigh] = s.borderHigh;
    c[colorSegment] = c[colorTodaySegment] = s.back;
    c[colorWeekendSegment] = s.back2;
    c[colorOtherSegment] = s.otherBack;
    c[colorDayDay] = 0;
    c[colorDayEvent] = 0;
    c[colorDayAckEvent] = 0x800000;
    c[colorDayBorderDk] = s.dayBorderDark;
    c[colorDayBorderLt] = s.dayBorderLight;
    c[colorDaySegment] = s.selectedBack;
    c[colorBtnHigh] = s.buttonLight;
    c[colorBtnShadow] = s.buttonShadow;
    // The day/week grid colours follow the row's background: 5% lighter for the timed-event back,
    // 25% and 10% darker for the hour and minor grids.
    c[colorDWTimedBack] = ShadeColor(s.back, 5);
    c[colorDWHourGrid] = ShadeColor(s.back, -25);
    c[colorDWMinorGrid] = ShadeColor(s.back, -10);
    c[colorDWHighlite] = c[colorDWCurrentTime] = kTimedHighlight;
    c[colorMonthWeeknum] = 0xFFFFFF;
    c[colorMonthWeeknumBk] = s.weeknumBack;
    c[colorMoreArrow] = 0;
}

}  // namespace

// Ids outside 0 .. kColorCount-1 give an empty string instead of reading past the table.
const char* colorKey(ColorId id) {
    return id >= 0 && id < kColorCount ? kColorKeys[id] : "";
}

const char* colorItemText(ColorId id) {
    return id >= 0 && id < kColorCount ? kColorItems[id] : "";
}

// Schemes are numbered from 1, so scheme 3 reads kSchemeNames[2]; 0, negatives and numbers above
// kSchemeCount give an empty string.
const char* colorSchemeName(int32_t scheme) {
    return scheme >= 1 && scheme <= kSchemeCount ? kSchemeNames[scheme - 1] : "";
}

// Adds in int64 and clamps each channel separately, so a negative offset stops at 0 and a positive
// one at 255 instead of wrapping into a neighbour. Example: red 50 with dRed -78 gives -28,
// clamped to 0, while green and blue move on their own.
uint32_t OffsetColor(uint32_t color, int32_t dRed, int32_t dGreen, int32_t dBlue) {
    auto move = [](uint32_t v, int32_t d) {
        return std::clamp<int64_t>(int64_t(v) + d, 0, 255);
    };
    return rgb(move(channel(color, 0), dRed), move(channel(color, 8), dGreen),
               move(channel(color, 16), dBlue));
}

uint32_t ShadeColor(uint32_t color, int32_t percent) {
    const int64_t r = channel(color, 0), g = channel(color, 8), b = channel(color, 16);
    // The clamp bounds the stepping loop below to at most 10000 iterations.
    int64_t p = std::clamp<int64_t>(percent, -10000, 10000);
    // Only exact black or exact white turns the direction round; a near-black colour asked to
    // darken still goes through the loop.
    if ((r == 0 && g == 0 && b == 0 && p < 0) || (r == 255 && g == 255 && b == 255 && p > 0))
        p = -p;
    // v + v * p / 100, truncated: v * (100 + p) / 100 with C++'s division
    // towards zero gives exactly that.
    for (; p != 0; p += p > 0 ? -1 : 1) {
        // Tries p, then p moved one step towards zero, until all three channels fit. Example: r
        // 200, g 100, b 50 at +30 gives red 260; +29 and +28 give 258 and 256, and +27 gives 254,
        // 127, 63, which is returned. Below -100 the channels go negative until p climbs to -100,
        // which gives black.
        int64_t nr = r * (100 + p) / 100, ng = g * (100 + p) / 100, nb = b * (100 + p) / 100;
        if (nr >= 0 && nr <= 255 && ng >= 0 && ng <= 255 && nb >= 0 && nb <= 255)
            return rgb(nr, ng, nb);
    }
    // Reached only when every step failed down to p 0, leaving the colour unchanged; percent 0
    // comes straight here.
    return rgb(r, g, b);
}

// Starts from a zero-filled set and writes all thirty colours: most are copied from the system
// colours, some are moved by fixed channel offsets or percentages, and a few are fixed values
// whatever the system uses.
ColorSet DeriveWindowsSchemeColors(const SystemColors& s, ListColors* list) {
    ColorSet c;
    c.scheme = kWindowsScheme;
    c[colorMonthHeader] = OffsetColor(s.activeCaption, -78, -61, -42);
    for (ColorId id : {colorMonthDayOfWeek, colorMonthEvent, colorBorder, colorDWTimedBorder,
                       colorDayBorderDk, colorMoreArrow})
        c[id] = s.buttonText;
    c[colorMonthAckEvent] = OffsetColor(s.buttonText, 0, 0, 160);
    c[colorMonthDay] = OffsetColor(s.activeCaption, -153, -60, 31);
    c[colorMonthToday] = 0x00007F;
    for (ColorId id : {colorMonthOtherDay, colorDaySegment, colorBtnShadow}) c[id] = s.buttonShadow;
    for (ColorId id : {colorMonthWeeknum, colorSegment, colorWeekendSegment, colorTodaySegment,
                       colorDayBorderLt})
        c[id] = s.buttonFace;
    c[colorMonthWeeknumBk] = s.darkShadow3d;
    for (ColorId id : {colorBorderHigh, colorDayEvent, colorBtnHigh}) c[id] = s.buttonHighlight;
    c[colorOtherSegment] = OffsetColor(s.buttonFace, -15, -15, -15);
    c[colorDWTimedBack] = ShadeColor(s.buttonFace, 5);
    c[colorDWHourGrid] = ShadeColor(s.buttonFace, -25);
    c[colorDWMinorGrid] = ShadeColor(s.buttonFace, -10);
    c[colorDWHighlite] = c[colorDWCurrentTime] = kTimedHighlight;
    c[colorDayDay] = 0x00FFFF;
    c[colorDayAckEvent] = 0x800000;
    // The list colours are written only when a destination is given; ApplyColorScheme passes none,
    // so switching to scheme 1 later leaves the list alone.
    if (list) {
        list->back = s.window;
        list->text = s.windowText;
        list->alarmText = s.windowText;
    }
    return c;
}

// Scheme 1 replaces the whole working set, scheme number included, and returns at once. Schemes 2
// .. 9 overwrite every colour and then record the number; 10 records it and keeps the colours, so
// the current ones become the custom set. Any other number returns false before the final
// assignment, leaving working untouched.
bool ApplyColorScheme(int32_t scheme, ColorSet& working, const SystemColors& system) {
    switch (scheme) {
    case 1:
        working = DeriveWindowsSchemeColors(system);
        return true;
    case 2:
        applyPlain({0, 0x000080, 0x3F3F3F, 0xFFFFFF, 0xC0C0C0, 0xFFFFFF, 0, 0}, working);
        break;
    case 3:
        applyPlain({0xFFFFFF, 0x80FFFF, 0xC0C0C0, 0, 0x3F3F3F, 0, 0xFFFFFF, 0xFFFFFF}, working);
        break;
    case 4: case 5: case 6: case 7: case 8: case 9:
        applyTint(kTintSchemes[scheme - 4], working);
        break;
    case kCustomScheme:
        break;
    default:
        return false;
    }
    working.scheme = scheme;
    return true;
}

ColorSet readColorSet(const ColorSet& current) {
    // Starts from a copy of current, so anything the store lacks keeps the value already held.
    ColorSet c = current;
    c.scheme = settingInt("windows", "colorScheme", current.scheme);
    // A stored 0, negative or oversized scheme is read as custom, so the colours read below are
    // used as they are rather than replaced by a scheme.
    if (c.scheme < 1 || c.scheme > kSchemeCount) c.scheme = kCustomScheme;
    // Each key is read with the current colour as its default; the mask drops the top byte, so a
    // stored 0x01FF0000 becomes 0x00FF0000.
    for (int32_t i = 0; i < kColorCount; ++i)
        c.colors[size_t(i)] = uint32_t(settingInt("windows", kColorKeys[i],
                                                  int32_t(current.colors[size_t(i)]))) &
                              0x00FFFFFF;
    return c;
}

}  // namespace tavrin::views
