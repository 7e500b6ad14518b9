// The Google sync helper's request files on arbitrary bytes: the first byte
// picks the request, the rest is its data file. Whatever the bytes, reading
// ends, every record read keeps its counts in step with what it owns, writes
// back as a block, and escaping round-trips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/google/delete_log.h"
#include "app/google/sync_handler.h"
#include "app/google/sync_requests.h"
#include "common/env.h"

namespace {

class NoPrompt : public tavrin::Prompt {
public:
    tavrin::PromptAnswer show(const std::string&, tavrin::PromptButtons, tavrin::PromptIcon) override {
        return tavrin::PromptAnswer::Ok;
    }
};

void checkRecord(const tavrin::StoredEvent& s) {
    if (s.ev.commentLength != int32_t(s.comment.size() + 1)) std::abort();
    if (s.ev.exceptionCount != int32_t(s.exceptions.size())) std::abort();
    if (std::memchr(s.ev.name, 0, sizeof s.ev.name) == nullptr) std::abort();
    std::string out;
    tavrin::google::writeSyncEvent(out, s, 5, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrin;
    using namespace tavrin::google;
    if (size < 1 || size > (1u << 20)) return 0;
    NoPrompt prompt;
    EnvOverride saved;
    env().prompt = &prompt;

    EventTable table;
    StoredEvent base;
    newEvent(base, 3, 4, 2024, -1);
    base.ev.uniqueId = 1;
    base.ev.frequency = Daily;
    base.ev.dailyInterval = 1;
    table.events.push_back(base);

    const int32_t code = 2 + data[0] % 4;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const DateTime now{{6, 15, 2024}, 12, 0, 0};

    // The bare block reader in both modes.
    for (SyncReadMode mode : {SyncReadMode::Add, SyncReadMode::Update}) {
        SyncLineReader in(text, 4096);
        StoredEvent record;
        prepareSyncRecord(record, now);
        if (readSyncEvent(in, record, mode, table, now) == kSyncReadOk) checkRecord(record);
    }

    // The whole request as the handler reads it.
    SyncLineReader in(text, 4096);
    int32_t count = 0;
    if (readRequestHeader(in, code, 7, count)) {
        if (code == AddEvents || code == UpdateEvents) {
            RequestBlocks blocks = readRequestBlocks(
                in, count, code == AddEvents ? SyncReadMode::Add : SyncReadMode::Update, table, now);
            if (blocks.records.size() > size) std::abort();
            for (const StoredEvent& s : blocks.records) checkRecord(s);
        } else if (code == DeleteEventsById) {
            std::vector<int32_t> ids;
            if (readRequestIds(in, count, ids) && ids.size() != size_t(count)) std::abort();
        } else {
            UtcStamp stamp;
            readChangeStamp(in, stamp);
        }
    }

    // The whole answer, with every change kept: the table stays consistent.
    {
        EventTable copy = table;
        SyncRun run;
        std::string skipLog;
        std::string data(text);
        std::string answer = answerGoogleRequest(copy, code, 7, &data, run, [] { return true; }, skipLog);
        if (answer.rfind("STARTRESPONSE:", 0) != 0) std::abort();
        for (const StoredEvent& s : copy.events) {
            if (s.ev.commentLength != int32_t(s.comment.size() + 1)) std::abort();
            if (s.ev.exceptionCount != int32_t(s.exceptions.size())) std::abort();
        }
    }

    std::string plain(text);
    if (unescapeSyncText(escapeSyncText(plain)) != [&] {
            // Escaping writes every line end as CR LF.
            std::string expected;
            for (size_t i = 0; i < plain.size(); ++i) {
                if (plain[i] == '\r' && i + 1 < plain.size() && plain[i + 1] == '\n') ++i;
                expected += (plain[i] == '\r' || plain[i] == '\n') ? std::string("\r\n") : std::string(1, plain[i]);
            }
            return expected;
        }())
        std::abort();
    return 0;
}
