// The first pass over the command line, before the main window exists.
#pragma once

#include <string>

namespace tavrin {

struct StartupArgs {
    bool quitAfterStartup = false;    // "/quit" anywhere (case-sensitive)
    bool calendarPathGiven = false;
    std::string calendarPath;         // cut right after "mydata.bdy", letter case as typed
};

// The argument text of a command line: what follows the first blank after
// ".exe" when the line names the program, else the whole line.
std::string commandLineArgument(const std::string& commandLine);

// outlookSyncActive: conduit/outinst and conduit/outen are both 1. A calendar
// path is refused (with its message) with Outlook syncing on or in portable mode.
StartupArgs parseStartupCommandLine(const std::string& commandLine, bool outlookSyncActive,
                                    bool portableMode);

// The second pass: a web-calendar link is accepted when "webcal://" (any case)
// begins the argument, or follows an opening double quote while the argument
// also ends with one (that closing quote is dropped); at most 255 characters
// are kept. Anything else gives "".
std::string webcalLink(const std::string& argument);

// The second pass: an iCalendar file is named by a double-quoted path longer
// than 4 characters that ends in ".ics" (any case); anything else gives "".
// An argument over 500 characters is ignored.
std::string quotedIcsPath(const std::string& argument);

}  // namespace tavrin
