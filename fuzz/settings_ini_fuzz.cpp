// The portable preference file as outside bytes: parsing, block decoding and
// a full load must never fail, and a load, save and second load must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "app/settings/ini_file.h"
#include "app/settings/preferences.h"
#include "common/env.h"
#include "memory_fs.h"

using namespace tavrin;

namespace {

class SilentPrompt : public Prompt {
public:
    PromptAnswer show(const std::string&, PromptButtons, PromptIcon) override { return PromptAnswer::Ok; }
};

// Aborts so the fuzzer records any broken expectation as a crash.
void check(bool ok) {
    if (!ok) std::abort();
}

// Compares the one field a key is bound to: the accessors are tried int, then text, then block,
// and a key bound to none of them counts as equal.
bool sameKey(const PrefKey& k, AppSettings& a, AppSettings& b) {
    if (int32_t* v = k.intField(a)) return *v == *k.intField(b);
    if (std::string* t = k.textField(a)) return *t == *k.textField(b);
    if (uint8_t* blk = k.blockField(a)) return std::memcmp(blk, k.blockField(b), k.entry->size) == 0;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    std::vector<uint8_t> bytes(data, data + size);

    IniDocument doc = IniDocument::parse(bytes);
    // Serialising and parsing again must give back the same entries for every section of the first
    // parse.
    IniDocument again = IniDocument::parse(doc.serialize());
    for (const std::string& s : doc.sections()) {
        auto entries = doc.entries(s);
        check(entries == again.entries(s));
        for (const auto& e : entries) {
            std::vector<uint8_t> block;
            // A block that decodes is one byte shorter than half its text: 10 characters give 4
            // bytes.
            if (decodeIniBlock(e.second, block, 4096)) check(block.size() == e.second.size() / 2 - 1);
        }
    }

    fuzzing::MemoryFileSystem fs;
    SilentPrompt prompt;
    EnvOverride keep;
    env().fs = &fs;
    env().prompt = &prompt;
    fs.files["tvprefs.txt"] = bytes;

    PrefStore store(nullptr, std::make_unique<IniPrefBackend>("tvprefs.txt"));
    store.setPortableMode(true);
    PreferenceContext ctx;
    AppSettings first;
    LoadAllPreferences(store, first, ctx);
    // ctx gets the window state just loaded before it goes into the save.
    ctx.windowState = first.windows.state;
    // Saving must succeed whatever bytes the file held.
    check(SaveAllPreferences(store, first, ctx));
    AppSettings second;
    LoadAllPreferences(store, second, ctx);
    for (const PrefKey& k : prefKeys()) {
        // Keys with any of these flags are not compared; every other key must read back the same
        // after the save and the reload.
        if (k.has(kPrefLegacy) || k.has(kPrefDirect) || k.has(kPrefWriteOnly) || k.has(kPrefWriteConst))
            continue;
        check(sameKey(k, first, second));
    }
    // The subscription list must also come back with the same count and data.
    check(first.subscriptions.count == second.subscriptions.count);
    check(first.subscriptions.data == second.subscriptions.data);
    return 0;
}
