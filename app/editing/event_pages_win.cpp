/*
 * Runs the four option pages of the Event Information dialog as child dialogs. createPage
 * allocates a PageData and hands it to the page through CreateDialogParamA; WM_INITDIALOG stores
 * it in the window and fills the controls from the working copy, and WM_NCDESTROY deletes it.
 * Clicks re-run the enabling rules from event_form.h on what the controls hold now. readPage gives
 * the caller the values to check and store with storePage. The Display page keeps its chosen
 * colours in PageData, because no control holds them, and owner-draws a preview from them.
 */
#include "event_pages_win.h"

#include <commctrl.h>
#include <commdlg.h>
#include <mmsystem.h>
#include <shellapi.h>

#include "app/alarms/alarm_actions.h"
#include "app/editing/dialog_controls_win.h"
#include "app/settings/app_settings.h"
#include "common/env.h"
#include "common/file_dialog_win.h"
#include "resources/dialogs/event_info_ids.h"

namespace tavrin::editing {

namespace {

using namespace win;

// Owned by the page window from WM_INITDIALOG until WM_NCDESTROY. context.work points at the
// dialog's working copy, so the page reads and stores that copy directly.
struct PageData {
    PageContext context;
    Page page = Page::Alarm;
    DisplayPageValues display;   // the colours chosen so far
};

// Null until WM_INITDIALOG stores the pointer and after WM_NCDESTROY clears it, which is why the
// message handlers test it.
PageData* dataOf(HWND page) { return reinterpret_cast<PageData*>(GetWindowLongPtrA(page, DWLP_USER)); }

// Keeps the trailing separator: "C:\Sounds\ding.wav" gives "C:\Sounds\". A bare file name gives an
// empty folder.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A file chooser; the chosen file's folder becomes the remembered one.
bool browse(HWND page, const char* title, std::vector<std::string> filters, std::string& folder,
            int editId) {
    // `filters` holds description/pattern pairs. `folder` is a reference into the settings, so the
    // next chooser of the same kind opens where this one ended. On cancel neither the folder nor
    // the edit changes.
    FileDialogRequest r;
    r.owner = page;
    r.title = title;
    r.filters = std::move(filters);
    r.initialFolder = folder;
    std::string chosen;
    if (!chooseFileWithDialog(r, chosen)) return false;
    folder = folderOf(chosen);
    setItemText(page, editId, chosen);
    return true;
}

// Reads the controls back through readPage rather than the working copy, so the enabling follows
// clicks not yet stored.
void alarmEnabling(HWND page) {
    AlarmPageValues v = readPage(page, Page::Alarm).alarm;
    AlarmPageEnabling en = alarmPageEnabling(v);
    enable(page, IDC_ALARM_TIME, en.time);
    for (int id : {IDC_ALARM_DAYS_LABEL, IDC_ALARM_DAYS, IDC_ALARM_DAYS_SPIN, IDC_ALARM_DAYS_AFTER})
        enable(page, id, en.days);
    enable(page, IDC_ALARM_SOUND, en.soundBox);
    for (int id : {IDC_ALARM_SOUND_FILE, IDC_ALARM_SOUND_BROWSE, IDC_ALARM_SOUND_TEST})
        enable(page, id, en.soundPath);
}

// The alarm condition comes from the working copy, not from the Alarm page's controls. Configure
// and Test are enabled only when their callbacks were supplied.
void emailEnabling(HWND page, const Event& work) {
    EmailPageEnabling en = emailPageEnabling(readPage(page, Page::Email).email, hasAlarm(work));
    show(page, IDC_EMAIL_NOTICE, en.noticeShown);
    enable(page, IDC_EMAIL_SEND, en.sendBox);
    enable(page, IDC_EMAIL_TO, en.address);
    for (int id : {IDC_EMAIL_DAYS, IDC_EMAIL_DAYS_SPIN, IDC_EMAIL_DAYS_LABEL}) enable(page, id, en.days);
    enable(page, IDC_EMAIL_INCLUDE, en.includeBox);
    enable(page, IDC_EMAIL_INCLUDE_FILE, en.includePath);
    enable(page, IDC_EMAIL_INCLUDE_BROWSE, en.includePath);
    enable(page, IDC_EMAIL_ATTACH, en.attachBox);
    enable(page, IDC_EMAIL_ATTACH_FILE, en.attachPath);
    enable(page, IDC_EMAIL_ATTACH_BROWSE, en.attachPath);
    enable(page, IDC_EMAIL_PROMPT, en.prompt);
    const PageData* d = dataOf(page);
    enable(page, IDC_EMAIL_CONFIGURE, en.buttons && d && d->context.configureEmail);
    enable(page, IDC_EMAIL_TEST, en.buttons && d && d->context.testEmail);
}

// The program, Browse and Test controls need both an alarm in the working copy and the Run box
// checked.
void taskEnabling(HWND page, const Event& work) {
    bool alarmOn = hasAlarm(work);
    show(page, IDC_TASK_NOTICE, !alarmOn);
    enable(page, IDC_TASK_RUN, alarmOn);
    bool on = alarmOn && checked(page, IDC_TASK_RUN);
    for (int id : {IDC_TASK_PROGRAM, IDC_TASK_BROWSE, IDC_TASK_TEST}) enable(page, id, on);
}

void displayEnabling(HWND page) {
    enable(page, IDC_DISPLAY_FG_SELECT, !checked(page, IDC_DISPLAY_FG_DEFAULT));
    enable(page, IDC_DISPLAY_BG_SELECT, !checked(page, IDC_DISPLAY_BG_DEFAULT));
}

// Stored colours are 0xRRGGBB, while a COLORREF keeps red in the low byte. For example, 0x112233
// becomes RGB(0x11, 0x22, 0x33).
COLORREF colorRef(uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The platform colour chooser, fully open, with the program's custom colours.
bool chooseColor(HWND page, const std::string& current, COLORREF fallback, std::string& chosen) {
    AppSettings& s = appSettings();
    COLORREF custom[16] = {};
    // ChooseColorA needs exactly 16 custom slots; extra slots stay 0 when the settings hold fewer.
    // They are written back only when the chooser ends with OK.
    for (int i = 0; i < 16 && i < kCustomColors; ++i) custom[i] = COLORREF(s.windows.customColors[i]);
    uint32_t rgb = 0;
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = page;
    // An empty or unparsable colour (Use Default) opens the chooser on the fallback system colour.
    cc.rgbResult = parseColor(current.c_str(), current.size() + 1, rgb) ? colorRef(rgb) : fallback;
    cc.lpCustColors = custom;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorA(&cc)) return false;
    for (int i = 0; i < 16 && i < kCustomColors; ++i) s.windows.customColors[i] = int32_t(custom[i]);
    chosen = formatColor(GetRValue(cc.rgbResult), GetGValue(cc.rgbResult), GetBValue(cc.rgbResult));
    return true;
}

// The name and categories come live from the main dialog's controls, not from the working copy, so
// the preview can follow typing through refreshPreview. The colours are taken in order: system
// colours first, then the first known category's colours, then the page's own choices, with each
// later one overriding.
void drawPreview(const PageData& d, const DRAWITEMSTRUCT& di) {
    HDC dc = di.hDC;
    RECT box = di.rcItem;
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_WINDOWFRAME));
    std::string name = win::itemText(d.context.eventDialog, IDC_EVENT_NAME);
    std::string categories = win::itemText(d.context.eventDialog, IDC_EVENT_CATEGORIES);
    // The event's own colours, else its first known category's.
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    bool haveBack = false;
    COLORREF back = 0;
    // The border shows when either the page's box or the category asks for it.
    bool border = checked(di.hwndItem ? GetParent(di.hwndItem) : nullptr, IDC_DISPLAY_BORDER);
    int32_t category = d.context.table ? firstKnownCategory(*d.context.table, categories) : -1;
    uint32_t rgb = 0;
    if (category >= 0) {
        const Category& c = d.context.table->categories[size_t(category)];
        if (parseColor(c.textColor, sizeof c.textColor, rgb)) text = colorRef(rgb);
        if (parseColor(c.backgroundColor, sizeof c.backgroundColor, rgb)) {
            back = colorRef(rgb);
            haveBack = true;
        }
        border = border || c.border != 0;
    }
    if (parseColor(d.display.foreground.c_str(), d.display.foreground.size() + 1, rgb)) text = colorRef(rgb);
    if (parseColor(d.display.background.c_str(), d.display.background.size() + 1, rgb)) {
        back = colorRef(rgb);
        haveBack = true;
    }
    RECT block = box;
    // Shrinks the block 6 pixels on each side and to about 18 pixels tall around the middle. For
    // example, a 60-pixel box gives dy = -30 + 9 = -21, which leaves 60 - 42 = 18.
    InflateRect(&block, -6, -(box.bottom - box.top) / 2 + 9);
    if (haveBack) {
        HBRUSH b = CreateSolidBrush(back);
        FillRect(dc, &block, b);
        DeleteObject(b);
    }
    if (border) FrameRect(dc, &block, GetSysColorBrush(COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    // Draws in the page's font; the previous font is restored once the text is drawn.
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(GetParent(di.hwndItem), WM_GETFONT, 0, 0)));
    RECT textBox = block;
    InflateRect(&textBox, -2, 0);
    DrawTextA(dc, name.c_str(), int(name.size()), &textBox,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
}

// Each edit is limited to its field's size minus one, leaving room for the terminator, so the
// typed text fits the stored field.
void fillPage(HWND page, PageData& d) {
    const Event& e = d.context.work->ev;
    PageValues v = pageValuesOf(d.page, e);
    switch (d.page) {
    case Page::Alarm: {
        setChecked(page, IDC_ALARM_STARTUP, v.alarm.atStartup);
        setChecked(page, IDC_ALARM_AT_TIME, v.alarm.atTime);
        applyTimeFormat(GetDlgItem(page, IDC_ALARM_TIME));
        // The picker needs a full date; only its time is read back.
        setPickerTime(page, IDC_ALARM_TIME, today(), v.alarm.time);
        SendDlgItemMessageA(page, IDC_ALARM_DAYS_SPIN, UDM_SETRANGE32, 0, 99);
        setItemText(page, IDC_ALARM_DAYS, v.alarm.daysPrior);
        setChecked(page, IDC_ALARM_SOUND, v.alarm.sound);
        SendDlgItemMessageA(page, IDC_ALARM_SOUND_FILE, EM_LIMITTEXT, sizeof e.alarmSoundFile - 1, 0);
        setItemText(page, IDC_ALARM_SOUND_FILE, v.alarm.soundFile);
        alarmEnabling(page);
        break;
    }
    case Page::Email:
        setChecked(page, IDC_EMAIL_SEND, v.email.enabled);
        SendDlgItemMessageA(page, IDC_EMAIL_TO, EM_LIMITTEXT, sizeof e.emailTo - 1, 0);
        setItemText(page, IDC_EMAIL_TO, v.email.to);
        // The e-mail's days-prior spin cannot go above the working copy's alarm days prior.
        SendDlgItemMessageA(page, IDC_EMAIL_DAYS_SPIN, UDM_SETRANGE32, 0, e.alarmDaysPrior);
        setItemText(page, IDC_EMAIL_DAYS, v.email.daysPrior);
        setChecked(page, IDC_EMAIL_INCLUDE, v.email.include);
        SendDlgItemMessageA(page, IDC_EMAIL_INCLUDE_FILE, EM_LIMITTEXT, sizeof e.emailIncludeFile - 1, 0);
        setItemText(page, IDC_EMAIL_INCLUDE_FILE, v.email.includeFile);
        setChecked(page, IDC_EMAIL_ATTACH, v.email.attach);
        SendDlgItemMessageA(page, IDC_EMAIL_ATTACH_FILE, EM_LIMITTEXT, sizeof e.emailAttachFile - 1, 0);
        setItemText(page, IDC_EMAIL_ATTACH_FILE, v.email.attachFile);
        setChecked(page, IDC_EMAIL_PROMPT, v.email.prompt);
        emailEnabling(page, e);
        break;
    case Page::Task:
        setChecked(page, IDC_TASK_RUN, v.task.enabled);
        SendDlgItemMessageA(page, IDC_TASK_PROGRAM, EM_LIMITTEXT, sizeof e.taskProgram - 1, 0);
        setItemText(page, IDC_TASK_PROGRAM, v.task.program);
        taskEnabling(page, e);
        break;
    case Page::Display:
        // The colours go into PageData first, since readPage and drawPreview take them from there.
        d.display = v.display;
        setChecked(page, IDC_DISPLAY_HIDE, v.display.hidden);
        setChecked(page, IDC_DISPLAY_FG_DEFAULT, v.display.foreground.empty());
        setChecked(page, IDC_DISPLAY_BG_DEFAULT, v.display.background.empty());
        setChecked(page, IDC_DISPLAY_BORDER, v.display.border);
        displayEnabling(page);
        break;
    }
}

// A click on a colour control of the Display page.
void colorCommand(HWND page, PageData& d, int id) {
    // Ticking Use Default clears the colour. A Select click, or unticking Use Default, opens the
    // chooser instead. If that chooser is cancelled while no colour exists, the box is ticked
    // again, so it never stays unticked with nothing chosen.
    bool foreground = id == IDC_DISPLAY_FG_DEFAULT || id == IDC_DISPLAY_FG_SELECT;
    std::string& field = foreground ? d.display.foreground : d.display.background;
    int defaultBox = foreground ? IDC_DISPLAY_FG_DEFAULT : IDC_DISPLAY_BG_DEFAULT;
    COLORREF fallback = GetSysColor(foreground ? COLOR_WINDOWTEXT : COLOR_WINDOW);
    if (id == defaultBox && checked(page, defaultBox)) {
        field.clear();
    } else {
        std::string chosen;
        if (chooseColor(page, field, fallback, chosen)) field = chosen;
        else if (id == defaultBox && field.empty()) setChecked(page, defaultBox, true);
    }
    displayEnabling(page);
    refreshPreview(page);
}

// Test: the page goes into the working copy, then its reminder is sent as a
// test; unless the event asks for the compose dialog the result is reported.
void runEmailTest(HWND page, PageData& d) {
    // storePage returns a field when the page fails its checks, having shown its message, and the
    // test then stops. Otherwise the page is already written into the working copy before the test
    // runs.
    PageValues v = readPage(page, Page::Email);
    if (storePage(v, d.context.work->ev)) return;
    bool sent = d.context.testEmail(GetParent(page), *d.context.work);
    if (d.context.work->ev.emailPrompt) return;
    showMessage(sent ? "E-Mail Sent Successfully" : "E-Mail Failed.\nPlease check your settings.");
}

void runTaskTest(HWND page, PageData& d) {
    PageValues v = readPage(page, Page::Task);
    // As with the e-mail test, a page that fails its checks stops here, and a valid one is stored
    // into the working copy first.
    if (storePage(v, d.context.work->ev)) return;
    // The same start as an alarm's: only a program named by its full path,
    // with its failures reported.
    runTaskProgram(fieldText(d.context.work->ev.taskProgram), true);
}

INT_PTR CALLBACK pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    PageData* d = dataOf(page);
    switch (message) {
    // Returning FALSE keeps the dialog manager from moving the focus into the page.
    case WM_INITDIALOG:
        d = reinterpret_cast<PageData*>(lParam);
        SetWindowLongPtrA(page, DWLP_USER, LONG_PTR(d));
        fillPage(page, *d);
        // A one-shot timer repaints the preview once, 200 ms later; WM_TIMER kills it on the first
        // tick.
        if (d->page == Page::Display) SetTimer(page, 1, 200, nullptr);
        return FALSE;
    case WM_TIMER:
        KillTimer(page, 1);
        refreshPreview(page);
        return TRUE;
    // For WM_DRAWITEM, wParam is the control ID; only the preview is owner-drawn.
    case WM_DRAWITEM:
        if (d && wParam == IDC_DISPLAY_PREVIEW) {
            drawPreview(*d, *reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND: {
        if (!d) return FALSE;
        int id = LOWORD(wParam), code = HIWORD(wParam);
        // Only button clicks are handled. Edit changes are picked up later by readPage.
        if (code != BN_CLICKED) return FALSE;
        AppSettings& s = appSettings();
        switch (id) {
        case IDC_ALARM_STARTUP:
        case IDC_ALARM_AT_TIME:
        case IDC_ALARM_SOUND: alarmEnabling(page); return TRUE;
        case IDC_ALARM_SOUND_BROWSE:
            browse(page, "Browse for Sound File", {"Sound (*.wav)", "*.wav", "All (*.*)", "*.*"},
                   s.folders.wav, IDC_ALARM_SOUND_FILE);
            return TRUE;
        case IDC_ALARM_SOUND_TEST: {
            std::string file = itemText(page, IDC_ALARM_SOUND_FILE);
            HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
            // Plays synchronously under a wait cursor. SND_NODEFAULT makes a missing file play
            // nothing rather than the system default sound.
            PlaySoundA(file.c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT);
            SetCursor(old);
            return TRUE;
        }
        case IDC_EMAIL_SEND:
        case IDC_EMAIL_INCLUDE:
        case IDC_EMAIL_ATTACH: emailEnabling(page, d->context.work->ev); return TRUE;
        case IDC_EMAIL_INCLUDE_BROWSE:
            browse(page, "Browse for Include File", {"Text (*.txt)", "*.txt", "All (*.*)", "*.*"},
                   s.folders.include, IDC_EMAIL_INCLUDE_FILE);
            return TRUE;
        case IDC_EMAIL_ATTACH_BROWSE:
            browse(page, "Browse for Attachment", {"All (*.*)", "*.*"}, s.folders.attach,
                   IDC_EMAIL_ATTACH_FILE);
            return TRUE;
        case IDC_EMAIL_CONFIGURE:
            if (d->context.configureEmail)
                d->context.configureEmail(GetParent(page), d->context.work->ev.type);
            return TRUE;
        case IDC_EMAIL_TEST:
            if (d->context.testEmail) runEmailTest(page, *d);
            return TRUE;
        case IDC_TASK_RUN: taskEnabling(page, d->context.work->ev); return TRUE;
        case IDC_TASK_BROWSE:
            browse(page, "Browse for Program", {"Programs", "*.exe;*.bat;*.com", "All (*.*)", "*.*"},
                   s.folders.program, IDC_TASK_PROGRAM);
            return TRUE;
        case IDC_TASK_TEST: runTaskTest(page, *d); return TRUE;
        case IDC_DISPLAY_FG_DEFAULT:
        case IDC_DISPLAY_FG_SELECT:
        case IDC_DISPLAY_BG_DEFAULT:
        case IDC_DISPLAY_BG_SELECT: colorCommand(page, *d, id); return TRUE;
        case IDC_DISPLAY_BORDER: refreshPreview(page); return TRUE;
        }
        return FALSE;
    }
    // WM_NCDESTROY is the last message the window gets, so the PageData is freed here. The pointer
    // is cleared so nothing later reads freed memory.
    case WM_NCDESTROY:
        delete d;
        SetWindowLongPtrA(page, DWLP_USER, 0);
        return FALSE;
    }
    return FALSE;
}

// Returns base template IDs; context.dialogId maps each one to the resource actually loaded.
int templateOf(Page page) {
    switch (page) {
    case Page::Alarm: return IDD_EVENT_PAGE_ALARM;
    case Page::Email: return IDD_EVENT_PAGE_EMAIL;
    case Page::Task: return IDD_EVENT_PAGE_TASK;
    case Page::Display: return IDD_EVENT_PAGE_DISPLAY;
    }
    return IDD_EVENT_PAGE_ALARM;
}

}  // namespace

// On success the page window owns d and frees it at WM_NCDESTROY. If no window is created, it is
// freed here.
HWND createPage(const PageContext& context, Page page, const RECT& area) {
    auto* d = new PageData{context, page, {}};
    HWND w = CreateDialogParamA(context.instance, MAKEINTRESOURCEA(context.dialogId(templateOf(page))),
                                context.eventDialog, pageProc, LPARAM(d));
    if (!w) {
        delete d;
        return nullptr;
    }
    // `area` is in the main dialog's client coordinates, and the page's parent is that dialog, so
    // the coordinates apply as given.
    SetWindowPos(w, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_SHOWWINDOW);
    return w;
}

PageValues readPage(HWND w, Page page) {
    PageValues v;
    v.page = page;
    switch (page) {
    case Page::Alarm:
        v.alarm.atStartup = checked(w, IDC_ALARM_STARTUP);
        v.alarm.atTime = checked(w, IDC_ALARM_AT_TIME);
        // An unreadable alarm time is passed on as {-1, -1}.
        if (pickerTime(w, IDC_ALARM_TIME, v.alarm.time) != PickerState::Valid) v.alarm.time = {-1, -1};
        v.alarm.daysPrior = itemText(w, IDC_ALARM_DAYS);
        v.alarm.sound = checked(w, IDC_ALARM_SOUND);
        v.alarm.soundFile = itemText(w, IDC_ALARM_SOUND_FILE);
        break;
    case Page::Email:
        v.email.enabled = checked(w, IDC_EMAIL_SEND);
        v.email.to = itemText(w, IDC_EMAIL_TO);
        v.email.daysPrior = itemText(w, IDC_EMAIL_DAYS);
        v.email.include = checked(w, IDC_EMAIL_INCLUDE);
        v.email.includeFile = itemText(w, IDC_EMAIL_INCLUDE_FILE);
        v.email.attach = checked(w, IDC_EMAIL_ATTACH);
        v.email.attachFile = itemText(w, IDC_EMAIL_ATTACH_FILE);
        v.email.prompt = checked(w, IDC_EMAIL_PROMPT);
        break;
    case Page::Task:
        v.task.enabled = checked(w, IDC_TASK_RUN);
        v.task.program = itemText(w, IDC_TASK_PROGRAM);
        break;
    case Page::Display:
        // Colours start from the ones kept in PageData; a ticked Use Default box empties them.
        if (PageData* d = dataOf(w)) v.display = d->display;
        v.display.hidden = checked(w, IDC_DISPLAY_HIDE);
        v.display.border = checked(w, IDC_DISPLAY_BORDER);
        if (checked(w, IDC_DISPLAY_FG_DEFAULT)) v.display.foreground.clear();
        if (checked(w, IDC_DISPLAY_BG_DEFAULT)) v.display.background.clear();
        break;
    }
    return v;
}

// Only these three page fields have a control here; any other field gives 0.
int pageControlOf(Field field) {
    switch (field) {
    case Field::AlarmDays: return IDC_ALARM_DAYS;
    case Field::EmailTo: return IDC_EMAIL_TO;
    case Field::EmailDays: return IDC_EMAIL_DAYS;
    default: return 0;
    }
}

// Does nothing on pages without a preview control. The whole control is invalidated and its
// background erased.
void refreshPreview(HWND page) {
    if (HWND preview = GetDlgItem(page, IDC_DISPLAY_PREVIEW)) InvalidateRect(preview, nullptr, TRUE);
}

}  // namespace tavrin::editing
