// Where the sync engine's entries go. The engine's run writes them to its log
// file; tests keep them in memory. Warnings set the run's warning flag,
// informational entries do not.
#pragma once

#include <string>
#include <vector>

namespace tavrin {

class ConduitLog {
public:
    virtual ~ConduitLog() = default;
    virtual void info(const std::string& text) = 0;
    virtual void warning(const std::string& text) = 0;
};

// Keeps every entry; used by tests and as the engine's run buffer.
class MemoryConduitLog : public ConduitLog {
public:
    struct Entry {
        bool warning;
        std::string text;
    };
    std::vector<Entry> entries;
    void info(const std::string& text) override { entries.push_back({false, text}); }
    void warning(const std::string& text) override { entries.push_back({true, text}); }
    bool hasWarning() const {
        for (const auto& e : entries)
            if (e.warning) return true;
        return false;
    }
};

}  // namespace tavrin
