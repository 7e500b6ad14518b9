// Replies of an SMTP server: "250-first line", ..., "250 last line".
//
// The parser takes the bytes as they arrive, in any pieces, and hands out one
// complete reply at a time. Everything it reads comes from the network, so
// every limit is checked: line length, number of lines, the three-digit code
// (2xx..5xx) and the same code on every line of a reply.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavrin::smtp {

struct Reply {
    int code = 0;
    std::vector<std::string> lines;   // the text after "250-" / "250 " of each line
    // The code and the lines joined by blanks, printable characters only, cut
    // to a length a status line can show.
    std::string summary() const;
};

class ReplyParser {
public:
    static constexpr size_t kMaxLine = 2048;
    static constexpr size_t kMaxLines = 256;

    enum class Result { NeedMore, Complete, Error };

    void feed(const char* data, size_t size);
    // Takes the next complete reply out of what was fed. After an Error the
    // parser stays in error.
    Result next(Reply& out);
    const std::string& error() const { return error_; }
    // Bytes received but not yet part of a reply handed out (a server that
    // talks ahead of the client before TLS starts is refused with this).
    bool hasPending() const { return !buffer_.empty() || !partial_.lines.empty(); }

private:
    std::string buffer_;
    Reply partial_;
    std::string error_;
};

// What an EHLO reply offers.
struct Extensions {
    bool startTls = false;
    bool authPlain = false;
    bool authLogin = false;
    bool authXoauth2 = false;
    bool eightBitMime = false;
    long long maxSize = 0;   // 0 = not announced
};
Extensions parseExtensions(const Reply& ehlo);

}  // namespace tavrin::smtp
