#include "app/views/gdi_draw_win.h"

namespace tavrin::views {

void fillRect(HDC dc, const RECT& r, COLORREF color) {
    COLORREF old = SetBkColor(dc, color);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void line(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void frameRect(HDC dc, const RECT& r, COLORREF color) {
    line(dc, r.left, r.top, r.right - 1, r.top, color);
    line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, color);
    line(dc, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, color);
    line(dc, r.left, r.bottom - 1, r.left, r.top, color);
}

}  // namespace tavrin::views
