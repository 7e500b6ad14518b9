// The sixteen view fonts, their defaults, the three derived fonts and the
// text metrics the layouts are built from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavrin::views {

// A logical-font record, byte for byte the 60-byte block the settings store
// keeps under every font key (and the platform's LOGFONTA).
struct LogFont {
    int32_t height = 0;   // negative: character height in pixels
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char faceName[32] = {};
    friend bool operator==(const LogFont& a, const LogFont& b);
    friend bool operator!=(const LogFont& a, const LogFont& b) { return !(a == b); }
};
static_assert(sizeof(LogFont) == 60, "the font block is 60 bytes");

enum ViewFont : int32_t {
    fontDayWeekHeader,      // dayweekfonts/Header
    fontDayWeekDayOfWeek,   // dayweekfonts/DayOfWeek
    fontDayWeekEvent,       // dayweekfonts/Event
    fontDayWeekEventNotes,  // dayweekfonts/EventNotes
    fontDayWeekTimeLabels,  // dayweekfonts/TimeLabels
    fontMonthTitle,         // monthfonts/monthyearlf
    fontMonthWeekday,       // monthfonts/weekdaylf
    fontMonthDay,           // monthfonts/daylf
    fontMonthEvent,         // monthfonts/eventlf
    fontYearTitle,          // yearfonts/yearlf
    fontYearMonth,          // yearfonts/monthlf
    fontYearWeekday,        // yearfonts/weekdaylf
    fontYearDay,            // yearfonts/daylf
    fontYearEvent,          // yearfonts/eventlf
    fontPrintList,          // printfonts/listlf
    fontPrintDetails,       // printfonts/detailslf
    kViewFontCount
};

// The smaller fonts made from three of the records.
enum DerivedFont : int32_t {
    fontTimeLabelsSmall,    // time labels at half height: minutes and am/pm
    fontMonthEventSmall,    // month event font at 0.75 of its height
    fontYearEventSmall,     // year event font at 0.75 of its height
    kDerivedFontCount
};

enum class FontGroup { DayWeek, Month, Year, Print };

using FontRecords = std::array<LogFont, kViewFontCount>;

// Settings section and key of a font ("monthfonts", "daylf").
const char* fontSection(ViewFont font);
const char* fontKey(ViewFont font);
FontGroup fontGroup(ViewFont font);

// Points to a font height at the screen's vertical resolution:
// -(points * pixelsPerInch / 72), rounded like a multiply-divide.
int32_t fontHeightForPoints(int32_t points, int32_t pixelsPerInch);

LogFont defaultViewFont(ViewFont font, int32_t pixelsPerInch);
FontRecords defaultViewFonts(int32_t pixelsPerInch);
// Resets one group to its defaults (the font pages' "&Restore Defaults").
void DefaultViewFonts(FontRecords& fonts, FontGroup group, int32_t pixelsPerInch);

// The record a derived font is made from.
LogFont derivedFontRecord(const FontRecords& fonts, DerivedFont font);

// Text metrics of a font, in pixels.
struct FontMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t externalLeading = 0;
    int32_t averageCharWidth = 0;
    int32_t lineHeight() const { return height + externalLeading; }
};

// The platform's fonts: the Windows build creates GDI fonts and measures
// them on the screen; tests use a fake.
using FontHandle = uintptr_t;   // 0 = none
class FontEngine {
public:
    virtual ~FontEngine() = default;
    virtual FontHandle create(const LogFont& font) = 0;
    virtual void destroy(FontHandle font) = 0;
    virtual FontMetrics measure(FontHandle font) = 0;
};

// What the layouts measure.
struct ViewMetrics {
    FontMetrics monthDay;
    FontMetrics yearDay;
    FontMetrics dayWeekEvent;
    FontMetrics dayWeekEventNotes;
    FontMetrics monthEvent;
    int32_t untimedRowHeight = 0;   // larger line height of the day/week event and comment fonts
    int32_t rowPitch = 0;           // untimedRowHeight + 2
};

// The records, the font objects made from them and their metrics. Owns the
// objects: re-creating or destroying the set releases the old ones.
class ViewFonts {
public:
    explicit ViewFonts(FontEngine& engine) : engine_(engine) {}
    ~ViewFonts() { release(); }
    ViewFonts(const ViewFonts&) = delete;
    ViewFonts& operator=(const ViewFonts&) = delete;

    FontRecords records{};   // edited by the settings and the font pages

    // Creates every font object and measures the layout fonts; a face name
    // without its terminator is cut to 31 characters first. False when the
    // platform could not create one of them (that one stays 0).
    bool CreateViewFonts();
    void release();

    FontHandle font(ViewFont f) const { return fonts_[size_t(f)]; }
    FontHandle derived(DerivedFont f) const { return derived_[size_t(f)]; }
    const ViewMetrics& metrics() const { return metrics_; }

private:
    FontEngine& engine_;
    std::array<FontHandle, kViewFontCount> fonts_{};
    std::array<FontHandle, kDerivedFontCount> derived_{};
    ViewMetrics metrics_;
};

}  // namespace tavrin::views
