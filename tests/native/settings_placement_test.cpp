// Restoring dialog placements onto the monitors that exist now.
#include <gtest/gtest.h>

#include "app/settings/window_placement.h"

namespace tavrin {

// Printer for PlacementRect, so that gtest failure messages show a rectangle as
// (left,top,right,bottom) rather than raw bytes.
void PrintTo(const PlacementRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

// Each geometry is the full monitor rectangle followed by its work area. The expectations below
// centre inside the work area: (1920-400)/2 = 760 and (1040-300)/2 = 370. The hang-off limits are
// measured against the full monitor rectangle.
const MonitorGeometry kPrimary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
const MonitorGeometry kSecond{{1920, 0, 3200, 1024}, {1920, 0, 3200, 984}};

PlacementRect rect(int l, int t, int r, int b) { return PlacementRect{l, t, r, b}; }

// One table row. When hasMin is false the test passes nullptr instead of minSize. The rows show
// that the smallest size is then the current window size, with a floor of 150 in each direction.
struct PlacementCase {
    const char* what;
    PlacementRect stored;       // left == INT32_MIN: nothing stored
    PlacementRect window;
    bool hasMin;
    PlacementRect minSize;
    MonitorGeometry geometry;
    PlacementRect expected;
};

// Lets gtest print a failing case by its description instead of by its bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.what; }

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// Each case stores its placement only if it has one, then places it under the same key, "FIND".
// The result therefore comes from the stored entry or, when there is none, from the window size
// alone.
TEST_P(PlacementTest, Fits) {
    const PlacementCase& c = GetParam();
    PrefStore store;
    if (c.stored.left != INT32_MIN) storeWindowPlacement(store, "FIND", c.stored);
    PlacementRect got = placeWindow(store, "FIND", c.window, c.hasMin ? &c.minSize : nullptr, c.geometry);
    EXPECT_EQ(got, c.expected) << c.what;
}

// Only left is compared with INT32_MIN to mean nothing stored, so the other three fields are
// irrelevant.
const PlacementRect kNone{INT32_MIN, 0, 0, 0};

// Worked limits: a 500-wide window stored at 2500 comes back at 1520..2020, so 100 (20 %) lies
// past the right edge at 1920. On the second monitor the same 20 % hangs past its left edge at
// 1920, giving 1820. Its work area is 1280 x 984, so a centred 400 x 300 window starts at 1920+440
// and 342.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        PlacementCase{"nothing stored: centred on the work area", kNone, rect(0, 0, 400, 300),
                      false, {}, kPrimary, rect(760, 370, 1160, 670)},
        PlacementCase{"inside: unchanged", rect(100, 120, 600, 520), rect(0, 0, 400, 300), false,
                      {}, kPrimary, rect(100, 120, 600, 520)},
        PlacementCase{"monitor gone to the right: 80 % pulled back", rect(2500, 100, 3000, 500),
                      rect(0, 0, 500, 400), false, {}, kPrimary, rect(1520, 100, 2020, 500)},
        PlacementCase{"far left: at most 20 % hangs off", rect(-900, 100, -400, 500),
                      rect(0, 0, 500, 400), false, {}, kPrimary, rect(-100, 100, 400, 500)},
        PlacementCase{"below and above", rect(100, 5000, 600, 5400), rect(0, 0, 500, 400), false,
                      {}, kPrimary, rect(100, 760, 600, 1160)},
        PlacementCase{"above", rect(100, -1000, 600, -600), rect(0, 0, 500, 400), false, {},
                      kPrimary, rect(100, -80, 600, 320)},
        PlacementCase{"smaller than the current size is raised", rect(100, 100, 150, 130),
                      rect(0, 0, 400, 300), false, {}, kPrimary, rect(100, 100, 500, 400)},
        PlacementCase{"without a minimum at least 150", rect(100, 100, 150, 130),
                      rect(0, 0, 100, 100), false, {}, kPrimary, rect(100, 100, 250, 250)},
        PlacementCase{"the given minimum counts", rect(100, 100, 150, 130), rect(0, 0, 400, 300),
                      true, rect(0, 0, 200, 180), kPrimary, rect(100, 100, 300, 280)},
        PlacementCase{"larger than the monitor is cut", rect(0, 0, 5000, 3000),
                      rect(0, 0, 400, 300), false, {}, kPrimary, rect(0, 0, 1920, 1080)},
        PlacementCase{"second monitor: limits are relative to it", rect(100, 100, 600, 500),
                      rect(0, 0, 500, 400), false, {}, kSecond, rect(1820, 100, 2320, 500)},
        PlacementCase{"second monitor, nothing stored", kNone, rect(0, 0, 400, 300), false, {},
                      kSecond, rect(2360, 342, 2760, 642)},
        PlacementCase{"absurd stored values", rect(INT32_MIN + 1, INT32_MAX, INT32_MAX, INT32_MIN),
                      rect(0, 0, 400, 300), false, {}, kPrimary, rect(-384, 840, 1536, 1140)}));

}  // namespace
}  // namespace tavrin
