// The print preview: a window of class "Tavrin Print Preview" that takes the
// main window's place and size while the main window hides, one page at a
// time drawn through a metafile of the printer's page (never a bitmap at the
// printer's resolution), shrunk to 98 % of the room below its toolbar.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "app/print/print_document_win.h"

namespace tavrin::print {

inline constexpr const char* kPreviewClass = "Tavrin Print Preview";
// The toolbar's commands.
enum PreviewCommand : int {
    kPreviewHome = 1, kPreviewBack, kPreviewNext, kPreviewEnd, kPreviewSetup, kPreviewPrint, kPreviewClose
};
inline constexpr int kPreviewToolbarId = 100;

struct PreviewHost {
    HINSTANCE instance = nullptr;
    HWND main = nullptr;
    // "Setup...": the Print dialog again; "Print...": print the shown job.
    std::function<void()> setup;
    std::function<void()> print;
    std::function<void()> closed;   // after the main window is back
};

// Opens the preview of the document on the chosen printer (false with the
// message when no page can be laid out).
bool previewPages(const PreviewHost& host, std::unique_ptr<PrintDocument> document);
// The open preview, or null.
HWND previewWindow();
// The shown page (0-based) and the page count of the open preview.
int64_t previewPage();
// Closes the preview and shows the main window again.
void closePreview();

}  // namespace tavrin::print
