/*
 * Holds the wallpaper's pure logic: where the calendar sits on the work area, moving the options
 * between stored values and form text, deciding when a redraw is needed, and encoding a bitmap
 * file. applyWallpaperOptions checks each field with parsePercentage and writes nothing until all
 * four pass. bitmapFileBytes uses bitmapStride to check that the pixel buffer matches the header
 * it writes.
 */
#include "app/print/wallpaper.h"

#include <cctype>

namespace tavrin::print {

views::Rect wallpaperCalendarRect(const WallpaperPlacement& p, int32_t workWidth, int32_t workHeight) {
    auto part = [](int32_t percent, int32_t whole) {
        // Fractions are dropped on conversion. Example: startx 10 and width 50 on 1920 give left
        // 192 and right 1152.
        return int32_t(double(percent) / 100.0 * double(whole));
    };
    views::Rect r;
    r.left = part(p.startx, workWidth);
    r.top = part(p.starty, workHeight);
    r.right = r.left + part(p.width, workWidth);
    r.bottom = r.top + part(p.height, workHeight);
    return r;
}

// The name is appended as is, so dataFolder must already end with a separator.
std::string wallpaperFileName(const std::string& dataFolder) { return dataFolder + "WallPaper.bmp"; }

namespace {
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

WallpaperOptionsForm wallpaperOptionsForm(const WallpaperOptions& o) {
    WallpaperOptionsForm f;
    const int32_t values[4] = {o.placement.startx, o.placement.starty, o.placement.width, o.placement.height};
    for (int i = 0; i < 4; ++i) f.percent[i] = std::to_string(values[i]);
    f.showEvents = o.showEvents;
    // Only the low 24 bits of the colour are kept; the top byte is dropped.
    f.background = o.background & 0xFFFFFF;
    return f;
}

std::optional<int32_t> parsePercentage(const std::string& text) {
    // Only spaces are trimmed. One to three digits are accepted, so " 50 " gives 50 while "",
    // "1000" and "5%" are refused, and the value cannot overflow.
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    if (b == e || e - b > 3) return std::nullopt;
    int32_t v = 0;
    for (size_t i = b; i < e; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        v = v * 10 + (text[i] - '0');
    }
    if (!validPercentage(v)) return std::nullopt;
    return v;
}

WallpaperOptionsOutcome applyWallpaperOptions(const WallpaperOptionsForm& form, WallpaperOptions& o) {
    WallpaperOptionsOutcome out;
    int32_t values[4];
    for (int i = 0; i < 4; ++i) {
        std::optional<int32_t> v = parsePercentage(form.percent[i]);
        if (!v) {
            // The first refused field, in startx, starty, width, height order, is reported, and o
            // is left untouched.
            out.refused = WallpaperOptionsForm::Field(i);
            return out;
        }
        values[i] = *v;
    }
    WallpaperOptions next;
    next.placement = {values[0], values[1], values[2], values[3]};
    next.showEvents = form.showEvents;
    next.background = form.background & 0xFFFFFF;
    // The stored background is masked the same way before comparing, so a difference only in the
    // top byte does not count as a change. o is replaced even when nothing changed.
    out.changed = next.placement.startx != o.placement.startx || next.placement.starty != o.placement.starty ||
                  next.placement.width != o.placement.width || next.placement.height != o.placement.height ||
                  next.showEvents != o.showEvents || next.background != (o.background & 0xFFFFFF);
    o = next;
    return out;
}

bool redrawAfterLoad(bool enabled, const WallpaperRecord& last, const std::string& dataPath,
                     const Date& shown, bool crossPastDays) {
    if (!enabled) return false;
    // Data paths are compared ignoring case; a change of day only counts when crossPastDays is
    // set.
    return !equalIgnoringCase(last.dataPath, dataPath) || last.year != shown.year ||
           last.month != shown.month || (crossPastDays && last.day != shown.day);
}

bool redrawAtDateChange(bool enabled, const Date& before, const Date& now, bool crossPastDays) {
    if (!enabled) return false;
    if (before.month != now.month || before.year != now.year) return true;
    return crossPastDays && before.day != now.day;
}

int64_t bitmapStride(int32_t width, uint16_t bitsPerPixel) {
    // Each row is padded to a multiple of 4 bytes. Example: width 3 at 24 bits gives (72 + 31) /
    // 32 * 4 = 12.
    return ((int64_t(width) * bitsPerPixel + 31) / 32) * 4;
}

namespace {
// Values are written low byte first.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
}  // namespace

std::vector<uint8_t> bitmapFileBytes(const BitmapImage& image) {
    const uint16_t bits = image.bitsPerPixel;
    if (image.width <= 0 || image.height <= 0 || bits == 0 || bits > 32) return {};
    const int64_t stride = bitmapStride(image.width, bits);
    const int64_t pixelBytes = stride * image.height;
    // An empty result means the image was refused: bad size or depth, a pixel buffer that does not
    // match the stride times the height, or a file over 4 GB.
    if (int64_t(image.pixels.size()) != pixelBytes) return {};
    // Images of 8 bits or fewer get a full colour table. Example: 8 bits gives 256 entries, so the
    // pixels start at 14 + 40 + 1024 = 1078.
    const uint32_t colors = bits <= 8 ? (1u << bits) : 0;
    const int64_t offset = 14 + 40 + int64_t(colors) * 4;
    const int64_t fileSize = offset + pixelBytes;
    if (fileSize > int64_t(UINT32_MAX)) return {};
    std::vector<uint8_t> out;
    out.reserve(size_t(fileSize));
    out.push_back('B');
    out.push_back('M');
    put32(out, uint32_t(fileSize));
    put16(out, 0);
    put16(out, 0);
    put32(out, uint32_t(offset));
    put32(out, 40);
    put32(out, uint32_t(image.width));
    put32(out, uint32_t(image.height));   // positive: bottom-up rows
    put16(out, image.planes);
    put16(out, bits);
    put32(out, 0);                        // no compression
    put32(out, uint32_t(pixelBytes));
    put32(out, 0);                        // pixels per metre: not given
    put32(out, 0);
    put32(out, colors);
    put32(out, 0);
    for (uint32_t i = 0; i < colors; ++i) {
        // Entries missing from colorTable are written as 0.
        uint32_t c = i < image.colorTable.size() ? image.colorTable[i] : 0;
        put32(out, c & 0xFFFFFF);        // blue, green, red, reserved
    }
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

}  // namespace tavrin::print
