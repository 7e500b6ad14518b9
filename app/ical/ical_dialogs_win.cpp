/*
 * Each function fills a FileDialogRequest for an iCalendar file and hands it to
 * chooseFileWithDialog, which shows the dialog and returns the chosen path.
 */
#include "app/ical/ical_dialogs.h"

#include <iterator>

#include "common/file_dialog_win.h"

namespace tavrin::ical {

namespace {

// Pairs of display text and pattern, in the order the dialog lists them.
const char* const kFilters[] = {"iCalendar (*.ics)", "*.ics", "All (*.*)", "*.*"};

}  // namespace

bool askSaveIcsPath(void* owner, const std::string& defaultPath, std::string& chosen) {
    FileDialogRequest r;
    r.owner = owner;
    r.save = true;
    r.title = "Save iCalendar File As";
    r.filters.assign(std::begin(kFilters), std::end(kFilters));
    r.defaultExtension = "ICS";
    r.initialFolder = folderOf(defaultPath);
    // The name is whatever follows the folder and its separator. For example, "C:\Cal\Trip.ics"
    // gives the folder "C:\Cal" and the name "Trip.ics".
    r.initialName = defaultPath.substr(r.initialFolder.size() +
                                       (r.initialFolder.size() < defaultPath.size() ? 1 : 0));
    return chooseFileWithDialog(r, chosen);
}

bool askOpenIcsPath(void* owner, const std::string& folder, std::string& chosen) {
    FileDialogRequest r;
    r.owner = owner;
    r.title = "Browse for iCalendar File";
    r.filters.assign(std::begin(kFilters), std::end(kFilters));
    r.initialFolder = folder;
    return chooseFileWithDialog(r, chosen);
}

}  // namespace tavrin::ical
