// The block the program hands to the mail library's "send_mail".
//
// The layout is fixed (1880 bytes, 32-bit little-endian): text fields are
// zero-terminated and zero-filled; the two pointer slots hold 32-bit addresses
// in the calling process. The library writes its progress into `status` while
// it works; everything else is read-only for it. "send_mail" returns 1 on
// success and any other value on failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrin {

enum SmtpSecurity : int32_t { kSmtpPlain = 0, kSmtpImplicitTls = 1, kSmtpStartTls = 2 };

struct SmtpSendRequest {
    char status[256];
    char program[64];
    char server[256];
    int32_t port;              // -1 = the library's default for the security mode
    char user[256];            // empty = no authentication
    char password[256];
    char from[256];
    char to[256];              // comma-separated list as typed
    char subject[256];
    uint32_t body;             // address of the body text (CR LF line ends)
    uint32_t bodySize;         // bytes including the terminator
    int32_t security;          // SmtpSecurity
    int32_t hasToken;          // 1 when `token` points to an OAuth access token
    uint32_t token;            // address of the token text (up to 1023 characters)
};

static_assert(sizeof(SmtpSendRequest) == 1880, "SmtpSendRequest is 1880 bytes");
static_assert(offsetof(SmtpSendRequest, status) == 0);
static_assert(offsetof(SmtpSendRequest, program) == 256);
static_assert(offsetof(SmtpSendRequest, server) == 320);
static_assert(offsetof(SmtpSendRequest, port) == 576);
static_assert(offsetof(SmtpSendRequest, user) == 580);
static_assert(offsetof(SmtpSendRequest, password) == 836);
static_assert(offsetof(SmtpSendRequest, from) == 1092);
static_assert(offsetof(SmtpSendRequest, to) == 1348);
static_assert(offsetof(SmtpSendRequest, subject) == 1604);
static_assert(offsetof(SmtpSendRequest, body) == 1860);
static_assert(offsetof(SmtpSendRequest, bodySize) == 1864);
static_assert(offsetof(SmtpSendRequest, security) == 1868);
static_assert(offsetof(SmtpSendRequest, hasToken) == 1872);
static_assert(offsetof(SmtpSendRequest, token) == 1876);

constexpr size_t kSmtpTokenMax = 1023;

}  // namespace tavrin
