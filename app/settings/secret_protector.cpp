/*
 * Converts passwords between plain text and their stored text form: secretToStored protects with
 * the given SecretProtector and writes the block as upper-case hex, secretFromStored reverses both
 * steps, and readStoredSecret also sorts a stored value into empty, protected, unreadable here, or
 * an older unprotected form. Any failure gives an empty text rather than an error, and rejected
 * plain text is wiped before it is dropped.
 */
#include "secret_protector.h"

#include "common/secret.h"

namespace tavrin {

namespace {
// Accepts both cases although secretToStored writes only upper case; -1 marks any other character.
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
    // A protector that refuses, or one that returns an empty block, makes the stored form empty,
    // the same as an empty password.
    if (!protector.protect(plain, block) || block.empty()) return std::string();
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(block.size() * 2);
    for (uint8_t b : block) {
        // Each byte becomes two digits, high nibble first: 0x3C gives '3' (0x3C >> 4 = 3) then 'C'
        // (0x3C & 15 = 12).
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

namespace {

bool hexBlock(const std::string& stored, std::vector<uint8_t>& block) {
    // Empty or odd-length text is never a block; "3c" decodes to the single byte 3 * 16 + 12 = 60.
    if (stored.empty() || stored.size() % 2 != 0) return false;
    block.assign(stored.size() / 2, 0);
    for (size_t i = 0; i < block.size(); ++i) {
        int hi = hexDigit(stored[2 * i]), lo = hexDigit(stored[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        block[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

// The plain text of a protected block; false when it does not unprotect here
// or what comes out is no password of at most maxPlain characters.
bool unprotectBlock(const std::vector<uint8_t>& block, size_t maxPlain,
                    SecretProtector& protector, std::string& out) {
    std::string plain;
    if (!protector.unprotect(block, plain)) return false;
    // Plain text with an embedded NUL, or longer than maxPlain, is rejected and wiped here so it
    // does not stay in memory.
    if (plain.size() > maxPlain || plain.find('\0') != std::string::npos) {
        if (!plain.empty()) secureWipe(&plain[0], plain.size());
        return false;
    }
    out = std::move(plain);
    return true;
}

}  // namespace

std::string secretFromStored(const std::string& stored, size_t maxPlain,
                             SecretProtector& protector) {
    std::vector<uint8_t> block;
    std::string plain;
    if (!hexBlock(stored, block) || !unprotectBlock(block, maxPlain, protector, plain))
        return std::string();
    return plain;
}

void ScrambleSmtpPassword(std::string& text) {
    for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) ^ kSmtpPasswordMask);
}

SecretRead readStoredSecret(const std::string& stored, size_t maxPlain,
                            SecretProtector& protector, OldSecretForm oldForm) {
    SecretRead r;
    if (stored.empty()) return r;
    std::vector<uint8_t> block;
    if (hexBlock(stored, block)) {
        if (unprotectBlock(block, maxPlain, protector, r.plain)) {
            r.form = SecretRead::Form::Protected;
            return r;
        }
        // A block that fails to unprotect but has the protector's own form is reported as
        // unreadable instead of being taken as an old plain value.
        if (protector.recognizes(block)) {
            r.form = SecretRead::Form::Unreadable;
            return r;
        }
    }
    // Not in the protected form: a value an older version stored.
    std::string plain = stored;
    if (oldForm == OldSecretForm::Scrambled) ScrambleSmtpPassword(plain);
    // Unscrambling can produce a NUL byte, and the text is cut there; a stored byte equal to
    // kSmtpPasswordMask, for example, becomes 0.
    plain = plain.substr(0, plain.find('\0'));
    if (plain.size() > maxPlain) {
        secureWipe(&plain[0], plain.size());
        r.form = SecretRead::Form::Unreadable;
        return r;
    }
    r.form = SecretRead::Form::Old;
    r.plain = std::move(plain);
    return r;
}

}  // namespace tavrin
