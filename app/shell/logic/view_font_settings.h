// The sixteen view fonts as the settings keep them: each record is the font
// block stored under its section and key (monthfonts/daylf ...), found through
// the key table.
#pragma once

#include "app/settings/app_settings.h"
#include "app/views/view_fonts.h"

namespace tavrin {

// The records held in the settings.
views::FontRecords viewFontsFromSettings(AppSettings& settings);
// Puts the records into the settings (the defaults before the preferences
// are loaded, the font pages' choices afterwards).
void storeViewFonts(const views::FontRecords& fonts, AppSettings& settings);

}  // namespace tavrin
