// The display options (view/displayoptions) and the other view preferences.
#pragma once

#include <cstdint>
#include <optional>

#include "common/dates.h"

namespace tavrin::views {

// view/displayoptions bits.
constexpr int32_t kHidePriorNextDays = 0x001;          // month calendar
constexpr int32_t kDrawXOverPastDays = 0x002;          // month calendar
constexpr int32_t kShowTodayOnRestore = 0x004;         // restoring from the tray
constexpr int32_t kTimeAboveEvent = 0x008;             // timed event formats: exactly one
constexpr int32_t kTimeAndEventSameLine = 0x010;
constexpr int32_t kStartTimeAndEventSameLine = 0x020;
constexpr int32_t kStartTimeNoMarkerSameLine = 0x040;
constexpr int32_t kTooltipWithCtrl = 0x080;            // event tooltip: neither = never
constexpr int32_t kTooltipAlways = 0x100;
constexpr int32_t kTimedFormatBits = 0x078;
constexpr int32_t kTooltipBits = 0x180;

enum class TimedEventFormat { TimeAbove, TimeSameLine, StartTimeSameLine, StartTimeNoMarker };
enum class EventTooltip { Never, WithCtrl, Always };

// The format of the lowest format bit set; TimeAbove when none is.
TimedEventFormat timedEventFormat(int32_t options);
// Always wins when both tooltip bits are set.
EventTooltip eventTooltip(int32_t options);
int32_t withTimedEventFormat(int32_t options, TimedEventFormat format);
int32_t withEventTooltip(int32_t options, EventTooltip tooltip);
// Exactly one format bit (the one timedEventFormat reports) and at most one
// tooltip bit; the other bits are kept.
int32_t sanitizeDisplayOptions(int32_t options);

// Month week numbers (view/workweeks).
enum class WeekNumbers : int32_t { None = 1, NorthAmerican = 2, Iso8601 = 4 };
std::optional<WeekNumbering> weekNumbering(WeekNumbers w);

struct ViewPreferences {
    int32_t startWeek = 0;        // view/startweek, 0 Sunday .. 6 Saturday
    int32_t startWeekend = 6;     // view/startweekend: weekend = it and the day after
    bool showWeekends = true;     // view/showweekends
    WeekNumbers weekNumbers = WeekNumbers::None;   // view/workweeks
    int32_t displayOptions = kShowTodayOnRestore | kTimeAboveEvent;   // view/displayoptions
    int32_t gridMinutes = 30;     // dayweekview/gridminutes: 5, 10, 15, 30 or 60
    int32_t workdayStart = 480;   // dayweekview/workdaystart, minutes after midnight
    int32_t workdayEnd = 1020;    // dayweekview/workdayend
};

// Reads the preferences through the settings seam, each with the value in
// `current` as its default, and puts every value into its range: startweek
// outside 0 .. 6 becomes 0, startweekend 6, workweeks other than 1, 2, 4
// becomes 1, gridminutes other than 5, 10, 15, 30, 60 becomes 30, the working
// day's start is clamped to 0 .. 1439 and its end to 0 .. 1440, the display
// options sanitised.
ViewPreferences readViewPreferences(const ViewPreferences& current = {});

bool isWeekendDay(int32_t weekday, int32_t startWeekend);

}  // namespace tavrin::views
