// Saved placements of the resizable dialogs ("CAT", "FIND", "LCS"): four keys
// "<name>_WL", "_WT", "_WR", "_WB" of section miscprefs, pulled back onto the
// nearest monitor when restored.
#pragma once

#include <cstdint>
#include <string>

#include "pref_store.h"

namespace tavrin {

struct PlacementRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    friend bool operator==(const PlacementRect& a, const PlacementRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
};

// The geometry a placement is fitted to: the full rectangle of the monitor
// nearest the main window and that monitor's work area.
struct MonitorGeometry {
    PlacementRect monitor;
    PlacementRect workArea;
};

// The rectangle a dialog opens with. window is its current rectangle;
// minSize, when given, its minimum width and height (else the current size,
// at least 150 x 150). The stored rectangle (default: the window centred on
// the work area) is raised to the minimum size, cut to the monitor size and
// moved so that at least 80 % of it lies on the monitor horizontally and
// vertically.
PlacementRect placeWindow(PrefStore& store, const std::string& name, const PlacementRect& window,
                          const PlacementRect* minSize, const MonitorGeometry& geometry);

void storeWindowPlacement(PrefStore& store, const std::string& name, const PlacementRect& window);

}  // namespace tavrin
