// Random calendars for the benchmarks: birthdays, anniversaries, one-time
// events around the shown year and every recurring form, some with deleted
// occurrences. The same seed and options always give the same calendar.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "common/event_table.h"

namespace tavrin::bench {

struct RandomCalendarOptions {
    // Half of the scheduled events get a start and end time.
    bool timed = true;
    // What the event list shows beyond the rule: acknowledged through the day
    // before 3/18/2026, names, categories, comments, modification stamps.
    bool listFields = false;
};

inline int pickIn(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// A one-time untimed Scheduled event on a random day of 1980 ... 2026 with
// every interval 1 and no end date: the base every generated event starts from.
inline StoredEvent randomRuleBase(std::mt19937& rng) {
    StoredEvent s;
    Event& e = s.ev;
    e.type = Scheduled;
    e.holidayRule = -1;
    e.month = pickIn(rng, 1, 12);
    e.day = pickIn(rng, 1, 28);
    e.year = pickIn(rng, 1980, 2026);
    e.dailyInterval = e.weeklyInterval = e.monthlyDateInterval = e.monthlyPositionInterval =
        e.yearlyInterval = 1;
    e.endMonth = e.endDay = e.endYear = -1;
    return s;
}

inline EventTable randomCalendar(size_t count, uint32_t seed, const RandomCalendarOptions& options = {}) {
    std::mt19937 rng(seed);
    auto pick = [&rng](int lo, int hi) { return pickIn(rng, lo, hi); };
    EventTable t;
    t.events.reserve(count);
    while (t.events.size() < count) {
        StoredEvent s = randomRuleBase(rng);
        Event& e = s.ev;
        switch (pick(0, 8)) {
        case 0: e.type = Birthday; break;
        case 1: e.type = Anniversary; break;
        case 2: e.frequency = OneTime; e.year = pick(2025, 2027); break;
        case 3: e.frequency = Daily; e.dailyInterval = pick(1, 20); break;
        case 4: e.frequency = Weekly; e.weeklyDays = pick(1, 127); e.weeklyInterval = pick(1, 3); break;
        case 5: e.frequency = Monthly; e.monthlyDate = pick(1, 31); break;
        case 6: e.frequency = Monthly; e.monthlyByPosition = 1; e.monthlyPosition = pick(0, 4);
                e.monthlyDayKind = pick(0, 9); break;
        case 7: e.frequency = Yearly; e.yearlyMonth = pick(1, 12); e.yearlyDate = pick(1, 28); break;
        default: e.frequency = Yearly; e.yearlyByPosition = 1; e.yearlyPositionMonth = pick(1, 12);
                 e.yearlyPosition = pick(0, 4); e.yearlyDayKind = pick(3, 9); break;
        }
        if (options.timed && e.type == Scheduled && pick(0, 1)) {
            e.timed = 1;
            e.startHour = pick(6, 20);
            e.startMinute = pick(0, 3) * 15;
            int32_t end = e.startHour * 60 + e.startMinute + pick(5, 180);
            e.endHour = std::min(end / 60, 23);
            e.endMinute = end / 60 > 23 ? 59 : end % 60;
        }
        if (e.frequency != OneTime && pick(0, 9) == 0)
            s.exceptions.push_back({pick(1, 12), pick(1, 28), 2026});
        if (options.listFields) {
            e.setAckThroughDate({3, 17, 2026});
            e.shown = 1;
            setField(e.name, "Event " + std::to_string(pick(0, 99999)));
            if (pick(0, 3) == 0) setField(e.categories, pick(0, 1) ? "Business" : "Personal, golf");
            s.comment = pick(0, 4) == 0 ? "comment " + std::to_string(pick(0, 999)) : "";
            e.modified = UtcStamp{uint16_t(pick(1, 12)), uint16_t(pick(1, 28)), 2025, 10, 0, 0};
            e.created = e.modified;
        }
        s.syncCounts();
        e.uniqueId = int32_t(t.events.size()) + 1;
        t.events.push_back(std::move(s));
    }
    t.lastUniqueId = int32_t(count);
    return t;
}

}  // namespace tavrin::bench
