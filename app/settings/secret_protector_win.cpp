// Passwords protected with the user's data-protection key (CryptProtectData).
#include <windows.h>
#include <wincrypt.h>

#include "common/secret.h"
#include "secret_protector.h"

namespace tavrin {

namespace {

const wchar_t kDescription[] = L"Tavrin";

class DataProtectionProtector : public SecretProtector {
public:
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
