// The values of iCalendar lines as the importer reads them: dates and
// times, offsets, durations, rule parts and lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/dates.h"

namespace tavrin::ical::detail {

// Calls f(line) for every line of an unfolded text (without its LF); f
// returns false to stop.
template <typename F>
void forEachLine(std::string_view text, F&& f) {
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        if (j == std::string_view::npos) j = text.size();
        std::string_view line = text.substr(i, j - i);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!f(line)) return;
        i = j + 1;
    }
}

// n decimal digits of s at `at`.
bool digits(std::string_view s, size_t at, size_t n, int32_t& out);
// A signed integer at the start of s (optional sign, at most 9 digits).
bool leadingInt(std::string_view s, int32_t& out);
std::string_view trim(std::string_view s);

// A DATE or DATE-TIME value: YYYYMMDD[THHMM[SS][Z]].
struct TimeValue {
    Date date;
    bool hasTime = false;
    int32_t hour = 0;
    int32_t minute = 0;
    bool utc = false;
};
bool parseTimeValue(std::string_view v, TimeValue& out);

// Offsets "+HHMM" / "-HHMM[SS]" in minutes east.
bool parseOffset(std::string_view v, int32_t& minutes);

// "[+-]P[nW][nD][T[nH][nM][nS]]": the sign, whole days, and the hours and
// minutes after the T. False without a T part.
bool parseDuration(std::string_view v, int32_t& sign, int64_t& days, int32_t& hours, int32_t& minutes);

// 0 (SU) .. 6 (SA) from the last two characters, -1 for none.
int32_t weekdayCode(std::string_view s);

// The parts of a rule value, "NAME=value" separated by ";".
std::string_view rulePart(std::string_view rule, std::string_view name, bool* found = nullptr);

// The items of a comma-separated list, blanks trimmed, empty items left out.
std::vector<std::string_view> listItems(std::string_view v);

}  // namespace tavrin::ical::detail
