/*
 * Computes the rectangle a dialog reopens with from four stored edge keys, defaulting each edge to
 * the window centred on the work area. The result is sized between the minimum and the monitor
 * size, then shifted so that it stays mostly on the monitor. storeWindowPlacement writes the same
 * four keys back.
 */
#include "window_placement.h"

#include <algorithm>

namespace tavrin {

namespace {

// trunc(fraction x size) in tenths, as the clamp measures it.
int32_t tenths(int32_t size, int n) {
    // The 64-bit product keeps size times n from overflowing; for example, size 1001 and n 8 give
    // 8008 / 10 = 800.
    return static_cast<int32_t>(static_cast<int64_t>(size) * n / 10);
}

void clampAxis(int32_t& lo, int32_t& hi, int32_t monitorLo, int32_t monitorSize) {
    int32_t size = hi - lo;
    // The window may run past the far edge by at most 20 %. On a monitor spanning 0..1000, a
    // window at 900..1400 (size 500) gets maxLo 600 and is shifted to 600..1100, keeping its size.
    int32_t maxLo = monitorLo + monitorSize - tenths(size, 8);
    if (lo > maxLo) {
        hi -= lo - maxLo;
        lo = maxLo;
    }
    // At most 20 % may hang off the near edge. This check runs after the far-edge one, so it
    // decides when both apply.
    int32_t minLo = monitorLo - tenths(size, 2);
    if (lo < minLo) {
        hi += minLo - lo;
        lo = minLo;
    }
}

}  // namespace

PlacementRect placeWindow(PrefStore& store, const std::string& name, const PlacementRect& window,
                          const PlacementRect* minSize, const MonitorGeometry& g) {
    int32_t minW, minH;
    if (minSize) {
        minW = minSize->width();
        minH = minSize->height();
    } else {
        // Without minSize the current size is the minimum, raised to 150 in each direction.
        minW = std::max<int32_t>(window.width(), 150);
        minH = std::max<int32_t>(window.height(), 150);
    }
    const PlacementRect& m = g.monitor;
    int32_t W = m.width(), H = m.height();

    PlacementRect centred;
    centred.left = g.workArea.left + (g.workArea.width() - window.width()) / 2;
    centred.top = g.workArea.top + (g.workArea.height() - window.height()) / 2;
    centred.right = centred.left + window.width();
    centred.bottom = centred.top + window.height();

    PlacementRect r;
    // Each edge falls back separately, so a single missing key is filled from the centred
    // rectangle.
    r.left = store.ReadPrefInt("miscprefs", name + "_WL", centred.left);
    r.top = store.ReadPrefInt("miscprefs", name + "_WT", centred.top);
    r.right = store.ReadPrefInt("miscprefs", name + "_WR", centred.right);
    r.bottom = store.ReadPrefInt("miscprefs", name + "_WB", centred.bottom);

    // Sizes are worked out in 64 bits: stored values may be anything.
    auto fit = [](int32_t lo, int32_t& hi, int32_t minimum, int32_t maximum) {
        int64_t size = int64_t(hi) - lo;
        if (size < minimum) size = minimum;
        if (size > maximum) size = maximum;
        hi = static_cast<int32_t>(lo + size);
    };
    // Keep the far edges where they can be represented.
    r.left = std::clamp<int32_t>(r.left, m.left - 4 * std::max(W, 1), m.right + 4 * std::max(W, 1));
    r.top = std::clamp<int32_t>(r.top, m.top - 4 * std::max(H, 1), m.bottom + 4 * std::max(H, 1));
    // fit keeps left/top and recomputes right/bottom. If the minimum exceeds the monitor size, the
    // monitor size wins because it is applied second.
    fit(r.left, r.right, minW, W);
    fit(r.top, r.bottom, minH, H);
    clampAxis(r.left, r.right, m.left, W);
    clampAxis(r.top, r.bottom, m.top, H);
    return r;
}

void storeWindowPlacement(PrefStore& store, const std::string& name, const PlacementRect& w) {
    store.WritePrefInt("miscprefs", name + "_WL", w.left);
    store.WritePrefInt("miscprefs", name + "_WT", w.top);
    store.WritePrefInt("miscprefs", name + "_WR", w.right);
    store.WritePrefInt("miscprefs", name + "_WB", w.bottom);
}

}  // namespace tavrin
