// Prints the month grids and week numbers of 1800 .. 2200 for the reference
// comparison with Python's calendar module (tests/reference/month_calendar_diff.py).
//   G year month startWeek rowCount date ... (rowCount * 7 ISO dates)
//   W date isoWeek naWeek   (for every Sunday and Monday; "-" = none)
#include <cstdio>

#include "app/views/month_grid.h"

using namespace tavrin;
using namespace tavrin::views;

static void printDate(const Date& d) { std::printf(" %04d-%02d-%02d", d.year, d.month, d.day); }

int main() {
    MonthGrid grid;
    for (int32_t year = kFirstViewYear; year <= kLastViewYear; ++year)
        for (int32_t month = 1; month <= 12; ++month)
            for (int32_t s = 0; s < 7; ++s) {
                BuildMonthGrid(month, year, s, grid);
                std::printf("G %d %d %d %d", year, month, s, grid.rowCount);
                for (int32_t i = 0; i < grid.rowCount * kMonthColumns; ++i)
                    printDate(grid.cells[size_t(i)].date);
                std::printf("\n");
            }
    for (int64_t n = dayNumber(1, 1, kFirstViewYear); n <= dayNumber(12, 31, kLastViewYear); ++n) {
        Date d = dateFromDayNumber(n);
        int32_t wd = dayOfWeek(d);
        if (wd > 1) continue;
        auto iso = cellWeekNumber(d, WeekNumbers::Iso8601);
        auto na = cellWeekNumber(d, WeekNumbers::NorthAmerican);
        std::printf("W");
        printDate(d);
        if (iso) std::printf(" %d", *iso); else std::printf(" -");
        if (na) std::printf(" %d\n", *na); else std::printf(" -\n");
    }
    return 0;
}
