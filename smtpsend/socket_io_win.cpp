/*
 * Implements the socket helpers with Winsock. openConnection connects in non-blocking mode under
 * select with the time-out, then switches the socket back to blocking mode. Later calls are
 * bounded by receive and send time-outs given in milliseconds, and an expired time-out shows up as
 * WSAETIMEDOUT. Root certificates are read from the current user's and the local machine's Root
 * stores. The EHLO name is the machine's host name when it contains only letters, digits, hyphens
 * and dots, and localhost otherwise.
 */
#include "smtpsend/socket_io.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>

#include <cctype>

namespace tavrin::smtp {

intptr_t openConnection(const std::string& host, int port, int timeoutMs, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0 || !list) {
        error = "the server name could not be resolved";
        return -1;
    }
    // This is the reason given if no address succeeds. A select time-out on one address overwrites
    // it, and later failures keep that text.
    error = "the connection was refused";
    intptr_t result = -1;
    // Each resolved address gets the full timeoutMs in turn, so the total wait grows with the
    // number of addresses.
    for (addrinfo* a = list; a && result < 0; a = a->ai_next) {
        SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) continue;
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        int rc = connect(s, a->ai_addr, int(a->ai_addrlen));
        // A pending connect is reported as WSAEWOULDBLOCK. Winsock signals a failed connect
        // through the exception set, so success requires the writable bit and an SO_ERROR of 0.
        if (rc != 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            // Milliseconds are split into seconds and microseconds; for example 1500 becomes {1,
            // 500000}.
            timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
            // Winsock ignores the first argument of select.
            rc = select(0, nullptr, &writable, &failed, &tv);
            if (rc == 0) {
                error = "no answer within " + std::to_string(timeoutMs / 1000) + " seconds";
                rc = -1;
            } else if (rc > 0) {
                int err = 0;
                int len = sizeof err;
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
                rc = (err == 0 && FD_ISSET(s, &writable)) ? 0 : -1;
            }
        }
        if (rc == 0) {
            // Returning to blocking mode leaves later calls bounded only by setIoTimeout.
            nonBlocking = 0;
            ioctlsocket(s, FIONBIO, &nonBlocking);
            result = intptr_t(s);
        } else {
            closesocket(s);
        }
    }
    freeaddrinfo(list);
    return result;
}

void closeConnection(intptr_t s) {
    if (s >= 0) closesocket(SOCKET(s));
}

bool setIoTimeout(intptr_t s, int timeoutMs) {
    // Winsock takes these time-outs as a DWORD count of milliseconds rather than a timeval.
    DWORD ms = DWORD(timeoutMs);
    return setsockopt(SOCKET(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms),
                      sizeof ms) == 0 &&
           setsockopt(SOCKET(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms),
                      sizeof ms) == 0;
}

bool sendAll(intptr_t s, const char* data, size_t size, std::string& error) {
    while (size > 0) {
        // Each send is capped at 65536 bytes so the length fits the int parameter; partial sends
        // loop.
        int n = ::send(SOCKET(s), data, int(size > 65536 ? 65536 : size), 0);
        if (n <= 0) {
            error = WSAGetLastError() == WSAETIMEDOUT ? "The server stopped reading (timed out)."
                                 : "The connection to the server was lost.";
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

long receiveSome(intptr_t s, char* buffer, size_t size, bool& timedOut, std::string& error) {
    int n = ::recv(SOCKET(s), buffer, int(size), 0);
    timedOut = n < 0 && WSAGetLastError() == WSAETIMEDOUT;
    if (n < 0) error = timedOut ? "No answer from the server (timed out)." : "The connection to the server was lost.";
    return long(n);
}

bool lastErrorWasTimeout() {
    // This reads the thread's last Winsock error, so it has to be called before another socket
    // call replaces it.
    return WSAGetLastError() == WSAETIMEDOUT;
}

std::vector<std::vector<uint8_t>> platformRootCertificates() {
    // The user's and the machine's trusted roots (a duplicate does no harm).
    std::vector<std::vector<uint8_t>> out;
    const DWORD locations[] = {CERT_SYSTEM_STORE_CURRENT_USER, CERT_SYSTEM_STORE_LOCAL_MACHINE};
    for (DWORD where : locations) {
        // Stores are opened read-only; one that fails to open is skipped, so the result may be
        // empty.
        HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0,
                                         where | CERT_STORE_READONLY_FLAG, "Root");
        if (!store) continue;
        PCCERT_CONTEXT c = nullptr;
        // Passing the previous context frees it, so its encoded bytes are copied before the next
        // call.
        while ((c = CertEnumCertificatesInStore(store, c)) != nullptr)
            out.emplace_back(c->pbCertEncoded, c->pbCertEncoded + c->cbCertEncoded);
        CertCloseStore(store, 0);
    }
    return out;
}

std::string localHostName() {
    char name[256] = {};
    // A failed call or an empty name gives localhost.
    if (gethostname(name, sizeof name) != 0 || !name[0]) return "localhost";
    // A single character outside letters, digits, '-' and '.', such as an underscore, rejects the
    // whole name.
    for (char* p = name; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '-' && *p != '.') return "localhost";
    return name;
}

}  // namespace tavrin::smtp
