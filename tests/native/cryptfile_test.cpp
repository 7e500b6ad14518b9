// Password protection of the calendar body: sizes by password length, round
// trips, damaged and truncated input, messages, the file form and the body
// cipher the calendar loader uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/store/calendar_cipher.h"
#include "app/store/cryptfile.h"
#include "tests/shared/sevenzip_sample.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

using test::TempDir;
using test::TestEnv;

// Bytes are i*131+7 modulo 256, so 0, 1, 2 give 7, 138, 13; because 131 is odd, every 256
// consecutive bytes are all different and the sequence repeats only every 256 bytes.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 131 + 7);
    return v;
}

// Letters cycle from 'a' to 'z', so the length alone picks the class, and a longer password starts
// with the same text as a shorter one: passwordOf(8) is "abcdefgh", which is also the start of
// passwordOf(32).
std::string passwordOf(size_t length) {
    std::string p;
    for (size_t i = 0; i < length; ++i) p += char('a' + i % 26);
    return p;
}

struct ClassCase {
    size_t length;
    int mode;
    size_t salt;
    size_t key;
};

// Each pair of cases is the first and last length of one class: 0..7 has no encryption, 8..31 uses
// salt 8 and key 16, 32..47 uses 12 and 24, and 48 and up uses 16 and 32.
TEST(CryptParams, ModeSaltAndKeyFollowThePasswordLength) {
    const ClassCase cases[] = {
        {0, 0, 0, 0},    {7, 0, 0, 0},    {8, 1, 8, 16},   {31, 1, 8, 16},
        {32, 2, 12, 24}, {47, 2, 12, 24}, {48, 3, 16, 32}, {127, 3, 16, 32},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.length);
        CryptParams p = cryptParamsFor(c.length);
        EXPECT_EQ(p.mode, c.mode);
        EXPECT_EQ(p.saltLength, c.salt);
        EXPECT_EQ(p.keyLength, c.key);
        // The overhead is the salt plus a 2-byte verifier plus a 10-byte code, for example 12+2+10
        // = 24 for a 40-character password; mode 0 adds nothing.
        EXPECT_EQ(cryptOverhead(c.length), c.mode ? c.salt + 2 + 10 : 0u);
    }
}

TEST(CryptBytes, RoundTripsAtEveryKeySizeAndAcrossBlockBoundaries) {
    const size_t lengths[] = {8, 31, 32, 47, 48, 127};
    // These sizes sit on both sides of the 16- and 1024-byte boundaries.
    const size_t sizes[] = {0, 1, 15, 16, 17, 1023, 1024, 1025, 5000};
    for (size_t length : lengths) {
        const std::string password = passwordOf(length);
        const CryptParams p = cryptParamsFor(length);
        for (size_t size : sizes) {
            SCOPED_TRACE(testing::Message() << "password " << length << ", body " << size);
            std::vector<uint8_t> plain = pattern(size), sealed, back;
            ASSERT_EQ(encryptBytes(plain.data(), plain.size(), password, sealed), kCryptOk);
            // The ciphertext is exactly as long as the body, with no padding; for a password of 8
            // and a body of 17 this is 8+2+17+10 = 37.
            ASSERT_EQ(sealed.size(), p.saltLength + 2 + size + 10);
            if (size >= 32) {
                // The ciphertext really is different from the plain text.
                EXPECT_NE(0, memcmp(sealed.data() + p.saltLength + 2, plain.data(), size));
            }
            ASSERT_EQ(decryptBytes(sealed.data(), sealed.size(), password, back), kCryptOk);
            EXPECT_EQ(back, plain);
        }
    }
}

TEST(CryptBytes, EverySealingUsesAFreshSalt) {
    const std::string password = passwordOf(12);
    std::vector<uint8_t> plain = pattern(100), a, b;
    ASSERT_EQ(encryptBytes(plain.data(), plain.size(), password, a), kCryptOk);
    ASSERT_EQ(encryptBytes(plain.data(), plain.size(), password, b), kCryptOk);
    // passwordOf(12) is in mode 1, so the first 8 bytes are the salt, and two sealings of the same
    // input must already differ there.
    EXPECT_NE(std::vector<uint8_t>(a.begin(), a.begin() + 8),
              std::vector<uint8_t>(b.begin(), b.begin() + 8));
    EXPECT_NE(a, b);
}

TEST(CryptBytes, PasswordsShorterThanEightAreRefusedBothWays) {
    // The output is filled in advance so that the test can show that a refusal empties it.
    std::vector<uint8_t> plain = pattern(10), out{1, 2, 3};
    EXPECT_EQ(encryptBytes(plain.data(), plain.size(), "1234567", out), kCryptShortPassword);
    EXPECT_TRUE(out.empty());
    // An empty password is refused by its length before the input is looked at, even though this
    // input was never sealed.
    EXPECT_EQ(decryptBytes(plain.data(), plain.size(), "", out), kCryptShortPassword);
    EXPECT_TRUE(out.empty());
}

// A wrong password is caught by the 2-byte verifier, except once in 65536
// salts, when the authentication code catches it; a fresh salt settles it.
int decryptWithOtherPassword(const std::string& sealedWith, const std::string& typed) {
    std::vector<uint8_t> plain = pattern(300), sealed, back;
    int result = kCryptAuthFailed;
    // Each retry seals the body again under a fresh salt, and the loop repeats only while the
    // code, not the verifier, caught the wrong password; three tries make a run of chance verifier
    // matches very unlikely.
    for (int attempt = 0; attempt < 3 && result == kCryptAuthFailed; ++attempt) {
        EXPECT_EQ(encryptBytes(plain.data(), plain.size(), sealedWith, sealed), kCryptOk);
        result = decryptBytes(sealed.data(), sealed.size(), typed, back);
        // A failed decryption leaves no partial plain text behind.
        EXPECT_TRUE(back.empty());
    }
    return result;
}

TEST(CryptBytes, WrongPasswordFailsAtTheVerifier) {
    // Same length class, other text.
    EXPECT_EQ(decryptWithOtherPassword("correct horse", "correct house"), kCryptWrongPassword);
    // The right text followed by more: another length class (8 -> 32 characters).
    EXPECT_EQ(decryptWithOtherPassword(passwordOf(8), passwordOf(32)), kCryptWrongPassword);
    // 47 to 48 crosses from mode 2 to mode 3, so the key length differs as well as the text.
    EXPECT_EQ(decryptWithOtherPassword(passwordOf(47), passwordOf(48)), kCryptWrongPassword);
    // This case goes downward, from mode 3 to mode 1.
    EXPECT_EQ(decryptWithOtherPassword(passwordOf(48), passwordOf(31)), kCryptWrongPassword);
}

TEST(CryptBytes, AnyChangedByteIsCaughtAndYieldsNothing) {
    // The layout for mode 2 is salt 0..11, verifier 12..13, data 14..n-11 and code n-10..n-1, with
    // n = 12+2+2500+10 = 2524.
    const std::string password = passwordOf(40);   // mode 2: salt 12
    std::vector<uint8_t> plain = pattern(2500), sealed, back;
    ASSERT_EQ(encryptBytes(plain.data(), plain.size(), password, sealed), kCryptOk);
    const size_t n = sealed.size();
    struct Flip {
        const char* what;
        size_t at;
        int expected;
    };
    const Flip flips[] = {
        {"salt", 0, kCryptWrongPassword},       {"salt end", 11, kCryptWrongPassword},
        {"verifier", 12, kCryptWrongPassword},  {"verifier end", 13, kCryptWrongPassword},
        {"first data byte", 14, kCryptAuthFailed}, {"middle data byte", 1200, kCryptAuthFailed},
        {"last data byte", n - 11, kCryptAuthFailed}, {"first code byte", n - 10, kCryptAuthFailed},
        {"last code byte", n - 1, kCryptAuthFailed},
    };
    for (const Flip& f : flips) {
        SCOPED_TRACE(f.what);
        std::vector<uint8_t> damaged = sealed;
        damaged[f.at] ^= 0x01;
        int result = decryptBytes(damaged.data(), damaged.size(), password, back);
        if (f.expected == kCryptWrongPassword && result == kCryptAuthFailed) {
            // A changed salt gives other keys; once in 65536 their verifier
            // matches by chance and the code fails instead. Either way: refused.
            result = kCryptWrongPassword;
        }
        EXPECT_EQ(result, f.expected);
        EXPECT_TRUE(back.empty());
    }
}

TEST(CryptBytes, TruncatedInputNeverDecrypts) {
    const std::string password = passwordOf(8);
    std::vector<uint8_t> plain = pattern(40), sealed, back;
    ASSERT_EQ(encryptBytes(plain.data(), plain.size(), password, sealed), kCryptOk);
    // Every prefix from 0 to 59 of the 60 sealed bytes (8+2+40+10) is tried; a prefix that keeps
    // the salt and verifier still fails at the code.
    for (size_t keep = 0; keep < sealed.size(); ++keep) {
        SCOPED_TRACE(keep);
        int result = decryptBytes(sealed.data(), keep, password, back);
        EXPECT_TRUE(result == kCryptAuthFailed || result == kCryptWrongPassword) << result;
        EXPECT_TRUE(back.empty());
    }
    // Bytes appended behind the code are damage too.
    sealed.push_back(0);
    // The salt and verifier are intact, so the refusal comes from the code.
    EXPECT_EQ(decryptBytes(sealed.data(), sealed.size(), password, back), kCryptAuthFailed);
}

TEST(CryptBytes, EmptyCalendarBodyStillCarriesSaltVerifierAndCode) {
    // The body of a calendar without events: 28 bytes of counts and category
    // block, then the two default categories of 68 bytes each.
    std::vector<uint8_t> body(28 + 2 * 68, 0), sealed, back;
    body[8] = 2;
    const std::string password = "password";
    ASSERT_EQ(encryptBytes(body.data(), body.size(), password, sealed), kCryptOk);
    // "password" has 8 characters, which is mode 1: 8 + 2 + 164 + 10 = 184 bytes.
    EXPECT_EQ(sealed.size(), 8 + 2 + 28 + 136 + 10u);
    ASSERT_EQ(decryptBytes(sealed.data(), sealed.size(), password, back), kCryptOk);
    EXPECT_EQ(back, body);
}

// 7-Zip's AES-256 entry: checks the counter, keys and code against the
// outside reference even where 7z is not installed.
TEST(CryptBytes, DecryptsAnEntrySealedBy7Zip) {
    std::vector<uint8_t> sealed = test::sevenZipSealedSample(), plain;
    const std::string password = test::kSevenZipPassword;
    ASSERT_EQ(decryptBytes(sealed.data(), sealed.size(), password, plain), kCryptOk);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "The body of a calendar, sealed by 7-Zip.");
    // The wrong password is refused at the verifier, before the code is checked.
    EXPECT_EQ(decryptBytes(sealed.data(), sealed.size(), password + "!", plain),
              kCryptWrongPassword);
}

// Only a short password shows its length in parentheses; a failure to open the input is numbered 1
// and a failure to open the output 0, each followed by a blank line and the path, and success
// gives no text.
TEST(CryptMessages, EveryResultHasItsText) {
    EXPECT_EQ(cryptMessage(kCryptOk, CryptDirection::Decrypt, 9, "x"), "");
    EXPECT_EQ(cryptMessage(kCryptShortPassword, CryptDirection::Encrypt, 7, "x"),
              "Invalid Password (7)");
    EXPECT_EQ(cryptMessage(kCryptCannotOpenInput, CryptDirection::Encrypt, 9, "C:\\a.tmp"),
              "AES Error (1): Unable to open input file for reading:\n\nC:\\a.tmp");
    EXPECT_EQ(cryptMessage(kCryptCannotOpenOutput, CryptDirection::Decrypt, 9, "C:\\b.tmp"),
              "AES Error (0): Unable to open output file for writing:\n\nC:\\b.tmp");
    EXPECT_EQ(cryptMessage(kCryptWrongPassword, CryptDirection::Decrypt, 9, ""),
              "Invalid Password");
    EXPECT_EQ(cryptMessage(kCryptAuthFailed, CryptDirection::Decrypt, 9, ""),
              "Data file is damaged or the password is incorrect");
    EXPECT_EQ(cryptMessage(kCryptNoMemory, CryptDirection::Decrypt, 9, ""),
              "Insufficient memory error.");
}

// cryptBuffer passes on the result of the bare call and shows each failure's message through the
// prompt; a success shows nothing.
TEST(CryptBuffer, ShowsTheMessageOfItsResult) {
    TestEnv t;
    std::vector<uint8_t> plain = pattern(64), sealed, back;
    ASSERT_EQ(cryptBuffer(CryptDirection::Encrypt, plain.data(), plain.size(), "12345678", sealed),
              kCryptOk);
    EXPECT_TRUE(t.prompt.shown.empty());
    EXPECT_EQ(cryptBuffer(CryptDirection::Decrypt, sealed.data(), sealed.size(), "1234567", back),
              kCryptShortPassword);
    // With the 8-character password, salt and verifier occupy bytes 0..9, so byte 20 is data: the
    // verifier passes and the code fails.
    sealed[20] ^= 0x80;
    EXPECT_EQ(cryptBuffer(CryptDirection::Decrypt, sealed.data(), sealed.size(), "12345678", back),
              kCryptAuthFailed);
    EXPECT_EQ(t.prompt.shown, (std::vector<std::string>{
                                  "Invalid Password (7)",
                                  "Data file is damaged or the password is incorrect"}));
}

class CryptFileTest : public testing::Test {
protected:
    TestEnv t;
    TempDir dir;
    // In this fixture, the first path argument of cryptFile is the plain side in both directions,
    // so in Decrypt it is the output.
    std::string plainPath = dir.file("plain.bin");
    std::string cipherPath = dir.file("mydata.bdy");
};

TEST_F(CryptFileTest, EncryptsAFileAndDecryptsItBehindTheHeader) {
    std::vector<uint8_t> plain = pattern(3000);
    test::writeFileBytes(plainPath, plain);
    std::string encPath = dir.file("enc.bin");
    // Encryption writes only salt, verifier, data and code; the header is added below by the test.
    ASSERT_EQ(cryptFile(plainPath, encPath, CryptDirection::Encrypt, "secret-pw"), kCryptOk);

    // A calendar file: 16 plain header bytes, then the encrypted body.
    std::vector<uint8_t> file = {'b', 'a', 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> enc = test::readFileBytes(encPath);
    file.insert(file.end(), enc.begin(), enc.end());
    test::writeFileBytes(cipherPath, file);

    std::string outPath = dir.file("out.bin");
    // The last argument skips the 16 header bytes before the encrypted body is read.
    ASSERT_EQ(cryptFile(outPath, cipherPath, CryptDirection::Decrypt, "secret-pw", 16), kCryptOk);
    EXPECT_EQ(test::readFileBytes(outPath), plain);
    EXPECT_TRUE(t.prompt.shown.empty());
}

TEST_F(CryptFileTest, FailuresReportAndLeaveNoPlainOutput) {
    test::writeFileBytes(plainPath, pattern(100));
    ASSERT_EQ(cryptFile(plainPath, cipherPath, CryptDirection::Encrypt, "secret-pw"), kCryptOk);

    // A stale output file is removed when the password is wrong.
    std::string outPath = dir.file("out.bin");
    test::writeFileBytes(outPath, {1, 2, 3});
    EXPECT_EQ(cryptFile(outPath, cipherPath, CryptDirection::Decrypt, "other-pw!"),
              kCryptWrongPassword);
    EXPECT_FALSE(t.fs.exists(outPath));
    std::string staleCipher = dir.file("stale.bin");
    test::writeFileBytes(staleCipher, {1, 2, 3});
    // "short" has 5 characters, hence the "(5)" in the message later.
    EXPECT_EQ(cryptFile(plainPath, staleCipher, CryptDirection::Encrypt, "short"),
              kCryptShortPassword);
    EXPECT_FALSE(t.fs.exists(staleCipher));

    EXPECT_EQ(cryptFile(dir.file("missing"), cipherPath, CryptDirection::Encrypt, "secret-pw"),
              kCryptCannotOpenInput);
    // The second filesystem call after the counter is reset is made to fail.
    t.fs.failAtCall = 2;   // the read succeeds, the write fails
    t.fs.calls = 0;
    EXPECT_EQ(cryptFile(outPath, cipherPath, CryptDirection::Decrypt, "secret-pw"),
              kCryptCannotOpenOutput);
    EXPECT_FALSE(t.fs.exists(outPath));

    // The messages appear in the same order as the failures above.
    EXPECT_EQ(t.prompt.shown,
              (std::vector<std::string>{
                  "Invalid Password", "Invalid Password (5)",
                  "AES Error (1): Unable to open input file for reading:\n\n" + dir.file("missing"),
                  "AES Error (0): Unable to open output file for writing:\n\n" + outPath}));
}

TEST(CalendarCipherTest, MapsResultsForThePasswordLoop) {
    TestEnv t;
    // The cipher maps the cryptfile results onto the Ok or WrongPasswordOrDamaged answer the
    // loader's password loop needs.
    CalendarCipher& cipher = calendarCipher();
    std::vector<uint8_t> body = pattern(500), sealed, back;
    // Only a refused decryption shows a message here.
    EXPECT_FALSE(cipher.encrypt(body, "7chars!", sealed));
    EXPECT_TRUE(t.prompt.shown.empty());   // the save reports its own failure
    ASSERT_TRUE(cipher.encrypt(body, "a good password", sealed));

    using R = BodyCipher::Result;
    // The three refusals are a short password ("Invalid Password (5)"), a same-class password
    // caught by the verifier ("Invalid Password") and a body one byte short caught by the code;
    // each shows its own text but maps to the same result.
    EXPECT_EQ(cipher.decrypt(sealed.data(), sealed.size(), "short", back),
              R::WrongPasswordOrDamaged);
    EXPECT_EQ(cipher.decrypt(sealed.data(), sealed.size(), "a good passwore", back),
              R::WrongPasswordOrDamaged);
    EXPECT_EQ(cipher.decrypt(sealed.data(), sealed.size() - 1, "a good password", back),
              R::WrongPasswordOrDamaged);
    EXPECT_TRUE(back.empty());
    ASSERT_EQ(cipher.decrypt(sealed.data(), sealed.size(), "a good password", back), R::Ok);
    EXPECT_EQ(back, body);
    EXPECT_EQ(t.prompt.shown,
              (std::vector<std::string>{"Invalid Password (5)", "Invalid Password",
                                        "Data file is damaged or the password is incorrect"}));
}

}  // namespace
}  // namespace tavrin
