/*
 * Converts margins between the stored thousandths of an inch and the Page Setup dialog's text, and
 * picks which entry of the driver's paper list to select.
 */
#include "app/print/page_setup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tavrin::print {

std::string marginText(int32_t thousandths) {
    char buf[32];
    // Example: 1250 is shown as "1.25".
    std::snprintf(buf, sizeof buf, "%01.2lf", double(thousandths) / 1000.0);
    return buf;
}

std::optional<int32_t> parseMarginText(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return std::nullopt;
    size_t e = text.find_last_not_of(" \t");
    std::string t = text.substr(b, e - b + 1);
    // Digits with at most one decimal point, nothing else.
    bool digit = false, point = false;
    // Accepts forms such as "1." or ".5"; a sign, an exponent or a second point is refused, so
    // negative input never parses.
    for (char c : t) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '.' && !point) point = true;
        else return std::nullopt;
    }
    if (!digit) return std::nullopt;
    double inches = std::strtod(t.c_str(), nullptr);
    // The negated comparison also refuses a NaN.
    if (!(inches >= 0.0) || inches > 1000.0) return std::nullopt;
    // Example: "0.125" becomes 125.
    return int32_t(std::lround(inches * 1000.0));
}

// An exact paper code wins over a matching size; with neither, the first entry is chosen.
int32_t choosePaper(const std::vector<PaperEntry>& papers, int32_t code, int32_t width, int32_t length) {
    if (papers.empty()) return -1;
    for (size_t i = 0; i < papers.size(); ++i)
        if (papers[i].code == code) return int32_t(i);
    for (size_t i = 0; i < papers.size(); ++i)
        if (papers[i].width == width && papers[i].length == length) return int32_t(i);
    return 0;
}

}  // namespace tavrin::print
