/*
 * Builds the per-user registry values that make the program open .ics files and webcal links, with
 * the program path quoted in every open command and icon reference. handlerText only supplies the
 * placeholder shown when no handler is described.
 */
#include "default_handlers.h"

namespace tavrin::options {

std::vector<RegistryValue> defaultHandlerValues(const std::string& programPath) {
    // A path holding a quote or a line break cannot be embedded in a quoted command, so no values
    // are returned at all.
    if (programPath.empty() || programPath.find_first_of("\"\r\n") != std::string::npos) return {};
    const std::string quoted = "\"" + programPath + "\"";
    const std::string open = quoted + " \"%1\"";
    const std::string icon = quoted + ",0";
    return {
        {"Software\\Classes\\.ics", "", "Tavrin.ics"},
        {"Software\\Classes\\Tavrin.ics", "", "iCalendar File"},
        {"Software\\Classes\\Tavrin.ics\\DefaultIcon", "", icon},
        {"Software\\Classes\\Tavrin.ics\\shell\\open\\command", "", open},
        {"Software\\Classes\\webcal", "", "URL:webcal Protocol"},
        {"Software\\Classes\\webcal", "URL Protocol", ""},
        {"Software\\Classes\\webcal\\DefaultIcon", "", icon},
        {"Software\\Classes\\webcal\\shell\\open\\command", "", open},
    };
}

std::string handlerText(const std::string& description) {
    return description.empty() ? "<No Default Handler>" : description;
}

}  // namespace tavrin::options
