// Our encrypted body is the data of an AES-encrypted zip entry (salt,
// verifier, ciphertext, authentication code). 7-Zip is the outside reference:
// entries it encrypts must decrypt with decryptBytes, and our output wrapped
// into a stored entry must extract with 7-Zip to the original bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/store/cryptfile.h"
#include "support/test_env.h"

namespace tavrin {
namespace {

using test::TempDir;

bool have7z() { return std::system("command -v 7z >/dev/null 2>&1") == 0; }

int run(const TempDir& dir, const std::string& command) {
    std::string line = "cd '" + dir.path() + "' && " + command + " >>7z.log 2>&1";
    return std::system(line.c_str());
}

uint32_t get16(const std::vector<uint8_t>& b, size_t at) {
    return at + 2 <= b.size() ? uint32_t(b[at] | b[at + 1] << 8) : 0xFFFFFFFFu;
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return at + 4 <= b.size() ? get16(b, at) | get16(b, at + 2) << 16 : 0xFFFFFFFFu;
}
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

uint32_t crc32(const std::vector<uint8_t>& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The first entry of a zip archive: its AES strength (from the 0x9901 extra
// field of the local header) and its raw data.
struct AesEntry {
    int strength = 0;
    uint32_t method = 0;
    std::vector<uint8_t> data;
};

bool readFirstEntry(const std::vector<uint8_t>& zip, AesEntry& entry) {
    // The central directory gives the sizes even when the local header
    // defers them to a data descriptor.
    size_t eocd = std::string::npos;
    for (size_t i = zip.size() >= 22 ? zip.size() - 22 + 1 : 0; i-- > 0;) {
        if (get32(zip, i) == 0x06054b50) {
            eocd = i;
            break;
        }
    }
    if (eocd == std::string::npos) return false;
    size_t cd = get32(zip, eocd + 16);
    if (get32(zip, cd) != 0x02014b50) return false;
    entry.method = get16(zip, cd + 10);
    uint32_t compressedSize = get32(zip, cd + 20);
    size_t local = get32(zip, cd + 42);
    if (get32(zip, local) != 0x04034b50) return false;
    size_t nameLength = get16(zip, local + 26), extraLength = get16(zip, local + 28);
    size_t extra = local + 30 + nameLength, dataAt = extra + extraLength;
    for (size_t at = extra; at + 4 <= dataAt;) {
        uint32_t id = get16(zip, at), size = get16(zip, at + 2);
        if (id == 0x9901 && size >= 7) entry.strength = zip[at + 8];
        at += 4 + size;
    }
    if (dataAt + compressedSize > zip.size()) return false;
    entry.data.assign(zip.begin() + long(dataAt), zip.begin() + long(dataAt + compressedSize));
    return true;
}

// A one-entry archive whose stored, AES-encrypted data is `sealed`.
std::vector<uint8_t> wrapEntry(const std::string& name, const std::vector<uint8_t>& sealed,
                               const std::vector<uint8_t>& plain, int strength, int vendorVersion) {
    const uint32_t crc = vendorVersion == 1 ? crc32(plain) : 0;   // AE-2 relies on the code alone
    const uint32_t time = 0, date = (45u << 9) | (1u << 5) | 1u;  // 2025-01-01
    std::vector<uint8_t> extra;
    put16(extra, 0x9901);
    put16(extra, 7);
    put16(extra, uint32_t(vendorVersion));
    extra.push_back('A');
    extra.push_back('E');
    extra.push_back(uint8_t(strength));
    put16(extra, 0);   // the data inside is stored

    auto common = [&](std::vector<uint8_t>& b) {
        put16(b, 51);   // version needed
        put16(b, 1);    // encrypted
        put16(b, 99);   // AES
        put16(b, time);
        put16(b, date);
        put32(b, crc);
        put32(b, uint32_t(sealed.size()));
        put32(b, uint32_t(plain.size()));
        put16(b, uint32_t(name.size()));
        put16(b, uint32_t(extra.size()));
    };
    std::vector<uint8_t> zip;
    put32(zip, 0x04034b50);
    common(zip);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), extra.begin(), extra.end());
    zip.insert(zip.end(), sealed.begin(), sealed.end());

    const size_t cdOffset = zip.size();
    put32(zip, 0x02014b50);
    put16(zip, 63);   // made by
    common(zip);
    put16(zip, 0);    // comment
    put16(zip, 0);    // disk
    put16(zip, 0);    // internal attributes
    put32(zip, 0);    // external attributes
    put32(zip, 0);    // local header offset
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), extra.begin(), extra.end());
    const size_t cdSize = zip.size() - cdOffset;

    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 1);
    put16(zip, 1);
    put32(zip, uint32_t(cdSize));
    put32(zip, uint32_t(cdOffset));
    put16(zip, 0);
    return zip;
}

std::vector<uint8_t> somePlain(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return v;
}

struct KeySize {
    const char* method;   // 7-Zip's -mem= value
    int strength;
    const char* password; // of the matching length class
    int vendorVersion;    // of the entries we write
};

const KeySize kKeySizes[] = {
    {"AES128", 1, "Tavrin8chars", 2},
    {"AES192", 2, "ThirtyTwoCharactersLongPassword1xyz", 1},
    {"AES256", 3, "AFortyEightOrMoreCharacterPasswordForTheStrongestKey", 2},
};

class SevenZipInterop : public testing::TestWithParam<KeySize> {
protected:
    void SetUp() override {
        if (!have7z()) GTEST_SKIP() << "7z (p7zip-full) is not installed";
    }
    TempDir dir;
};

TEST_P(SevenZipInterop, DecryptsAnEntryEncryptedBy7Zip) {
    const KeySize& k = GetParam();
    ASSERT_EQ(cryptParamsFor(strlen(k.password)).mode, k.strength);
    for (size_t size : {size_t(0), size_t(1), size_t(5000)}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> plain = somePlain(size);
        test::writeFileBytes(dir.file("plain.bin"), plain);
        std::remove(dir.file("in.zip").c_str());
        ASSERT_EQ(run(dir, std::string("7z a -tzip -mm=Copy -mem=") + k.method + " -p" +
                               k.password + " in.zip plain.bin"),
                  0);
        AesEntry entry;
        ASSERT_TRUE(readFirstEntry(test::readFileBytes(dir.file("in.zip")), entry));
        EXPECT_EQ(entry.method, 99u);
        EXPECT_EQ(entry.strength, k.strength);

        std::vector<uint8_t> back;
        ASSERT_EQ(decryptBytes(entry.data.data(), entry.data.size(), k.password, back), kCryptOk);
        EXPECT_EQ(back, plain);

        // One flipped byte of 7-Zip's ciphertext is caught as well.
        if (size > 0) {
            entry.data[entry.data.size() / 2] ^= 0x10;
            EXPECT_NE(decryptBytes(entry.data.data(), entry.data.size(), k.password, back),
                      kCryptOk);
        }
    }
}

TEST_P(SevenZipInterop, SevenZipExtractsOurEncryption) {
    const KeySize& k = GetParam();
    for (size_t size : {size_t(0), size_t(17), size_t(5000)}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> plain = somePlain(size), sealed;
        ASSERT_EQ(encryptBytes(plain.data(), plain.size(), k.password, sealed), kCryptOk);
        test::writeFileBytes(dir.file("out.zip"),
                             wrapEntry("body.bin", sealed, plain, k.strength, k.vendorVersion));
        std::remove(dir.file("x/body.bin").c_str());
        ASSERT_EQ(run(dir, std::string("7z x -y -ox -p") + k.password + " out.zip"), 0)
            << "see " << dir.file("7z.log");
        EXPECT_EQ(test::readFileBytes(dir.file("x/body.bin")), plain);
    }
    // 7-Zip refuses the entry with another password of the same class.
    std::vector<uint8_t> plain = somePlain(100), sealed;
    ASSERT_EQ(encryptBytes(plain.data(), plain.size(), k.password, sealed), kCryptOk);
    test::writeFileBytes(dir.file("wrong.zip"),
                         wrapEntry("w.bin", sealed, plain, k.strength, k.vendorVersion));
    std::string other = std::string(k.password);
    other[0] = other[0] == 'Z' ? 'Y' : 'Z';
    EXPECT_NE(run(dir, "7z x -y -ow -p" + other + " wrong.zip"), 0);
}

INSTANTIATE_TEST_SUITE_P(KeySizes, SevenZipInterop, testing::ValuesIn(kKeySizes),
                         [](const testing::TestParamInfo<KeySize>& info) {
                             return std::string(info.param.method);
                         });

}  // namespace
}  // namespace tavrin
