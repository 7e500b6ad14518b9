/*
 * Paints today's month calendar into an off-screen bitmap the size of the primary screen and reads
 * its pixels back in the display's own format. It turns them into bitmap file bytes, writes the
 * file atomically and then makes it the desktop wallpaper. The shell's IActiveDesktop interface is
 * tried first, with SPI_SETDESKWALLPAPER as the fallback. Each failing step warns through
 * showMessage and stops before the wallpaper is touched.
 */
#include "app/print/wallpaper_win.h"

#include <windows.h>
#include <objbase.h>
// The shell's desktop interface is declared only after the internet header.
#include <wininet.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "common/env.h"

namespace tavrin::print {

namespace {

// FormatMessageA allocates the text and LocalFree releases it. An unknown code gives "Unknown
// error N", and the trailing line break the system adds is trimmed.
std::string systemErrorText(DWORD code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string s = n && text ? std::string(text, n) : "Unknown error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

void warn(const std::string& text) { showMessage(text, PromptButtons::Ok, PromptIcon::Warning); }

// Releases the screen DC on every return path of drawWallpaper.
struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ~ScreenDc() { if (dc) ReleaseDC(nullptr, dc); }
};

// The picture's pixels in the display's format, bottom-up.
bool readPixels(HDC screen, HBITMAP bitmap, int32_t width, int32_t height, BitmapImage& image) {
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    image.width = width;
    image.height = height;
    image.planes = 1;
    // Rounds the display's depth up to one a bitmap supports: 15 bits become 16, 18 become 24, and
    // anything above 24 becomes 32.
    image.bitsPerPixel = uint16_t(bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 16 ? 16
                                  : bits <= 24 ? 24 : 32);
    // Only depths of 8 bits or fewer carry a colour table, for example 256 entries at 8 bits and 2
    // at 1 bit.
    const size_t colors = image.bitsPerPixel <= 8 ? (size_t(1) << image.bitsPerPixel) : 0;
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD) + 12, 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = width;
    bi->bmiHeader.biHeight = height;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = image.bitsPerPixel;
    bi->bmiHeader.biCompression = BI_RGB;
    // Example: a 1920-pixel-wide screen at 32 bits has a stride of 7680, so 1080 rows need
    // 8,294,400 bytes.
    const int64_t bytes = bitmapStride(width, image.bitsPerPixel) * height;
    try {
        image.pixels.assign(size_t(bytes), 0);
    } catch (const std::bad_alloc&) {
        warn("writeBMP::Could not allocate memory");
        return false;
    }
    // GetDIBits returns the number of rows it copied, so anything short of the full height fails.
    // For palette depths it also fills the colour table in bi.
    if (GetDIBits(screen, bitmap, 0, UINT(height), image.pixels.data(), bi, DIB_RGB_COLORS) != height) {
        warn("writeBMP::GetDIB error");
        return false;
    }
    image.colorTable.resize(colors);
    for (size_t i = 0; i < colors; ++i) {
        const RGBQUAD& q = bi->bmiColors[i];
        // RGBQUAD holds blue, green and red separately; the table keeps them as 0x00RRGGBB.
        image.colorTable[i] = uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
    }
    return true;
}

// The shell's wallpaper interface: set the file, apply every change.
bool setThroughShell(const std::string& file) {
    // S_FALSE, for a thread that is already initialised, also counts as success and is balanced by
    // CoUninitialize. A thread in another apartment mode is not uninitialised here.
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = false;
    IActiveDesktop* desktop = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveDesktop,
                                   reinterpret_cast<void**>(&desktop))) &&
        desktop) {
        std::wstring wide(MAX_PATH, L'\0');
        // Length -1 converts the terminator too. A path that does not fit MAX_PATH gives 0, so the
        // shell route fails and the system setting is tried.
        int n = MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, &wide[0], MAX_PATH);
        ok = n > 0 && SUCCEEDED(desktop->SetWallpaper(wide.c_str(), 0)) &&
             SUCCEEDED(desktop->ApplyChanges(AD_APPLY_ALL));
        desktop->Release();
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return ok;
}

}  // namespace

bool drawWallpaper(const WallpaperInput& in) {
    ScreenDc screen;
    const int32_t width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    HBITMAP bitmap = screen.dc && width > 0 && height > 0 ? CreateCompatibleBitmap(screen.dc, width, height)
                                                          : nullptr;
    if (!bitmap) {
        // The error text is read first, before the later calls can change the thread's last error.
        warn(systemErrorText(GetLastError()));
        warn("Bitmap too large for wallpaper");
        char text[160];
        std::snprintf(text, sizeof text, "Screen Width = %d\nScreen Height = %d\nBits per Pixel = %d\nColor Planes = %d",
                      width, height, screen.dc ? GetDeviceCaps(screen.dc, BITSPIXEL) : 0,
                      screen.dc ? GetDeviceCaps(screen.dc, PLANES) : 0);
        warn(text);
        return false;
    }
    HDC mem = CreateCompatibleDC(screen.dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT all{0, 0, width, height};
    HBRUSH back = CreateSolidBrush(COLORREF(in.background & 0xFFFFFF));
    FillRect(mem, &all, back);
    DeleteObject(back);
    RECT work{0, 0, width, height};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Example: the default placement 10/10/80/80 on a 1920×1040 work area puts the calendar at
    // 192,104 with a size of 1536×832. The offsets count from the picture's top-left corner.
    views::Rect area = wallpaperCalendarRect(in.placement, work.right - work.left, work.bottom - work.top);
    const Date& today = in.source.today;
    drawMonthCalendar(mem, area, today.month, today.year, in.source, in.fonts, in.showEvents, false);
    // The bitmap is deselected and its DC deleted before readPixels, because GetDIBits needs a
    // bitmap that is not selected into any DC.
    SelectObject(mem, old);
    DeleteDC(mem);

    BitmapImage image;
    bool read = readPixels(screen.dc, bitmap, width, height, image);
    // The pixels now live in image, so the bitmap is freed whether or not reading succeeded.
    DeleteObject(bitmap);
    if (!read) return false;
    std::vector<uint8_t> bytes = bitmapFileBytes(image);
    if (bytes.empty()) {
        warn("Could not retrieve bitmap info");
        return false;
    }
    bool openFailed = false;
    // openFailed tells whether the file could not be created at all, which picks one of the two
    // messages.
    if (!env().fs->writeAtomic(in.file, bytes.data(), bytes.size(), &openFailed)) {
        warn(openFailed ? "Could not create file for writing" : "Could not write in to file");
        return false;
    }
    if (setThroughShell(in.file)) return true;
    // No shell interface: the system's own wallpaper setting, whose result counts.
    return SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(in.file.c_str()),
                                 SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) != FALSE;
}

}  // namespace tavrin::print
