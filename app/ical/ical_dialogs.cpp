/*
 * Cuts a path at its last backslash or slash to get its folder; a bare file name gives an empty
 * folder.
 */
#include "app/ical/ical_dialogs.h"

namespace tavrin::ical {

std::string folderOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace tavrin::ical
