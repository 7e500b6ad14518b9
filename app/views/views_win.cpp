/*
 * Implements the Windows side of the views with GDI: system colours, the screen's vertical
 * resolution, a FontEngine that creates, deletes and measures fonts, and a brush that is reused
 * until its colour changes.
 */
#include "views_win.h"

#include <windows.h>

#include <cstring>

namespace tavrin::views {

// create copies a LogFont byte for byte into a LOGFONTA, which needs the two layouts to match.
static_assert(sizeof(LOGFONTA) == sizeof(LogFont), "LogFont is the LOGFONTA layout");

SystemColors readSystemColors() {
    SystemColors c;
    c.activeCaption = GetSysColor(COLOR_ACTIVECAPTION);
    c.buttonText = GetSysColor(COLOR_BTNTEXT);
    c.buttonShadow = GetSysColor(COLOR_BTNSHADOW);
    c.buttonFace = GetSysColor(COLOR_BTNFACE);
    c.buttonHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    c.darkShadow3d = GetSysColor(COLOR_3DDKSHADOW);
    c.window = GetSysColor(COLOR_WINDOW);
    c.windowText = GetSysColor(COLOR_WINDOWTEXT);
    return c;
}

int32_t screenPixelsPerInch() {
    HDC dc = GetDC(nullptr);
    int32_t ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    // Without a screen DC, or with a non-positive answer, 96 pixels per inch is used.
    return ppi > 0 ? ppi : 96;
}

FontHandle GdiFontEngine::create(const LogFont& font) {
    LOGFONTA lf;
    std::memcpy(&lf, &font, sizeof lf);
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return reinterpret_cast<FontHandle>(CreateFontIndirectA(&lf));
}

void GdiFontEngine::destroy(FontHandle font) {
    if (font) DeleteObject(reinterpret_cast<HFONT>(font));
}

FontMetrics GdiFontEngine::measure(FontHandle font) {
    FontMetrics m;
    HDC dc = GetDC(nullptr);
    if (!dc) return m;
    // The font is selected into the screen DC only while it is measured, and the old object is
    // restored before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(font));
    TEXTMETRICA tm;
    if (GetTextMetricsA(dc, &tm)) {
        m.height = tm.tmHeight;
        m.ascent = tm.tmAscent;
        m.externalLeading = tm.tmExternalLeading;
        m.averageCharWidth = tm.tmAveCharWidth;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return m;
}

SegmentBrush::~SegmentBrush() {
    if (brush_) DeleteObject(reinterpret_cast<HBRUSH>(brush_));
}

uintptr_t SegmentBrush::get(uint32_t color) {
    if (brush_ && color == color_) return brush_;
    // The top byte is masked off so only the red, green and blue bytes reach the brush.
    HBRUSH fresh = CreateSolidBrush(color & 0x00FFFFFF);
    if (!fresh) return brush_;   // keep painting with the old one
    if (brush_) DeleteObject(reinterpret_cast<HBRUSH>(brush_));
    brush_ = reinterpret_cast<uintptr_t>(fresh);
    color_ = color;
    return brush_;
}

}  // namespace tavrin::views
