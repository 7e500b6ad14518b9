// Where a printed page is drawn: the paper less the four margins, in the
// printer's device units, and the scale of the screen's fonts to the printer.
#pragma once

#include <cstdint>
#include <optional>

#include "app/views/month_grid.h"

namespace tavrin::print {

using views::Rect;

// The printer's page as its driver reports it, in device pixels: the whole
// paper, the printable area's offset from the paper's edges and its size, and
// the resolution in pixels per inch.
struct PrinterPage {
    int32_t paperWidth = 0, paperHeight = 0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t printableWidth = 0, printableHeight = 0;
    int32_t dpiX = 0, dpiY = 0;
};

// Page margins in thousandths of an inch (printer/left, top, right, bottom).
struct Margins {
    int32_t left = 1000, top = 1000, right = 1000, bottom = 1000;
};

// The rectangle inside the margins, in the coordinates of the printable area
// (its origin lies offsetX, offsetY from the paper's corner). Margins are
// measured from the paper's edges; the part of the paper the printer cannot
// reach is cut away. Nothing when no area is left to print on.
std::optional<Rect> printableRect(const PrinterPage& page, const Margins& margins);

// Whether the margins leave room on a paper of the size (thousandths of an
// inch both), for Page Setup before any printer is asked.
bool marginsLeaveRoom(int32_t paperWidth, int32_t paperLength, const Margins& margins);

// The height of a screen font on the printer: height × printer dpi / screen
// dpi, rounded, keeping the sign (negative heights name the character height).
int32_t printerFontHeight(int32_t screenHeight, int32_t printerDpiY, int32_t screenDpiY);

// The message when the margins leave nothing to print on.
inline constexpr const char* kNoPrintableAreaMessage =
    "The page margins leave no room to print on. Choose smaller margins in Page Setup.";

}  // namespace tavrin::print
