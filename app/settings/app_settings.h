// AppSettings: every preference of the application in memory. Loaded once at
// start-up, read and changed by the rest of the program, written back at exit.
// Field names follow the keys of the store (section/key in the comments).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

// A 60-byte logical-font record in the platform layout: height, width,
// escapement, orientation, weight (int32 each, little-endian), italic,
// underline, strike-out, character set, output precision, clip precision,
// quality, pitch-and-family (one byte each), a 32-byte face name.
using FontBlock = std::array<uint8_t, 60>;

struct FontFields {
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    std::string faceName;   // at most 31 characters
};
FontFields fontFields(const FontBlock& block);
FontBlock fontBlock(const FontFields& fields);

// Size of one subscription record (its layout belongs to the subscriptions code).
constexpr size_t kSubscriptionRecordSize = 292;

constexpr int kToolbarButtons = 18;
constexpr int kListColumns = 29;
constexpr int kAlarmListColumns = 9;
constexpr int kCustomColors = 16;

// The calendar colours, in the order of their keys windows/colorMonthHeader ...
enum ColorIndex {
    kColorMonthHeader, kColorMonthDayOfWeek, kColorMonthEvent, kColorMonthAckEvent,
    kColorMonthDay, kColorMonthToday, kColorMonthOtherDay, kColorBorder, kColorBorderHigh,
    kColorSegment, kColorWeekendSegment, kColorTodaySegment, kColorOtherSegment, kColorDayDay,
    kColorDayEvent, kColorDayAckEvent, kColorDayBorderDk, kColorDayBorderLt, kColorDaySegment,
    kColorBtnHigh, kColorBtnShadow, kColorDWTimedBorder, kColorDWTimedBack, kColorDWHourGrid,
    kColorDWMinorGrid, kColorDWHighlite, kColorDWCurrentTime, kColorMonthWeeknum,
    kColorMonthWeeknumBk, kColorMoreArrow,
    kColorCount
};

// Font slots of each font section, in key order.
enum MonthFont { kMonthFontMonthYear, kMonthFontWeekday, kMonthFontDay, kMonthFontEvent, kMonthFontCount };
enum YearFont { kYearFontYear, kYearFontMonth, kYearFontWeekday, kYearFontDay, kYearFontEvent, kYearFontCount };
enum DayWeekFont { kDayWeekFontHeader, kDayWeekFontDayOfWeek, kDayWeekFontEvent,
                   kDayWeekFontEventNotes, kDayWeekFontTimeLabels, kDayWeekFontCount };

struct AppSettings {
    // Every value at its built-in initial value (the defaults of the key table).
    AppSettings();

    struct Subscriptions {
        int32_t count = 0;                 // nCount
        std::vector<uint8_t> data;         // v1Data: count records
        int32_t autoupdate, autohour, autominute, lastmonth, lastday, lastyear;
        int32_t maxkb, timeout;            // download limits: largest calendar, seconds
    } subscriptions;

    struct Toolbar {
        int32_t labels, tips, btnsize, version;
        int32_t btn[kToolbarButtons];
    } toolbar;

    struct Google {
        int32_t enable, type;              // gsync_enable, gsync_type
        std::string user;                  // gsync_user
        int32_t autoSync, minutes, log, advopt, catFilterType;
        std::string categories;            // gsync_categories
        int32_t icalutc;
        std::string calendar;              // gsync_cal
        std::string useTZID, useVTIMEZONE;
        int32_t forceoauth2;
    } google;

    struct Wallpaper {
        int32_t startx, starty, width, height, background, showevents, enable;
        std::string lastDataPath;          // last_data_path
        int32_t lastDay, lastMonth, lastYear;
    } wallpaper;

    struct Windows {
        std::string position, monthsize, yearsize;   // "%d,%d"
        int32_t dividerposition;
        int32_t state;                     // 1 normal, 2 minimised, 3 maximised
        int32_t colors[kColorCount];
        int32_t colorScheme;
        int32_t customColors[kCustomColors];          // colorCustomPal0 ...
    } windows;

    struct Fonts {
        FontBlock month[kMonthFontCount];
        FontBlock year[kYearFontCount];
        FontBlock dayWeek[kDayWeekFontCount];
        FontBlock printList, printDetails;
    } fonts;

    struct Prompts {
        int32_t askwav, askdelete, recurdeldefall, askexit, ackdef, autoacknoalrm, forcefront;
        int32_t keeptimeduration, wordwrapnotes, newversionfreq;
        std::string updatehost;            // "host" or "host:port" of the update check
    } prompts;

    struct Startup {
        int32_t hidden, sound;
        std::string soundfile;
        int32_t atboot, quitafterboot, safestartup, use3xpath;
        std::string currentDataPath;       // current_data_path
        int32_t movedoldfiles, usecreateprocess;
    } startup;

    struct NewEvent {
        int32_t alarmdays, alarmboot, alarmtime, alarmhour, alarmmin, alarmsound;
        std::string alarmsoundfile;
        int32_t email, emaildays;
        std::string emailto;
        int32_t emailinc;
        std::string emailincfile;
        int32_t emailatt;
        std::string emailattfile;
        int32_t emailprompt, lastnewtype, movecalendar, defaultduration;
    } newevent;

    struct Include {
        int32_t birthdays, anniversaries, scheduled, holidays, disabled;
        int32_t catAllOtherDisplay, catFilterType;
    } include;

    struct View {
        int32_t list, calendarView, startweek, startweekend, showweekends, workweeks;
        int32_t displayoptions, dlgsize, colorizeiconalarm, coloriconalarm, findacktype;
    } view;

    struct List {
        int32_t textcolor, alarmtextcolor, backcolor;
        FontBlock listfont, alarmlistfont;
        int32_t sortasc, sortcol, sortascfind, sortcolfind, sortascalm, sortcolalm;
        int32_t listfieldversion;
        int32_t width[kListColumns];       // lvw<i>
        int32_t displayed[kListColumns];   // lvd<i>
        int32_t order[kListColumns];       // lvo<i>: the column at each position
    } list;

    struct AlarmList {
        int32_t widthcol[kAlarmListColumns];
        int32_t colmord[kAlarmListColumns];
        int32_t alarmloops, showtimeinname;
        std::string defsnooze, lastsnooze;
    } alarmlist;

    struct Printer {
        int32_t left, top, right, bottom;
        int32_t mtinev, wkinev, dyinev, yrinev;
        int32_t listgrids, listshade, listshadecolor, printselected, detdontcross, detnewpage;
        int32_t printdetdata, printbw, printorient;
    } printer;

    struct Folders {
        std::string wav, include, icalendar, bdybackrestore, attach, program;
        int32_t cleanonexit, cleanafter, icalalmexp;
    } folders;

    struct Mapi {
        std::string name, pass;            // pass: secret
        std::string server, smtpuser;
        std::string smtppass;              // secret; always plain text here
        std::string from;
        int32_t port, usesmtp, useoauth2, useauth, smtpSecurity;
        int32_t oauthWaitSeconds;          // mapi/oauthwait: the wait for the Gmail token
        std::string defSubject[4];         // def_subj0 ... def_subj3
        int32_t notusingpref;              // mapi2/notusingpref
        // Not stored: the stored pass/smtppass is protected for another
        // computer or user and reads empty here; it stays stored as it is
        // until a new password is entered (passwordEntered).
        bool passUnreadable = false, smtppassUnreadable = false;
    } mapi;

    struct Conduit {
        int32_t outinst, outen;
    } conduit;

    struct DayWeekView {
        int32_t gridminutes, workdaystart, workdayend;
    } dayweekview;

    // Derived at load: the Outlook add-in is installed and syncing is enabled.
    bool outlookSyncActive = false;
};

// The application's preferences (user-interface thread only).
AppSettings& appSettings();

}  // namespace tavrin
