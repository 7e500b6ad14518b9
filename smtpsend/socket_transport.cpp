/*
 * Implements Transport with TCP sockets and OpenSSL. connect opens the socket through the socket
 * helpers and, for implicit TLS, runs startTls at once. startTls builds a fresh context and
 * connection holding the trust roots, peer verification and a host-name or IP check, then runs the
 * handshake. Until tls_ is set, send and receive use the raw socket; afterwards they use SSL_write
 * and SSL_read. Every send and receive sets the socket time-out first, so OpenSSL's blocking calls
 * are bounded as well.
 */
#include "smtpsend/socket_transport.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstring>

#include "smtpsend/socket_io.h"

namespace tavrin::smtp {

// Owns both OpenSSL objects and frees the connection before its context; a Tls left half-built by
// an early return in startTls is freed the same way.
struct SocketTransport::Tls {
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    ~Tls() {
        if (ssl) SSL_free(ssl);
        if (ctx) SSL_CTX_free(ctx);
    }
};

namespace {

// A host containing a colon counts as IPv6. A non-empty host of only digits and dots counts as
// IPv4, for example 192.0.2.1. Anything else is a name.
bool isAddressLiteral(const std::string& host) {
    if (host.find(':') != std::string::npos) return true;
    for (char c : host)
        if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    return !host.empty();
}

// Takes the oldest queued error and clears the rest of the queue; it returns empty when none is
// queued.
std::string opensslError() {
    unsigned long e = ERR_get_error();
    if (!e) return "";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return buf;
}

}  // namespace

SocketTransport::SocketTransport(TrustRoots roots) : roots_(std::move(roots)) {}

// The TLS close notify is sent before the socket closes, since SSL_shutdown writes to it.
SocketTransport::~SocketTransport() {
    if (tls_ && tls_->ssl) SSL_shutdown(tls_->ssl);
    tls_.reset();
    closeConnection(socket_);
}

bool SocketTransport::connect(const std::string& host, int port, bool tls, int timeoutMs,
                              std::string& error) {
    // host_ is kept for the certificate check, which may come later through STARTTLS.
    host_ = host;
    socket_ = openConnection(host, port, timeoutMs, error);
    if (socket_ < 0) return false;
    return tls ? startTls(timeoutMs, error) : true;
}

bool SocketTransport::startTls(int timeoutMs, std::string& error) {
    ERR_clear_error();
    // The new state is moved into tls_ only after verification, so any failure leaves tls_ unset.
    auto t = std::make_unique<Tls>();
    t->ctx = SSL_CTX_new(TLS_client_method());
    if (!t->ctx) {
        error = "The secure connection could not be set up.";
        return false;
    }
    // Protocols below TLS 1.2 are refused.
    SSL_CTX_set_min_proto_version(t->ctx, TLS1_2_VERSION);
    X509_STORE* store = SSL_CTX_get_cert_store(t->ctx);
    for (const auto& der : roots_.der) {
        const unsigned char* p = der.data();
        // An entry that does not decode is skipped. X509_STORE_add_cert takes its own reference,
        // so the local one is freed.
        X509* cert = d2i_X509(nullptr, &p, long(der.size()));
        if (cert) {
            X509_STORE_add_cert(store, cert);
            X509_free(cert);
        }
    }
    if (!roots_.pemFile.empty()) X509_STORE_load_file(store, roots_.pemFile.c_str());
    // OpenSSL's default locations are used only when no roots were supplied.
    if (roots_.der.empty() && roots_.pemFile.empty()) X509_STORE_set_default_paths(store);
    // Clears errors left by loading the roots, so they do not surface later through opensslError.
    ERR_clear_error();
    // SSL_VERIFY_PEER without a callback makes the handshake fail on an unverified chain.
    SSL_CTX_set_verify(t->ctx, SSL_VERIFY_PEER, nullptr);

    t->ssl = SSL_new(t->ctx);
    if (!t->ssl || !SSL_set_fd(t->ssl, int(socket_))) {
        error = "The secure connection could not be set up.";
        return false;
    }
    X509_VERIFY_PARAM* param = SSL_get0_param(t->ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address literal is matched against the certificate's IP entries and sends no SNI; a name
    // is matched against DNS names and is sent as SNI.
    if (isAddressLiteral(host_)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host_.c_str());
    } else {
        X509_VERIFY_PARAM_set1_host(param, host_.c_str(), 0);
        SSL_set_tlsext_host_name(t->ssl, host_.c_str());
    }
    // The handshake is bounded by timeoutMs.
    setIoTimeout(socket_, timeoutMs);
    int rc = SSL_connect(t->ssl);
    if (rc != 1) {
        // The verify result separates a name mismatch from an untrusted chain; with X509_V_OK, the
        // failure was a time-out or some other OpenSSL error.
        long v = SSL_get_verify_result(t->ssl);
        if (v == X509_V_ERR_HOSTNAME_MISMATCH || v == X509_V_ERR_IP_ADDRESS_MISMATCH) {
            error = "The server's certificate does not match the name " + host_ + ".";
        } else if (v != X509_V_OK) {
            error = std::string("The server's certificate is not trusted (") +
                    X509_verify_cert_error_string(v) + ").";
        } else if (lastErrorWasTimeout()) {
            error = "No answer from the server during the secure handshake (timed out).";
        } else {
            std::string detail = opensslError();
            error = "The secure connection failed" + (detail.empty() ? "" : " (" + detail + ")") + ".";
        }
        return false;
    }
    // The handshake succeeds only with a verified chain; check once more.
    if (SSL_get_verify_result(t->ssl) != X509_V_OK || !SSL_get0_peer_certificate(t->ssl)) {
        error = "The server's certificate is not trusted.";
        return false;
    }
    tls_ = std::move(t);
    return true;
}

bool SocketTransport::send(const std::string& data, int timeoutMs, std::string& error) {
    setIoTimeout(socket_, timeoutMs);
    if (!tls_) return sendAll(socket_, data.data(), data.size(), error);
    size_t done = 0;
    while (done < data.size()) {
        // SSL_write may accept part of the data, so done advances until everything is written.
        int n = SSL_write(tls_->ssl, data.data() + done, int(data.size() - done));
        if (n <= 0) {
            error = lastErrorWasTimeout() ? "The server stopped reading (timed out)."
                                          : "The connection to the server was lost.";
            return false;
        }
        done += size_t(n);
    }
    return true;
}

bool SocketTransport::receive(std::string& data, int timeoutMs, std::string& error) {
    setIoTimeout(socket_, timeoutMs);
    char buf[4096];
    if (!tls_) {
        bool timedOut = false;
        long n = receiveSome(socket_, buf, sizeof buf, timedOut, error);
        if (n <= 0) {
            if (n == 0) error = "The server closed the connection.";
            return false;
        }
        data.append(buf, size_t(n));
        return true;
    }
    // One call returns up to 4096 decrypted bytes; SSL_ERROR_ZERO_RETURN means the server closed
    // TLS cleanly.
    int n = SSL_read(tls_->ssl, buf, sizeof buf);
    if (n <= 0) {
        int e = SSL_get_error(tls_->ssl, n);
        error = e == SSL_ERROR_ZERO_RETURN ? "The server closed the connection."
                : lastErrorWasTimeout()    ? "No answer from the server (timed out)."
                                           : "The connection to the server was lost.";
        // Clearing the queue keeps this failure out of later error texts.
        ERR_clear_error();
        return false;
    }
    data.append(buf, size_t(n));
    return true;
}

std::string SocketTransport::tlsVersion() const {
    // Before any TLS has started, this returns an empty string.
    return tls_ ? SSL_get_version(tls_->ssl) : "";
}

}  // namespace tavrin::smtp
