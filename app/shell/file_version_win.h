// The version resource of the running program.
#pragma once

#include <string>

namespace tavrin {

// The major and minor numbers of the file version (FILEVERSION 1,0,... gives
// 1 and 0) and the "Comments" text of the version strings (the release date;
// empty when missing). False when the program has no version resource.
bool executableFileVersion(int& major, int& minor, std::string& comments);

}  // namespace tavrin
