// The calendar as the desktop wallpaper: the triggers (after a load or save of
// the calendar, at the change of date, when the option changes) and the
// drawing from the main window's events, colours and fonts.
#include "shell_win.h"

#include "app/print/wallpaper_options_win.h"
#include "app/print/wallpaper_win.h"
#include "app/views/display_options.h"

namespace tavrin::shell {

namespace {

bool crossesPastDays(const Program& p) {
    return (p.monthConfig.prefs.displayOptions & views::kDrawXOverPastDays) != 0;
}

}  // namespace

void installWallpaperHook() {
    // Loads and saves happen deep inside the store; the drawing waits for the
    // next tick or the end of start-up, when the window and its fonts exist.
    env().calendarWritten = [](bool loaded) {
        if (!g_program) return;
        if (loaded) g_program->wallpaperAfterLoad = true;
        else g_program->wallpaperAfterSave = true;
    };
}

bool redrawWallpaper(Program& p) {
    AppSettings::Wallpaper& w = appSettings().wallpaper;
    if (!w.enable || !p.fonts) return true;
    print::WallpaperInput in;
    in.source.table = &p.table;
    in.source.filter = [](const StoredEvent& s) { return listed(s.ev); };
    in.source.colors = p.monthConfig.colors;
    in.source.prefs = p.monthConfig.prefs;
    in.source.timeFormat = views::localeTimeFormat;
    in.source.today = p.today;
    in.fonts = views::monthFontsOf(*p.fonts);
    in.placement = {w.startx, w.starty, w.width, w.height};
    in.background = uint32_t(w.background);
    in.showEvents = w.showevents != 0;
    in.file = print::wallpaperFileName(p.dataFolder);
    if (!print::drawWallpaper(in)) return false;
    w.lastDataPath = p.calendarFilePath;
    w.lastDay = p.view.shownDate.day;
    w.lastMonth = p.view.shownDate.month;
    w.lastYear = p.view.shownDate.year;
    return true;
}

void wallpaperTick(Program& p) {
    if (!p.startupFinished) return;
    const AppSettings::Wallpaper& w = appSettings().wallpaper;
    bool draw = false;
    if (p.wallpaperAfterLoad) {
        print::WallpaperRecord last{w.lastDataPath, w.lastDay, w.lastMonth, w.lastYear};
        draw = print::redrawAfterLoad(w.enable != 0, last, p.calendarFilePath, p.view.shownDate,
                                      crossesPastDays(p));
    }
    if (p.wallpaperAfterSave) draw = draw || print::redrawAfterSave(w.enable != 0, w.showevents != 0);
    draw = draw || (p.wallpaperRedraw && w.enable);
    p.wallpaperAfterLoad = p.wallpaperAfterSave = p.wallpaperRedraw = false;
    if (draw) redrawWallpaper(p);
}

void wallpaperDateChanged(Program& p, const Date& before, const Date& now) {
    if (print::redrawAtDateChange(appSettings().wallpaper.enable != 0, before, now, crossesPastDays(p)))
        redrawWallpaper(p);
}

void wallpaperOptionsCommand(Program& p, HWND owner) {
    AppSettings& s = appSettings();
    AppSettings::Wallpaper& w = s.wallpaper;
    print::WallpaperOptions o;
    o.placement = {w.startx, w.starty, w.width, w.height};
    o.showEvents = w.showevents != 0;
    o.background = uint32_t(w.background) & 0xFFFFFF;
    COLORREF custom[16] = {};
    for (int i = 0; i < 16 && i < kCustomColors; ++i) custom[i] = COLORREF(s.windows.customColors[i]);
    print::WallpaperOptionsHost host;
    host.instance = p.instance;
    host.dialogId = [](int base) { return dialogId(base); };
    host.customColors = custom;
    const bool changed = print::runWallpaperOptions(owner, host, o);
    for (int i = 0; i < 16 && i < kCustomColors; ++i) s.windows.customColors[i] = int32_t(custom[i]);
    if (!changed) return;
    w.startx = o.placement.startx;
    w.starty = o.placement.starty;
    w.width = o.placement.width;
    w.height = o.placement.height;
    w.showevents = o.showEvents ? 1 : 0;
    w.background = int32_t(o.background);
    // Kept at once, as the dialog's OK promises; drawn with the next tick.
    savePreferences(p);
    p.wallpaperRedraw = true;
}

}  // namespace tavrin::shell
