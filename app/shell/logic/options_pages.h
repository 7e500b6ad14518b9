// The rules of the options pages apart from their windows: each page reads
// its controls' values from AppSettings into a form, and on the sheet's OK
// checks the form and either writes it into AppSettings or refuses with the
// message to show and the field to put the focus on (nothing is written then).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/app_settings.h"

namespace tavrin::options {

// A refusal: the message box text and the field that takes the focus.
struct Refusal {
    std::string message;
    int32_t field = 0;   // one of the page's Field values
};
// Empty when the page applied.
struct ApplyResult {
    bool applied = true;
    Refusal refusal;
    static ApplyResult refuse(std::string message, int32_t field) {
        return ApplyResult{false, Refusal{std::move(message), field}};
    }
};

// A check box bound to a setting: the whole value (1/0) when bit is 0, else
// one bit of the value.
struct CheckBinding {
    const char* label;
    int32_t* (*field)(AppSettings&);
    int32_t bit;
};
bool checkValue(const CheckBinding& b, AppSettings& s);
void setCheckValue(const CheckBinding& b, AppSettings& s, bool on);

// A number typed into a field: digits only (leading and trailing blanks
// allowed), at most nine of them; false for anything else.
bool parseFieldNumber(const std::string& text, int32_t& value);

// ---- Prompts ----------------------------------------------------------------
const std::vector<CheckBinding>& promptChecks();   // in the page's order
// "Dialog &Boxes Size:" and "New &Version Check:" entries with their values.
extern const char* const kDialogSizeTexts[3];
extern const int32_t kDialogSizeValues[3];          // view/dlgsize 8, 10, 12
extern const char* const kVersionCheckTexts[4];
extern const int32_t kVersionCheckValues[4];        // prompts/newversionfreq 1, 7, 30, 0

struct PromptsForm {
    std::vector<bool> checks;            // promptChecks() order
    std::vector<std::string> snoozeEntries;   // the eight texts, plus the stored one if other
    int32_t snooze = 0;                  // selected entry
    int32_t dialogSize = 0;              // index into kDialogSizeTexts
    int32_t versionCheck = 0;            // index into kVersionCheckTexts
};
PromptsForm promptsForm(AppSettings& s);
ApplyResult applyPrompts(const PromptsForm& f, AppSettings& s);

// ---- Toolbar ----------------------------------------------------------------
extern const char* const kButtonSizeTexts[5];   // toolbar/btnsize 0 .. 4
struct ToolbarForm {
    std::vector<int32_t> images;   // the rows: button images in the toolbar's order
    std::vector<bool> shown;       // per row: toolbar/btn<image>
    bool tips = true, labels = false;
    int32_t size = 0;              // index into kButtonSizeTexts
};
ToolbarForm toolbarForm(const AppSettings& s);
ApplyResult applyToolbar(const ToolbarForm& f, AppSettings& s);

// ---- Startup ----------------------------------------------------------------
struct StartupForm {
    bool hidden = false;           // "&Hidden in Tray" (else "&Normal")
    bool sound = false;            // "&Play Sound (*.WAV):"
    std::string soundFile;         // at most 259 characters
    bool atBoot = false;           // "&Launch Tavrin When Windows Starts"
    bool quitAfterBoot = false;    // enabled only while atBoot is on
};
constexpr size_t kPathFieldMax = 259;
StartupForm startupForm(const AppSettings& s);
ApplyResult applyStartup(const StartupForm& f, AppSettings& s);

// ---- New Event Defaults -----------------------------------------------------
struct NewEventForm {
    enum Field : int32_t { AlarmDays = 1, EmailDays };
    bool alarmBoot = false, alarmTime = false;
    int32_t hour = 0, minute = 0;
    std::string alarmDays;              // typed
    bool alarmSound = false;
    std::string alarmSoundFile;
    bool email = false;
    std::string emailTo;                // at most 79 characters
    std::string emailDays;              // typed
    bool emailInc = false;
    std::string emailIncFile;
    bool emailAtt = false;
    std::string emailAttFile;
    bool emailPrompt = false;
};
constexpr size_t kAddressFieldMax = 79;
extern const char* const kAlarmDaysRange;   // "Please enter a value between 0 and 99 ..."
NewEventForm newEventForm(const AppSettings& s);
// The e-mail days are checked only while e-mail is on; off, the stored value
// is kept, capped at the alarm days.
ApplyResult applyNewEvent(const NewEventForm& f, AppSettings& s);

// ---- Other ------------------------------------------------------------------
const std::vector<CheckBinding>& otherChecks();   // the plain check boxes, in order
extern const char* const kTrayColorTexts[4];      // "Red", "Green", "Blue", "Yellow"
extern const char* const kPurgeDaysRange;         // "Please enter a value between 1 and 999"
extern const char* const kTurnOffGoogleFirst;
struct OtherForm {
    enum Field : int32_t { PurgeDays = 1, Outlook };
    bool purge = false;
    std::string purgeDays;               // typed
    std::vector<bool> checks;            // otherChecks() order
    bool wallpaper = false;
    bool portable = false;
    bool outlook = false;
    bool colorizeIcon = false;
    int32_t iconColor = 0;               // 0 .. 3
};
// What the window side does after the values were written: the switches
// that run whole procedures.
struct OtherEffects {
    bool enablePortable = false, exitPortable = false;
    bool outlookOn = false, outlookOff = false;
    bool wallpaperOn = false;
};
OtherForm otherForm(const AppSettings& s, bool portableMode);
// googleConfigured: Google sync is enabled or set up; enabling Outlook is refused then.
// The purge days are checked only while the purge is on.
ApplyResult applyOther(const OtherForm& f, AppSettings& s, bool portableMode,
                       bool googleConfigured, OtherEffects& effects);

// ---- Display ----------------------------------------------------------------
const std::vector<CheckBinding>& displayChecks();  // the three display-option boxes
extern const char* const kWeekdayTexts[7];        // "Sunday" .. "Saturday"
extern const char* const kGridTexts[5];
extern const int32_t kGridValues[5];               // 5, 10, 15, 30, 60
extern const int32_t kWeekNumberValues[3];         // view/workweeks 1, 2, 4
extern const char* const kWeekNumberTexts[3];
extern const char* const kTimedFormatTexts[4];
extern const char* const kTooltipTexts[3];
extern const char* const kWorkdayInvalid;          // "Entered \"Workday\" times are invalid"
struct DisplayForm {
    enum Field : int32_t { WorkdayStart = 1 };
    int32_t weekStart = 0;               // 0 Sunday .. 6 Saturday
    int32_t weekendStart = 6;
    int32_t workdayStart = 480, workdayEnd = 1020;   // minutes after midnight
    int32_t grid = 3;                    // index into kGridValues
    int32_t weekNumbers = 0;             // index into kWeekNumberValues
    int32_t timedFormat = 0;             // 0 .. 3, the four format bits
    int32_t tooltip = 0;                 // 0 none, 1 0x080, 2 0x100
    std::vector<bool> checks;            // displayChecks() order
};
DisplayForm displayForm(AppSettings& s);
// refreshCalendar: the week start, weekend, workday, grid or the X option
// changed, so the calendar is rebuilt and the wallpaper redrawn.
ApplyResult applyDisplay(const DisplayForm& f, AppSettings& s, bool& refreshCalendar);

}  // namespace tavrin::options
