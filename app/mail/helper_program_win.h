// Starting a helper program and waiting for it, shared by the Gmail helper,
// the sound recorder and the Google sync: the program is started by its full
// path (no search of the current folder or the PATH), and a wait on the
// user-interface thread keeps dispatching messages.
#pragma once

#include <windows.h>

#include <string>

namespace tavrin {

// Dispatches the messages waiting for this thread. A WM_QUIT is posted again
// and stops the dispatch: then false.
bool dispatchPendingMessages();

// Starts exe (a full path) with the command line in folder and waits until it
// ends. False, with GetLastError() in error, when it could not start; else
// true with its exit code.
bool runProgramAndWait(const std::string& exe, const std::string& commandLine, const std::string& folder,
                       DWORD& exitCode, DWORD& error);

// The .NET Framework 4 (full profile) is installed.
bool dotNet4Present();

}  // namespace tavrin
