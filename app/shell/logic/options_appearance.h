// The rules of the appearance pages of the options sheet: the three fonts
// pages (a button and a sample per font, "&Restore Defaults") and the Colors
// page (scheme, custom item, picked colours). Each works on a copy of the
// fonts or colours and writes it into AppSettings only when applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/app_settings.h"
#include "app/views/colors.h"
#include "app/views/view_fonts.h"
#include "options_pages.h"

namespace tavrin::options {

// ---- Fonts pages ----------------------------------------------------------------

// One font of a page: its button and the sample shown in the working font.
struct FontButton {
    views::ViewFont font;
    const char* label;    // the button's text
    const char* sample;   // presentation only
};
// The fonts of the day/week, month or year page, in the page's order; the
// print fonts have no page (empty).
const std::vector<FontButton>& fontButtons(views::FontGroup group);

// The smallest and largest point size the font chooser offers.
constexpr int32_t kFontPointsMin = 4;
constexpr int32_t kFontPointsMax = 20;

struct FontsForm {
    views::FontGroup group = views::FontGroup::DayWeek;
    views::FontRecords working{};   // every record; only the group's are edited
};
FontsForm fontsForm(views::FontGroup group, AppSettings& s);
// "&Restore Defaults": the group's default fonts into the working copies.
void restoreDefaultFonts(FontsForm& f, int32_t pixelsPerInch);
// A font the chooser returned for one of the group's fonts; a face name
// without its terminator is cut. False (nothing changed) for a font of
// another group.
bool setWorkingFont(FontsForm& f, views::ViewFont font, const views::LogFont& chosen);
// Copies the group's working fonts into AppSettings (the others untouched).
ApplyResult applyFonts(const FontsForm& f, AppSettings& s);

// ---- Colors -------------------------------------------------------------------

// The colours as the settings keep them under their keys windows/color...,
// found by name in the key table.
views::ColorSet colorSetFromSettings(AppSettings& s);
void storeColorSet(const views::ColorSet& colors, AppSettings& s);

struct ColorsForm {
    views::ColorSet working;
    int32_t item = 0;   // the custom item the "&Pick Color..." button edits
    // "&Item:" and "&Pick Color..." are shown only for "Custom...".
    bool customShown() const { return working.scheme == views::kCustomScheme; }
};
// The page's start: the stored colours; the Windows scheme follows the live
// system colours.
ColorsForm colorsForm(AppSettings& s, const views::SystemColors& system);
// A scheme chosen in "Scheme:" (1 .. 10): fills the working colours from it
// ("Custom..." keeps them). False for any other number.
bool chooseScheme(ColorsForm& f, int32_t scheme, const views::SystemColors& system);
// A colour picked for the current item (only while "Custom..." is chosen).
bool pickItemColor(ColorsForm& f, uint32_t color);
// Stores colorScheme (at least 1) and the thirty colours.
ApplyResult applyColors(const ColorsForm& f, AppSettings& s);

}  // namespace tavrin::options
