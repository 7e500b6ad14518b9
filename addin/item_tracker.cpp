/*
 * Keeps the tracking files up to date from Outlook's item events while no sync run is active.
 * writeCurrentList reads the entry ID of every folder item and replaces current.trk only when
 * every item could be read and the item count was the same afterwards. ItemTracker writes a
 * journal line to moddel.trk for each added or changed appointment, and an add also appends the ID
 * to current.trk. A remove event does not say which item went, so the tracker copies current.trk
 * to current_orig.trk, rebuilds current.trk, and journals each ID that vanishedEntryIds reports
 * between the old list and the new one.
 */
#include "addin/item_tracker.h"

#include <cstdio>
#include <vector>

#include "addin/change_journal.h"
#include "common/env.h"

namespace tavrin {

namespace {

// Formats up to three ints into a 160-byte buffer, and snprintf cuts off longer output. When a
// pattern has only two conversions, c is passed but ignored.
std::string printf3(const char* pattern, int a, int b, int c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, pattern, a, b, c);
    return buf;
}

}  // namespace

CurrentListResult writeCurrentList(ol::Folder* folder, const std::string& path, const AddinLog& log) {
    auto note = [&](const std::string& text) {
        if (log) log(1, text);
    };
    CurrentListResult result;
    if (!folder) {
        showMessage("WCE: Unable to find calendar folder");
        return result;
    }
    ol::ItemsPtr items;
    if (!folder->getItems(items) || !items) {
        showMessage("WCE: Unable to find calendar folder's items");
        return result;
    }
    int32_t count = 0;
    if (!items->getCount(count)) {
        showMessage(printf3("WCE: Caught Error at line number %d", 3, 0));
        return result;
    }
    std::vector<std::string> ids;
    bool complete = true;
    // Items are 1-based. A missing item or a missing entry ID marks the list incomplete, but the
    // loop goes on, so each bad item gets its own log line.
    for (int32_t i = 1; i <= count; ++i) {
        ol::AppointmentPtr item;
        if (!items->item(i, item) || !item) {
            note(printf3("WCE: NULL Appointment Item found (%d of %d)\n", i, count));
            complete = false;
            continue;
        }
        std::string id;
        if (!item->getEntryId(id) || id.empty()) {
            int32_t now = 0;
            if (!items->getCount(now)) now = 0;
            note(printf3("WCE: Invalid Entry ID Error (%d of %d : %d)\n", i, count, now));
            complete = false;
            // When the collection has shrunk below i, the remaining indexes no longer exist. For
            // example, with count 10 and now 7 at i = 9, reading stops.
            if (now < i) break;
            continue;
        }
        ids.push_back(id);
    }
    // The folder must not have changed size while it was read.
    int32_t after = 0;
    if (!items->getCount(after) || after != count) complete = false;
    result.complete = complete;
    if (!complete) {
        note("WCE: current.trk kept: the folder could not be read completely\n");
        return result;
    }
    std::string text = lineListText(ids);
    bool openFailed = false;
    // If this fails, written stays false, and itemRemove then compares nothing.
    if (!env().fs->writeAtomic(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                               &openFailed)) {
        showMessage("Failed to open file for writing: '" + path + "'");
        return result;
    }
    result.written = true;
    return result;
}

// itemAdd and itemChange both end up here. `added` only chooses the messages and whether the ID
// also goes to current.trk. Items whose class is not kClassAppointment are ignored, and so are
// items with no entry ID yet.
void ItemTracker::addedOrChanged(const ol::AppointmentPtr& item, bool added) {
    if (hooks_.syncRunning && hooks_.syncRunning()) return;
    // The buttons are retried on every event, before the item is checked, so even an item that is
    // then ignored gives one more try.
    if (hooks_.retryCommandBars) hooks_.retryCommandBars();
    if (!item) return;
    int32_t cls = 0;
    if (!item->getClass(cls) || cls != ol::kClassAppointment) return;
    std::string id;
    if (!item->getEntryId(id) || id.empty()) {
        showMessage(added ? "failed to get EntryID error 1" : "failed to get EntryID error 2");
        return;
    }
    // IDs longer than kMaxEntryIdLength are refused before either file is touched.
    if (id.size() > kMaxEntryIdLength) {
        showMessage(added ? "entryid too long 1" : "entryid too long 2");
        return;
    }
    std::string line = changedJournalLine(id);
    if (!appendToFile(files_.journal, line)) {
        showMessage(added ? "append error 1" : "append error 2");
        return;
    }
    // Only an added item is appended to current.trk, so a later removal finds it in the old list
    // without a full rescan.
    if (added && !appendToFile(files_.current, id + "\n"))
        showMessage("ACE: Failed to open file for writing: '" + files_.current + "'");
    log(2, added ? "Found an Appointment Being Added:" : "Found an Appointment Being Changed");
    log(2, "\tAppended to moddel.trk:\n" + line + "\n");
}

void ItemTracker::itemRemove() {
    if (hooks_.syncRunning && hooks_.syncRunning()) return;
    if (hooks_.retryCommandBars) hooks_.retryCommandBars();
    // The order matters. The old list is saved as current_orig.trk before writeCurrentList
    // replaces current.trk, which leaves the two lists for the comparison below. Any earlier copy
    // is removed first.
    FileSystem& fs = *env().fs;
    fs.remove(files_.currentOrig);
    fs.copyFile(files_.current, files_.currentOrig, false);
    ol::FolderPtr folder = hooks_.syncFolder ? hooks_.syncFolder() : nullptr;
    CurrentListResult rewritten = writeCurrentList(folder.get(), files_.current, hooks_.log);
    // Only a complete new list tells which items went; a partial one would
    // report every item it missed as deleted.
    if (!rewritten.written) return;
    std::vector<std::string> before, now;
    readLineList(files_.currentOrig, before);
    readLineList(files_.current, now);
    // IDs are journalled one at a time. A too-long ID or a failed append stops the loop, and the
    // IDs after it go unjournalled.
    for (const auto& id : vanishedEntryIds(before, now)) {
        log(1, "Found a Deleted Appointment: " + id + "\n");
        if (id.size() > kMaxEntryIdLength) {
            showMessage("entryid too long 3");
            return;
        }
        if (!appendToFile(files_.journal, deletedJournalLine(id))) {
            showMessage("append error 3");
            return;
        }
    }
}

}  // namespace tavrin
