// The marker files of the sync engine in the data folder. lastout.snc holds
// "1" after a completed sync run; without it (or with anything else in it)
// the next two-way run is a slow sync that re-pairs everything by content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin {

// A marker is a few bytes; anything larger is no marker.
constexpr size_t kMaxMarkerSize = 64;

// Whether the bytes are the completed-run mark: "1", optionally followed by
// blanks or a line end.
bool isCompletedRunMark(const uint8_t* data, size_t size);
// Whether lastout.snc says that the last run completed. A missing, unreadable,
// oversized or damaged marker says no.
bool lastRunCompleted(const std::string& path);
bool writeCompletedRunMark(const std::string& path);

}  // namespace tavrin
