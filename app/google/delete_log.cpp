/*
 * Keeps a per-calendar text log of deleted event IDs, reading and writing it through env().fs.
 * appendDeleteLog reads the whole file and writes it back with new lines added. deletedIdsSince
 * parses every line with parseDeleteLogStamp and filters with stampAtOrAfter, and trimDeleteLog
 * drops lines older than 30 days. Lines are written as month-day-year-hour-minute-second-id, and
 * the readers split on "-" in that same order. Failures are reported as prompts rather than
 * returned errors.
 */
#include "app/google/delete_log.h"

#include <cstdio>
#include <cstdlib>

#include "common/env.h"

namespace tavrin::google {

namespace {

// Logs are small; anything beyond this is not a log of ours.
constexpr size_t kMaxLogBytes = 64u << 20;

// strtoll stops at the first non-digit and gives 0 when there are no digits. The result is clamped
// to the int32 range so that an overlong field cannot wrap.
int32_t fieldNumber(const std::string& s) {
    long long n = std::strtoll(s.c_str(), nullptr, 10);
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    return static_cast<int32_t>(n);
}

// `missing` is set even when the read fails. An oversized file fails without counting as missing,
// so callers that accept a missing log still report it.
bool readText(const std::string& path, std::string& text, bool& missing) {
    std::vector<uint8_t> bytes;
    auto r = env().fs->readAll(path, bytes);
    missing = r == FileSystem::ReadResult::NotFound;
    if (r != FileSystem::ReadResult::Ok || bytes.size() > kMaxLogBytes) return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool writeText(const std::string& path, const std::string& text) {
    return env().fs->writeAtomic(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Blank lines in the middle come through as empty strings, but a trailing newline adds no empty
// last line. A "\r" before the newline stays on the line.
template <typename F> void forEachLine(const std::string& text, F f) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        f(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

}  // namespace

// Example: "C:\Cal\my.cal" becomes "CxxCalxmyxcal", and the log path is that name plus ".txt"
// under DelLogs.
std::string deleteLogPath(const std::string& dataFolder, const std::string& calendarPath) {
    std::string mangled = calendarPath;
    for (char& c : mangled) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!keep) c = 'x';
    }
    return dataFolder + "DelLogs\\" + mangled + ".txt";
}

std::string deleteLogLine(const DateTime& t, int32_t id) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d-%d-%d-%d-%d-%d-%d\n", t.date.month, t.date.day, t.date.year, t.hour,
                  t.minute, t.second, id);
    return buf;
}

bool appendDeleteLog(const std::string& path, const std::vector<int32_t>& ids, const DateTime& nowUtc) {
    std::string text;
    bool missing = false;
    // A missing log counts as empty and is created by the write below; any other read failure
    // stops before anything is written.
    if (!readText(path, text, missing) && !missing) {
        env().prompt->show("Unable to open " + path + " for appending", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    for (int32_t id : ids) text += deleteLogLine(nowUtc, id);
    // The whole text, old lines plus new, is written in one writeAtomic call rather than appended.
    if (!writeText(path, text)) {
        env().prompt->show("Unable to open " + path + " for appending", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    return true;
}

// A "-" splits only when it is not the first character of a field, so a leading dash stays as that
// number's sign. Splitting stops after `wanted` separators, and the rest of the text, dashes
// included, becomes the last field. Example: "1-2-2024-3-4-5-7" with an id pointer gives 1, 2,
// 2024, 3, 4, 5 and id 7.
bool parseDeleteLogStamp(const std::string& text, UtcStamp& stamp, int32_t* id) {
    size_t wanted = id ? 6 : 5;
    std::vector<std::string> fields;
    size_t pos = 0;
    // A "-" that opens a field is that field's sign ("--5" ends with ID -5).
    for (size_t i = 0; i < text.size() && fields.size() < wanted; ++i) {
        if (text[i] == '-' && i > pos) {
            fields.push_back(text.substr(pos, i - pos));
            pos = i + 1;
        }
    }
    if (fields.size() < wanted) return false;
    fields.push_back(text.substr(pos));
    int32_t n[6];
    for (int i = 0; i < 6; ++i) n[i] = fieldNumber(fields[i]);
    // Negative or oversized numbers are clamped into the uint16 range rather than rejected.
    auto u16 = [](int32_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); };
    stamp = UtcStamp{u16(n[0]), u16(n[1]), u16(n[2]), u16(n[3]), u16(n[4]), u16(n[5])};
    if (id) *id = fieldNumber(fields[6]);
    return true;
}

// Fields are compared from the most significant down. Equal stamps count as at-or-after, so a
// deletion in the same second as `since` is included.
bool stampAtOrAfter(const UtcStamp& a, const UtcStamp& b) {
    const uint16_t x[6] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const uint16_t y[6] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i)
        if (x[i] != y[i]) return x[i] > y[i];
    return true;
}

std::vector<int32_t> deletedIdsSince(const std::string& path, const UtcStamp& since) {
    std::vector<int32_t> ids;
    std::string text;
    bool missing = false;
    // A missing or unreadable log gives an empty list and shows no prompt.
    if (!readText(path, text, missing)) return ids;
    forEachLine(text, [&](std::string line) {
        // Trailing blanks and CR are dropped before parsing. A blank line then has no separators,
        // so it gets the bad-format prompt: one prompt per bad line.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        UtcStamp stamp;
        int32_t id = 0;
        if (!parseDeleteLogStamp(line, stamp, &id)) {
            env().prompt->show("Bad format in delete log", PromptButtons::Ok, PromptIcon::Warning);
            return;
        }
        if (stampAtOrAfter(stamp, since)) {
            // Capacity grows in steps of 50 IDs instead of relying on the vector's own growth.
            if (ids.size() == ids.capacity()) ids.reserve(ids.size() + 50);
            ids.push_back(id);
        }
    });
    return ids;
}

// The log is copied to path.tmp and read from the copy, the filtered text is written over the
// original, and the copy is removed on every path once it exists.
void trimDeleteLog(const std::string& path, const Date& today) {
    std::string copy = path + ".tmp";
    if (!env().fs->copyFile(path, copy, false)) return;
    std::string text;
    bool missing = false;
    if (!readText(copy, text, missing)) {
        env().prompt->show("Error trimming deletion logs", PromptButtons::Ok, PromptIcon::Warning);
        env().fs->remove(copy);
        return;
    }
    // Lines must be strictly later than the cutoff. With today as day number N, a line dated N-30
    // is dropped and one dated N-29 is kept.
    int64_t cutoff = dayNumber(today) - 30;
    std::string kept;
    forEachLine(text, [&](const std::string& line) {
        // Only the first three fields (month, day, year) are read here; time and ID are ignored.
        // Lines whose date is invalid are dropped as well.
        size_t a = line.find('-');
        size_t b = a == std::string::npos ? a : line.find('-', a + 1);
        size_t c = b == std::string::npos ? b : line.find('-', b + 1);
        if (c == std::string::npos) return;
        Date d{fieldNumber(line.substr(0, a)), fieldNumber(line.substr(a + 1, b - a - 1)),
               fieldNumber(line.substr(b + 1, c - b - 1))};
        if (isValidDate(d) && dayNumber(d) > cutoff) kept += line + "\n";
    });
    // The copy is removed whether or not this write succeeds.
    if (!writeText(path, kept))
        env().prompt->show("Error trimming deletion logs", PromptButtons::Ok, PromptIcon::Warning);
    env().fs->remove(copy);
}

}  // namespace tavrin::google
