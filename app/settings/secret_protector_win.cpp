// Passwords protected with the user's data-protection key (CryptProtectData).
#include <windows.h>
#include <wincrypt.h>

#include <cstring>

#include "common/secret.h"
#include "secret_protector.h"

namespace tavrin {

namespace {

const wchar_t kDescription[] = L"Tavrin";

// Every data-protection block starts with its format version (1) and the
// 16-byte identifier of the provider that made it: the system's own, or the
// marker the compatibility layer the tests run on writes in its place.
const uint8_t kBlockVersion[4] = {0x01, 0x00, 0x00, 0x00};
const uint8_t kProviders[2][16] = {
    {0xD0, 0x8C, 0x9D, 0xDF, 0x01, 0x15, 0xD1, 0x11, 0x8C, 0x7A, 0x00, 0xC0, 0x4F, 0xC2, 0x97, 0xEB},
    {'W', 'i', 'n', 'e', ' ', 'C', 'r', 'y', 'p', 't', '3', '2', ' ', 'o', 'k', 0},
};

class DataProtectionProtector : public SecretProtector {
public:
    bool recognizes(const std::vector<uint8_t>& block) override {
        if (block.size() <= 20 || std::memcmp(block.data(), kBlockVersion, 4) != 0) return false;
        for (const auto& provider : kProviders)
            if (std::memcmp(block.data() + 4, provider, 16) == 0) return true;
        return false;
    }

    bool protect(const std::string& plain, std::vector<uint8_t>& block) override {
        DATA_BLOB in{static_cast<DWORD>(plain.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
        DATA_BLOB out{};
        if (!CryptProtectData(&in, kDescription, nullptr, nullptr, nullptr,
                              CRYPTPROTECT_UI_FORBIDDEN, &out))
            return false;
        block.assign(out.pbData, out.pbData + out.cbData);
        LocalFree(out.pbData);
        return true;
    }

    bool unprotect(const std::vector<uint8_t>& block, std::string& plain) override {
        DATA_BLOB in{static_cast<DWORD>(block.size()), const_cast<BYTE*>(block.data())};
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                CRYPTPROTECT_UI_FORBIDDEN, &out))
            return false;
        plain.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
        if (out.cbData) secureWipe(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return true;
    }
};

}  // namespace

SecretProtector& platformSecretProtector() {
    static DataProtectionProtector p;
    return p;
}

}  // namespace tavrin
