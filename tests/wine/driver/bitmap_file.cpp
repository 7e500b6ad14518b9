/*
 * Parses a 24- or 32-bit .bmp held whole in memory after checking its header, then reads pixels by
 * row stride so tests can count colours.
 */
#include "driver/bitmap_file.h"

#include <cstring>

#include "driver/driver.h"

namespace tavrin::driver {

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

}  // namespace

bool BitmapFile::read(const std::string& path) {
    bytes = readFile(path);
    // 54 bytes covers the file and info headers read below, and the size field must equal the file
    // length exactly.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    if (u32(bytes, 2) != bytes.size()) return false;
    offset = u32(bytes, 10);
    width = int32_t(u32(bytes, 18));
    height = int32_t(u32(bytes, 22));
    bits = bytes[28] | bytes[29] << 8;
    return bits == 24 || bits == 32;
}

COLORREF BitmapFile::at(int32_t x, int32_t y) const {
    // Rows are padded to 4 bytes: a width of 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
    size_t stride = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
    size_t p = offset + size_t(height - 1 - y) * stride + size_t(x) * size_t(bits / 8);
    // Pixels are stored blue, green, red.
    return RGB(bytes[p + 2], bytes[p + 1], bytes[p]);
}

int BitmapFile::count(COLORREF c) const {
    int n = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) n += at(x, y) == c;
    return n;
}

}  // namespace tavrin::driver
