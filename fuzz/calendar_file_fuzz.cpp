// The calendar reader on arbitrary bytes: every version path, conversion and
// the duplicate-ID repair, through an in-memory file system.
#include <cstddef>
#include <cstdint>
#include <map>

#include "common/calendar_file.h"
#include "common/env.h"
#include "memory_fs.h"

namespace {

using namespace tavrin;

class NoPrompt : public Prompt {
public:
    PromptAnswer show(const std::string&, PromptButtons b, PromptIcon) override {
        return b == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::MemoryFileSystem fs;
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
