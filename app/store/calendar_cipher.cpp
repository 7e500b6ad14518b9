/*
 * Adapts the buffer encryption in cryptfile to the BodyCipher interface. decrypt goes through
 * cryptBuffer, which shows its own message, and folds its codes into three results; encrypt calls
 * encryptBytes directly, so it shows nothing.
 */
#include "app/store/calendar_cipher.h"

#include "app/store/cryptfile.h"

namespace tavrin {

BodyCipher::Result CalendarCipher::decrypt(const uint8_t* data, size_t size,
                                           const std::string& password,
                                           std::vector<uint8_t>& plain) {
    int result = cryptBuffer(CryptDirection::Decrypt, data, size, password, plain);
    switch (result) {
    case kCryptOk: return Result::Ok;
    // These codes all mean the caller may ask for the password again.
    case kCryptShortPassword:
    case kCryptWrongPassword:
    case kCryptAuthFailed: return Result::WrongPasswordOrDamaged;
    default: return Result::Failed;
    }
}

bool CalendarCipher::encrypt(const std::vector<uint8_t>& plain, const std::string& password,
                             std::vector<uint8_t>& out) {
    return encryptBytes(plain.data(), plain.size(), password, out) == kCryptOk;
}

CalendarCipher& calendarCipher() {
    static CalendarCipher instance;
    return instance;
}

}  // namespace tavrin
