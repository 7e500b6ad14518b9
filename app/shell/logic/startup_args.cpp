/*
 * Reads the raw command line before the main window exists: commandLineArgument cuts off the
 * program path, parseStartupCommandLine picks up "/quit" and a calendar path ending in mydata.bdy,
 * and webcalLink and quotedIcsPath read a subscription link or an .ics file from the argument on
 * the later pass. A refused calendar path is reported through showMessage and leaves
 * calendarPathGiven false.
 */
#include "startup_args.h"

#include <algorithm>
#include <cctype>

#include "common/env.h"

namespace tavrin {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string commandLineArgument(const std::string& commandLine) {
    // Only the first ".exe", in any letter case, counts; a line with none is taken to be all
    // argument.
    size_t exe = upper(commandLine).find(".EXE");
    if (exe == std::string::npos) return commandLine;
    // The blank is looked for after ".exe", so a quoted program path with
    // blanks ("C:\Program Files\...") does not split the argument.
    size_t blank = commandLine.find(' ', exe);
    if (blank == std::string::npos) return "";
    size_t start = commandLine.find_first_not_of(' ', blank);
    return start == std::string::npos ? "" : commandLine.substr(start);
}

StartupArgs parseStartupCommandLine(const std::string& commandLine, bool outlookSyncActive,
                                    bool portableMode) {
    StartupArgs args;
    // Tested on the whole line and before the length limits, so "/quit" still counts on an
    // over-long line.
    args.quitAfterStartup = commandLine.find("/quit") != std::string::npos;
    if (commandLine.size() >= 520) return args;
    std::string arg = commandLineArgument(commandLine);
    if (arg.empty() || arg.size() >= 260) return args;
    if (arg[0] == '"') {
        size_t close = arg.find('"', 1);
        // Only the opening quote and the first closing one go: "x\mydata.bdy" /quit becomes
        // x\mydata.bdy /quit, which the cut below turns into x\mydata.bdy.
        if (close != std::string::npos) arg = arg.substr(1, close - 1) + arg.substr(close + 1);
    }
    static const std::string kName = "MYDATA.BDY";
    size_t at = upper(arg).find(kName);
    if (at == std::string::npos) return args;
    if (outlookSyncActive) {
        showMessage("Mydata.bdy path cannot be specified on the command line when Outlook syncing "
                    "is enabled.\nCommand line option ignored, default path will be used.");
    } else if (portableMode) {
        showMessage("Mydata.bdy path cannot be specified on the command line when running in "
                    "portable mode.");
    } else {
        args.calendarPath = arg.substr(0, at + kName.size());
        args.calendarPathGiven = true;
    }
    return args;
}

std::string quotedIcsPath(const std::string& argument) {
    if (argument.size() > 500) return "";
    size_t open = argument.find('"');
    if (open == std::string::npos) return "";
    size_t close = argument.find('"', open + 1);
    if (close == std::string::npos) return "";
    std::string path = argument.substr(open + 1, close - open - 1);
    // The test is on the text between the first two quotes; ".ics" alone is too short.
    if (path.size() <= 4 || upper(path.substr(path.size() - 4)) != ".ICS") return "";
    return path;
}

std::string webcalLink(const std::string& argument) {
    if (argument.size() > 500) return "";
    size_t at = upper(argument).find("WEBCAL://");
    std::string link;
    if (at == 0) {
        link = argument;
    } else if (at == 1 && argument[0] == '"' && argument.size() >= 2 && argument.back() == '"') {
        link = argument.substr(1, argument.size() - 2);
    } else {
        return "";
    }
    return link.substr(0, 255);
}

}  // namespace tavrin
