// SMTP server replies as outside bytes: the parser must never fail, must give
// the same replies however the bytes are cut, must keep every limit, and every
// reply it hands out must read back from the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "smtpsend/smtp_reply.h"

using namespace tavrin::smtp;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

struct Run {
    std::vector<Reply> replies;
    bool error = false;
};

// Feeds the bytes in pieces of `piece` bytes, taking replies as they complete.
Run parse(const std::string& bytes, size_t piece) {
    Run run;
    ReplyParser p;
    for (size_t at = 0; at < bytes.size() && !run.error; at += piece) {
        std::string part = bytes.substr(at, piece);
        p.feed(part.data(), part.size());
        while (true) {
            Reply r;
            auto res = p.next(r);
            if (res == ReplyParser::Result::Error) {
                run.error = true;
                break;
            }
            if (res == ReplyParser::Result::NeedMore) break;
            run.replies.push_back(r);
        }
    }
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t piece = 1 + data[0] % 17;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    Run whole = parse(bytes, bytes.size() + 1);
    Run cut = parse(bytes, piece);
    if (!whole.error && !cut.error) {
        check(whole.replies.size() == cut.replies.size());
        for (size_t i = 0; i < whole.replies.size(); ++i) {
            check(whole.replies[i].code == cut.replies[i].code);
            check(whole.replies[i].lines == cut.replies[i].lines);
        }
    }
    for (const Reply& r : whole.replies) {
        check(r.code >= 200 && r.code <= 599);
        check(!r.lines.empty() && r.lines.size() <= ReplyParser::kMaxLines);
        for (const auto& l : r.lines) {
            check(l.size() <= ReplyParser::kMaxLine);
            check(bytes.find(l) != std::string::npos);
            check(l.find('\n') == std::string::npos);
        }
        check(r.summary().size() <= 200);
        parseExtensions(r);
    }
    return 0;
}
