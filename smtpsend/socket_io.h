// The few socket calls the mail library's transport needs, one file per
// platform (Winsock, POSIX). A socket is an intptr_t; -1 is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::smtp {

// Resolves host and connects to the first address that answers within the
// time-out. -1 and a reason on failure.
intptr_t openConnection(const std::string& host, int port, int timeoutMs, std::string& error);
void closeConnection(intptr_t s);
// Send and receive time-outs of later calls (also the TLS layer's).
bool setIoTimeout(intptr_t s, int timeoutMs);
bool sendAll(intptr_t s, const char* data, size_t size, std::string& error);
// Bytes received (> 0); 0 when the peer closed; -1 on error or time-out
// (timedOut tells which).
long receiveSome(intptr_t s, char* buffer, size_t size, bool& timedOut, std::string& error);
// Whether the last failed socket or TLS read on this thread was a time-out.
bool lastErrorWasTimeout();

// Trusted root certificates (DER) of the platform: the Windows root store;
// empty on POSIX, where the TLS layer uses OpenSSL's default paths.
std::vector<std::vector<uint8_t>> platformRootCertificates();

// A host name for EHLO: the machine's name when it is a valid one.
std::string localHostName();

}  // namespace tavrin::smtp
