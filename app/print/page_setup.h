// The Page Setup dialog's rules: margins as they are shown and typed, and
// which paper of the driver's list is selected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/print/page_geometry.h"

namespace tavrin::print {

// A margin in thousandths of an inch as the dialog shows it: inches with two
// decimals ("1.00").
std::string marginText(int32_t thousandths);
// A typed margin: a decimal number of inches (surrounding blanks allowed),
// stored × 1000 and rounded. Nothing for text that is no number, a negative
// value or one beyond 1000 inches.
std::optional<int32_t> parseMarginText(const std::string& text);

// One paper the printer driver reports: its code, size in tenths of a
// millimetre, and name (at most 64 characters).
struct PaperEntry {
    int32_t code = 0;
    int32_t width = 0, length = 0;
    std::string name;
};
// The entry to select: the one whose code is the current code, else the one
// of the current size, else the first (-1 for an empty list).
int32_t choosePaper(const std::vector<PaperEntry>& papers, int32_t code, int32_t width, int32_t length);

// Whether "Print Black and White" is forced: the printer reports fewer than
// three colours.
inline bool blackAndWhiteForced(int32_t colours) { return colours < 3; }

// The orientation codes of the printer's settings and printer/printorient.
inline constexpr int32_t kPortrait = 1;
inline constexpr int32_t kLandscape = 2;

}  // namespace tavrin::print
