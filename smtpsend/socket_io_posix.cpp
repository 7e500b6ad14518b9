/*
 * Implements the socket helpers with POSIX calls. openConnection connects in non-blocking mode so
 * poll can bound the wait, then restores blocking mode. Later reads and writes are limited by the
 * receive and send time-outs that setIoTimeout sets. An expired time-out appears as EAGAIN or
 * EWOULDBLOCK, which sendAll and receiveSome record in a thread-local flag that
 * lastErrorWasTimeout reports. The root list is empty and the EHLO name is fixed.
 */
#include "smtpsend/socket_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tavrin::smtp {

namespace {
// receiveSome sets this on every call and sendAll sets it on failure; the TLS layer checks it
// through lastErrorWasTimeout.
thread_local bool tLastTimeout = false;
}

intptr_t openConnection(const std::string& host, int port, int timeoutMs, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0 || !list) {
        error = "the server name could not be resolved";
        return -1;
    }
    // This is the reason given if no address succeeds. A poll time-out on one address overwrites
    // it, and later failures keep that text.
    error = "the connection was refused";
    intptr_t result = -1;
    // Each resolved address, IPv4 or IPv6, gets the full timeoutMs in turn, so three addresses can
    // take up to three times the time-out.
    for (addrinfo* a = list; a && result < 0; a = a->ai_next) {
        int s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s < 0) continue;
        int flags = fcntl(s, F_GETFL, 0);
        fcntl(s, F_SETFL, flags | O_NONBLOCK);
        int rc = connect(s, a->ai_addr, a->ai_addrlen);
        // A pending connect is polled for writability, and SO_ERROR then tells success from
        // failure; if poll itself fails, rc stays -1.
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            rc = poll(&p, 1, timeoutMs);
            if (rc == 0) {
                error = "no answer within " + std::to_string(timeoutMs / 1000) + " seconds";
                rc = -1;
            } else if (rc > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
                rc = err == 0 ? 0 : -1;
            }
        }
        if (rc == 0) {
            // Restoring the original flags makes later send and recv block, bounded only by
            // setIoTimeout.
            fcntl(s, F_SETFL, flags);
            result = s;
        } else {
            close(s);
        }
    }
    freeaddrinfo(list);
    return result;
}

void closeConnection(intptr_t s) {
    if (s >= 0) close(int(s));
}

bool setIoTimeout(intptr_t s, int timeoutMs) {
    // Milliseconds are split into seconds and microseconds; for example 2500 becomes {2, 500000}.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return setsockopt(int(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
           setsockopt(int(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

bool sendAll(intptr_t s, const char* data, size_t size, std::string& error) {
    while (size > 0) {
        // MSG_NOSIGNAL keeps a write to a closed peer from raising SIGPIPE; a partial write
        // advances data and the loop continues.
        ssize_t n = ::send(int(s), data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            tLastTimeout = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            error = tLastTimeout ? "The server stopped reading (timed out)."
                                 : "The connection to the server was lost.";
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

long receiveSome(intptr_t s, char* buffer, size_t size, bool& timedOut, std::string& error) {
    ssize_t n = ::recv(int(s), buffer, size, 0);
    timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    tLastTimeout = timedOut;
    if (n < 0) error = timedOut ? "No answer from the server (timed out)." : "The connection to the server was lost.";
    return long(n);
}

bool lastErrorWasTimeout() {
    // errno also covers failed reads made directly on the socket, such as by OpenSSL, which do not
    // set the flag.
    return tLastTimeout || errno == EAGAIN || errno == EWOULDBLOCK;
}

std::vector<std::vector<uint8_t>> platformRootCertificates() { return {}; }

std::string localHostName() { return "localhost"; }

}  // namespace tavrin::smtp
