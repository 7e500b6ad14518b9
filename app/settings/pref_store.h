// PrefStore: every preference addressed by section and key, kept either in the
// per-user registry tree or, in portable mode, in "tvprefs.txt" beside the
// program. Reads never fail loudly: a missing or damaged value gives the default.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pref_backend.h"

namespace tavrin {

// "Software\Dorvex Software\Tavrin\CurrentVersion\" + section, under the
// current user's hive.
extern const char* const kRegistryPrefix;
// The class string given to a section key when it is created.
extern const char* const kRegistryKeyClass;
// The portable preference file, in the program's folder.
extern const char* const kPortableFileName;
// A key path (prefix + section) longer than this cannot be read as a block.
constexpr size_t kMaxRegistryKeyPath = 299;

// Parses a leading decimal integer ("42", "-7", " 12abc"); false when the text
// does not begin with one or it does not fit 32 bits.
bool parseLeadingInt(const std::string& text, int32_t& value);

class PrefStore {
public:
    // A store over an in-memory registry tree and no INI file (tests).
    PrefStore();
    PrefStore(std::unique_ptr<PrefBackend> registry, std::unique_ptr<PrefBackend> ini);

    bool portableMode() const { return portable_; }
    // Chooses the back end for every following operation. The INI back end
    // must exist for true.
    void setPortableMode(bool portable) { portable_ = portable && ini_ != nullptr; }
    PrefBackend& registry() { return *registry_; }
    PrefBackend* ini() { return ini_.get(); }
    PrefBackend& active() { return portable_ ? *ini_ : *registry_; }
    void setIni(std::unique_ptr<PrefBackend> ini) { ini_ = std::move(ini); }

    // 1 = the stored text (shorter than size) is in buffer. Otherwise the
    // default is copied (1), unless it does not fit size either: 0 and buffer
    // untouched. A value stored as a block does not count as text.
    int ReadPrefString(const std::string& section, const std::string& key, std::string& buffer,
                       const std::string& defaultText, size_t size);
    bool WritePrefString(const std::string& section, const std::string& key,
                         const std::string& text);

    // The decimal text of the value (at most 49 characters); a text that does
    // not begin with an integer gives the default.
    int32_t ReadPrefInt(const std::string& section, const std::string& key, int32_t defaultValue);
    bool WritePrefInt(const std::string& section, const std::string& key, int32_t value);

    // 1 = a stored block of exactly size bytes was copied into buffer. 2 = none
    // (or a damaged one): the first min(size, defaultSize) bytes of the default
    // are copied unless default and buffer are the same block; no default
    // zero-fills the buffer. 0 = the registry key path is too long.
    int ReadPrefBinary(const std::string& section, const std::string& key, uint8_t* buffer,
                       const uint8_t* defaultBlock, size_t size, size_t defaultSize);
    bool WritePrefBinary(const std::string& section, const std::string& key, const uint8_t* data,
                         size_t size);

    // Holds the active back end's file open (read once, written once) for a
    // run of operations such as the full load or save.
    class Batch {
    public:
        explicit Batch(PrefStore& store) : backend_(store.active()) { backend_.beginBatch(); }
        ~Batch() { if (!ended_) backend_.endBatch(); }
        bool end() { ended_ = true; return backend_.endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    private:
        PrefBackend& backend_;
        bool ended_ = false;
    };

private:
    std::unique_ptr<PrefBackend> registry_;
    std::unique_ptr<PrefBackend> ini_;
    bool portable_ = false;
};

// The application's store. The program configures it at start-up (back ends,
// portable mode); until then it is an empty in-memory tree.
PrefStore& prefStore();

}  // namespace tavrin
