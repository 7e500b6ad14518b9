/*
 * Reads the text of iCalendar values: fixed-width digit runs and signed integers feed the
 * date-time, offset and duration parsers, while rule values are split on ';' into NAME=value parts
 * and lists on ','. Each parser returns false on text it cannot read, and trimming removes only
 * spaces and tabs.
 */
#include "app/ical/ical_import_values.h"

#include <algorithm>
#include <cctype>

#include "app/ical/ical_text.h"

namespace tavrin::ical::detail {

// Exactly n digits are needed; a run cut short by the end of s or by a non-digit fails and leaves
// out untouched.
bool digits(std::string_view s, size_t at, size_t n, int32_t& out) {
    if (at + n > s.size()) return false;
    int32_t v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// Only the leading digits count: "12abc" gives 12, "-5" gives -5, and a lone sign fails. Reading
// at most nine digits keeps the value inside int32_t; any further digits are left unread.
bool leadingInt(std::string_view s, int32_t& out) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int32_t v = 0;
    size_t start = i;
    while (i < s.size() && i - start < 9 && std::isdigit(static_cast<unsigned char>(s[i])))
        v = v * 10 + (s[i++] - '0');
    if (i == start) return false;
    out = negative ? -v : v;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Text after the date is ignored unless it starts with T. "20240315T093045Z" gives 2024-03-15
// 09:30 with hasTime and utc set; the seconds are read only to find where a Z would stand.
bool parseTimeValue(std::string_view v, TimeValue& out) {
    v = trim(v);
    TimeValue t;
    if (!digits(v, 0, 4, t.date.year) || !digits(v, 4, 2, t.date.month) || !digits(v, 6, 2, t.date.day))
        return false;
    if (t.date.year < kFirstYear || t.date.year > kLastYear || !isValidDate(t.date)) return false;
    if (v.size() > 8 && (v[8] == 'T' || v[8] == 't')) {
        if (!digits(v, 9, 2, t.hour) || !digits(v, 11, 2, t.minute)) return false;
        if (t.hour > 23 || t.minute > 59) return false;
        t.hasTime = true;
        size_t z = 13;
        int32_t seconds;
        if (digits(v, 13, 2, seconds)) z = 15;
        t.utc = z < v.size() && (v[z] == 'Z' || v[z] == 'z');
    }
    out = t;
    return true;
}

// Seconds after HHMM are ignored: "+0530" gives 330 and "-0800" gives -480.
bool parseOffset(std::string_view v, int32_t& minutes) {
    v = trim(v);
    int32_t h, m;
    if (v.size() < 5 || (v[0] != '+' && v[0] != '-') || !digits(v, 1, 2, h) || !digits(v, 3, 2, m))
        return false;
    minutes = (v[0] == '-' ? -1 : 1) * (h * 60 + m);
    return true;
}

// The outputs are zeroed first, so they hold partial values after a failure. Terms may repeat and
// add up: "-P1DT2H30M" gives sign -1, days 1, hours 2 and minutes 30.
bool parseDuration(std::string_view v, int32_t& sign, int64_t& days, int32_t& hours, int32_t& minutes) {
    v = trim(v);
    sign = 1;
    days = 0;
    hours = minutes = 0;
    size_t i = 0;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) sign = v[i++] == '-' ? -1 : 1;
    if (i >= v.size() || (v[i] != 'P' && v[i] != 'p')) return false;
    ++i;
    bool inTime = false, sawTime = false;
    while (i < v.size()) {
        char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(v[i])));
        if (ch == 'T') {
            inTime = sawTime = true;
            ++i;
            continue;
        }
        int64_t n = 0;
        size_t start = i;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && i - start < 9)
            n = n * 10 + (v[i++] - '0');
        // Each number needs a unit after it; a tenth digit is taken as the unit, so the parse
        // fails.
        if (i == start || i >= v.size()) return false;
        char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(v[i++])));
        if (!inTime && unit == 'W') days += n * 7;
        else if (!inTime && unit == 'D') days += n;
        else if (inTime && unit == 'H') hours += static_cast<int32_t>(std::min<int64_t>(n, 100000));
        else if (inTime && unit == 'M') minutes += static_cast<int32_t>(std::min<int64_t>(n, 100000));
        else if (inTime && unit == 'S') { /* seconds do not count */ }
        else return false;
    }
    // A bare "PT" passes with all zeros, while "P3D" fails.
    return sawTime;
}

// Case is ignored and any ordinal prefix is passed over: "-1SU" gives 0 and "2mo" gives 1.
int32_t weekdayCode(std::string_view s) {
    static const char* const codes[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    if (s.size() < 2) return -1;
    std::string_view tail = s.substr(s.size() - 2);
    for (int i = 0; i < 7; ++i)
        if (equalsNoCase(tail, codes[i])) return i;
    return -1;
}

// The first matching part wins. found tells an empty "NAME=" apart from a missing part, since both
// return an empty view.
std::string_view rulePart(std::string_view rule, std::string_view name, bool* found) {
    if (found) *found = false;
    size_t i = 0;
    while (i <= rule.size()) {
        size_t j = rule.find(';', i);
        if (j == std::string_view::npos) j = rule.size();
        std::string_view part = trim(rule.substr(i, j - i));
        size_t eq = part.find('=');
        if (eq != std::string_view::npos && equalsNoCase(trim(part.substr(0, eq)), name)) {
            if (found) *found = true;
            return trim(part.substr(eq + 1));
        }
        i = j + 1;
    }
    return {};
}

// The items are views into v.
std::vector<std::string_view> listItems(std::string_view v) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i <= v.size()) {
        size_t j = v.find(',', i);
        if (j == std::string_view::npos) j = v.size();
        std::string_view item = trim(v.substr(i, j - i));
        if (!item.empty()) out.push_back(item);
        i = j + 1;
    }
    return out;
}

}  // namespace tavrin::ical::detail
