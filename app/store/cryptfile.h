// Password protection of the calendar body.
//
// An encrypted body is laid out as
//   salt (4 * mode + 4 bytes) | password verifier (2) | ciphertext (n) | authentication code (10)
// where the mode follows from the byte length of the password (8..31: 1,
// 32..47: 2, 48 and more: 3). The key material (AES key, HMAC key, verifier)
// comes from PBKDF2-HMAC-SHA1 with 1000 iterations over the password and the
// salt; the data is AES in counter mode with a little-endian counter that
// starts at 1; the code is the first 10 bytes of HMAC-SHA1 over the
// ciphertext. This is the layout of an AES-encrypted zip entry, so an entry's
// data can be read with decryptBytes and our output wrapped into an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

// Result codes of cryptFile and of the in-memory forms.
constexpr int kCryptOk = 0;
constexpr int kCryptShortPassword = -2;      // fewer than 8 characters
constexpr int kCryptCannotOpenInput = -4;
constexpr int kCryptCannotOpenOutput = -5;
constexpr int kCryptWrongPassword = -6;      // verifier mismatch
constexpr int kCryptAuthFailed = -7;         // damaged data or wrong password
constexpr int kCryptNoMemory = -8;           // "Insufficient memory error."
constexpr int kCryptLibraryFailed = -9;      // the crypto library failed (random source)

enum class CryptDirection : int { Decrypt = 0, Encrypt = 1 };

constexpr size_t kMinPasswordLength = 8;
constexpr size_t kMaxPasswordLength = 127;   // what the password fields accept
constexpr size_t kVerifierLength = 2;
constexpr size_t kAuthCodeLength = 10;
constexpr int kKeyIterations = 1000;

// Sizes for a password of the given byte length; mode 0 = refused (too short).
struct CryptParams {
    int mode = 0;
    size_t saltLength = 0;
    size_t keyLength = 0;   // AES key and HMAC key each
};
CryptParams cryptParamsFor(size_t passwordLength);

// Bytes added to the plain size by encryption (salt, verifier, code); 0 when
// the password is too short.
size_t cryptOverhead(size_t passwordLength);

// Quiet in-memory forms. encryptBytes writes salt, verifier, ciphertext and
// code to out; decryptBytes checks verifier and code before it produces any
// plain byte, so a damaged input yields nothing. On failure out/plain are empty.
int encryptBytes(const uint8_t* plain, size_t size, const std::string& password,
                 std::vector<uint8_t>& out);
int decryptBytes(const uint8_t* data, size_t size, const std::string& password,
                 std::vector<uint8_t>& plain);

// The message a result code shows (empty for success), as the user sees it.
// path is the file named by the open errors.
std::string cryptMessage(int result, CryptDirection direction, size_t passwordLength,
                         const std::string& path);

// The in-memory form with messages: encryptBytes or decryptBytes, then the
// code's message in a message box.
int cryptBuffer(CryptDirection direction, const uint8_t* in, size_t size,
                const std::string& password, std::vector<uint8_t>& out);

// The file form. Encrypt: reads plainPath whole and writes cipherPath.
// Decrypt: reads cipherPath from cipherOffset on (16 for a calendar file: the
// plain header) and writes plainPath. The output is written atomically and
// only on success; on -2, -6 and -7 an existing output file is deleted. Every
// failure shows its message. Note that decrypting to a file puts the plain
// data on disk; the calendar itself uses the in-memory form.
int cryptFile(const std::string& plainPath, const std::string& cipherPath,
              CryptDirection direction, const std::string& password, size_t cipherOffset = 0);

// Overwrites and releases a buffer that held plain data or key material.
void wipeBytes(std::vector<uint8_t>& bytes);

}  // namespace tavrin
