/*
 * Turns margins in thousandths of an inch into a device rectangle relative to the printer's
 * printable area, checks margins against a bare paper size for Page Setup, and scales screen font
 * heights to the printer's resolution with rounding.
 */
#include "app/print/page_geometry.h"

#include <algorithm>

namespace tavrin::print {

namespace {
// Thousandths of an inch to device pixels; 64-bit so that no margin overflows.
int64_t toPixels(int64_t thousandths, int32_t dpi) { return thousandths * dpi / 1000; }
}  // namespace

std::optional<Rect> printableRect(const PrinterPage& page, const Margins& m) {
    if (page.dpiX <= 0 || page.dpiY <= 0 || page.printableWidth <= 0 || page.printableHeight <= 0)
        return std::nullopt;
    // Negative margins count as 0; the offset is subtracted because the device's origin is the
    // printable area's corner. Example: 1000 thousandths at 600 dpi is 600 px, less an offset of
    // 100 gives 500.
    int64_t left = toPixels(std::max(0, m.left), page.dpiX) - page.offsetX;
    int64_t top = toPixels(std::max(0, m.top), page.dpiY) - page.offsetY;
    int64_t right = int64_t(page.paperWidth) - toPixels(std::max(0, m.right), page.dpiX) - page.offsetX;
    int64_t bottom = int64_t(page.paperHeight) - toPixels(std::max(0, m.bottom), page.dpiY) - page.offsetY;
    // The margins' rectangle is then cut to the area the printer can reach.
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, page.printableWidth);
    bottom = std::min<int64_t>(bottom, page.printableHeight);
    if (right <= left || bottom <= top) return std::nullopt;
    return Rect{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
}

bool marginsLeaveRoom(int32_t paperWidth, int32_t paperLength, const Margins& m) {
    // The paper is treated as a page at 1000 dpi with no offsets, so thousandths stand in directly
    // for pixels.
    PrinterPage page{paperWidth, paperLength, 0, 0, paperWidth, paperLength, 1000, 1000};
    return printableRect(page, m).has_value();
}

int32_t printerFontHeight(int32_t screenHeight, int32_t printerDpiY, int32_t screenDpiY) {
    if (screenDpiY <= 0) return screenHeight;
    int64_t scaled = int64_t(screenHeight) * printerDpiY;
    int64_t half = screenDpiY / 2;
    // Rounds half away from zero, alike for both signs. Example: 13 at 96 dpi to 600 dpi: (7800 +
    // 48) / 96 = 81.
    int64_t r = scaled >= 0 ? (scaled + half) / screenDpiY : -((-scaled + half) / screenDpiY);
    return int32_t(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

}  // namespace tavrin::print
