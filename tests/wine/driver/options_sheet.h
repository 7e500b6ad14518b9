// The Options sheet of a running Tavrin: opening it from the main window and
// showing one of its pages through the sheet's own tab.
#pragma once

#include <windows.h>

#include <string>

#include "driver/driver.h"

namespace tavrin::driver {

// The page the sheet shows now.
HWND currentSheetPage(HWND sheet);
// Selects the page with the caption through the sheet's tab; null when the
// sheet has none.
HWND showSheetPage(HWND sheet, const std::string& caption);
// Posts the Options command (40043) to the main window and waits for the
// sheet (in sheet, null when it did not show), then shows the page with the
// caption; null when the sheet or the page is missing.
HWND openOptionsPage(const Process& p, HWND mainWindow, const std::string& caption, HWND& sheet,
                     DWORD milliseconds);

}  // namespace tavrin::driver
