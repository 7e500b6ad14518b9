/*
 * Routes each read and write to the active back end: the registry, or the INI file in portable
 * mode. Integers are stored as decimal text and parsed with parseLeadingInt. A read that misses
 * falls back to the caller's default. prefStore gives one process-wide store, which starts over an
 * in-memory tree.
 */
#include "pref_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "common/env.h"

namespace tavrin {

const char* const kRegistryPrefix = "Software\\Dorvex Software\\Tavrin\\CurrentVersion\\";
const char* const kRegistryKeyClass = "Application Per-User Data";
const char* const kPortableFileName = "tvprefs.txt";

// Skips spaces and tabs, takes one optional sign, and then needs a digit; trailing text is
// ignored, so " 12abc" gives 12.
bool parseLeadingInt(const std::string& text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Allowing INT32_MAX+1 lets "-2147483648" through. The early stop also keeps a long digit
        // run from overflowing the 64-bit total.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    if (negative) v = -v;
    // "2147483648" passes the loop but fails here, since without a minus sign it does not fit.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

PrefStore::PrefStore() : registry_(std::make_unique<MemoryPrefBackend>()) {}

PrefStore::PrefStore(std::unique_ptr<PrefBackend> registry, std::unique_ptr<PrefBackend> ini)
    : registry_(std::move(registry)), ini_(std::move(ini)) {
    // A null registry is replaced by a memory tree, so registry() always has an object to return.
    if (!registry_) registry_ = std::make_unique<MemoryPrefBackend>();
}

int PrefStore::ReadPrefString(const std::string& section, const std::string& key,
                              std::string& buffer, const std::string& defaultText, size_t size) {
    std::string value;
    // size includes room for a terminator: size 50 accepts at most 49 characters. With size 0
    // nothing is read, and the check below returns 0.
    if (size > 0 && active().readText(section, key, value, size - 1)) {
        buffer = value;
        return 1;
    }
    // A default of "abc" with size 3 does not fit: the result is 0 and buffer keeps its contents.
    if (defaultText.size() >= size) return 0;
    buffer = defaultText;
    return 1;
}

bool PrefStore::WritePrefString(const std::string& section, const std::string& key,
                                const std::string& text) {
    return active().writeText(section, key, text);
}

int32_t PrefStore::ReadPrefInt(const std::string& section, const std::string& key,
                               int32_t defaultValue) {
    std::string def = std::to_string(defaultValue), text;
    // A stored text above 49 characters is treated as missing, so the default's text is used
    // instead.
    ReadPrefString(section, key, text, def, 50);
    int32_t value;
    return parseLeadingInt(text, value) ? value : defaultValue;
}

bool PrefStore::WritePrefInt(const std::string& section, const std::string& key, int32_t value) {
    return active().writeText(section, key, std::to_string(value));
}

int PrefStore::ReadPrefBinary(const std::string& section, const std::string& key,
                              uint8_t* buffer, const uint8_t* defaultBlock, size_t size,
                              size_t defaultSize) {
    std::vector<uint8_t> stored;
    // Passing size as maxBytes makes a larger block NotFound. A smaller one is returned as Ok but
    // fails the size check, so it also falls to the default.
    BinaryReadResult r = active().readBinary(section, key, stored, size);
    if (r == BinaryReadResult::PathTooLong) return 0;
    if (r == BinaryReadResult::Ok && stored.size() == size) {
        if (size) std::memcpy(buffer, stored.data(), size);
        return 1;
    }
    if (!defaultBlock) {
        if (size) std::memset(buffer, 0, size);
    } else if (defaultBlock != buffer) {
        size_t n = std::min(size, defaultSize);
        if (n) std::memmove(buffer, defaultBlock, n);
    }
    return 2;
}

bool PrefStore::WritePrefBinary(const std::string& section, const std::string& key,
                                const uint8_t* data, size_t size) {
    // In portable mode the data is first copied into a vector. If that allocation fails, the user
    // is told and false is returned before the INI back end is reached.
    if (!portable_) return registry_->writeBinary(section, key, data, size);
    std::vector<uint8_t> copy;
    try {
        copy.assign(data, data + size);
    } catch (const std::bad_alloc&) {
        showMessage("Insufficient memory error.", PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    return ini_->writeBinary(section, key, copy.data(), copy.size());
}

PrefStore& prefStore() {
    // Built on the first call, over an in-memory registry with no INI back end and portable mode
    // off.
    static PrefStore store;
    return store;
}

}  // namespace tavrin
