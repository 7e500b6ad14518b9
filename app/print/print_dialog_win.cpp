/*
 * Runs the modal Print and Page Setup dialogs over the print job, the chosen printer and the
 * printer settings. Each dialog procedure keeps its per-run data (host, job, result) in DWLP_USER.
 * It fills the controls from the job, the settings and the driver on WM_INITDIALOG. On an
 * accepting button it copies the controls back and checks them, and it ends with a result other
 * than Cancel only when every check passes. Page Setup edits a copy of the printer's DEVMODE and
 * keeps it only once the driver has accepted it through DocumentProperties.
 */
#include "app/print/print_dialog_win.h"

#include <commctrl.h>
#include <commdlg.h>
#include <winspool.h>

#include <cstring>
#include <vector>

#include "app/print/page_setup.h"
#include "app/print/printer_win.h"
#include "app/settings/app_settings.h"
#include "common/env.h"
#include "resources/dialogs/print_ids.h"

namespace tavrin::print {

namespace {

// Per-run state of the Print dialog. It lives on runPrintDialog's stack and is reached through
// DWLP_USER. result stays Cancel unless an accepting button passes acceptPrintDialog.
struct PrintDialogData {
    const PrintDialogHost* host = nullptr;
    PrintJob* job = nullptr;
    PrintDialogResult result = PrintDialogResult::Cancel;
};

// Indexed by PrintKind, so PrintKind(i) and kKindIds[i] name the same choice. chosenKind and
// initPrintDialog rely on this order.
const int kKindIds[] = {IDC_PRINT_LIST, IDC_PRINT_DETAILS, IDC_PRINT_DAY,
                        IDC_PRINT_WEEK, IDC_PRINT_MONTH, IDC_PRINT_YEAR};

bool checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
void check(HWND dlg, int id, bool on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

// An invalid date is not sent, so the picker keeps whatever it already shows.
void setDate(HWND dlg, int id, const Date& d) {
    if (!isValidDate(d)) return;
    SYSTEMTIME st{};
    st.wYear = WORD(d.year);
    st.wMonth = WORD(d.month);
    st.wDay = WORD(d.day);
    SendDlgItemMessageA(dlg, id, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
}

// A picker without a valid date yields an empty Date. Note that the fields are built in month,
// day, year order.
Date getDate(HWND dlg, int id) {
    SYSTEMTIME st{};
    if (SendDlgItemMessageA(dlg, id, DTM_GETSYSTEMTIME, 0, LPARAM(&st)) != GDT_VALID) return {};
    return {st.wMonth, st.wDay, st.wYear};
}

// Falls back to Month when no kind button is checked.
PrintKind chosenKind(HWND dlg) {
    for (int i = 0; i < 6; ++i)
        if (checked(dlg, kKindIds[i])) return PrintKind(i);
    return PrintKind::Month;
}

// Only the options of the chosen kind stay enabled. The From/To range is enabled for every
// calendar kind.
void enableForKind(HWND dlg) {
    const PrintKind k = chosenKind(dlg);
    struct { int id; bool on; } items[] = {
        {IDC_PRINT_LIST_FONT, k == PrintKind::List}, {IDC_PRINT_GRIDLINES, k == PrintKind::List},
        {IDC_PRINT_SHADE, k == PrintKind::List},     {IDC_PRINT_SHADE_COLOR, k == PrintKind::List},
        {IDC_PRINT_SELECTED_ONLY, k == PrintKind::List},
        {IDC_PRINT_DETAIL_FONT, k == PrintKind::Details}, {IDC_PRINT_DET_SELECTED, k == PrintKind::Details},
        {IDC_PRINT_DET_DISPLAYED, k == PrintKind::Details}, {IDC_PRINT_DET_ON_DATE, k == PrintKind::Details},
        {IDC_PRINT_DET_DATE, k == PrintKind::Details},
        {IDC_PRINT_DAY_EVENTS, k == PrintKind::Day},     {IDC_PRINT_WEEK_EVENTS, k == PrintKind::Week},
        {IDC_PRINT_MONTH_EVENTS, k == PrintKind::Month}, {IDC_PRINT_YEAR_EVENTS, k == PrintKind::Year},
        {IDC_PRINT_FROM, isCalendarKind(k)},             {IDC_PRINT_TO, isCalendarKind(k)},
    };
    for (const auto& it : items) EnableWindow(GetDlgItem(dlg, it.id), it.on);
}

// With no selection, the name stays empty and describePrinter returns empty lines, which blank the
// description fields.
void showDescription(HWND dlg) {
    char name[512] = "";
    int sel = int(SendDlgItemMessageA(dlg, IDC_PRINT_PRINTER, CB_GETCURSEL, 0, 0));
    if (sel >= 0) SendDlgItemMessageA(dlg, IDC_PRINT_PRINTER, CB_GETLBTEXT, WPARAM(sel), LPARAM(name));
    PrinterDescription d = describePrinter(name);
    SetDlgItemTextA(dlg, IDC_PRINT_STATUS, d.status.c_str());
    SetDlgItemTextA(dlg, IDC_PRINT_TYPE, d.type.c_str());
    SetDlgItemTextA(dlg, IDC_PRINT_PORT, d.port.c_str());
    SetDlgItemTextA(dlg, IDC_PRINT_LOCATION, d.location.c_str());
    SetDlgItemTextA(dlg, IDC_PRINT_COMMENT, d.comment.c_str());
}

std::string chosenPrinterName(HWND dlg) {
    char name[512] = "";
    int sel = int(SendDlgItemMessageA(dlg, IDC_PRINT_PRINTER, CB_GETCURSEL, 0, 0));
    if (sel >= 0) SendDlgItemMessageA(dlg, IDC_PRINT_PRINTER, CB_GETLBTEXT, WPARAM(sel), LPARAM(name));
    return name;
}

// Returns false when ensurePrinter fails. The procedure then ends the dialog with result still
// Cancel.
bool initPrintDialog(HWND dlg, PrintDialogData& d) {
    if (!ensurePrinter()) return false;
    for (const std::string& name : installedPrinters())
        SendDlgItemMessageA(dlg, IDC_PRINT_PRINTER, CB_ADDSTRING, 0, LPARAM(name.c_str()));
    int at = int(SendDlgItemMessageA(dlg, IDC_PRINT_PRINTER, CB_FINDSTRINGEXACT, WPARAM(-1),
                                     LPARAM(currentPrinter().name.c_str())));
    // If the current printer is not in the list, the first entry is selected instead.
    SendDlgItemMessageA(dlg, IDC_PRINT_PRINTER, CB_SETCURSEL, WPARAM(at < 0 ? 0 : at), 0);
    showDescription(dlg);
    const AppSettings::Printer& s = appSettings().printer;
    const PrintJob& job = *d.job;
    // CheckRadioButton covers the whole id range, IDC_PRINT_LIST through IDC_PRINT_YEAR, which
    // also holds non-kind controls. The loop below sets each kind button on its own.
    CheckRadioButton(dlg, IDC_PRINT_LIST, IDC_PRINT_YEAR, kKindIds[int(job.kind)]);
    // The kinds are one group although other controls stand between them.
    for (int id : kKindIds) check(dlg, id, id == kKindIds[int(job.kind)]);
    check(dlg, IDC_PRINT_GRIDLINES, s.listgrids != 0);
    check(dlg, IDC_PRINT_SHADE, s.listshade != 0);
    check(dlg, IDC_PRINT_SELECTED_ONLY, s.printselected != 0);
    const int detailIds[] = {IDC_PRINT_DET_SELECTED, IDC_PRINT_DET_DISPLAYED, IDC_PRINT_DET_ON_DATE};
    // The detail buttons follow DetailSource's order: Selected 0, Displayed 1, OnDate 2.
    for (int i = 0; i < 3; ++i) check(dlg, detailIds[i], int(job.details) == i);
    check(dlg, IDC_PRINT_DAY_EVENTS, s.dyinev != 0);
    check(dlg, IDC_PRINT_WEEK_EVENTS, s.wkinev != 0);
    check(dlg, IDC_PRINT_MONTH_EVENTS, s.mtinev != 0);
    check(dlg, IDC_PRINT_YEAR_EVENTS, s.yrinev != 0);
    setDate(dlg, IDC_PRINT_DET_DATE, job.detailDate);
    setDate(dlg, IDC_PRINT_FROM, job.from);
    setDate(dlg, IDC_PRINT_TO, job.to);
    enableForKind(dlg);
    return true;
}

// Print, Preview and Page Setup: store the options, check the range and the printer.
bool acceptPrintDialog(HWND dlg, PrintDialogData& d) {
    // Works on a copy of the job, then writes it back to *d.job before the range and printer
    // checks. A refused check therefore still leaves the new options in the job and the settings,
    // and the dialog stays open.
    PrintJob job = *d.job;
    job.kind = chosenKind(dlg);
    job.details = checked(dlg, IDC_PRINT_DET_ON_DATE)     ? DetailSource::OnDate
                  : checked(dlg, IDC_PRINT_DET_DISPLAYED) ? DetailSource::Displayed
                                                          : DetailSource::Selected;
    job.detailDate = getDate(dlg, IDC_PRINT_DET_DATE);
    job.from = getDate(dlg, IDC_PRINT_FROM);
    job.to = getDate(dlg, IDC_PRINT_TO);
    AppSettings::Printer& s = appSettings().printer;
    s.listgrids = checked(dlg, IDC_PRINT_GRIDLINES);
    s.listshade = checked(dlg, IDC_PRINT_SHADE);
    s.printselected = checked(dlg, IDC_PRINT_SELECTED_ONLY);
    s.dyinev = checked(dlg, IDC_PRINT_DAY_EVENTS);
    s.wkinev = checked(dlg, IDC_PRINT_WEEK_EVENTS);
    s.mtinev = checked(dlg, IDC_PRINT_MONTH_EVENTS);
    s.yrinev = checked(dlg, IDC_PRINT_YEAR_EVENTS);
    *d.job = job;
    if (isCalendarKind(job.kind) && !validCalendarRange(job.from, job.to)) {
        showMessage(kInvalidRangeMessage, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    const std::string name = chosenPrinterName(dlg);
    // Switches the printer only when the combo names a different one. A failed switch keeps the
    // dialog open.
    if (name != currentPrinter().name && !choosePrinter(name)) {
        showMessage(kNoDefaultPrinterMessage, PromptButtons::Ok, PromptIcon::Warning);
        return false;
    }
    return true;
}

// The block must hold at least a LOGFONTA's bytes. The face name is terminated so that a stored
// name without a terminator cannot run on. The block changes only when the user confirms.
void chooseFontFor(HWND dlg, FontBlock& block) {
    LOGFONTA lf;
    std::memcpy(&lf, block.data(), sizeof lf);
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = dlg;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    if (ChooseFontA(&cf)) std::memcpy(block.data(), &lf, sizeof lf);
}

void chooseShadeColor(HWND dlg) {
    // Static, so the custom colours picked here last for the rest of the process.
    static COLORREF custom[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = dlg;
    // The mask keeps the red, green and blue bytes and drops the top byte of the stored value.
    cc.rgbResult = COLORREF(appSettings().printer.listshadecolor & 0xFFFFFF);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (ChooseColorA(&cc)) appSettings().printer.listshadecolor = int32_t(cc.rgbResult);
}

// Makes the combo's printer the current one first. It returns silently if that fails or if the
// printer has no DEVMODE or cannot be opened.
void printerProperties(HWND dlg) {
    const std::string name = chosenPrinterName(dlg);
    if (name != currentPrinter().name && !choosePrinter(name)) return;
    PrinterChoice& c = currentPrinter();
    HANDLE printer = nullptr;
    if (!c.mode() || !OpenPrinterA(const_cast<char*>(c.name.c_str()), &printer, nullptr)) return;
    std::vector<uint8_t> out(c.devMode.size());
    // DM_IN_PROMPT shows the driver's own dialog. The result, the same size as the current
    // DEVMODE, replaces it only on IDOK.
    if (DocumentPropertiesA(dlg, printer, const_cast<char*>(c.name.c_str()), reinterpret_cast<DEVMODEA*>(out.data()),
                            c.mode(), DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT) == IDOK)
        c.devMode = out;
    ClosePrinter(printer);
}

INT_PTR CALLBACK printDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // This is null before WM_INITDIALOG stores the pointer. Only the WM_COMMAND branch
    // dereferences it.
    auto* d = reinterpret_cast<PrintDialogData*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        d = reinterpret_cast<PrintDialogData*>(lp);
        if (!initPrintDialog(dlg, *d)) EndDialog(dlg, 0);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        // Kind buttons are handled by hand, since they are not one contiguous radio group.
        if (id >= IDC_PRINT_LIST && id <= IDC_PRINT_YEAR) {
            for (int k : kKindIds) check(dlg, k, k == id);
            enableForKind(dlg);
            return TRUE;
        }
        switch (id) {
        case IDC_PRINT_PRINTER:
            if (HIWORD(wp) == CBN_SELCHANGE) showDescription(dlg);
            return TRUE;
        case IDC_PRINT_PROPERTIES: printerProperties(dlg); return TRUE;
        case IDC_PRINT_LIST_FONT: chooseFontFor(dlg, appSettings().fonts.printList); return TRUE;
        case IDC_PRINT_DETAIL_FONT: chooseFontFor(dlg, appSettings().fonts.printDetails); return TRUE;
        case IDC_PRINT_SHADE_COLOR: chooseShadeColor(dlg); return TRUE;
        case IDC_PRINT_HELP:
            if (d->host->help) d->host->help(dlg);
            return TRUE;
        case IDOK:
        case IDC_PRINT_PREVIEW:
        case IDC_PRINT_PAGE_SETUP:
            // A refused check keeps the dialog open, and the result stays as it was.
            if (!acceptPrintDialog(dlg, *d)) return TRUE;
            d->result = id == IDOK ? PrintDialogResult::Print
                        : id == IDC_PRINT_PREVIEW ? PrintDialogResult::Preview
                                                  : PrintDialogResult::PageSetup;
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

// ---- Page Setup -----------------------------------------------------------------------

struct PageSetupData {
    // papers and bins are kept in the same order as the entries of the size and source combos.
    // acceptPageSetup maps the combo selections back through them.
    const PrintDialogHost* host = nullptr;
    PageSetupResult result = PageSetupResult::Cancel;
    std::vector<PaperEntry> papers;
    std::vector<WORD> bins;
};

const int kMarginIds[] = {IDC_SETUP_LEFT, IDC_SETUP_TOP, IDC_SETUP_RIGHT, IDC_SETUP_BOTTOM};

void initPageSetup(HWND dlg, PageSetupData& d) {
    PrinterChoice& c = currentPrinter();
    const char* name = c.name.c_str();
    const DEVMODEA* m = c.mode();
    // Papers: codes, names (64 characters) and sizes in tenths of a millimetre.
    int n = DeviceCapabilitiesA(name, nullptr, DC_PAPERS, nullptr, nullptr);
    if (n > 0 && n < 4096) {
        // One spare element beyond the count.
        std::vector<WORD> codes(size_t(n) + 1);
        std::vector<char> names(size_t(n) * 64 + 64, '\0');
        std::vector<POINT> sizes(size_t(n) + 1);
        DeviceCapabilitiesA(name, nullptr, DC_PAPERS, reinterpret_cast<char*>(codes.data()), nullptr);
        DeviceCapabilitiesA(name, nullptr, DC_PAPERNAMES, names.data(), nullptr);
        DeviceCapabilitiesA(name, nullptr, DC_PAPERSIZE, reinterpret_cast<char*>(sizes.data()), nullptr);
        for (int i = 0; i < n; ++i) {
            PaperEntry e;
            e.code = codes[size_t(i)];
            e.width = sizes[size_t(i)].x;
            e.length = sizes[size_t(i)].y;
            // Each name takes a 64-character slot that need not be terminated, so strnlen stops at
            // the slot's end.
            e.name.assign(&names[size_t(i) * 64], strnlen(&names[size_t(i) * 64], 64));
            SendDlgItemMessageA(dlg, IDC_SETUP_SIZE, CB_ADDSTRING, 0, LPARAM(e.name.c_str()));
            d.papers.push_back(e);
        }
    }
    // With no DEVMODE the lookup gets zeros for the code, width and length.
    int sel = choosePaper(d.papers, m ? m->dmPaperSize : 0, m ? m->dmPaperWidth : 0, m ? m->dmPaperLength : 0);
    SendDlgItemMessageA(dlg, IDC_SETUP_SIZE, CB_SETCURSEL, WPARAM(sel), 0);
    int b = DeviceCapabilitiesA(name, nullptr, DC_BINS, nullptr, nullptr);
    if (b > 0 && b < 1024) {
        d.bins.resize(size_t(b));
        std::vector<char> names(size_t(b) * 24 + 24, '\0');
        DeviceCapabilitiesA(name, nullptr, DC_BINS, reinterpret_cast<char*>(d.bins.data()), nullptr);
        DeviceCapabilitiesA(name, nullptr, DC_BINNAMES, names.data(), nullptr);
        int binSel = 0;
        for (int i = 0; i < b; ++i) {
            // Bin names use 24-character slots, read the same way as the paper names.
            std::string t(&names[size_t(i) * 24], strnlen(&names[size_t(i) * 24], 24));
            SendDlgItemMessageA(dlg, IDC_SETUP_SOURCE, CB_ADDSTRING, 0, LPARAM(t.c_str()));
            // If no bin matches the DEVMODE's default source, the first bin stays selected.
            if (m && d.bins[size_t(i)] == WORD(m->dmDefaultSource)) binSel = i;
        }
        SendDlgItemMessageA(dlg, IDC_SETUP_SOURCE, CB_SETCURSEL, WPARAM(binSel), 0);
    }
    const AppSettings::Printer& s = appSettings().printer;
    HDC info = CreateICA(nullptr, name, nullptr, m);
    // Without an information context, 256 colours is assumed.
    const int colours = info ? GetDeviceCaps(info, NUMCOLORS) : 256;
    if (info) DeleteDC(info);
    // A driver reporting -1 colours has more than 256.
    const bool forced = colours >= 0 && blackAndWhiteForced(colours);
    // When black and white is forced, the box is checked and disabled, so the user cannot clear
    // it.
    check(dlg, IDC_SETUP_BW, forced || s.printbw != 0);
    EnableWindow(GetDlgItem(dlg, IDC_SETUP_BW), !forced);
    const int32_t margins[] = {s.left, s.top, s.right, s.bottom};
    for (int i = 0; i < 4; ++i) SetDlgItemTextA(dlg, kMarginIds[i], marginText(margins[i]).c_str());
    // Landscape only when the DEVMODE marks its orientation field as valid. Any other case shows
    // portrait.
    const bool landscape = m && (m->dmFields & DM_ORIENTATION) && m->dmOrientation == DMORIENT_LANDSCAPE;
    check(dlg, IDC_SETUP_PORTRAIT, !landscape);
    check(dlg, IDC_SETUP_LANDSCAPE, landscape);
}

// Falls back to "Error <code>" when the system has no text for the code. The system's buffer is
// freed with LocalFree.
std::string errorText(DWORD code) {
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string s = n && text ? std::string(text, n) : "Error " + std::to_string(code);
    if (text) LocalFree(text);
    return s;
}

// Reads and checks everything before storing anything. On any refusal it returns false with focus
// on the offending field, and neither the DEVMODE nor the settings change.
bool acceptPageSetup(HWND dlg, PageSetupData& d) {
    Margins m;
    int32_t* fields[] = {&m.left, &m.top, &m.right, &m.bottom};
    for (int i = 0; i < 4; ++i) {
        char text[64] = "";
        GetDlgItemTextA(dlg, kMarginIds[i], text, sizeof text);
        std::optional<int32_t> v = parseMarginText(text);
        if (!v) {
            showMessage("Please enter the margins in inches.", PromptButtons::Ok, PromptIcon::Warning);
            SetFocus(GetDlgItem(dlg, kMarginIds[i]));
            return false;
        }
        *fields[i] = *v;
    }
    PrinterChoice& c = currentPrinter();
    std::vector<uint8_t> changed = c.devMode;
    // A DEVMODE smaller than DEVMODEA skips the paper, bin and orientation edits and the driver
    // check. The margin check below still runs.
    auto* mode = changed.size() >= sizeof(DEVMODEA) ? reinterpret_cast<DEVMODEA*>(changed.data()) : nullptr;
    const int paper = int(SendDlgItemMessageA(dlg, IDC_SETUP_SIZE, CB_GETCURSEL, 0, 0));
    const int bin = int(SendDlgItemMessageA(dlg, IDC_SETUP_SOURCE, CB_GETCURSEL, 0, 0));
    const bool landscape = checked(dlg, IDC_SETUP_LANDSCAPE);
    if (mode) {
        // CB_GETCURSEL gives -1 with no selection, and that case leaves the field as it was.
        if (paper >= 0 && size_t(paper) < d.papers.size()) {
            mode->dmPaperSize = short(d.papers[size_t(paper)].code);
            mode->dmFields |= DM_PAPERSIZE;
        }
        if (bin >= 0 && size_t(bin) < d.bins.size()) {
            mode->dmDefaultSource = short(d.bins[size_t(bin)]);
            mode->dmFields |= DM_DEFAULTSOURCE;
        }
        mode->dmOrientation = short(landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
        mode->dmFields |= DM_ORIENTATION;
    }
    // The paper the margins must leave room on, in thousandths of an inch
    // (the sizes are tenths of a millimetre), turned with the orientation.
    if (paper >= 0 && size_t(paper) < d.papers.size()) {
        // Example: a width of 2159 tenths of a millimetre gives 2159 × 1000 / 254 = 8500
        // thousandths of an inch. The 64-bit product guards the multiplication.
        int32_t w = int32_t(int64_t(d.papers[size_t(paper)].width) * 1000 / 254);
        int32_t l = int32_t(int64_t(d.papers[size_t(paper)].length) * 1000 / 254);
        if (landscape) std::swap(w, l);
        // The check is skipped when the paper reports a non-positive size.
        if (w > 0 && l > 0 && !marginsLeaveRoom(w, l, m)) {
            showMessage(kNoPrintableAreaMessage, PromptButtons::Ok, PromptIcon::Warning);
            SetFocus(GetDlgItem(dlg, IDC_SETUP_LEFT));
            return false;
        }
    }
    // The driver checks the changed settings.
    if (mode) {
        HANDLE printer = nullptr;
        if (!OpenPrinterA(const_cast<char*>(c.name.c_str()), &printer, nullptr)) {
            showMessage(errorText(GetLastError()), PromptButtons::Ok, PromptIcon::Warning);
            return false;
        }
        std::vector<uint8_t> out(changed.size());
        LONG r = DocumentPropertiesA(dlg, printer, const_cast<char*>(c.name.c_str()),
                                     reinterpret_cast<DEVMODEA*>(out.data()), mode, DM_IN_BUFFER | DM_OUT_BUFFER);
        // Read before ClosePrinter, so that call cannot replace the error code.
        DWORD err = GetLastError();
        ClosePrinter(printer);
        if (r != IDOK) {
            showMessage(errorText(err), PromptButtons::Ok, PromptIcon::Warning);
            return false;
        }
        // Only the driver's output, not the local edit, becomes the printer's DEVMODE.
        c.devMode = out;
    }
    AppSettings::Printer& s = appSettings().printer;
    s.left = m.left;
    s.top = m.top;
    s.right = m.right;
    s.bottom = m.bottom;
    s.printbw = checked(dlg, IDC_SETUP_BW);
    s.printorient = landscape ? kLandscape : kPortrait;
    return true;
}

INT_PTR CALLBACK pageSetupProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // Null before WM_INITDIALOG. That case therefore takes the pointer from lp directly.
    auto* d = reinterpret_cast<PageSetupData*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        initPageSetup(dlg, *reinterpret_cast<PageSetupData*>(lp));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
        case IDC_SETUP_PRINT:
        case IDC_SETUP_PREVIEW:
            if (!acceptPageSetup(dlg, *d)) return TRUE;
            d->result = LOWORD(wp) == IDOK ? PageSetupResult::Ok
                        : LOWORD(wp) == IDC_SETUP_PRINT ? PageSetupResult::Print
                                                        : PageSetupResult::Preview;
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        }
        break;
    }
    return FALSE;
}

// Without a dialogId mapper, the base resource id is used.
int dialogIdOf(const PrintDialogHost& host, int base) { return host.dialogId ? host.dialogId(base) : base; }

}  // namespace

// Every line stays empty when the name is empty, the printer cannot be opened or its level-2 data
// cannot be read.
PrinterDescription describePrinter(const std::string& name) {
    PrinterDescription d;
    HANDLE printer = nullptr;
    if (name.empty() || !OpenPrinterA(const_cast<char*>(name.c_str()), &printer, nullptr)) return d;
    DWORD needed = 0;
    // The first call only asks for the buffer size. The second fills the buffer.
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<uint8_t> buffer(needed);
    if (needed && GetPrinterA(printer, 2, buffer.data(), needed, &needed)) {
        auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
        // The PRINTER_INFO_2 strings may be null, and those become empty strings.
        auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
        d.status = printerStatusText(info->Status);
        d.type = text(info->pDriverName);
        d.port = text(info->pPortName);
        d.location = text(info->pLocation);
        d.comment = text(info->pComment);
    }
    ClosePrinter(printer);
    return d;
}

PrintDialogResult runPrintDialog(HWND owner, const PrintDialogHost& host, PrintJob& job) {
    // Registers the date-picker and up-down classes before the dialog template creates those
    // controls.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_DATE_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&icc);
    PrintDialogData d;
    d.host = &host;
    d.job = &job;
    // The return value is not used. The outcome comes from d.result, which is Cancel unless an
    // accepting button passed its checks.
    DialogBoxParamA(host.instance, MAKEINTRESOURCEA(dialogIdOf(host, IDD_PRINT)), owner, printDialogProc,
                    LPARAM(&d));
    return d.result;
}

PageSetupResult runPageSetup(HWND owner, const PrintDialogHost& host) {
    // Without a printer, the dialog is not shown and the result is Cancel.
    if (!ensurePrinter()) return PageSetupResult::Cancel;
    applyStoredOrientation(appSettings().printer.printorient);
    PageSetupData d;
    d.host = &host;
    DialogBoxParamA(host.instance, MAKEINTRESOURCEA(dialogIdOf(host, IDD_PAGE_SETUP)), owner, pageSetupProc,
                    LPARAM(&d));
    return d.result;
}

}  // namespace tavrin::print
