/*
 * Turns raw server bytes into SMTP replies and reads the keywords of an EHLO reply. feed only
 * appends bytes to a buffer. next cuts complete lines from the buffer and gathers "250-"
 * continuation lines into a pending reply, which it hands out at a line with a blank or nothing
 * after the code. Any broken limit sets an error, which clears the buffer and fails every later
 * call.
 */
#include "smtpsend/smtp_reply.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace tavrin::smtp {

std::string Reply::summary() const {
    std::string out = std::to_string(code);
    for (const auto& l : lines) {
        out += ' ';
        for (unsigned char c : l) out += (c >= 0x20 && c < 0x7F) ? char(c) : '?';
    }
    // 197 characters plus "..." keep the summary at most 200.
    if (out.size() > 200) out = out.substr(0, 197) + "...";
    return out;
}

void ReplyParser::feed(const char* data, size_t size) {
    if (!error_.empty()) return;
    buffer_.append(data, size);
}

ReplyParser::Result ReplyParser::next(Reply& out) {
    if (!error_.empty()) return Result::Error;
    size_t start = 0;
    Result result = Result::NeedMore;
    while (true) {
        size_t lf = buffer_.find('\n', start);
        if (lf == std::string::npos) {
            // A line that has no LF yet may grow to kMaxLine bytes before the reply is refused.
            if (buffer_.size() - start > kMaxLine) error_ = "reply line too long";
            break;
        }
        size_t end = lf;
        // The CR is optional, so lines ending in a bare LF are accepted too.
        if (end > start && buffer_[end - 1] == '\r') --end;
        std::string line = buffer_.substr(start, end - start);
        start = lf + 1;
        if (line.size() > kMaxLine) {
            error_ = "reply line too long";
            break;
        }
        if (line.size() < 3 || line[0] < '2' || line[0] > '5' || !std::isdigit((unsigned char)line[1]) ||
            !std::isdigit((unsigned char)line[2]) || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
            error_ = "malformed reply line";
            break;
        }
        // "250-SIZE 100" gives code 250 and the stored text "SIZE 100".
        int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        if (!partial_.lines.empty() && code != partial_.code) {
            error_ = "reply code changed within a reply";
            break;
        }
        if (partial_.lines.size() >= kMaxLines) {
            error_ = "reply has too many lines";
            break;
        }
        partial_.code = code;
        partial_.lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
        if (line.size() == 3 || line[3] == ' ') {
            out = std::move(partial_);
            partial_ = Reply{};
            result = Result::Complete;
            break;
        }
    }
    // Used lines leave the buffer. Lines after a completed reply stay for the next call, and lines
    // of an unfinished reply are kept in partial_.
    buffer_.erase(0, start);
    if (!error_.empty()) {
        buffer_.clear();
        partial_ = Reply{};
        return Result::Error;
    }
    return result;
}

Extensions parseExtensions(const Reply& ehlo) {
    Extensions x;
    // The first line is the greeting, so keywords are read from the second line on,
    // case-insensitively.
    for (size_t i = 1; i < ehlo.lines.size(); ++i) {
        std::string line;
        for (char c : ehlo.lines[i]) line += char(std::toupper((unsigned char)c));
        // "AUTH=PLAIN LOGIN" is the older spelling of "AUTH PLAIN LOGIN".
        if (line.compare(0, 5, "AUTH=") == 0) line[4] = ' ';
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "STARTTLS") {
            x.startTls = true;
        } else if (keyword == "8BITMIME") {
            x.eightBitMime = true;
        } else if (keyword == "SIZE") {
            std::string n;
            if (words >> n) {
                char* endp = nullptr;
                long long v = std::strtoll(n.c_str(), &endp, 10);
                // SIZE counts only when its whole word is a positive number; "SIZE" alone or "SIZE
                // 0" leaves maxSize 0.
                if (endp && *endp == '\0' && v > 0) x.maxSize = v;
            }
        } else if (keyword == "AUTH") {
            std::string m;
            while (words >> m) {
                if (m == "PLAIN") x.authPlain = true;
                else if (m == "LOGIN") x.authLogin = true;
                else if (m == "XOAUTH2") x.authXoauth2 = true;
            }
        }
    }
    return x;
}

}  // namespace tavrin::smtp
