// Where preference values are kept. The store talks to one of these: the
// per-user registry tree on Windows, the INI file "tvprefs.txt" in portable
// mode, or an in-memory tree (tests, and builds without a registry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrin {

// Longest text or block a back end hands out; anything larger counts as
// missing. Real values are far smaller (the largest text key holds 1023
// characters, the subscription block a few kilobytes).
constexpr size_t kMaxPrefValueBytes = 1 << 20;

// A value as the back end holds it. The INI file does not record kinds: every
// value it lists comes back as Text (a binary block shows as its hex form).
struct PrefValue {
    enum class Type { Text, Binary };
    std::string name;
    Type type = Type::Text;
    std::string text;
    std::vector<uint8_t> bytes;
};

enum class BinaryReadResult { Ok, NotFound, PathTooLong };

class PrefBackend {
public:
    virtual ~PrefBackend() = default;

    // Text of (section, key); false when missing, not text, or longer than
    // maxBytes. The result never holds a NUL.
    virtual bool readText(const std::string& section, const std::string& key, std::string& out,
                          size_t maxBytes) = 0;
    virtual bool writeText(const std::string& section, const std::string& key,
                           const std::string& text) = 0;
    // A binary block whole; NotFound also covers a damaged block or one
    // larger than maxBytes.
    virtual BinaryReadResult readBinary(const std::string& section, const std::string& key,
                                        std::vector<uint8_t>& out, size_t maxBytes) = 0;
    virtual bool writeBinary(const std::string& section, const std::string& key,
                             const uint8_t* data, size_t size) = 0;

    // Enumeration and removal, for the switch between the back ends.
    virtual std::vector<std::string> sections() = 0;
    virtual std::vector<PrefValue> values(const std::string& section) = 0;
    virtual bool deleteSection(const std::string& section) = 0;

    // Groups many operations: a file back end reads once and writes once.
    // endBatch reports whether the pending writes reached the store.
    virtual void beginBatch() {}
    virtual bool endBatch() { return true; }
};

// Case-insensitive ASCII comparison, as the registry and profile files match
// section and key names.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
bool equalsNoCase(const std::string& a, const std::string& b);

// Keeps everything in memory. Stands in for the registry where there is none.
class MemoryPrefBackend : public PrefBackend {
public:
    bool readText(const std::string& section, const std::string& key, std::string& out,
                  size_t maxBytes) override;
    bool writeText(const std::string& section, const std::string& key,
                   const std::string& text) override;
    BinaryReadResult readBinary(const std::string& section, const std::string& key,
                                std::vector<uint8_t>& out, size_t maxBytes) override;
    bool writeBinary(const std::string& section, const std::string& key, const uint8_t* data,
                     size_t size) override;
    std::vector<std::string> sections() override;
    std::vector<PrefValue> values(const std::string& section) override;
    bool deleteSection(const std::string& section) override;

    // A test hook: every write fails while set.
    bool failWrites = false;

private:
    using Section = std::map<std::string, PrefValue, NoCaseLess>;
    std::map<std::string, Section, NoCaseLess> tree_;
    std::map<std::string, std::string, NoCaseLess> sectionNames_;
};

// The registry back end of this build: the per-user tree on Windows, an
// in-memory tree elsewhere.
std::unique_ptr<PrefBackend> makeRegistryBackend();

}  // namespace tavrin
