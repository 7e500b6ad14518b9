/*
 * Builds the text of a mail from loose parts. Header values lose their line breaks and, unless
 * plain ASCII, become base64 encoded words. The body becomes quoted-printable. Addresses are split
 * from a comma list and reduced to the bare form that MAIL and RCPT commands take. buildMessage
 * puts these together, and dotStuff then readies the finished message for the DATA phase.
 */
#include "smtpsend/smtp_message.h"

#include <cctype>
#include <cstdio>

namespace tavrin::smtp {

namespace {

const char kHex[] = "0123456789ABCDEF";

// A tab also counts as a control byte here, so a subject containing one goes out as encoded words.
bool plainAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7F) return false;
    // An encoded word in plain text would be decoded by the reader.
    return s.find("=?") == std::string::npos;
}

std::string trimBlanks(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Length of the UTF-8 sequence that starts with c (1 for anything broken).
size_t sequenceLength(unsigned char c) {
    // Lead bytes F0..F7 give 4, E0..EF give 3, C0..DF give 2; F8 and above and continuation bytes
    // 80..BF count as single bytes.
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    return out;
}

std::string base64(const std::string& bytes) {
    static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Each three bytes become four six-bit characters, e.g. "Man" = 0x4D616E gives "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += t[v & 63];
    }
    // One byte left gives two characters and "=="; two bytes give three characters and "=".
    if (i + 1 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string quotedPrintable(const std::string& text) {
    // Split into lines at CR LF, lone CR or lone LF.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF counts as one break, so "a\r\nb" gives two lines, not three.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    std::string out;
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::string& line = lines[li];
        size_t col = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            unsigned char c = line[i];
            bool last = i + 1 == line.size();
            std::string piece;
            // A blank is literal only when it is not the line's last byte, so "hi " ends as
            // "hi=20".
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
                piece = char(c);
            } else {
                piece = {'=', kHex[c >> 4], kHex[c & 15]};
            }
            // Room for a soft break "=" at the end of a 76-character line.
            if (col + piece.size() > 75) {
                // An encoded byte is never split: at column 74, its three characters would reach
                // 77, so the soft break comes first.
                out += "=\r\n";
                col = 0;
            }
            out += piece;
            col += piece.size();
        }
        // Breaks go only between lines, so no line end is added after the last one; buildMessage
        // adds the closing CR LF.
        if (li + 1 < lines.size()) out += "\r\n";
    }
    return out;
}

std::string encodeHeaderText(const std::string& utf8, size_t used) {
    if (plainAscii(utf8)) return utf8;
    const std::string open = "=?UTF-8?B?", close = "?=";
    std::string out;
    // Characters left on the first line after the header name, e.g. 67 after "Subject: " (used 9).
    size_t room = 76 > used ? 76 - used : 0;
    size_t i = 0;
    while (i < utf8.size()) {
        // Take whole characters while the encoded word stays within the line.
        size_t take = 0;
        while (i + take < utf8.size()) {
            size_t n = sequenceLength((unsigned char)utf8[i + take]);
            // A sequence cut off by the end of the text takes only the bytes that remain.
            if (i + take + n > utf8.size()) n = utf8.size() - i - take;
            // Base64 length of the bytes so far, rounded up to whole groups: 5 bytes give (5 + 2)
            // / 3 * 4 = 8.
            size_t encoded = (take + n + 2) / 3 * 4;
            // The delimiters add 12 characters, so with room 67 a word holds at most 52 base64
            // characters (39 bytes). Because of take > 0, each word takes at least one character,
            // which keeps the loop moving.
            if (open.size() + encoded + close.size() > room && take > 0) break;
            take += n;
        }
        // Every later word starts a folded line with CR LF and a blank.
        if (!out.empty()) out += "\r\n ";
        out += open + base64(utf8.substr(i, take)) + close;
        i += take;
        room = 75;   // continuation lines start with one blank
    }
    return out;
}

std::string rfc5322Date(const DateTime& local, int utcOffsetMinutes) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const Date& d = local.date;
    int wd = dayOfWeek(d);
    // A bad month, or a weekday outside 0..6 from dayOfWeek, gives an empty string instead of
    // indexing past the tables.
    if (wd < 0 || wd > 6 || d.month < 1 || d.month > 12) return "";
    // The offset is written as sign, hours and minutes: -330 gives "-0530".
    int off = utcOffsetMinutes < 0 ? -utcOffsetMinutes : utcOffsetMinutes;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", days[wd], d.day,
                  months[d.month - 1], d.year, local.hour, local.minute, local.second,
                  utcOffsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return buf;
}

std::string messageId(const std::string& unique, const std::string& fromAddress) {
    std::string addr = envelopeAddress(fromAddress);
    size_t at = addr.rfind('@');
    std::string domain = at == std::string::npos ? "" : addr.substr(at + 1);
    std::string clean;
    for (char c : domain)
        if (std::isalnum((unsigned char)c) || c == '.' || c == '-') clean += c;
    if (clean.empty()) clean = "localhost";
    return "<" + unique + "@" + clean + ">";
}

std::vector<std::string> splitAddressList(const std::string& list) {
    std::vector<std::string> out;
    size_t pos = 0;
    // pos may equal the size, so a trailing comma yields an empty piece that is then dropped. Once
    // kMaxRecipients addresses are collected, the rest are ignored. "a@x, , b@y," gives two
    // addresses.
    while (pos <= list.size() && out.size() < kMaxRecipients) {
        size_t comma = list.find(',', pos);
        std::string piece = trimBlanks(oneLine(
            list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)));
        if (!piece.empty()) out.push_back(piece);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return out;
}

std::string envelopeAddress(const std::string& piece) {
    std::string addr = piece;
    // Only the last "<" counts: "A <x> <b@c>" gives "b@c", and a "<" with no later ">" makes the
    // piece invalid.
    size_t lt = piece.rfind('<');
    if (lt != std::string::npos) {
        size_t gt = piece.find('>', lt);
        if (gt == std::string::npos) return "";
        addr = piece.substr(lt + 1, gt - lt - 1);
    }
    addr = trimBlanks(addr);
    // The characters are checked after trimming, so a blank inside the address rejects it.
    if (addr.empty() || addr.find('@') == std::string::npos) return "";
    for (unsigned char c : addr)
        if (c <= 0x20 || c == 0x7F || c == '<' || c == '>' || c == ',') return "";
    return addr;
}

std::string buildMessage(const MessageParts& p) {
    std::string m;
    m += "Date: " + p.date + "\r\n";
    m += "From: " + oneLine(p.from) + "\r\n";
    std::string to;
    // From and To are only stripped of line breaks, never encoded.
    for (const auto& a : p.to) to += (to.empty() ? "" : ", ") + oneLine(a);
    m += "To: " + to + "\r\n";
    // 9 and 10 are the lengths of "Subject: " and "X-Mailer: ".
    m += "Subject: " + encodeHeaderText(oneLine(p.subject), 9) + "\r\n";
    m += "Message-ID: " + oneLine(p.messageId) + "\r\n";
    if (!p.mailer.empty()) m += "X-Mailer: " + encodeHeaderText(oneLine(p.mailer), 10) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: quoted-printable\r\n";
    m += "\r\n";
    m += quotedPrintable(p.body);
    m += "\r\n";
    return m;
}

std::string dotStuff(const std::string& message) {
    std::string out;
    out.reserve(message.size() + 16);
    bool lineStart = true;
    for (size_t i = 0; i < message.size(); ++i) {
        char c = message[i];
        // A "." at the very start or just after any LF is doubled, so a body line ".x" is sent as
        // "..x".
        if (lineStart && c == '.') out += '.';
        out += c;
        lineStart = c == '\n';
    }
    // A missing final CR LF is added, so the closing "." always stands on its own line.
    if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
    out += ".\r\n";
    return out;
}

}  // namespace tavrin::smtp
