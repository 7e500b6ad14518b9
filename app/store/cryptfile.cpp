/*
 * Encrypts and decrypts byte buffers and files with a password. PBKDF2 turns the password and a
 * random salt into an AES key, an HMAC key and a password verifier; AES in counter mode encrypts
 * the data, and an HMAC-SHA1 code over the ciphertext guards it. The stored layout is salt,
 * verifier, ciphertext, then code. encryptBytes and decryptBytes do the work and show nothing;
 * cryptBuffer and cryptFile wrap them and show the text from cryptMessage. Key material, key
 * stream and temporary buffers are wiped before they are released.
 */
#include "app/store/cryptfile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "common/env.h"

namespace tavrin {

namespace {

constexpr size_t kBlock = 16;
constexpr size_t kMaxKeyLength = 32;
constexpr size_t kChunkBlocks = 256;  // key stream is made 4096 bytes at a time

// PBKDF2 output: AES key, HMAC key, verifier. Wiped when it goes out of scope.
struct KeyMaterial {
    // Sized for the largest key; with a 16-byte key only the first 32 bytes plus the verifier are
    // filled.
    uint8_t bytes[2 * kMaxKeyLength + kVerifierLength] = {};
    size_t keyLength = 0;
    ~KeyMaterial() { OPENSSL_cleanse(bytes, sizeof bytes); }
    const uint8_t* aesKey() const { return bytes; }
    const uint8_t* macKey() const { return bytes + keyLength; }
    const uint8_t* verifier() const { return bytes + 2 * keyLength; }
};

// The library never reads a configuration file: on Windows its built-in
// configuration path lies in a folder any user may create, and nothing here
// needs one. The first call decides, so every entry point asks this first.
bool initCrypto() {
    // The static runs the initialisation once, on the first call; later calls return that same
    // result, even a failure.
    static const bool ok = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
    return ok;
}

bool deriveKeys(const std::string& password, const uint8_t* salt, const CryptParams& p,
                KeyMaterial& k) {
    // keyLength must be set first, because macKey() and verifier() compute their offsets from it.
    k.keyLength = p.keyLength;
    // Example: a 24-byte key asks PBKDF2 for 48 bytes plus the verifier length.
    int outLength = int(2 * p.keyLength + kVerifierLength);
    return PKCS5_PBKDF2_HMAC_SHA1(password.data(), int(password.size()), salt,
                                  int(p.saltLength), kKeyIterations, outLength, k.bytes) == 1;
}

const EVP_CIPHER* aesEcb(size_t keyLength) {
    switch (keyLength) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    // Any other length makes CtrCipher::init fail.
    default: return nullptr;
    }
}

// AES in counter mode with the counter as a little-endian integer in the first
// 8 bytes of the block (the rest zero), incremented before each key-stream
// block. The stream continues across calls without re-aligning.
class CtrCipher {
public:
    CtrCipher() : ctx_(EVP_CIPHER_CTX_new()) {}
    ~CtrCipher() {
        EVP_CIPHER_CTX_free(ctx_);   // also wipes the key schedule
        OPENSSL_cleanse(stream_, sizeof stream_);
    }
    CtrCipher(const CtrCipher&) = delete;
    CtrCipher& operator=(const CtrCipher&) = delete;

    bool init(const uint8_t* key, size_t keyLength) {
        const EVP_CIPHER* cipher = aesEcb(keyLength);
        if (!ctx_ || !cipher) return false;
        if (EVP_EncryptInit_ex(ctx_, cipher, nullptr, key, nullptr) != 1) return false;
        // With padding off, each counter block encrypts to exactly one block, which refill checks.
        EVP_CIPHER_CTX_set_padding(ctx_, 0);
        return true;
    }

    bool apply(const uint8_t* in, uint8_t* out, size_t n) {
        while (n > 0) {
            if (used_ == available_) {
                // Example: for n = 5000, blocks is 313, capped to 256, so 4096 bytes are made and
                // used. The next refill makes 57 blocks (912 bytes) for the remaining 904, and the
                // 8 left over serve the next call.
                size_t blocks = (n + kBlock - 1) / kBlock;
                if (blocks > kChunkBlocks) blocks = kChunkBlocks;
                if (!refill(blocks)) return false;
            }
            size_t take = available_ - used_;
            if (take > n) take = n;
            for (size_t i = 0; i < take; ++i) out[i] = in[i] ^ stream_[used_ + i];
            used_ += take;
            in += take;
            out += take;
            n -= take;
        }
        return true;
    }

private:
    bool refill(size_t blocks) {
        // Zeroing keeps bytes 8 to 15 of each block at zero, since only the low 8 bytes get the
        // counter.
        std::memset(stream_, 0, blocks * kBlock);
        for (size_t b = 0; b < blocks; ++b) {
            // The increment comes first, so the first key-stream block is counter 1, never 0.
            ++counter_;
            for (int i = 0; i < 8; ++i) stream_[b * kBlock + i] = uint8_t(counter_ >> (8 * i));
        }
        int outLength = 0;
        // Encrypts in place: the counter blocks are replaced by the key stream.
        if (EVP_EncryptUpdate(ctx_, stream_, &outLength, stream_, int(blocks * kBlock)) != 1 ||
            outLength != int(blocks * kBlock))
            return false;
        used_ = 0;
        available_ = blocks * kBlock;
        return true;
    }

    EVP_CIPHER_CTX* ctx_;
    uint64_t counter_ = 0;
    uint8_t stream_[kChunkBlocks * kBlock] = {};
    size_t used_ = 0;
    size_t available_ = 0;
};

bool authCode(const KeyMaterial& k, const uint8_t* data, size_t size, uint8_t* code) {
    static const uint8_t kNothing = 0;
    uint8_t md[EVP_MAX_MD_SIZE];
    unsigned int mdLength = 0;
    // With size 0 a valid pointer to one byte is passed instead of data, which may be null for an
    // empty buffer.
    bool ok = HMAC(EVP_sha1(), k.macKey(), int(k.keyLength), size ? data : &kNothing, size, md,
                   &mdLength) != nullptr &&
              mdLength >= kAuthCodeLength;
    if (ok) std::memcpy(code, md, kAuthCodeLength);
    OPENSSL_cleanse(md, sizeof md);
    return ok;
}

// Sizes the text with a first snprintf call, then fills it; on a formatting error the pattern
// itself is returned.
std::string format(const char* pattern, int number, const std::string& text) {
    int n = std::snprintf(nullptr, 0, pattern, number, text.c_str());
    if (n < 0) return pattern;
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(&out[0], out.size(), pattern, number, text.c_str());
    out.resize(size_t(n));
    return out;
}

}  // namespace

CryptParams cryptParamsFor(size_t passwordLength) {
    CryptParams p;
    if (passwordLength < kMinPasswordLength) return p;
    // Example: 20 characters gives mode 1, an 8-byte salt and a 16-byte key (AES-128); 40 gives
    // mode 2, 12 and 24; 50 gives mode 3, 16 and 32.
    p.mode = passwordLength < 32 ? 1 : passwordLength < 48 ? 2 : 3;
    p.saltLength = size_t(4 * p.mode + 4);
    p.keyLength = size_t(8 * p.mode + 8);
    return p;
}

size_t cryptOverhead(size_t passwordLength) {
    CryptParams p = cryptParamsFor(passwordLength);
    // Zero for a password too short to encrypt with.
    return p.mode ? p.saltLength + kVerifierLength + kAuthCodeLength : 0;
}

void wipeBytes(std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
    // Also releases the capacity, so no copy of the bytes stays allocated.
    bytes.shrink_to_fit();
}

int encryptBytes(const uint8_t* plain, size_t size, const std::string& password,
                 std::vector<uint8_t>& out) {
    // Wiped first, so every failure leaves out empty.
    wipeBytes(out);
    CryptParams p = cryptParamsFor(password.size());
    if (!p.mode) return kCryptShortPassword;
    if (!initCrypto()) return kCryptLibraryFailed;
    try {
        // One allocation holds salt, verifier, ciphertext and code; the pointers below split it in
        // that order.
        out.resize(p.saltLength + kVerifierLength + size + kAuthCodeLength);
    } catch (const std::bad_alloc&) {
        return kCryptNoMemory;
    }
    uint8_t* salt = out.data();
    uint8_t* verifier = salt + p.saltLength;
    uint8_t* cipherText = verifier + kVerifierLength;
    uint8_t* code = cipherText + size;

    KeyMaterial k;
    CtrCipher ctr;
    // The steps short-circuit in order, and an empty plain text skips apply. The code covers the
    // ciphertext only, not the salt or the verifier.
    bool ok = RAND_bytes(salt, int(p.saltLength)) == 1 && deriveKeys(password, salt, p, k) &&
              ctr.init(k.aesKey(), k.keyLength) &&
              (size == 0 || ctr.apply(plain, cipherText, size)) &&
              authCode(k, cipherText, size, code);
    if (!ok) {
        wipeBytes(out);
        return kCryptLibraryFailed;
    }
    // The verifier is copied only after every step has succeeded.
    std::memcpy(verifier, k.verifier(), kVerifierLength);
    return kCryptOk;
}

int decryptBytes(const uint8_t* data, size_t size, const std::string& password,
                 std::vector<uint8_t>& plain) {
    wipeBytes(plain);
    CryptParams p = cryptParamsFor(password.size());
    if (!p.mode) return kCryptShortPassword;
    // Too short to hold salt and verifier: nothing to check the password against.
    if (size < p.saltLength + kVerifierLength) return kCryptAuthFailed;
    if (!initCrypto()) return kCryptLibraryFailed;

    KeyMaterial k;
    // The salt is the first saltLength bytes of data.
    if (!deriveKeys(password, data, p, k)) return kCryptLibraryFailed;
    // The verifier is checked before the length of the code, so a truncated file with the right
    // password reports damage, and a wrong password reports Invalid Password.
    if (CRYPTO_memcmp(data + p.saltLength, k.verifier(), kVerifierLength) != 0)
        return kCryptWrongPassword;
    if (size < p.saltLength + kVerifierLength + kAuthCodeLength) return kCryptAuthFailed;

    const uint8_t* cipherText = data + p.saltLength + kVerifierLength;
    // Cannot underflow: the check above guarantees size covers salt, verifier and code.
    size_t cipherSize = size - p.saltLength - kVerifierLength - kAuthCodeLength;
    // The code is checked before anything is decrypted: damaged data never
    // yields plain bytes.
    uint8_t code[kAuthCodeLength];
    if (!authCode(k, cipherText, cipherSize, code)) return kCryptLibraryFailed;
    if (CRYPTO_memcmp(code, cipherText + cipherSize, kAuthCodeLength) != 0) return kCryptAuthFailed;

    try {
        plain.resize(cipherSize);
    } catch (const std::bad_alloc&) {
        return kCryptNoMemory;
    }
    CtrCipher ctr;
    if (!ctr.init(k.aesKey(), k.keyLength) ||
        (cipherSize && !ctr.apply(cipherText, plain.data(), cipherSize))) {
        wipeBytes(plain);
        return kCryptLibraryFailed;
    }
    return kCryptOk;
}

std::string cryptMessage(int result, CryptDirection direction, size_t passwordLength,
                         const std::string& path) {
    int dir = int(direction);
    switch (result) {
    case kCryptOk: return std::string();
    case kCryptShortPassword: return format("Invalid Password (%d)%s", int(passwordLength), "");
    case kCryptCannotOpenInput:
        return format("AES Error (%d): Unable to open input file for reading:\n\n%s", dir, path);
    case kCryptCannotOpenOutput:
        return format("AES Error (%d): Unable to open output file for writing:\n\n%s", dir, path);
    case kCryptWrongPassword: return "Invalid Password";
    case kCryptAuthFailed: return "Data file is damaged or the password is incorrect";
    case kCryptNoMemory: return "Insufficient memory error.";
    // Covers kCryptLibraryFailed and any unknown code.
    default: return format("AES Error (%d): The encryption library failed.%s", dir, "");
    }
}

namespace {

void report(int result, CryptDirection direction, size_t passwordLength, const std::string& path) {
    if (result == kCryptOk) return;
    // Password and damage codes get a warning icon; file, memory and library failures get an error
    // icon.
    PromptIcon icon = (result == kCryptShortPassword || result == kCryptWrongPassword ||
                       result == kCryptAuthFailed)
                          ? PromptIcon::Warning
                          : PromptIcon::Error;
    showMessage(cryptMessage(result, direction, passwordLength, path), PromptButtons::Ok, icon);
}

}  // namespace

int cryptBuffer(CryptDirection direction, const uint8_t* in, size_t size,
                const std::string& password, std::vector<uint8_t>& out) {
    int result = direction == CryptDirection::Encrypt ? encryptBytes(in, size, password, out)
                                                      : decryptBytes(in, size, password, out);
    // The path is empty here: only the open-file codes, which buffers never return, use it.
    report(result, direction, password.size(), std::string());
    return result;
}

int cryptFile(const std::string& plainPath, const std::string& cipherPath,
              CryptDirection direction, const std::string& password, size_t cipherOffset) {
    FileSystem& fs = *env().fs;
    const bool encrypt = direction == CryptDirection::Encrypt;
    const std::string& inPath = encrypt ? plainPath : cipherPath;
    const std::string& outPath = encrypt ? cipherPath : plainPath;

    int result = kCryptOk;
    std::vector<uint8_t> in, out;
    // The password length is checked before the input is read, so a short password reports that
    // message even if the file is missing.
    if (!cryptParamsFor(password.size()).mode) {
        result = kCryptShortPassword;
    } else if (fs.readAll(inPath, in) != FileSystem::ReadResult::Ok) {
        result = kCryptCannotOpenInput;
    } else if (encrypt) {
        result = encryptBytes(in.data(), in.size(), password, out);
    } else {
        // The offset is clamped to the file size. Example: offset 16 on a 10-byte file leaves 0
        // bytes, which decryptBytes rejects as damaged.
        size_t skip = cipherOffset < in.size() ? cipherOffset : in.size();
        result = decryptBytes(in.data() + skip, in.size() - skip, password, out);
    }
    // The output is written only on success, with writeAtomic.
    if (result == kCryptOk && !fs.writeAtomic(outPath, out.data(), out.size()))
        result = kCryptCannotOpenOutput;
    wipeBytes(in);
    wipeBytes(out);

    if (result == kCryptShortPassword || result == kCryptWrongPassword ||
        result == kCryptAuthFailed) {
        // On a password or damage failure, any file already at the output path is removed.
        if (fs.exists(outPath)) fs.remove(outPath);
    }
    report(result, direction, password.size(),
           result == kCryptCannotOpenInput ? inPath : outPath);
    return result;
}

}  // namespace tavrin
