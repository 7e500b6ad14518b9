// Small helpers shared by the calendar views: rectangles between the portable
// and the GDI form, solid fills, one-pixel lines and frames, the hover tooltip.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/views/month_grid.h"

namespace tavrin::views {

inline RECT toRECT(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
inline Rect toRect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

// Fills r with a solid colour (without creating a brush).
void fillRect(HDC dc, const RECT& r, COLORREF color);
// A one-pixel line from (x1, y1) up to, not including, (x2, y2).
void line(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color);
// A one-pixel frame just inside r.
void frameRect(HDC dc, const RECT& r, COLORREF color);

// The hover tooltip of a view: a tracking tip owned by `owner` for the whole
// of `tool`, with an empty text and lines up to 400 pixels at 96 dpi.
HWND createTrackingTooltip(HWND owner, HWND tool);

}  // namespace tavrin::views
