// Content lines: escaping, folding, unfolding and property parts.
#include <gtest/gtest.h>

#include <cstring>

#include "app/ical/ical_text.h"

using namespace tavrin::ical;

namespace {

// Splits text at each CR LF and returns the lines without their ends, e.g. "A\r\nB\r\n" gives
// {"A", "B"}; text whose last part lacks CR LF fails the test and that part is dropped.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find("\r\n", i);
        EXPECT_NE(j, std::string::npos) << "every line ends with CR LF";
        // Stopping here keeps the loop from taking a substring from npos after the failed
        // expectation.
        if (j == std::string::npos) break;
        out.push_back(text.substr(i, j - i));
        i = j + 2;
    }
    return out;
}

}  // namespace

TEST(IcalText, CommentWithBreakAndCommaIsOneFoldedValue) {
    std::string comment = "First line, with a comma\r\nSecond line; " + std::string(150, 'x');
    std::string out = "DESCRIPTION:";
    // The 12 is the length of "DESCRIPTION:" already in out, the column at which the value starts
    // for folding.
    appendEscapedValue(out, comment, 12);
    auto ls = lines(out);
    ASSERT_GE(ls.size(), 3u);
    for (size_t i = 0; i < ls.size(); ++i) {
        EXPECT_LE(ls[i].size(), 75u) << i;
        if (i > 0) EXPECT_EQ(ls[i][0], ' ');
    }
    // Comma and semicolon gain a backslash and the CR LF becomes the two characters backslash n.
    EXPECT_EQ(ls[0].substr(0, 52), "DESCRIPTION:First line\\, with a comma\\nSecond line\\;");
    // Reading it back gives the text again.
    std::string unfolded = unfoldText(out.data(), out.size());
    // unfoldText ends each logical line with a newline, which must not reach splitContentLine as
    // part of the value.
    unfolded.pop_back();
    ContentLine p;
    ASSERT_TRUE(splitContentLine(unfolded, p));
    // Unescaping turns backslash n back into CR LF, so the original comment compares equal.
    EXPECT_EQ(unescapeText(p.value), comment);
}

TEST(IcalText, EmptyValueStillEndsTheLine) {
    std::string out = "SUMMARY:";
    // Even with nothing to write, the value is closed with CR LF.
    appendEscapedValue(out, "", 8);
    EXPECT_EQ(out, "SUMMARY:\r\n");
}

TEST(IcalText, FoldKeepsMultiByteCharactersWhole) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "\xC3\xA9";   // é
    std::string out = "SUMMARY:";
    // 60 two-octet characters are 120 octets after an 8-octet name, so the value must fold at
    // least once.
    appendEscapedValue(out, text, 8);
    for (const auto& l : lines(out)) {
        EXPECT_LE(l.size(), 75u);
        size_t start = l[0] == ' ' ? 1 : 0;
        if (l.compare(0, 8, "SUMMARY:") == 0) start = 8;
        // A UTF-8 lead byte of a two-octet character has its top two bits set while continuation
        // bytes start with bits 10, so each line's content must begin on a lead byte.
        EXPECT_EQ(static_cast<unsigned char>(l[start]) & 0xC0, 0xC0) << "a fold split a character";
    }
}

TEST(IcalText, UnescapeIsOnePassLeftToRight) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"C:\\\\new", "C:\\new"},          // an escaped backslash before "n" is no line break
        {"a\\nb\\Nc", "a\r\nb\r\nc"},
        {"x\\;y\\,z", "x;y,z"},
        {"\\\\\\\\", "\\\\"},
        {"trailing\\", "trailing\\"},
        {"odd \\q stays", "odd \\q stays"},
    };
    // Each case is unescaped in one left-to-right pass: an escaped backslash is consumed before
    // the next character is looked at, and unknown escapes and a lone trailing backslash stay as
    // written.
    for (const auto& c : cases) EXPECT_EQ(unescapeText(c.in), c.out) << c.in;
    // What the writer escapes comes back unchanged.
    for (std::string text : {"C:\\new\\folder", "a;b,c\\n", "line\r\nbreak\nbare"}) {
        std::string out = "X:";
        appendEscapedValue(out, text, 2);
        std::string u = unfoldText(out.data(), out.size());
        std::string expected = text;
        // Unescaping yields CR LF for every backslash n, so each bare LF in the expected text gets
        // a CR inserted before it; i += 2 steps past the pair.
        for (size_t i = 0; (i = expected.find('\n', i)) != std::string::npos; i += 2)
            if (i == 0 || expected[i - 1] != '\r') expected.insert(i, "\r");
        // The substring drops the "X:" prefix and the final newline left by unfoldText.
        EXPECT_EQ(unescapeText(u.substr(2, u.size() - 3)), expected);
    }
}

TEST(IcalText, UnfoldAcceptsEveryLineEnd) {
    const std::string expected = "A:one two\nB:three\n";
    for (const char* text : {"A:one\r\n  two\r\nB:three\r\n", "A:one\n  two\nB:three\n",
                             "A:one\r  two\rB:three", "A:one\n\t two\r\nB:three"}) {
        // Each text mixes line ends; one leading space or tab is removed as the fold marker and
        // the rest kept, so "  two" and "\t two" both give " two", and the last line gets a
        // newline even when it had none.
        EXPECT_EQ(unfoldText(text, std::strlen(text)), expected) << text;
    }
    std::string longLine = "DESCRIPTION:" + std::string(100000, 'y');
    EXPECT_EQ(unfoldText(longLine.data(), longLine.size()), longLine + "\n");
}

TEST(IcalText, ContentLineParts) {
    ContentLine p;
    ASSERT_TRUE(splitContentLine("DTSTART;TZID=\"Eastern: Time\";VALUE=DATE-TIME:20240310T090000", p));
    EXPECT_EQ(p.name, "DTSTART");
    // Parameter names match without regard to case, and the quotes around a value holding a colon
    // are removed.
    EXPECT_EQ(paramValue(p.params, "tzid"), "Eastern: Time");
    EXPECT_EQ(paramValue(p.params, "VALUE"), "DATE-TIME");
    EXPECT_EQ(p.value, "20240310T090000");
    // found starts true so the check proves paramValue sets it to false for an absent parameter.
    bool found = true;
    paramValue(p.params, "ENCODING", &found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(splitContentLine("NO COLON HERE", p));
    // Only the first colon outside quotes separates name from value, so the colons of a URL stay
    // in the value.
    ASSERT_TRUE(splitContentLine("URL:http://x.example/a:b", p));
    EXPECT_EQ(p.value, "http://x.example/a:b");
}
