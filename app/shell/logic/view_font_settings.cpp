/*
 * Copies the view fonts between the settings and FontRecords, each font byte for byte to or from
 * the block that its section and key name in the key table; a font with no such block of font kind
 * is left untouched on either side.
 */
#include "view_font_settings.h"

#include <cstring>

#include "app/settings/pref_table.h"

namespace tavrin {

namespace {

static_assert(sizeof(views::LogFont) == sizeof(FontBlock), "a view font is one stored font block");

uint8_t* storedBlock(AppSettings& settings, views::ViewFont font) {
    const PrefKey* key = findPrefKey(views::fontSection(font), views::fontKey(font));
    if (!key || key->kind() != PrefKind::Font) return nullptr;
    return key->blockField(settings);
}

}  // namespace

views::FontRecords viewFontsFromSettings(AppSettings& settings) {
    views::FontRecords fonts{};
    for (int i = 0; i < views::kViewFontCount; ++i) {
        if (const uint8_t* block = storedBlock(settings, views::ViewFont(i)))
            std::memcpy(&fonts[size_t(i)], block, sizeof(views::LogFont));
        // Terminated even when nothing was copied, so faceName is always a C string.
        fonts[size_t(i)].faceName[sizeof fonts[size_t(i)].faceName - 1] = 0;
    }
    return fonts;
}

void storeViewFonts(const views::FontRecords& fonts, AppSettings& settings) {
    for (int i = 0; i < views::kViewFontCount; ++i)
        if (uint8_t* block = storedBlock(settings, views::ViewFont(i)))
            std::memcpy(block, &fonts[size_t(i)], sizeof(views::LogFont));
}

}  // namespace tavrin
