/*
 * Keeps every preference in two maps ordered by case-insensitive name: tree_ maps section to key
 * to PrefValue, and sectionNames_ keeps the spelling each section was first written with. Reads
 * return false or NotFound for a missing key, a value of the other kind, or one above maxBytes.
 * Writes replace both the value and its kind. While failWrites is set, writes and deletes fail
 * without changing anything.
 */
#include <algorithm>
#include <cctype>

#include "pref_backend.h"

namespace tavrin {

namespace {
// Lowers only A to Z. Every other byte, including those above 127, is left as it is, so non-ASCII
// letters compare by byte value whatever the locale.
int lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
}  // namespace

// With this order "ABC" and "abc" are equivalent, so the maps treat them as one key. Otherwise the
// comparison is by lowered bytes, e.g. "a" < "AB".
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) {
                                            return lowerAscii(static_cast<unsigned char>(x)) <
                                                   lowerAscii(static_cast<unsigned char>(y));
                                        });
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(static_cast<unsigned char>(a[i])) !=
            lowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool MemoryPrefBackend::readText(const std::string& section, const std::string& key,
                                 std::string& out, size_t maxBytes) {
    auto s = tree_.find(section);
    if (s == tree_.end()) return false;
    auto v = s->second.find(key);
    if (v == s->second.end() || v->second.type != PrefValue::Type::Text) return false;
    // A value longer than maxBytes counts as missing, and out is left untouched.
    if (v->second.text.size() > maxBytes) return false;
    out = v->second.text;
    return true;
}

bool MemoryPrefBackend::writeText(const std::string& section, const std::string& key,
                                  const std::string& text) {
    if (failWrites) return false;
    // operator[] creates the section and key if absent; an existing key keeps its map spelling
    // while name takes the latest one.
    PrefValue& v = tree_[section][key];
    v.name = key;
    v.type = PrefValue::Type::Text;
    // Text is cut at the first NUL ("ab\0c" stores "ab"); with no NUL, find gives npos and the
    // whole string is kept.
    v.text = text.substr(0, text.find('\0'));
    v.bytes.clear();
    // emplace does not overwrite, so writing "Startup" then "STARTUP" still lists the section as
    // "Startup".
    sectionNames_.emplace(section, section);
    return true;
}

BinaryReadResult MemoryPrefBackend::readBinary(const std::string& section, const std::string& key,
                                               std::vector<uint8_t>& out, size_t maxBytes) {
    auto s = tree_.find(section);
    if (s == tree_.end()) return BinaryReadResult::NotFound;
    auto v = s->second.find(key);
    if (v == s->second.end() || v->second.type != PrefValue::Type::Binary ||
        v->second.bytes.size() > maxBytes)
        return BinaryReadResult::NotFound;
    out = v->second.bytes;
    return BinaryReadResult::Ok;
}

bool MemoryPrefBackend::writeBinary(const std::string& section, const std::string& key,
                                    const uint8_t* data, size_t size) {
    if (failWrites) return false;
    PrefValue& v = tree_[section][key];
    v.name = key;
    v.type = PrefValue::Type::Binary;
    v.text.clear();
    v.bytes.assign(data, data + size);
    sectionNames_.emplace(section, section);
    return true;
}

std::vector<std::string> MemoryPrefBackend::sections() {
    std::vector<std::string> out;
    // Sections come out in case-insensitive order, each under its first-written spelling.
    for (const auto& s : tree_) out.push_back(sectionNames_[s.first]);
    return out;
}

std::vector<PrefValue> MemoryPrefBackend::values(const std::string& section) {
    std::vector<PrefValue> out;
    auto s = tree_.find(section);
    if (s == tree_.end()) return out;
    for (const auto& v : s->second) out.push_back(v.second);
    return out;
}

bool MemoryPrefBackend::deleteSection(const std::string& section) {
    if (failWrites) return false;
    // Erasing a section that does not exist changes nothing and still reports success.
    tree_.erase(section);
    sectionNames_.erase(section);
    return true;
}

}  // namespace tavrin
