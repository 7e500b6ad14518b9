/*
 * Provides small GDI drawing helpers and the setup of a view's hover tooltip. Each drawing call
 * selects or sets what it needs and restores the device context's previous state before returning,
 * so callers see no lasting change to the DC. createTrackingTooltip registers the tool window as a
 * tracked tool and scales the tip's maximum width to the screen's dpi.
 */
#include "app/views/gdi_draw_win.h"

#include <commctrl.h>

namespace tavrin::views {

void fillRect(HDC dc, const RECT& r, COLORREF color) {
    COLORREF old = SetBkColor(dc, color);
    // ETO_OPAQUE with no text paints r in the background colour that was just set.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

void line(HDC dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    // The old object is selected back first, because a pen still selected into a DC must not be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void frameRect(HDC dc, const RECT& r, COLORREF color) {
    // right - 1 and bottom - 1 because RECT edges are exclusive. Since LineTo leaves out its end
    // point, each side stops where the next side starts.
    line(dc, r.left, r.top, r.right - 1, r.top, color);
    line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, color);
    line(dc, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, color);
    line(dc, r.left, r.bottom - 1, r.left, r.top, color);
}

HWND createTrackingTooltip(HWND owner, HWND tool) {
    // The tooltip window uses the module instance of its owner.
    HINSTANCE inst = HINSTANCE(GetWindowLongPtrA(owner, GWLP_HINSTANCE));
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               inst, nullptr);
    if (!tip) return nullptr;
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    // TTF_IDISHWND with uId set to the tool's handle makes the whole tool window the tool.
    // TTF_TRACK | TTF_ABSOLUTE leaves positioning to the caller.
    ti.uFlags = TTF_TRACK | TTF_ABSOLUTE | TTF_IDISHWND;
    ti.hwnd = tool;
    ti.uId = UINT_PTR(tool);
    // The text starts empty and is set later.
    ti.lpszText = const_cast<char*>("");
    SendMessageA(tip, TTM_ADDTOOLA, 0, LPARAM(&ti));
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // Scales 400 pixels at 96 dpi to the screen; at 144 dpi, MulDiv gives 600.
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, MulDiv(400, dpi, 96));
    return tip;
}

}  // namespace tavrin::views
