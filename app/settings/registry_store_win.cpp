// The registry back end: one key per section under the current user's
// "Software\Dorvex Software\Tavrin\CurrentVersion\", value name = key name.
// Texts and integers are REG_SZ, blocks REG_BINARY. Reads open keys for
// reading only and never create them; writes create a missing section key.
#include <windows.h>

#include "pref_backend.h"
#include "pref_store.h"

namespace tavrin {

namespace {

// Owns one open registry handle and closes it when it goes out of scope, so every early return in
// the back end releases its key; copying is deleted so a handle is never closed twice.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() { if (h_) RegCloseKey(h_); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    // Gives the open and create calls the address to store a new handle in; this file only uses it
    // on a fresh RegKey.
    HKEY* out() { return &h_; }
    HKEY get() const { return h_; }
private:
    HKEY h_ = nullptr;
};

// Each call opens its section key afresh and closes it before returning; no handle is kept between
// calls.
class RegistryPrefBackend : public PrefBackend {
public:
    bool readText(const std::string& section, const std::string& key, std::string& out,
                  size_t maxBytes) override {
        RegKey k;
        if (!openRead(section, k)) return false;
        std::vector<uint8_t> data;
        DWORD type = 0;
        // The limit is maxBytes + 1 so that a text of exactly maxBytes characters still fits with
        // its terminating NUL: for maxBytes 4, "abcd" plus NUL (5 bytes) passes, 6 bytes do not.
        if (!query(k, key, type, data, maxBytes + 1)) return false;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
        // The stored data need not be terminated: the text ends at the first
        // NUL or at the end of the data.
        size_t n = 0;
        while (n < data.size() && data[n]) ++n;
        // Data that passed the size check can still hold more than maxBytes characters when it has
        // no terminator, e.g. five non-NUL bytes for maxBytes 4, so the length is checked again.
        if (n > maxBytes) return false;
        out.assign(reinterpret_cast<const char*>(data.data()), n);
        return true;
    }

    bool writeText(const std::string& section, const std::string& key,
                   const std::string& text) override {
        RegKey k;
        if (!openWrite(section, k)) return false;
        // Anything after an embedded NUL is dropped, since the registry text would end there
        // anyway; the size written counts the terminator.
        std::string t = text.substr(0, text.find('\0'));
        return RegSetValueExA(k.get(), key.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(t.c_str()),
                              static_cast<DWORD>(t.size() + 1)) == ERROR_SUCCESS;
    }

    BinaryReadResult readBinary(const std::string& section, const std::string& key,
                                std::vector<uint8_t>& out, size_t maxBytes) override {
        // A section whose full key path would exceed kMaxRegistryKeyPath is reported apart from a
        // missing value, before any key is opened.
        if (std::string(kRegistryPrefix).size() + section.size() > kMaxRegistryKeyPath)
            return BinaryReadResult::PathTooLong;
        RegKey k;
        if (!openRead(section, k)) return BinaryReadResult::NotFound;
        DWORD type = 0;
        std::vector<uint8_t> data;
        // A value of another type, or larger than maxBytes, reads as NotFound just like a missing
        // one.
        if (!query(k, key, type, data, maxBytes) || type != REG_BINARY)
            return BinaryReadResult::NotFound;
        out = std::move(data);
        return BinaryReadResult::Ok;
    }

    bool writeBinary(const std::string& section, const std::string& key, const uint8_t* data,
                     size_t size) override {
        RegKey k;
        if (!openWrite(section, k)) return false;
        return RegSetValueExA(k.get(), key.c_str(), 0, REG_BINARY, data,
                              static_cast<DWORD>(size)) == ERROR_SUCCESS;
    }

    std::vector<std::string> sections() override {
        std::vector<std::string> out;
        RegKey k;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, prefixKey().c_str(), 0, KEY_READ, k.out()) !=
            ERROR_SUCCESS)
            return out;
        // The index keeps advancing past a name that does not fit, so enumeration stops only at
        // the first other result, normally the end of the subkeys; an unopened prefix key gives an
        // empty list.
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD len = sizeof name;
            LONG r = RegEnumKeyExA(k.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr);
            if (r == ERROR_MORE_DATA) continue;   // longer than 255: not one of ours
            if (r != ERROR_SUCCESS) break;
            out.emplace_back(name, len);
        }
        return out;
    }

    std::vector<PrefValue> values(const std::string& section) override {
        std::vector<PrefValue> out;
        RegKey k;
        if (!openRead(section, k)) return out;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD nameLen = sizeof name, type = 0, size = 0;
            LONG r = RegEnumValueA(k.get(), i, name, &nameLen, nullptr, &type, nullptr, &size);
            if (r == ERROR_MORE_DATA) continue;   // name longer than 255
            if (r != ERROR_SUCCESS) break;
            // Unnamed values and values larger than kMaxPrefValueBytes are skipped; query then
            // reads the data again and skips the value too if it grew in between.
            if (nameLen == 0 || size > kMaxPrefValueBytes) continue;
            PrefValue v;
            v.name.assign(name, nameLen);
            std::vector<uint8_t> data;
            if (!query(k, v.name, type, data, kMaxPrefValueBytes)) continue;
            if (type == REG_SZ || type == REG_EXPAND_SZ) {
                size_t n = 0;
                while (n < data.size() && data[n]) ++n;
                v.type = PrefValue::Type::Text;
                v.text.assign(reinterpret_cast<const char*>(data.data()), n);
            } else if (type == REG_BINARY) {
                v.type = PrefValue::Type::Binary;
                v.bytes = std::move(data);
            } else {
                // Types other than text and binary, such as REG_DWORD, are left out of the list.
                continue;
            }
            out.push_back(std::move(v));
        }
        return out;
    }

    bool deleteSection(const std::string& section) override {
        LONG r = RegDeleteTreeA(HKEY_CURRENT_USER, (kRegistryPrefix + section).c_str());
        // A section that does not exist counts as deleted; the result of the follow-up
        // RegDeleteKeyA on the section key does not change the answer.
        if (r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND) {
            RegDeleteKeyA(HKEY_CURRENT_USER, (kRegistryPrefix + section).c_str());
            return true;
        }
        return false;
    }

private:
    // The parent of all sections is kRegistryPrefix without its final backslash, so the prefix
    // must be non-empty and end in one.
    static std::string prefixKey() {
        std::string p = kRegistryPrefix;
        p.pop_back();   // without the trailing backslash
        return p;
    }

    // Opens with KEY_READ only and fails for a missing section, so reading never creates keys.
    static bool openRead(const std::string& section, RegKey& k) {
        return RegOpenKeyExA(HKEY_CURRENT_USER, (kRegistryPrefix + section).c_str(), 0, KEY_READ,
                             k.out()) == ERROR_SUCCESS;
    }

    // Creates the section key when it is missing (non-volatile, so it is kept across restarts) or
    // opens the existing one for writing.
    static bool openWrite(const std::string& section, RegKey& k) {
        DWORD disposition = 0;
        return RegCreateKeyExA(HKEY_CURRENT_USER, (kRegistryPrefix + section).c_str(), 0,
                               const_cast<char*>(kRegistryKeyClass), REG_OPTION_NON_VOLATILE,
                               KEY_WRITE, nullptr, k.out(), &disposition) == ERROR_SUCCESS;
    }

    // The value's type and data, when it exists and holds at most limit bytes.
    static bool query(const RegKey& k, const std::string& name, DWORD& type,
                      std::vector<uint8_t>& data, size_t limit) {
        // Two-step read: the first call asks only for type and size, so an oversized value is
        // rejected before any buffer is made; the second fills a buffer of that size, and a
        // zero-length value passes a null buffer and yields empty data.
        DWORD size = 0;
        if (RegQueryValueExA(k.get(), name.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            return false;
        if (size > limit) return false;
        data.assign(size, 0);
        DWORD got = size;
        if (RegQueryValueExA(k.get(), name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(),
                             &got) != ERROR_SUCCESS)
            return false;   // changed in between (ERROR_MORE_DATA): treat as missing
        // The second call can report fewer bytes than the first, so the buffer is trimmed to what
        // was actually read.
        data.resize(got);
        return true;
    }
};

}  // namespace

// Every call returns a new, independent back end; they share only the registry itself.
std::unique_ptr<PrefBackend> makeRegistryBackend() {
    return std::make_unique<RegistryPrefBackend>();
}

}  // namespace tavrin
