// The decryptor of the calendar body over arbitrary bytes: it must never read
// outside its input, and a failure must never leave plain bytes behind. The
// same bytes also make one encryption round trip.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/store/cryptfile.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string passwords[] = {
        "7chars!",                                             // refused
        "password",                                            // 128-bit key
        "a password of thirty-two chars!!",                    // 192-bit key
        "a password of forty-eight characters, or more: 48!",  // 256-bit key
    };
    if (size < 1) return 0;
    const std::string& password = passwords[data[0] % 4];
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;

    std::vector<uint8_t> plain;
    int result = decryptBytes(body, bodySize, password, plain);
    if (result != kCryptOk && !plain.empty()) abort();
    if (result == kCryptOk && plain.size() + cryptOverhead(password.size()) != bodySize) abort();

    std::vector<uint8_t> sealed, back;
    result = encryptBytes(body, bodySize, password, sealed);
    if (password.size() < kMinPasswordLength) {
        if (result != kCryptShortPassword || !sealed.empty()) abort();
        return 0;
    }
    if (result != kCryptOk) abort();
    if (decryptBytes(sealed.data(), sealed.size(), password, back) != kCryptOk) abort();
    if (back != std::vector<uint8_t>(body, body + bodySize)) abort();
    return 0;
}
