// The chosen printer and its device settings (paper, orientation, source),
// kept until the program ends; sending a document's pages to it with the
// "Printing..." window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/print/print_document_win.h"

namespace tavrin::print {

// The printer the dialogs chose and its DEVMODE block.
struct PrinterChoice {
    std::string name;
    std::vector<uint8_t> devMode;
    const DEVMODEA* mode() const {
        return devMode.size() >= sizeof(DEVMODEA) ? reinterpret_cast<const DEVMODEA*>(devMode.data()) : nullptr;
    }
    DEVMODEA* mode() {
        return devMode.size() >= sizeof(DEVMODEA) ? reinterpret_cast<DEVMODEA*>(devMode.data()) : nullptr;
    }
};
PrinterChoice& currentPrinter();

inline constexpr const char* kNoDefaultPrinterMessage = "Could not obtain the default printer name";

// The system's default printer, or "".
std::string defaultPrinterName();
// Every installed printer's name.
std::vector<std::string> installedPrinters();
// Makes `name` the chosen printer and reads its device settings (the driver's
// defaults). False when the printer cannot be opened.
bool choosePrinter(const std::string& name);
// Chooses the default printer unless one is chosen; false (after showing
// "Could not obtain the default printer name") when there is none.
bool ensurePrinter();
// Applies printer/printorient to the chosen printer's settings.
void applyStoredOrientation(int32_t orientation);
// A device context for the chosen printer with its settings (null on failure).
HDC createPrinterDc();

// Sends every page of the document to the chosen printer as "Tavrin print
// job" with the "Printing..." window (its Cancel stops after the current
// page) while `owner` is disabled. Failures are shown with the system's
// error text. True when every page was sent.
bool printPages(HWND owner, PrintDocument& document);

}  // namespace tavrin::print
