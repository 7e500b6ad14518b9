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
};

// The protector of this build: the data-protection service on Windows; a
// build without one refuses, so such a build keeps no password at all.
SecretProtector& platformSecretProtector();

// The stored form of a password and back. An empty password is stored as an
// empty text. fromStored gives "" for anything that does not unprotect.
std::string secretToStored(const std::string& plain, SecretProtector& protector);
std::string secretFromStored(const std::string& stored, size_t maxPlain,
                             SecretProtector& protector);

}  // namespace tavrin
