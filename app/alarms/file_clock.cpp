/*
 * Supplies a clock read from a text file: localNow reads and parses the file anew on every call
 * through parseClockText, and falls back to the fallback clock when the file cannot be opened or
 * holds no valid time. utcNow converts that same local result.
 */
#include "file_clock.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace tavrin {

bool parseClockText(const std::string& text, DateTime& out) {
    size_t first = text.find_first_not_of(" \t\r\n");
    size_t last = text.find_last_not_of(" \t\r\n");
    if (first == std::string::npos || last - first + 1 > 32) return false;
    const std::string t = text.substr(first, last - first + 1);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // %n stores how many characters the date and minutes consumed, 16 for "2024-06-15 09:00", so
    // whatever remains can be checked for exactly ":SS".
    int n = std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d%n", &y, &mo, &d, &h, &mi, &used);
    if (n != 5) return false;
    if (size_t(used) < t.size()) {
        int more = 0;
        if (std::sscanf(t.c_str() + used, ":%2d%n", &s, &more) != 1 ||
            size_t(used + more) != t.size())
            return false;
    }
    if (!isValidDate(mo, d, y) || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    out = DateTime{{mo, d, y}, h, mi, s};
    return true;
}

DateTime FileClock::localNow() const {
    std::ifstream in(path_, std::ios::binary);
    if (in) {
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DateTime t;
        if (parseClockText(text, t)) return t;
    }
    return fallback_.localNow();
}

DateTime FileClock::utcNow() const { return localToUtc(localNow()); }

}  // namespace tavrin
