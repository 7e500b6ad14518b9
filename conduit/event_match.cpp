// The slow-sync pairing test: whether an old event and a freshly imported one
// are the same appointment.
#include <algorithm>

#include "common/occurrence.h"
#include "conduit/event_mapping.h"

namespace tavrin {

namespace {

bool sameDate(const ExceptionDate& a, const ExceptionDate& b) {
    return a.month == b.month && a.day == b.day && a.year == b.year;
}

// Drops the deleted dates on which the bare rule has no occurrence.
void cleanExceptions(StoredEvent& s) {
    std::vector<ExceptionDate> kept;
    for (const auto& x : s.exceptions) {
        Date d{x.month, x.day, x.year};
        // A date is kept only when the rule's next occurrence from it is that very date. Invalid
        // dates are dropped.
        auto hit = isValidDate(d) ? nextRuleOccurrence(s.ev, d) : std::nullopt;
        if (hit && *hit == d) kept.push_back(x);
    }
    // The counts are refreshed only when something was dropped.
    if (kept.size() != s.exceptions.size()) {
        s.exceptions = std::move(kept);
        s.syncCounts();
    }
}

bool contains(const std::vector<ExceptionDate>& list, const ExceptionDate& x) {
    return std::any_of(list.begin(), list.end(), [&](const ExceptionDate& y) { return sameDate(x, y); });
}

bool isMonthlyEveryYear(const Event& e) {
    // Either monthly form counts, by position or by date, when its interval is 12.
    return e.frequency == Monthly &&
           (e.monthlyByPosition ? e.monthlyPositionInterval : e.monthlyDateInterval) == 12;
}

// A monthly rule every 12 months against a yearly rule.
bool monthlyMatchesYearly(const Event& m, const Event& y) {
    // Both rules must be by position or both by date. The monthly event's own start month stands
    // in for the yearly month.
    if ((m.monthlyByPosition != 0) != (y.yearlyByPosition != 0)) return false;
    if (m.monthlyByPosition)
        return m.monthlyPosition == y.yearlyPosition && m.monthlyDayKind == y.yearlyDayKind &&
               m.month == y.yearlyPositionMonth;
    return m.monthlyDate == y.yearlyDate && m.month == y.yearlyMonth;
}

bool rulesMatch(const Event& a, const Event& b) {
    // Frequencies that differ still match for a 12-monthly rule against a yearly one, checked in
    // either order.
    if (a.frequency != b.frequency) {
        if (isMonthlyEveryYear(a) && b.frequency == Yearly) return monthlyMatchesYearly(a, b);
        if (isMonthlyEveryYear(b) && a.frequency == Yearly) return monthlyMatchesYearly(b, a);
        return false;
    }
    switch (a.frequency) {
    case Daily:
        return a.dailyWeekdaysOnly == b.dailyWeekdaysOnly && a.dailyInterval == b.dailyInterval;
    case Weekly:
        return a.weeklyInterval == b.weeklyInterval && a.weeklyDays == b.weeklyDays;
    case Monthly:
        if (a.monthlyByPosition != b.monthlyByPosition) return false;
        if (a.monthlyByPosition)
            return a.monthlyPositionInterval == b.monthlyPositionInterval &&
                   a.monthlyPosition == b.monthlyPosition && a.monthlyDayKind == b.monthlyDayKind;
        return a.monthlyDateInterval == b.monthlyDateInterval && a.monthlyDate == b.monthlyDate;
    case Yearly:
        if (a.yearlyByPosition != b.yearlyByPosition) return false;
        if (a.yearlyByPosition)
            return a.yearlyPosition == b.yearlyPosition && a.yearlyDayKind == b.yearlyDayKind &&
                   a.yearlyPositionMonth == b.yearlyPositionMonth;
        return a.yearlyMonth == b.yearlyMonth && a.yearlyDate == b.yearlyDate;
    // Any other frequency matches on the frequency alone.
    default:
        return true;
    }
}

}  // namespace

bool eventsMatch(StoredEvent& sa, StoredEvent& sb) {
    const Event& a = sa.ev;
    const Event& b = sb.ev;
    // The cheap field tests come first. The exception lists, which are changed on both events, are
    // cleaned only once all the other fields have matched.
    if (a.timed != b.timed) return false;
    if (a.timed && (a.startHour != b.startHour || a.startMinute != b.startMinute ||
                    a.endHour != b.endHour || a.endMinute != b.endMinute))
        return false;
    if (a.outlookReminderSet != b.outlookReminderSet) return false;
    if (a.outlookReminderSet && (a.outlookReminderAdvance != b.outlookReminderAdvance ||
                                 a.outlookReminderUnits != b.outlookReminderUnits))
        return false;
    if (fieldText(a.name) != fieldText(b.name)) return false;
    // Only the first 254 characters of each comment take part.
    if (sa.comment.substr(0, 254) != sb.comment.substr(0, 254)) return false;
    if (a.shown != b.shown) return false;
    if (!rulesMatch(a, b)) return false;
    // End dates are compared as stored, including any -1 parts.
    if (a.endMonth != b.endMonth || a.endDay != b.endDay || a.endYear != b.endYear) return false;

    cleanExceptions(sa);
    cleanExceptions(sb);
    // Equal sizes and containment in both directions make the order of the dates irrelevant.
    if (sa.exceptions.size() != sb.exceptions.size()) return false;
    for (const auto& x : sa.exceptions)
        if (!contains(sb.exceptions, x)) return false;
    for (const auto& x : sb.exceptions)
        if (!contains(sa.exceptions, x)) return false;

    // Events with different starts still match when their first occurrences fall on the same date.
    // Holidays skip this test.
    if (a.type != Holiday && a.startDate() != b.startDate()) {
        auto fa = nextOccurrence(sa, a.startDate());
        auto fb = nextOccurrence(sb, b.startDate());
        if (fa != fb) return false;
    }
    return true;
}

}  // namespace tavrin
