// The Windows side of the views' colours and fonts (Windows build only).
#pragma once

#include "colors.h"
#include "view_fonts.h"

namespace tavrin::views {

// The system colours scheme 1 is derived from.
SystemColors readSystemColors();
// The screen's vertical pixels per inch, for the default font heights.
int32_t screenPixelsPerInch();

// GDI fonts, measured on a screen device context. A handle is an HFONT.
class GdiFontEngine : public FontEngine {
public:
    FontHandle create(const LogFont& font) override;
    void destroy(FontHandle font) override;
    FontMetrics measure(FontHandle font) override;
};

// The solid colorSegment brush the "Show Weekends" check box is painted on;
// made again whenever the colour changes. A handle is an HBRUSH.
class SegmentBrush {
public:
    SegmentBrush() = default;
    ~SegmentBrush();
    SegmentBrush(const SegmentBrush&) = delete;
    SegmentBrush& operator=(const SegmentBrush&) = delete;
    uintptr_t get(uint32_t color);

private:
    uintptr_t brush_ = 0;
    uint32_t color_ = 0;
};

}  // namespace tavrin::views
