// The window side of the dialog placements.
#pragma once

#include <windows.h>

namespace tavrin {

// Sizes and moves window (without repainting) to its saved placement, fitted
// to the monitor nearest the main window (the window's top-level owner); the
// result goes to outRect when given. minRect gives the minimum size.
void RestoreWindowPlacement(HWND window, RECT* outRect, const char* name, const RECT* minRect);
// Stores the window's current rectangle under name.
void SaveWindowPlacement(HWND window, const char* name);

}  // namespace tavrin
