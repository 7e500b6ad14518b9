#include "secret_protector.h"

#include "common/secret.h"

namespace tavrin {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string secretToStored(const std::string& plain, SecretProtector& protector) {
    if (plain.empty()) return std::string();
    std::vector<uint8_t> block;
    if (!protector.protect(plain, block) || block.empty()) return std::string();
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(block.size() * 2);
    for (uint8_t b : block) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string secretFromStored(const std::string& stored, size_t maxPlain,
                             SecretProtector& protector) {
    if (stored.empty() || stored.size() % 2 != 0) return std::string();
    std::vector<uint8_t> block(stored.size() / 2);
    for (size_t i = 0; i < block.size(); ++i) {
        int hi = hexDigit(stored[2 * i]), lo = hexDigit(stored[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::string();
        block[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    std::string plain;
    if (!protector.unprotect(block, plain)) return std::string();
    size_t nul = plain.find('\0');
    if (plain.size() > maxPlain || nul != std::string::npos) {
        secureWipe(&plain[0], plain.size());
        return std::string();
    }
    return plain;
}

}  // namespace tavrin
