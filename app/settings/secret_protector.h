// Protection of the stored passwords (mapi/pass, mapi/smtppass). On Windows
// the block is bound to the user's logon through the system's data-protection
// service; the store keeps its hex form. Passwords are never written as plain
// text and never logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

class SecretProtector {
public:
    virtual ~SecretProtector() = default;
    virtual bool protect(const std::string& plain, std::vector<uint8_t>& block) = 0;
    // False for a block that is damaged or was protected for another user.
    virtual bool unprotect(const std::vector<uint8_t>& block, std::string& plain) = 0;
    // True when block has this protector's own form, whether or not this
    // computer and user can unprotect it (a block protected elsewhere).
    virtual bool recognizes(const std::vector<uint8_t>& block) { (void)block; return false; }
};

// The protector of this build: the data-protection service on Windows; a
// build without one refuses, so such a build keeps no password at all.
SecretProtector& platformSecretProtector();

// The stored form of a password and back. An empty password is stored as an
// empty text. fromStored gives "" for anything that does not unprotect.
std::string secretToStored(const std::string& plain, SecretProtector& protector);
std::string secretFromStored(const std::string& stored, size_t maxPlain,
                             SecretProtector& protector);

// The forms a stored password had before passwords were protected: the SMTP
// password scrambled (each byte exclusive-or one fixed mask), the MAPI
// profile password as typed.
enum class OldSecretForm { Scrambled, Plain };
constexpr uint8_t kSmtpPasswordMask = 0xA7;
// The scrambling of the old SMTP password form; its own inverse.
void ScrambleSmtpPassword(std::string& text);

// What a stored password turned out to be.
struct SecretRead {
    enum class Form {
        Empty,        // nothing stored
        Protected,    // protected and unprotected here
        Unreadable,   // protected, but not for this computer or user (or damaged):
                      // reads empty; the password must be entered again here
        Old,          // an old form: read, and to be stored protected at once
    };
    Form form = Form::Empty;
    std::string plain;
};
SecretRead readStoredSecret(const std::string& stored, size_t maxPlain,
                            SecretProtector& protector, OldSecretForm oldForm);

}  // namespace tavrin
