// Arbitrary event records (2044 bytes) followed by deleted dates (12 bytes
// each) through every question of the occurrence engine, the description and
// the maintenance of deleted dates. Besides crashes and hangs it traps on:
// a message box (no question may show one), a range that disagrees with
// repeated nextOccurrence or with occursOn, a description over 511
// characters, an occurrence that is no valid date, and a normalisation that
// changes which dates the event falls on or is not settled after one run.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/env.h"
#include "common/occurrence.h"
#include "common/recurrence_text.h"

using namespace tavrin;

namespace {

class TrapPrompt : public Prompt {
public:
    PromptAnswer show(const std::string&, PromptButtons, PromptIcon) override {
        __builtin_trap();
    }
};

void check(bool ok) {
    if (!ok) __builtin_trap();
}

std::vector<Date> walk(const StoredEvent& s, const Date& first, const Date& last) {
    std::vector<Date> out;
    for (auto d = nextOccurrence(s, first); d && isOnOrBefore(*d, last);
         d = nextOccurrence(s, nextDay(*d))) {
        check(isValidDate(*d));
        check(isOnOrBefore(first, *d));
        check(out.empty() || isBefore(out.back(), *d));
        out.push_back(*d);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TrapPrompt trap;
    env().prompt = &trap;

    StoredEvent s;
    std::memcpy(&s.ev, data, size < sizeof(Event) ? size : sizeof(Event));
    if (size > sizeof(Event)) {
        size_t n = (size - sizeof(Event)) / sizeof(ExceptionDate);
        if (n > 200) n = 200;
        s.exceptions.resize(n);
        if (n) std::memcpy(s.exceptions.data(), data + sizeof(Event), n * sizeof(ExceptionDate));
    }
    s.ev.name[sizeof s.ev.name - 1] = 0;

    check(describeRecurrence(s.ev).size() <= kMaxRecurrenceText);
    (void)nextDate(s);
    (void)daysUntil(s, {6, 15, 2024});
    (void)occurrenceCaption(s.ev, {6, 15, 2024}, s.ev.startHour);
    (void)age(s.ev, {6, 15, 2024});
    for (Date from : {Date{1, 1, 1}, Date{1, 1, 1904}, Date{12, 31, 2200}, s.ev.startDate(),
                      s.ev.endDate(), s.ev.ackThroughDate()}) {
        auto d = nextOccurrence(s, from);
        if (d) check(isValidDate(*d));
    }

    // A window around the start (or around 2024 when the start is no date).
    int32_t year = s.ev.year >= 1 && s.ev.year <= 2198 ? s.ev.year : 2024;
    Date first{1, 1, year}, last{12, 31, year + 2};
    std::vector<Date> walked = walk(s, first, last);
    check(occurrencesInRange(s, first, last) == walked);
    size_t k = 0;
    for (Date d{1, 1, year}; d.year == year; d = nextDay(d)) {
        while (k < walked.size() && isBefore(walked[k], d)) ++k;
        check(occursOn(s, d) == (k < walked.size() && walked[k] == d));
    }

    StoredEvent before = s;
    bool changed = normaliseExceptions(s);
    check(s.ev.exceptionCount == int32_t(s.exceptions.size()));
    check(changed || (s.exceptions.size() == before.exceptions.size() &&
                      s.ev.startDate() == before.ev.startDate()));
    check(walk(s, first, last) == walked);
    check(!normaliseExceptions(s));
    return 0;
}
