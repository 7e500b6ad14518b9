// smtpsend.dll: "send_mail" takes the program's request block, sends the
// message straight to the SMTP server and returns 1 on success. While it
// works it writes what it is doing into the block's status text, which the
// caller may read from another thread; at the end the text says why it
// failed or that the message was sent.
#include <winsock2.h>
#include <windows.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <cstring>
#include <string>

#include "smtpsend/send_request.h"
#include "smtpsend/smtp_message.h"
#include "smtpsend/smtp_send_request.h"
#include "smtpsend/socket_io.h"
#include "smtpsend/socket_transport.h"

using namespace tavrin;
using namespace tavrin::smtp;

namespace {

void setStatus(SmtpSendRequest* req, const std::string& text) {
    char buf[sizeof req->status] = {};
    std::memcpy(buf, text.data(), std::min(text.size(), sizeof buf - 1));
    // The whole field at once, so that a reader never sees two texts mixed
    // for longer than one copy.
    std::memcpy(req->status, buf, sizeof buf);
}

std::string ansiToUtf8(const std::string& s) {
    if (s.empty()) return s;
    int wn = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
    if (wn <= 0) return s;
    std::wstring w(size_t(wn), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), &w[0], wn);
    int un = WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, nullptr, 0, nullptr, nullptr);
    if (un <= 0) return s;
    std::string u(size_t(un), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, &u[0], un, nullptr, nullptr);
    return u;
}

std::string nowRfc5322() {
    SYSTEMTIME local{}, utc{};
    GetLocalTime(&local);
    GetSystemTime(&utc);
    FILETIME fl{}, fu{};
    SystemTimeToFileTime(&local, &fl);
    SystemTimeToFileTime(&utc, &fu);
    auto ticks = [](const FILETIME& f) {
        return (long long)((unsigned long long)f.dwHighDateTime << 32 | f.dwLowDateTime);
    };
    long long diffMinutes = (ticks(fl) - ticks(fu)) / (10000000LL * 60);
    // Round to whole minutes of the zone: the two clock reads may straddle a second.
    DateTime dt{{local.wMonth, local.wDay, local.wYear}, local.wHour, local.wMinute, local.wSecond};
    return rfc5322Date(dt, int(diffMinutes));
}

std::string uniquePart() {
    unsigned char bytes[16] = {};
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        LARGE_INTEGER c{};
        QueryPerformanceCounter(&c);
        std::memcpy(bytes, &c, sizeof c);
        DWORD pid = GetCurrentProcessId();
        std::memcpy(bytes + 8, &pid, sizeof pid);
    }
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out + ".tavrin";
}

// Text behind a pointer of the block, read no further than `limit` bytes.
std::string textAt(uint32_t address, size_t limit) {
    const char* p = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
    if (!p || limit == 0) return "";
    return std::string(p, strnlen(p, limit));
}

int sendMail(SmtpSendRequest* req) {
    // OpenSSL would otherwise register its clean-up with the process's exit
    // list, which outlives this library once the program frees it; DllMain
    // cleans up instead.
    OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr);
    SendInputs in;
    if (req->body && req->bodySize > 0)
        in.body = textAt(req->body, std::min<size_t>(req->bodySize, kMaxBody));
    if (req->hasToken == 1 && req->token) in.token = textAt(req->token, kSmtpTokenMax);
    in.toUtf8 = ansiToUtf8;
    in.date = nowRfc5322();
    in.unique = uniquePart();

    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        setStatus(req, "Windows Sockets could not be started.");
        return 0;
    }
    in.heloName = localHostName();
    Prepared p = prepareSend(*req, in);
    int result = 0;
    if (!p.ok) {
        setStatus(req, p.error);
    } else {
        SocketTransport transport(TrustRoots{platformRootCertificates(), ""});
        Outcome o = runSession(transport, p.job, [req](const std::string& s) { setStatus(req, s); });
        result = o.ok ? 1 : 0;
    }
    // Nothing of the secrets stays in this library's memory longer than needed.
    if (!p.job.password.empty()) SecureZeroMemory(&p.job.password[0], p.job.password.size());
    if (!p.job.token.empty()) SecureZeroMemory(&p.job.token[0], p.job.token.size());
    if (!in.token.empty()) SecureZeroMemory(&in.token[0], in.token.size());
    WSACleanup();
    return result;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // Freed by the program (not process exit): release OpenSSL's state.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) OPENSSL_cleanup();
    return TRUE;
}

extern "C" __declspec(dllexport) int send_mail(SmtpSendRequest* req) {
    if (!req) return 0;
    try {
        return sendMail(req);
    } catch (...) {
        setStatus(req, "The message could not be sent (out of memory).");
        return 0;
    }
}
