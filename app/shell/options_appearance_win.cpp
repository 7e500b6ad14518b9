// The fonts and colours pages of the options sheet in their windows: buttons
// that open the font chooser on a working font and show it in a sample, the
// scheme and custom item drop-downs, the colour chooser and a small calendar
// painted in the working colours. The rules are in options_appearance.
#include "options_sheet_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include <array>
#include <cstring>
#include <string>

#include "app/shell/logic/options_appearance.h"
#include "app/shell/logic/view_font_settings.h"
#include "app/views/views_win.h"
#include "resources/dialogs/options_pages_ids.h"

namespace tavrin::shell {

namespace {

using namespace options;

// ---- Fonts pages ----------------------------------------------------------------

// One working copy per page; the sheet is modal, so one sheet at a time.
struct FontsPageState {
    // The page's working copy of the fonts, edited until the sheet applies it.
    FontsForm form;
    // Handles of the fonts shown in up to five sample controls. The page owns them and deletes
    // each one when it is replaced or released.
    std::array<HFONT, 5> samples{};
    void releaseSamples() {
        for (HFONT& f : samples)
            if (f) {
                DeleteObject(f);
                f = nullptr;
            }
    }
};
FontsPageState g_dayWeekFonts, g_monthFonts, g_yearFonts;

// Any group other than Month or Year falls back to the day and week page's state.
FontsPageState& fontsState(views::FontGroup group) {
    switch (group) {
    case views::FontGroup::Month: return g_monthFonts;
    case views::FontGroup::Year: return g_yearFonts;
    default: return g_dayWeekFonts;
    }
}

LOGFONTA toLogFont(const views::LogFont& f) {
    LOGFONTA lf;
    static_assert(sizeof lf == sizeof f, "a view font is a LOGFONTA");
    // The byte copy depends on the identical layout checked above. Forcing the last face-name byte
    // to 0 keeps the face name terminated even if the stored record is not.
    std::memcpy(&lf, &f, sizeof lf);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return lf;
}

// Each sample in its working font.
void showSamples(HWND page, FontsPageState& st) {
    const auto& buttons = fontButtons(st.form.group);
    // The loop is capped by both the group's buttons and the five handle slots, so a group with
    // more buttons shows only five samples.
    for (size_t i = 0; i < buttons.size() && i < st.samples.size(); ++i) {
        LOGFONTA lf = toLogFont(st.form.working[size_t(buttons[i].font)]);
        HFONT font = CreateFontIndirectA(&lf);
        HWND sample = GetDlgItem(page, IDC_FO_SAMPLE0 + int(i));
        SendMessageA(sample, WM_SETFONT, WPARAM(font), TRUE);
        SetWindowTextA(sample, buttons[i].sample);
        // The old font is deleted only after WM_SETFONT has switched the control to the new one,
        // so the control never draws with a deleted font.
        if (st.samples[i]) DeleteObject(st.samples[i]);
        st.samples[i] = font;
    }
}

// The font chooser on one working font: the faces of the screen, 4 to 20 points.
bool chooseViewFont(HWND owner, views::LogFont& font) {
    LOGFONTA lf = toLogFont(font);
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = owner;
    cf.lpLogFont = &lf;
    // CF_INITTOLOGFONTSTRUCT opens the chooser on the working font. CF_LIMITSIZE enforces the
    // point range in nSizeMin and nSizeMax.
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_NOVERTFONTS;
    cf.nSizeMin = kFontPointsMin;
    cf.nSizeMax = kFontPointsMax;
    // On cancel the caller's font is left untouched.
    if (!ChooseFontA(&cf)) return false;
    std::memcpy(static_cast<void*>(&font), &lf, sizeof font);
    return true;
}

template <views::FontGroup G>
void fontsInit(HWND page) {
    FontsPageState& st = fontsState(G);
    // Handles left from an earlier opening of the sheet are deleted before the working copy is
    // reloaded from the settings.
    st.releaseSamples();
    st.form = fontsForm(G, appSettings());
    showSamples(page, st);
}

template <views::FontGroup G>
void fontsCommand(HWND page, int id, int code) {
    // Only button clicks matter; other notifications leave the page unchanged.
    if (code != BN_CLICKED) return;
    FontsPageState& st = fontsState(G);
    const auto& buttons = fontButtons(G);
    if (id == IDC_FO_RESTORE) {
        restoreDefaultFonts(st.form, views::screenPixelsPerInch());
    } else if (id >= IDC_FO_BUTTON0 && id < IDC_FO_BUTTON0 + int(buttons.size())) {
        views::ViewFont which = buttons[size_t(id - IDC_FO_BUTTON0)].font;
        views::LogFont font = st.form.working[size_t(which)];
        // The chooser edits a copy, so cancelling neither changes the form nor marks the page
        // changed.
        if (!chooseViewFont(GetParent(page), font)) return;
        setWorkingFont(st.form, which, font);
    } else {
        return;
    }
    showSamples(page, st);
    markOptionsPageChanged(page);
}

template <views::FontGroup G>
PageApplyOutcome fontsApply(HWND) {
    Program& p = *g_program;
    // applyFonts writes the form into the settings. Only when that applied and the font object
    // exists are the records rebuilt from those settings and the fonts recreated.
    ApplyResult r = applyFonts(fontsState(G).form, appSettings());
    // The font objects are made again; message 1131 hands them to the views.
    if (r.applied && p.fonts) {
        p.fonts->records = viewFontsFromSettings(appSettings());
        p.fonts->CreateViewFonts();
    }
    return {r, 0};
}

// ---- Colors -------------------------------------------------------------------

ColorsForm g_colors;

void colorsShowCustom(HWND page) {
    // The item drop-down, its label and the pick button appear only while the form reports a
    // custom scheme shown.
    int show = g_colors.customShown() ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_CO_ITEMLABEL, IDC_CO_ITEM, IDC_CO_PICK}) ShowWindow(GetDlgItem(page, id), show);
}

void fill(HDC dc, const RECT& r, uint32_t color) {
    // The mask drops the top byte, so only the red, green and blue bytes reach the brush.
    HBRUSH b = CreateSolidBrush(COLORREF(color & 0xFFFFFF));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void frame(HDC dc, const RECT& r, uint32_t color) {
    HBRUSH b = CreateSolidBrush(COLORREF(color & 0xFFFFFF));
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

void textIn(HDC dc, RECT r, const char* text, uint32_t color, UINT format) {
    SetTextColor(dc, COLORREF(color & 0xFFFFFF));
    DrawTextA(dc, text, -1, &r, format | DT_SINGLELINE | DT_NOPREFIX);
}

// A small month in the working colours: title, weekday names, five weeks with
// the days of the months around it, the weekend, today, the selected day and
// two events.
void paintPreview(HWND preview, HDC dc) {
    using namespace views;
    const ColorSet& c = g_colors.working;
    RECT box;
    GetClientRect(preview, &box);
    fill(dc, box, c[colorSegment]);
    frame(dc, box, c[colorBorder]);
    SetBkMode(dc, TRANSPARENT);
    // The preview borrows its dialog's font. The previous font is selected back at the end of
    // painting.
    HGDIOBJ oldFont = SelectObject(dc, HFONT(SendMessageA(GetParent(preview), WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // One text line is the font height plus 2 pixels, used for the title, the weekday row and each
    // line inside a day.
    const int line = tm.tmHeight + 2;
    RECT title{box.left + 2, box.top + 2, box.right - 2, box.top + 2 + line};
    textIn(dc, title, "May 2006", c[colorMonthHeader], DT_CENTER | DT_VCENTER);
    // The forward and backward buttons beside the title.
    for (int side = 0; side < 2; ++side) {
        // Each button is 16 pixels wide, 4 pixels in from the side. The shadow frame and the
        // highlight frame, which is one pixel shorter on the right and bottom, give it a raised
        // edge.
        RECT b = side ? RECT{box.right - 20, title.top, box.right - 4, title.bottom}
                      : RECT{box.left + 4, title.top, box.left + 20, title.bottom};
        fill(dc, b, c[colorSegment]);
        frame(dc, RECT{b.left, b.top, b.right, b.bottom}, c[colorBtnShadow]);
        frame(dc, RECT{b.left, b.top, b.right - 1, b.bottom - 1}, c[colorBtnHigh]);
    }
    static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const int weekNumberWidth = 18;
    const int left = box.left + 2 + weekNumberWidth, top = title.bottom + 2;
    // With a 200-pixel-wide box at 0, left is 20 and each column is (200 - 2 - 20) / 7 = 25
    // pixels. The division's remainder stays unpainted on the right.
    const int cellW = (box.right - 2 - left) / 7;
    for (int d = 0; d < 7; ++d) {
        RECT r{left + d * cellW, top, left + (d + 1) * cellW, top + line};
        textIn(dc, r, kDays[d], c[colorMonthDayOfWeek], DT_CENTER | DT_VCENTER);
    }
    const int gridTop = top + line;
    // The grid has five rows, sharing the height below the weekday names.
    const int cellH = (box.bottom - 2 - gridTop) / 5;
    // May 2006 starts on a Monday: the first cell is April 30.
    for (int w = 0; w < 5; ++w) {
        RECT wn{box.left + 2, gridTop + w * cellH, left, gridTop + (w + 1) * cellH};
        fill(dc, wn, c[colorMonthWeeknumBk]);
        // The week numbers run 18 to 22.
        textIn(dc, wn, std::to_string(18 + w).c_str(), c[colorMonthWeeknum], DT_CENTER | DT_VCENTER);
        for (int d = 0; d < 7; ++d) {
            int n = w * 7 + d;   // 0 = April 30
            bool other = n == 0 || n > 31;
            // n 1 to 31 are May days, and larger n wrap into June. For example, row 4, column 6
            // gives n = 34, which is June 3.
            int day = n == 0 ? 30 : (n > 31 ? n - 31 : n);
            // Today is May 10 and the selected day May 17. Weekends are the Sunday and Saturday
            // columns.
            bool today = n == 10, selected = n == 17, weekend = d == 0 || d == 6;
            RECT r{left + d * cellW, gridTop + w * cellH, left + (d + 1) * cellW,
                   gridTop + (w + 1) * cellH};
            // When a cell qualifies several times, the other-month colour wins, then selected,
            // then today, then weekend.
            uint32_t back = other ? c[colorOtherSegment]
                            : selected ? c[colorDaySegment]
                            : today ? c[colorTodaySegment]
                            : weekend ? c[colorWeekendSegment] : c[colorSegment];
            fill(dc, r, back);
            if (selected) {
                frame(dc, r, c[colorDayBorderLt]);
                frame(dc, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, c[colorDayBorderDk]);
            } else {
                frame(dc, r, c[colorBorder]);
                if (today) frame(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, c[colorBorderHigh]);
            }
            uint32_t number = other ? c[colorMonthOtherDay]
                              : selected ? c[colorDayDay]
                              : today ? c[colorMonthToday] : c[colorMonthDay];
            RECT t{r.left + 2, r.top + 1, r.right - 2, r.top + 1 + line};
            textIn(dc, t, std::to_string(day).c_str(), number, DT_LEFT | DT_TOP);
            // The two events fall on today and the selected day, each coloured by whether its day
            // is selected.
            if (n == 10 || n == 17) {
                RECT e{r.left + 2, t.bottom, r.right - 2, t.bottom + line};
                textIn(dc, e, "Meeting", selected ? c[colorDayEvent] : c[colorMonthEvent], DT_LEFT | DT_END_ELLIPSIS);
            }
            if (n == 24) {
                RECT e{r.left + 2, t.bottom, r.right - 2, t.bottom + line};
                textIn(dc, e, "Lunch", c[colorMonthAckEvent], DT_LEFT | DT_END_ELLIPSIS);
            }
        }
    }
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK previewProc(HWND preview, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(preview, &ps);
        paintPreview(preview, dc);
        EndPaint(preview, &ps);
        return 0;
    }
    // Background erasing is skipped because the paint fills the whole client box itself.
    case WM_ERASEBKGND: return 1;
    // The subclass is removed as the window is destroyed, and the message then still goes on to
    // DefSubclassProc.
    case WM_NCDESTROY: RemoveWindowSubclass(preview, previewProc, 0); break;
    }
    return DefSubclassProc(preview, message, wParam, lParam);
}

void colorsInit(HWND page) {
    // The working colours come from the settings together with the current system colours.
    g_colors = colorsForm(appSettings(), views::readSystemColors());
    // Schemes are numbered from 1, so drop-down index i stands for scheme i + 1. The same offset
    // is used when the selection is set and read back.
    for (int32_t s = 1; s <= views::kSchemeCount; ++s)
        SendDlgItemMessageA(page, IDC_CO_SCHEME, CB_ADDSTRING, 0, LPARAM(views::colorSchemeName(s)));
    SendDlgItemMessageA(page, IDC_CO_SCHEME, CB_SETCURSEL, WPARAM(g_colors.working.scheme - 1), 0);
    for (int32_t i = 0; i < views::kColorCount; ++i)
        SendDlgItemMessageA(page, IDC_CO_ITEM, CB_ADDSTRING, 0, LPARAM(views::colorItemText(views::ColorId(i))));
    SendDlgItemMessageA(page, IDC_CO_ITEM, CB_SETCURSEL, 0, 0);
    // The preview control is subclassed so it paints the sample month in the working colours.
    SetWindowSubclass(GetDlgItem(page, IDC_CO_PREVIEW), previewProc, 0, 0);
    colorsShowCustom(page);
}

// The colour chooser, fully open, on the item's colour and the program's
// sixteen custom colours (kept when the chooser closes).
bool pickColor(HWND owner, uint32_t& color) {
    AppSettings& s = appSettings();
    COLORREF custom[16] = {};
    // Only the first min(16, kCustomColors) custom colours are copied in, and the rest of the 16
    // stay black.
    for (int i = 0; i < 16 && i < kCustomColors; ++i) custom[i] = COLORREF(s.windows.customColors[i]);
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.rgbResult = COLORREF(color & 0xFFFFFF);
    cc.lpCustColors = custom;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT | CC_ANYCOLOR;
    // On cancel the custom colours are not written back.
    if (!ChooseColorA(&cc)) return false;
    // The custom colours go straight into the settings, so they persist even if the sheet is never
    // applied.
    for (int i = 0; i < 16 && i < kCustomColors; ++i) s.windows.customColors[i] = int32_t(custom[i]);
    color = uint32_t(cc.rgbResult) & 0xFFFFFF;
    return true;
}

void colorsCommand(HWND page, int id, int code) {
    HWND preview = GetDlgItem(page, IDC_CO_PREVIEW);
    if (id == IDC_CO_SCHEME && code == CBN_SELCHANGE) {
        LRESULT sel = SendDlgItemMessageA(page, IDC_CO_SCHEME, CB_GETCURSEL, 0, 0);
        if (sel != CB_ERR) chooseScheme(g_colors, int32_t(sel) + 1, views::readSystemColors());
        colorsShowCustom(page);
        InvalidateRect(preview, nullptr, FALSE);
    } else if (id == IDC_CO_ITEM && code == CBN_SELCHANGE) {
        LRESULT sel = SendDlgItemMessageA(page, IDC_CO_ITEM, CB_GETCURSEL, 0, 0);
        // Choosing the item only selects which colour the pick button edits. It does not mark the
        // page changed.
        if (sel != CB_ERR) g_colors.item = int32_t(sel);
    } else if (id == IDC_CO_PICK && code == BN_CLICKED && g_colors.customShown()) {
        uint32_t color = g_colors.working.colors[size_t(g_colors.item)];
        if (!pickColor(GetParent(page), color)) return;
        pickItemColor(g_colors, color);
        markOptionsPageChanged(page);
        InvalidateRect(preview, nullptr, FALSE);
    }
}

PageApplyOutcome colorsApply(HWND) {
    ApplyResult r = applyColors(g_colors, appSettings());
    // Message 1131 gives the views the colours; the wallpaper follows at the next tick.
    if (r.applied && appSettings().wallpaper.enable) g_program->wallpaperRedraw = true;
    return {r, 0};
}

}  // namespace

const OptionsPageHandlers& appearancePageHandlers(PageId id) {
    using G = views::FontGroup;
    // Each page's handlers are built once, and the three font pages share one template per font
    // group.
    static const OptionsPageHandlers dayWeek{fontsInit<G::DayWeek>, fontsCommand<G::DayWeek>,
                                             fontsApply<G::DayWeek>};
    static const OptionsPageHandlers month{fontsInit<G::Month>, fontsCommand<G::Month>,
                                           fontsApply<G::Month>};
    static const OptionsPageHandlers year{fontsInit<G::Year>, fontsCommand<G::Year>,
                                          fontsApply<G::Year>};
    static const OptionsPageHandlers colors{colorsInit, colorsCommand, colorsApply};
    switch (id) {
    case PageId::MonthFonts: return month;
    case PageId::YearFonts: return year;
    case PageId::Colors: return colors;
    // Any page id not listed here gets the day and week fonts handlers.
    default: return dayWeek;
    }
}

}  // namespace tavrin::shell
