// Version resources of the running program and of its companion files.
#pragma once

#include <string>

namespace tavrin {

// The major and minor numbers of the file version (FILEVERSION 1,0,... gives
// 1 and 0) and the "Comments" text of the version strings (the release date;
// empty when missing). False when the program has no version resource.
bool executableFileVersion(int& major, int& minor, std::string& comments);
// The same for any file (the Google helper program, the Outlook add-in).
bool fileVersion(const std::string& path, int& major, int& minor, std::string& comments);

}  // namespace tavrin
