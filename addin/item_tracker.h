// Tracking Outlook's item events between sync runs: every added or changed
// appointment is journalled in moddel.trk, and since Outlook reports a
// removal without saying which item went, a removal rewrites current.trk
// from the folder and journals the entry IDs that vanished from it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "addin/ol_model.h"

namespace tavrin {

struct TrackingFiles {
    std::string journal;       // moddel.trk
    std::string current;       // current.trk
    std::string currentOrig;   // current_orig.trk
};

// Log lines of the add-in by level (the add-in's log decides what it keeps).
using AddinLog = std::function<void(int level, const std::string& text)>;

struct CurrentListResult {
    bool complete = false;   // every item of the folder gave its entry ID
    bool written = false;    // current.trk now holds that complete list
};

// Rewrites current.trk with the entry IDs of the folder's items in folder
// order. Only a complete list replaces the file: when an item cannot be read
// or the folder changes meanwhile, the previous list stays.
CurrentListResult writeCurrentList(ol::Folder* folder, const std::string& path, const AddinLog& log);

class ItemTracker : public ol::ItemsSink {
public:
    struct Hooks {
        std::function<bool()> syncRunning;             // events are ignored during a run
        std::function<void()> retryCommandBars;        // one more try at the add-in's buttons
        std::function<ol::FolderPtr()> syncFolder;     // the folder being tracked
        AddinLog log;
    };
    ItemTracker(TrackingFiles files, Hooks hooks) : files_(std::move(files)), hooks_(std::move(hooks)) {}

    void itemAdd(const ol::AppointmentPtr& item) override { addedOrChanged(item, true); }
    void itemChange(const ol::AppointmentPtr& item) override { addedOrChanged(item, false); }
    void itemRemove() override;

private:
    void addedOrChanged(const ol::AppointmentPtr& item, bool added);
    void log(int level, const std::string& text) const {
        if (hooks_.log) hooks_.log(level, text);
    }

    TrackingFiles files_;
    Hooks hooks_;
};

}  // namespace tavrin
