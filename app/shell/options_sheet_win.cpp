// The "Options" property sheet: one page per row of the page table, the
// common behaviour of every page (changed mark, apply or refuse with the
// focus on the offending field, message 1131, help per page, centring).
#include "options_sheet_win.h"

#include <commctrl.h>
#include <prsht.h>

#include <memory>
#include <vector>

#include "app/shell/logic/help_topics.h"
#include "app/shell/logic/main_window_rules.h"
#include "common/env.h"

namespace tavrin::shell {

namespace {

// Posted, not sent, from PSN_APPLY. wParam carries a control id, which the handler turns into a
// window with GetDlgItem.
constexpr UINT kFocusField = WM_APP + 40;   // wParam: the control that takes the focus
// Sent by markOptionsPageChanged, so the mark goes through the page's own procedure and its
// context.
constexpr UINT kPageChanged = WM_APP + 41;  // a push button brought back a new value

struct SheetState;

// One page's state. The page's DWLP_USER points to it from WM_INITDIALOG on, and SheetState::pages
// owns it.
struct PageContext {
    options::PageInfo info;
    const OptionsPageHandlers* handlers = nullptr;
    SheetState* sheet = nullptr;
    bool isStart = false;
    // True while the init handler fills the controls. The change notifications those fills raise
    // then neither mark the page nor reach the command handler.
    bool initialising = false;
    // Set by any user change and cleared by a successful apply. PSN_APPLY calls the page's apply
    // only while it is true.
    bool changed = false;
};

// Lives on openOptionsSheet's stack. PropertySheetA is modal, so every page's sheet pointer stays
// valid while any page procedure runs.
struct SheetState {
    Program* program = nullptr;
    // The sheet is centred once, on the start page's first activation, not each time the user
    // returns to that page.
    bool centred = false;
    std::vector<std::unique_ptr<PageContext>> pages;
};

// Zero until WM_INITDIALOG stores the context, so messages that arrive earlier find null.
PageContext* contextOf(HWND page) {
    return reinterpret_cast<PageContext*>(GetWindowLongPtrA(page, DWLP_USER));
}

void openPageHelp(const PageContext& c) { openHelpAt(*c.sheet->program, options::pageHelpTopic(c.info)); }

// The sheet in the middle of the monitor that holds the main window.
void centreSheet(HWND sheet, HWND owner) {
    // Uses the monitor of the main window, or of the sheet itself when there is no owner. The work
    // area excludes the taskbar. Example: a work area 1920 wide from 0 and a sheet 600 wide give x
    // = 0 + (1920 - 600) / 2 = 660.
    HMONITOR monitor = MonitorFromWindow(owner ? owner : sheet, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    RECT r;
    // On failure the sheet stays where the system put it.
    if (!GetMonitorInfoA(monitor, &mi) || !GetWindowRect(sheet, &r)) return;
    int w = r.right - r.left, h = r.bottom - r.top;
    int x = mi.rcWork.left + (mi.rcWork.right - mi.rcWork.left - w) / 2;
    int y = mi.rcWork.top + (mi.rcWork.bottom - mi.rcWork.top - h) / 2;
    SetWindowPos(sheet, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Tells the sheet that this page changed. Nothing is marked while the controls are being filled.
void markChanged(HWND page, PageContext& c) {
    if (c.initialising) return;
    c.changed = true;
    PropSheet_Changed(GetParent(page), page);
}

INT_PTR CALLBACK pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // The PROPSHEETPAGEA passed here carries, in its own lParam, the PageContext that
        // openOptionsSheet put there.
        auto* c = reinterpret_cast<PageContext*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
        SetWindowLongPtrA(page, DWLP_USER, LONG_PTR(c));
        c->initialising = true;
        c->handlers->init(page);
        c->initialising = false;
        return TRUE;
    }
    case WM_COMMAND: {
        PageContext* c = contextOf(page);
        if (!c) return FALSE;
        int code = HIWORD(wParam);
        // For a check box or radio button, BN_CLICKED is itself the change. For a push button,
        // only the value it brings back counts, through kPageChanged.
        if (code == BN_CLICKED || code == EN_CHANGE || code == CBN_SELCHANGE) {
            // Push buttons only open something; what they bring back marks the page.
            char cls[16] = {};
            GetClassNameA(HWND(lParam), cls, sizeof cls);
            // BS_TYPEMASK keeps only the button's kind, so push buttons are told apart from check
            // boxes, radio buttons and group boxes, which share the "Button" class.
            LONG style = GetWindowLongA(HWND(lParam), GWL_STYLE) & BS_TYPEMASK;
            bool pushButton = lstrcmpiA(cls, "Button") == 0 &&
                              (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON);
            if (!pushButton) markChanged(page, *c);
        }
        // The command handler is optional, and init's own notifications are kept from it.
        if (c->handlers->command && !c->initialising)
            c->handlers->command(page, LOWORD(wParam), code);
        return TRUE;
    }
    case WM_NOTIFY: {
        PageContext* c = contextOf(page);
        auto* n = reinterpret_cast<NMHDR*>(lParam);
        if (!c) return FALSE;
        switch (n->code) {
        case DTN_DATETIMECHANGE: markChanged(page, *c); return TRUE;
        case LVN_ITEMCHANGED: {
            // A check box of a list's row was ticked or cleared.
            auto* item = reinterpret_cast<NMLISTVIEW*>(lParam);
            // Only a change of the state image (the row's check box) marks the page. A selection
            // or focus change alone leaves the state image bits equal.
            if ((item->uChanged & LVIF_STATE) &&
                ((item->uNewState ^ item->uOldState) & LVIS_STATEIMAGEMASK))
                markChanged(page, *c);
            return TRUE;
        }
        case PSN_SETACTIVE:
            if (c->isStart && !c->sheet->centred) {
                c->sheet->centred = true;
                centreSheet(GetParent(page), c->sheet->program->mainWindow);
            }
            // Zero accepts the activation.
            SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
            return TRUE;
        // FALSE lets the user leave the page; the values are checked only at apply.
        case PSN_KILLACTIVE: SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE); return TRUE;
        case PSN_HELP: openPageHelp(*c); return TRUE;
        case PSN_APPLY: {
            LONG_PTR result = PSNRET_NOERROR;
            // A page the user never touched skips apply and writes nothing.
            if (c->changed) {
                PageApplyOutcome out = c->handlers->apply(page);
                if (!out.result.applied) {
                    // An empty text: the page's rules have already told the user.
                    if (!out.result.refusal.message.empty())
                        showMessage(out.result.refusal.message, PromptButtons::Ok, PromptIcon::Warning);
                    // The sheet stays open on this page; the field takes the focus
                    // once the sheet has finished switching.
                    PostMessageA(page, kFocusField, WPARAM(out.focusControl), 0);
                    // PSNRET_INVALID keeps the sheet open and makes this page the active one.
                    result = PSNRET_INVALID;
                } else {
                    c->changed = false;
                    // Sent, not posted, so the main window has taken the new settings before the
                    // next page applies.
                    SendMessageA(c->sheet->program->mainWindow, options::kRelayoutMessage, 0, 0);
                }
            }
            SetWindowLongPtrA(page, DWLP_MSGRESULT, result);
            return TRUE;
        }
        }
        return FALSE;
    }
    case kFocusField: {
        HWND field = GetDlgItem(page, int(wParam));
        if (field) {
            // WM_NEXTDLGCTL with lParam TRUE takes wParam as the control's handle and moves the
            // dialog's focus there. EM_SETSEL 0, -1 then selects all the field's text.
            SendMessageA(page, WM_NEXTDLGCTL, WPARAM(field), TRUE);
            SendMessageA(field, EM_SETSEL, 0, -1);
        }
        return TRUE;
    }
    case kPageChanged:
        if (PageContext* c = contextOf(page)) markChanged(page, *c);
        return TRUE;
    case WM_HELP:
        if (PageContext* c = contextOf(page)) openPageHelp(*c);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// Sent synchronously, so the page is marked before this returns.
void markOptionsPageChanged(HWND page) { SendMessageA(page, kPageChanged, 0, 0); }

void openOptionsSheet(Program& p, int32_t requestedPage) {
    // While a Google sync runs, the sheet does not open at all.
    if (env().busy.googleSync) {
        showMessage("Sync with Google in progress.  Operation not allowed.", PromptButtons::Ok,
                    PromptIcon::Warning);
        return;
    }
    // sheetPages gets whether the Google helper file is present, and a test of which page ids have
    // handlers in this program.
    bool googleHelper = GetFileAttributesA((p.programFolder + "TVGSync.exe").c_str()) !=
                        INVALID_FILE_ATTRIBUTES;
    std::vector<options::PageInfo> pages = options::sheetPages(
        googleHelper, [](options::PageId id) { return optionsPageHandlers(id) != nullptr; });
    if (pages.empty()) return;
    // requestedPage counts pages of the complete sheet; startPosition turns it into a position in
    // this shorter list.
    int32_t start = options::startPosition(pages, requestedPage);

    SheetState sheet;
    sheet.program = &p;
    std::vector<HPROPSHEETPAGE> handles;
    for (size_t i = 0; i < pages.size(); ++i) {
        // sheet.pages owns each context until this function returns, which is after the modal
        // sheet has closed.
        auto c = std::make_unique<PageContext>();
        c->info = pages[i];
        c->handlers = optionsPageHandlers(pages[i].id);
        c->sheet = &sheet;
        c->isStart = int32_t(i) == start;
        PROPSHEETPAGEA psp{};
        psp.dwSize = sizeof psp;
        // PSP_HASHELP shows the Help button, whose press arrives as PSN_HELP.
        psp.dwFlags = PSP_HASHELP;
        psp.hInstance = p.instance;
        psp.pszTemplate = MAKEINTRESOURCEA(dialogId(pages[i].dialog));
        psp.pfnDlgProc = pageProc;
        psp.lParam = LPARAM(c.get());
        if (HPROPSHEETPAGE h = CreatePropertySheetPageA(&psp)) handles.push_back(h);
        else return;   // nothing was opened yet; the pages made so far go with the sheet
        sheet.pages.push_back(std::move(c));
    }
    PROPSHEETHEADERA psh{};
    psh.dwSize = sizeof psh;
    // With no Apply button, pages apply only on OK.
    psh.dwFlags = PSH_HASHELP | PSH_NOAPPLYNOW;
    psh.hwndParent = p.mainWindow;
    psh.hInstance = p.instance;
    psh.pszCaption = "Options";
    psh.nPages = UINT(handles.size());
    psh.nStartPage = UINT(start);
    psh.phpage = handles.data();
    // Modal: returns only when the sheet closes.
    PropertySheetA(&psh);
}

void relayoutAfterOptions(Program& p) {
    // The new preferences, colours and fonts go into monthConfig before any view is configured.
    // Layout and a full repaint come last. readViewPreferences starts from the current
    // preferences.
    p.monthConfig.prefs = views::readViewPreferences(p.monthConfig.prefs);
    p.monthConfig.colors = calendarColors();
    // Fonts are taken only when the program has them loaded; otherwise monthConfig keeps its
    // fonts.
    if (p.fonts) p.monthConfig.fonts = views::monthFontsOf(*p.fonts);
    p.month.configure(p.monthConfig);
    configureCalendarViews(p);
    calendarEventsChanged(p);
    layout(p);
    InvalidateRect(p.mainWindow, nullptr, TRUE);
}

}  // namespace tavrin::shell
