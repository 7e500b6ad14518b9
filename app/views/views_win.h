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

}  // namespace tavrin::views
