// The mail library's real transport: a TCP connection, with TLS through
// OpenSSL when asked. The server's certificate is always verified: its chain
// must end in a trusted root and its name must match the host name (or the
// address, when the server is given as one). Nothing turns this off.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "smtpsend/smtp_session.h"

namespace tavrin::smtp {

struct TrustRoots {
    std::vector<std::vector<uint8_t>> der;   // trusted roots in DER
    std::string pemFile;                     // further roots in a PEM file
    // With neither given, OpenSSL's default locations are used.
};

class SocketTransport : public Transport {
public:
    explicit SocketTransport(TrustRoots roots);
    ~SocketTransport() override;
    bool connect(const std::string& host, int port, bool tls, int timeoutMs,
                 std::string& error) override;
    bool startTls(int timeoutMs, std::string& error) override;
    bool send(const std::string& data, int timeoutMs, std::string& error) override;
    bool receive(std::string& data, int timeoutMs, std::string& error) override;
    // The negotiated protocol ("TLSv1.3"), empty without TLS.
    std::string tlsVersion() const;

private:
    struct Tls;
    TrustRoots roots_;
    std::string host_;
    intptr_t socket_ = -1;
    std::unique_ptr<Tls> tls_;
};

}  // namespace tavrin::smtp
