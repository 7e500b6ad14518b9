// eid.lut on arbitrary bytes through an in-memory file system: a table that
// loads must keep unique IDs below its next ID and survive a save and load;
// anything else must give a new empty table.
#include <cstddef>
#include <cstdint>
#include <set>

#include "addin/record_id_table.h"
#include "common/env.h"
#include "memory_fs.h"

namespace {

class NoPrompt : public tavrin::Prompt {
public:
    tavrin::PromptAnswer show(const std::string&, tavrin::PromptButtons, tavrin::PromptIcon) override {
        return tavrin::PromptAnswer::Ok;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrin;
    fuzzing::MemoryFileSystem fs;
    NoPrompt prompt;
    EnvOverride saved;
    env().fs = &fs;
    env().prompt = &prompt;
    fs.files["eid.lut"].assign(data, data + size);
    fs.files["lastout.snc"] = {'1'};
    RecordIdTable table;
    LutLoad r = loadRecordIdTable("eid.lut", "lastout.snc", table);
    if (r == LutLoad::Failed) return 0;
    if (!table.isLoaded()) __builtin_trap();
    if (r != LutLoad::Loaded && (!table.entries().empty() || fs.files.count("lastout.snc")))
        __builtin_trap();
    std::set<int32_t> ids;
    for (const auto& e : table.entries()) {
        if (e.id < 1 || e.id >= table.nextId() || !ids.insert(e.id).second) __builtin_trap();
        if (e.entryId.size() > 255) __builtin_trap();
    }
    // A new entry gets an ID no entry holds.
    size_t count = table.entries().size();
    int32_t added = table.findOrAddId("FUZZ", 0, 0, 0, 0);
    if (added != 0 && table.entries().size() == count + 1 && ids.count(added)) __builtin_trap();
    if (!saveRecordIdTable("eid.lut", table)) __builtin_trap();
    RecordIdTable again;
    if (loadRecordIdTable("eid.lut", "lastout.snc", again) != LutLoad::Loaded) __builtin_trap();
    return 0;
}
