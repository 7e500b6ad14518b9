// The data of a stored zip entry that 7-Zip encrypted with AES-256 (strength
// 3) for a 52-character password: the outside reference of the encrypted
// calendar format, for the native and the Wine tests alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::test {

inline const char kSevenZipPassword[] = "AFortyEightOrMoreCharacterPasswordForTheStrongestKey";

inline std::vector<uint8_t> sevenZipSealedSample() {
    const char* hex =
        "4383c885225f291016426db29037a31ae31f83a67202b86ef097f097f3b5e41bd5af1d79a7ee54a4a43f"
        "16d9499f861cf358943fe52a169fa4b0de1d079a93776b53a9bb";
    std::vector<uint8_t> sealed;
    for (const char* h = hex; h[0] && h[1]; h += 2)
        sealed.push_back(uint8_t(std::stoi(std::string(h, 2), nullptr, 16)));
    return sealed;
}

}  // namespace tavrin::test
