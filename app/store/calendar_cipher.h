// The body cipher of the calendar file: the password-protected body behind
// the plain 16-byte header, kept in memory from end to end (the plain body
// never touches the disk).
#pragma once

#include "common/calendar_file.h"

namespace tavrin {

class CalendarCipher : public BodyCipher {
public:
    // data/size: the file's bytes after the 16-byte header. Ok: plain holds
    // the body. WrongPasswordOrDamaged (password shorter than 8 characters,
    // verifier or authentication code mismatch, truncated data): the message
    // has been shown ("Invalid Password (%d)", "Invalid Password", "Data file
    // is damaged or the password is incorrect") and the caller asks for the
    // password again. Failed: out of memory or the crypto library failed (the
    // message has been shown); the caller treats the file as unreadable.
    // plain is empty on every failure.
    Result decrypt(const uint8_t* data, size_t size, const std::string& password,
                   std::vector<uint8_t>& plain) override;

    // out: salt, verifier, ciphertext, code, to be written behind the header.
    // False for a password shorter than 8 characters or a library/memory
    // failure; nothing is shown (the caller reports "Could not write to data
    // file.").
    bool encrypt(const std::vector<uint8_t>& plain, const std::string& password,
                 std::vector<uint8_t>& out) override;
};

// The one instance the program installs with setBodyCipher at start-up.
CalendarCipher& calendarCipher();

}  // namespace tavrin
