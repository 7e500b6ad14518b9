/*
 * Runs the modal Wallpaper Options dialog over a WallpaperOptions value. runWallpaperOptions
 * passes a DialogData on its own stack to the dialog procedure. At start the procedure fills the
 * fields from wallpaperOptionsForm, and while the dialog is open it keeps a pending background
 * colour and that colour's swatch brush. On OK it hands the typed form to applyWallpaperOptions,
 * which either refuses one field or stores every value. Nothing reaches the options before a
 * successful OK, and the last brush is freed after the dialog closes.
 */
#include "app/print/wallpaper_options_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include "common/env.h"
#include "resources/dialogs/wallpaper_options_ids.h"

namespace tavrin::print {

namespace {

// These follow the order of WallpaperOptionsForm::Field (Left, Top, Width, Height), so a refused
// field's enum value indexes its edit control directly.
constexpr int kFields[4] = {IDC_WP_LEFT, IDC_WP_TOP, IDC_WP_WIDTH, IDC_WP_HEIGHT};
constexpr int kSpins[4] = {IDC_WP_LEFT_SPIN, IDC_WP_TOP_SPIN, IDC_WP_WIDTH_SPIN, IDC_WP_HEIGHT_SPIN};

// Lives on runWallpaperOptions's stack for the whole dialog. background is the colour chosen so
// far and reaches the options only through a successful OK.
struct DialogData {
    const WallpaperOptionsHost* host = nullptr;
    WallpaperOptions* options = nullptr;
    uint32_t background = 0;
    HBRUSH swatch = nullptr;
    bool changed = false;
};

// Each new colour gets a new brush and the old one is deleted. The repaint makes WM_CTLCOLORSTATIC
// hand out the new brush.
void paintSwatch(HWND dlg, DialogData& d) {
    if (d.swatch) DeleteObject(d.swatch);
    d.swatch = CreateSolidBrush(COLORREF(d.background & 0xFFFFFF));
    InvalidateRect(GetDlgItem(dlg, IDC_WP_SWATCH), nullptr, TRUE);
}

void init(HWND dlg, DialogData& d) {
    WallpaperOptionsForm f = wallpaperOptionsForm(*d.options);
    for (int i = 0; i < 4; ++i) {
        SendDlgItemMessageA(dlg, kSpins[i], UDM_SETRANGE32, 0, 100);
        SetDlgItemTextA(dlg, kFields[i], f.percent[i].c_str());
        // The three-character limit stops typing past "100", but values such as 999 still get
        // through and are refused at OK.
        SendDlgItemMessageA(dlg, kFields[i], EM_LIMITTEXT, 3, 0);
    }
    CheckDlgButton(dlg, IDC_WP_SHOWEVENTS, f.showEvents ? BST_CHECKED : BST_UNCHECKED);
    d.background = f.background;
    paintSwatch(dlg, d);
}

void chooseBackground(HWND dlg, DialogData& d) {
    COLORREF own[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = dlg;
    cc.rgbResult = COLORREF(d.background & 0xFFFFFF);
    // With no host array, the sixteen custom colours last only for this call.
    cc.lpCustColors = d.host->customColors ? d.host->customColors : own;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    // Cancelling the chooser keeps the previous colour and swatch.
    if (!ChooseColorA(&cc)) return;
    d.background = uint32_t(cc.rgbResult) & 0xFFFFFF;
    paintSwatch(dlg, d);
}

// OK: a field that is not a percentage keeps the dialog open with that field
// selected and focused.
bool accept(HWND dlg, DialogData& d) {
    WallpaperOptionsForm f;
    for (int i = 0; i < 4; ++i) {
        // Longer text is cut to 31 characters here, before parsing.
        char text[32] = "";
        GetDlgItemTextA(dlg, kFields[i], text, sizeof text);
        f.percent[i] = text;
    }
    f.showEvents = IsDlgButtonChecked(dlg, IDC_WP_SHOWEVENTS) == BST_CHECKED;
    f.background = d.background;
    WallpaperOptionsOutcome r = applyWallpaperOptions(f, *d.options);
    if (r.refused != WallpaperOptionsForm::None) {
        showMessage(kPercentageMessage, PromptButtons::Ok, PromptIcon::Warning);
        HWND field = GetDlgItem(dlg, kFields[r.refused]);
        // Selects the whole text. WM_NEXTDLGCTL with TRUE in lParam then moves focus to this exact
        // control, not to the next one.
        SendMessageA(field, EM_SETSEL, 0, -1);
        SendMessageA(dlg, WM_NEXTDLGCTL, WPARAM(field), TRUE);
        return false;
    }
    d.changed = r.changed;
    return true;
}

INT_PTR CALLBACK dialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // This is null for messages that arrive before WM_INITDIALOG stores the pointer, hence the
    // checks on d below.
    auto* d = reinterpret_cast<DialogData*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        init(dlg, *reinterpret_cast<DialogData*>(lp));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        if (d && d->swatch && HWND(lp) == GetDlgItem(dlg, IDC_WP_SWATCH)) {
            SetBkColor(HDC(wp), COLORREF(d->background & 0xFFFFFF));
            return INT_PTR(d->swatch);
        }
        break;
    case WM_COMMAND:
        if (!d) break;
        switch (LOWORD(wp)) {
        case IDC_WP_CHANGE: chooseBackground(dlg, *d); return TRUE;
        case IDOK:
            if (accept(dlg, *d)) EndDialog(dlg, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

bool runWallpaperOptions(HWND owner, const WallpaperOptionsHost& host, WallpaperOptions& options) {
    // Registers the up-down class before the template creates its spin controls.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&icc);
    DialogData d;
    d.host = &host;
    d.options = &options;
    const int id = host.dialogId ? host.dialogId(IDD_WALLPAPER_OPTIONS) : IDD_WALLPAPER_OPTIONS;
    INT_PTR r = DialogBoxParamA(host.instance, MAKEINTRESOURCEA(id), owner, dialogProc, LPARAM(&d));
    if (d.swatch) DeleteObject(d.swatch);
    // A cancelled dialog, or a DialogBoxParamA that failed, counts as no change.
    return r == IDOK && d.changed;
}

}  // namespace tavrin::print
