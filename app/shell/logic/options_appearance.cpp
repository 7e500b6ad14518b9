/*
 * Backs the fonts and colours pages with working copies that the apply functions later write into
 * AppSettings. A fonts form holds every view font but edits and writes back only its own group. A
 * colours form holds a full ColorSet read from the integer keys found by name in the pref table,
 * with the Windows scheme rebuilt from live system colours. Each form should be built before
 * editing and applied afterwards.
 */
#include "options_appearance.h"

#include <cstring>

#include "app/settings/pref_table.h"
#include "view_font_settings.h"

namespace tavrin::options {

using namespace views;

const std::vector<FontButton>& fontButtons(FontGroup group) {
    static const std::vector<FontButton> dayWeek = {
        {fontDayWeekHeader, "&Header...", "May 1, 2006"},
        {fontDayWeekDayOfWeek, "&Weekday...", "Wed (12)"},
        {fontDayWeekEvent, "&Event...", "Sales Meeting"},
        {fontDayWeekEventNotes, "&Comments...", "Room 27"},
        {fontDayWeekTimeLabels, "&Time Labels...", "12"},
    };
    static const std::vector<FontButton> month = {
        {fontMonthTitle, "&Header...", "May 2006"},
        {fontMonthWeekday, "&Weekday...", "Wednesday"},
        {fontMonthDay, "&Day...", "12"},
        {fontMonthEvent, "&Event...", "Sales Meeting"},
    };
    static const std::vector<FontButton> year = {
        {fontYearTitle, "&Header...", "2006"},
        {fontYearMonth, "&Month...", "May"},
        {fontYearWeekday, "&Weekday...", "S M T W T F S"},
        {fontYearDay, "&Day...", "12"},
        {fontYearEvent, "&Event...", "Sales Meeting"},
    };
    // Returned for groups without a page, such as the print fonts, so callers can iterate without
    // a check.
    static const std::vector<FontButton> none;
    switch (group) {
    case FontGroup::DayWeek: return dayWeek;
    case FontGroup::Month: return month;
    case FontGroup::Year: return year;
    default: return none;
    }
}

FontsForm fontsForm(FontGroup group, AppSettings& s) {
    FontsForm f;
    f.group = group;
    f.working = viewFontsFromSettings(s);
    return f;
}

void restoreDefaultFonts(FontsForm& f, int32_t pixelsPerInch) {
    DefaultViewFonts(f.working, f.group, pixelsPerInch);
}

bool setWorkingFont(FontsForm& f, ViewFont font, const LogFont& chosen) {
    // Rejects indices outside 0..kViewFontCount-1 and fonts of another group, leaving the working
    // copy unchanged.
    if (font < 0 || font >= kViewFontCount || fontGroup(font) != f.group) return false;
    LogFont& target = f.working[size_t(font)];
    target = chosen;
    // Forces a terminator in the last byte so a face name that filled the buffer is cut by one
    // character.
    target.faceName[sizeof target.faceName - 1] = 0;
    return true;
}

ApplyResult applyFonts(const FontsForm& f, AppSettings& s) {
    // Starts from the settings as they are now, not from the form's copy, so the other groups keep
    // whatever is stored at apply time.
    FontRecords stored = viewFontsFromSettings(s);
    for (int i = 0; i < kViewFontCount; ++i)
        if (fontGroup(ViewFont(i)) == f.group) stored[size_t(i)] = f.working[size_t(i)];
    storeViewFonts(stored, s);
    return ApplyResult{};
}

namespace {

// Null when the key is missing or not an integer; callers then skip that colour, leaving the
// ColorSet's default in place.
int32_t* colorField(AppSettings& s, ColorId id) {
    const PrefKey* key = findPrefKey("windows", colorKey(id));
    return key && key->kind() == PrefKind::Int ? key->intField(s) : nullptr;
}

}  // namespace

ColorSet colorSetFromSettings(AppSettings& s) {
    ColorSet c;
    for (int i = 0; i < views::kColorCount; ++i)
        if (const int32_t* v = colorField(s, ColorId(i))) c.colors[size_t(i)] = uint32_t(*v) & 0xFFFFFF;
    c.scheme = s.windows.colorScheme;
    // A stored scheme outside 1..kSchemeCount, including 0, is shown as Custom.
    if (c.scheme < 1 || c.scheme > kSchemeCount) c.scheme = kCustomScheme;
    return c;
}

void storeColorSet(const ColorSet& colors, AppSettings& s) {
    for (int i = 0; i < views::kColorCount; ++i)
        if (int32_t* v = colorField(s, ColorId(i))) *v = int32_t(colors.colors[size_t(i)] & 0xFFFFFF);
    // A scheme below 1 is stored as 1, so 0 or negatives never reach the settings.
    s.windows.colorScheme = colors.scheme < 1 ? 1 : colors.scheme;
}

ColorsForm colorsForm(AppSettings& s, const SystemColors& system) {
    ColorsForm f;
    f.working = colorSetFromSettings(s);
    // The stored colours are discarded for the Windows scheme and replaced by values derived from
    // the current system colours.
    if (f.working.scheme == kWindowsScheme) f.working = DeriveWindowsSchemeColors(system);
    return f;
}

bool chooseScheme(ColorsForm& f, int32_t scheme, const SystemColors& system) {
    return ApplyColorScheme(scheme, f.working, system);
}

bool pickItemColor(ColorsForm& f, uint32_t color) {
    // Refused outside Custom or when item is outside 0..kColorCount-1; the colour is masked to 24
    // bits like the stored ones.
    if (!f.customShown() || f.item < 0 || f.item >= views::kColorCount) return false;
    f.working.colors[size_t(f.item)] = color & 0xFFFFFF;
    return true;
}

ApplyResult applyColors(const ColorsForm& f, AppSettings& s) {
    storeColorSet(f.working, s);
    return ApplyResult{};
}

}  // namespace tavrin::options
