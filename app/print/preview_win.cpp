/*
 * Shows at most one print preview window, whose state lives in a heap Preview reached through
 * g_preview. previewPages prepares the document against the default printer's context, creates the
 * window and its toolbar and hides the main window. Each page is recorded once into an enhanced
 * metafile made against the printer's context and played, scaled, onto a drawn sheet of paper. The
 * scroll bar, keys and toolbar all move through go, which clamps the page and repaints.
 * closePreview clears g_preview, shows the main window, frees the window, metafile and printer
 * context and calls the host's closed callback last.
 */
#include "app/print/preview_win.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "app/print/printer_win.h"
#include "common/env.h"

namespace tavrin::print {

namespace {

// page is zero-based; picture holds the recorded page whose index is pictureOf, -1 before any page
// is recorded.
struct Preview {
    PreviewHost host;
    std::unique_ptr<PrintDocument> document;
    HWND window = nullptr;
    HWND toolbar = nullptr;
    HDC printer = nullptr;
    int64_t page = 0;
    HENHMETAFILE picture = nullptr;   // the shown page
    int64_t pictureOf = -1;
};
// Null whenever no preview is open; previewProc answers only the window that matches it.
Preview* g_preview = nullptr;

void updateTitle(Preview& p) {
    // The title shows the page one-based.
    char title[96];
    std::snprintf(title, sizeof title, "Tavrin Print Preview - Page %lld of %lld", (long long)p.page + 1,
                  (long long)p.document->pageCount());
    SetWindowTextA(p.window, title);
    // The scroll range runs 0 .. pageCount - 1 with a page size of 1, so a thumb position is a
    // page index; the maximum never drops below 0.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS | SIF_PAGE, 0, int(std::max<int64_t>(0, p.document->pageCount() - 1)),
                  1, int(p.page), 0};
    SetScrollInfo(p.window, SB_VERT, &si, TRUE);
    const int64_t n = p.document->pageCount();
    // Example: with 3 pages on page index 2, Next and End are disabled while Home and Back stay
    // enabled.
    SendMessageA(p.toolbar, TB_ENABLEBUTTON, kPreviewHome, p.page > 0);
    SendMessageA(p.toolbar, TB_ENABLEBUTTON, kPreviewBack, p.page > 0);
    SendMessageA(p.toolbar, TB_ENABLEBUTTON, kPreviewNext, p.page + 1 < n);
    SendMessageA(p.toolbar, TB_ENABLEBUTTON, kPreviewEnd, p.page + 1 < n);
}

// The page as a metafile of the printer's page: drawing commands, not pixels.
HENHMETAFILE pagePicture(Preview& p) {
    // The recording is reused only for the same page; a new page deletes the old one first.
    if (p.pictureOf == p.page && p.picture) return p.picture;
    if (p.picture) DeleteEnhMetaFile(p.picture);
    p.picture = nullptr;
    const PrinterPage& pg = p.document->page();
    // The frame in hundredths of a millimetre.
    RECT frame{0, 0, int(int64_t(pg.printableWidth) * 2540 / std::max(1, pg.dpiX)),
               int(int64_t(pg.printableHeight) * 2540 / std::max(1, pg.dpiY))};
    // The printer's context is the reference, so the document draws in printer units; the
    // description is the application name and the picture's name separated by a null and ended by
    // two.
    HDC meta = CreateEnhMetaFileA(p.printer, nullptr, &frame, "Tavrin\0Preview\0");
    // On failure paint still draws the blank sheet without a page.
    if (!meta) return nullptr;
    p.document->drawPage(meta, p.page);
    p.picture = CloseEnhMetaFile(meta);
    p.pictureOf = p.page;
    return p.picture;
}

void paint(Preview& p, HDC dc) {
    RECT client;
    GetClientRect(p.window, &client);
    RECT bar{};
    GetWindowRect(p.toolbar, &bar);
    // The toolbar's height is read from its window, and the page room starts below it.
    const int top = bar.bottom - bar.top;
    RECT room{0, top, client.right, client.bottom};
    FillRect(dc, &room, GetSysColorBrush(COLOR_APPWORKSPACE));
    const PrinterPage& pg = p.document->page();
    const int w = room.right - room.left, h = room.bottom - room.top;
    if (w <= 0 || h <= 0 || pg.paperWidth <= 0 || pg.paperHeight <= 0) return;
    // The paper at 98 % of the room, its proportions kept, centred.
    const double scale = std::min(0.98 * w / pg.paperWidth, 0.98 * h / pg.paperHeight);
    const int pw = int(pg.paperWidth * scale), ph = int(pg.paperHeight * scale);
    const int x = room.left + (w - pw) / 2, y = room.top + (h - ph) / 2;
    RECT shadow{x + 2, y + 2, x + pw + 2, y + ph + 2};
    FillRect(dc, &shadow, HBRUSH(GetStockObject(BLACK_BRUSH)));
    RECT sheet{x, y, x + pw, y + ph};
    FillRect(dc, &sheet, HBRUSH(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &sheet, HBRUSH(GetStockObject(BLACK_BRUSH)));
    if (HENHMETAFILE pic = pagePicture(p)) {
        // The page is played into the printable area, placed by its offsets on the scaled paper,
        // so margins land where they fall on real paper.
        RECT target{x + int(pg.offsetX * scale), y + int(pg.offsetY * scale),
                    x + int((pg.offsetX + pg.printableWidth) * scale), y + int((pg.offsetY + pg.printableHeight) * scale)};
        PlayEnhMetaFile(dc, pic, &target);
    }
}

void go(Preview& p, int64_t page) {
    page = std::clamp<int64_t>(page, 0, std::max<int64_t>(0, p.document->pageCount() - 1));
    // A clamp that lands on the current page changes nothing and does not repaint.
    if (page == p.page) return;
    p.page = page;
    updateTitle(p);
    InvalidateRect(p.window, nullptr, TRUE);
}

LRESULT CALLBACK previewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages sent while CreateWindowExA runs arrive before window is set, so they find no
    // preview and get default handling.
    Preview* p = g_preview && g_preview->window == hwnd ? g_preview : nullptr;
    switch (msg) {
    case WM_SIZE:
        if (p && p->toolbar) SendMessageA(p->toolbar, TB_AUTOSIZE, 0, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // Erasing is skipped because WM_PAINT fills the room under the toolbar itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (p) paint(*p, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_VSCROLL:
        if (!p) return 0;
        switch (LOWORD(wp)) {
        case SB_LINEUP: case SB_PAGEUP: go(*p, p->page - 1); break;
        case SB_LINEDOWN: case SB_PAGEDOWN: go(*p, p->page + 1); break;
        case SB_TOP: go(*p, 0); break;
        case SB_BOTTOM: go(*p, p->document->pageCount() - 1); break;
        // HIWORD carries the thumb position, which is the page index.
        case SB_THUMBTRACK: case SB_THUMBPOSITION: go(*p, HIWORD(wp)); break;
        }
        return 0;
    case WM_KEYDOWN:
        // Without a preview the key goes on to DefWindowProcA.
        if (!p) break;
        if (wp == VK_NEXT || wp == VK_DOWN) go(*p, p->page + 1);
        else if (wp == VK_PRIOR || wp == VK_UP) go(*p, p->page - 1);
        else if (wp == VK_HOME) go(*p, 0);
        else if (wp == VK_END) go(*p, p->document->pageCount() - 1);
        else if (wp == VK_ESCAPE) closePreview();
        return 0;
    case WM_COMMAND:
        if (!p) return 0;
        switch (LOWORD(wp)) {
        case kPreviewHome: go(*p, 0); break;
        case kPreviewBack: go(*p, p->page - 1); break;
        case kPreviewNext: go(*p, p->page + 1); break;
        case kPreviewEnd: go(*p, p->document->pageCount() - 1); break;
        case kPreviewSetup: {
            // The callback is copied first because closePreview deletes the Preview.
            auto setup = p->host.setup;
            closePreview();
            if (setup) setup();
            break;
        }
        case kPreviewPrint: {
            auto print = p->host.print;
            closePreview();
            if (print) print();
            break;
        }
        case kPreviewClose: closePreview(); break;
        }
        return 0;
    case WM_CLOSE: closePreview(); return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

bool previewPages(const PreviewHost& host, std::unique_ptr<PrintDocument> document) {
    // Opening a new preview closes any open one.
    if (g_preview) closePreview();
    HDC printer = createPrinterDc();
    if (!printer) {
        showMessage(kNoDefaultPrinterMessage, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    // When the document cannot be prepared, the printer context is freed and the no-room message
    // shown.
    if (!document->prepare(printer)) {
        DeleteDC(printer);
        showMessage(kNoPrintableAreaMessage, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    WNDCLASSA wc{};
    // The class is registered once per instance and reused afterwards.
    if (!GetClassInfoA(host.instance, kPreviewClass, &wc)) {
        wc = WNDCLASSA{};
        wc.lpfnWndProc = previewProc;
        wc.hInstance = host.instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hIcon = LoadIconA(host.instance, MAKEINTRESOURCEA(101));
        wc.lpszClassName = kPreviewClass;
        RegisterClassA(&wc);
    }
    auto p = std::make_unique<Preview>();
    p->host = host;
    p->document = std::move(document);
    p->printer = printer;
    g_preview = p.get();
    WINDOWPLACEMENT place{sizeof place};
    GetWindowPlacement(host.main, &place);
    RECT r = place.rcNormalPosition;
    p->window = CreateWindowExA(0, kPreviewClass, "Tavrin Print Preview", WS_OVERLAPPEDWINDOW | WS_VSCROLL,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                host.instance, nullptr);
    // On failure the unique_ptr still owns the Preview and frees it on return.
    if (!p->window) {
        g_preview = nullptr;
        DeleteDC(printer);
        return false;
    }
    p->toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                                 WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_TOP, 0, 0, 0, 0,
                                 p->window, HMENU(INT_PTR(kPreviewToolbarId)), host.instance, nullptr);
    SendMessageA(p->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Zero-sized bitmaps with I_IMAGENONE make the buttons text only.
    SendMessageA(p->toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    static const char* const labels[] = {"Home", "Back", "Next", "End", "Setup...", "Print...", "Close"};
    TBBUTTON buttons[7] = {};
    for (int i = 0; i < 7; ++i) {
        buttons[i].iBitmap = I_IMAGENONE;
        // Commands are kPreviewHome + 0 .. 6 in the order of labels, which WM_COMMAND matches by
        // their named ids.
        buttons[i].idCommand = kPreviewHome + i;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
        // TB_ADDSTRINGA reads a list ended by two nulls, hence the extra '\0'; the temporary lives
        // until the message returns, and the returned index becomes the button's string.
        buttons[i].iString = INT_PTR(SendMessageA(p->toolbar, TB_ADDSTRINGA, 0, LPARAM((std::string(labels[i]) + '\0').c_str())));
    }
    SendMessageA(p->toolbar, TB_ADDBUTTONSA, 7, LPARAM(buttons));
    SendMessageA(p->toolbar, TB_AUTOSIZE, 0, 0);
    updateTitle(*p);
    ShowWindow(p->window, place.showCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    // The main window stays hidden until closePreview shows it again.
    ShowWindow(host.main, SW_HIDE);
    UpdateWindow(p->window);
    // From here only closePreview deletes the Preview.
    p.release();   // owned through g_preview until closePreview
    return true;
}

HWND previewWindow() { return g_preview ? g_preview->window : nullptr; }

// -1 when no preview is open.
int64_t previewPage() { return g_preview ? g_preview->page : -1; }

void closePreview() {
    Preview* p = g_preview;
    if (!p) return;
    // Cleared first, so messages sent while the window is destroyed find no preview and a nested
    // closePreview returns at once.
    g_preview = nullptr;
    ShowWindow(p->host.main, SW_SHOW);
    SetForegroundWindow(p->host.main);
    if (p->window) DestroyWindow(p->window);
    if (p->picture) DeleteEnhMetaFile(p->picture);
    if (p->printer) DeleteDC(p->printer);
    // The closed callback is copied before the delete and runs after everything is freed.
    auto closed = p->host.closed;
    delete p;
    if (closed) closed();
}

}  // namespace tavrin::print
