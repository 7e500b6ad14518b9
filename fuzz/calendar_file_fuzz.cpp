// The calendar reader on arbitrary bytes: every version path, conversion and
// the duplicate-ID repair, through an in-memory file system.
#include <cstddef>
#include <cstdint>
#include <map>

#include "common/calendar_file.h"
#include "common/env.h"

namespace {

using namespace tavrin;

class MemoryFs : public FileSystem {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    ReadResult readAll(const std::string& path, std::vector<uint8_t>& out) override {
        auto it = files.find(path);
        if (it == files.end()) return ReadResult::NotFound;
        out = it->second;
        return ReadResult::Ok;
    }
    bool writeAtomic(const std::string& path, const uint8_t* data, size_t size,
                     bool* openFailed) override {
        if (openFailed) *openFailed = false;
        files[path].assign(data, data + size);
        return true;
    }
    bool exists(const std::string& path) override { return files.count(path) != 0; }
    bool isReadOnly(const std::string&) override { return false; }
    bool copyFile(const std::string& src, const std::string& dst, bool failIfExists) override {
        if (!files.count(src) || (failIfExists && files.count(dst))) return false;
        files[dst] = files[src];
        return true;
    }
    bool remove(const std::string& path) override { return files.erase(path) != 0; }
};

class NoPrompt : public Prompt {
public:
    PromptAnswer show(const std::string&, PromptButtons b, PromptIcon) override {
        return b == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFs fs;
    NoPrompt prompt;
    EnvOverride saved;
    env().fs = &fs;
    env().prompt = &prompt;
    fs.files["mydata.bdy"].assign(data, data + size);
    EventTable table;
    if (loadCalendar(table, "mydata.bdy", false)) {
        // Whatever loaded must save and load back to the same table.
        std::vector<uint8_t> image = serializeCalendar(table);
        EventTable again;
        if (!parseBody(image.data() + kHeaderSize, image.size() - kHeaderSize, again) ||
            again.count() != table.count())
            __builtin_trap();
    }
    EventTable body;
    parseBody(data, size, body);
    return 0;
}
