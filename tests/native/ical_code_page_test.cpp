// Text encoding of iCalendar files: UTF-8 in the file, the ANSI code page in
// the program. Names arrive converted (characters the code page cannot hold
// become "?"), files that are not UTF-8 are read as Windows-1252, exports
// are UTF-8 folded between characters.
#include <gtest/gtest.h>

#include "app/ical/code_page.h"
#include "app/ical/ical_export.h"
#include "app/ical/ical_import.h"
#include "support/test_env.h"

using namespace tavrin;
using namespace tavrin::ical;

namespace {

// A code page unlike Windows-1252 (the Cyrillic letters of Windows-1251 at
// 0xC0.., nothing else above ASCII), to see which table a conversion used.
class CyrillicPage : public CodePage {
public:
    std::string fromUtf8(std::string_view utf8) const override {
        std::string out;
        for (size_t i = 0; i < utf8.size();) {
            unsigned char b = static_cast<unsigned char>(utf8[i]);
            if (b < 0x80) {
                out += utf8[i++];
            } else if (b == 0xD0 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x90 &&
                       static_cast<unsigned char>(utf8[i + 1]) <= 0xAF) {
                out += static_cast<char>(0xC0 + static_cast<unsigned char>(utf8[i + 1]) - 0x90);
                i += 2;
            } else {
                out += '?';
                ++i;
                while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
            }
        }
        return out;
    }
    std::string toUtf8(std::string_view text) const override {
        std::string out;
        for (char ch : text) {
            unsigned char b = static_cast<unsigned char>(ch);
            if (b >= 0xC0 && b <= 0xDF) {
                out += '\xD0';
                out += static_cast<char>(0x90 + b - 0xC0);
            } else {
                out += ch;
            }
        }
        return out;
    }
};

struct PageOverride {
    explicit PageOverride(const CodePage* p) { setAnsiCodePage(p); }
    ~PageOverride() { setAnsiCodePage(nullptr); }
};

std::vector<StoredEvent> parse(const std::string& text) {
    return parseIcs(text.data(), text.size(), ImportOptions{});
}

std::string calendarWith(const std::string& summaryBytes) {
    return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20240510\r\nSUMMARY:" + summaryBytes +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

}  // namespace

TEST(IcalCodePage, Windows1252Table) {
    struct Case { const char* ansi; const char* utf8; } cases[] = {
        {"Caf\xE9", "Caf\xC3\xA9"},
        {"\x80", "\xE2\x82\xAC"},           // euro sign
        {"\x91\x92\x93\x94", "\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D"},
        {"\x8A\x9F", "\xC5\xA0\xC5\xB8"},   // S with caron, Y with diaeresis
        {"\x81\x9D", "\xC2\x81\xC2\x9D"},   // undefined: the control characters
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {"plain ASCII", "plain ASCII"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows1252().toUtf8(c.ansi), c.utf8) << c.ansi;
        EXPECT_EQ(windows1252().fromUtf8(c.utf8), c.ansi) << c.utf8;
    }
    // What the code page cannot hold becomes one "?" per character.
    EXPECT_EQ(windows1252().fromUtf8("\xD0\x96 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xC4\x81"), "? ? ? ?");
}

TEST(IcalCodePage, WellFormedUtf8) {
    struct Case { const char* bytes; bool valid; } cases[] = {
        {"Caf\xC3\xA9", true}, {"\xF0\x9F\x98\x80", true}, {"\xEF\xBB\xBF" "abc", true},
        {"Caf\xE9", false},               // Windows-1252
        {"\xC0\x80", false},              // overlong
        {"\xE0\x80\x80", false},          // overlong
        {"\xED\xA0\x80", false},          // surrogate
        {"\xF4\x90\x80\x80", false},      // past U+10FFFF
        {"\xE2\x82", false},              // cut short
        {"\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(IcalCodePage, NamesArriveInTheAnsiCodePage) {
    test::TestEnv env;
    struct Case { std::string bytes; std::string name; } cases[] = {
        {"Caf\xC3\xA9", "Caf\xE9"},
        {"\xD0\x96ivago \xE2\x82\xAC", "?ivago \x80"},
        {"Caf\xE9 in Windows-1252", "Caf\xE9 in Windows-1252"},
    };
    for (const auto& c : cases) {
        auto events = parse(calendarWith(c.bytes));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(fieldText(events[0].ev.name), c.name) << c.bytes;
    }
    auto bom = parse("\xEF\xBB\xBF" + calendarWith("Na\xC3\xAFve"));
    ASSERT_EQ(bom.size(), 1u);
    EXPECT_EQ(fieldText(bom[0].ev.name), "Na\xEFve");

    // Another ANSI code page: UTF-8 and Windows-1252 files both arrive in it.
    CyrillicPage page;
    PageOverride cyrillic(&page);
    auto utf8 = parse(calendarWith("\xD0\x96\xD0\x90 Caf\xC3\xA9"));
    ASSERT_EQ(utf8.size(), 1u);
    EXPECT_EQ(fieldText(utf8[0].ev.name), "\xC6\xC0 Caf?");
    auto old = parse(calendarWith("Caf\xE9"));
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(fieldText(old[0].ev.name), "Caf?");
}

TEST(IcalCodePage, ExportsAreUtf8FoldedBetweenCharacters) {
    test::TestEnv env;
    EventTable table;
    StoredEvent s;
    newEvent(s.ev, 5, 10, 2024, -1);
    std::string name;
    for (int i = 0; i < 100; ++i) name += i % 3 ? "\xE9" : "\x80";   // 2- and 3-byte characters in UTF-8
    setField(s.ev.name, name);
    s.comment = "Stra\xDF" "e, caf\xE9\r\nZeile zwei";
    table.events.push_back(s);
    ExportOptions options;
    options.utc = true;
    int32_t written = 0;
    std::string text = exportEventsToText(table, {0}, options, written);
    ASSERT_EQ(written, 1);
    EXPECT_TRUE(isValidUtf8(text));
    EXPECT_NE(text.find("DESCRIPTION:Stra\xC3\x9F" "e\\, caf\xC3\xA9\\nZeile zwei"), std::string::npos);
    // Every physical line is at most 75 bytes and whole characters.
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find("\r\n", i);
        ASSERT_NE(j, std::string::npos);
        std::string line = text.substr(i, j - i);
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_TRUE(isValidUtf8(line)) << line;
        i = j + 2;
    }
    auto back = parse(text);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(fieldText(back[0].ev.name), name);
    EXPECT_EQ(back[0].comment, s.comment);
}
