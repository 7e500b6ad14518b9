#include "occurrence.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "env.h"
#include "holidays.h"

namespace tavrin {

namespace {

// ---- Day-number helpers (quiet: they never show a message) --------------------

constexpr int64_t kNone = -1;
constexpr int64_t kFirstDay = 0;   // January 1 of year 1

int64_t lastDay() {
    static const int64_t n = dayNumber(12, 31, kLastYear);
    return n;
}

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Length of a month; month must be 1..12.
int32_t monthLength(int32_t month, int64_t year) {
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// The longest a month can be in any year (February 29).
int32_t longestMonth(int32_t month) { return month == 2 ? 29 : monthLength(month, 1); }

bool quietValid(int32_t month, int32_t day, int32_t year) {
    return month >= 1 && month <= 12 && year >= kFirstYear && year <= kLastYear && day >= 1 &&
           day <= monthLength(month, year);
}
bool quietValid(const Date& d) { return quietValid(d.month, d.day, d.year); }

int32_t weekdayOf(int64_t n) {
    int64_t w = (n + 1) % 7;   // day 0 (0001-01-01) was a Monday
    return int32_t(w < 0 ? w + 7 : w);
}

// A date the caller asks from: any month 1..12 and day 1..31 (a day past the
// month's end runs into the next month), clamped to the supported range.
// None for a month or day out of reach.
int64_t askedDay(const Date& d) {
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return kNone;
    if (d.year < kFirstYear) return kFirstDay;
    if (d.year > kLastYear) return lastDay() + 1;
    return dayNumber(d);
}

// Day of month of the nth (pos 0..3, or 4 = last) day of the kind in a month
// of `dim` days whose 1st falls on weekday w1.
int32_t nthDayIn(int32_t dim, int32_t w1, int32_t pos, int32_t kind) {
    if (kind == AnyDay) return pos < Last ? pos + 1 : dim;
    if (kind >= KindSunday) {
        int32_t t = kind - KindSunday;
        if (pos < Last) return 1 + (t - w1 + 7) % 7 + 7 * pos;
        int32_t wl = (w1 + dim - 1) % 7;
        return dim - (wl - t + 7) % 7;
    }
    auto matches = [kind](int32_t wd) {
        bool weekend = wd == 0 || wd == 6;
        return kind == WeekendDay ? weekend : !weekend;
    };
    if (pos < Last) {
        int32_t count = 0;
        for (int32_t d = 1; d <= dim; ++d)
            if (matches((w1 + d - 1) % 7) && ++count == pos + 1) return d;
        return dim;   // not reached: every month has at least eight of each
    }
    for (int32_t d = dim; d >= 1; --d)
        if (matches((w1 + d - 1) % 7)) return d;
    return dim;
}

// Day of month of the nth (pos 0..3, or 4 = last) day of the kind in the month.
int32_t nthDayOfMonth(int64_t year, int32_t month, int32_t pos, int32_t kind) {
    return nthDayIn(monthLength(month, year), weekdayOf(dayNumber(month, 1, int32_t(year))), pos, kind);
}

// ---- The compiled rule ---------------------------------------------------------

enum class Kind { None, Once, Daily, Weekdays, Weekly, MonthDate, MonthPos, YearDate, YearPos,
                  Annual, Computed };

struct Rule {
    Kind kind = Kind::None;
    int64_t lo = kFirstDay;   // no occurrence before this day
    int64_t hi = 0;           // nor after this one
    int64_t start = 0;        // Scheduled: the start day
    int32_t startYear = 0;    // anchor of yearly intervals
    int64_t startMonthIndex = 0;
    int64_t interval = 1;
    int32_t mask = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t pos = 0;
    int32_t dayKind = 0;
    int32_t code = -1;
};

bool validPosition(int32_t pos, int32_t kind) {
    return pos >= First && pos <= Last && kind >= AnyDay && kind <= KindSaturday;
}

// The yearly rule fields (date form or position form) into r; Kind::None when
// they are out of range.
Kind yearlyKind(const Event& e, Rule& r) {
    if (e.yearlyByPosition == 0) {
        if (e.yearlyMonth < 1 || e.yearlyMonth > 12 || e.yearlyDate < 1 ||
            e.yearlyDate > longestMonth(e.yearlyMonth))
            return Kind::None;
        r.month = e.yearlyMonth;
        r.day = e.yearlyDate;
        return Kind::YearDate;
    }
    if (e.yearlyByPosition == 1) {
        if (e.yearlyPositionMonth < 1 || e.yearlyPositionMonth > 12 ||
            !validPosition(e.yearlyPosition, e.yearlyDayKind))
            return Kind::None;
        r.month = e.yearlyPositionMonth;
        r.pos = e.yearlyPosition;
        r.dayKind = e.yearlyDayKind;
        return Kind::YearPos;
    }
    return Kind::None;
}

// Reads and checks the rule fields; anything out of range gives Kind::None.
Rule compile(const Event& e) {
    Rule r;
    r.hi = lastDay();
    if (e.isTombstone()) return r;
    Kind kind = Kind::None;
    // An end date counts when it is a real date; the "none" triple and the
    // garbage of a damaged record both mean no end.
    bool useEnd = e.type != Holiday && quietValid(e.endDate());
    switch (e.type) {
    case Birthday:
    case Anniversary:
        if (e.month < 1 || e.month > 12 || e.day < 1 || e.day > longestMonth(e.month)) return r;
        if (e.year > kLastYear) return r;
        r.month = e.month;
        r.day = e.day;
        r.lo = e.year >= kFirstYear ? dayNumber(1, 1, e.year) : kFirstDay;
        kind = Kind::Annual;
        break;
    case Holiday:
        if (isComputedHoliday(e.holidayRule)) {
            r.code = e.holidayRule;
            kind = Kind::Computed;
            break;
        }
        r.interval = 1;
        r.startYear = kFirstYear;
        kind = yearlyKind(e, r);
        if (kind == Kind::None) return r;
        break;
    case Scheduled: {
        if (!quietValid(e.startDate())) return r;
        r.start = dayNumber(e.startDate());
        r.lo = r.start;
        r.startYear = e.year;
        r.startMonthIndex = int64_t(e.year) * 12 + (e.month - 1);
        switch (e.frequency) {
        case OneTime:
            kind = Kind::Once;
            break;
        case Daily:
            if (e.dailyWeekdaysOnly == 1) {
                kind = Kind::Weekdays;
            } else {
                if (e.dailyInterval < 1) return r;
                r.interval = e.dailyInterval;
                kind = Kind::Daily;
            }
            break;
        case Weekly:
            if (e.weeklyInterval < 1 || (e.weeklyDays & 0x7F) == 0) return r;
            r.interval = e.weeklyInterval;
            r.mask = e.weeklyDays & 0x7F;
            kind = Kind::Weekly;
            break;
        case Monthly:
            if (e.monthlyByPosition == 0) {
                if (e.monthlyDateInterval < 1 || e.monthlyDate < 1 || e.monthlyDate > 31) return r;
                r.interval = e.monthlyDateInterval;
                r.day = e.monthlyDate;
                kind = Kind::MonthDate;
            } else if (e.monthlyByPosition == 1) {
                if (e.monthlyPositionInterval < 1 ||
                    !validPosition(e.monthlyPosition, e.monthlyDayKind))
                    return r;
                r.interval = e.monthlyPositionInterval;
                r.pos = e.monthlyPosition;
                r.dayKind = e.monthlyDayKind;
                kind = Kind::MonthPos;
            } else {
                return r;
            }
            break;
        case Yearly:
            if (e.yearlyInterval < 1) return r;
            r.interval = e.yearlyInterval;
            kind = yearlyKind(e, r);
            if (kind == Kind::None) return r;
            break;
        default:
            return r;
        }
        break;
    }
    default:
        return r;
    }
    if (useEnd) r.hi = std::min(r.hi, dayNumber(e.endDate()));
    if (r.hi < r.lo) return r;
    r.kind = kind;
    return r;
}

// Year of a day number without building the whole date.
int32_t yearOf(int64_t n) { return dateFromDayNumber(n).year; }

// The first year y0, y0 + step, ... (up to 2200) that is a leap year, or none.
int64_t leapYearFrom(int64_t y, int64_t step) {
    // Parity makes some progressions miss every leap year: stop at once.
    if (step % 4 == 0 && y % 4 != 0) return kNone;
    if (step % 2 == 0 && y % 2 != 0) return kNone;
    for (; y <= kLastYear; y += step)
        if (leap(y)) return y;
    return kNone;
}

// Day number of the rule's date in year y (yearly forms), or none when the
// year has no such date within range.
int64_t yearlyDateIn(const Rule& r, int64_t y) {
    if (y > kLastYear) return kNone;
    if (r.kind == Kind::YearPos)
        return dayNumber(r.month, nthDayOfMonth(y, r.month, r.pos, r.dayKind), int32_t(y));
    if (r.month == 2 && r.day == 29) {
        y = leapYearFrom(y, r.interval);
        if (y == kNone) return kNone;
    }
    return dayNumber(r.month, r.day, int32_t(y));
}

// Day number of the rule's day in the month with index mi (year * 12 + month - 1).
int64_t monthlyDateIn(const Rule& r, int64_t mi) {
    int64_t y = mi / 12;
    if (y > kLastYear) return kNone;
    int32_t m = int32_t(mi % 12) + 1;
    int32_t d = r.kind == Kind::MonthPos ? nthDayOfMonth(y, m, r.pos, r.dayKind)
                                         : std::min(r.day, monthLength(m, y));
    return dayNumber(m, d, int32_t(y));
}

// The bare rule: the first day on or after `from` (ignoring deleted
// occurrences), or none.
int64_t nextRuleDay(const Rule& r, int64_t from) {
    if (r.kind == Kind::None) return kNone;
    int64_t c = std::max(from, r.lo);
    if (c > r.hi) return kNone;
    int64_t result = kNone;
    switch (r.kind) {
    case Kind::None:
        return kNone;
    case Kind::Once:
        result = r.start >= c ? r.start : kNone;
        break;
    case Kind::Daily: {
        int64_t n = (c - r.start) % r.interval;
        result = n > 0 ? c + (r.interval - n) : c;
        break;
    }
    case Kind::Weekdays: {
        int32_t wd = weekdayOf(c);
        result = c + (wd == 0 ? 1 : wd == 6 ? 2 : 0);
        break;
    }
    case Kind::Weekly: {
        int64_t startWeek = r.start - weekdayOf(r.start);
        int64_t week = c - weekdayOf(c);
        int64_t k = ((week - startWeek) / 7) % r.interval;
        if (k > 0) week += (r.interval - k) * 7;
        // Days of the week not before c whose bit is set.
        int32_t skip = int32_t(std::max<int64_t>(0, c - week));
        int32_t bits = (r.mask >> skip) << skip;
        if (bits) {
            result = week + __builtin_ctz(unsigned(bits));
        } else {
            result = week + r.interval * 7 + __builtin_ctz(unsigned(r.mask));
        }
        break;
    }
    case Kind::MonthDate:
    case Kind::MonthPos: {
        Date cd = dateFromDayNumber(c);
        int64_t mi = int64_t(cd.year) * 12 + (cd.month - 1);
        int64_t k = (mi - r.startMonthIndex) % r.interval;
        if (k > 0) mi += r.interval - k;
        result = monthlyDateIn(r, mi);
        if (result != kNone && result < c) result = monthlyDateIn(r, mi + r.interval);
        break;
    }
    case Kind::YearDate:
    case Kind::YearPos: {
        int64_t y = yearOf(c);
        int64_t k = (y - r.startYear) % r.interval;
        if (k > 0) y += r.interval - k;
        result = yearlyDateIn(r, y);
        if (result != kNone && result < c) {
            // February 29 moved y on to a leap year; step on from there.
            int64_t used = yearOf(result);
            result = yearlyDateIn(r, used + r.interval);
        }
        break;
    }
    case Kind::Annual: {
        int64_t y = yearOf(c);
        auto in = [&r](int64_t year) -> int64_t {
            if (year > kLastYear) return kNone;
            int32_t d = r.month == 2 && r.day == 29 && !leap(year) ? 28 : r.day;
            return dayNumber(r.month, d, int32_t(year));
        };
        result = in(y);
        if (result < c) result = in(y + 1);
        break;
    }
    case Kind::Computed: {
        int32_t y = yearOf(c);
        result = dayNumber(holidayDate(r.code, y));
        if (result < c) result = y + 1 > kLastYear ? kNone : dayNumber(holidayDate(r.code, y + 1));
        break;
    }
    }
    if (result == kNone || result < c || result > r.hi) return kNone;
    return result;
}

// ---- Deleted occurrences -------------------------------------------------------

// The valid deleted dates as sorted day numbers.
void sortedExceptionDays(const std::vector<ExceptionDate>& ex, std::vector<int64_t>& out) {
    out.clear();
    out.reserve(ex.size());
    for (const ExceptionDate& x : ex)
        if (quietValid(x.month, x.day, x.year)) out.push_back(dayNumber(x.month, x.day, x.year));
    std::sort(out.begin(), out.end());
}

bool isDeletedLinear(const std::vector<ExceptionDate>& ex, int64_t day) {
    Date d = dateFromDayNumber(day);
    for (const ExceptionDate& x : ex)
        if (x.month == d.month && x.day == d.day && x.year == d.year) return true;
    return false;
}

// Few deleted dates are compared directly; many are sorted once per query and
// searched, so a query never costs retries times deleted dates.
constexpr size_t kLinearExceptions = 8;

int64_t nextKeptDay(const Rule& r, const std::vector<ExceptionDate>& ex, int64_t from) {
    int64_t d = nextRuleDay(r, from);
    if (d == kNone || ex.empty()) return d;
    if (ex.size() <= kLinearExceptions) {
        // Each retry passes one deleted date, so this runs at most size + 1 times.
        while (d != kNone && isDeletedLinear(ex, d)) d = nextRuleDay(r, d + 1);
        return d;
    }
    thread_local std::vector<int64_t> days;
    sortedExceptionDays(ex, days);
    while (d != kNone && std::binary_search(days.begin(), days.end(), d))
        d = nextRuleDay(r, d + 1);
    return d;
}

std::optional<Date> toDate(int64_t day) {
    if (day == kNone) return std::nullopt;
    return dateFromDayNumber(day);
}

void rangeDays(const Event& e, const std::vector<ExceptionDate>& ex, int64_t lo, int64_t hi,
               std::vector<int64_t>& out) {
    out.clear();
    if (lo == kNone || hi == kNone) return;
    Rule r = compile(e);
    if (r.kind == Kind::None) return;
    hi = std::min(hi, r.hi);
    thread_local std::vector<int64_t> deleted;
    sortedExceptionDays(ex, deleted);
    auto del = deleted.begin();
    int64_t d = nextRuleDay(r, lo);
    // The month of a monthly rule's day (its year, month and the day number of
    // its 1st), stepped along with it.
    int64_t year = 0, monthFirst = 0;
    int32_t month = 0;
    if (d != kNone && (r.kind == Kind::MonthDate || r.kind == Kind::MonthPos)) {
        const Date on = dateFromDayNumber(d);
        year = on.year;
        month = on.month;
        monthFirst = d - (on.day - 1);
    }
    while (d != kNone && d <= hi) {
        while (del != deleted.end() && *del < d) ++del;
        if (del == deleted.end() || *del != d) out.push_back(d);
        // Each day is a day of the rule, so the daily, weekly and monthly forms
        // step straight to the next one (what nextRuleDay(d + 1) gives); the
        // yearly forms, with a day or two per range, ask nextRuleDay.
        switch (r.kind) {
        case Kind::Daily: d += r.interval; break;
        case Kind::Weekdays: d += weekdayOf(d) == 5 ? 3 : 1; break;
        case Kind::Weekly: {
            // A later day of this week, else the first day of the next week
            // of the rule (interval weeks on).
            const int32_t wd = weekdayOf(d);
            const unsigned later = wd < 6 ? (unsigned(r.mask) >> (wd + 1)) << (wd + 1) : 0u;
            if (later)
                d += __builtin_ctz(later) - wd;
            else
                d += (7 - wd) + int64_t(r.interval - 1) * 7 + __builtin_ctz(unsigned(r.mask));
            break;
        }
        case Kind::MonthDate:
        case Kind::MonthPos: {
            // interval months on, by their lengths (monthlyDateIn without
            // building the day number again)
            for (int64_t k = 0; k < r.interval; ++k) {
                monthFirst += monthLength(month, year);
                if (++month > 12) {
                    month = 1;
                    ++year;
                }
            }
            if (year > kLastYear) {
                d = kNone;
                break;
            }
            const int32_t dim = monthLength(month, year);
            const int32_t day = r.kind == Kind::MonthPos
                                    ? nthDayIn(dim, weekdayOf(monthFirst), r.pos, r.dayKind)
                                    : std::min(r.day, dim);
            d = monthFirst + day - 1;
            break;
        }
        default: d = nextRuleDay(r, d + 1); break;
        }
    }
}

void rangeDays(const Event& e, const std::vector<ExceptionDate>& ex, const Date& first,
               const Date& last, std::vector<int64_t>& out) {
    rangeDays(e, ex, askedDay(first), askedDay(last), out);
}

std::string cleanText(const std::string& s) {
    auto isEdge = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto isInner = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    size_t b = 0, e = s.size();
    while (b < e && isEdge(s[b])) ++b;
    while (e > b && isEdge(s[e - 1])) --e;
    std::string out;
    out.reserve(e - b);
    for (size_t i = b; i < e; ++i) {
        if (isInner(s[i])) {
            out.push_back(' ');
            while (i + 1 < e && isInner(s[i + 1])) ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::string replaceCrLf(std::string s) {
    size_t p = 0;
    while ((p = s.find("\r\n", p)) != std::string::npos) s.replace(p, 2, " ");
    return s;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

}  // namespace

// ---- Questions -----------------------------------------------------------------

std::optional<Date> nextOccurrence(const Event& e, const std::vector<ExceptionDate>& exceptions,
                                   const Date& from) {
    int64_t f = askedDay(from);
    if (f == kNone) return std::nullopt;
    return toDate(nextKeptDay(compile(e), exceptions, f));
}

std::optional<Date> nextOccurrence(const StoredEvent& e, const Date& from) {
    return nextOccurrence(e.ev, e.exceptions, from);
}

std::optional<Date> nextRuleOccurrence(const Event& e, const Date& from) {
    int64_t f = askedDay(from);
    if (f == kNone) return std::nullopt;
    return toDate(nextRuleDay(compile(e), f));
}

bool occursOn(const Event& e, const std::vector<ExceptionDate>& exceptions, const Date& date) {
    if (!quietValid(date)) return false;
    int64_t d = dayNumber(date);
    // The rule must hit the day itself and the day must not be deleted: a
    // single look at the deleted dates, no retries.
    if (nextRuleDay(compile(e), d) != d) return false;
    for (const ExceptionDate& x : exceptions)
        if (x.month == date.month && x.day == date.day && x.year == date.year) return false;
    return true;
}

bool occursOn(const StoredEvent& e, const Date& date) {
    return occursOn(e.ev, e.exceptions, date);
}

void occurrenceDaysInRange(const StoredEvent& e, const Date& first, const Date& last,
                           std::vector<int64_t>& out) {
    rangeDays(e.ev, e.exceptions, first, last, out);
}

void occurrenceDaysInRange(const StoredEvent& e, int64_t firstDay, int64_t lastDay,
                           std::vector<int64_t>& out) {
    rangeDays(e.ev, e.exceptions, std::max(firstDay, kFirstDay), lastDay, out);
}

void occurrencesInRange(const StoredEvent& e, const Date& first, const Date& last,
                        std::vector<Date>& out) {
    thread_local std::vector<int64_t> days;
    rangeDays(e.ev, e.exceptions, first, last, days);
    out.clear();
    out.reserve(days.size());
    for (int64_t d : days) out.push_back(dateFromDayNumber(d));
}

std::vector<Date> occurrencesInRange(const StoredEvent& e, const Date& first, const Date& last) {
    std::vector<Date> out;
    occurrencesInRange(e, first, last, out);
    return out;
}

std::optional<Date> nextDate(const StoredEvent& e) {
    const Event& ev = e.ev;
    int64_t from;
    if (ev.ackMonth < 1 || ev.ackMonth > 12 || ev.ackDay < 1 || ev.ackDay > 31 ||
        ev.ackYear < kFirstYear) {
        from = kFirstDay;   // nothing acknowledged
    } else if (ev.ackYear > kLastYear) {
        return std::nullopt;
    } else {
        from = dayNumber(ev.ackMonth, ev.ackDay, ev.ackYear) + 1;
    }
    return toDate(nextKeptDay(compile(ev), e.exceptions, from));
}

std::optional<int32_t> daysUntil(const StoredEvent& e, const Date& today) {
    std::optional<Date> next = nextDate(e);
    int64_t t = askedDay(today);
    if (!next || t == kNone) return std::nullopt;
    return int32_t(dayNumber(*next) - t);
}

bool isAcknowledged(const Event& e, const Date& occurrence) {
    if (e.ackMonth < 1 || e.ackMonth > 12 || e.ackDay < 1 || e.ackDay > 31) return false;
    if (occurrence.month < 1 || occurrence.month > 12 || occurrence.day < 1 ||
        occurrence.day > 31)
        return false;
    return dayNumber(occurrence) <= dayNumber(e.ackThroughDate());
}

int32_t age(const Event& e, const Date& on) {
    if (e.year < kFirstYear) return 0;
    int32_t day = e.day;
    if (e.month == 2 && day == 29 && !leap(on.year)) day = 28;
    int64_t a = int64_t(on.year) - e.year;
    if (on.month < e.month || (on.month == e.month && on.day < day)) --a;
    return a < 0 ? 0 : int32_t(std::min<int64_t>(a, INT32_MAX));
}

const char* ordinalSuffix(int32_t n) {
    int32_t h = n % 100;
    if (h < 0) h = -h;
    if (h >= 4 && h <= 20) return "th";
    switch (h % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
    }
}

// ---- Captions ------------------------------------------------------------------

std::string defaultTimeFormat(int32_t hour, int32_t minute, bool withMarker) {
    int32_t h12 = hour % 12 == 0 ? 12 : hour % 12;
    return withMarker ? format("%d:%02d %s", h12, minute, hour < 12 ? "AM" : "PM")
                      : format("%d:%02d", h12, minute);
}

OccurrenceCaption occurrenceCaption(const Event& e, const Date& occurrence,
                                    int32_t timedDisplayFormat, const TimeFormat& timeFormat) {
    OccurrenceCaption out;
    std::string name = fieldText(e.name);
    if (e.type == Anniversary) {
        int32_t a = age(e, occurrence);
        out.caption = a > 0 ? format("%s, %d%s Anniversary", name.c_str(), a, ordinalSuffix(a))
                            : name;
    } else if (e.type != Scheduled && e.type != Holiday) {
        int32_t a = age(e, occurrence);
        out.caption = a > 0 ? format("%s's %d%s Birthday", name.c_str(), a, ordinalSuffix(a))
                            : format("%s's Birthdate", name.c_str());
    } else if (!e.timed) {
        out.caption = name;
    } else {
        // A damaged record may hold any number here; the formatter only ever
        // sees a time of day.
        auto clampTo = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
        int32_t sh = clampTo(e.startHour, 23), sm = clampTo(e.startMinute, 59);
        int32_t eh = clampTo(e.endHour, 23), em = clampTo(e.endMinute, 59);
        const TimeFormat& fmt = timeFormat ? timeFormat : TimeFormat(defaultTimeFormat);
        std::string start = cleanText(fmt(sh, sm, true));
        std::string end = cleanText(fmt(eh, em, true));
        if (timedDisplayFormat & kTimeAndEventSameLine) {
            out.caption = start + "-" + end + ": " + name;
        } else if (timedDisplayFormat & kStartTimeAndEventSameLine) {
            out.caption = start + ": " + name;
        } else if (timedDisplayFormat & kStartTimeNoMarkerSameLine) {
            out.caption = cleanText(fmt(sh, sm, false)) + ": " + name;
        } else {
            out.timeLine = (start + "-" + end).substr(0, 99);
            out.caption = name;
        }
    }
    out.caption = replaceCrLf(std::move(out.caption));
    return out;
}

// ---- Maintenance ---------------------------------------------------------------

DeleteScope askDeleteScope(const Event& e, const Date& date) {
    std::string text = format("Delete '%s'\n\nYes: Delete Occurrence on %d/%d/%d\nNo: Delete All "
                              "Occurrences",
                              fieldText(e.name).c_str(), date.month, date.day, date.year);
    switch (showMessage(text, PromptButtons::YesNoCancel, PromptIcon::Question)) {
    case PromptAnswer::Yes: return DeleteScope::Occurrence;
    case PromptAnswer::No: return DeleteScope::WholeEvent;
    default: return DeleteScope::Cancel;
    }
}

DeleteOccurrenceResult deleteOccurrence(
    EventTable& table, int32_t index, const Date& date,
    const std::function<DeleteScope(const Event&, const Date&)>& ask) {
    if (index < 0 || index >= table.count()) return DeleteOccurrenceResult::Failed;
    StoredEvent& s = table.events[size_t(index)];
    bool several = false;
    if (s.ev.type == Scheduled && s.ev.frequency != OneTime) {
        std::optional<Date> first = nextOccurrence(s, s.ev.startDate());
        several = first && nextOccurrence(s, nextDay(*first)).has_value();
    }
    if (several) {
        DeleteScope scope = ask ? ask(s.ev, date) : askDeleteScope(s.ev, date);
        if (scope == DeleteScope::Cancel) return DeleteOccurrenceResult::Cancelled;
        if (scope == DeleteScope::Occurrence) {
            for (const ExceptionDate& x : s.exceptions) {
                if (x.month == date.month && x.day == date.day && x.year == date.year) {
                    showMessage("Error: Occurrence on this date has already been deleted",
                                PromptButtons::Ok, PromptIcon::Error);
                    return DeleteOccurrenceResult::AlreadyDeleted;
                }
            }
            s.exceptions.push_back(ExceptionDate{date.month, date.day, date.year});
            s.syncCounts();
            markChanged(s.ev);
            touchModified(s.ev);
            normaliseExceptions(s);
            return DeleteOccurrenceResult::OccurrenceDeleted;
        }
    } else if (settingInt("prompts", "askdelete", 1) != 0) {
        std::string text = format("Delete '%s' %s Event?", fieldText(s.ev.name).c_str(),
                                  eventTypeText(s.ev.type));
        if (showMessage(text, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
            return DeleteOccurrenceResult::Cancelled;
    }
    deleteEvent(table, index, true);
    return DeleteOccurrenceResult::EventDeleted;
}

bool normaliseExceptions(StoredEvent& s) {
    bool changed = false;
    std::vector<ExceptionDate>& ex = s.exceptions;

    // 1. Only real dates, each once (the first entry of a date stays).
    {
        std::vector<std::pair<int64_t, size_t>> keyed;
        keyed.reserve(ex.size());
        for (size_t i = 0; i < ex.size(); ++i)
            if (quietValid(ex[i].month, ex[i].day, ex[i].year))
                keyed.emplace_back(dayNumber(ex[i].month, ex[i].day, ex[i].year), i);
        std::sort(keyed.begin(), keyed.end());
        std::vector<bool> keep(ex.size(), false);
        for (size_t i = 0; i < keyed.size(); ++i)
            if (i == 0 || keyed[i].first != keyed[i - 1].first) keep[keyed[i].second] = true;
        std::vector<ExceptionDate> kept;
        kept.reserve(keyed.size());
        for (size_t i = 0; i < ex.size(); ++i)
            if (keep[i]) kept.push_back(ex[i]);
        if (kept.size() != ex.size()) {
            ex.swap(kept);
            changed = true;
        }
    }

    Event& e = s.ev;
    Rule rule = compile(e);
    // A tombstone or a rule without a single remaining occurrence keeps what it
    // has: nothing is invented and nothing the user may still repair is lost.
    if (rule.kind != Kind::None) {
        int64_t from = e.type == Scheduled ? rule.start
                     : e.type == Holiday   ? dayNumber(1, 1, 1904)
                                           : rule.lo;
        int64_t first = nextKeptDay(rule, ex, from);
        if (first != kNone) {
            // 2. Deleted leading occurrences of a Scheduled event move its start.
            if (e.type == Scheduled && first > rule.start) {
                size_t before = ex.size();
                ex.erase(std::remove_if(ex.begin(), ex.end(),
                                        [first](const ExceptionDate& x) {
                                            return dayNumber(x.month, x.day, x.year) <= first;
                                        }),
                         ex.end());
                if (ex.size() != before) {
                    changed = true;
                    if (nextKeptDay(rule, ex, rule.start) != first) {
                        Date d = dateFromDayNumber(first);
                        e.month = d.month;
                        e.day = d.day;
                        e.year = d.year;
                        rule = compile(e);
                    }
                }
            }
            // 3. Deleted dates that the rule no longer produces go.
            size_t before = ex.size();
            ex.erase(std::remove_if(ex.begin(), ex.end(),
                                    [&rule](const ExceptionDate& x) {
                                        int64_t d = dayNumber(x.month, x.day, x.year);
                                        return nextRuleDay(rule, d) != d;
                                    }),
                     ex.end());
            if (ex.size() != before) changed = true;
        }
    }
    s.syncCounts();
    return changed;
}

}  // namespace tavrin
