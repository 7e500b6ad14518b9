// The paste reader on arbitrary clipboard bytes: a block that reads must
// write back to a block that reads the same, and paste into a table (every
// event with a new unique ID); anything else must leave nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/editing/event_clipboard.h"
#include "common/env.h"

namespace {

// Answers Ok to every prompt, whatever its buttons.
class NoPrompt : public tavrin::Prompt {
public:
    tavrin::PromptAnswer show(const std::string&, tavrin::PromptButtons, tavrin::PromptIcon) override {
        return tavrin::PromptAnswer::Ok;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrin;
    using namespace tavrin::editing;
    NoPrompt prompt;
    EnvOverride saved;
    env().prompt = &prompt;

    std::vector<StoredEvent> events;
    const BlockError error = readEventBlock(data, size, events);
    // A failed read must leave the output list empty.
    if (error != BlockError::None) {
        if (!events.empty()) std::abort();
        return 0;
    }
    // A read that succeeds must give at least one event.
    if (events.empty()) std::abort();

    EventTable table;
    for (const StoredEvent& s : events) {
        // The stored length counts the NUL, so a comment "ab" must have length 3.
        if (s.ev.commentLength != int32_t(s.comment.size() + 1)) std::abort();
        if (s.ev.exceptionCount != int32_t(s.exceptions.size())) std::abort();
        // name and categories must each end within their own arrays.
        if (std::memchr(s.ev.name, 0, sizeof s.ev.name) == nullptr) std::abort();
        if (std::memchr(s.ev.categories, 0, sizeof s.ev.categories) == nullptr) std::abort();
        if (!recordFieldsValid(s.ev)) std::abort();
        table.events.push_back(s);
    }
    // The indexes 0..count-1 write the whole table back.
    std::vector<int32_t> all;
    for (int32_t i = 0; i < table.count(); ++i) all.push_back(i);
    const std::vector<uint8_t> again = writeEventBlock(table, all);
    std::vector<StoredEvent> reread;
    if (readEventBlock(again.data(), again.size(), reread) != BlockError::None) std::abort();
    if (reread.size() != events.size()) std::abort();
    for (size_t i = 0; i < events.size(); ++i) {
        // Events are compared byte for byte, so every byte of each Event must come back the same.
        if (std::memcmp(&reread[i].ev, &events[i].ev, sizeof(Event)) != 0) std::abort();
        if (reread[i].comment != events[i].comment) std::abort();
    }
    (void)canPasteBlockOnDay(data, size);

    EventTable target;
    // Starting at 10 makes the new IDs checkable: pasting 3 events must leave lastUniqueId at 13.
    target.lastUniqueId = 10;
    const PasteOutcome out = pasteEvents(target, events, Date{2, 29, 2028});
    // Every event read must be pasted, and the ID counter must move by exactly that number.
    if (out.added != int32_t(events.size()) || target.lastUniqueId != 10 + out.added) std::abort();
    return 0;
}
