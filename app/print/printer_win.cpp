/*
 * Keeps the chosen printer and its DEVMODE settings in one static choice that lives until exit,
 * and sends a prepared PrintDocument to it. choosePrinter and ensurePrinter fill the choice,
 * applyStoredOrientation edits it, and createPrinterDc builds a device context from it. printPages
 * prepares the document on that context and sends each page while a "Printing..." window runs.
 * That window's Cancel button and the abort procedure share g_cancelled and g_printing, which are
 * reset for each job.
 */
#include "app/print/printer_win.h"

#include <winspool.h>

#include "common/env.h"

namespace tavrin::print {

namespace {

std::string errorText(DWORD code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // Without a system text the code's number is shown instead; the buffer that FormatMessage
    // allocated is released with LocalFree either way, and trailing line breaks are removed.
    std::string s = n && text ? std::string(text, n) : "Error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The "Printing..." window and its Cancel.
constexpr char kPrintingClass[] = "Tavrin Printing";
constexpr int kCancelId = IDCANCEL;
// Set by Cancel and read by abortProc and printPages; printPages clears it at the start of each
// job.
bool g_cancelled = false;
HWND g_printing = nullptr;

LRESULT CALLBACK printingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wp) == kCancelId && HIWORD(wp) == BN_CLICKED) {
            g_cancelled = true;
            EnableWindow(GetDlgItem(hwnd, kCancelId), FALSE);
        }
        return 0;
    // Swallowing WM_CLOSE keeps the window open until printPages destroys it.
    case WM_CLOSE: return 0;   // only Cancel stops the job
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND createPrintingWindow(HWND owner) {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    // The class is registered only the first time; later jobs reuse it.
    if (!GetClassInfoA(inst, kPrintingClass, &wc)) {
        wc = WNDCLASSA{};
        wc.lpfnWndProc = printingProc;
        wc.hInstance = inst;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
        wc.lpszClassName = kPrintingClass;
        RegisterClassA(&wc);
    }
    // With no owner the window is centred on an assumed 800 by 600 area.
    RECT o{0, 0, 800, 600};
    if (owner) GetWindowRect(owner, &o);
    const int w = 240, h = 120;
    HWND win = CreateWindowExA(WS_EX_DLGMODALFRAME, kPrintingClass, "Printing...",
                               WS_POPUP | WS_CAPTION | WS_VISIBLE, (o.left + o.right - w) / 2,
                               (o.top + o.bottom - h) / 2, w, h, owner, nullptr, inst, nullptr);
    if (!win) return nullptr;
    HFONT gui = HFONT(GetStockObject(DEFAULT_GUI_FONT));
    HWND text = CreateWindowExA(0, "STATIC", "Printing...", WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 14, w - 26, 20,
                                win, nullptr, inst, nullptr);
    HWND cancel = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON,
                                  (w - 80) / 2 - 4, 46, 80, 24, win, HMENU(INT_PTR(kCancelId)), inst, nullptr);
    SendMessageA(text, WM_SETFONT, WPARAM(gui), FALSE);
    SendMessageA(cancel, WM_SETFONT, WPARAM(gui), FALSE);
    UpdateWindow(win);
    return win;
}

BOOL CALLBACK abortProc(HDC, int) {
    // Only the "Printing..." window's messages: the program's own (its tick,
    // alarms, commands) wait until the pages are sent, so nothing re-enters.
    MSG msg;
    // Handles at most 200 messages per call, and only those of the "Printing..." window. It stops
    // early once cancelled, so a Cancel click takes effect on this call.
    for (int n = 0; n < 200 && g_printing && !g_cancelled && PeekMessageA(&msg, g_printing, 0, 0, PM_REMOVE); ++n) {
        if (!IsDialogMessageA(g_printing, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Returning FALSE tells GDI and printPages' loop to stop the job.
    return !g_cancelled;
}

}  // namespace

PrinterChoice& currentPrinter() {
    static PrinterChoice choice;
    return choice;
}

std::string defaultPrinterName() {
    char name[512];
    DWORD size = sizeof name;
    if (!GetDefaultPrinterA(name, &size)) return "";
    return name;
}

std::vector<std::string> installedPrinters() {
    std::vector<std::string> names;
    DWORD needed = 0, count = 0;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    // The first call with no buffer only reports the bytes needed; with none, the list stays
    // empty.
    EnumPrintersA(flags, nullptr, 4, nullptr, 0, &needed, &count);
    if (!needed) return names;
    std::vector<uint8_t> buffer(needed);
    if (!EnumPrintersA(flags, nullptr, 4, buffer.data(), needed, &needed, &count)) return names;
    auto* info = reinterpret_cast<PRINTER_INFO_4A*>(buffer.data());
    // Entries without a name are skipped.
    for (DWORD i = 0; i < count; ++i)
        if (info[i].pPrinterName) names.push_back(info[i].pPrinterName);
    return names;
}

bool choosePrinter(const std::string& name) {
    HANDLE printer = nullptr;
    if (name.empty() || !OpenPrinterA(const_cast<char*>(name.c_str()), &printer, nullptr)) return false;
    // Called with no buffers, it returns the size of the driver's settings block; the second call
    // fills that block with the driver's defaults.
    LONG size = DocumentPropertiesA(nullptr, printer, const_cast<char*>(name.c_str()), nullptr, nullptr, 0);
    std::vector<uint8_t> mode(size > 0 ? size_t(size) : 0);
    bool ok = size > 0 && DocumentPropertiesA(nullptr, printer, const_cast<char*>(name.c_str()),
                                              reinterpret_cast<DEVMODEA*>(mode.data()), nullptr,
                                              DM_OUT_BUFFER) == IDOK;
    // The printer handle is closed before any early return that follows, and the current choice
    // changes only when both calls succeed.
    ClosePrinter(printer);
    if (!ok) return false;
    currentPrinter().name = name;
    currentPrinter().devMode = std::move(mode);
    return true;
}

bool ensurePrinter() {
    // An existing choice, together with any settings already changed on it, is kept.
    if (!currentPrinter().name.empty()) return true;
    std::string name = defaultPrinterName();
    if (name.empty() || !choosePrinter(name)) {
        showMessage(kNoDefaultPrinterMessage, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    return true;
}

void applyStoredOrientation(int32_t orientation) {
    DEVMODEA* m = currentPrinter().mode();
    // Does nothing when no settings were read or the value is neither portrait nor landscape.
    if (!m || (orientation != DMORIENT_PORTRAIT && orientation != DMORIENT_LANDSCAPE)) return;
    m->dmOrientation = short(orientation);
    m->dmFields |= DM_ORIENTATION;
}

HDC createPrinterDc() {
    const PrinterChoice& c = currentPrinter();
    if (c.name.empty()) return nullptr;
    return CreateDCA(nullptr, c.name.c_str(), nullptr, c.mode());
}

bool printPages(HWND owner, PrintDocument& document) {
    HDC dc = createPrinterDc();
    if (!dc) {
        showMessage(errorText(GetLastError()), PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    // Pages are counted on this device context, so prepare must run before the loop reads
    // pageCount.
    if (!document.prepare(dc)) {
        DeleteDC(dc);
        showMessage(kNoPrintableAreaMessage, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    g_cancelled = false;
    if (owner) EnableWindow(owner, FALSE);
    g_printing = createPrintingWindow(owner);
    // Set before StartDocA, so GDI can call abortProc while it spools.
    SetAbortProc(dc, abortProc);
    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = "Tavrin print job";
    bool ok = StartDocA(dc, &info) > 0;
    // The error code is read at once, before later calls can overwrite it.
    DWORD failure = ok ? 0 : GetLastError();
    for (int64_t i = 0; ok && i < document.pageCount(); ++i) {
        // Checked before each page, so a page already started is always finished. Pages sent
        // before Cancel still go out through EndDoc, and the result is false.
        if (!abortProc(dc, 0)) break;   // cancelled: stop after the page sent last
        if (StartPage(dc) <= 0) {
            failure = GetLastError();
            ok = false;
            break;
        }
        document.drawPage(dc, i);
        if (EndPage(dc) <= 0) {
            failure = GetLastError();
            ok = false;
        }
    }
    const bool cancelled = g_cancelled;
    if (ok) EndDoc(dc);
    else AbortDoc(dc);
    // The owner is enabled again before the window is destroyed, so it can take activation back.
    if (owner) EnableWindow(owner, TRUE);
    if (g_printing) DestroyWindow(g_printing);
    g_printing = nullptr;
    DeleteDC(dc);
    if (!ok) showMessage(errorText(failure), PromptButtons::Ok, PromptIcon::Warning);
    if (owner) SetForegroundWindow(owner);
    return ok && !cancelled;
}

}  // namespace tavrin::print
