// The Print and Page Setup dialogs: thin procedures over the job, the chosen
// printer and the printer/ settings.
#pragma once

#include <windows.h>

#include <functional>

#include "app/print/print_job.h"

namespace tavrin::print {

enum class PrintDialogResult { Cancel, Print, Preview, PageSetup };

struct PrintDialogHost {
    HINSTANCE instance = nullptr;
    std::function<int(int)> dialogId;    // the dialog's id at the chosen size
    std::function<void(HWND)> help;      // the "printing" help topic
};

// The Print dialog over `job` (kind, detail source and date, range); the
// options go into the settings on Print, Preview and Page Setup. Cancel
// changes nothing. Without a default printer: the message and Cancel.
PrintDialogResult runPrintDialog(HWND owner, const PrintDialogHost& host, PrintJob& job);

enum class PageSetupResult { Cancel, Ok, Print, Preview };
// Page Setup for the chosen printer: paper, source, black and white, margins
// (stored × 1000; margins leaving no room on the paper are refused) and
// orientation, which go into the printer's settings and printer/printorient.
PageSetupResult runPageSetup(HWND owner, const PrintDialogHost& host);

// The printer description lines of the dialog for a printer.
struct PrinterDescription {
    std::string status, type, port, location, comment;
};
PrinterDescription describePrinter(const std::string& name);

}  // namespace tavrin::print
