// Prints what the recurrence code computes, for the reference comparisons in
// tests/reference:
//
//   occurrence_dump rules        stdin: "id|first|last|rule" lines (rule in the
//                                form of event_text_form.h); stdout: "id|date date ..."
//                                of every occurrence in first..last. A line
//                                "id|MISMATCH ..." means the range function and
//                                repeated nextOccurrence disagree.
//   occurrence_dump easter Y1 Y2 stdout: "year month day" of every Easter Sunday
//   occurrence_dump moon Y1 Y2   stdout: "F|N m/d/y hh:mm" of moonPhases in UTC over
//                                the years, then "K k jde" of the raw series
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "common/env.h"
#include "common/holidays.h"
#include "common/moon.h"
#include "common/occurrence.h"
#include "tools/event_text_form.h"

using namespace tavrin;

namespace {

class UtcZone : public TimeZone {
public:
    DateTime localToUtc(const DateTime& t) const override { return t; }
    DateTime utcToLocal(const DateTime& t) const override { return t; }
};

int dumpRules() {
    std::string line;
    while (std::getline(std::cin, line)) {
        size_t a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1);
        if (c == std::string::npos) continue;
        std::string id = line.substr(0, a);
        Date first, last;
        StoredEvent s;
        std::string error;
        if (!test::parseDate(line.substr(a + 1, b - a - 1), first) ||
            !test::parseDate(line.substr(b + 1, c - b - 1), last) ||
            !test::parseRuleEvent(line.substr(c + 1), s, error)) {
            std::cout << id << "|ERROR " << error << "\n";
            continue;
        }
        std::vector<Date> ranged = occurrencesInRange(s, first, last);
        std::vector<Date> walked;
        for (auto d = nextOccurrence(s, first); d && isOnOrBefore(*d, last);
             d = nextOccurrence(s, nextDay(*d)))
            walked.push_back(*d);
        std::cout << id << "|";
        if (ranged != walked) std::cout << "MISMATCH ";
        for (size_t i = 0; i < ranged.size(); ++i)
            std::cout << (i ? " " : "") << test::dateText(ranged[i]);
        std::cout << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "rules") return dumpRules();
    if ((mode == "easter" || mode == "moon") && argc == 4) {
        int y1 = std::atoi(argv[2]), y2 = std::atoi(argv[3]);
        if (mode == "easter") {
            for (int y = y1; y <= y2; ++y) {
                Date d = easterSunday(y);
                std::printf("%d %d %d\n", y, d.month, d.day);
            }
            return 0;
        }
        UtcZone utc;
        env().timeZone = &utc;
        MoonPhases p = moonPhases({1, 1, y1}, {12, 31, y2});
        for (const auto* list : {&p.fullMoons, &p.newMoons})
            for (const DateTime& t : *list)
                std::printf("%c %d/%d/%d %02d:%02d\n", list == &p.fullMoons ? 'F' : 'N',
                            t.date.month, t.date.day, t.date.year, t.hour, t.minute);
        double k0 = std::floor((y1 - 2000) * 12.3685);
        for (int i = -1; i < (y2 - y1 + 1) * 13 + 2; ++i)
            for (double off : {0.0, 0.5})
                std::printf("K %.1f %.8f\n", k0 + i + off, moonPhaseJde(k0 + i + off));
        return 0;
    }
    std::fprintf(stderr, "usage: occurrence_dump rules | easter Y1 Y2 | moon Y1 Y2\n");
    return 2;
}
