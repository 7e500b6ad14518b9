/*
 * Connects Win32 dialogs to the placement logic. Restoring reads the dialog's rectangle and the
 * geometry of the monitor nearest its top-level owner, lets placeWindow fit the stored rectangle,
 * and moves the window there. Saving stores the current rectangle.
 */
#include "window_placement_win.h"

#include "window_placement.h"

namespace tavrin {

namespace {

PlacementRect fromRect(const RECT& r) { return PlacementRect{r.left, r.top, r.right, r.bottom}; }

MonitorGeometry geometryNear(HWND window) {
    HWND owner = GetAncestor(window, GA_ROOTOWNER);
    // A window that is its own root owner, having no owner, is placed on the primary monitor
    // through the desktop window.
    HMONITOR monitor = (owner && owner != window)
                           ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                           : MonitorFromWindow(GetDesktopWindow(), MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    MonitorGeometry g;
    if (GetMonitorInfoA(monitor, &info)) {
        g.monitor = fromRect(info.rcMonitor);
        g.workArea = fromRect(info.rcWork);
    } else {
        g.monitor = PlacementRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        g.workArea = g.monitor;
    }
    return g;
}

}  // namespace

void RestoreWindowPlacement(HWND window, RECT* outRect, const char* name, const RECT* minRect) {
    RECT current{};
    GetWindowRect(window, &current);
    PlacementRect minSize;
    if (minRect) minSize = fromRect(*minRect);
    PlacementRect r = placeWindow(prefStore(), name, fromRect(current), minRect ? &minSize : nullptr,
                                  geometryNear(window));
    // MoveWindow takes width and height, not right and bottom; FALSE skips the repaint.
    MoveWindow(window, r.left, r.top, r.width(), r.height(), FALSE);
    if (outRect) *outRect = RECT{r.left, r.top, r.right, r.bottom};
}

void SaveWindowPlacement(HWND window, const char* name) {
    RECT r{};
    // Nothing is stored when GetWindowRect fails.
    if (GetWindowRect(window, &r)) storeWindowPlacement(prefStore(), name, fromRect(r));
}

}  // namespace tavrin
