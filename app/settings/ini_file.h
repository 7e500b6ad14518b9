// The portable preference file "tvprefs.txt": an INI file of [section]
// headers and key=value lines, in the form the platform's private-profile
// functions read and write. A binary block is a line of two hexadecimal digits
// per byte followed by a two-digit checksum (the byte sum modulo 256).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pref_backend.h"

namespace tavrin {

// Files above this size are not read (treated as unreadable: defaults).
constexpr size_t kMaxIniFileBytes = 8u << 20;

// The parsed file. Lines other than sections and entries (comments, blanks)
// are kept so that rewriting the file changes only what was set. Names match
// without regard to case; the first of duplicate sections or keys counts.
class IniDocument {
public:
    static IniDocument parse(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> serialize() const;

    std::optional<std::string> get(const std::string& section, const std::string& key) const;
    // False when the section or key cannot be written as an INI line.
    bool set(const std::string& section, const std::string& key, const std::string& value);
    bool removeSection(const std::string& section);
    std::vector<std::string> sections() const;
    std::vector<std::pair<std::string, std::string>> entries(const std::string& section) const;
    bool empty() const { return lines_.empty(); }

private:
    struct Line {
        enum class Kind { Section, Entry, Other } kind = Kind::Other;
        std::string text;   // the line as written
        std::string name;   // section or key name
        std::string value;  // entry value, unquoted
    };
    // Index of the first header of the section, or npos.
    size_t findSection(const std::string& section) const;
    size_t sectionEnd(size_t header) const;
    std::vector<Line> lines_;
};

// The hex form of a binary block, and back. decode fails on odd length,
// non-hex digits, a wrong checksum or a block above maxBytes.
std::string encodeIniBlock(const uint8_t* data, size_t size);
bool decodeIniBlock(const std::string& text, std::vector<uint8_t>& out, size_t maxBytes);

// The INI back end over a file, read and written through the FileSystem seam
// (every write replaces the file atomically). Outside a batch each operation
// reads the file afresh; inside one the file is read once and written at the end.
class IniPrefBackend : public PrefBackend {
public:
    explicit IniPrefBackend(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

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
    void beginBatch() override;
    bool endBatch() override;

private:
    // The file's content; readable false when it exists but could not be read
    // whole (a sharing violation, a read error, above the size limit). Such a
    // document is empty, so writing it back would shrink the file: writes
    // after a failed read fail instead.
    IniDocument load(bool& readable) const;
    const IniDocument& current();
    bool store(const std::string& section, const std::string& key, const std::string& value);
    bool save(const IniDocument& doc);

    std::string path_;
    int batchDepth_ = 0;
    bool dirty_ = false;
    bool batchReadable_ = true;
    IniDocument batchDoc_;
    IniDocument scratch_;
};

}  // namespace tavrin
