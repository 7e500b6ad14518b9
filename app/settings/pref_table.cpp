/*
 * Builds one static table of preference rows, and from it a flat list of concrete keys, a
 * case-blind lookup by (section, key) and the list of section names. Each row gives a section and
 * key, a kind, flags and defaults, plus a function pointer that returns the address of its field
 * in an AppSettings; the macros at the top fill the aggregate in its fixed member order. prefTable
 * builds the rows once. prefKeys expands each row into one PrefKey per index, and findPrefKey and
 * applicationSections are built lazily from those two lists. Row order is the order in which keys
 * are loaded and saved, and PrefKey and the lookup map keep pointers into these static vectors,
 * which never change once built.
 */
#include "pref_table.h"

#include <cctype>
#include <cstring>
#include <map>

#include "pref_backend.h"

namespace tavrin {

namespace {

// Each REF_ macro yields a captureless lambda, which converts to the plain function pointer that
// PrefEntry stores. expr may use the index parameter i, as in toolbar.btn[i]. The void cast keeps
// rows that ignore i free of unused-parameter warnings. REF_TEXT returns the string itself, and
// REF_BLOCK returns the first byte of a container that has data().
#define REF_INT(expr) [](AppSettings& s, int i) -> int32_t* { (void)i; return &(s.expr); }
#define REF_TEXT(expr) [](AppSettings& s, int i) -> std::string* { (void)i; return &(s.expr); }
#define REF_BLOCK(expr) [](AppSettings& s, int i) -> uint8_t* { (void)i; return (s.expr).data(); }
// Views a plain int32 array as bytes for IntBlock rows; loadKey and saveKey cast it back and use
// size / 4 values from it.
#define REF_INTS(expr) [](AppSettings& s, int i) -> uint8_t* { (void)i; return reinterpret_cast<uint8_t*>(s.expr); }

// Integer key(s) kept in AppSettings.
#define INT(sec, key, flags, def, expr) \
    {sec, key, 0, 1, PrefKind::Int, flags, def, nullptr, "", 0, PrefDefaultFrom::Table, REF_INT(expr), nullptr, nullptr}
// Integer key kept in AppSettings whose save always writes one constant.
#define INT_WRITTEN(sec, key, flags, def, written, expr) \
    {sec, key, 0, 1, PrefKind::Int, (flags) | kPrefWriteConst, def, nullptr, "", 0, PrefDefaultFrom::Table, REF_INT(expr), nullptr, nullptr, written}
// The default comes from the `from` source instead of defInt, which stays 0; defaultInt picks the
// value out of the PreferenceContext at load.
#define INT_FROM(sec, key, flags, from, expr) \
    {sec, key, 0, 1, PrefKind::Int, flags, 0, nullptr, "", 0, from, REF_INT(expr), nullptr, nullptr}
// One row stands for count keys: the "%d" in key becomes first + i, while expr sees the 0-based i.
// When defs is not null it must hold count values, one per index, and these replace def.
#define INTS(sec, key, first, count, flags, def, defs, expr) \
    {sec, key, first, count, PrefKind::Int, flags, def, defs, "", 0, PrefDefaultFrom::Table, REF_INT(expr), nullptr, nullptr}
// Integer key(s) that live only in the store.
#define DIRECT_INT(sec, key, def) \
    {sec, key, 0, 1, PrefKind::Int, kPrefDirect, def, nullptr, "", 0, PrefDefaultFrom::Table, nullptr, nullptr, nullptr}
// size is the read buffer size including the terminator, so a text key holds at most size - 1
// characters; def is a string literal kept by pointer.
#define TEXT(sec, key, flags, size, def, expr) \
    {sec, key, 0, 1, PrefKind::Text, flags, 0, nullptr, def, size, PrefDefaultFrom::Table, nullptr, REF_TEXT(expr), nullptr}
#define TEXT_FROM(sec, key, flags, size, from, expr) \
    {sec, key, 0, 1, PrefKind::Text, flags, 0, nullptr, "", size, from, nullptr, REF_TEXT(expr), nullptr}
// Font rows move a 60-byte block through REF_BLOCK. LEGACY_FONT rows parse an old text form of at
// most 99 characters into the same kind of block and, being legacy, are never saved.
#define FONT(sec, key, expr) \
    {sec, key, 0, 1, PrefKind::Font, kPrefCurrent, 0, nullptr, "", 60, PrefDefaultFrom::Table, nullptr, nullptr, REF_BLOCK(expr)}
#define LEGACY_FONT(sec, key, expr) \
    {sec, key, 0, 1, PrefKind::LegacyFontText, kPrefLegacy | kPrefCurrent, 0, nullptr, "", 100, PrefDefaultFrom::Table, nullptr, nullptr, REF_BLOCK(expr)}

// Per-index defaults for the INTS and IntBlock rows below, indexed by PrefKey::index.
// kAlarmOrderDefaults is also what loadKey falls back to when a stored column order is not a
// permutation.
const int32_t kToolbarDefaults[kToolbarButtons] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
const int32_t kCustomColorDefaults[kCustomColors] = {
    0xC8D0D4, 0xC8E0D0, 0xCFE8F0, 0xFFFFFF, 0xEDF8FA, 0xE6FFFF, 0xC7E9F3, 0xE3F0E8,
    0xFAF9E4, 0xFDEAED, 0xF7F5FE, 0xF3FDE8, 0xE0E7FE, 0xF9EAC1, 0xD5D0FD, 0xBCE2FE};
const int32_t kListDisplayedDefaults[kListColumns] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
const int32_t kAlarmOrderDefaults[kAlarmListColumns] = {0, 1, 2, 3, 4, 5, 6, 7, 8};

// The position of each name is its index into windows.colors: the loop in buildTable gives row c
// the key kColorKeys[c] and the field colors[c]. The legacy backgroundcolor row writes
// colors[kColorSegment]. It therefore becomes the default of colorSegment only while
// "colorSegment" sits at position kColorSegment in this list.
const char* const kColorKeys[kColorCount] = {
    "colorMonthHeader", "colorMonthDayOfWeek", "colorMonthEvent", "colorMonthAckEvent",
    "colorMonthDay", "colorMonthToday", "colorMonthOtherDay", "colorBorder", "colorBorderHigh",
    "colorSegment", "colorWeekendSegment", "colorTodaySegment", "colorOtherSegment",
    "colorDayDay", "colorDayEvent", "colorDayAckEvent", "colorDayBorderDk", "colorDayBorderLt",
    "colorDaySegment", "colorBtnHigh", "colorBtnShadow", "colorDWTimedBorder",
    "colorDWTimedBack", "colorDWHourGrid", "colorDWMinorGrid", "colorDWHighlite",
    "colorDWCurrentTime", "colorMonthWeeknum", "colorMonthWeeknumBk", "colorMoreArrow"};

// Row order carries meaning because loading walks it. A kPrefCurrent row takes the value already
// in its field as its default, so each legacy row comes just before the row that replaces it.
// subscriptions/nCount comes before v1Data because loading the block needs the count that was just
// read.
std::vector<PrefEntry> buildTable() {
    const uint32_t C = kPrefCurrent;
    // gsync_passw has no field and is kPrefWriteOnly: it is never loaded, and every save writes
    // its empty table text. toolbar/version loads as usual but is always saved as 1. windows/state
    // is saved from the context's window state, not from its field.
    std::vector<PrefEntry> t = {
        // subscriptions
        INT("subscriptions", "nCount", 0, 0, subscriptions.count),
        {"subscriptions", "v1Data", 0, 1, PrefKind::Subscriptions, 0, 0, nullptr, "", 0,
         PrefDefaultFrom::Table, nullptr, nullptr, nullptr},
        INT("subscriptions", "autoupdate", C, 1, subscriptions.autoupdate),
        INT("subscriptions", "autohour", C, 12, subscriptions.autohour),
        INT("subscriptions", "autominute", C, 0, subscriptions.autominute),
        INT("subscriptions", "lastmonth", 0, 0, subscriptions.lastmonth),
        INT("subscriptions", "lastday", 0, 0, subscriptions.lastday),
        INT("subscriptions", "lastyear", 0, 0, subscriptions.lastyear),
        INT("subscriptions", "maxkb", C, 10240, subscriptions.maxkb),
        INT("subscriptions", "timeout", C, 60, subscriptions.timeout),
        // toolbar
        INT("toolbar", "labels", C, 1, toolbar.labels),
        INT("toolbar", "tips", C, 1, toolbar.tips),
        INT("toolbar", "btnsize", C, 0, toolbar.btnsize),
        INT_WRITTEN("toolbar", "version", C, 1, 1, toolbar.version),
        INTS("toolbar", "btn%d", 0, kToolbarButtons, C, 0, kToolbarDefaults, toolbar.btn[i]),
        // google
        INT("google", "gsync_enable", C, 0, google.enable),
        INT("google", "gsync_type", C, 0, google.type),
        TEXT("google", "gsync_user", 0, 128, "", google.user),
        {"google", "gsync_passw", 0, 1, PrefKind::Text, kPrefWriteOnly, 0, nullptr, "", 256,
         PrefDefaultFrom::Table, nullptr, nullptr, nullptr},
        INT("google", "gsync_auto", C, 0, google.autoSync),
        INT("google", "gsync_minutes", C, 60, google.minutes),
        INT("google", "gsync_log", C, 0, google.log),
        INT("google", "gsync_advopt", C, 5, google.advopt),
        INT("google", "gsync_catflttype", C, 0, google.catFilterType),
        TEXT("google", "gsync_categories", 0, 512, "", google.categories),
        INT("google", "icalutc", C, 0, google.icalutc),
        TEXT("google", "gsync_cal", 0, 260, "", google.calendar),
        TEXT("google", "useTZID", 0, 255, "", google.useTZID),
        TEXT("google", "useVTIMEZONE", 0, 1023, "", google.useVTIMEZONE),
        INT("google", "forceoauth2", 0, 0, google.forceoauth2),
        // wallpaper
        INT("wallpaper", "startx", C, 10, wallpaper.startx),
        INT("wallpaper", "starty", C, 10, wallpaper.starty),
        INT("wallpaper", "width", C, 80, wallpaper.width),
        INT("wallpaper", "height", C, 80, wallpaper.height),
        INT("wallpaper", "background", C, 0x763B0A, wallpaper.background),
        INT("wallpaper", "showevents", C, 1, wallpaper.showevents),
        INT("wallpaper", "enable", C, 0, wallpaper.enable),
        TEXT("wallpaper", "last_data_path", 0, 260, "never", wallpaper.lastDataPath),
        INT("wallpaper", "last_day", 0, 0, wallpaper.lastDay),
        INT("wallpaper", "last_month", 0, 0, wallpaper.lastMonth),
        INT("wallpaper", "last_year", 0, 0, wallpaper.lastYear),
        // windows
        TEXT("windows", "position", 0, 100, "-1,-1", windows.position),
        TEXT("windows", "monthsize", 0, 100, "-1,-1", windows.monthsize),
        TEXT("windows", "yearsize", 0, 100, "-1,-1", windows.yearsize),
        INT("windows", "dividerposition", 0, -1, windows.dividerposition),
        INT("windows", "state", 0, 0, windows.state),
        // The legacy background colour is read into colorSegment and so
        // becomes the default of colorSegment, read further down.
        INT_FROM("windows", "backgroundcolor", kPrefLegacy, PrefDefaultFrom::SysButtonFace,
                 windows.colors[kColorSegment]),
    };
    // One row per colour, generated here so that key and field both come from c. first carries c,
    // and because these keys have no "%d", prefKeys passes it on as the index. For example, row 9
    // ("colorSegment") makes the lambda return &colors[9].
    for (int c = 0; c < kColorCount; ++c)
        t.push_back({"windows", kColorKeys[c], c, 1, PrefKind::Int, C, 0, nullptr, "", 0,
                     PrefDefaultFrom::Table,
                     [](AppSettings& s, int i) -> int32_t* { return &s.windows.colors[i]; },
                     nullptr, nullptr});
    // widthcol%d (keys widthcol1 to widthcol9, indexes 0 to 8) fills list.width before lvw%d reads
    // it, so an old width becomes the new default. listfieldversion loads as stored (0 when
    // absent) and is always saved as 3, so the list order upgrade in the load rules runs only
    // once. lvo%d defaults to -1, which fails the permutation check and so yields the default
    // order. DIRECT_INT rows and lastexp have no field: load and save skip them, and here the
    // table only records their names and defaults.
    const std::vector<PrefEntry> rest = {
        INT("windows", "colorScheme", C, 1, windows.colorScheme),
        INTS("windows", "colorCustomPal%d", 0, kCustomColors, C, 0, kCustomColorDefaults,
             windows.customColors[i]),
        // fonts: each old text key is read just before the block that replaces it
        LEGACY_FONT("monthfonts", "monthyear", fonts.month[kMonthFontMonthYear]),
        FONT("monthfonts", "monthyearlf", fonts.month[kMonthFontMonthYear]),
        LEGACY_FONT("monthfonts", "weekday", fonts.month[kMonthFontWeekday]),
        FONT("monthfonts", "weekdaylf", fonts.month[kMonthFontWeekday]),
        LEGACY_FONT("monthfonts", "day", fonts.month[kMonthFontDay]),
        FONT("monthfonts", "daylf", fonts.month[kMonthFontDay]),
        LEGACY_FONT("monthfonts", "event", fonts.month[kMonthFontEvent]),
        FONT("monthfonts", "eventlf", fonts.month[kMonthFontEvent]),
        LEGACY_FONT("yearfonts", "year", fonts.year[kYearFontYear]),
        FONT("yearfonts", "yearlf", fonts.year[kYearFontYear]),
        LEGACY_FONT("yearfonts", "month", fonts.year[kYearFontMonth]),
        FONT("yearfonts", "monthlf", fonts.year[kYearFontMonth]),
        LEGACY_FONT("yearfonts", "weekday", fonts.year[kYearFontWeekday]),
        FONT("yearfonts", "weekdaylf", fonts.year[kYearFontWeekday]),
        LEGACY_FONT("yearfonts", "day", fonts.year[kYearFontDay]),
        FONT("yearfonts", "daylf", fonts.year[kYearFontDay]),
        LEGACY_FONT("yearfonts", "event", fonts.year[kYearFontEvent]),
        FONT("yearfonts", "eventlf", fonts.year[kYearFontEvent]),
        FONT("dayweekfonts", "Header", fonts.dayWeek[kDayWeekFontHeader]),
        FONT("dayweekfonts", "DayOfWeek", fonts.dayWeek[kDayWeekFontDayOfWeek]),
        FONT("dayweekfonts", "Event", fonts.dayWeek[kDayWeekFontEvent]),
        FONT("dayweekfonts", "EventNotes", fonts.dayWeek[kDayWeekFontEventNotes]),
        FONT("dayweekfonts", "TimeLabels", fonts.dayWeek[kDayWeekFontTimeLabels]),
        LEGACY_FONT("printfonts", "list", fonts.printList),
        FONT("printfonts", "listlf", fonts.printList),
        FONT("printfonts", "detailslf", fonts.printDetails),
        // prompts
        INT("prompts", "askwav", 0, 1, prompts.askwav),
        INT("prompts", "askdelete", 0, 1, prompts.askdelete),
        INT("prompts", "recurdeldefall", C, 1, prompts.recurdeldefall),
        INT("prompts", "askexit", 0, 1, prompts.askexit),
        INT("prompts", "ackdef", 0, 0, prompts.ackdef),
        INT("prompts", "autoacknoalrm", 0, 1, prompts.autoacknoalrm),
        INT("prompts", "forcefront", 0, 1, prompts.forcefront),
        INT("prompts", "keeptimeduration", C, 1, prompts.keeptimeduration),
        INT("prompts", "wordwrapnotes", C, 0, prompts.wordwrapnotes),
        INT("prompts", "newversionfreq", C, 7, prompts.newversionfreq),
        DIRECT_INT("prompts", "cnv_month", 1),
        DIRECT_INT("prompts", "cnv_day", 1),
        DIRECT_INT("prompts", "cnv_year", 2023),
        TEXT("prompts", "updatehost", 0, 256, "updates.tavrin.example", prompts.updatehost),
        // startup
        INT("startup", "hidden", 0, 0, startup.hidden),
        INT("startup", "sound", 0, 0, startup.sound),
        TEXT("startup", "soundfile", 0, 259, "", startup.soundfile),
        INT("startup", "atboot", 0, 1, startup.atboot),
        INT("startup", "quitafterboot", 0, 0, startup.quitafterboot),
        INT("startup", "safestartup", 0, 0, startup.safestartup),
        INT("startup", "use3xpath", 0, 0, startup.use3xpath),
        TEXT("startup", "current_data_path", C, 260, "", startup.currentDataPath),
        INT("startup", "movedoldfiles", 0, 0, startup.movedoldfiles),
        INT("startup", "usecreateprocess", 0, 0, startup.usecreateprocess),
        // newevent
        INT("newevent", "alarmdays", 0, 3, newevent.alarmdays),
        INT("newevent", "alarmboot", 0, 1, newevent.alarmboot),
        INT("newevent", "alarmtime", 0, 0, newevent.alarmtime),
        INT("newevent", "alarmhour", 0, 8, newevent.alarmhour),
        INT("newevent", "alarmmin", 0, 0, newevent.alarmmin),
        INT("newevent", "alarmsound", 0, 0, newevent.alarmsound),
        TEXT("newevent", "alarmsoundfile", 0, 259, "", newevent.alarmsoundfile),
        INT("newevent", "email", 0, 0, newevent.email),
        INT("newevent", "emaildays", 0, 0, newevent.emaildays),
        TEXT("newevent", "emailto", 0, 79, "", newevent.emailto),
        INT("newevent", "emailinc", 0, 0, newevent.emailinc),
        TEXT("newevent", "emailincfile", 0, 259, "", newevent.emailincfile),
        INT("newevent", "emailatt", 0, 0, newevent.emailatt),
        TEXT("newevent", "emailattfile", 0, 259, "", newevent.emailattfile),
        INT("newevent", "emailprompt", 0, 1, newevent.emailprompt),
        INT("newevent", "lastnewtype", 0, 3, newevent.lastnewtype),
        INT("newevent", "movecalendar", C, 1, newevent.movecalendar),
        INT("newevent", "defaultduration", C, 30, newevent.defaultduration),
        // include
        INT("include", "birthdays", 0, 1, include.birthdays),
        INT("include", "anniversaries", 0, 1, include.anniversaries),
        INT("include", "scheduled", 0, 1, include.scheduled),
        INT("include", "holidays", 0, 1, include.holidays),
        INT("include", "disabled", 0, 0, include.disabled),
        INT("include", "CatAllOtherDisplay", C, 1, include.catAllOtherDisplay),
        INT("include", "CatFilterType", C, 0, include.catFilterType),
        // view
        INT("view", "list", 0, 1, view.list),
        INT("view", "calendar_view", 0, 3, view.calendarView),
        INT("view", "startweek", C, 0, view.startweek),
        INT("view", "startweekend", C, 6, view.startweekend),
        INT("view", "showweekends", C, 1, view.showweekends),
        INT("view", "workweeks", C, 1, view.workweeks),
        INT("view", "displayoptions", C, 12, view.displayoptions),
        INT("view", "dlgsize", C, 8, view.dlgsize),
        INT("view", "colorizeiconalarm", C, 1, view.colorizeiconalarm),
        INT("view", "coloriconalarm", C, 0, view.coloriconalarm),
        INT("view", "findacktype", C, 0, view.findacktype),
        // list
        INT_FROM("list", "textcolor", C, PrefDefaultFrom::SysWindowText, list.textcolor),
        INT_FROM("list", "alarmtextcolor", C, PrefDefaultFrom::SysWindowText, list.alarmtextcolor),
        INT_FROM("list", "backcolor", C, PrefDefaultFrom::SysWindow, list.backcolor),
        FONT("list", "listfont", list.listfont),
        FONT("list", "alarmlistfont", list.alarmlistfont),
        INT("list", "sortasc", 0, 1, list.sortasc),
        INT("list", "sortcol", 0, 1, list.sortcol),
        INT("list", "sortascfind", 0, 1, list.sortascfind),
        INT("list", "sortcolfind", 0, 1, list.sortcolfind),
        INT("list", "sortascalm", 0, 1, list.sortascalm),
        INT("list", "sortcolalm", 0, 1, list.sortcolalm),
        // The old widths widthcol1 ... 9 become the defaults of lvw0 ... 8.
        INTS("list", "widthcol%d", 1, 9, kPrefLegacy | C, -1, nullptr, list.width[i]),
        INT_WRITTEN("list", "listfieldversion", 0, 0, 3, list.listfieldversion),
        INTS("list", "lvw%d", 0, kListColumns, C, -1, nullptr, list.width[i]),
        INTS("list", "lvd%d", 0, kListColumns, C, 0, kListDisplayedDefaults, list.displayed[i]),
        INTS("list", "lvo%d", 0, kListColumns, 0, -1, nullptr, list.order[i]),
        // alarmlist
        INTS("alarmlist", "widthcol%d", 1, kAlarmListColumns, 0, -1, nullptr, alarmlist.widthcol[i]),
        {"alarmlist", "colmord", 0, 1, PrefKind::IntBlock, C, 0, kAlarmOrderDefaults, "",
         4 * kAlarmListColumns, PrefDefaultFrom::Table, nullptr, nullptr, REF_INTS(alarmlist.colmord)},
        INT("alarmlist", "alarmloops", C, 0, alarmlist.alarmloops),
        INT("alarmlist", "showtimeinname", C, 1, alarmlist.showtimeinname),
        TEXT("alarmlist", "defsnooze", 0, 50, "5 minutes", alarmlist.defsnooze),
        TEXT("alarmlist", "lastsnooze", 0, 50, "5 minutes", alarmlist.lastsnooze),
        DIRECT_INT("alarmlist", "ALW_WL", 0),
        DIRECT_INT("alarmlist", "ALW_WT", 0),
        DIRECT_INT("alarmlist", "ALW_WR", 0),
        DIRECT_INT("alarmlist", "ALW_WB", 0),
        DIRECT_INT("alarmlist", "ALW_WZ", 0),
        // printer
        INT("printer", "left", 0, 1000, printer.left),
        INT("printer", "top", 0, 1000, printer.top),
        INT("printer", "right", 0, 1000, printer.right),
        INT("printer", "bottom", 0, 1000, printer.bottom),
        INT("printer", "mtinev", 0, 1, printer.mtinev),
        INT("printer", "wkinev", 0, 1, printer.wkinev),
        INT("printer", "dyinev", 0, 1, printer.dyinev),
        INT("printer", "yrinev", 0, 1, printer.yrinev),
        INT("printer", "listgrids", C, 1, printer.listgrids),
        INT("printer", "listshade", C, 0, printer.listshade),
        INT("printer", "listshadecolor", C, 0xE6FFFF, printer.listshadecolor),
        INT("printer", "printselected", C, 0, printer.printselected),
        INT("printer", "detdontcross", C, 1, printer.detdontcross),
        INT("printer", "detnewpage", C, 0, printer.detnewpage),
        INT("printer", "printdetdata", C, 0, printer.printdetdata),
        INT("printer", "printbw", C, 0, printer.printbw),
        INT("printer", "printorient", C, 1, printer.printorient),
        // folders
        TEXT_FROM("folders", "wav", 0, 259, PrefDefaultFrom::WavFolder, folders.wav),
        TEXT_FROM("folders", "include", 0, 259, PrefDefaultFrom::IncludeFolder, folders.include),
        TEXT("folders", "icalendar", C, 259, "c:\\", folders.icalendar),
        TEXT("folders", "bdybackrestore", C, 259, "c:\\", folders.bdybackrestore),
        TEXT("folders", "attach", C, 259, "c:\\", folders.attach),
        TEXT("folders", "program", C, 259, "c:\\", folders.program),
        {"folders", "lastexp", 0, 1, PrefKind::Text, kPrefDirect, 0, nullptr, "", 259,
         PrefDefaultFrom::DocumentsFolder, nullptr, nullptr, nullptr},
        INT("folders", "cleanonexit", 0, 0, folders.cleanonexit),
        INT("folders", "cleanafter", 0, 90, folders.cleanafter),
        INT("folders", "icalalmexp", C, 1, folders.icalalmexp),
        // mapi, mapi2
        TEXT("mapi", "name", 0, 255, "", mapi.name),
        TEXT("mapi", "pass", kPrefSecret, 255, "", mapi.pass),
        TEXT("mapi", "server", 0, 127, "", mapi.server),
        TEXT("mapi", "smtpuser", 0, 63, "", mapi.smtpuser),
        TEXT("mapi", "smtppass", kPrefSecret, 256, "", mapi.smtppass),
        TEXT("mapi", "from", 0, 127, "", mapi.from),
        INT("mapi", "port", 0, -1, mapi.port),
        INT("mapi", "usesmtp", 0, 0, mapi.usesmtp),
        INT("mapi", "useoauth2", 0, 0, mapi.useoauth2),
        INT("mapi", "useauth", 0, 0, mapi.useauth),
        // How long a send waits for the Gmail helper's access token (seconds).
        INT("mapi", "oauthwait", 0, 300, mapi.oauthWaitSeconds),
        // The old SSL switch decides the default of SMTPSecurity (1 when it was 1).
        INT("mapi", "useSSLSMTP", kPrefLegacy, 0, mapi.smtpSecurity),
        INT("mapi", "SMTPSecurity", C, 0, mapi.smtpSecurity),
        TEXT("mapi", "def_subj0", 0, 128, "Birthday: <Name>", mapi.defSubject[0]),
        TEXT("mapi", "def_subj1", 0, 128, "Anniversary: <Name>", mapi.defSubject[1]),
        TEXT("mapi", "def_subj2", 0, 128, "Scheduled Event: <Name>", mapi.defSubject[2]),
        TEXT("mapi", "def_subj3", 0, 128, "Holiday: <Name>", mapi.defSubject[3]),
        INT("mapi2", "notusingpref", 0, 0, mapi.notusingpref),
        // conduit
        INT("conduit", "outinst", 0, 0, conduit.outinst),
        INT("conduit", "outen", 0, 1, conduit.outen),
        // dayweekview
        INT("dayweekview", "gridminutes", C, 30, dayweekview.gridminutes),
        INT("dayweekview", "workdaystart", C, 480, dayweekview.workdaystart),
        INT("dayweekview", "workdayend", C, 1020, dayweekview.workdayend),
        // miscprefs: placements of the resizable dialogs
        DIRECT_INT("miscprefs", "CAT_WL", 0), DIRECT_INT("miscprefs", "CAT_WT", 0),
        DIRECT_INT("miscprefs", "CAT_WR", 0), DIRECT_INT("miscprefs", "CAT_WB", 0),
        DIRECT_INT("miscprefs", "FIND_WL", 0), DIRECT_INT("miscprefs", "FIND_WT", 0),
        DIRECT_INT("miscprefs", "FIND_WR", 0), DIRECT_INT("miscprefs", "FIND_WB", 0),
        DIRECT_INT("miscprefs", "LCS_WL", 0), DIRECT_INT("miscprefs", "LCS_WT", 0),
        DIRECT_INT("miscprefs", "LCS_WR", 0), DIRECT_INT("miscprefs", "LCS_WB", 0),
        // backup
        DIRECT_INT("backup", "lastindex", 0),
        DIRECT_INT("backup", "count", 30),
    };
    // The table is split into pieces only so the colour rows can come from a loop; appending keeps
    // the pieces in load order.
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
}

// Replaces the first "%d" with first + index, where index is 0-based: widthcol%d with first 1 and
// index 0 gives "widthcol1". A key without "%d" comes back unchanged.
std::string keyName(const PrefEntry& e, int index) {
    std::string k = e.key;
    size_t p = k.find("%d");
    if (p != std::string::npos) k.replace(p, 2, std::to_string(e.first + index));
    return k;
}

}  // namespace

// Built on the first call and never changed afterwards, so the addresses of its entries stay valid
// for PrefKey to hold; static local initialisation also runs only once when threads race.
const std::vector<PrefEntry>& prefTable() {
    static const std::vector<PrefEntry> table = buildTable();
    return table;
}

// Expands each row into count keys in table order. A single key with no '%' gets first as its
// index, which is the colour number for colour rows and 0 for every other such row. A "%d" row
// gets the 0-based i even when first is 1, so defInts and field arrays are indexed from 0 while
// the name counts from first.
const std::vector<PrefKey>& prefKeys() {
    static const std::vector<PrefKey> keys = [] {
        std::vector<PrefKey> out;
        for (const PrefEntry& e : prefTable())
            for (int i = 0; i < e.count; ++i) {
                // The colour rows carry their colour index in `first`.
                int index = (e.count == 1 && std::strchr(e.key, '%') == nullptr) ? e.first : i;
                // The name is built from i, not index, so a colour row passes 0 and, having no
                // "%d", keeps its key as written.
                out.push_back(PrefKey{&e, index, keyName(e, i)});
            }
        return out;
    }();
    return keys;
}

// Both the map keys and the query are lower-cased, so ("Windows", "Position") finds
// windows/position. The map is built once and holds pointers into the prefKeys vector.
const PrefKey* findPrefKey(const std::string& section, const std::string& key) {
    // Legacy rows share names with current keys in other sections only, so a
    // (section, key) pair names one row; a legacy key is found as well.
    static const std::map<std::pair<std::string, std::string>, const PrefKey*> index = [] {
        std::map<std::pair<std::string, std::string>, const PrefKey*> m;
        for (const PrefKey& k : prefKeys()) {
            std::string s = k.section(), n = k.name;
            // The unsigned char cast keeps std::tolower defined for bytes above 127.
            for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
            for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
            // emplace leaves an existing entry in place, so if two keys lower-cased to the same
            // pair, the one earlier in load order would be returned.
            m.emplace(std::make_pair(s, n), &k);
        }
        return m;
    }();
    std::string s = section, n = key;
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Null for any pair the table does not hold, including every key of a section outside it.
    auto it = index.find({s, n});
    return it == index.end() ? nullptr : it->second;
}

// Distinct section names in the order each first appears in the table, compared by exact match.
const std::vector<std::string>& applicationSections() {
    static const std::vector<std::string> sections = [] {
        std::vector<std::string> out;
        for (const PrefEntry& e : prefTable()) {
            bool seen = false;
            // A linear scan is enough, since it runs only once, while the static is built.
            for (const auto& s : out) seen = seen || s == e.section;
            if (!seen) out.push_back(e.section);
        }
        return out;
    }();
    return sections;
}

// Unlike the list it walks, this test ignores case, comparing each table section with
// equalsNoCase.
bool isApplicationSection(const std::string& section) {
    for (const auto& s : applicationSections())
        if (equalsNoCase(s, section)) return true;
    return false;
}

}  // namespace tavrin
