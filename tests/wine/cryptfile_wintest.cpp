// The calendar body cipher in the Windows build, with the cross-built
// libcrypto: the random source works, every key size round-trips, and an
// entry sealed by 7-Zip decrypts to its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/store/cryptfile.h"
#include "tests/shared/sevenzip_sample.h"

namespace tavrin {
namespace {

TEST(CryptFileWin, RoundTripsAtEveryKeySize) {
    std::vector<uint8_t> plain(3000);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7);
    for (size_t length : {8, 32, 48}) {
        SCOPED_TRACE(length);
        const std::string password(length, 'k');
        std::vector<uint8_t> a, b, back;
        ASSERT_EQ(encryptBytes(plain.data(), plain.size(), password, a), kCryptOk);
        ASSERT_EQ(encryptBytes(plain.data(), plain.size(), password, b), kCryptOk);
        EXPECT_NE(a, b);   // fresh salts
        ASSERT_EQ(decryptBytes(a.data(), a.size(), password, back), kCryptOk);
        EXPECT_EQ(back, plain);
        a[a.size() / 2] ^= 1;
        EXPECT_EQ(decryptBytes(a.data(), a.size(), password, back), kCryptAuthFailed);
    }
}

TEST(CryptFileWin, DecryptsAnEntrySealedBy7Zip) {
    std::vector<uint8_t> sealed = test::sevenZipSealedSample(), plain;
    ASSERT_EQ(decryptBytes(sealed.data(), sealed.size(), test::kSevenZipPassword, plain),
              kCryptOk);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "The body of a calendar, sealed by 7-Zip.");
}

}  // namespace
}  // namespace tavrin
