/*
 * Converts each options page between AppSettings and a plain form struct of checks, combo indices
 * and typed text, and writes it back. Each page has a form function that reads the settings and an
 * apply function that validates them. An apply either refuses with a message and the control to
 * focus, writing nothing, or stores every field. Check boxes come from CheckBinding tables that
 * pair a label with an accessor to an int field and an optional bit. Reading and writing use the
 * same table, so their order decides which form check maps to which field.
 */
#include "options_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/alarms/alarm_window_rules.h"
#include "app/views/display_options.h"
#include "main_window_rules.h"

namespace tavrin::options {

namespace {

// Builds a captureless lambda returning a pointer to the named member of the given settings, so a
// binding can reach both read and write access from one entry.
#define FIELD(expr) [](AppSettings& s) -> int32_t* { return &s.expr; }

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string cut(const std::string& text, size_t max) {
    return text.size() > max ? text.substr(0, max) : text;
}

// Maps a stored value to its combo index, or to fallback when the value is not in the list.
int32_t indexOf(const int32_t* values, int32_t count, int32_t value, int32_t fallback) {
    for (int32_t i = 0; i < count; ++i)
        if (values[i] == value) return i;
    return fallback;
}

// The index is clamped into 0..count-1, so a stray selection stores the nearest end value instead
// of reading past the array.
int32_t at(const int32_t* values, int32_t count, int32_t index) {
    return values[std::clamp(index, 0, count - 1)];
}

// The form's vector lines up with the table by position.
std::vector<bool> readChecks(const std::vector<CheckBinding>& table, AppSettings& s) {
    std::vector<bool> out;
    for (const CheckBinding& b : table) out.push_back(checkValue(b, s));
    return out;
}

// Stops at the shorter of table and checks, so a short check vector leaves the remaining fields
// untouched.
void writeChecks(const std::vector<CheckBinding>& table, const std::vector<bool>& checks,
                 AppSettings& s) {
    for (size_t i = 0; i < table.size() && i < checks.size(); ++i)
        setCheckValue(table[i], s, checks[i]);
}

}  // namespace

bool checkValue(const CheckBinding& b, AppSettings& s) {
    int32_t v = *b.field(s);
    // With bit 0 the whole field is the flag; otherwise only that bit is tested.
    return b.bit ? (v & b.bit) != 0 : v != 0;
}

void setCheckValue(const CheckBinding& b, AppSettings& s, bool on) {
    int32_t& v = *b.field(s);
    // Other bits are kept: v = 5 with bit 4 turned off gives 1, turned on again gives 5.
    if (b.bit) v = on ? (v | b.bit) : (v & ~b.bit);
    else v = on ? 1 : 0;
}

// Accepts only ASCII digits with spaces trimmed at both ends; signs, tabs and inner spaces fail,
// and value is left unchanged on failure.
bool parseFieldNumber(const std::string& text, int32_t& value) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    // The 9-digit limit keeps the result under 1,000,000,000, below the int32 maximum, so the loop
    // cannot overflow; " 12 " gives 12, "" gives false.
    if (i == n || n - i > 9) return false;
    int32_t v = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    value = v;
    return true;
}

// ---- Prompts ----------------------------------------------------------------

const std::vector<CheckBinding>& promptChecks() {
    static const std::vector<CheckBinding> t = {
        {"Ask for Confirmation Before &Deleting an Event", FIELD(prompts.askdelete), 0},
        {"Delete &Recurring Prompt Defaults to \"All Occurrences\"", FIELD(prompts.recurdeldefall), 0},
        {"Ask to Record Sound Clip Before Sending &E-mail", FIELD(prompts.askwav), 0},
        {"Ask for Confirmation Before E&xiting", FIELD(prompts.askexit), 0},
        {"Due Events Default to &Acknowledged", FIELD(prompts.ackdef), 0},
        {"Auto Acknowledge Events With &No Alarms", FIELD(prompts.autoacknoalrm), 0},
        {"Always Force Alarm Window to &Foreground", FIELD(prompts.forcefront), 0},
        {"End &Time Auto-Adjusts When Modifying Start Time", FIELD(prompts.keeptimeduration), 0},
        {"&Word Wrap Comments", FIELD(prompts.wordwrapnotes), 0},
    };
    return t;
}

const char* const kDialogSizeTexts[3] = {"Standard (8pt)", "Large (10pt)", "X-Large (12pt)"};
const int32_t kDialogSizeValues[3] = {8, 10, 12};
const char* const kVersionCheckTexts[4] = {"Every Day", "Every 7 Days", "Every 30 Days", "Never"};
const int32_t kVersionCheckValues[4] = {1, 7, 30, 0};

PromptsForm promptsForm(AppSettings& s) {
    PromptsForm f;
    f.checks = readChecks(promptChecks(), s);
    // The fixed snooze texts come first; the stored text is then matched against them ignoring
    // case.
    f.snoozeEntries.assign(std::begin(kSnoozeTexts), std::end(kSnoozeTexts));
    const std::string& stored = s.alarmlist.defsnooze;
    auto it = std::find_if(f.snoozeEntries.begin(), f.snoozeEntries.end(),
                           [&](const std::string& e) { return sameIgnoringCase(e, stored); });
    if (it != f.snoozeEntries.end()) {
        f.snooze = int32_t(it - f.snoozeEntries.begin());
    } else if (!stored.empty()) {
        // Another stored text (such as the last-snooze choice) stays selectable.
        f.snoozeEntries.push_back(cut(stored, 49));
        f.snooze = int32_t(f.snoozeEntries.size() - 1);
    }
    // An unknown stored size such as 9 selects index 0 and is stored as 8 on the next apply.
    f.dialogSize = indexOf(kDialogSizeValues, 3, s.view.dlgsize, 0);
    f.versionCheck = indexOf(kVersionCheckValues, 4, s.prompts.newversionfreq, 0);
    return f;
}

ApplyResult applyPrompts(const PromptsForm& f, AppSettings& s) {
    writeChecks(promptChecks(), f.checks, s);
    // An out-of-range snooze index leaves the stored text as it was instead of clearing it.
    if (f.snooze >= 0 && size_t(f.snooze) < f.snoozeEntries.size())
        s.alarmlist.defsnooze = cut(f.snoozeEntries[size_t(f.snooze)], 49);
    s.view.dlgsize = at(kDialogSizeValues, 3, f.dialogSize);
    s.prompts.newversionfreq = at(kVersionCheckValues, 4, f.versionCheck);
    return {};
}

// ---- Toolbar ----------------------------------------------------------------

const char* const kButtonSizeTexts[5] = {"<Automatic>", "Tiny", "Small", "Medium", "Large"};

ToolbarForm toolbarForm(const AppSettings& s) {
    ToolbarForm f;
    std::array<bool, kToolbarImages> all;
    all.fill(true);
    // Enabling every button lists each image once in toolbar order; separators have image -1 and
    // are skipped, so images and shown stay parallel.
    for (const ToolbarButton& b : toolbarButtons(all)) {
        if (b.image < 0) continue;
        f.images.push_back(b.image);
        f.shown.push_back(s.toolbar.btn[b.image] != 0);
    }
    f.tips = s.toolbar.tips != 0;
    f.labels = s.toolbar.labels != 0;
    // Clamped to 0..4, the five entries of kButtonSizeTexts.
    f.size = std::clamp(s.toolbar.btnsize, 0, 4);
    return f;
}

ApplyResult applyToolbar(const ToolbarForm& f, AppSettings& s) {
    for (size_t i = 0; i < f.images.size() && i < f.shown.size(); ++i)
        if (f.images[i] >= 0 && f.images[i] < kToolbarButtons) s.toolbar.btn[f.images[i]] = f.shown[i] ? 1 : 0;
    s.toolbar.tips = f.tips ? 1 : 0;
    s.toolbar.labels = f.labels ? 1 : 0;
    s.toolbar.btnsize = std::clamp(f.size, 0, 4);
    return {};
}

// ---- Startup ----------------------------------------------------------------

StartupForm startupForm(const AppSettings& s) {
    StartupForm f;
    f.hidden = s.startup.hidden != 0;
    f.sound = s.startup.sound != 0;
    f.soundFile = cut(s.startup.soundfile, kPathFieldMax);
    f.atBoot = s.startup.atboot != 0;
    f.quitAfterBoot = s.startup.quitafterboot != 0;
    return f;
}

ApplyResult applyStartup(const StartupForm& f, AppSettings& s) {
    s.startup.hidden = f.hidden ? 1 : 0;
    s.startup.sound = f.sound ? 1 : 0;
    s.startup.soundfile = cut(f.soundFile, kPathFieldMax);
    s.startup.atboot = f.atBoot ? 1 : 0;
    // Quitting after the start-up alarms only makes sense for a start with Windows.
    s.startup.quitafterboot = f.atBoot && f.quitAfterBoot ? 1 : 0;
    return {};
}

// ---- New Event Defaults -----------------------------------------------------

const char* const kAlarmDaysRange =
    "Please enter a value between 0 and 99 for days in advance to start warning";

NewEventForm newEventForm(const AppSettings& s) {
    const AppSettings::NewEvent& n = s.newevent;
    NewEventForm f;
    f.alarmBoot = n.alarmboot != 0;
    f.alarmTime = n.alarmtime != 0;
    // Hours and minutes are clamped so the time controls always receive a valid value.
    f.hour = std::clamp(n.alarmhour, 0, 23);
    f.minute = std::clamp(n.alarmmin, 0, 59);
    f.alarmDays = std::to_string(n.alarmdays);
    f.alarmSound = n.alarmsound != 0;
    f.alarmSoundFile = cut(n.alarmsoundfile, kPathFieldMax);
    f.email = n.email != 0;
    f.emailTo = cut(n.emailto, kAddressFieldMax);
    f.emailDays = std::to_string(n.emaildays);
    f.emailInc = n.emailinc != 0;
    f.emailIncFile = cut(n.emailincfile, kPathFieldMax);
    f.emailAtt = n.emailatt != 0;
    f.emailAttFile = cut(n.emailattfile, kPathFieldMax);
    f.emailPrompt = n.emailprompt != 0;
    return f;
}

ApplyResult applyNewEvent(const NewEventForm& f, AppSettings& s) {
    int32_t alarmDays = 0, emailDays = 0;
    // Checked first, and nothing is written on refusal; the alarm days bound the e-mail days
    // checked next.
    if (!parseFieldNumber(f.alarmDays, alarmDays) || alarmDays > 99)
        return ApplyResult::refuse(kAlarmDaysRange, NewEventForm::AlarmDays);
    // The e-mail days are typed only while "&Send E-Mail To:" is on (the field
    // is disabled otherwise); off, the stored value is kept within the alarm days.
    const bool emailDaysValid = parseFieldNumber(f.emailDays, emailDays) && emailDays <= alarmDays;
    // With e-mail off, an invalid entry falls back to the stored value clamped to 0..alarmDays:
    // alarm days 5 and a stored 8 store 5. A valid entry is used even while e-mail is off.
    if (!f.email && !emailDaysValid)
        emailDays = std::min(std::max(s.newevent.emaildays, 0), alarmDays);
    else if (!emailDaysValid) {
        // Room for the text plus any int from %d.
        char text[300];
        std::snprintf(text, sizeof text,
                      "Please enter a value between 0 and %d for days in advance to send "
                      "e-mail.\n\nThis maximum can be adjusted under the \"Alarm\" settings.",
                      int(alarmDays));
        return ApplyResult::refuse(text, NewEventForm::EmailDays);
    }
    // Reached only after both day fields passed, so a refused apply changes no setting.
    AppSettings::NewEvent& n = s.newevent;
    n.alarmboot = f.alarmBoot ? 1 : 0;
    n.alarmtime = f.alarmTime ? 1 : 0;
    n.alarmhour = std::clamp(f.hour, 0, 23);
    n.alarmmin = std::clamp(f.minute, 0, 59);
    n.alarmdays = alarmDays;
    n.alarmsound = f.alarmSound ? 1 : 0;
    n.alarmsoundfile = cut(f.alarmSoundFile, kPathFieldMax);
    n.email = f.email ? 1 : 0;
    n.emailto = cut(f.emailTo, kAddressFieldMax);
    n.emaildays = emailDays;
    n.emailinc = f.emailInc ? 1 : 0;
    n.emailincfile = cut(f.emailIncFile, kPathFieldMax);
    n.emailatt = f.emailAtt ? 1 : 0;
    n.emailattfile = cut(f.emailAttFile, kPathFieldMax);
    n.emailprompt = f.emailPrompt ? 1 : 0;
    return {};
}

// ---- Other ------------------------------------------------------------------

const std::vector<CheckBinding>& otherChecks() {
    static const std::vector<CheckBinding> t = {
        {"Alarm Sounds &Loop Until Dismissed", FIELD(alarmlist.alarmloops), 0},
        {"&Move Selected Calendar Date When Adding Events", FIELD(newevent.movecalendar), 0},
        {"&Alarm List Shows Start Time in Name", FIELD(alarmlist.showtimeinname), 0},
        {"Include Alarm Information in iCalendar E&xports", FIELD(folders.icalalmexp), 0},
    };
    return t;
}

const char* const kTrayColorTexts[4] = {"Red", "Green", "Blue", "Yellow"};
const char* const kPurgeDaysRange = "Please enter a value between 1 and 999";
const char* const kTurnOffGoogleFirst =
    "You must turn off Google syncing on the \"Sync\" tab before enabling any other sync type.";

OtherForm otherForm(const AppSettings& s, bool portableMode) {
    OtherForm f;
    f.purge = s.folders.cleanonexit != 0;
    f.purgeDays = std::to_string(s.folders.cleanafter);
    // The cast only serves readChecks' signature; checkValue reads the fields and does not change
    // them.
    f.checks = readChecks(otherChecks(), const_cast<AppSettings&>(s));
    f.wallpaper = s.wallpaper.enable != 0;
    f.portable = portableMode;
    f.outlook = s.conduit.outen != 0;
    f.colorizeIcon = s.view.colorizeiconalarm != 0;
    f.iconColor = std::clamp(s.view.coloriconalarm, 0, 3);
    return f;
}

ApplyResult applyOther(const OtherForm& f, AppSettings& s, bool portableMode,
                       bool googleConfigured, OtherEffects& effects) {
    // Effects are reset first, so a refused apply reports no side effects.
    effects = {};
    // The days are typed only while the purge is on (the field is disabled
    // otherwise); off, a value out of range leaves the stored one.
    int32_t days = 0;
    // A purge entry outside 1..999 is refused only while purge is ticked.
    const bool daysValid = parseFieldNumber(f.purgeDays, days) && days >= 1 && days <= 999;
    if (f.purge && !daysValid) return ApplyResult::refuse(kPurgeDaysRange, OtherForm::PurgeDays);
    // Otherwise the stored purge days are kept unchanged.
    if (!daysValid) days = s.folders.cleanafter;
    const bool outlookWas = s.conduit.outen != 0;
    // Only newly switching Outlook on is refused while googleConfigured is set; an Outlook setting
    // already on stays allowed.
    if (f.outlook && !outlookWas && googleConfigured)
        return ApplyResult::refuse(kTurnOffGoogleFirst, OtherForm::Outlook);
    s.folders.cleanonexit = f.purge ? 1 : 0;
    s.folders.cleanafter = days;
    writeChecks(otherChecks(), f.checks, s);
    // Read before enable is overwritten, so wallpaperOn is true only on an off-to-on change.
    effects.wallpaperOn = f.wallpaper && s.wallpaper.enable == 0;
    s.wallpaper.enable = f.wallpaper ? 1 : 0;
    s.view.colorizeiconalarm = f.colorizeIcon ? 1 : 0;
    s.view.coloriconalarm = std::clamp(f.iconColor, 0, 3);
    // A portable calendar never syncs with Outlook; switching portable mode on
    // switches Outlook off by itself.
    effects.enablePortable = f.portable && !portableMode;
    effects.exitPortable = !f.portable && portableMode;
    // A ticked portable box overrides the Outlook box, so turning portable on with Outlook on
    // yields outlookOff.
    bool outlookWanted = f.outlook && !f.portable;
    if (outlookWanted && !outlookWas) {
        s.conduit.outen = 1;
        effects.outlookOn = true;
    } else if (!outlookWanted && outlookWas) {
        effects.outlookOff = true;   // the window side resets the pairing, then outen = 0
    }
    return {};
}

// ---- Display ----------------------------------------------------------------

const std::vector<CheckBinding>& displayChecks() {
    static const std::vector<CheckBinding> t = {
        {"&Hide Prior/Next Month Days on Month Calendar", FIELD(view.displayoptions),
         views::kHidePriorNextDays},
        {"&Draw X Over Past Days on Month Calendar", FIELD(view.displayoptions),
         views::kDrawXOverPastDays},
        {"Show Today When &Restoring From Tray", FIELD(view.displayoptions),
         views::kShowTodayOnRestore},
    };
    return t;
}

const char* const kWeekdayTexts[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
const char* const kGridTexts[5] = {"5 minutes", "10 minutes", "15 minutes", "30 minutes",
                                   "60 minutes"};
const int32_t kGridValues[5] = {5, 10, 15, 30, 60};
const int32_t kWeekNumberValues[3] = {1, 2, 4};
const char* const kWeekNumberTexts[3] = {"None", "North American", "ISO 8601"};
const char* const kTimedFormatTexts[4] = {"Time Above Event", "Time Range and Event on One Line",
                                          "Start Time and Event on One Line",
                                          "Start Time and Event, No Marker"};
const char* const kTooltipTexts[3] = {"Never", "While Ctrl Is Held", "Always"};
const char* const kWorkdayInvalid = "Entered \"Workday\" times are invalid";

DisplayForm displayForm(AppSettings& s) {
    DisplayForm f;
    f.weekStart = std::clamp(s.view.startweek, 0, 6);
    f.weekendStart = std::clamp(s.view.startweekend, 0, 6);
    f.workdayStart = std::clamp(s.dayweekview.workdaystart, 0, 1439);
    f.workdayEnd = std::clamp(s.dayweekview.workdayend, 0, 1439);
    // An unknown grid value selects index 3, 30 minutes; an unknown week-number value selects
    // None.
    f.grid = indexOf(kGridValues, 5, s.dayweekview.gridminutes, 3);
    f.weekNumbers = indexOf(kWeekNumberValues, 3, s.view.workweeks, 0);
    f.timedFormat = int32_t(views::timedEventFormat(s.view.displayoptions));
    f.tooltip = int32_t(views::eventTooltip(s.view.displayoptions));
    f.checks = readChecks(displayChecks(), s);
    return f;
}

ApplyResult applyDisplay(const DisplayForm& f, AppSettings& s, bool& refreshCalendar) {
    refreshCalendar = false;
    // Times are minutes after midnight: 540..1020 passes, while an end equal to the start or 1440
    // and above is refused before anything is written.
    if (f.workdayStart < 0 || f.workdayEnd < 0 || f.workdayStart >= f.workdayEnd ||
        f.workdayEnd >= 1440)
        return ApplyResult::refuse(kWorkdayInvalid, DisplayForm::WorkdayStart);
    const int32_t grid = at(kGridValues, 5, f.grid);
    const int32_t oldX = s.view.displayoptions & views::kDrawXOverPastDays;
    // Compared with the form's raw values before the clamped ones are stored.
    refreshCalendar = s.view.startweek != f.weekStart || s.view.startweekend != f.weekendStart ||
                      s.dayweekview.workdaystart != f.workdayStart ||
                      s.dayweekview.workdayend != f.workdayEnd ||
                      s.dayweekview.gridminutes != grid;
    s.view.startweek = std::clamp(f.weekStart, 0, 6);
    s.view.startweekend = std::clamp(f.weekendStart, 0, 6);
    s.dayweekview.workdaystart = f.workdayStart;
    s.dayweekview.workdayend = f.workdayEnd;
    s.dayweekview.gridminutes = grid;
    s.view.workweeks = at(kWeekNumberValues, 3, f.weekNumbers);
    int32_t options = s.view.displayoptions;
    options = views::withTimedEventFormat(
        options, views::TimedEventFormat(std::clamp(f.timedFormat, 0, 3)));
    options = views::withEventTooltip(options, views::EventTooltip(std::clamp(f.tooltip, 0, 2)));
    s.view.displayoptions = options;
    writeChecks(displayChecks(), f.checks, s);
    // The X-over-past-days bit is compared after writeChecks, because that bit is written by the
    // checks rather than by the fields above.
    if ((s.view.displayoptions & views::kDrawXOverPastDays) != oldX) refreshCalendar = true;
    return {};
}

}  // namespace tavrin::options
