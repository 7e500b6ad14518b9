// What the e-mail tests share: the machine's MAPI flag, a stand-in's log read
// line by line, a folder of their own in the build folder, and the event
// dialog opened on its E-Mail page.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "driver/driver.h"

namespace tavrin::driver {

// Sets "MAPI" under HKLM\SOFTWARE\Microsoft\Windows Messaging Subsystem;
// false when the key could not be made.
bool setMapiFlag(const char* value);
// The file's lines ended by '\n' (a last unfinished line is left out).
std::vector<std::string> fileLines(const std::string& path);
// $TAVRIN_BUILD/<name> as a Windows path, made when missing; "" when
// TAVRIN_BUILD is not set.
std::string buildSubfolder(const std::string& name);
// Selects the first row of the main window's list, opens "Event Information"
// with Edit and clicks its E-Mail tab; the dialog, with the page in page.
// Null (page null too) when the row, the dialog or the tab did not answer.
HWND openEventEmailPage(const Process& p, HWND mainWindow, HWND& page, DWORD milliseconds);

}  // namespace tavrin::driver
