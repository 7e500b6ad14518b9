// The start-with-Windows shortcut.
#pragma once

#include <windows.h>

#include <string>

namespace tavrin {

// "<Startup folder>\Tavrin.lnk", or "" when the folder is unknown.
std::string startupShortcutPath();
// Creates the shortcut to this program (arguments "/quit" with quitAfterBoot)
// when atBoot is on, deletes it otherwise. COM must be initialised.
bool UpdateStartWithWindowsShortcut(bool atBoot, bool quitAfterBoot);

}  // namespace tavrin
