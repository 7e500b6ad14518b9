/*
 * Finds the dates of full and new moons. moonPhaseJde turns a phase number k into a Julian
 * ephemeris day, as a mean phase plus a sum of periodic sine terms. julianDayToUtc turns that day
 * into a UTC calendar date and minute. moonPhases walks k through whole and half values, converts
 * each result to local time and keeps those whose local date lies in the asked range.
 */
#include "moon.h"

#include <cmath>

namespace tavrin {

namespace {

constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) {
    // Reduces the angle into 0..360 before converting, since the linear terms in k grow large and
    // fmod keeps the sign of a negative argument.
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    return d * kPi / 180.0;
}

}  // namespace

double moonPhaseJde(double k) {
    const double T = k / 1236.85;
    const double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * T2 - 0.00000015 * T3 +
                 0.00000000073 * T4;
    const double M = radians(2.5534 + 29.1053567 * k - 0.0000014 * T2 - 0.00000011 * T3);
    const double Mp = radians(201.5643 + 385.81693528 * k + 0.0107582 * T2 + 0.00001238 * T3 -
                              0.000000058 * T4);
    const double F = radians(160.7108 + 390.67050284 * k - 0.0016118 * T2 - 0.00000227 * T3 +
                             0.000000011 * T4);
    const double Om = radians(124.7746 - 1.56375588 * k + 0.0020691 * T2 + 0.00000215 * T3);
    const double E = 1 - 0.002516 * T - 0.0000074 * T2;
    // The fractional part of k picks the coefficient set. k 3.5 has fraction 0.5 and counts as
    // full, while k 4 (fraction 0) and k 3.99 (fraction 0.99) are both new; floor makes a negative
    // k like -0.5 give 0.5 too.
    const bool full = std::fabs(k - std::floor(k) - 0.5) < 0.25;

    double c = 0;
    if (full) {
        c += -0.40614 * std::sin(Mp);
        c += 0.17302 * E * std::sin(M);
        c += 0.01614 * std::sin(2 * Mp);
        c += 0.01043 * std::sin(2 * F);
        c += 0.00734 * E * std::sin(Mp - M);
        c += -0.00514 * E * std::sin(Mp + M);
        c += 0.00209 * E * E * std::sin(2 * M);
    } else {
        c += -0.40720 * std::sin(Mp);
        c += 0.17241 * E * std::sin(M);
        c += 0.01608 * std::sin(2 * Mp);
        c += 0.01039 * std::sin(2 * F);
        c += 0.00739 * E * std::sin(Mp - M);
        c += -0.00514 * E * std::sin(Mp + M);
        c += 0.00208 * E * E * std::sin(2 * M);
    }
    // The terms from here on are shared by both phases.
    c += -0.00111 * std::sin(Mp - 2 * F);
    c += -0.00057 * std::sin(Mp + 2 * F);
    c += 0.00056 * E * std::sin(2 * Mp + M);
    c += -0.00042 * std::sin(3 * Mp);
    c += 0.00042 * E * std::sin(M + 2 * F);
    c += 0.00038 * E * std::sin(M - 2 * F);
    c += -0.00024 * E * std::sin(2 * Mp - M);
    c += -0.00017 * std::sin(Om);
    c += -0.00007 * std::sin(Mp + 2 * M);
    c += 0.00004 * std::sin(2 * Mp - 2 * F);
    c += 0.00004 * std::sin(3 * M);
    c += 0.00003 * std::sin(Mp + M - 2 * F);
    c += 0.00003 * std::sin(2 * Mp + 2 * F);
    c += -0.00003 * std::sin(Mp + M + 2 * F);
    c += 0.00003 * std::sin(Mp - M + 2 * F);
    c += -0.00002 * std::sin(Mp - M - 2 * F);
    c += -0.00002 * std::sin(3 * Mp + M);
    c += 0.00002 * std::sin(4 * Mp);
    return jde + c;
}

DateTime julianDayToUtc(double jd) {
    // Julian days begin at noon, so the half day moves the integer part onto the civil date; jd
    // 2451545.0 gives Z 2451545 and frac 0.5, which is January 1, 2000 at 12:00.
    double shifted = jd + 0.5;
    long long Z = static_cast<long long>(std::floor(shifted));
    double frac = shifted - static_cast<double>(Z);
    long long A = Z;
    if (Z >= 2299161) {
        long long alpha = static_cast<long long>(std::floor((Z - 1867216.25) / 36524.25));
        A = Z + 1 + alpha - alpha / 4;
    }
    long long B = A + 1524;
    long long C = static_cast<long long>(std::floor((B - 122.1) / 365.25));
    long long D = static_cast<long long>(std::floor(365.25 * C));
    long long Ee = static_cast<long long>(std::floor((B - D) / 30.6001));
    int day = int(B - D - static_cast<long long>(std::floor(30.6001 * Ee)));
    int month = int(Ee < 14 ? Ee - 1 : Ee - 13);
    int year = int(month > 2 ? C - 4716 : C - 4715);
    // Seconds are dropped: the phase is shown in the minute it falls in.
    // (A hair added so that binary fractions like .9 of a day keep their minute.)
    int minutes = int(std::floor(frac * 1440.0 + 1e-4));
    // A fraction just under 1 can round to 1440 minutes; the cap keeps it at 23:59 of the same day
    // rather than rolling over.
    if (minutes > 1439) minutes = 1439;
    DateTime t;
    t.date = Date{month, day, year};
    t.hour = minutes / 60;
    t.minute = minutes % 60;
    return t;
}

MoonPhases moonPhases(const Date& from, const Date& to) {
    MoonPhases out;
    if (!isValidDate(from) || !isValidDate(to) || isBefore(to, from)) return out;
    const int64_t first = dayNumber(from), last = dayNumber(to);
    // k0 is whole, so the new-moon pass visits integral k and the full-moon pass k + 0.5.
    const double k0 = std::floor((from.year - 2000) * 12.3685);
    // The series starts before January 1 of from's year; 14 lunations a year
    // plus two more bound the walk.
    const int limit = (to.year - from.year + 2) * 14;
    out.fullMoons.reserve(size_t(to.year - from.year + 1) * 15);
    out.newMoons.reserve(size_t(to.year - from.year + 1) * 15);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<DateTime>& list = pass == 0 ? out.fullMoons : out.newMoons;
        const double offset = pass == 0 ? 0.5 : 0.0;
        for (int i = 0; i < limit; ++i) {
            DateTime local = utcToLocal(julianDayToUtc(moonPhaseJde(k0 + i + offset)));
            int64_t day = dayNumber(local.date);
            // Phases advance in date order as k grows, so the first one past `to` ends the pass;
            // those before `from` are skipped.
            if (day > last) break;
            if (day >= first) list.push_back(local);
        }
    }
    return out;
}

}  // namespace tavrin
