/*
 * Turns the enumerations of the event record into display texts and moves text in and out of the
 * record's fixed-size char fields. setField and fieldText are the only bridge between std::string
 * and those fields. parseColor and parseCategoryList read their fields through fieldText, so they
 * never run past a field's end.
 */
#include "event.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace tavrin {

const char* eventTypeText(int32_t type) {
    // EventType starts at 1, so the table is indexed with type - 1; 0 and anything past 4 give "".
    static const char* const texts[] = {"Birthday", "Anniversary", "Scheduled", "Holiday"};
    return type >= 1 && type <= 4 ? texts[type - 1] : "";
}

const char* frequencyText(int32_t frequency) {
    static const char* const texts[] = {"One Time", "Daily", "Weekly", "Monthly", "Yearly"};
    return frequency >= 0 && frequency <= 4 ? texts[frequency] : "";
}

const char* positionText(int32_t position) {
    static const char* const texts[] = {"first", "second", "third", "fourth", "last"};
    return position >= 0 && position <= 4 ? texts[position] : "";
}

const char* dayKindText(int32_t kind) {
    static const char* const texts[] = {"day", "weekday", "weekend day", "Sunday", "Monday",
                                        "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return kind >= 0 && kind <= 9 ? texts[kind] : "";
}

const char* typeColumnText(const Event& e) {
    return e.type == Scheduled ? frequencyText(e.frequency) : eventTypeText(e.type);
}

void setField(char* field, size_t size, const std::string& text) {
    if (size == 0) return;
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    // The whole rest of the field is zeroed, not just one terminator, so no bytes of earlier text
    // stay in a record that is stored byte for byte. With size 8, "Business" keeps "Busines" and
    // one NUL.
    std::memset(field + n, 0, size - n);
}

std::string fieldText(const char* field, size_t size) {
    const void* end = std::memchr(field, 0, size);
    // Without a NUL the whole field is taken, so an unterminated field is never read past size.
    return std::string(field, end ? static_cast<const char*>(end) - field : size);
}

bool parseColor(const char* text, size_t size, uint32_t& rgb) {
    std::string s = fieldText(text, size);
    if (!s.empty() && s[0] == '#') s.erase(0, 1);
    // Only one leading '#' is removed, and an empty field fails here, as does any length other
    // than six. "#FF8000" gives 0xFF8000.
    if (s.size() != 6) return false;
    uint32_t value = 0;
    for (char c : s) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        value = value * 16 + uint32_t(digit);
    }
    rgb = value;
    return true;
}

std::string formatColor(uint8_t red, uint8_t green, uint8_t blue) {
    char text[8];
    // Six upper-case hex digits and the NUL fill the eight-byte buffer exactly; no '#' is written.
    std::snprintf(text, sizeof text, "%02X%02X%02X", red, green, blue);
    return text;
}

std::vector<std::string> parseCategoryList(const std::string& input) {
    std::vector<std::string> names;
    // Anything beyond 255 characters is dropped before splitting, and an all-blank input gives no
    // names at all.
    std::string text = input.substr(0, 255);
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return names;
    text.erase(0, start);
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t pos = 0;
    for (;;) {
        size_t comma = text.find(',', pos);
        std::string piece = text.substr(pos, comma == std::string::npos ? std::string::npos
                                                                        : comma - pos);
        std::string name;
        bool pendingBlank = false;
        for (char c : piece) {
            if (isSpace(c)) {
                // A run of blanks becomes one space only when a later character follows it, so
                // leading and trailing blanks vanish: "  my   work " gives "my work".
                pendingBlank = !name.empty();
                continue;
            }
            if (pendingBlank) name += ' ';
            pendingBlank = false;
            name += c;
        }
        // 15 characters fit Category::name with its NUL. Empty pieces stay as "" entries, so
        // "a,,b" yields three names.
        if (name.size() > 15) name.resize(15);
        names.push_back(name);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return names;
}

bool sameCategoryName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace tavrin
