/*
 * Converts text between UTF-8 and the program's single-byte ANSI code page. A built-in
 * Windows-1252 table serves as one CodePage, and ansiCodePage hands out either the page given to
 * setAnsiCodePage or the platform's own. fileTextToAnsi is the entry point for file bytes. It
 * drops a byte-order mark and returns pure ASCII unconverted. Valid UTF-8 goes through the active
 * page; other bytes are read as Windows-1252, turned into UTF-8 and then converted. nextCodePoint
 * and isValidUtf8 share the lead-byte arithmetic, but the first substitutes U+FFFD and moves on
 * while the second rejects the whole text.
 */
#include "app/ical/code_page.h"

#include <cstdint>

namespace tavrin::ical {

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; the rest of the byte
// values stand for themselves.
const uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte count is chosen by the code point's size. For example, 0xE9 is below 0x800, so it takes
// two bytes: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one character of valid UTF-8 at i (advancing i); for a malformed
// sequence U+FFFD and one byte.
uint32_t nextCodePoint(std::string_view s, size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // n is the number of continuation bytes the lead byte announces. A stray continuation byte
    // (0x80..0xBF) gives -1.
    int n = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    // With n continuation bytes the last one sits at i + n, which must still lie inside s.
    if (n < 0 || i + static_cast<size_t>(n) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // 0x3F >> n keeps the lead byte's payload bits: 5 bits for n = 1, 4 for n = 2 and 3 for n = 3.
    uint32_t cp = b & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        // Only the lead byte is consumed on a bad continuation byte, so the following byte is
        // decoded afresh.
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<size_t>(n) + 1;
    return cp;
}

class Windows1252 : public CodePage {
public:
    std::string fromUtf8(std::string_view utf8) const override {
        std::string out;
        out.reserve(utf8.size());
        size_t i = 0;
        while (i < utf8.size()) {
            uint32_t cp = nextCodePoint(utf8, i);
            // These code points are the same byte in Windows-1252. Any other is looked up in the
            // 0x80..0x9F table; one not found becomes '?', and so does the U+FFFD produced by a
            // malformed sequence.
            if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
                out += static_cast<char>(cp);
                continue;
            }
            char ch = '?';
            for (int k = 0; k < 32; ++k) {
                if (kHigh[k] == cp) {
                    ch = static_cast<char>(0x80 + k);
                    break;
                }
            }
            out += ch;
        }
        return out;
    }

    std::string toUtf8(std::string_view text) const override {
        std::string out;
        // The extra eighth allows for high bytes, each of which grows into two or three UTF-8
        // bytes.
        out.reserve(text.size() + text.size() / 8);
        for (char ch : text) {
            unsigned char b = static_cast<unsigned char>(ch);
            // Bytes 0x80..0x9F take their code point from the table; bytes 0xA0..0xFF are their
            // own code points.
            if (b < 0x80) out += ch;
            else appendUtf8(out, b < 0xA0 ? kHigh[b - 0x80] : b);
        }
        return out;
    }
};

// Null means the platform's page. Only the pointer is kept, so a page passed to setAnsiCodePage
// must outlive its use.
const CodePage* g_override = nullptr;

bool isAscii(std::string_view s) {
    for (char ch : s)
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    return true;
}

}  // namespace

const CodePage& windows1252() {
    // Built on the first call and shared by every later caller.
    static const Windows1252 page;
    return page;
}

const CodePage& ansiCodePage() { return g_override ? *g_override : platformCodePage(); }

void setAnsiCodePage(const CodePage* page) { g_override = page; }

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int n;
        uint32_t min;
        // Continuation bytes and the lead bytes C0, C1 and F5..FF are refused outright. min is the
        // smallest code point each length may carry, which lets the check below reject overlong
        // forms.
        if (b >= 0xC2 && b <= 0xDF) n = 1, min = 0x80;
        else if (b >= 0xE0 && b <= 0xEF) n = 2, min = 0x800;
        else if (b >= 0xF0 && b <= 0xF4) n = 3, min = 0x10000;
        else return false;
        if (i + static_cast<size_t>(n) >= s.size()) return false;
        uint32_t cp = b & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            unsigned char c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // For example, E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80
        // decodes to 0xD800, a surrogate.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<size_t>(n) + 1;
    }
    return true;
}

std::string fileTextToAnsi(std::string_view bytes) {
    // The byte-order mark is dropped before any test, so it never reaches the output.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // Text with no byte of 0x80 or above is returned without conversion.
    if (isAscii(bytes)) return std::string(bytes);
    const CodePage& ansi = ansiCodePage();
    if (isValidUtf8(bytes)) return ansi.fromUtf8(bytes);
    // Bytes that are not UTF-8 are widened to UTF-8 through the Windows-1252 table, then narrowed
    // to the active page.
    return ansi.fromUtf8(windows1252().toUtf8(bytes));
}

}  // namespace tavrin::ical
