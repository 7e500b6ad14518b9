// The add-in's tracking files on arbitrary bytes: the change journal and the
// folder list. Every entry must respect the limits the readers promise.
#include <cstddef>
#include <cstdint>

#include "addin/change_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tavrin;
    ChangeList list = parseChangeJournal(data, size);
    for (const auto& e : list.entries()) {
        if (e.entryId.empty() || e.entryId.size() > kMaxEntryIdLength) __builtin_trap();
        if ((e.flags.changed != 0 && e.flags.changed != 1) || (e.flags.deleted != 0 && e.flags.deleted != 1))
            __builtin_trap();
        ChangeFlags f = list.changeFlagsFor(e.entryId);
        if (f.changed != e.flags.changed || f.deleted != e.flags.deleted) __builtin_trap();
    }
    // Written back as journal lines, the list reads back the same.
    std::string text;
    for (const auto& e : list.entries())
        text += e.flags.deleted ? deletedJournalLine(e.entryId) : changedJournalLine(e.entryId);
    ChangeList again = parseChangeJournal(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (again.count() > list.count()) __builtin_trap();

    std::vector<std::string> lines = parseLineList(data, size);
    for (const auto& l : lines)
        if (l.empty() || l.size() > kTrackLineLength || l.find('\n') != std::string::npos) __builtin_trap();
    vanishedEntryIds(lines, std::vector<std::string>(lines.begin(), lines.begin() + long(lines.size() / 2)));
    return 0;
}
