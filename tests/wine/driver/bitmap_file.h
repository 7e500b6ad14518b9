// A .bmp file (24 or 32 bits a pixel) read independently of the program's
// writer, for the checks of the pictures it saves.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::driver {

struct BitmapFile {
    int32_t width = 0, height = 0, bits = 0;
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;
    // False when the file is missing, is no bitmap, its size field disagrees
    // with its length or its pixels are not 24 or 32 bits.
    bool read(const std::string& path);
    // (x, y) from the top-left corner; rows are stored bottom-up.
    COLORREF at(int32_t x, int32_t y) const;
    // How many pixels have the colour.
    int count(COLORREF c) const;
};

}  // namespace tavrin::driver
