/*
 * Keeps each view font's default face, size and weight in one table in ViewFont order, turns point
 * sizes into negative pixel heights and derives the three smaller fonts from their source records.
 * ViewFonts holds the editable records, asks a FontEngine for one object per record and per
 * derived font, and measures the fonts the layouts use. CreateViewFonts releases every object it
 * made before, so calling it again after editing records replaces the whole set.
 */
#include "view_fonts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tavrin::views {

namespace {

struct FontDefault {
    const char* section;
    const char* key;
    FontGroup group;
    const char* face;
    int32_t points;
    bool bold;
};

// Rows follow ViewFont order, so kFonts[font] is that font's default; sizing the array by
// kViewFontCount ties the table's length to the enum.
constexpr FontDefault kFonts[kViewFontCount] = {
    {"dayweekfonts", "Header", FontGroup::DayWeek, "Arial", 12, true},
    {"dayweekfonts", "DayOfWeek", FontGroup::DayWeek, "Arial", 8, true},
    {"dayweekfonts", "Event", FontGroup::DayWeek, "Arial", 9, true},
    {"dayweekfonts", "EventNotes", FontGroup::DayWeek, "Arial", 9, false},
    {"dayweekfonts", "TimeLabels", FontGroup::DayWeek, "Arial", 14, false},
    {"monthfonts", "monthyearlf", FontGroup::Month, "Arial", 12, true},
    {"monthfonts", "weekdaylf", FontGroup::Month, "Arial", 8, true},
    {"monthfonts", "daylf", FontGroup::Month, "Tahoma", 10, false},
    {"monthfonts", "eventlf", FontGroup::Month, "Tahoma", 10, false},
    {"yearfonts", "yearlf", FontGroup::Year, "Arial", 12, true},
    {"yearfonts", "monthlf", FontGroup::Year, "Arial", 10, true},
    {"yearfonts", "weekdaylf", FontGroup::Year, "Arial", 8, true},
    {"yearfonts", "daylf", FontGroup::Year, "Arial", 8, false},
    {"yearfonts", "eventlf", FontGroup::Year, "Arial", 8, false},
    {"printfonts", "listlf", FontGroup::Print, "Arial", 10, false},
    {"printfonts", "detailslf", FontGroup::Print, "Arial", 10, false},
};

constexpr uint8_t kVariableSwiss = 0x22;   // variable pitch, Swiss family

bool valid(ViewFont f) { return f >= 0 && f < kViewFontCount; }

}  // namespace

// Compares all 60 bytes, including face-name bytes after the terminator, so two records naming the
// same face can still differ.
bool operator==(const LogFont& a, const LogFont& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An out-of-range font yields "" here and in fontKey, and Print from fontGroup.
const char* fontSection(ViewFont font) { return valid(font) ? kFonts[font].section : ""; }
const char* fontKey(ViewFont font) { return valid(font) ? kFonts[font].key : ""; }
FontGroup fontGroup(ViewFont font) { return valid(font) ? kFonts[font].group : FontGroup::Print; }

int32_t fontHeightForPoints(int32_t points, int32_t pixelsPerInch) {
    // A multiply-divide rounds half away from zero.
    int64_t product = int64_t(points) * pixelsPerInch;
    // Adding 36, half of 72, before dividing rounds to nearest with halves away from zero: 10
    // points at 96 ppi is 960, and (960 + 36) / 72 = 13, so the height is -13.
    int64_t rounded = product >= 0 ? (product + 36) / 72 : -((-product + 36) / 72);
    return -int32_t(rounded);
}

LogFont defaultViewFont(ViewFont font, int32_t pixelsPerInch) {
    LogFont lf;
    if (!valid(font)) return lf;
    const FontDefault& d = kFonts[font];
    lf.height = fontHeightForPoints(d.points, pixelsPerInch);
    lf.weight = d.bold ? 700 : 400;
    lf.pitchAndFamily = kVariableSwiss;
    // At most 31 characters are copied into the zero-initialised name, so the last byte stays the
    // terminator.
    std::strncpy(lf.faceName, d.face, sizeof lf.faceName - 1);
    return lf;
}

FontRecords defaultViewFonts(int32_t pixelsPerInch) {
    FontRecords r;
    for (int32_t i = 0; i < kViewFontCount; ++i)
        r[size_t(i)] = defaultViewFont(ViewFont(i), pixelsPerInch);
    return r;
}

void DefaultViewFonts(FontRecords& fonts, FontGroup group, int32_t pixelsPerInch) {
    for (int32_t i = 0; i < kViewFontCount; ++i)
        if (kFonts[i].group == group) fonts[size_t(i)] = defaultViewFont(ViewFont(i), pixelsPerInch);
}

LogFont derivedFontRecord(const FontRecords& fonts, DerivedFont font) {
    LogFont lf;
    switch (font) {
    case fontTimeLabelsSmall:
        lf = fonts[fontDayWeekTimeLabels];
        // Integer division truncates toward zero: a height of -19 becomes -9.
        lf.height /= 2;
        break;
    case fontMonthEventSmall:
        lf = fonts[fontMonthEvent];
        // The cast truncates toward zero: -13 * 0.75 = -9.75 gives -9.
        lf.height = int32_t(double(lf.height) * 0.75);
        break;
    case fontYearEventSmall:
        lf = fonts[fontYearEvent];
        lf.height = int32_t(double(lf.height) * 0.75);
        break;
    default:
        break;
    }
    return lf;
}

void ViewFonts::release() {
    for (FontHandle& h : fonts_) {
        if (h) engine_.destroy(h);
        // Handles are zeroed so a second release, or the destructor after one, destroys nothing
        // twice.
        h = 0;
    }
    for (FontHandle& h : derived_) {
        if (h) engine_.destroy(h);
        h = 0;
    }
    metrics_ = ViewMetrics{};
}

bool ViewFonts::CreateViewFonts() {
    release();
    for (LogFont& lf : records) lf.faceName[sizeof lf.faceName - 1] = '\0';
    bool ok = true;
    for (int32_t i = 0; i < kViewFontCount; ++i) {
        fonts_[size_t(i)] = engine_.create(records[size_t(i)]);
        // ok turns false at the first failure, but creation goes on, so every other font still
        // gets its object.
        ok = ok && fonts_[size_t(i)] != 0;
    }
    for (int32_t i = 0; i < kDerivedFontCount; ++i) {
        derived_[size_t(i)] = engine_.create(derivedFontRecord(records, DerivedFont(i)));
        ok = ok && derived_[size_t(i)] != 0;
    }
    auto measure = [this](ViewFont f) {
        FontHandle h = fonts_[size_t(f)];
        // A font that could not be created measures as all zeros.
        return h ? engine_.measure(h) : FontMetrics{};
    };
    metrics_.monthDay = measure(fontMonthDay);
    metrics_.yearDay = measure(fontYearDay);
    metrics_.dayWeekEvent = measure(fontDayWeekEvent);
    metrics_.dayWeekEventNotes = measure(fontDayWeekEventNotes);
    metrics_.monthEvent = measure(fontMonthEvent);
    metrics_.untimedRowHeight = std::max(metrics_.dayWeekEvent.lineHeight(),
                                         metrics_.dayWeekEventNotes.lineHeight());
    // Two pixels between untimed rows: a 15-pixel line gives a pitch of 17.
    metrics_.rowPitch = metrics_.untimedRowHeight + 2;
    return ok;
}

}  // namespace tavrin::views
