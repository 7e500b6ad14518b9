/*
 * Decodes and re-encodes the view/displayoptions bit field and reads the view preferences.
 * timedEventFormat and eventTooltip each pick one meaning from their bit group by a fixed
 * priority. withTimedEventFormat and withEventTooltip clear their group and set the bit for the
 * given meaning. sanitizeDisplayOptions chains these so that a stored value ends up with exactly
 * one format bit and at most one tooltip bit. readViewPreferences reads each setting through
 * settingInt, using the current value as its default, and then puts it back into range.
 */
#include "display_options.h"

#include <algorithm>

#include "common/env.h"

namespace tavrin::views {

TimedEventFormat timedEventFormat(int32_t options) {
    // The bits are tested in the order 0x008, 0x010, 0x020, 0x040, so the first one set wins; for
    // example, 0x030 gives TimeSameLine.
    if (options & kTimeAboveEvent) return TimedEventFormat::TimeAbove;
    if (options & kTimeAndEventSameLine) return TimedEventFormat::TimeSameLine;
    if (options & kStartTimeAndEventSameLine) return TimedEventFormat::StartTimeSameLine;
    if (options & kStartTimeNoMarkerSameLine) return TimedEventFormat::StartTimeNoMarker;
    return TimedEventFormat::TimeAbove;
}

EventTooltip eventTooltip(int32_t options) {
    // Always is tested first, so 0x180 gives Always.
    if (options & kTooltipAlways) return EventTooltip::Always;
    if (options & kTooltipWithCtrl) return EventTooltip::WithCtrl;
    return EventTooltip::Never;
}

int32_t withTimedEventFormat(int32_t options, TimedEventFormat format) {
    // Indexed by the enum's value, so this order must match the declaration order of
    // TimedEventFormat. For example, options 0x118 with StartTimeSameLine gives (0x118 & ~0x078) |
    // 0x020 = 0x120.
    static constexpr int32_t bits[] = {kTimeAboveEvent, kTimeAndEventSameLine,
                                       kStartTimeAndEventSameLine, kStartTimeNoMarkerSameLine};
    return (options & ~kTimedFormatBits) | bits[int(format)];
}

int32_t withEventTooltip(int32_t options, EventTooltip tooltip) {
    // Never leaves both tooltip bits clear.
    options &= ~kTooltipBits;
    if (tooltip == EventTooltip::WithCtrl) options |= kTooltipWithCtrl;
    if (tooltip == EventTooltip::Always) options |= kTooltipAlways;
    return options;
}

int32_t sanitizeDisplayOptions(int32_t options) {
    // Worked example: 0x1B0 decodes to TimeSameLine and Always. The format step gives 0x190, and
    // the tooltip step clears 0x180 and sets 0x100, giving 0x110.
    return withEventTooltip(withTimedEventFormat(options, timedEventFormat(options)),
                            eventTooltip(options));
}

std::optional<WeekNumbering> weekNumbering(WeekNumbers w) {
    switch (w) {
    case WeekNumbers::NorthAmerican: return WeekNumbering::NorthAmerican;
    case WeekNumbers::Iso8601: return WeekNumbering::Iso8601;
    // None, and any value outside the named ones, has no numbering.
    default: return std::nullopt;
    }
}

ViewPreferences readViewPreferences(const ViewPreferences& current) {
    ViewPreferences p;
    p.startWeek = settingInt("view", "startweek", current.startWeek);
    // An out-of-range value falls back to a fixed default, not to the value in `current`.
    if (p.startWeek < 0 || p.startWeek > 6) p.startWeek = 0;
    p.startWeekend = settingInt("view", "startweekend", current.startWeekend);
    if (p.startWeekend < 0 || p.startWeekend > 6) p.startWeekend = 6;
    p.showWeekends = settingInt("view", "showweekends", current.showWeekends ? 1 : 0) != 0;
    int32_t w = settingInt("view", "workweeks", int32_t(current.weekNumbers));
    // Only 2 and 4 are cast; everything else, including 1, becomes None.
    p.weekNumbers = (w == 2 || w == 4) ? WeekNumbers(w) : WeekNumbers::None;
    p.displayOptions =
        sanitizeDisplayOptions(settingInt("view", "displayoptions", current.displayOptions));
    p.gridMinutes = settingInt("dayweekview", "gridminutes", current.gridMinutes);
    // Any grid step outside the five allowed values becomes 30.
    if (p.gridMinutes != 5 && p.gridMinutes != 10 && p.gridMinutes != 15 &&
        p.gridMinutes != 30 && p.gridMinutes != 60)
        p.gridMinutes = 30;
    // Start and end are clamped independently; the end may reach 1440, the end of the day.
    p.workdayStart =
        std::clamp(settingInt("dayweekview", "workdaystart", current.workdayStart), 0, 1439);
    p.workdayEnd =
        std::clamp(settingInt("dayweekview", "workdayend", current.workdayEnd), 0, 1440);
    return p;
}

bool isWeekendDay(int32_t weekday, int32_t startWeekend) {
    // The double modulo maps negatives into 0 .. 6, so -1 becomes 6.
    int32_t s = ((startWeekend % 7) + 7) % 7;
    int32_t d = ((weekday % 7) + 7) % 7;
    // The weekend wraps past Saturday: with startWeekend 6, both 6 and 0 are weekend days.
    return d == s || d == (s + 1) % 7;
}

}  // namespace tavrin::views
